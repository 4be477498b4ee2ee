/*
 * Works on rows of 32-bit pixels: raster operations, blends with a constant or premultiplied
 * alpha, coverage-masked colour, and scaling. In the blends, vector loops take the whole groups
 * that fit and a scalar loop finishes the row with the same rounding. The blends mix the top byte
 * like a colour, while coverage keeps the destination's. For area scaling, AreaTaps makes a weight
 * table for one axis and AreaResample takes one table for each; NearestMap gives just an input
 * index for each output.
 */
#include "platform/gfx/Raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VENDULE_AVX2_KERNELS 1
#endif

namespace {

constexpr uint32_t kAlpha = 0xFF000000u;

#if defined(__SSE2__)
// Each 16-bit lane x (at most 255 * 255) divided by 255, rounded: Div255's
// (t + (t >> 8)) >> 8 for t = x + 128 is the high half of t * 257.
inline __m128i Div255Lanes(__m128i x) {
  // For 200 * 100 = 20000, t is 20128 and 20128 * 257 / 65536 is 78.9, cut to 78, as 20000 / 255 =
  // 78.4 rounds. The largest t, 65025 + 128, still fits an unsigned 16-bit lane.
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(0x0101));
}
#endif

#if defined(VENDULE_AVX2_KERNELS)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"))) inline __m256i Div255Lanes256(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(0x0101));
}

// BlendConstRow eight pixels at a time where the processor has AVX2;
// answers how many pixels it blended. Eight pixels equal to their source
// stay as they are (s * a + s * (255 - a) is 255 s).
__attribute__((target("avx2"))) int BlendConstRowAvx2(const uint32_t* s, uint32_t* d, int n, uint8_t alpha) {
  const __m256i zero = _mm256_setzero_si256();
  // The weights add to 255, so s * a + d * na is at most 65025 and fits its unsigned 16-bit lane.
  const __m256i a = _mm256_set1_epi16(short(alpha));
  const __m256i na = _mm256_set1_epi16(short(255 - alpha));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, dv)) == -1) continue;
    const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i tlo = Div255Lanes256(_mm256_add_epi16(_mm256_mullo_epi16(slo, a), _mm256_mullo_epi16(dlo, na)));
    const __m256i thi = Div255Lanes256(_mm256_add_epi16(_mm256_mullo_epi16(shi, a), _mm256_mullo_epi16(dhi, na)));
    // Unpack and pack both work inside each 128-bit half, so the pixels come back in their
    // original order without a permute.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(tlo, thi));
  }
  return i;
}
#endif

// Bit i of the code is the result where the pattern, source and destination bits spell i in
// binary, pattern highest. Code 0xC0 has bits 6 and 7 set: p & s & ~d together with p & s & d,
// which is p & s.
uint32_t RopGeneric(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    uint32_t m = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= m;
  }
  return r;
}

template <class F>
void RowOp(const uint32_t* p, const uint32_t* s, uint32_t* d, int n, F f) {
  // A null pattern or source reads as 0, so either may be left out when the operation does not use
  // it. The top byte is rebuilt because an operation such as XOR of two opaque pixels would clear
  // it.
  for (int i = 0; i < n; ++i) d[i] = (f(p ? p[i] : 0, s ? s[i] : 0, d[i]) & 0xFFFFFF) | kAlpha;
}

}  // namespace

void Raster::RopRow(uint8_t code, const uint32_t* p, const uint32_t* s, uint32_t* d, int n) {
  switch (code) {
    case 0xCC:  // SRCCOPY
      // memmove allows overlapping rows; the source's top byte is copied as it is, where the
      // computed cases set it to 255.
      if (s != d) std::memmove(d, s, size_t(n) * 4);
      return;
    case 0x00:  // BLACKNESS
      for (int i = 0; i < n; ++i) d[i] = kAlpha;
      return;
    case 0xFF:  // WHITENESS
      for (int i = 0; i < n; ++i) d[i] = 0xFFFFFFFFu;
      return;
    case 0xF0:  // PATCOPY
      for (int i = 0; i < n; ++i) d[i] = p[i] | kAlpha;
      return;
    case 0x88:
      RowOp(p, s, d, n, [](uint32_t, uint32_t sv, uint32_t dv) { return sv & dv; });
      return;
    case 0xEE:
      RowOp(p, s, d, n, [](uint32_t, uint32_t sv, uint32_t dv) { return sv | dv; });
      return;
    case 0x66:
      RowOp(p, s, d, n, [](uint32_t, uint32_t sv, uint32_t dv) { return sv ^ dv; });
      return;
    case 0x33:
      RowOp(p, s, d, n, [](uint32_t, uint32_t sv, uint32_t) { return ~sv; });
      return;
    case 0x55:
      RowOp(p, s, d, n, [](uint32_t, uint32_t, uint32_t dv) { return ~dv; });
      return;
    case 0x5A:
      RowOp(p, s, d, n, [](uint32_t pv, uint32_t, uint32_t dv) { return pv ^ dv; });
      return;
    case 0xAA:
      return;  // destination unchanged
    default:
      RowOp(p, s, d, n, [code](uint32_t pv, uint32_t sv, uint32_t dv) { return RopGeneric(code, pv, sv, dv); });
      return;
  }
}

uint32_t Raster::Rop2(int rop2, uint32_t pen, uint32_t d) {
  // rop2 - 1 is a four-entry truth table over pen and destination. For 7 it is 0110 in binary,
  // (~pen & d) | (pen & ~d), which is XOR. The mask wraps values outside 1 to 16 into the table.
  unsigned t = unsigned(rop2 - 1) & 0xF;
  uint32_t r = 0;
  if (t & 1) r |= ~pen & ~d;
  if (t & 2) r |= ~pen & d;
  if (t & 4) r |= pen & ~d;
  if (t & 8) r |= pen & d;
  return (r & 0xFFFFFF) | kAlpha;
}

void Raster::Rop2Row(int rop2, uint32_t pen, uint32_t* d, int n) {
  if (rop2 == 13) {  // R2_COPYPEN
    pen |= kAlpha;
    for (int i = 0; i < n; ++i) d[i] = pen;
    return;
  }
  // Returns before the loop so that the top byte is left alone too, which Rop2 would set to 255.
  if (rop2 == 11) return;  // R2_NOP
  for (int i = 0; i < n; ++i) d[i] = Rop2(rop2, pen, d[i]);
}

void Raster::BlendConstRow(const uint32_t* s, uint32_t* d, int n, uint8_t alpha) {
  if (alpha == 0) return;
  if (alpha == 255) {
    std::memmove(d, s, size_t(n) * 4);
    return;
  }
  int i = 0;
#if defined(VENDULE_AVX2_KERNELS)
  if (HasAvx2()) i = BlendConstRowAvx2(s, d, n, alpha);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_set1_epi16(short(alpha));
  const __m128i na = _mm_set1_epi16(short(255 - alpha));
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
    __m128i tlo = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(slo, a), _mm_mullo_epi16(dlo, na)));
    __m128i thi = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(shi, a), _mm_mullo_epi16(dhi, na)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(tlo, thi));
  }
#endif
  for (; i < n; ++i) {
    uint32_t sp = s[i], dp = d[i], out = 0;
    for (int c = 0; c < 32; c += 8) {
      // The top byte is mixed as well. With s = 200, d = 100 and alpha = 64: 200 * 64 + 100 * 191
      // = 31900, which over 255 gives 125.
      uint32_t v = Div255(((sp >> c) & 0xFF) * alpha + ((dp >> c) & 0xFF) * (255u - alpha));
      out |= v << c;
    }
    d[i] = out;
  }
}

namespace {

inline uint32_t ScalePixel(uint32_t p, uint32_t a) {
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= Raster::Div255(((p >> c) & 0xFF) * a) << c;
  return out;
}

// The source is already multiplied by its alpha, so only d is weighted. With source alpha 128 and
// channel 128 over 255: 128 + 255 * 127 / 255 = 255. The cap catches channels larger than their
// alpha allows, which would otherwise spill into the next byte.
inline uint32_t OverPixel(uint32_t s, uint32_t d) {
  uint32_t inv = 255u - (s >> 24);
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) {
    uint32_t v = ((s >> c) & 0xFF) + Raster::Div255(((d >> c) & 0xFF) * inv);
    out |= (v > 255 ? 255 : v) << c;
  }
  return out;
}

// s (premultiplied, scaled by `alpha` first unless it is 255) over d, one
// pixel at a time.
void BlendPremulPixels(const uint32_t* s, uint32_t* d, int n, uint8_t alpha) {
  for (int i = 0; i < n; ++i) {
    uint32_t sp = alpha == 255 ? s[i] : ScalePixel(s[i], alpha);
    uint32_t sa = sp >> 24;
    // Only an all-zero pixel is skipped; one with alpha 0 but some colour still adds that colour
    // to d.
    if (sa == 255) d[i] = sp;
    else if (sp != 0) d[i] = OverPixel(sp, d[i]);
  }
}

#if defined(__SSE2__)
// BlendPremulPixels four pixels at a time, d 16-byte aligned; `kScaled`: the
// constant alpha is not 255. Returns the pixels done (n rounded down to 4).
template <bool kScaled>
int BlendPremulQuads(const uint32_t* s, uint32_t* d, int n, uint8_t alpha) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi8(zero, zero);
  const __m128i ff = _mm_set1_epi16(255), ca = _mm_set1_epi16(short(alpha));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if constexpr (!kScaled) {
      // Bits 3, 7, 11 and 15 of the mask stand for the alpha bytes, so 0x8888 means the four are
      // 255. These shortcuts hold only without scaling, which would change the pixels first.
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & 0x8888) == 0x8888) {  // four opaque pixels
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i), sv);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF) continue;  // four clear pixels
    }
    __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    if constexpr (kScaled) {
      slo = Div255Lanes(_mm_mullo_epi16(slo, ca));
      shi = Div255Lanes(_mm_mullo_epi16(shi, ca));
      sv = _mm_packus_epi16(slo, shi);
    }
    const __m128i dv = _mm_load_si128(reinterpret_cast<const __m128i*>(d + i));
    // 255 - alpha of each pixel in its four lanes.
    const __m128i ilo = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF), ff);
    const __m128i ihi = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF), ff);
    const __m128i tlo = Div255Lanes(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), ilo));
    const __m128i thi = Div255Lanes(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ihi));
    // The saturating add is the same cap at 255 as in OverPixel.
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(sv, _mm_packus_epi16(tlo, thi)));
  }
  return i;
}
#endif

}  // namespace

void Raster::BlendPremulRow(const uint32_t* s, uint32_t* d, int n, uint8_t alpha) {
  if (alpha == 0) return;
  int i = 0;
#if defined(__SSE2__)
  // The first pixels one by one up to a 16-byte boundary of d (rows of odd
  // widths start anywhere), the rest four at a time with aligned access.
  if ((reinterpret_cast<uintptr_t>(d) & 3) == 0) {
    // An address 4 bytes past a boundary leaves 12 to go, so 3 pixels are done singly; an aligned
    // one gives 16 & 15 = 0. A d that is not a multiple of 4 can't reach a boundary in whole
    // pixels and takes the scalar path below.
    i = std::min(n, int((16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15) / 4);
    BlendPremulPixels(s, d, i, alpha);
    i += alpha == 255 ? BlendPremulQuads<false>(s + i, d + i, n - i, alpha)
                      : BlendPremulQuads<true>(s + i, d + i, n - i, alpha);
  }
#endif
  BlendPremulPixels(s + i, d + i, n - i, alpha);
}

void Raster::CoverageRow(uint32_t color, const uint8_t* coverage, uint32_t* d, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t c = coverage[i];
    if (c == 0) continue;
    if (c == 255) {
      // The colour's own top byte is ignored and the destination's kept, here and in the partial
      // case.
      d[i] = (color & 0xFFFFFF) | (d[i] & kAlpha);
      continue;
    }
    uint32_t dp = d[i], out = dp & kAlpha;
    for (int k = 0; k < 24; k += 8) out |= Div255(((color >> k) & 0xFF) * c + ((dp >> k) & 0xFF) * (255 - c)) << k;
    d[i] = out;
  }
}

Raster::Taps Raster::AreaTaps(int inCount, int outCount, int first, int count, bool mirror) {
  Taps t;
  t.offset.resize(static_cast<size_t>(count));
  t.pairs.resize(static_cast<size_t>(count));
  // In units of 1/outCount of an input pixel: output i covers
  // [i * in, (i + 1) * in), input k covers [k * out, (k + 1) * out).
  int64_t in = inCount, out = outCount;
  for (int j = 0; j < count; ++j) {
    int i = first + j;
    int io = mirror ? outCount - 1 - i : i;
    int64_t a = io * in, b = (io + 1) * in;
    // b is exclusive, hence b - 1. With 3 inputs and 2 outputs, output 0 covers [0, 3) and inputs
    // are 2 long, so k0 = 0 and k1 = 1 with overlaps 2 and 1.
    int k0 = int(a / out), k1 = int((b - 1) / out);
    size_t base = t.index.size();
    t.offset[size_t(j)] = int(base);
    int sum = 0;
    for (int k = k0; k <= k1; ++k) {
      int64_t lo = std::max<int64_t>(a, k * out), hi = std::min<int64_t>(b, (k + 1) * out);
      // A weight of 1 is 16384, which fits int16_t. Overlaps 2 and 1 of 3 give 10922 and 5461, one
      // short in sum, so the first becomes 10923 below.
      int w = int(((hi - lo) * 16384) / in);
      t.index.push_back(k);
      t.weight.push_back(int16_t(w));
      sum += w;
    }
    // The rounding remainder goes to the largest tap so that weights sum to 1.
    size_t best = base;
    for (size_t k = base; k < t.weight.size(); ++k)
      if (t.weight[k] > t.weight[best]) best = k;
    t.weight[best] = int16_t(t.weight[best] + (16384 - sum));
    // An odd count is padded with weight 0 on a valid index, since AreaResample reads taps two at
    // a time. It also keeps each offset even, so offset / 2 finds the packed pair.
    if ((t.index.size() - base) % 2) {
      t.index.push_back(k1);
      t.weight.push_back(0);
    }
    t.pairs[size_t(j)] = int((t.index.size() - base) / 2);
  }
  t.packed.resize(t.weight.size() / 2);
  // The first weight takes the low half and the second the high half, the order in which the
  // multiply-add meets the interleaved inputs.
  for (size_t k = 0; k < t.packed.size(); ++k)
    t.packed[k] = int32_t(uint32_t(uint16_t(t.weight[2 * k])) | (uint32_t(uint16_t(t.weight[2 * k + 1])) << 16));
  return t;
}

// Values stay scaled up between the passes to keep precision. The horizontal sum, byte * 16384, is
// shifted by 8 to byte * 64, at most 16320, which fits int16_t; the vertical sum then reaches byte
// * 2^20 and is shifted by 20. tx must describe cw outputs and ty ch outputs, with the indices of
// ty inside rows.
void Raster::AreaResample(const std::vector<const uint32_t*>& rows, const Taps& tx, const Taps& ty, int cw, int ch,
                          uint32_t* out, ptrdiff_t outStride) {
  if (cw <= 0 || ch <= 0) return;
  // Horizontal pass into a small ring of rows, each input row once: the
  // vertical taps of consecutive outputs move through the input in one
  // direction, so a ring as deep as the widest tap window suffices.
  size_t rowLen = size_t(cw) * 4;
  int depth = 1;
  for (int j = 0; j < ch; ++j) {
    const int* idx = ty.index.data() + ty.offset[size_t(j)];
    int n = 2 * ty.pairs[size_t(j)];
    auto [lo, hi] = std::minmax_element(idx, idx + n);
    depth = std::max(depth, *hi - *lo + 1);
  }
  std::unique_ptr<int16_t[]> ring(new int16_t[size_t(depth) * rowLen + 8]);
  std::vector<int> held(size_t(depth), -1);
  // The horizontal taps flattened in output order: two inputs and their
  // packed weights per pair.
  struct PairTap {
    int32_t i0, i1, w;
  };
  std::vector<PairTap> flat(tx.packed.size());
  for (size_t k = 0; k < flat.size(); ++k) flat[k] = {tx.index[2 * k], tx.index[2 * k + 1], tx.packed[k]};
  // Answers input row r scaled horizontally, computing it only when its slot holds another row.
  // Rows of one window lie less than depth apart, so no two share a slot: at depth 3, rows 4, 5
  // and 6 use slots 1, 2 and 0.
  auto hrow = [&](int r) -> const int16_t* {
    int16_t* h = ring.get() + size_t(r % depth) * rowLen;
    if (held[size_t(r % depth)] == r) return h;
    held[size_t(r % depth)] = r;
    const uint32_t* src = rows[size_t(r)];
    const PairTap* pt = flat.data();
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i r128 = _mm_set1_epi32(128);
    auto tap = [&](const PairTap& t) {
      // Interleaves the two pixels as a0 b0 a1 b1 and so on, then widens them, so the multiply-add
      // gives a * wa + b * wb for each channel.
      __m128i v = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src[t.i0])), _mm_cvtsi32_si128(int(src[t.i1]))), zero);
      return _mm_madd_epi16(v, _mm_set1_epi32(t.w));
    };
    while (i < cw) {
      int np = tx.pairs[size_t(i)];
      if (np == 1 && i + 1 < cw && tx.pairs[size_t(i) + 1] == 1) {
        // Two outputs of one pair each: one store of both.
        __m128i a = _mm_srli_epi32(_mm_add_epi32(tap(pt[0]), r128), 8);
        __m128i b = _mm_srli_epi32(_mm_add_epi32(tap(pt[1]), r128), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + size_t(i) * 4), _mm_packs_epi32(a, b));
        pt += 2;
        i += 2;
        continue;
      }
      __m128i acc = tap(pt[0]);
      for (int p = 1; p < np; ++p) acc = _mm_add_epi32(acc, tap(pt[p]));
      acc = _mm_srli_epi32(_mm_add_epi32(acc, r128), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(h + size_t(i) * 4), _mm_packs_epi32(acc, acc));
      pt += np;
      ++i;
    }
#else
    for (; i < cw; ++i) {
      int np = tx.pairs[size_t(i)];
      int32_t acc[4] = {0, 0, 0, 0};
      for (int p = 0; p < np; ++p) {
        uint32_t a = src[pt[p].i0], b = src[pt[p].i1];
        int32_t wa = int16_t(pt[p].w & 0xFFFF), wb = int16_t(uint32_t(pt[p].w) >> 16);
        for (int c = 0; c < 4; ++c) acc[c] += int32_t((a >> (8 * c)) & 0xFF) * wa + int32_t((b >> (8 * c)) & 0xFF) * wb;
      }
      for (int c = 0; c < 4; ++c) h[size_t(i) * 4 + size_t(c)] = int16_t((acc[c] + 128) >> 8);
      pt += np;
    }
#endif
    return h;
  };
  std::vector<const int16_t*> rowPtr;
  // Vertical pass.
  for (int j = 0; j < ch; ++j) {
    const int* idx = ty.index.data() + ty.offset[size_t(j)];
    const int16_t* w = ty.weight.data() + ty.offset[size_t(j)];
    int np = ty.pairs[size_t(j)];
    // outStride counts pixels, not bytes, as out is a uint32_t pointer.
    uint32_t* o = out + ptrdiff_t(j) * outStride;
    rowPtr.resize(2 * size_t(np));
    // Brings in the whole window first; the next loop finds the rows held and only takes their
    // addresses, which stay good until a later window reuses a slot.
    for (int k = 0; k < 2 * np; ++k) hrow(idx[k]);
    for (int k = 0; k < 2 * np; ++k) rowPtr[size_t(k)] = hrow(idx[k]);
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi32(1 << 19);
    const int32_t* pw = ty.packed.data() + ty.offset[size_t(j)] / 2;
    // Equal to 16384 means the first weight is 1 and the second 0, so no multiply is needed: 255 *
    // 64 + 32 shifted by 6 is 255.
    if (np == 1 && pw[0] == 16384) {
      // One whole input row: value * 64 back to bytes.
      const int16_t* r = rowPtr[0];
      const __m128i r32 = _mm_set1_epi16(32);
      for (; x + 8 <= rowLen; x += 8) {
        __m128i v = _mm_srai_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)), r32), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x / 4), _mm_packus_epi16(v, v));
      }
    } else if (np == 1) {
      const __m128i wv = _mm_set1_epi32(pw[0]);
      const int16_t* ra = rowPtr[0];
      const int16_t* rb = rowPtr[1];
      for (; x + 8 <= rowLen; x += 8) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + x));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + x));
        __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), wv), round), 20);
        __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), wv), round), 20);
        __m128i px16 = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x / 4), _mm_packus_epi16(px16, px16));
      }
    } else {
      for (; x + 8 <= rowLen; x += 8) {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        for (int p = 0; p < np; ++p) {
          __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPtr[2 * size_t(p)] + x));
          __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPtr[2 * size_t(p) + 1] + x));
          __m128i wv = _mm_set1_epi32(pw[p]);
          lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), wv));
          hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(va, vb), wv));
        }
        lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 20);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 20);
        __m128i px16 = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x / 4), _mm_packus_epi16(px16, px16));
      }
    }
#endif
    // Finishes an odd last pixel after the two-pixel steps, or does the whole row without SSE2; 1
    // << 19 is half of 2^20, so the shift rounds to nearest.
    for (; x < rowLen; x += 4) {
      int32_t acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 2 * np; ++k) {
        const int16_t* r = rowPtr[size_t(k)] + x;
        for (int c = 0; c < 4; ++c) acc[c] += int32_t(r[c]) * w[k];
      }
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= uint32_t(std::clamp((acc[c] + (1 << 19)) >> 20, 0, 255)) << (8 * c);
      o[x / 4] = px;
    }
  }
}

std::vector<int> Raster::NearestMap(int inCount, int outCount, int first, int count, bool mirror) {
  std::vector<int> m(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) {
    int i = first + j;
    int io = mirror ? outCount - 1 - i : i;
    // Takes the input under the output pixel's centre, (io + 0.5) * in / out, in whole numbers: 5
    // inputs and 2 outputs give 5 / 4 = 1 and 15 / 4 = 3. The cap on the next line only matters
    // for positions beyond outCount.
    int64_t k = ((2 * int64_t(io) + 1) * inCount) / (2 * int64_t(outCount));
    m[size_t(j)] = int(std::min<int64_t>(k, inCount - 1));
  }
  return m;
}
