// Start-up of the viewer on the sample title up to its first page painted
// (headless host: application object, title load, frame, view, page window,
// first paint), against loading the same title alone, measured in turn in
// the same run. Counter "x_load" is the start's time divided by the load's.
// A start that shows no page, or a load that fails, fails the benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "model/HostUserMessages.h"
#include "model/TitleData.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSample = std::string(VENDULE_SAMPLES) + "/sample.qzt";

void BM_StartToFirstPage(benchmark::State& state) {
  host::HeadlessHost host;
  TempFolder config("VenduleBench-");
  setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
  double startSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      CApp app;
      app.m_programPath = "/opt/vendule/VenduleViewer";
      const bool started = app.InitInstance({kSample});
      host.RunUntilIdle();
      CWndPage* page = g_pMainView ? g_pMainView->GetActivePageWindow() : nullptr;
      if (!started || !page || !page->IsFirstPaintDone()) {
        state.SkipWithError("the first page was not painted");
        break;
      }
      startSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
      state.PauseTiming();
      app.GetMainFrame()->SendMessage(WM_CLOSE);
      app.ExitInstance();
      state.ResumeTiming();
    }
    t0 = Clock::now();
    {
      CAppCommon common;
      CHostUserMessages messages;
      SetUserMessages(&messages);
      CTitleData title;
      const bool loaded = title.Load(WString::FromUtf8(kSample));
      SetUserMessages(nullptr);
      if (!loaded) {
        state.SkipWithError("the sample title did not load");
        break;
      }
    }
    loadSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  unsetenv("XDG_CONFIG_HOME");
  if (loadSeconds > 0) state.counters["x_load"] = startSeconds / loadSeconds;
  if (state.iterations() > 0) state.counters["ms_start"] = 1000 * startSeconds / double(state.iterations());
}
BENCHMARK(BM_StartToFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
