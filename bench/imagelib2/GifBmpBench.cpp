// GIF, BMP and animation work of the image library against peers in the same
// run. GIF: pictures made by ImageMagick and gifsicle (make_pictures.sh: a
// photo, an interlaced photo, a flat button, an optimised animation whose
// frames cover part of the screen with transparency) decoded as the animator
// loads them (every frame, masks for transparent ones) against giflib's
// DGifSlurp plus the same colour mapping (each frame's indexes into a DIB with
// its colour table, the mask half for a transparent frame); sides in turns,
// every frame's pixels compared, thread CPU time; goal <= 0.5x. Then a 24-bit
// 1009 x 662 BMP against a plain copy of its pixel bytes, and one composed
// animation frame against a plain copy of the display area (Google
// Benchmark, each repeated, the repetitions interleaved; goals: the BMP at
// most twice the plain copy, a frame composed in under 2 ms). A missed goal
// or a failed run prints "GOAL MISSED" and exits non-zero.
//   bench_imagelib2 [--repetitions N] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Goals.h"
#include "PictureBenchKit.h"
#include "RatioReporter.h"
#include "media/GifAnimator.h"
#include "media/imagelib/GifRecords.h"
#include "media/imagelib/GifWriter.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"
#include "platform/host/HeadlessHost.h"
#include "platform/text/WString.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kW = 400, kH = 300;

using picturebench::FilesIn;
using picturebench::MakePictures;
using picturebench::Pair;
using picturebench::PrintLoad;
using picturebench::RemovePictures;
using picturebench::Report;
using picturebench::RunInTurns;

std::string TempPath(const char* name) {
  static const std::string dir = [] {
    std::string t = std::filesystem::temp_directory_path().string() + "/imagelib2_XXXXXX";
    return std::string(::mkdtemp(t.data()) ? t : "/tmp");
  }();
  return dir + "/" + name;
}

// ---- GIF against giflib ----

constexpr double kGifGoal = 0.5;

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

// Ours: as the animator loads an animation (every frame, ImageFlagMask).
__attribute__((noinline)) bool OursGif(const Bytes& file, GifBlockList* list) {
  ImagePair pair;
  uint32_t flags = ImageFlagMask;
  return ImageLoadGIFAnimation(nullptr, file.data(), file.size(), &pair, list, &flags) == ImageDone;
}

// A frame as the peer maps it: a DIB of 8-bit rows (bottom-up) with its
// colour table, twice as wide with a mask half when it has a transparent
// index (picture half: the transparent pixels at index 0; mask half: 1 where
// transparent).
struct PeerFrame {
  int width = 0, height = 0, transparent = -1;
  // A masked frame of a full colour table without white: the animator makes
  // its brightest visible colour the mask's white, as the decoder's palette
  // rule says; that entry is the one colour allowed to differ.
  int whitened = -1;
  RGBQUAD colours[256] = {};
  std::unique_ptr<uint8_t[]> rows;
  size_t stride = 0;
};

__attribute__((noinline)) bool PeerGif(const Bytes& file, std::vector<PeerFrame>* frames) {
  MemoryInput in{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadMemory, &error);
  if (!gif) return false;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return false;
  }
  frames->resize(size_t(gif->ImageCount));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    PeerFrame& f = (*frames)[size_t(i)];
    f.width = image.ImageDesc.Width;
    f.height = image.ImageDesc.Height;
    f.transparent = control.TransparentColor;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int c = 0; map && c < map->ColorCount && c < 256; ++c)
      f.colours[c] = RGBQUAD{map->Colors[c].Blue, map->Colors[c].Green, map->Colors[c].Red, 0};
    const bool masked = f.transparent >= 0;
    if (masked && map && map->ColorCount >= 256) {
      int brightest = -1, largest = -1;
      for (int c = 0; c < 256; ++c) {
        const int sum = f.colours[c].rgbRed + f.colours[c].rgbGreen + f.colours[c].rgbBlue;
        if (sum > largest && c != f.transparent) {
          largest = sum;
          brightest = c;
        }
      }
      if (largest < 765) f.whitened = brightest;
    }
    const int w = f.width * (masked ? 2 : 1);
    f.stride = (size_t(w) + 3) & ~size_t(3);
    f.rows.reset(new uint8_t[f.stride * size_t(f.height)]());
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* src = image.RasterBits + size_t(y) * size_t(f.width);
      uint8_t* dst = f.rows.get() + size_t(f.height - 1 - y) * f.stride;
      if (!masked) {
        std::memcpy(dst, src, size_t(f.width));
        continue;
      }
      for (int x = 0; x < f.width; ++x) {
        const bool clear = src[x] == f.transparent;
        dst[x] = clear ? 0 : src[x];
        dst[f.width + x] = clear ? 1 : 0;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return true;
}

// Where ours first differs from the peer (frame, pixel, colours), or "" when
// every frame shows the peer's colours wherever the peer's pixel is not
// transparent (but for the one colour a full table gives up to the mask's
// white).
std::string FirstDifference(const GifBlockList& list, const std::vector<PeerFrame>& peer) {
  char text[160];
  size_t k = 0;
  for (const GifBlockRecord& r : list) {
    if (r.type != GifBlockImage) continue;
    if (k >= peer.size() || !r.dib) return "more frames than the peer's";
    const PeerFrame& f = peer[k++];
    const BITMAPINFOHEADER* h = DibHeader(r.dib);
    const bool masked = h->biWidth == 2 * f.width && f.transparent >= 0;
    if ((h->biWidth != f.width && !masked) || h->biHeight != f.height) {
      std::snprintf(text, sizeof text, "frame %zu is %dx%d, the peer's %dx%d", k, int(h->biWidth), int(h->biHeight),
                    f.width, f.height);
      return text;
    }
    const size_t stride = DibRowBytes(h->biWidth, 8);
    const RGBQUAD* colours = DibColors(r.dib);
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* mine = DibRows(r.dib) + size_t(y) * stride;
      const uint8_t* theirs = f.rows.get() + size_t(y) * f.stride;
      for (int x = 0; x < f.width; ++x) {
        if (f.transparent >= 0 && theirs[f.width + x]) continue;
        const RGBQUAD a = colours[mine[x]], b = f.colours[theirs[x]];
        const bool white = a.rgbRed == 255 && a.rgbGreen == 255 && a.rgbBlue == 255;
        if (white && theirs[x] == f.whitened) continue;
        if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue) {
          std::snprintf(text, sizeof text,
                        "frame %zu at (%d, %d) from the top: ours #%02x%02x%02x, the peer's #%02x%02x%02x", k, x,
                        f.height - 1 - y, a.rgbRed, a.rgbGreen, a.rgbBlue, b.rgbRed, b.rgbGreen, b.rgbBlue);
          return text;
        }
      }
    }
  }
  return k == peer.size() ? "" : "fewer frames than the peer's";
}

// Runs the GIF pairs; false when a goal is missed or a decode failed.
bool GifAgainstGiflib(int repetitions) {
  const std::string dir = MakePictures();
  if (dir.empty()) {
    std::printf("the pictures could not be made\n");
    return false;
  }
  PrintLoad();
  bool failed = false, met = true;
  for (const std::string& name : FilesIn(dir + "/gif", ".gif")) {
    const Bytes file = picturebench::ReadFile(dir + "/gif/" + name);
    GifBlockList list;
    std::vector<PeerFrame> peer;
    if (!OursGif(file, &list) || !PeerGif(file, &peer)) {
      std::printf("%-40s a decode failed\n", name.c_str());
      failed = true;
      continue;
    }
    const std::string difference = FirstDifference(list, peer);
    const Pair p = RunInTurns(
        repetitions,
        [&] {
          GifBlockList mine;
          return OursGif(file, &mine);
        },
        [&] {
          std::vector<PeerFrame> theirs;
          return PeerGif(file, &theirs);
        },
        &failed);
    met &= Report("GIF " + name + " (" + std::to_string(peer.size()) + " frames)", p, kGifGoal);
    if (!difference.empty()) {
      std::printf("  OUTPUTS DIFFER: %s\n", difference.c_str());
      failed = true;
    }
  }
  RemovePictures(dir);
  return met && !failed;
}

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
BENCHMARK(BmpDecodeOurs)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BmpCopyPixels(benchmark::State& state) {
  const Bytes& file = Bmp24();
  Bytes out(file.size() - 54);
  for (auto _ : state) {
    std::memcpy(out.data(), file.data() + 54, out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BmpCopyPixels)->Unit(benchmark::kMicrosecond)->Repetitions(5);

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
BENCHMARK(BmpCopyPixelsFresh)->Unit(benchmark::kMicrosecond)->Repetitions(5);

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
BENCHMARK(AnimatorComposeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void PlainFrameCopy(benchmark::State& state) {
  auto a = Bitmap::CreateColor(kW, kH), b = Bitmap::CreateColor(kW, kH);
  auto da = DC::CreateMemory(), db = DC::CreateMemory();
  da->SelectBitmap(a);
  db->SelectBitmap(b);
  for (auto _ : state) da->BitBlt(0, 0, kW, kH, db.get(), 0, 0, SRCCOPY);
}
BENCHMARK(PlainFrameCopy)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = picturebench::Repetitions(argc, argv, 9);
  std::vector<char*> rest;  // the arguments Google Benchmark reads
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--repetitions") == 0) {
      ++i;
      continue;
    }
    rest.push_back(argv[i]);
  }
  InterleavedArgs args(int(rest.size()), rest.data());
  ImageSetMessageHandler([](const std::u16string&, const std::u16string&) {});
  std::printf("GIF: %d repetitions a side, in turns; thread CPU time, medians\n", repetitions);
  const bool gifMet = GifAgainstGiflib(repetitions);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (!gifMet) goals.Failed("a GIF goal was missed or a GIF decode failed (above)");
  if (reporter.failed) goals.Failed("a run failed");
  goals.RatioAtMost("BMP 24-bit 1009x662: ours / memcpy of pixels", reporter.MedianOf("BmpDecodeOurs"),
                    reporter.MedianOf("BmpCopyPixels"), 2);
  const double fresh = reporter.MedianOf("BmpCopyPixelsFresh");
  if (fresh > 0)
    std::printf("BMP 24-bit 1009x662: ours / copy into new memory %.2fx (no goal: the decode copies the input, fills "
                "and writes the DIB)\n",
                reporter.MedianOf("BmpDecodeOurs") / fresh);
  const double compose = reporter.MedianOf("AnimatorComposeFrame"), copy = reporter.MedianOf("PlainFrameCopy");
  if (copy > 0) std::printf("Compose 400x300 frame / plain frame copy %.2fx\n", compose / copy);
  if (compose > 0) goals.AtMost("Compose 400x300 frame", compose / 1000, 2, " ms");
  else goals.Missing("Compose 400x300 frame");
  return goals.Finish();
}
