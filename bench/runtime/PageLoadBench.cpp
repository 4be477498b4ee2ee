// Building and composing a page of 50 objects (pictures of about 300 x 200,
// buttons, text blocks) over a 1009 x 662 background picture from SetPage to
// the composed page picture, with the picture caches emptied before every
// run, against drawing the same background and pictures, decoded and scaled
// to their places once beforehand, straight into a picture of the page's
// size. The report gives both times and their ratio (goal at most 3x); one
// frame at 60 Hz is 16 ms.
//
// One 10 ms step of every page entry transition type on a 1009 x 662 page,
// against one copy of the whole page onto the window; a step has to stay
// well inside its 10 ms tick (goal: under 2 ms and at most twice the copy).
// One step of a move animation of a 300 x 200 picture (goal: under 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/Bmp.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/ObjButton.h"
#include "objects/ObjImage.h"
#include "objects/ObjText.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "RatioReporter.h"

namespace {

constexpr int kPageW = 1009, kPageH = 662, kObjects = 50;

constexpr int kPictureW = 300, kPictureH = 200;

std::string Fixture(const char* name) { return std::string(VENDULE_FIXTURES) + "/runtime/pictures/" + name; }

// A 24-bit BMP of photo-like noise and gradients in the temporary folder.
std::string MakePicture(const char* name, int w, int h) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  const int stride = (w * 3 + 3) & ~3;
  std::string bits(size_t(stride) * size_t(h), '\0');
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      const size_t at = size_t(y) * size_t(stride) + size_t(x) * 3;
      bits[at] = char(x * 255 / w ^ (seed >> 28));
      bits[at + 1] = char(y * 255 / h);
      bits[at + 2] = char((x + y) & 0xFF);
    }
  auto u32 = [](std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += char(v >> (8 * i)); };
  auto u16 = [](std::string& out, uint16_t v) { out += char(v & 0xFF); out += char(v >> 8); };
  std::string file = "BM";
  u32(file, uint32_t(54 + bits.size()));
  u32(file, 0);
  u32(file, 54);
  u32(file, 40);
  u32(file, uint32_t(w));
  u32(file, uint32_t(h));
  u16(file, 1);
  u16(file, 24);
  u32(file, 0);
  u32(file, uint32_t(bits.size()));
  u32(file, 2835);
  u32(file, 2835);
  u32(file, 0);
  u32(file, 0);
  std::ofstream(path, std::ios::binary) << file << bits;
  return path;
}

const std::string& PhotoPath() {
  static const std::string path = MakePicture("vendule-bench-photo.bmp", kPictureW, kPictureH);
  return path;
}
const std::string& BackgroundPath() {
  static const std::string path = MakePicture("vendule-bench-background.bmp", kPageW, kPageH);
  return path;
}

struct PageTitle {
  CTitleData title;
  CPlate* page = nullptr;
  std::vector<std::unique_ptr<CRes>> resources;

  PageTitle() {
    page = new CPlate(&title, nullptr, TAG_PAGE, u"Bench");
    title.m_pRoot = page;
    page->m_nWidth = kPageW;
    page->m_nHeight = kPageH;
    CRes* picture = AddResource(PhotoPath());
    CRes* photo = AddResource(Fixture("half.png"));
    CRes* normal = AddResource(Fixture("normal.bmp"));
    CRes* over = AddResource(Fixture("over.bmp"));
    page->m_pBgImage = AddResource(BackgroundPath());
    for (int i = 0; i < kObjects; ++i) {
      const int x = (i % 10) * 100, y = (i / 10) * 130;
      CCWObject* o;
      if (i % 3 == 0) {
        o = new CObjImage(&title, page, i % 2 ? picture : photo);
      } else if (i % 3 == 1) {
        o = new CObjButton(&title, page, normal, WString(), over, nullptr);
      } else {
        auto* text = new CObjText(&title, page);
        const std::string rtf = "{\\rtf1\\ansi Press Next to go on to the following page.}";
        text->m_strText = CUString(rtf.data(), int(rtf.size()));
        o = text;
      }
      o->m_nX = x;
      o->m_nY = y;
      // Photos at their own size, the rest as small as before.
      const bool big = i % 3 == 0 && i % 2;
      o->m_nWidth = big ? kPictureW : 90;
      o->m_nHeight = big ? kPictureH : 60;
      page->AppendChild(o);
    }
  }
  CRes* AddResource(const std::string& path) {
    resources.push_back(std::make_unique<CRes>());
    resources.back()->m_nType = RESTYPE_IMAGE;
    resources.back()->m_strFullPath = WString::FromUtf8(path);
    return resources.back().get();
  }
};

void SetPageToComposedPicture(benchmark::State& state) {
  host::HeadlessHost host;
  PageTitle t;
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, t.page)) state.SkipWithError("no page window");
  for (auto _ : state) {
    state.PauseTiming();
    ClearPictureCache();
    state.ResumeTiming();
    page.SetPage(t.page, true, true);
    if (page.GetObjectWindows().size() != size_t(kObjects) || page.GetPageBitmap()->m_cx != kPageW)
      state.SkipWithError("page not composed");
  }
  page.DestroyWindow();
}

void BlitPicturesDirect(benchmark::State& state) {
  host::HeadlessHost host;
  CBmp target;
  target.Create(kPageW, kPageH);
  // Decoded and scaled to the size each object shows once, beforehand.
  CBmp background;
  background.Load(WString::FromUtf8(BackgroundPath()).c_str(), nullptr, 0, 0);
  if (background.m_cx != kPageW) state.SkipWithError("background did not load");
  std::vector<std::unique_ptr<CBmp>> scaled;
  const std::string sources[] = {PhotoPath(), Fixture("half.png"), Fixture("normal.bmp")};
  for (int i = 0; i < kObjects; ++i) {
    CBmp source;
    source.Load(WString::FromUtf8(sources[i % 3]).c_str(), nullptr, 0, 0);
    if (source.m_cx <= 0) state.SkipWithError("picture did not load");
    const bool big = i % 3 == 0 && i % 2;
    const int w = big ? kPictureW : 90, h = big ? kPictureH : 60;
    scaled.push_back(std::make_unique<CBmp>());
    scaled.back()->Create(w, h);
    source.StretchDraw(scaled.back()->m_pDC.get(), 0, 0, w, h, 0, 0, source.m_cx, source.m_cy);
  }
  for (auto _ : state) {
    background.Draw(target.m_pDC.get(), 0, 0);
    for (int i = 0; i < kObjects; ++i) {
      CBmp& p = *scaled[size_t(i)];
      target.m_pDC->BitBlt((i % 10) * 100, (i / 10) * 130, p.m_cx, p.m_cy, p.m_pDC.get(), 0, 0, SRCCOPY);
    }
  }
}

// A page with an entry transition of `type` at speed 1 (500 steps).
void TransitionStep(benchmark::State& state) {
  host::HeadlessHost host;
  PageTitle t;
  CPlate* next = new CPlate(&t.title, nullptr, TAG_PAGE, u"Next");
  t.page->AppendChild(next);  // owned by the tree; shown alone
  next->m_nWidth = kPageW;
  next->m_nHeight = kPageH;
  next->m_crBackground = RGB(20, 120, 200);
  next->m_transition.m_nInType = int32_t(state.range(0));
  next->m_transition.m_nInSpeed = 1;
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, t.page)) state.SkipWithError("no page window");
  auto restart = [&] {
    page.SetPage(t.page, true, true);
    page.SetPage(next);
    if (page.GetTransitionType() == 0) state.SkipWithError("no transition started");
  };
  restart();
  for (auto _ : state) {
    if (page.GetTransitionType() == 0 || page.GetTransitionStep() >= page.GetTransitionSteps()) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    page.StepPageTransition();
  }
  page.DestroyWindow();
}

// A 300 x 200 picture moved back and forth across the page at speed 1
// (100 steps), one step per iteration.
void MoveStep(benchmark::State& state) {
  host::HeadlessHost host;
  CTitleData title;
  auto* plate = new CPlate(&title, nullptr, TAG_PAGE, u"Move");
  title.m_pRoot = plate;
  plate->m_nWidth = kPageW;
  plate->m_nHeight = kPageH;
  CRes res;
  res.m_nType = RESTYPE_IMAGE;
  res.m_strFullPath = WString::FromUtf8(Fixture("half.png"));
  auto* image = new CObjImage(&title, plate, &res);
  image->m_nX = 50;
  image->m_nY = 50;
  image->m_nWidth = 300;
  image->m_nHeight = 200;
  plate->AppendChild(image);
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, plate)) state.SkipWithError("no page window");
  host.RunUntilIdle();
  CWndObject* w = page.FindObjectWindow(image);
  if (!w) state.SkipWithError("no image window");
  bool right = true;
  auto restart = [&] {
    if (w && !w->StartMove(right ? 650 : 50, right ? 400 : 50, 1, 0)) state.SkipWithError("no move started");
    right = !right;
  };
  restart();
  for (auto _ : state) {
    if (!w) break;
    if (!w->StepMove(false)) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  page.DestroyWindow();
}

void CopyPageToWindow(benchmark::State& state) {
  host::HeadlessHost host;
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CBmp picture;
  picture.Create(kPageW, kPageH);
  for (auto _ : state) {
    auto dc = view.GetDC();
    if (!dc || !dc->BitBlt(0, 0, kPageW, kPageH, picture.m_pDC.get(), 0, 0, SRCCOPY)) state.SkipWithError("copy failed");
    view.ReleaseDC(std::move(dc));
  }
}


}  // namespace

BENCHMARK(SetPageToComposedPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BlitPicturesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(TransitionStep)->DenseRange(1, 23)->Arg(34)->Arg(35)->Unit(benchmark::kMillisecond);
BENCHMARK(MoveStep)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPageToWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto a = reporter.times["SetPageToComposedPicture"], b = reporter.times["BlitPicturesDirect"];
  if (!a.empty() && !b.empty() && Median(b) > 0)
    std::printf("Page of %d objects: SetPage to composed picture %.2f ms, direct blits %.3f ms, ratio %.1fx (goal <= 3x)\n",
                kObjects, Median(a), Median(b), Median(a) / Median(b));
  auto copy = reporter.times["CopyPageToWindow"];
  for (const auto& [name, step] : reporter.times) {
    if (name.rfind("TransitionStep/", 0) != 0 || step.empty() || copy.empty() || Median(copy) <= 0) continue;
    const double ratio = Median(step) / Median(copy);
    std::printf("%s: one step %.3f ms (tick 10 ms), %.1fx one copy of the page%s\n", name.c_str(), Median(step),
                ratio, Median(step) > 2.0 || ratio > 2.0 ? "  ABOVE GOAL" : "");
  }
  if (auto move = reporter.times["MoveStep"]; !move.empty())
    std::printf("MoveStep: one step of a 300 x 200 picture %.3f ms%s\n", Median(move),
                Median(move) > 1.0 ? "  ABOVE GOAL" : "");
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
