// Decoding by the image library against the peers on the same data: our PNG
// decoder against libpng's simplified API (both check the chunks' CRCs), and
// JPEG through our glue against libjpeg-turbo's own API reading every row in
// one call, as its own tools do. Page pictures (1000 x 700) and buttons
// (120 x 40). Every repetition is kept; the ratio of the medians (ours /
// peer) is printed after the usual table. A failed decode fails the run.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "media/imagelib/ImageLib.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A photo-like picture: smooth shading, texture and a few hard edges.
Bytes MakePixels(int w, int h, bool alpha) {
  const int channels = alpha ? 4 : 3;
  Bytes px(size_t(w) * size_t(h) * size_t(channels));
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      const int noise = int((seed >> 16) & 7);
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels)];
      const double d = std::sin(x * 0.013) * std::cos(y * 0.021);
      p[0] = uint8_t(std::lround(110 + 90 * d) + noise);
      p[1] = uint8_t((x * 255 / w + ((x / 97 + y / 61) % 2) * 40) & 0xFF);
      p[2] = uint8_t(std::lround(128 + 100 * std::cos((x + y) * 0.007)) + noise / 2);
      if (alpha) p[3] = uint8_t(((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) < w * h / 5 ? 255 : (x + y) % 256);
    }
  return px;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Writes a PNG with libpng: RGB, RGBA, palette (from the picture's top bits) or interlaced RGB.
Bytes MakePng(int w, int h, const char* kind) {
  const bool alpha = std::strcmp(kind, "rgba") == 0, palette = std::strcmp(kind, "palette") == 0;
  const bool interlaced = std::strcmp(kind, "interlaced") == 0;
  const Bytes px = MakePixels(w, h, alpha);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               palette ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[size_t(i)] = png_color{png_byte((i >> 5) * 36), png_byte(((i >> 2) & 7) * 36), png_byte((i & 3) * 85)};
  if (palette) png_set_PLTE(png, info, colours.data(), 256);
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  const int channels = alpha ? 4 : 3;
  Bytes row(size_t(w) * 4);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = &px[size_t(y) * size_t(w) * size_t(channels)];
      if (palette) {
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = src + 3 * x;
          row[size_t(x)] = uint8_t((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
        }
        png_write_row(png, row.data());
      } else {
        png_write_row(png, const_cast<png_bytep>(src));
      }
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes MakeJpeg(int w, int h) {
  const Bytes px = MakePixels(w, h, false);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&px[size_t(c.next_scanline) * size_t(w) * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

struct Sample {
  int w, h;
  const char* kind;
};
const Sample kPng[] = {{1000, 700, "rgb"},    {1000, 700, "rgba"}, {1000, 700, "palette"},
                       {1000, 700, "interlaced"}, {120, 40, "rgb"}, {120, 40, "rgba"}};

const Bytes& PngData(size_t i) {
  static std::map<size_t, Bytes> cache;
  auto it = cache.find(i);
  if (it == cache.end()) it = cache.emplace(i, MakePng(kPng[i].w, kPng[i].h, kPng[i].kind)).first;
  return it->second;
}

void PngOurs(benchmark::State& state) {
  const Sample& s = kPng[size_t(state.range(0))];
  const Bytes& data = PngData(size_t(state.range(0)));
  for (auto _ : state) {
    ImagePair pair;
    uint32_t flags = std::strcmp(s.kind, "rgba") == 0 ? ImageFlagAlpha : 0;
    if (ImageLoadFile(nullptr, data.data(), data.size(), &pair, &flags) != ImageDone) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(DibRows(pair.dib)[0]);
  }
}

void PngLibpng(benchmark::State& state) {
  const Sample& s = kPng[size_t(state.range(0))];
  const Bytes& data = PngData(size_t(state.range(0)));
  const bool palette = std::strcmp(s.kind, "palette") == 0, alpha = std::strcmp(s.kind, "rgba") == 0;
  for (auto _ : state) {
    Bytes pixels, colormap(256 * 4);  // a new picture each time, as ours
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
      state.SkipWithError("libpng failed");
      break;
    }
    image.format = palette ? PNG_FORMAT_BGR_COLORMAP : alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, palette ? colormap.data() : nullptr)) {
      state.SkipWithError("libpng failed");
      break;
    }
    benchmark::DoNotOptimize(pixels[0]);
  }
}

const Sample kJpeg[] = {{1000, 700, "page"}, {120, 40, "button"}};

const Bytes& JpegData(size_t i) {
  static std::map<size_t, Bytes> cache;
  auto it = cache.find(i);
  if (it == cache.end()) it = cache.emplace(i, MakeJpeg(kJpeg[i].w, kJpeg[i].h)).first;
  return it->second;
}

void JpegOurs(benchmark::State& state) {
  const Bytes& data = JpegData(size_t(state.range(0)));
  for (auto _ : state) {
    ImagePair pair;
    if (ImageLoadFile(nullptr, data.data(), data.size(), &pair, nullptr) != ImageDone) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(DibRows(pair.dib)[0]);
  }
}

// libjpeg-turbo's own API: rows straight into a buffer in blue, green, red.
void JpegTurbo(benchmark::State& state) {
  const Bytes& data = JpegData(size_t(state.range(0)));
  for (auto _ : state) {
    Bytes pixels;  // a new picture each time, as ours
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t stride = (size_t(d.output_width) * 3 + 3) & ~size_t(3);
    pixels.resize(stride * d.output_height);
    std::vector<JSAMPROW> rows(d.output_height);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[stride * y];
    while (d.output_scanline < d.output_height) {
      const JDIMENSION at = d.output_scanline;
      if (jpeg_read_scanlines(&d, &rows[at], d.output_height - at) == 0) {
        state.SkipWithError("libjpeg-turbo failed");
        break;
      }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels[0]);
  }
}

// Pairs side by side, each repeated, so that both sides see the same load.
BENCHMARK(PngOurs)->DenseRange(0, 5)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngLibpng)->DenseRange(0, 5)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegOurs)->DenseRange(0, 1)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegTurbo)->DenseRange(0, 1)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The decodes are single-threaded; CPU time moves less than real time on a
  // busy machine.
  RatioReporter reporter(RatioReporter::Clock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs are named with their repetitions.
  auto ratio = [&](const std::string& label, const std::string& ours, const std::string& peer, const char* goal) {
    auto a = reporter.times.find(ours + "/repeats:5"), b = reporter.times.find(peer + "/repeats:5");
    if (a == reporter.times.end() || b == reporter.times.end() || Median(b->second) <= 0) return;
    std::printf("%-34s %.2fx the peer's time, median of %zu (goal <= %s)\n", label.c_str(),
                Median(a->second) / Median(b->second), a->second.size(), goal);
  };
  for (size_t i = 0; i < std::size(kPng); ++i)
    ratio("PNG " + std::to_string(kPng[i].w) + "x" + std::to_string(kPng[i].h) + " " + kPng[i].kind,
          "PngOurs/" + std::to_string(i), "PngLibpng/" + std::to_string(i), "1.0x");
  for (size_t i = 0; i < std::size(kJpeg); ++i)
    ratio(std::string("JPEG ") + kJpeg[i].kind, "JpegOurs/" + std::to_string(i), "JpegTurbo/" + std::to_string(i),
          "1.1x");
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
