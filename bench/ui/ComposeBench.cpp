// Composing a page: a page window with 50 overlapping object windows, each
// copying its picture from a memory DC and drawing a caption, all repainted
// after one invalidation. A page transition steps every 10 ms, so one full
// composition has to fit well inside that.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowDC.h"

namespace {

class ObjectWindow : public ui::Window {
 public:
  explicit ObjectWindow(int seed) : picture_(DC::CreateMemory()) {
    auto bmp = Bitmap::CreateColor(120, 90);
    bmp->Fill(0xFF000000u | uint32_t(seed * 2654435761u & 0xFFFFFF));
    picture_->SelectBitmap(bmp);
  }

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->BitBlt(0, 0, r.Width(), r.Height(), picture_.get(), 0, 0, SRCCOPY);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(u"Object", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  BOOL OnEraseBkgnd(DC*) override { return TRUE; }

 private:
  std::unique_ptr<DC> picture_;
};

class PageWindow : public ui::Window {
 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, RGB(240, 240, 230));
  }
  BOOL OnEraseBkgnd(DC*) override { return TRUE; }
};

void BM_ComposePageOf50Windows(benchmark::State& state) {
  host::HeadlessHost host;
  ui::Window frame;
  frame.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 820, 620}, nullptr, 0);
  PageWindow page;
  page.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT{10, 10, 810, 610},
                &frame, 0);
  std::vector<std::unique_ptr<ObjectWindow>> objects;
  for (int i = 0; i < 50; ++i) {
    auto w = std::make_unique<ObjectWindow>(i + 1);
    int x = (i % 10) * 75, y = (i / 10) * 110;
    w->CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{x, y, x + 120, y + 90}, &page, 0);
    objects.push_back(std::move(w));
  }
  host.RunUntilIdle();
  for (auto _ : state) {
    page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ui::RunPending();
  }
}
BENCHMARK(BM_ComposePageOf50Windows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
