// Helpers of the TIFF, BMP and GIF tests: fixture files, the expected
// pictures (binary PPM/PGM, top row first) and decoded DIB rows as RGB.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/imagelib/ImageLib.h"

using Bytes = std::vector<uint8_t>;

inline std::string FixturePath(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/images/" + name; }

inline Bytes ReadBytes(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// A picture as 8-bit samples, top row first: 3 channels (RGB) or 1 (grey).
struct RgbPicture {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> data;
  const uint8_t* At(int x, int y) const { return data.data() + (size_t(y) * width + x) * channels; }
};

// Reads a binary PPM (P6) or PGM (P5) with maximum 255.
inline RgbPicture ReadPnm(const std::string& path) {
  RgbPicture p;
  const Bytes b = ReadBytes(path);
  if (b.size() < 2 || b[0] != 'P' || (b[1] != '6' && b[1] != '5')) return p;
  p.channels = b[1] == '6' ? 3 : 1;
  size_t pos = 2;
  int values[3] = {};
  for (int& v : values) {
    while (pos < b.size() && (b[pos] == ' ' || b[pos] == '\n' || b[pos] == '\r' || b[pos] == '\t' || b[pos] == '#')) {
      if (b[pos] == '#')
        while (pos < b.size() && b[pos] != '\n') ++pos;
      else ++pos;
    }
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') v = v * 10 + (b[pos++] - '0');
  }
  ++pos;
  p.width = values[0];
  p.height = values[1];
  const size_t size = size_t(p.width) * p.height * p.channels;
  if (b.size() >= pos + size) p.data.assign(b.begin() + long(pos), b.begin() + long(pos + size));
  return p;
}

// Bottom-up DIB rows of 1, 4, 8 or 24 bits (24: blue, green, red) with a
// palette of red, green, blue triples, as an RGB picture top row first.
// `width` pixels are taken from the left of each row of `stride` bytes.
inline RgbPicture DibToRgb(const uint8_t* rows, size_t stride, int width, int height, int bits,
                           const uint8_t* palette) {
  RgbPicture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.data.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      uint8_t* out = p.data.data() + (size_t(y) * width + x) * 3;
      if (bits == 24) {
        out[0] = row[3 * x + 2];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x];
        continue;
      }
      int index = bits == 8   ? row[x]
                  : bits == 4 ? (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4)
                              : (row[x / 8] >> (7 - (x & 7))) & 1;
      out[0] = palette[3 * index];
      out[1] = palette[3 * index + 1];
      out[2] = palette[3 * index + 2];
    }
  }
  return p;
}

// Compares two RGB pictures; reports the first differing pixel.
inline ::testing::AssertionResult SamePicture(const RgbPicture& got, const RgbPicture& want) {
  if (want.data.empty()) return ::testing::AssertionFailure() << "no expected picture";
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", want " << want.width << "x"
                                         << want.height;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const uint8_t *a = got.At(x, y), *b = want.At(x, y);
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << ", want "
               << int(b[0]) << "," << int(b[1]) << "," << int(b[2]);
    }
  }
  return ::testing::AssertionSuccess();
}

// A picture loaded through the image library from memory: ImageDone and the
// DIB as RGB (the picture half when a mask half came back), or the status.
struct Loaded {
  int status = 0;
  uint32_t flags = 0;
  int width = 0, height = 0, bits = 0;
  RgbPicture rgb;
};

inline Loaded LoadRgb(const Bytes& file, uint32_t flags = 0) {
  Loaded l;
  ImagePair pair;
  l.flags = flags;
  l.status = ImageLoadFile(nullptr, file.data(), file.size(), &pair, &l.flags);
  if (l.status != ImageDone) return l;
  const BITMAPINFOHEADER* h = DibHeader(pair.dib);
  l.width = h->biWidth;
  l.height = h->biHeight;
  l.bits = h->biBitCount;
  uint8_t palette[768];
  const RGBQUAD* colors = DibColors(pair.dib);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = colors[i].rgbRed;
    palette[3 * i + 1] = colors[i].rgbGreen;
    palette[3 * i + 2] = colors[i].rgbBlue;
  }
  const int shown = (l.flags & ImageFlagMask) ? l.width / 2 : l.width;
  l.rgb = DibToRgb(DibRows(pair.dib), DibRowBytes(l.width, l.bits), shown, l.height, l.bits, palette);
  return l;
}
