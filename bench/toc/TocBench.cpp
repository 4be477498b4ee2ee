// The table of contents as the title grows: 10, 1,000, 10,000 and 20,000
// entries (chapters of up to 100 pages). Building it (window, tree control
// and every entry) costs per entry about the same at every size, and at
// 20,000 pages under 50 ms (one walk of the page list is printed beside it);
// selecting the current page's entry after a navigation (WM_PAGE_SHOWN)
// costs the same at every size, well under a millisecond. A missed goal prints
// "GOAL MISSED" and the program exits non-zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjTOC.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/WndPage.h"
#include "runtime/WndTOC.h"

namespace {

// Titles by entries (a chapter's entry and its pages'): chapters, pages each.
struct Size {
  int entries, chapters, pagesPerChapter;
};
constexpr Size kSizes[] = {{10, 1, 9}, {1000, 10, 99}, {10000, 100, 99}, {20200, 200, 100}};

struct BigTitle {
  CTitleData title;
  CPlate* root = nullptr;
  std::vector<CPlate*> pages;
  CObjTOC* toc = nullptr;
  const int chapters, pagesPerChapter;

  BigTitle(int chapterCount, int pagesEach) : chapters(chapterCount), pagesPerChapter(pagesEach) {
    root = new CPlate(&title, nullptr, TAG_TITL, u"Big");
    title.m_pRoot = root;
    for (int c = 0; c < chapters; ++c) {
      auto* chapter = new CPlate(&title, root, TAG_CHAP, WString::Format(u"Chapter %d", c));
      root->AppendChild(chapter);
      for (int p = 0; p < pagesPerChapter; ++p) {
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
  explicit Scene(const benchmark::State& state) : t(int(state.range(0)), int(state.range(1))) {
    view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0);
    page.CreatePageWindow(&view, t.pages[0]);
  }
  ~Scene() {
    page.DestroyWindow();
    view.DestroyWindow();
  }
};

void BuildContents(benchmark::State& state) {
  Scene s(state);
  const size_t entries = size_t(s.t.chapters) * size_t(s.t.pagesPerChapter + 1);
  for (auto _ : state) {
    CWndTOC toc;
    if (!toc.CreateForObject(&s.page, s.t.toc) || toc.Control()->GetCount() != entries)
      state.SkipWithError("contents not built");
    benchmark::DoNotOptimize(toc.Control());
    s.t.toc->m_pWnd = nullptr;
  }
}

void WalkPageList(benchmark::State& state) {
  Scene s(state);
  const size_t entries = size_t(s.t.chapters) * size_t(s.t.pagesPerChapter + 1);
  for (auto _ : state) {
    std::vector<CBaseObject*> list;
    s.t.title.GetPageList(s.t.root, &list, 1, false);
    if (list.size() != entries) state.SkipWithError("page list incomplete");
    benchmark::DoNotOptimize(list.data());
  }
}

void SelectAfterNavigation(benchmark::State& state) {
  Scene s(state);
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

void Sizes(benchmark::internal::Benchmark* b) {
  for (const Size& size : kSizes) b->Args({size.chapters, size.pagesPerChapter});
}

BENCHMARK(BuildContents)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WalkPageList)->Args({200, 100})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SelectAfterNavigation)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto times = [&](const char* name, const Size& size) {
    return reporter.times[std::string(name) + "/" + std::to_string(size.chapters) + "/" +
                          std::to_string(size.pagesPerChapter) + "/repeats:5"];
  };
  bool missed = reporter.failed;
  std::printf("\nContents, per size (medians of 5):\n");
  double buildPerEntry1k = 0, select10 = 0;
  for (const Size& size : kSizes) {
    const auto build = times("BuildContents", size), select = times("SelectAfterNavigation", size);
    if (build.empty() || select.empty()) {
      missed = true;
      continue;
    }
    const double perEntry = Median(build) * 1000 / size.entries;
    std::printf("  %6d entries: build %8.2f ms (%.2f us per entry), select after a navigation %.1f us\n", size.entries,
                Median(build), perEntry, Median(select));
    if (size.entries == 1000) buildPerEntry1k = perEntry;
    if (size.entries == 10) select10 = Median(select);
    if (size.entries >= 10000 && buildPerEntry1k > 0 && perEntry > 1.5 * buildPerEntry1k) {
      std::printf("    build per entry %.2fx that at 1,000 entries (goal at most 1.5x)\n", perEntry / buildPerEntry1k);
      missed = true;
    }
    if (size.entries >= 1000 && select10 > 0 && Median(select) > std::max(1.5 * select10, select10 + 5.0)) {
      std::printf("    select %.2fx that at 10 entries (goal at most 1.5x)\n", Median(select) / select10);
      missed = true;
    }
    if (Median(select) > 1000) missed = true;
  }
  const auto build = times("BuildContents", kSizes[3]), walk = reporter.times["WalkPageList/200/100/repeats:5"];
  if (!build.empty() && !walk.empty() && Median(walk) > 0) {
    const double ratio = Median(build) / Median(walk);
    std::printf("Contents of 20,000 pages: build %.2f ms (goal under 50), one walk of the page list %.2f ms (%.1fx)\n",
                Median(build), Median(walk), ratio);
    missed = missed || Median(build) > 50;
  }
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
