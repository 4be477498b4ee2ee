// PNG and JPEG decoding by the image library against the libraries' own
// low-level APIs, on pictures made by other tools (make_pictures.sh): PNG of
// every colour type and bit depth, plain and Adam7, photos and flat-colour
// screenshots, against libpng's png_read_row / png_read_image with the
// transforms that give our output (16 bits to 8, alpha dropped, blue first;
// indexes kept packed); JPEG 4:2:0, 4:4:4, progressive and greyscale from
// 400x300 to 3000x2000 against libjpeg-turbo set up as our glue sets it up.
// Both sides decode from memory into a new picture each time, in turns;
// every output is compared with the peer's. The ratio is the median thread
// CPU time of ours over the peer's. Goal: PNG <= 0.8x. JPEG's goal is in
// instructions, which a loaded machine does not change: one decode of each
// file by each side counted by callgrind in a child (ours, the whole
// ImageLoadFile; the peer, PeerJpegDecode), ours at most 1.01x the peer's.
// Then a cjpeg file of 8192x8192 cut after its scan header (no scan data):
// both of our decoders (the image library's and the ARGB image's) in a fresh
// process against djpeg decoding it, the two in turns; goals: at most 1.2x
// djpeg's CPU time (the whole process on both sides) and at most 16 MB more
// resident memory than the process held before the decodes.
//   bench_imagelib [--repetitions N] [--only NAME]
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Callgrind.h"
#include "ChildProcess.h"
#include "PictureBenchKit.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/ArgbImage.h"

using namespace picturebench;

namespace {

constexpr double kPngGoal = 0.8, kJpegInstructionGoal = 1.01;
constexpr double kHollowTimeGoal = 1.2, kHollowMemoryGoalMb = 16;
constexpr char kHollowMode[] = "--hollow-decode";
constexpr char kDecodeOnceMode[] = "--decode-once";

// A picture as 8-bit RGB rows, top-down, for comparing the two sides.
struct Rgb {
  int width = 0, height = 0;
  Bytes pixels;
  bool operator==(const Rgb& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

// Rows of a peer's picture (top-down) to RGB, one pixel at a time.
Rgb MapRows(int width, int height, const uint8_t* rows, size_t stride,
            const std::function<void(const uint8_t* row, int x, uint8_t* out)>& pixel) {
  Rgb out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixel(rows + size_t(y) * stride, x, &out.pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]);
  return out;
}

Rgb FromDib(const ImagePair& pair) {
  const BITMAPINFOHEADER* h = DibHeader(pair.dib);
  const RGBQUAD* colours = DibColors(pair.dib);
  Rgb out;
  out.width = h->biWidth;
  out.height = h->biHeight;
  const int bits = h->biBitCount;
  const size_t stride = DibRowBytes(out.width, bits);
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = DibRows(pair.dib) + size_t(out.height - 1 - y) * stride;
    uint8_t* o = &out.pixels[size_t(y) * size_t(out.width) * 3];
    for (int x = 0; x < out.width; ++x, o += 3) {
      if (bits >= 24) {
        const uint8_t* p = row + size_t(x) * size_t(bits / 8);
        o[0] = p[2], o[1] = p[1], o[2] = p[0];
        continue;
      }
      const int index =
          (row[size_t(x) * size_t(bits) / 8] >> (8 - bits - int(size_t(x) * size_t(bits) % 8))) & ((1 << bits) - 1);
      o[0] = colours[index].rgbRed, o[1] = colours[index].rgbGreen, o[2] = colours[index].rgbBlue;
    }
  }
  return out;
}

// ---- Ours ----

__attribute__((noinline)) bool OursDecode(const Bytes& file, ImagePair* pair) {
  uint32_t flags = 0;
  return ImageLoadFile(nullptr, file.data(), file.size(), pair, &flags) == ImageDone;
}

// ---- libpng ----

struct PngPicture {
  int width = 0, height = 0, colorType = 0, depth = 0;  // after the transforms
  size_t stride = 0;
  Bytes rows;
  std::vector<png_color> palette;
};

struct PngReader {
  const Bytes* file;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (n > r->file->size() - r->at) png_error(png, "read past the data");
  std::memcpy(out, r->file->data() + r->at, n);
  r->at += n;
}

__attribute__((noinline)) bool PeerPngDecode(const Bytes& file, PngPicture* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngReader reader{&file, 0};
  std::vector<png_bytep> rowPointers;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (depth == 16) png_set_strip_16(png);
  if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->width = int(png_get_image_width(png, info));
  out->height = int(png_get_image_height(png, info));
  out->colorType = png_get_color_type(png, info);
  out->depth = png_get_bit_depth(png, info);
  out->stride = (png_get_rowbytes(png, info) + 3) & ~size_t(3);
  out->rows.assign(out->stride * size_t(out->height), 0);  // a new picture each time, as ours
  if (interlaced) {
    rowPointers.resize(size_t(out->height));
    for (size_t y = 0; y < rowPointers.size(); ++y) rowPointers[y] = &out->rows[y * out->stride];
    png_read_image(png, rowPointers.data());
  } else {
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < out->height; ++y) png_read_row(png, &out->rows[size_t(y) * out->stride], nullptr);
  }
  png_read_end(png, nullptr);
  png_colorp palette = nullptr;
  int count = 0;
  if (out->colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &count))
    out->palette.assign(palette, palette + count);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Rgb FromPeerPng(const PngPicture& p) {
  return MapRows(p.width, p.height, p.rows.data(), p.stride, [&](const uint8_t* row, int x, uint8_t* o) {
    if (p.colorType == PNG_COLOR_TYPE_RGB) {
      o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x];
      return;
    }
    const int d = p.depth;
    const int v = (row[size_t(x) * size_t(d) / 8] >> (8 - d - int(size_t(x) * size_t(d) % 8))) & ((1 << d) - 1);
    if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
      const png_color c = size_t(v) < p.palette.size() ? p.palette[size_t(v)] : png_color{0, 0, 0};
      o[0] = c.red, o[1] = c.green, o[2] = c.blue;
    } else {
      o[0] = o[1] = o[2] = uint8_t(v * 255 / ((1 << d) - 1));
    }
  });
}

// ---- libjpeg-turbo ----

struct JpegFail {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// The picture as ours makes it: a DIB's rows (bottom-up, after the header
// and colour table) in one block.
struct JpegPicture {
  int width = 0, height = 0, components = 0;
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> block;
  const uint8_t* Rows() const { return block.get() + kDibRowsOffset; }
};

// Set up as our glue sets up its decoder on a screen of more than 256
// colours: rows in blue, green, red (or grey), nothing quantised, full size,
// written where ours writes them (the order and alignment of the stores
// change the time by a few percent).
__attribute__((noinline)) bool PeerJpegDecode(const Bytes& file, JpegPicture* out) {
  jpeg_decompress_struct d{};
  JpegFail err{};
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1); };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = d.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  out->width = int(d.output_width);
  out->height = int(d.output_height);
  out->components = d.output_components;
  out->stride = (size_t(d.output_width) * size_t(d.output_components) + 3) & ~size_t(3);
  // A new picture each time, not cleared: as ours, which writes every row.
  out->block.reset(new uint8_t[kDibRowsOffset + out->stride * d.output_height]);
  std::vector<JSAMPROW> rows(d.output_height);
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = out->block.get() + kDibRowsOffset + out->stride * (rows.size() - 1 - y);
  while (d.output_scanline < d.output_height) {
    const JDIMENSION at = d.output_scanline;
    if (jpeg_read_scanlines(&d, &rows[at], d.output_height - at) == 0) break;
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

Rgb FromPeerJpeg(const JpegPicture& p) {
  Rgb out = MapRows(p.width, p.height, p.Rows(), p.stride, [&](const uint8_t* row, int x, uint8_t* o) {
    if (p.components == 1) {
      o[0] = o[1] = o[2] = row[x];
    } else {
      o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x];
    }
  });
  // Mapped as stored, bottom-up: turned top-down.
  const size_t line = size_t(p.width) * 3;
  for (size_t top = 0, bottom = size_t(p.height) - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(&out.pixels[top * line], &out.pixels[top * line] + line, &out.pixels[bottom * line]);
  return out;
}

std::string g_only;  // see OnlyName

// Every file of `dir` ending in `suffix`: outputs compared once, then both
// sides timed in turns. The worst ratio.
template <class PeerPicture>
double CompareAll(const char* kind, const std::string& dir, const char* suffix, int repetitions, double goal,
                  bool (*peerDecode)(const Bytes&, PeerPicture*), Rgb (*peerRgb)(const PeerPicture&), bool* failed,
                  bool* missed) {
  double worst = 0;
  for (const std::string& name : FilesIn(dir, suffix)) {
    if (name.find(g_only) == std::string::npos) continue;
    const Bytes file = ReadFile(dir + "/" + name);
    ImagePair pair;
    PeerPicture peer;
    if (!OursDecode(file, &pair) || !peerDecode(file, &peer) || !(FromDib(pair) == peerRgb(peer))) {
      std::printf("%s %-36s OUTPUTS DIFFER or a decode failed\n", kind, name.c_str());
      *failed = true;
      continue;
    }
    const Pair p = RunInTurns(
        repetitions,
        [&] {
          ImagePair mine;
          return OursDecode(file, &mine);
        },
        [&] {
          PeerPicture theirs;
          return peerDecode(file, &theirs);
        },
        failed);
    *missed |= !Report(std::string(kind) + " " + name, p, goal);
    worst = std::max(worst, p.Ratio());
  }
  return worst;
}

// A number of kB from /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
long StatusKb(const char* field) {
  long kb = -1;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
    std::fclose(f);
  }
  return kb;
}

// The child's side: decodes `path` with both of our decoders and prints
// "decoded <image library status> <ARGB image made> <kB added at the peak>".
int HollowDecode(const char* path) {
  const Bytes file = ReadFile(path);
  const long before = StatusKb("VmRSS:");
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {  // the peak starts again from here
    std::fputs("5", f);
    std::fclose(f);
  }
  ImagePair pair;
  uint32_t flags = 0;
  const ImageStatus status = ImageLoadFile(nullptr, file.data(), file.size(), &pair, &flags);
  const bool made = ArgbImage::Decode(file.data(), file.size()) != nullptr;
  std::printf("decoded %d %d %ld\n", status, made ? 1 : 0, StatusKb("VmHWM:") - before);
  return 0;
}

// Our decoders in a fresh process against djpeg, in turns; false on a miss.
bool CompareHollow(const std::string& path, int repetitions) {
  std::vector<double> ours, peer;
  long worstKb = 0;
  bool ok = true;
  for (int r = 0; r < repetitions && ok; ++r) {
    for (int side = 0; side < 2 && ok; ++side) {
      if ((side == 0) == (r % 2 == 0)) {
        const bench_child::Child c = bench_child::Spawn({bench_child::SelfPath(), kHollowMode, path}, "decoded ");
        int status = 0, made = 0;
        long kb = -1;
        // Both refuse the picture (nothing to show, nothing made).
        if (!c.exitedCleanly || std::sscanf(c.line.c_str(), "%d %d %ld", &status, &made, &kb) != 3 ||
            status != ImageErrJpegEmpty || made != 0 || kb < 0) {
          std::printf("JPEG without scan data: our decode gave \"%s\" (exit %d)\n", c.line.c_str(), c.exitCode);
          ok = false;
        }
        ours.push_back(c.cpuSeconds);
        worstKb = std::max(worstKb, kb);
      } else {
        // djpeg reads it, with a warning (exit 2), as a picture of nothing.
        const bench_child::Child c = bench_child::Spawn({"/usr/bin/djpeg", "-outfile", "/dev/null", path}, "", true);
        if (c.exitCode != 0 && c.exitCode != 2) {
          std::printf("JPEG without scan data: djpeg failed (exit %d)\n", c.exitCode);
          ok = false;
        }
        peer.push_back(c.cpuSeconds);
      }
    }
  }
  if (!ok) return false;
  const double ratio = Median(ours) / Median(peer);
  const double mb = double(worstKb) / 1024;
  const bool met = ratio <= kHollowTimeGoal && mb <= kHollowMemoryGoalMb;
  std::printf(
      "JPEG 8192x8192 without scan data: ours %.1f ms, djpeg %.1f ms of CPU a process, %.2fx (goal <= %.1fx); "
      "at most %.2f MB added by our decodes (goal <= %.0f MB)%s\n",
      Median(ours) * 1e3, Median(peer) * 1e3, ratio, kHollowTimeGoal, mb, kHollowMemoryGoalMb, met ? "" : "  MISSED");
  return met;
}

}  // namespace

// The child's side of an instruction count: one decode of `path` by one
// side, which callgrind counts.
int DecodeOnce(const std::string& side, const char* path) {
  ImageSetScreenDepth(16);
  ImageSetMessageHandler([](const std::u16string&, const std::u16string&) {});
  const Bytes file = ReadFile(path);
  if (side == "ours") {
    ImagePair pair;
    return OursDecode(file, &pair) ? 0 : 1;
  }
  JpegPicture picture;
  return PeerJpegDecode(file, &picture) ? 0 : 1;
}

// Instructions of one decode of `path` by `side` ("ours" or "peer"), counted
// by callgrind in a child; -1 when they could not be counted.
double Instructions(const std::string& side, const std::string& path) {
  return callgrind::CountInstructions({bench_child::SelfPath(), kDecodeOnceMode, side, path},
                                      side == "ours" ? "*OursDecode*" : "*PeerJpegDecode*");
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kHollowMode) == 0) return HollowDecode(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], kDecodeOnceMode) == 0) return DecodeOnce(argv[2], argv[3]);
  const int repetitions = Repetitions(argc, argv, 9);
  g_only = OnlyName(argc, argv);
  ImageSetScreenDepth(16);  // a true-colour screen
  ImageSetMessageHandler([](const std::u16string&, const std::u16string&) {});
  const std::string dir = MakePictures();
  if (dir.empty()) {
    std::printf("the pictures could not be made\nGOAL MISSED\n");
    return 1;
  }
  PrintLoad();
  std::printf("%d repetitions a side, in turns; thread CPU time, medians\n", repetitions);
  bool failed = false, missed = false;
  const double worstPng = CompareAll<PngPicture>("PNG", dir + "/png", ".png", repetitions, kPngGoal, PeerPngDecode,
                                                 FromPeerPng, &failed, &missed);
  const double worstJpeg = CompareAll<JpegPicture>("JPEG", dir + "/jpeg", ".jpg", repetitions, 0, PeerJpegDecode,
                                                   FromPeerJpeg, &failed, &missed);
  double worstJpegInstructions = 0;
  for (const std::string& name : FilesIn(dir + "/jpeg", ".jpg")) {
    if (name.find(g_only) == std::string::npos) continue;
    const double ours = Instructions("ours", dir + "/jpeg/" + name), peer = Instructions("peer", dir + "/jpeg/" + name);
    if (ours <= 0 || peer <= 0) {
      std::printf("JPEG %-36s instructions not counted (%s)\n", name.c_str(), callgrind::kValgrind);
      failed = true;
      continue;
    }
    const double ratio = ours / peer;
    const bool met = ratio <= kJpegInstructionGoal;
    std::printf("JPEG %-35s ours %12.0f  peer %12.0f instructions  %.4fx  (goal <= %.2fx)%s\n", name.c_str(), ours,
                peer, ratio, kJpegInstructionGoal, met ? "" : "  MISSED");
    missed |= !met;
    worstJpegInstructions = std::max(worstJpegInstructions, ratio);
  }
  if (g_only.empty() || std::string("hollow").find(g_only) != std::string::npos)
    missed |= !CompareHollow(dir + "/hollow/8192x8192.jpg", repetitions);
  RemovePictures(dir);
  PrintLoad();
  std::printf("worst PNG %.2fx (goal <= %.1fx), worst JPEG %.2fx in time, %.4fx in instructions (goal <= %.2fx)\n",
              worstPng, kPngGoal, worstJpeg, worstJpegInstructions, kJpegInstructionGoal);
  if (failed) std::printf("a decode failed or the outputs differ\n");
  if (failed || missed) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("every goal met\n");
  return 0;
}
