// From a click on a navigation button to the new page on screen, on an X
// display (run it under xvfb-run -s "-screen 0 1280x1024x24"): the viewer
// with its GTK host on a two-page title (bench/BenchPage.h: a 1009 x 662
// JPEG background, two 400 x 300 photos, a heading and three paragraphs, a
// Next/Back button at the same place on both pages) against a plain GTK
// program that composes the same page on a click on its GtkButton
// (bench_gtk_page_peer). Both are fresh processes driven by real input: the
// pointer rests on the button, XTest presses it and releases it 60 ms later
// (a learner's click; a click is complete when the button is released), and
// the time runs from the release to the server's report of the frame after
// which the window, read back from the server, shows the whole other page
// (everything but the button itself, whose look differs between the two).
// The pages' looks are learned on a warm-up round trip; the pictures have
// been shown once (both keep decoded pictures after a first visit).
//
// Also timed: the viewer's own work for the click (GoToPage, as the button's
// action calls it), in process on the headless host, from the call to the
// page composed in the window's surface.
//
// Printed after the run: medians of every click, "x_peer" (viewer / peer,
// goal at most 1.5) and "frames_over_setpage" (viewer minus SetPage in
// frames of 16.7 ms, goal at most 1). A click whose page never shows, or a
// program that does not start or close cleanly, fails the run (exit 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPage.h"
#include "RatioReporter.h"
#include "XScreen.h"
#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

constexpr int kClicks = 20;
constexpr double kFrameMs = 1000.0 / 60;

std::string g_folder, g_title;
std::vector<double> g_ms[3];  // viewer, peer, SetPage
int g_frames[2];              // frames the server reported before the page, summed
const char* const kNames[3] = {"viewer", "peer", "SetPage"};

// Where the page lies in a program's window: the viewer's page window is
// placed by its frame; the peer's page fills its window.
bool FindPage(bench_x::Screen& screen, bool viewer, int* px, int* py) {
  bench_x::Image seen;
  if (!screen.Read(&seen)) return false;
  if (!viewer) {
    *px = *py = 0;
    return true;
  }
  // The page is the bench page's size, centred in the client area or at its
  // top left when it fills it.
  *px = std::max(0, (seen.w - bench_page::kPageW) / 2);
  *py = std::max(0, (seen.h - bench_page::kPageH) / 2);
  return true;
}

void ClickToPage(benchmark::State& state, int side) {
  bench_x::Screen screen;
  if (!screen.Open()) {
    state.SkipWithError("no X display with XTest, DAMAGE and MIT-SHM");
    return;
  }
  bench_x::Process program;
  const std::vector<std::string> env = {"GDK_GL=disable"};
  const bool started = side == 0 ? program.Start({VENDULE_VIEWER, g_title}, env)
                                 : program.Start({VENDULE_PAGE_PEER, g_folder}, env);
  if (!started || !screen.FindWindow(program.pid, 20)) {
    state.SkipWithError("the program showed no window");
    program.Wait(0);
    return;
  }
  // Settled: the first page drawn, the pointer resting on the button.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int px = 0, py = 0, rx = 0, ry = 0;
  const bench_x::Rect button = [&] {
    FindPage(screen, side == 0, &px, &py);
    return bench_x::Rect{px + bench_page::kButton.x, py + bench_page::kButton.y, bench_page::kButton.w,
                         bench_page::kButton.h};
  }();
  screen.ToRoot(button.x + button.w / 2, button.y + button.h / 2, &rx, &ry);
  screen.MovePointer(rx, ry);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bench_x::Image looks[2];
  screen.Read(&looks[0]);
  auto click = [&](int to, bool learn) -> double {
    screen.Button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    screen.ForgetDrawing();
    const auto released = bench_x::Clock::now();
    screen.Button(false);
    if (learn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      return screen.Read(&looks[to]) ? 0 : -1;
    }
    int frames = 0;
    const auto shown = screen.WaitFor(looks[to], button, 3, &frames);
    if (shown == bench_x::Clock::time_point{}) return -1;
    g_frames[side] += frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return bench_x::Seconds(released, shown);
  };
  // Learn the second page, then check that the first comes back as it was.
  bool ok = click(1, true) == 0 && !bench_x::Same(looks[0], looks[1], button) && click(0, false) >= 0;
  int page = 0;
  for (auto _ : state) {
    if (!ok) break;
    page ^= 1;
    const double s = click(page, false);
    if (s < 0) {
      ok = false;
      break;
    }
    state.SetIterationTime(s);
    g_ms[side].push_back(1000 * s);
  }
  screen.Close();
  const bool closed = program.Wait(10);
  if (!ok) state.SkipWithError("a click did not bring the other page to the screen");
  else if (!closed) state.SkipWithError("the program did not close cleanly");
}

void BM_ClickToPageOnScreen_Viewer(benchmark::State& state) { ClickToPage(state, 0); }
void BM_ClickToPageOnScreen_Peer(benchmark::State& state) { ClickToPage(state, 1); }
BENCHMARK(BM_ClickToPageOnScreen_Viewer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kClicks);
BENCHMARK(BM_ClickToPageOnScreen_Peer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kClicks);

// The viewer's own work for a click, in process on the headless host: the
// whole program started on the bench title, then GoToPage from one page to
// the other (as the button's action does) up to the page composed in the
// window's surface.
void BM_SetPage(benchmark::State& state) {
  host::HeadlessHost::Options options;
  options.stallSeconds = 0;
  host::HeadlessHost host(options);
  TempFolder config("VenduleBench-");
  setenv("XDG_CONFIG_HOME", config.GetPath().c_str(), 1);
  CApp app;
  CPlate* pages[2] = {};
  if (app.InitInstance({g_title})) {
    ui::RunPending();
    if (CPlate* first = g_pMainView ? g_pMainView->GetCurrentPage() : nullptr; first && first->GetParent()) {
      const auto& siblings = first->GetParent()->GetChildren();
      for (size_t i = 0; i < 2 && i < siblings.size(); ++i) pages[i] = dynamic_cast<CPlate*>(siblings[i]);
    }
  }
  if (!pages[0] || !pages[1]) {
    state.SkipWithError("the viewer did not start on the bench title");
  } else {
    g_pMainView->GoToPage(pages[1], 0, 0, 1);  // a first visit to both pages
    ui::RunPending();
    int at = 1;
    for (auto _ : state) {
      at ^= 1;
      const auto start = bench_x::Clock::now();
      g_pMainView->GoToPage(pages[at], 0, 0, 1);
      ui::RunPending();
      const double s = bench_x::Seconds(start, bench_x::Clock::now());
      state.SetIterationTime(s);
      g_ms[2].push_back(1000 * s);
    }
  }
  app.GetMainFrame()->PostMessage(WM_CLOSE);
  ui::RunPending();
  app.ExitInstance();
  unsetenv("XDG_CONFIG_HOME");
}
BENCHMARK(BM_SetPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kClicks);

}  // namespace

int main(int argc, char** argv) {
  CApp::TuneHeapForPages();  // as the viewer runs
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  TempFolder folder("VenduleClickBench-");
  g_folder = folder.GetPath();
  g_title = bench_page::WriteTitle(g_folder);
  if (g_title.empty()) {
    std::fprintf(stderr, "could not write the bench title\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int i = 0; i < 3; ++i)
    if (!g_ms[i].empty()) std::printf("median %-8s %7.2f ms over %zu\n", kNames[i], Median(g_ms[i]), g_ms[i].size());
  for (int i = 0; i < 2; ++i)
    if (!g_ms[i].empty())
      std::printf("frames reported per click, %s: %.2f\n", kNames[i], double(g_frames[i]) / double(g_ms[i].size()));
  if (!g_ms[0].empty() && !g_ms[1].empty())
    std::printf("x_peer %.2f (goal at most 1.5)\n", Median(g_ms[0]) / Median(g_ms[1]));
  if (!g_ms[0].empty() && !g_ms[2].empty())
    std::printf("frames_over_setpage %.2f (goal at most 1)\n", (Median(g_ms[0]) - Median(g_ms[2])) / kFrameMs);
  if (reporter.failed) std::fprintf(stderr, "a run failed\n");
  return reporter.failed ? 1 : 0;
}
