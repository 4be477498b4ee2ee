// A 1009 x 662 page background drawn scaled to the window through the
// picture type, against a raw StretchBlt (HALFTONE) of the same bitmap.
// Prints the time ratio (picture / raw) after the usual table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "media/Bmp.h"

namespace {

constexpr int kW = 1009, kH = 662;

void FillBackground(CBmp& picture) {
  picture.Create(kW, kH);
  for (int y = 0; y < kH; ++y) {
    uint32_t* row = picture.m_hBitmap->Row(y);
    for (int x = 0; x < kW; ++x) row[x] = 0xFF000000u | uint32_t(x * 255 / kW) << 16 | uint32_t(y * 255 / kH) << 8 | uint32_t((x ^ y) & 0xFF);
  }
}

struct Window {
  std::shared_ptr<Bitmap> surface;
  std::unique_ptr<DC> dc;
  Window(int w, int h) : surface(Bitmap::CreateColor(w, h)), dc(DC::CreateMemory()) { dc->SelectBitmap(surface); }
};

// The work is checked once: a corner pixel of the result must be the
// picture's.
bool Check(const Window& w, benchmark::State& state) {
  if (w.surface->PixelAt(0, 0) != 0xFF000000u) {
    state.SkipWithError("the picture was not drawn");
    return false;
  }
  return true;
}

void ThroughPicture(benchmark::State& state) {
  const int dw = int(state.range(0)), dh = int(state.range(1));
  CBmp picture;
  FillBackground(picture);
  Window w(dw, dh);
  for (auto _ : state) picture.StretchDraw(w.dc.get(), 0, 0, dw, dh, 0, 0, kW, kH);
  Check(w, state);
}

void RawStretchBlt(benchmark::State& state) {
  const int dw = int(state.range(0)), dh = int(state.range(1));
  CBmp picture;
  FillBackground(picture);
  std::shared_ptr<Bitmap> bitmap = picture.m_hBitmap;
  std::unique_ptr<DC> source = DC::CreateMemory();
  source->SelectBitmap(bitmap);
  Window w(dw, dh);
  w.dc->SetStretchBltMode(HALFTONE);
  for (auto _ : state)
    if (!w.dc->StretchBlt(0, 0, dw, dh, source.get(), 0, 0, kW, kH, SRCCOPY)) state.SkipWithError("StretchBlt failed");
  Check(w, state);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The fastest repetition: the machine is shared, slower ones measure the
    // neighbours.
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      auto it = times.find(name);
      const double t = r.GetAdjustedRealTime();
      if (it == times.end() || t < it->second) times[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

// Pairs side by side, each repeated, so that both sides see the same load.
BENCHMARK(ThroughPicture)->Args({1280, 840})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStretchBlt)->Args({1280, 840})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughPicture)->Args({807, 530})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStretchBlt)->Args({807, 530})->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1280/840", "807/530"}) {
    auto a = reporter.times.find(std::string("ThroughPicture/") + size);
    auto b = reporter.times.find(std::string("RawStretchBlt/") + size);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
    std::printf("picture StretchDraw 1009x662 -> %-10s %.2fx raw StretchBlt's time (goal <= 1.2x)\n", size,
                a->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
