// Start-up of the viewer on the sample title, each run a fresh process: the
// viewer program itself, headless (VENDULE_HOST=headless), timed from the
// spawn to its report that the first page is on screen; against a fresh
// process that only loads the same title (this program run with
// --load-title), timed from the spawn to its report that the title loaded.
// The two run in turn on every iteration, each with a fresh settings folder.
// Counter "x_load" is the median start divided by the median load; every
// run is kept. A viewer that shows no page or exits with an error, or a load
// that fails, fails the benchmark and the program exits non-zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RatioReporter.h"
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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) std::fprintf(stderr, "a start or a load failed\n");
  return reporter.failed ? 1 : 0;
}
