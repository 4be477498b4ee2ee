// Media benchmarks, each side by side with its peer in one run:
// - one 640 x 360 video frame rendered by mpv into the player's surface and
//   drawn into a window-sized picture, against mpv rendering the same frame
//   alone into a buffer (goal: at most 1.3x);
// - opening a page with a background sound and a video, against the same
//   page without them (goal: at most 20 ms later; opening is asynchronous).
// Every repetition is kept, the repetitions of all run interleaved; the
// ratios use the medians. Both sides' last frames must show the same pixels. A missed goal or a failed run prints "GOAL
// MISSED" and exits non-zero.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Goals.h"
#include "RatioReporter.h"
#include "actions/TitleObjectMakers.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/host/HeadlessHost.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndPage.h"

namespace {

constexpr int kW = 640, kH = 360;

struct Env {
  Env() {
    mediaplayer::MediaPlayer::SetAudioOutputs("null");
    RegisterTitleObjectMakers();
    SetUserMessages(&messages);
    RegisterPageRuntimeServices();
  }
  host::HeadlessHost host;
  CHostUserMessages messages;
  CAppCommon app;
};
Env& TheEnv() {
  static Env env;
  return env;
}

bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    TheEnv().host.RunUntilIdle();
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A player standing at the first frame of the 640 x 360 movie.
std::unique_ptr<mediaplayer::MediaPlayer> OpenMovie(benchmark::State& state) {
  TheEnv();
  mediaplayer::Options options;
  options.video = true;
  auto player = std::make_unique<mediaplayer::MediaPlayer>(options);
  const std::string path = std::string(VENDULE_FIXTURES) + "/media/colours640.mp4";
  if (!player->Open(WString::FromUtf8(path)) || !WaitFor([&] { return player->FramesRendered() > 0; })) {
    state.SkipWithError("the movie did not open");
    return nullptr;
  }
  player->SetSurfaceSize(kW, kH);
  return player;
}

// The last frame each side drew (0x00RRGGBB, row by row).
std::vector<uint32_t> ourFrame, mpvFrame;

void KeepFrame(std::vector<uint32_t>& kept, const uint32_t* pixels) {
  kept.assign(pixels, pixels + size_t(kW) * kH);
  for (uint32_t& p : kept) p &= 0xFFFFFF;
}

void FrameToWindow(benchmark::State& state) {
  auto player = OpenMovie(state);
  if (!player) return;
  auto target = Bitmap::CreateColor(kW, kH);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(target);
  for (auto _ : state) {
    if (!player->RedrawSurface()) state.SkipWithError("no frame");
    player->DrawSurface(dc.get(), 0, 0, kW, kH);
  }
  if ((target->PixelAt(kW / 2, kH / 4) & 0xFFFFFF) == 0) state.SkipWithError("the frame was not drawn");
  KeepFrame(ourFrame, target->Row(0));
}

void MpvAlone(benchmark::State& state) {
  auto player = OpenMovie(state);
  if (!player) return;
  auto* buffer = static_cast<uint32_t*>(std::aligned_alloc(64, size_t(kW) * kH * 4));
  for (auto _ : state)
    if (!player->RenderInto(buffer, kW, kH, kW * 4)) state.SkipWithError("no frame");
  const bool drawn = (buffer[size_t(kH / 4) * kW + kW / 2] & 0xFFFFFF) != 0;
  KeepFrame(mpvFrame, buffer);
  std::free(buffer);
  if (!drawn) state.SkipWithError("the frame was not drawn");
}

struct PageFixture {
  PageFixture() {
    TheEnv();
    title.m_strTitleFolder = WString::FromUtf8(std::string(VENDULE_FIXTURES) + "/");
    ok = title.Load(WString::FromUtf8(std::string(VENDULE_BENCH_DIR) + "/media/pages.xml")) &&
         view.CreateEx(0, u"", u"view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 800, 600}, nullptr, 0) &&
         page.CreatePageWindow(&view, Page(14));
  }
  ~PageFixture() {
    page.DestroyWindow();
    view.DestroyWindow();
    mediaplayer::MediaPlayer::WaitForClosedPlayers();
  }
  CPlate* Page(int32_t id) { return dynamic_cast<CPlate*>(title.m_pRoot->FindById(id)); }
  CTitleData title;
  ui::Window view;
  CWndPage page;
  bool ok = false;
};

void OpenPage(benchmark::State& state) {
  PageFixture f;
  if (!f.ok) {
    state.SkipWithError("the title did not load");
    return;
  }
  CPlate* target = f.Page(int32_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.page.SetPage(f.Page(14));
    TheEnv().host.RunUntilIdle();
    state.ResumeTiming();
    f.page.SetPage(target);
    TheEnv().host.RunUntilIdle();
  }
  if (state.range(0) == 13 && !f.page.GetSoundPlayer()) state.SkipWithError("the sound was not opened");
}

}  // namespace

BENCHMARK(FrameToWindow)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(MpvAlone)->Repetitions(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenPage)->Arg(12)->Iterations(20)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPage)->Arg(13)->Iterations(20)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a run failed");
  if (!ourFrame.empty() && !mpvFrame.empty() && ourFrame != mpvFrame)
    goals.Failed("the frame in the window differs from mpv's own");
  goals.RatioAtMost("640x360 frame to the window / mpv rendering it alone", reporter.MedianOf("FrameToWindow"),
                    reporter.MedianOf("MpvAlone"), 1.3);
  const double plain = reporter.MedianOf("OpenPage/12"), media = reporter.MedianOf("OpenPage/13");
  if (plain > 0 && media > 0)
    goals.AtMost("page with a sound and a video opens later than without by", media - plain, 20, " ms");
  else goals.Missing("page with a sound and a video opens later than without by");
  return goals.Finish();
}
