// Pixel kernels of the device contexts: raster operations over rows, alpha
// blending, stretching. Pixels are 0xAARRGGBB.
#pragma once
#include <algorithm>
#include <cstddef>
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

  // Separable area-average taps: output j (of [first, first + count) among
  // `outCount` outputs over `inCount` inputs, mirrored when `mirror`) reads
  // inputs index[offset[j] + k] with weight[offset[j] + k] for k below
  // 2 * pairs[j]; weights are 14-bit fixed point summing to 16384 (a padding
  // tap has weight 0).
  struct Taps {
    std::vector<int> offset;
    std::vector<int> pairs;
    std::vector<int> index;
    std::vector<int16_t> weight;
    std::vector<int32_t> packed;  // weights of each tap pair: first | second << 16
  };
  static Taps AreaTaps(int inCount, int outCount, int first, int count, bool mirror);
  // Nearest input index of each output in [first, first + count).
  static std::vector<int> NearestMap(int inCount, int outCount, int first, int count, bool mirror);

  // Area-average resample into `out` (cw x ch pixels, rows `outStride`
  // pixels apart); rows[k] is input row k (already offset to the first input
  // column).
  static void AreaResample(const std::vector<const uint32_t*>& rows, const Taps& tx, const Taps& ty, int cw, int ch,
                           uint32_t* out, ptrdiff_t outStride);
};
