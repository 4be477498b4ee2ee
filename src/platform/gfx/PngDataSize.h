#pragma once
// How much a PNG's image data inflate to, and whether the compressed data of
// a file could hold that much: both PNG decoders refuse a picture whose data
// cannot fill it before they make its rows.
#include <cstddef>
#include <cstdint>

// Bytes of the un-compressed rows (a filter byte each) of a picture of
// `colorType` and `depth`, plain or Adam7.
inline uint64_t PngRawBytes(uint32_t width, uint32_t height, int depth, int colorType, bool interlaced) {
  const int samples = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  const uint64_t bits = uint64_t(samples) * uint64_t(depth);
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  static constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static constexpr Pass kWhole[1] = {{0, 0, 1, 1}};
  const Pass* passes = interlaced ? kAdam7 : kWhole;
  const int count = interlaced ? 7 : 1;
  uint64_t total = 0;
  for (int p = 0; p < count; ++p) {
    const Pass& s = passes[p];
    const uint64_t w = width > s.x0 ? (width - s.x0 + s.dx - 1) / s.dx : 0;
    const uint64_t h = height > s.y0 ? (height - s.y0 + s.dy - 1) / s.dy : 0;
    if (w && h) total += h * ((w * bits + 7) / 8 + 1);
  }
  return total;
}

// Deflate gives at most 1032 bytes for one (a 258-byte match in two bits);
// the zlib header and the block headers are allowed for.
inline bool PngDataCanFill(uint64_t compressed, uint64_t raw) { return compressed * 1032 + 1032 >= raw; }
