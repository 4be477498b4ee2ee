// Stretching (HALFTONE) and alpha blending of a 1009 x 662 picture by the
// device context, against pixman doing the same work through Cairo. Prints
// each pair's time ratio (ours / pixman) after the usual table.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/gfx/DC.h"

namespace {

constexpr int kW = 1009, kH = 662;

// Premultiplied pixels with every kind of alpha (opaque, clear, partial).
void FillPicture(uint32_t* px, int stride32) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t a = uint32_t((x * 7 + y * 3) & 0xFF);
      if ((x / 64 + y / 64) % 3 == 0) a = 255;
      if ((x / 64 + y / 64) % 3 == 1 && x % 5 == 0) a = 0;
      uint32_t r = (uint32_t(x) * 255 / kW) * a / 255, g = (uint32_t(y) * 255 / kH) * a / 255,
               b = uint32_t((x ^ y) & 0xFF) * a / 255;
      px[size_t(y) * size_t(stride32) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
    }
}

struct Ours {
  std::shared_ptr<Bitmap> srcBmp, dstBmp;
  std::unique_ptr<DC> src, dst;
  Ours(int dw, int dh) {
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    srcBmp = Bitmap::CreateDIBSection(h, &bits);
    FillPicture(static_cast<uint32_t*>(bits), kW);
    dstBmp = Bitmap::CreateColor(dw, dh);
    dstBmp->Fill(0xFF336699u);
    src = DC::CreateMemory();
    src->SelectBitmap(srcBmp);
    dst = DC::CreateMemory();
    dst->SelectBitmap(dstBmp);
  }
};

struct Peer {
  cairo_surface_t* src;
  cairo_surface_t* dst;
  Peer(int dw, int dh) {
    src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_surface_flush(src);
    FillPicture(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(src)),
                cairo_image_surface_get_stride(src) / 4);
    cairo_surface_mark_dirty(src);
    dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
    cairo_t* cr = cairo_create(dst);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~Peer() {
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
  }
  // Paints the source scaled to dw x dh with the given operator and alpha.
  void Paint(int dw, int dh, cairo_operator_t op, double alpha, cairo_filter_t filter) {
    cairo_t* cr = cairo_create(dst);
    cairo_scale(cr, double(dw) / kW, double(dh) / kH);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_set_operator(cr, op);
    if (alpha < 1.0) cairo_paint_with_alpha(cr, alpha);
    else cairo_paint(cr);
    cairo_destroy(cr);
  }
};

void StretchOurs(benchmark::State& state) {
  int dw = int(state.range(0)), dh = int(state.range(1));
  Ours o(dw, dh);
  o.dst->SetStretchBltMode(HALFTONE);
  for (auto _ : state) o.dst->StretchBlt(0, 0, dw, dh, o.src.get(), 0, 0, kW, kH, SRCCOPY);
}

void StretchPixman(benchmark::State& state) {
  int dw = int(state.range(0)), dh = int(state.range(1));
  Peer p(dw, dh);
  for (auto _ : state) p.Paint(dw, dh, CAIRO_OPERATOR_SOURCE, 1.0, CAIRO_FILTER_GOOD);
}

void BlendPremulOurs(benchmark::State& state) {
  Ours o(kW, kH);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : state) {
    o.dstBmp->Fill(0xFF336699u);
    o.dst->AlphaBlend(0, 0, kW, kH, o.src.get(), 0, 0, kW, kH, bf);
  }
}

void BlendPremulPixman(benchmark::State& state) {
  Peer p(kW, kH);
  for (auto _ : state) {
    p.Paint(kW, kH, CAIRO_OPERATOR_SOURCE, 1.0, CAIRO_FILTER_NEAREST);  // same refill as ours
    p.Paint(kW, kH, CAIRO_OPERATOR_OVER, 1.0, CAIRO_FILTER_NEAREST);
  }
}

void BlendConstOurs(benchmark::State& state) {
  Ours o(kW, kH);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 96, 0};
  for (auto _ : state) o.dst->AlphaBlend(0, 0, kW, kH, o.src.get(), 0, 0, kW, kH, bf);
}

void BlendConstPixman(benchmark::State& state) {
  Peer p(kW, kH);
  for (auto _ : state) p.Paint(kW, kH, CAIRO_OPERATOR_OVER, 96.0 / 255.0, CAIRO_FILTER_NEAREST);
}

// Collects real time per benchmark name to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(StretchOurs)->Args({640, 420})->Args({1400, 918})->Unit(benchmark::kMillisecond);
BENCHMARK(StretchPixman)->Args({640, 420})->Args({1400, 918})->Unit(benchmark::kMillisecond);
BENCHMARK(BlendPremulOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BlendPremulPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BlendConstOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BlendConstPixman)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* label, const std::string& ours, const std::string& peer) {
    auto a = reporter.times.find(ours), b = reporter.times.find(peer);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%-40s %.2fx pixman's time (goal <= 1.5x)\n", label, a->second / b->second);
  };
  ratio("StretchBlt HALFTONE 1009x662 -> 640x420", "StretchOurs/640/420", "StretchPixman/640/420");
  ratio("StretchBlt HALFTONE 1009x662 -> 1400x918", "StretchOurs/1400/918", "StretchPixman/1400/918");
  ratio("AlphaBlend AC_SRC_ALPHA 1009x662", "BlendPremulOurs", "BlendPremulPixman");
  ratio("AlphaBlend constant alpha 1009x662", "BlendConstOurs", "BlendConstPixman");
  benchmark::Shutdown();
  return 0;
}
