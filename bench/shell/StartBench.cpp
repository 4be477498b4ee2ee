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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "model/HostUserMessages.h"
#include "model/TitleData.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "shell/App.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSample = std::string(VENDULE_SAMPLES) + "/sample.qzt";
constexpr char kLoadOnly[] = "--load-title";
constexpr char kLoaded[] = "loaded: ";
constexpr char kFirstPage[] = "first page: ";

// What a spawned process printed and how it ended.
struct Child {
  double seconds = -1;  // spawn to the first line starting with the marker
  std::string line;     // that line, without the marker
  bool exitedCleanly = false;
};

Child Spawn(const std::vector<std::string>& args, const char* marker) {
  Child child;
  int out[2];
  if (pipe(out) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return child;
  }
  std::string text;
  char buffer[4096];
  const size_t markerLength = std::strlen(marker);
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    if (child.seconds >= 0) continue;
    // A whole line starting with the marker ends the timed part.
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      if (text.compare(at, markerLength, marker) == 0) {
        child.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        child.line = text.substr(at + markerLength, end - at - markerLength);
        break;
      }
      at = end + 1;
    }
  }
  close(out[0]);
  int status = 0;
  child.exitedCleanly = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return child;
}

std::string SelfPath() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? std::string(path.data(), size_t(n)) : std::string();
}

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
