// Composing a page of 1009 x 662: a page window with 40 overlapping object
// windows, each copying its picture (a 32-bit DIB of the size of a decoded
// photograph: gradient and noise) and drawing a few lines of wrapped text
// with our fonts, all repainted after one invalidation. The peer does the
// same drawing straight into one memory DC of the page's size, bottom to top,
// without the window system; the ratio is what the window system (update
// regions, clipping, paint messages) adds. Goal: at most 1.2 times the
// direct drawing (the window system adds little to the drawing itself). The
// repetitions of both run interleaved; a missed goal or a failed run prints
// "GOAL MISSED" and the program exits non-zero.
//
// The pictures are made here, not decoded from files: the image library is
// not part of this benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Goals.h"
#include "RatioReporter.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowDC.h"

namespace {

constexpr int kPageW = 1009, kPageH = 662, kObjects = 40;
constexpr char16_t kText[] =
    u"Select the answer that best describes the picture, then press Next to go on to the following page.";

// A picture as a decoder leaves it: a 32-bit top-down DIB with smooth
// gradients and some noise.
std::shared_ptr<Bitmap> MakePicture(int w, int h, uint32_t seed) {
  BITMAPINFOHEADER hdr{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  auto bmp = Bitmap::CreateDIBSection(hdr, &bits);
  auto* px = static_cast<uint32_t*>(bits);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      uint32_t noise = (state >> 24) & 0x1F;
      uint32_t r = std::min<uint32_t>(255, uint32_t(x * 255 / w) + noise);
      uint32_t g = std::min<uint32_t>(255, uint32_t(y * 255 / h) + noise);
      uint32_t b = std::min<uint32_t>(255, ((seed * 37) & 0xFF) / 2 + noise * 2);
      px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return bmp;
}

struct Placement {
  RECT rect;  // in the page
  std::shared_ptr<Bitmap> picture;
};

std::vector<Placement> Layout() {
  std::vector<Placement> out;
  for (int i = 0; i < kObjects; ++i) {
    int w = 160 + (i * 37) % 120, h = 110 + (i * 53) % 90;
    int x = (i % 8) * 120 + (i / 8) * 11, y = (i / 8) * 120 + (i % 3) * 9;
    x = std::min(x, kPageW - w);
    y = std::min(y, kPageH - h);
    out.push_back(Placement{RECT{x, y, x + w, y + h}, MakePicture(w, h, uint32_t(i + 1))});
  }
  return out;
}

std::shared_ptr<Font> TextFont() {
  static std::shared_ptr<Font> f = Font::Create(u"Liberation Sans", -13);
  return f;
}

// What each object draws, the same for both sides.
void DrawObject(DC* dc, const RECT& r, const DC* picture) {
  dc->BitBlt(r.left, r.top, r.Width(), r.Height(), picture, 0, 0, SRCCOPY);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  auto old = dc->SelectFont(TextFont());
  RECT t{r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
  dc->DrawText(kText, &t, DT_WORDBREAK | DT_NOPREFIX);
  if (old) dc->SelectFont(old);
}

class ObjectWindow : public ui::Window {
 public:
  explicit ObjectWindow(std::shared_ptr<Bitmap> picture) : picture_(DC::CreateMemory()) {
    picture_->SelectBitmap(std::move(picture));
  }

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    DrawObject(dc.get(), r, picture_.get());
  }
  bool OnEraseBkgnd(DC*) override { return true; }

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
  bool OnEraseBkgnd(DC*) override { return true; }
};

void ComposeInWindows(benchmark::State& state) {
  host::HeadlessHost host;
  ui::Window frame;
  frame.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  PageWindow page;
  page.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT{0, 0, kPageW, kPageH},
                &frame, 0);
  std::vector<std::unique_ptr<ObjectWindow>> objects;
  for (const Placement& p : Layout()) {
    auto w = std::make_unique<ObjectWindow>(p.picture);
    w->CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, p.rect, &page, 0);
    objects.push_back(std::move(w));
  }
  host.RunUntilIdle();
  for (auto _ : state) {
    page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (ui::RunPending() < 1) state.SkipWithError("nothing was painted");
  }
}

void ComposeDirect(benchmark::State& state) {
  auto target = Bitmap::CreateColor(kPageW, kPageH);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(target);
  std::vector<Placement> layout = Layout();
  std::vector<std::unique_ptr<DC>> pictures;
  for (const Placement& p : layout) {
    pictures.push_back(DC::CreateMemory());
    pictures.back()->SelectBitmap(p.picture);
  }
  for (auto _ : state) {
    if (!dc->FillSolidRect(RECT{0, 0, kPageW, kPageH}, RGB(240, 240, 230))) state.SkipWithError("fill failed");
    for (size_t i = 0; i < layout.size(); ++i) DrawObject(dc.get(), layout[i].rect, pictures[i].get());
  }
}

}  // namespace

BENCHMARK(ComposeInWindows)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(ComposeDirect)->Unit(benchmark::kMillisecond)->Repetitions(7);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a run failed");
  const double windows = reporter.MedianOf("ComposeInWindows"), direct = reporter.MedianOf("ComposeDirect");
  std::printf("Page of %d objects at %dx%d: through windows %.2f ms, direct %.2f ms\n", kObjects, kPageW, kPageH,
              windows, direct);
  goals.RatioAtMost("page through windows / the direct drawing", windows, direct, 1.2);
  return goals.Finish();
}
