// Stretching and alpha blending of a 1009 x 662 picture by the device
// context, against pixman doing the same work in the same run. Each pair does
// the same operation with the same filter and the same refill on both sides:
// - stretching: area-average (HALFTONE) against pixman's box/box separable
//   convolution, which averages the same area; bilinear is reported apart
//   (a different filter, shown for scale only);
// - source-alpha blend: premultiplied OVER, the destination refilled the same
//   way before each pass on both sides;
// - constant-alpha blend: the source bytes taken as opaque on both sides
//   (pixman reads them as x8r8g8b8), OVER with a constant alpha.
// After each of our blends its pixels are compared with pixman's.
// Every benchmark is repeated, the repetitions of all interleaved. Prints
// each pair's ratio of CPU time (the thread's, which the other programs of a
// loaded machine do not add to; ours / pixman, medians, with the spread of the
// pairwise ratios) after the usual table. Goals: the area-average stretch at
// most pixman's time (a page background is scaled this way whenever the
// window is zoomed), each blend at most 1.3 times pixman's; the bilinear pair
// has none. A missed goal or a failed operation prints "GOAL MISSED" and the
// program exits non-zero.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Goals.h"
#include "RatioReporter.h"
#include "platform/gfx/DC.h"

namespace {

constexpr int kW = 1009, kH = 662;
constexpr uint32_t kBackground = 0xFF336699u;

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
    Refill();
    src = DC::CreateMemory();
    src->SelectBitmap(srcBmp);
    dst = DC::CreateMemory();
    dst->SelectBitmap(dstBmp);
  }
  void Refill() {
    for (int y = 0; y < dstBmp->Height(); ++y) std::fill_n(dstBmp->Row(y), dstBmp->Width(), kBackground);
  }
};

struct Peer {
  std::vector<uint32_t> srcPixels, dstPixels;
  pixman_image_t* src;
  pixman_image_t* dst;
  int dw, dh;
  // `opaque`: the source bytes read as x8r8g8b8.
  Peer(int dw, int dh, bool opaque = false) : srcPixels(size_t(kW) * kH), dstPixels(size_t(dw) * dh), dw(dw), dh(dh) {
    FillPicture(srcPixels.data(), kW);
    src = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kW, kH, srcPixels.data(), kW * 4);
    dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dstPixels.data(), dw * 4);
    Refill();
  }
  ~Peer() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  void Refill() { std::fill(dstPixels.begin(), dstPixels.end(), kBackground); }
  void Scale(bool areaAverage) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / dw), pixman_double_to_fixed(double(kH) / dh));
    pixman_image_set_transform(src, &t);
    if (areaAverage) {
      int n = 0;
      pixman_fixed_t* params = pixman_filter_create_separable_convolution(
          &n, pixman_double_to_fixed(double(kW) / dw), pixman_double_to_fixed(double(kH) / dh), PIXMAN_KERNEL_BOX,
          PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
      pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
      free(params);
    } else {
      pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  }
};

void StretchOurs(benchmark::State& state) {
  int dw = int(state.range(0)), dh = int(state.range(1));
  Ours o(dw, dh);
  o.dst->SetStretchBltMode(HALFTONE);
  for (auto _ : state)
    if (!o.dst->StretchBlt(0, 0, dw, dh, o.src.get(), 0, 0, kW, kH, SRCCOPY)) state.SkipWithError("StretchBlt failed");
}

void StretchPixmanArea(benchmark::State& state) {
  int dw = int(state.range(0)), dh = int(state.range(1));
  Peer p(dw, dh, true);
  p.Scale(true);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, dw, dh);
}

void StretchPixmanBilinear(benchmark::State& state) {
  int dw = int(state.range(0)), dh = int(state.range(1));
  Peer p(dw, dh, true);
  p.Scale(false);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, dw, dh);
}

// Pixman's blend of the picture over a refilled destination, against ours
// after our last pass: the premultiplied blend must give the same pixels; the
// constant one colours within 1 (pixman rounds twice, source by mask and then
// over) and is not compared in alpha (pixman takes the source as opaque).
void CompareWithPixman(const Ours& o, bool premul, benchmark::State& state) {
  Peer p(kW, kH, !premul);
  pixman_color_t c{0, 0, 0, uint16_t(96 * 257)};
  pixman_image_t* mask = premul ? nullptr : pixman_image_create_solid_fill(&c);
  pixman_image_composite32(PIXMAN_OP_OVER, p.src, mask, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  if (mask) pixman_image_unref(mask);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = o.dstBmp->Row(y)[x], b = p.dstPixels[size_t(y) * kW + size_t(x)];
      bool same = a == b;
      if (!premul) {
        same = true;
        for (int shift : {0, 8, 16}) same &= std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 1;
      }
      if (!same) {
        char text[120];
        std::snprintf(text, sizeof text, "pixel %d,%d: ours %08x, pixman's %08x", x, y, a, b);
        state.SkipWithError(text);
        return;
      }
    }
}

void BlendPremulOurs(benchmark::State& state) {
  Ours o(kW, kH);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : state) {
    o.Refill();
    if (!o.dst->AlphaBlend(0, 0, kW, kH, o.src.get(), 0, 0, kW, kH, bf)) state.SkipWithError("AlphaBlend failed");
  }
  CompareWithPixman(o, true, state);
}

void BlendPremulPixman(benchmark::State& state) {
  Peer p(kW, kH);
  for (auto _ : state) {
    p.Refill();
    pixman_image_composite32(PIXMAN_OP_OVER, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  }
}

void BlendConstOurs(benchmark::State& state) {
  Ours o(kW, kH);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 96, 0};
  for (auto _ : state) {
    o.Refill();
    if (!o.dst->AlphaBlend(0, 0, kW, kH, o.src.get(), 0, 0, kW, kH, bf)) state.SkipWithError("AlphaBlend failed");
  }
  CompareWithPixman(o, false, state);
}

void BlendConstPixman(benchmark::State& state) {
  Peer p(kW, kH, true);
  pixman_color_t c{0, 0, 0, uint16_t(96 * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&c);
  for (auto _ : state) {
    p.Refill();
    pixman_image_composite32(PIXMAN_OP_OVER, p.src, mask, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
  }
  pixman_image_unref(mask);
}

}  // namespace

BENCHMARK(StretchOurs)->Args({640, 420})->Args({1400, 918})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(StretchPixmanArea)->Args({640, 420})->Args({1400, 918})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(StretchPixmanBilinear)->Args({1400, 918})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BlendPremulOurs)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BlendPremulPixman)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BlendConstOurs)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BlendConstPixman)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("an operation failed or a blend's pixels differ from pixman's");
  // Ratio of medians, with the spread of the pairwise ratios of the
  // repetitions (repetition i of ours against repetition i of the peer).
  auto ratio = [&](const char* label, const std::string& ours, const std::string& peer, double goal) {
    const std::vector<double>*a = reporter.Find(ours), *b = reporter.Find(peer);
    if (!a || !b || a->empty() || b->empty()) {
      if (goal > 0) goals.Missing(label);
      return;
    }
    const size_t n = std::min(a->size(), b->size());
    double lo = 1e300, hi = 0;
    for (size_t i = 0; i < n; ++i) {
      const double r = (*a)[i] / (*b)[i];
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    std::printf("%-56s %zu runs, pairwise %.2f..%.2f\n", label, n, lo, hi);
    if (goal > 0) goals.RatioAtMost(std::string(label) + " / pixman", Median(*a), Median(*b), goal);
    else std::printf("%-60s %9.2fx (no goal: another filter)\n", label, Median(*a) / Median(*b));
  };
  ratio("StretchBlt HALFTONE 1009x662 -> 640x420, area average", "StretchOurs/640/420", "StretchPixmanArea/640/420", 1);
  ratio("StretchBlt HALFTONE 1009x662 -> 1400x918, area average", "StretchOurs/1400/918", "StretchPixmanArea/1400/918",
        1);
  ratio("StretchBlt HALFTONE 1009x662 -> 1400x918, vs bilinear", "StretchOurs/1400/918",
        "StretchPixmanBilinear/1400/918", 0);
  ratio("AlphaBlend AC_SRC_ALPHA 1009x662", "BlendPremulOurs", "BlendPremulPixman", 1.3);
  ratio("AlphaBlend constant alpha 1009x662", "BlendConstOurs", "BlendConstPixman", 1.3);
  return goals.Finish();
}
