// GIF, BMP and animation work of the image library against peers in the same
// run: a 40-frame 400 x 300 animation decoded by us and by giflib, a 24-bit
// 1009 x 662 BMP decoded by us against a plain copy of its pixel bytes, and
// one composed animation frame against a plain copy of the display area.
// Prints each pair's CPU time ratio after the usual table (the machine is shared).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/GifAnimator.h"
#include "media/imagelib/GifRecords.h"
#include "media/imagelib/GifWriter.h"
#include "media/imagelib/ImageLib.h"
#include "platform/host/HeadlessHost.h"
#include "platform/text/WString.h"
#include "RatioReporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFrames = 40, kW = 400, kH = 300;

Bytes ReadFile(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

std::string TempPath(const char* name) {
  static const std::string dir = [] {
    std::string t = std::filesystem::temp_directory_path().string() + "/imagelib2_XXXXXX";
    return std::string(::mkdtemp(t.data()) ? t : "/tmp");
  }();
  return dir + "/" + name;
}

// A 256-colour animation like a title's: a shaded backdrop with a moving
// ball, text-like stripes and a noisy corner, each frame the full screen.
const Bytes& Animation() {
  static const Bytes file = [] {
    struct {
      BITMAPINFOHEADER h{};
      RGBQUAD c[256]{};
    } info;
    info.h.biSize = 40;
    info.h.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    const size_t stride = (kW + 3) / 4 * 4;
    std::vector<Bytes> rows(kFrames, Bytes(stride * kH));
    std::vector<GifBlockRecord> frames(kFrames);
    uint32_t seed = 1;
    for (int f = 0; f < kFrames; ++f) {
      for (int y = 0; y < kH; ++y) {
        uint8_t* row = rows[size_t(f)].data() + size_t(kH - 1 - y) * stride;
        for (int x = 0; x < kW; ++x) {
          int v = (y * 64 / kH) + 64;
          const int dx = x - (40 + f * 8), dy = y - 150;
          if (dx * dx + dy * dy < 900) v = 200 + (dx + dy) / 8;
          if (y > 240 && y < 260 && (x / 6) % 3 && x < 300) v = 10;
          if (x > 340 && y < 60) v = int((seed = seed * 1103515245 + 12345) >> 24);
          row[x] = uint8_t(v);
        }
      }
      frames[size_t(f)].width = kW;
      frames[size_t(f)].height = kH;
      frames[size_t(f)].delay = 5;
      frames[size_t(f)].rows = rows[size_t(f)].data();
    }
    const std::string path = TempPath("anim.gif");
    if (ImageWriteAnimGif(WString::FromUtf8(path).c_str(), kFrames, 0, frames.data(),
                          reinterpret_cast<const BITMAPINFO*>(&info)) != ImageOk)
      return Bytes();
    return ReadFile(path);
  }();
  return file;
}

void GifDecodeOurs(benchmark::State& state) {
  const Bytes& file = Animation();
  for (auto _ : state) {
    ImagePair pair;
    GifBlockList list;
    uint32_t flags = ImageFlagMask;
    if (ImageLoadGIFAnimation(nullptr, file.data(), file.size(), &pair, &list, &flags) != ImageDone ||
        list.size() < kFrames) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(GifDecodeOurs)->Unit(benchmark::kMillisecond);

struct MemoryInput {
  const Bytes* data;
  size_t pos;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  const size_t left = in->data->size() - in->pos;
  const size_t take = size_t(n) < left ? size_t(n) : left;
  std::memcpy(out, in->data->data() + in->pos, take);
  in->pos += take;
  return int(take);
}

void GifDecodeGiflib(benchmark::State& state) {
  const Bytes& file = Animation();
  for (auto _ : state) {
    MemoryInput in{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != kFrames) {
      state.SkipWithError("giflib failed");
      if (gif) DGifCloseFile(gif, &error);
      return;
    }
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(GifDecodeGiflib)->Unit(benchmark::kMillisecond);

constexpr int kBmpW = 1009, kBmpH = 662;

const Bytes& Bmp24() {
  static const Bytes file = [] {
    const size_t stride = (size_t(kBmpW) * 3 + 3) / 4 * 4, size = stride * kBmpH;
    Bytes b(54 + size);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kBmpW);
    put32(22, kBmpH);
    b[26] = 1, b[28] = 24;
    put32(34, uint32_t(size));
    for (size_t i = 0; i < size; ++i) b[54 + i] = uint8_t(i * 7 + i / stride);
    return b;
  }();
  return file;
}

void BmpDecodeOurs(benchmark::State& state) {
  const Bytes& file = Bmp24();
  for (auto _ : state) {
    ImagePair pair;
    if (ImageLoadFile(nullptr, file.data(), file.size(), &pair, nullptr) != ImageDone) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(pair.dib.Data());
  }
}
BENCHMARK(BmpDecodeOurs)->Unit(benchmark::kMicrosecond);

void BmpCopyPixels(benchmark::State& state) {
  const Bytes& file = Bmp24();
  Bytes out(file.size() - 54);
  for (auto _ : state) {
    std::memcpy(out.data(), file.data() + 54, out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmpCopyPixels)->Unit(benchmark::kMicrosecond);

// The same copy into memory taken afresh each time, as a decode must: on a
// machine where first touches of new pages are dear this is most of the cost.
void BmpCopyPixelsFresh(benchmark::State& state) {
  const Bytes& file = Bmp24();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[file.size() - 54]);
    std::memcpy(out.get(), file.data() + 54, file.size() - 54);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmpCopyPixelsFresh)->Unit(benchmark::kMicrosecond);

// One frame composed: a transparent 400 x 300 frame over a restored
// background (the most work a frame takes), by the animator's Draw when it
// is not playing, which composes the first image and copies it out.
void AnimatorComposeFrame(benchmark::State& state) {
  static host::HeadlessHost host;
  struct {
    BITMAPINFOHEADER h{};
    RGBQUAD c[256]{};
  } info;
  info.h.biSize = 40;
  info.h.biBitCount = 8;
  for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(255 - i), 0};
  const size_t stride = (kW + 3) / 4 * 4;
  Bytes rows(stride * kH);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i % stride) / 8 % 2 ? 0 : i % 251 + 1);
  GifBlockRecord frame;
  frame.width = kW, frame.height = kH, frame.transparent = 1, frame.rows = rows.data();
  const std::string path = TempPath("frame.gif");
  if (ImageWriteAnimGif(WString::FromUtf8(path).c_str(), 1, -1, &frame, reinterpret_cast<const BITMAPINFO*>(&info)) !=
      ImageOk) {
    state.SkipWithError("write failed");
    return;
  }
  CGifAnim anim;
  if (!anim.Load(WString::FromUtf8(path).c_str(), nullptr, 0, 0, 0)) {
    state.SkipWithError("load failed");
    return;
  }
  auto page = Bitmap::CreateColor(kW, kH);
  page->Fill(0xFF2080C0u);
  anim.SetBackground(page, POINT{0, 0});
  auto target = Bitmap::CreateColor(kW, kH);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(target);
  for (auto _ : state) anim.Draw(*dc, 0, 0);
}
BENCHMARK(AnimatorComposeFrame)->Unit(benchmark::kMicrosecond);

void PlainFrameCopy(benchmark::State& state) {
  auto a = Bitmap::CreateColor(kW, kH), b = Bitmap::CreateColor(kW, kH);
  auto da = DC::CreateMemory(), db = DC::CreateMemory();
  da->SelectBitmap(a);
  db->SelectBitmap(b);
  for (auto _ : state) da->BitBlt(0, 0, kW, kH, db.get(), 0, 0, SRCCOPY);
}
BENCHMARK(PlainFrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* label, const std::string& ours, const std::string& peer, const char* goal) {
    auto a = reporter.times.find(ours), b = reporter.times.find(peer);
    if (a == reporter.times.end() || b == reporter.times.end() || Median(b->second) <= 0) return;
    std::printf("%-46s %.2fx (%s)\n", label, Median(a->second) / Median(b->second), goal);
  };
  ratio("GIF 40 x 400x300 frames: ours / giflib", "GifDecodeOurs", "GifDecodeGiflib", "goal <= 1.0x");
  ratio("BMP 24-bit 1009x662: ours / memcpy of pixels", "BmpDecodeOurs", "BmpCopyPixels", "goal <= 2x");
  ratio("BMP 24-bit 1009x662: ours / copy into new memory", "BmpDecodeOurs", "BmpCopyPixelsFresh",
        "the decode copies the input, fills and writes the DIB");
  ratio("Compose 400x300 frame / plain frame copy", "AnimatorComposeFrame", "PlainFrameCopy", "goal < 2 ms a frame");
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
