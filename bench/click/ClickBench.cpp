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
// The pages' looks are learned on a warm-up start of each program. Then the
// two start in turn, fresh, twelve rounds: each start's first click visits a
// page it has never shown, the four after it pages it has.
//
// Also timed, for reference: the viewer's own work for the click
// (GoToPage, as the button's action calls it), in process on the headless
// host, from the call to the page composed in the window's surface.
//
// Printed after the run: every first visit, medians of every click,
// "x_peer" for the later clicks and for first visits (viewer / peer, goal
// at most 1.5 for both), and the viewer's median first visit (goal within a
// 16-ms frame). A
// missed goal, a click whose page never shows, or a program that does not
// start or close cleanly prints "GOAL MISSED" and exits 1.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A start gives one first visit: twelve of each side, so that their median
// holds on a loaded machine.
constexpr int kRounds = 12, kClicksPerStart = 5;
constexpr int kClicks = kRounds * (kClicksPerStart - 1);
// Viewer over peer, for the first visit of a page and for the clicks after;
// and the viewer's first visit within a frame.
constexpr double kGoal = 1.5, kFrameMs = 16;

std::string g_folder, g_title;
std::vector<double> g_ms[3];       // later clicks: viewer, peer; SetPage
std::vector<double> g_firstMs[2];  // first visits: viewer, peer
int g_frames[2];                   // frames the server reported before the page, summed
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

// The looks of the two pages, per side, learned on a warm-up start.
bench_x::Image g_looks[2][2];

// One fresh start of a program (side 0 the viewer, 1 the peer) and `clicks`
// clicks on its button, the first to the page it has never shown; with
// `learn`, the clicks learn the pages' looks instead. False, said on
// standard error, when the program showed no window, a click brought no page
// or the program did not close cleanly.
bool RunProgram(bench_x::Screen& screen, int side, int clicks, bool learn) {
  bench_x::Process program;
  const std::vector<std::string> env = {"GDK_GL=disable"};
  const bool started =
      side == 0 ? program.Start({VENDULE_VIEWER, g_title}, env) : program.Start({VENDULE_PAGE_PEER, g_folder}, env);
  if (!started || !screen.FindWindow(program.pid, 20)) {
    program.Wait(0);
    std::fprintf(stderr, "bench_click: the %s showed no window\n", kNames[side]);
    return false;
  }
  // Settled: the first page drawn, the pointer resting on the button.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int px = 0, py = 0, rx = 0, ry = 0;
  FindPage(screen, side == 0, &px, &py);
  const bench_x::Rect button{px + bench_page::kButton.x, py + bench_page::kButton.y, bench_page::kButton.w,
                             bench_page::kButton.h};
  screen.ToRoot(button.x + button.w / 2, button.y + button.h / 2, &rx, &ry);
  screen.MovePointer(rx, ry);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bench_x::Image(&looks)[2] = g_looks[side];
  bool ok = true;
  if (learn) ok = screen.Read(&looks[0]);
  int page = 0;
  for (int k = 0; k < clicks && ok; ++k) {
    page ^= 1;
    screen.Button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    screen.ForgetDrawing();
    const auto released = bench_x::Clock::now();
    screen.Button(false);
    if (learn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      ok = page == 0 || (screen.Read(&looks[1]) && !bench_x::Same(looks[0], looks[1], button));
      if (!ok) std::fprintf(stderr, "bench_click: the %s's first click showed no other page\n", kNames[side]);
      continue;
    }
    int frames = 0;
    const auto shown = screen.WaitFor(looks[page], button, 3, &frames);
    if (shown == bench_x::Clock::time_point{}) {
      std::fprintf(stderr, "bench_click: click %d of the %s's start showed no page %d within 3 s\n", k + 1,
                   kNames[side], page + 1);
      ok = false;
      break;
    }
    g_frames[side] += frames;
    (k == 0 ? g_firstMs : g_ms)[side].push_back(1000 * bench_x::Seconds(released, shown));
    // The next press comes after the double-click time, as a learner's next
    // click does: a quicker one at the same place is a double-click.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  screen.Close();
  if (!program.Wait(10)) {
    std::fprintf(stderr, "bench_click: the %s did not close cleanly within 10 s\n", kNames[side]);
    return false;
  }
  return ok;
}

// Fresh starts of the viewer and the peer in turn (the first of each pair
// changes every round), each with a first visit of the second page and then
// clicks back and forth.
void BM_ClickToPageOnScreen(benchmark::State& state) {
  // One connection for the whole run: an X server that loses its last client
  // resets and refuses connections meanwhile (Xvfb without -noreset), which
  // a connection per start would meet between one program's close and the
  // next start.
  bench_x::Screen screen;
  if (!screen.Open()) {
    state.SkipWithError("no X display with XTest, DAMAGE and MIT-SHM");
    return;
  }
  // The pointer away from where the windows come.
  screen.PointerAway();
  for (int side = 0; side < 2; ++side)
    if (!RunProgram(screen, side, 2, true)) {
      state.SkipWithError("a program did not show both pages and close cleanly");
      return;
    }
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k)
      if (!RunProgram(screen, (round + k) % 2, kClicksPerStart, false)) {
        state.SkipWithError("a click did not bring the other page to the screen, or a program did not close");
        return;
      }
    ++round;
  }
}
BENCHMARK(BM_ClickToPageOnScreen)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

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
    g_pMainView->GoToPage(pages[1], {.pushHistory = true});  // a first visit to both pages
    ui::RunPending();
    int at = 1;
    for (auto _ : state) {
      at ^= 1;
      const auto start = bench_x::Clock::now();
      g_pMainView->GoToPage(pages[at], {.pushHistory = true});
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
  for (int i = 0; i < 2; ++i) {
    if (g_firstMs[i].empty()) continue;
    std::vector<double> sorted = g_firstMs[i];
    std::sort(sorted.begin(), sorted.end());
    std::printf("first visits, %s (ms):", kNames[i]);
    for (double ms : sorted) std::printf(" %.2f", ms);
    std::printf("\n");
  }
  for (int i = 0; i < 2; ++i)
    if (!g_firstMs[i].empty())
      std::printf("median %-8s first visit %7.2f ms over %zu\n", kNames[i], Median(g_firstMs[i]), g_firstMs[i].size());
  for (int i = 0; i < 2; ++i) {
    const size_t clicks = g_ms[i].size() + g_firstMs[i].size();
    if (clicks) std::printf("frames reported per click, %s: %.2f\n", kNames[i], double(g_frames[i]) / double(clicks));
  }
  bool missed = reporter.failed || g_ms[0].empty() || g_ms[1].empty() || g_firstMs[0].empty() || g_firstMs[1].empty();
  if (!g_ms[0].empty() && !g_ms[1].empty() && !g_firstMs[0].empty() && !g_firstMs[1].empty()) {
    const double later = Median(g_ms[0]) / Median(g_ms[1]), first = Median(g_firstMs[0]) / Median(g_firstMs[1]);
    const double firstMs = Median(g_firstMs[0]);
    std::printf(
        "x_peer %.2f, first visit x_peer %.2f (goal at most %.1f for both); first visit %.2f ms (goal at most %.0f)\n",
        later, first, kGoal, firstMs, kFrameMs);
    missed = missed || later > kGoal || first > kGoal || firstMs > kFrameMs;
  }
  if (reporter.failed) std::fprintf(stderr, "a run failed\n");
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
