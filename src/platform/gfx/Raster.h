// Pixel kernels of the device contexts: raster operations over rows, alpha
// blending, stretching. Pixels are 0xAARRGGBB.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

class Raster {
 public:
  // Which operands a ternary raster operation code (bits 16..23 of the rop)
  // reads.
  static bool UsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
  static bool UsesPattern(uint8_t code) { return (((code >> 4) ^ code) & 0x0F) != 0; }

  // d[i] = rop(p[i], s[i], d[i]) on the colour bits, alpha 0xFF; a plain
  // source copy keeps the source's alpha. `p` or `s` may be null when the
  // code does not read them.
  static void RopRow(uint8_t code, const uint32_t* p, const uint32_t* s, uint32_t* d, int n);
  // Binary raster operation (R2_*) of a constant pen pixel over a row.
  static void Rop2Row(int rop2, uint32_t pen, uint32_t* d, int n);
  static uint32_t Rop2(int rop2, uint32_t pen, uint32_t d);

  // Constant alpha: d = (s * a + d * (255 - a)) / 255, all four channels.
  static void BlendConstRow(const uint32_t* s, uint32_t* d, int n, uint8_t alpha);
  // Premultiplied source over: s' = s * a / 255 (when a < 255), then
  // d = s' + d * (255 - s'.alpha) / 255, all four channels.
  static void BlendPremulRow(const uint32_t* s, uint32_t* d, int n, uint8_t alpha);
  // Blends a colour into d by coverage (0..255), keeping d's alpha.
  static void CoverageRow(uint32_t color, const uint8_t* coverage, uint32_t* d, int n);

  // Rounded x / 255 for x in [0, 65025].
  static uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

  // Separable area-average weights: for each output index in [0, outCount)
  // the first input index, the number of taps and their weights (summing to
  // 65536), for `outCount` outputs over `inCount` inputs, mirrored when
  // `mirror`. Outputs [first, first + count) only.
  struct Taps {
    std::vector<int> start;
    std::vector<int> count;
    std::vector<int> offset;
    std::vector<uint32_t> weight;
  };
  static Taps AreaTaps(int inCount, int outCount, int first, int count, bool mirror);
  // Nearest input index of each output in [first, first + count).
  static std::vector<int> NearestMap(int inCount, int outCount, int first, int count, bool mirror);

  // Area-average resample of a source block into `out` (count x rows pixels,
  // row-major): source rows are read through `row(y)` for y in [0, inH).
  template <class RowFn>
  static void AreaResample(RowFn row, const Taps& tx, const Taps& ty, int cw, int ch,
                           uint32_t* out);
};

template <class RowFn>
void Raster::AreaResample(RowFn row, const Taps& tx, const Taps& ty, int cw, int ch, uint32_t* out) {
  if (cw <= 0 || ch <= 0) return;
  // Horizontal pass per needed source row, cached: 8.8 fixed point channels.
  int y0 = ty.start[0], y1 = y0;
  for (int j = 0; j < ch; ++j) {
    y0 = std::min(y0, ty.start[size_t(j)]);
    y1 = std::max(y1, ty.start[size_t(j)] + ty.count[size_t(j)]);
  }
  int rows = y1 - y0;
  std::vector<uint16_t> hbuf(size_t(rows) * size_t(cw) * 4);
  for (int r = 0; r < rows; ++r) {
    const uint32_t* src = row(y0 + r);
    uint16_t* h = hbuf.data() + size_t(r) * size_t(cw) * 4;
    for (int i = 0; i < cw; ++i) {
      const uint32_t* sp = src + tx.start[size_t(i)];
      const uint32_t* w = tx.weight.data() + tx.offset[size_t(i)];
      int n = tx.count[size_t(i)];
      uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      for (int k = 0; k < n; ++k) {
        uint32_t p = sp[k], wk = w[k];
        a0 += (p & 0xFF) * wk;
        a1 += ((p >> 8) & 0xFF) * wk;
        a2 += ((p >> 16) & 0xFF) * wk;
        a3 += (p >> 24) * wk;
      }
      h[i * 4] = uint16_t((a0 + 128) >> 8);
      h[i * 4 + 1] = uint16_t((a1 + 128) >> 8);
      h[i * 4 + 2] = uint16_t((a2 + 128) >> 8);
      h[i * 4 + 3] = uint16_t((a3 + 128) >> 8);
    }
  }
  // Vertical pass.
  std::vector<uint32_t> acc(size_t(cw) * 4);
  for (int j = 0; j < ch; ++j) {
    std::fill(acc.begin(), acc.end(), 0u);
    int n = ty.count[size_t(j)];
    const uint32_t* w = ty.weight.data() + ty.offset[size_t(j)];
    for (int k = 0; k < n; ++k) {
      const uint16_t* h = hbuf.data() + size_t(ty.start[size_t(j)] + k - y0) * size_t(cw) * 4;
      uint32_t wk = w[k];
      for (int i = 0; i < cw * 4; ++i) acc[size_t(i)] += h[i] * wk;
    }
    uint32_t* o = out + size_t(j) * size_t(cw);
    for (int i = 0; i < cw; ++i) {
      uint32_t c0 = (acc[size_t(i) * 4] + (1u << 23)) >> 24;
      uint32_t c1 = (acc[size_t(i) * 4 + 1] + (1u << 23)) >> 24;
      uint32_t c2 = (acc[size_t(i) * 4 + 2] + (1u << 23)) >> 24;
      uint32_t c3 = (acc[size_t(i) * 4 + 3] + (1u << 23)) >> 24;
      o[i] = c0 | (c1 << 8) | (c2 << 16) | (c3 << 24);
    }
  }
}
