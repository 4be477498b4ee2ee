// A 1009 x 662 page background drawn scaled to the window through the
// picture type, against a raw StretchBlt (HALFTONE) of the same bitmap: as a
// plain picture (decoded by the image library), and as a picture opened by
// path (PNG or JPEG: the ARGB image and its render cache, drawn for the
// first time, as a page shows its background). Every repetition is kept, the
// repetitions of all interleaved, and the ratio of the medians of the
// thread's CPU time (which other programs on the machine do not add to) checked
// against its goal (plain picture at most 1.2x, ARGB image at most 1.5x); a
// missed goal or a draw whose pixels differ from the raw StretchBlt's prints
// "GOAL MISSED" and the program exits non-zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Goals.h"
#include "RatioReporter.h"
#include "media/Bmp.h"
#include "media/GdiPlusBitmap.h"

namespace {

constexpr int kW = 1009, kH = 662;
constexpr uint32_t kCanvas = 0xFFFF00FFu;  // no pixel of the picture has this colour

uint32_t PicturePixel(int x, int y) {
  return 0xFF000000u | uint32_t(x * 255 / kW) << 16 | uint32_t(y * 255 / kH) << 8 | uint32_t(((x ^ y) & 0x7F) + 64);
}

void FillBackground(CBmp& picture) {
  picture.Create(kW, kH);
  for (int y = 0; y < kH; ++y) {
    uint32_t* row = picture.m_hBitmap->Row(y);
    for (int x = 0; x < kW; ++x) row[x] = PicturePixel(x, y);
  }
}

// The same picture as an image opened by path holds it.
void FillArgbBackground(CBmp& picture) {
  CBmp raster;
  FillBackground(raster);
  std::shared_ptr<ArgbImage> image = ArgbImage::FromBitmap(*raster.m_hBitmap, false);
  picture.m_pGdiPlus = std::make_unique<CGdiPlusBitmap>();
  picture.m_pGdiPlus->CopyFrom(image.get());
  picture.m_cx = kW;
  picture.m_cy = kH;
}

struct Window {
  std::shared_ptr<Bitmap> surface;
  std::unique_ptr<DC> dc;
  Window(int w, int h) : surface(Bitmap::CreateColor(w, h)), dc(DC::CreateMemory()) {
    dc->SelectBitmap(surface);
    surface->Fill(kCanvas);
  }
};

// What the raw StretchBlt gives, the reference of every side.
std::shared_ptr<Bitmap> Reference(int dw, int dh) {
  CBmp picture;
  FillBackground(picture);
  std::unique_ptr<DC> source = DC::CreateMemory();
  source->SelectBitmap(picture.m_hBitmap);
  Window w(dw, dh);
  w.dc->SetStretchBltMode(HALFTONE);
  w.dc->StretchBlt(0, 0, dw, dh, source.get(), 0, 0, kW, kH, SRCCOPY);
  return w.surface;
}

// Every pixel drawn, each within 2 of the reference per channel.
bool Check(const Window& w, int dw, int dh, benchmark::State& state) {
  const std::shared_ptr<Bitmap> want = Reference(dw, dh);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const uint32_t a = w.surface->PixelAt(x, y), b = want->PixelAt(x, y);
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2 || a == kCanvas) {
          state.SkipWithError(("pixel " + std::to_string(x) + "," + std::to_string(y) + " differs").c_str());
          return false;
        }
      }
    }
  }
  return true;
}

void ThroughPicture(benchmark::State& state) {
  const int dw = int(state.range(0)), dh = int(state.range(1));
  CBmp picture;
  FillBackground(picture);
  Window w(dw, dh);
  for (auto _ : state) picture.StretchDraw(w.dc.get(), 0, 0, dw, dh, 0, 0, kW, kH);
  Check(w, dw, dh, state);
}

// The first draw of a picture opened by path: the render cache is made anew
// for every draw.
void ThroughArgbPicture(benchmark::State& state) {
  const int dw = int(state.range(0)), dh = int(state.range(1));
  CBmp picture;
  FillArgbBackground(picture);
  Window w(dw, dh);
  for (auto _ : state) {
    picture.FreeCaches();
    picture.StretchDraw(w.dc.get(), 0, 0, dw, dh, 0, 0, kW, kH);
  }
  Check(w, dw, dh, state);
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
    if (!w.dc->StretchBlt(0, 0, dw, dh, source.get(), 0, 0, kW, kH, SRCCOPY)) {
      state.SkipWithError("StretchBlt failed");
      break;
    }
  Check(w, dw, dh, state);
}

}  // namespace

// Sides next to each other, each repeated, so that all see the same load.
BENCHMARK(ThroughPicture)->Args({1280, 840})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughArgbPicture)->Args({1280, 840})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStretchBlt)->Args({1280, 840})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughPicture)->Args({807, 530})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughArgbPicture)->Args({807, 530})->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStretchBlt)->Args({807, 530})->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a draw failed or its pixels differ");
  for (const std::string size : {"1280/840", "807/530"}) {
    const double raw = reporter.MedianOf("RawStretchBlt/" + size);
    for (const auto& [side, goal] : {std::pair{"ThroughPicture", 1.2}, std::pair{"ThroughArgbPicture", 1.5}})
      goals.RatioAtMost(std::string(side) + " 1009x662 -> " + size + " / raw StretchBlt",
                        reporter.MedianOf(side + ("/" + size)), raw, goal);
  }
  return goals.Finish();
}
