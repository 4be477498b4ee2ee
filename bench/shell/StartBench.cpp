// Start-up of the viewer, each run a fresh process with a fresh settings
// folder.
//
// BM_StartToFirstPage: the viewer program itself on the sample title,
// headless (VENDULE_HOST=headless), timed from the spawn to its report that
// the first page is composed; against a fresh process that only loads the
// same title (this program run with --load-title), timed from the spawn to
// its report that the title loaded. The two run in turn on every iteration.
// Counter "x_load" is the median start divided by the median load.
//
// BM_StartToPageOnScreen: on an X display (run it under xvfb-run -s
// "-screen 0 1280x1024x24"), the viewer with its GTK host on the bench title
// of bench/BenchPage.h against the plain GTK program that shows the same
// page (bench_gtk_page_peer), in turn; timed from the spawn to the server's
// report of the frame after which the window, read back from the server,
// shows the whole first page (as learned on a warm-up start of each).
// The two start in turn. Resident memory (VmRSS) is read a second after the
// page is on screen. Printed: "x_peer" for the start (goal at most 1.2) and
// "rss_x_peer" (goal at most 1.3); a missed goal prints "GOAL MISSED" and the
// program exits non-zero.
//
// Every run is kept (medians). A program that shows no page, or does not
// close cleanly, or a load that fails, fails the benchmark and the program
// exits non-zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPage.h"
#include "ChildProcess.h"
#include "RatioReporter.h"
#include "XScreen.h"
#include "model/HostUserMessages.h"
#include "model/TitleData.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "shell/App.h"

namespace {

const std::string kSample = std::string(VENDULE_SAMPLES) + "/sample.qzt";
constexpr char kLoadOnly[] = "--load-title";
constexpr char kLoaded[] = "loaded: ";
constexpr char kFirstPage[] = "first page: ";

using bench_child::Child;
using bench_child::SelfPath;
using bench_child::Spawn;

void BM_StartToFirstPage(benchmark::State& state) {
  const std::string self = SelfPath();
  setenv("VENDULE_HOST", "headless", 1);
  setenv("VENDULE_CLOSE_AFTER_START", "1", 1);
  std::vector<double> starts, loads;
  for (auto _ : state) {
    Child viewer, loader;
    {
      // A fresh settings folder: every start is a learner's first.
      TempFolder config("VenduleBench-");
      setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
      viewer = Spawn({VENDULE_VIEWER, kSample}, kFirstPage);
    }
    {
      TempFolder config("VenduleBench-");
      setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
      loader = Spawn({self, kLoadOnly, kSample}, kLoaded);
    }
    if (viewer.seconds < 0 || viewer.line.empty() || !viewer.exitedCleanly) {
      state.SkipWithError("the viewer did not show the first page and close cleanly");
      break;
    }
    if (loader.seconds < 0 || !loader.exitedCleanly) {
      state.SkipWithError("the sample title did not load");
      break;
    }
    state.SetIterationTime(viewer.seconds);
    starts.push_back(viewer.seconds);
    loads.push_back(loader.seconds);
  }
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("VENDULE_HOST");
  unsetenv("VENDULE_CLOSE_AFTER_START");
  if (starts.empty()) return;
  if (Median(loads) > 0) state.counters["x_load"] = Median(starts) / Median(loads);
  state.counters["ms_start"] = 1000 * Median(starts);
  state.counters["ms_load"] = 1000 * Median(loads);
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

std::string g_folder, g_title;
std::vector<double> g_startMs[2];
std::vector<double> g_rssMiB[2];
const char* const kSides[2] = {"viewer", "peer"};
// Start to the page on screen, and resident memory at rest, against the peer.
constexpr double kStartGoal = 1.2, kMemoryGoal = 1.3;

// One start of the viewer (side 0) or the peer (side 1) until the window
// shows `look` (learned into it when empty); false when it failed.
bool StartOnce(bench_x::Screen& screen, int side, bench_x::Image* look, double* seconds, long* rssKiB) {
  bench_x::Process program;
  TempFolder config("VenduleBench-");
  const std::vector<std::string> env = {"GDK_GL=disable", "XDG_CONFIG_HOME=" + config.GetPath()};
  const bool started =
      side == 0 ? program.Start({VENDULE_VIEWER, g_title}, env) : program.Start({VENDULE_PAGE_PEER, g_folder}, env);
  if (!started) return false;
  bool ok = screen.FindWindow(program.pid, 20);
  if (ok && look->px.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    ok = screen.Read(look);
  } else if (ok) {
    const auto shown = screen.WaitFor(*look, bench_x::Rect{}, 20);
    ok = shown != bench_x::Clock::time_point{};
    if (ok) *seconds = bench_x::Seconds(program.started, shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    *rssKiB = bench_x::ResidentKiB(program.pid);
  }
  screen.Close();
  return program.Wait(10) && ok;
}

// The viewer and the peer start in turn (the first of the pair changes each
// iteration), each after a warm-up start that learns how its page looks.
void BM_StartToPageOnScreen(benchmark::State& state) {
  bench_x::Screen screen;
  if (!screen.Open()) {
    state.SkipWithError("no X display with XTest, DAMAGE and MIT-SHM");
    return;
  }
  // The pointer away from the page.
  screen.PointerAway();
  bench_x::Image look[2];
  double seconds = 0;
  long rss = 0;
  for (int side = 0; side < 2; ++side)
    if (!StartOnce(screen, side, &look[side], &seconds, &rss)) {
      state.SkipWithError("a program did not show its page and close cleanly");
      return;
    }
  int turn = 0;
  for (auto _ : state) {
    double total = 0;
    for (int k = 0; k < 2; ++k) {
      const int side = (turn + k) % 2;
      if (!StartOnce(screen, side, &look[side], &seconds, &rss)) {
        state.SkipWithError("a program did not show its page and close cleanly");
        return;
      }
      g_startMs[side].push_back(1000 * seconds);
      g_rssMiB[side].push_back(double(rss) / 1024);
      total += seconds;
    }
    state.SetIterationTime(total);
    ++turn;
  }
}
BENCHMARK(BM_StartToPageOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer's process: load the title as the viewer does, report, exit.
int LoadTitleOnly(const char* path) {
  host::HeadlessHost host;
  CAppCommon common;
  CHostUserMessages messages;
  SetUserMessages(&messages);
  CTitleData title;
  const bool loaded = title.Load(WString::FromUtf8(path)) && title.m_pRoot != nullptr;
  SetUserMessages(nullptr);
  if (!loaded) return 1;
  std::printf("%s%s\n", kLoaded, path);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kLoadOnly) == 0) return LoadTitleOnly(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  TempFolder folder("VenduleStartBench-");
  g_folder = folder.GetPath();
  g_title = bench_page::WriteTitle(g_folder);
  if (g_title.empty()) {
    std::fprintf(stderr, "could not write the bench title\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int i = 0; i < 2; ++i)
    if (!g_startMs[i].empty())
      std::printf("median %-6s start to page on screen %7.1f ms, resident %6.1f MiB, over %zu\n", kSides[i],
                  Median(g_startMs[i]), Median(g_rssMiB[i]), g_startMs[i].size());
  bool missed = reporter.failed;
  if (!g_startMs[0].empty() && !g_startMs[1].empty()) {
    const double start = Median(g_startMs[0]) / Median(g_startMs[1]);
    const double rss = Median(g_rssMiB[0]) / Median(g_rssMiB[1]);
    std::printf("x_peer %.2f (goal at most %.1f)\n", start, kStartGoal);
    std::printf("rss_x_peer %.2f (goal at most %.1f)\n", rss, kMemoryGoal);
    missed = missed || start > kStartGoal || rss > kMemoryGoal;
  }
  if (reporter.failed) std::fprintf(stderr, "a start or a load failed\n");
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
