// The table of contents of a title of 20,000 pages (200 chapters of 100):
// building it (window, tree control and every entry) against walking the
// title's page list once, and selecting the current page's entry after a
// navigation (WM_PAGE_SHOWN), which must stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjTOC.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/WndPage.h"
#include "runtime/WndTOC.h"
#include "RatioReporter.h"

namespace {

constexpr int kChapters = 200, kPagesPerChapter = 100;

struct BigTitle {
  CTitleData title;
  CPlate* root = nullptr;
  std::vector<CPlate*> pages;
  CObjTOC* toc = nullptr;

  BigTitle() {
    root = new CPlate(&title, nullptr, TAG_TITL, u"Big");
    title.m_pRoot = root;
    for (int c = 0; c < kChapters; ++c) {
      auto* chapter = new CPlate(&title, root, TAG_CHAP, WString::Format(u"Chapter %d", c));
      root->AppendChild(chapter);
      for (int p = 0; p < kPagesPerChapter; ++p) {
        auto* page = new CPlate(&title, chapter, TAG_PAGE, WString::Format(u"Page %d.%d", c, p));
        page->m_nWidth = 400;
        page->m_nHeight = 300;
        chapter->AppendChild(page);
        pages.push_back(page);
      }
    }
    toc = new CObjTOC(&title, pages[0]);
    toc->m_nX = 0;
    toc->m_nY = 0;
    toc->m_nWidth = 200;
    toc->m_nHeight = 300;
    toc->m_bUseIcons = 0;
    pages[0]->AppendChild(toc);
    toc->m_pIndexTitle = &title;
  }
};

struct Scene {
  host::HeadlessHost host;
  BigTitle t;
  ui::Window view;
  CWndPage page;
  Scene() {
    view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0);
    page.CreatePageWindow(&view, t.pages[0]);
  }
  ~Scene() {
    page.DestroyWindow();
    view.DestroyWindow();
  }
};

void BuildContents(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    CWndTOC toc;
    if (!toc.CreateForObject(&s.page, s.t.toc) || toc.Control()->GetCount() != size_t(kChapters * (kPagesPerChapter + 1)))
      state.SkipWithError("contents not built");
    benchmark::DoNotOptimize(toc.Control());
    s.t.toc->m_pWnd = nullptr;
  }
}

void WalkPageList(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    std::vector<CBaseObject*> list;
    s.t.title.GetPageList(s.t.root, &list, 1, false);
    if (list.size() != size_t(kChapters * (kPagesPerChapter + 1))) state.SkipWithError("page list incomplete");
    benchmark::DoNotOptimize(list.data());
  }
}

void SelectAfterNavigation(benchmark::State& state) {
  Scene s;
  CWndTOC toc;
  if (!toc.CreateForObject(&s.page, s.t.toc)) state.SkipWithError("contents not built");
  size_t i = 0;
  for (auto _ : state) {
    // Pages far apart, so that each selection opens another chapter.
    CPlate* shown = s.t.pages[(i++ * 7919) % s.t.pages.size()];
    toc.SendMessage(WM_PAGE_SHOWN, WPARAM(reinterpret_cast<uintptr_t>(shown)), 0);
    if (toc.Control()->GetSelectedItem() != toc.EntryOf(shown)) state.SkipWithError("entry not selected");
  }
  s.t.toc->m_pWnd = nullptr;
}

}  // namespace

BENCHMARK(BuildContents)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WalkPageList)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SelectAfterNavigation)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto build = reporter.times["BuildContents/repeats:5"], walk = reporter.times["WalkPageList/repeats:5"];
  auto select = reporter.times["SelectAfterNavigation/repeats:5"];
  if (!build.empty() && !walk.empty() && Median(walk) > 0)
    std::printf("Contents of %d pages: build %.2f ms (goal under 50), page list %.2f ms, ratio %.1fx (goal 3x)\n",
                kChapters * kPagesPerChapter, Median(build), Median(walk), Median(build) / Median(walk));
  if (!select.empty()) std::printf("Select after a navigation: %.1f us (goal under 1000)\n", Median(select));
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
