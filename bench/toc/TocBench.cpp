// The table of contents as the title grows: 10, 1,000, 10,000 and 20,000
// entries (chapters of up to 100 pages), on the heap set up as the viewer
// sets it up, the repetitions of all interleaved, thread CPU time. Goals:
// building it (window, tree control and every entry) costs per entry at most
// 1.5 times what it costs at 1,000 entries, in instructions at 10,000 and
// 20,000 (one warm build counted by callgrind in a child, which a loaded
// machine does not change) and in time at 10,000; at 20,000 pages it takes
// under 50 ms (one walk of the page list is printed beside it); selecting the
// current page's entry after a navigation (the page-shown call) costs the same at
// every size (at most 1.5 times, or 5 us more than, at 10 entries), under a
// millisecond. A missed goal prints "GOAL MISSED" and the program exits
// non-zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Callgrind.h"
#include "Goals.h"
#include "RatioReporter.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjTOC.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/WndPage.h"
#include "runtime/WndTOC.h"
#include "shell/App.h"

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
  explicit Scene(const benchmark::State& state) : Scene(int(state.range(0)), int(state.range(1))) {}
  Scene(int chapters, int pagesEach) : t(chapters, pagesEach) {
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
    toc.OnPageShown(shown, nullptr);
    if (toc.Control()->GetSelectedItem() != toc.EntryOf(shown)) state.SkipWithError("entry not selected");
  }
  s.t.toc->m_pWnd = nullptr;
}

// One build of the contents and its end, for counting its instructions.
__attribute__((noinline)) bool BuildOnce(Scene& s) {
  CWndTOC toc;
  const bool ok = toc.CreateForObject(&s.page, s.t.toc);
  s.t.toc->m_pWnd = nullptr;
  return ok;
}

constexpr char kBuildOnceMode[] = "--build-once";

// The child's side: the contents built once untimed (fonts and code warm, as
// at every later page), then once more inside BuildOnce.
int BuildOnceChild(int chapters, int pagesEach) {
  Scene s(chapters, pagesEach);
  {
    CWndTOC warm;
    if (!warm.CreateForObject(&s.page, s.t.toc)) return 1;
    s.t.toc->m_pWnd = nullptr;
  }
  return BuildOnce(s) ? 0 : 1;
}

}  // namespace

void Sizes(benchmark::internal::Benchmark* b) {
  for (const Size& size : kSizes) b->Args({size.chapters, size.pagesPerChapter});
}

BENCHMARK(BuildContents)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WalkPageList)->Args({200, 100})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SelectAfterNavigation)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kBuildOnceMode) == 0) return BuildOnceChild(std::atoi(argv[2]), std::atoi(argv[3]));
  CApp::TuneHeapForPages();  // as the viewer runs
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a run failed");
  auto median = [&](const char* name, const Size& size) {
    return reporter.MedianOf(std::string(name) + "/" + std::to_string(size.chapters) + "/" +
                             std::to_string(size.pagesPerChapter));
  };
  std::printf("\nContents, per size (medians of 5, thread CPU time):\n");
  double buildPerEntry1k = 0, select10 = 0, instructionsPerEntry1k = 0;
  for (const Size& size : kSizes) {
    const double build = median("BuildContents", size), select = median("SelectAfterNavigation", size);
    const double instructions =
        callgrind::CountInstructions({bench_child::SelfPath(), kBuildOnceMode, std::to_string(size.chapters),
                                      std::to_string(size.pagesPerChapter)},
                                     "*BuildOnce*") /
        size.entries;
    const std::string at = std::to_string(size.entries) + " entries: ";
    if (build <= 0 || select <= 0 || instructions <= 0) {
      goals.Missing(at + "build and select");
      continue;
    }
    const double perEntry = build * 1000 / size.entries;
    std::printf("  %6d entries: build %8.2f ms (%.2f us, %.0f instructions per entry), select after a navigation "
                "%.1f us\n",
                size.entries, build, perEntry, instructions, select);
    if (size.entries == 1000) buildPerEntry1k = perEntry, instructionsPerEntry1k = instructions;
    if (size.entries == 10) select10 = select;
    if (size.entries >= 10000 && instructionsPerEntry1k > 0)
      goals.AtMost(at + "build instructions per entry / at 1,000", instructions / instructionsPerEntry1k, 1.5);
    if (size.entries == 10000 && buildPerEntry1k > 0)
      goals.AtMost(at + "build time per entry / at 1,000", perEntry / buildPerEntry1k, 1.5);
    if (size.entries > 10000 && buildPerEntry1k > 0)
      std::printf("  %6d entries: build time per entry %.2fx that at 1,000 (no goal: memory beyond the caches)\n",
                  size.entries, perEntry / buildPerEntry1k);
    if (size.entries >= 1000 && select10 > 0)
      goals.AtMost(at + "select after a navigation, beyond that at 10 entries", select - select10,
                   std::max(0.5 * select10, 5.0), " us");
    goals.AtMost(at + "select after a navigation", select, 1000, " us");
  }
  const double build = median("BuildContents", kSizes[3]), walk = reporter.MedianOf("WalkPageList/200/100");
  if (build > 0 && walk > 0)
    std::printf("Contents of 20,000 pages: build %.2f ms, one walk of the page list %.2f ms (%.1fx)\n", build, walk,
                build / walk);
  goals.AtMost("Contents of 20,000 pages: build", build > 0 ? build : -1, 50, " ms");
  return goals.Finish();
}
