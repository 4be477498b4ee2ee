// Helpers of the image library tests: fixture files, decoded pictures as RGBA.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline std::string Fixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/images/" + name; }

inline Bytes ReadFile(const std::string& path) {
  Bytes data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

inline WString Wide(const std::string& s) { return WString::FromUtf8(s); }

// A decoded picture: RGBA top-down (alpha 255 unless the DIB has 32 bits).
struct Picture {
  int width = 0, height = 0, bits = 0;
  Bytes rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The pixels of a DIB (header, 256 colour slots, rows at 1064 or right after
// the colour table when `rowsAt` is given).
inline Picture FromDib(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const uint8_t* rows) {
  Picture p;
  p.width = h.biWidth;
  p.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  p.bits = h.biBitCount;
  p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
  const size_t stride = DibRowBytes(p.width, p.bits);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = rows + size_t(h.biHeight < 0 ? y : p.height - 1 - y) * stride;
    for (int x = 0; x < p.width; ++x) {
      uint8_t* o = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
      if (p.bits <= 8) {
        int index = p.bits == 8   ? row[x]
                    : p.bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                  : (row[x / 8] >> (7 - x % 8)) & 1;
        o[0] = colors[index].rgbRed, o[1] = colors[index].rgbGreen, o[2] = colors[index].rgbBlue, o[3] = 255;
      } else {
        const uint8_t* s = row + size_t(x) * size_t(p.bits / 8);
        o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = p.bits == 32 ? s[3] : 255;
      }
    }
  }
  return p;
}

inline Picture FromPair(const ImagePair& pair) {
  return FromDib(*DibHeader(pair.dib), DibColors(pair.dib), DibRows(pair.dib));
}

// A BMP file as djpeg writes it (8 or 24 bits, bottom-up).
inline Picture FromBmpFile(const Bytes& file) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, 40);
  uint32_t offset;
  std::memcpy(&offset, file.data() + 10, 4);
  RGBQUAD colors[256] = {};
  const size_t count = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
  std::memcpy(colors, file.data() + 14 + h.biSize, count * 4);
  return FromDib(h, colors, file.data() + offset);
}

// Decodes a file (by path) with the flags given; the status comes back too.
inline int Load(const std::string& path, uint32_t flags, Picture* out, uint32_t* flagsOut = nullptr) {
  ImagePair pair;
  uint32_t word = flags;
  const ImageStatus status = ImageLoadFile(Wide(path).c_str(), nullptr, 0, &pair, &word);
  if (flagsOut) *flagsOut = word;
  if (status == ImageDone && out) *out = FromPair(pair);
  return status;
}

inline int LoadBytes(const Bytes& data, uint32_t flags, Picture* out, uint32_t* flagsOut = nullptr) {
  ImagePair pair;
  uint32_t word = flags;
  const ImageStatus status = ImageLoadFile(nullptr, data.data(), data.size(), &pair, &word);
  if (flagsOut) *flagsOut = word;
  if (status == ImageDone && out) *out = FromPair(pair);
  if (status != ImageDone && !pair.IsEmpty()) return -1;  // a failure must leave the pair empty
  return status;
}

}  // namespace imagetest
