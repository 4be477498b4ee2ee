// The PNG module: chunk reader, transparency choice, un-filtering, Adam7 and
// the pixel store. The compressed data go through the module's own inflate.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <emmintrin.h>
#include <zlib.h>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/PngInflate.h"
#include "platform/gfx/PngDataSize.h"
#include "platform/text/ByteOrder.h"

namespace {

struct PngState : ImageModuleState {
  uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0;
  bool interlaced = false;
  int samples = 1;  // samples a pixel, alpha included
  bool alphaChannel = false;
  int outBits = 0;
  int paletteSize = 0;   // 2 ^ output bits, at most 256
  int paletteCount = 0;  // entries handed to the picture
  uint8_t palette[256][3] = {};
  uint8_t alpha[256];
  int trnsCount = 0;
  bool trns = false;
  int lastNonOpaque = 0;
  int transIndex = -1;
  bool mask = false, alphaOut = false;
  int dark = 0, light = 0;
  uint8_t transColor[3] = {};
  std::vector<PngSegment> idat;  // the IDAT chunks' data, in the stream

  PngState() { std::memset(alpha, 255, sizeof alpha); }
};

bool IsType(const uint8_t* type, const char* name) {
  for (int i = 0; i < 4; ++i)
    if ((type[i] | 0x20) != (uint8_t(name[i]) | 0x20)) return false;
  return true;
}

bool ValidDepth(int colorType, int depth) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// CRC-32 of chunks: zlib's.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uLong c = crc32(0, Z_NULL, 0);
  while (n) {
    const uInt piece = n < 0x40000000u ? uInt(n) : 0x40000000u;
    c = crc32(c, p, piece);
    p += piece;
    n -= piece;
  }
  return uint32_t(c);
}

// The chunk whose type starts at `type`, `length` data bytes behind it and
// then its CRC: true unless all of it is there and the CRC is wrong (a chunk
// cut short by the end of the data is decoded as far as it goes).
bool CrcOk(const uint8_t* type, uint32_t length, size_t available) {
  if (available < size_t(length) + 8) return true;
  return Crc32(type, size_t(length) + 4) == LoadBe32(type + 4 + length);
}

ImageStatus HeaderError() {
  std::fputs("PNG ERROR: Problems reading PNG header info.\n", stderr);
  return ImageErrPngHeader;
}

bool ReadExact(ImageStream* stream, void* out, size_t n) { return ImageStreamRead(out, 1, n, stream) == long(n); }

// Picks the palette entries that stand for "transparent" (dark) and
// "opaque" (light) in the picture and mask halves.
void ChooseDarkAndLight(PngState* s) {
  const int n = s->paletteSize;
  const auto sum = [&](int i) { return s->palette[i][0] + s->palette[i][1] + s->palette[i][2]; };
  int dark = -1, darkSum = 765, spare = -1, light = -1, lightSum = 0;
  bool anyBlack = false;
  for (int i = 0; i < n; ++i) {
    const int v = sum(i);
    if (v < darkSum) dark = i, darkSum = v;
    if (v == 0) anyBlack = true;
    if (i != s->transIndex && v > lightSum) light = i, lightSum = v;
  }
  for (int i = 0; i < n; ++i)
    if (sum(i) == 0 && i != dark) spare = i;
  if (dark < 0) dark = 0;
  if (light < 0) light = 0;
  // An entry past the palette only helps while the output cells can hold it.
  const int cells = 1 << s->outBits;
  if (spare < 0 && n < 256 && n < cells) {
    spare = n;
    if (!anyBlack) {
      std::memset(s->palette[n], 0, 3);
      spare = n + 1 < cells ? n + 1 : -1;
    }
  }
  if (!anyBlack && s->transIndex >= 0 && s->transIndex < 256) {
    dark = s->transIndex;
    std::memset(s->palette[dark], 0, 3);
  }
  if (lightSum < 765) {
    if (spare >= 0) {
      light = spare;
      std::memset(s->palette[spare], 255, 3);
    } else {
      light = dark == 0 ? 1 : 0;
    }
  }
  s->dark = dark;
  s->light = light;
}

ImageStatus PngDescribe(ImageFormatInfo* info) {
  info->shortName = "PNG";
  info->longName = "PNG Images";
  info->extensions = "PNG";
  info->signature1 = 0x5089;
  info->signature2 = 0;
  return ImageOk;
}

ImageStatus PngReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t flags) {
  auto s = std::make_unique<PngState>();
  uint8_t sig[8], len[4], type[4], ihdr[13];
  if (!ReadExact(stream, sig, 8) || !ReadExact(stream, len, 4) || !ReadExact(stream, type, 4) || LoadBe32(len) != 13 ||
      !IsType(type, "IHDR") || !ReadExact(stream, ihdr, 13))
    return HeaderError();
  ImageStreamSeek(stream, 4, 1);
  s->width = LoadBe32(ihdr);
  s->height = LoadBe32(ihdr + 4);
  s->depth = ihdr[8];
  s->colorType = ihdr[9];
  s->interlaced = ihdr[12] != 0;
  if (!ValidDepth(s->colorType, s->depth) || s->width == 0 || s->height == 0 || s->width > 0x7FFFFFFFu ||
      s->height > 0x7FFFFFFFu)
    return HeaderError();
  // Critical chunks with a wrong CRC are refused, ancillary ones skipped, as
  // libpng does: one file gives one answer whichever way it is opened.
  if (!CrcOk(stream->Base() + 12, 13, stream->Size() - 12)) return HeaderError();
  if (!ImageSizeOk(s->width, s->height)) return ImageErrBitmapSize;

  const int ct = s->colorType;
  s->alphaChannel = ct == 4 || ct == 6;
  s->samples = ct == 2 ? 3 : ct == 4 ? 2 : ct == 6 ? 4 : 1;
  if (ct == 2 || ct == 6) s->outBits = 24;
  else s->outBits = s->depth == 2 ? 4 : s->depth > 8 ? 8 : s->depth;
  s->paletteSize = s->outBits >= 8 ? 256 : 1 << s->outBits;
  if (ct == 0 || ct == 4) {
    const int step = s->depth == 2 ? 85 : 256 / (s->paletteSize - 1);
    for (int i = 0; i < s->paletteSize; ++i) {
      const int v = i * step > 255 ? 255 : i * step;
      s->palette[i][0] = s->palette[i][1] = s->palette[i][2] = uint8_t(v);
    }
  }

  // Chunks up to IEND (or the end of the data).
  uint8_t head[8];
  while (ReadExact(stream, head, 8)) {
    const uint32_t length = LoadBe32(head);
    const uint8_t* t = head + 4;
    const int64_t end = int64_t(ImageStreamTell(stream)) + length;
    if (!CrcOk(stream->Current() - 4, length, stream->Left() + 4)) {
      const bool critical = !(t[0] & 0x20);
      if (critical)
        return IsType(t, "IHDR") || IsType(t, "IEND") ? ImageErrPngData
               : IsType(t, "PLTE")                    ? ImageErrPngPalette
                                                      : ImageErrPngImageData;
      ImageStreamSeek(stream, end + 4, 0);
      continue;
    }
    if (IsType(t, "IEND")) break;
    if (IsType(t, "IDAT")) {
      const size_t n = length < stream->Left() ? length : stream->Left();
      try {
        if (n) s->idat.push_back(PngSegment{stream->Current(), n});
      } catch (const std::bad_alloc&) {
        return ImageErrPngData;
      }
    } else if (IsType(t, "PLTE") && ct == 3) {
      const uint32_t entries = length / 3 < uint32_t(s->paletteSize) ? length / 3 : uint32_t(s->paletteSize);
      if (!ReadExact(stream, s->palette, 3 * size_t(entries))) return ImageErrPngPalette;
    } else if (IsType(t, "bKGD")) {
      uint8_t skip[6];
      if (!ReadExact(stream, skip, ct == 3 ? 1 : (ct == 2 || ct == 6) ? 6 : 2)) return ImageErrPngBackground;
    } else if (IsType(t, "tRNS")) {
      if (ct == 3) {
        const size_t n = length < 256 ? length : 256;
        if (!ReadExact(stream, s->alpha, n)) return ImageErrPngTransparency;
        s->trnsCount = int(n);
        s->lastNonOpaque = 0;
        for (int i = 0; i < 256; ++i)
          if (s->alpha[i] < 255) s->lastNonOpaque = i;
        s->trns = true;
      } else if (ct == 0) {
        uint8_t v[2];
        if (!ReadExact(stream, v, 2)) return ImageErrPngTransparency;
        const int level = s->depth == 16 ? v[0] : v[1];
        s->transIndex = level;
        s->alpha[level] = 0;
        std::memset(s->palette[level], 0, 3);
        s->trns = true;
      } else if (ct == 2) {
        uint8_t v[6];
        if (!ReadExact(stream, v, 6)) return ImageErrPngTransparency;
        const int hi = s->depth == 16 ? 0 : 1;
        for (int c = 0; c < 3; ++c) s->transColor[c] = v[2 * c + hi];
        s->trns = true;
      }
    }
    ImageStreamSeek(stream, end + 4, 0);
  }

  // Data that cannot fill the picture refuse it before its rows are made.
  uint64_t compressed = 0;
  for (const PngSegment& segment : s->idat) compressed += segment.size;
  if (!s->idat.empty() && !PngDataCanFill(compressed, PngRawBytes(s->width, s->height, s->depth, ct, s->interlaced)))
    return ImageErrPngImageData;

  // Transparency and the output form.
  if (s->alphaChannel && (flags & ImageFlagAlpha)) {
    s->alphaOut = true;
    s->outBits = 32;
    s->paletteCount = 0;
  } else {
    s->paletteCount = s->paletteSize;
  }
  if (s->trns && (flags & ImageFlagMask)) {
    if (flags & ImageFlagAlpha) {
      s->alphaOut = true;
      s->outBits = 32;
      s->paletteCount = 0;
      for (int i = 0; i < s->trnsCount; ++i)
        for (int c = 0; c < 3; ++c) s->palette[i][c] = uint8_t(s->palette[i][c] * s->alpha[i] / 255);
    } else if (ct != 2) {
      // A truecolour picture's transparent colour gets no mask.
      s->mask = true;
      s->paletteCount = s->paletteSize;
      if (ct == 3) s->transIndex = s->lastNonOpaque;
      ChooseDarkAndLight(s.get());
    }
  }
  // Only a masked picture is twice as wide.
  if (!ImageSizeOk(int64_t(s->width) * (s->mask ? 2 : 1), s->height)) return ImageErrBitmapSize;
  info->Width = int(s->mask ? s->width * 2 : s->width);
  info->Height = int(s->height);
  info->BitsPerPixel = s->outBits;
  info->module = std::move(s);
  return ImageOk;
}

ImageStatus PngReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  auto* s = static_cast<PngState*>(info->module.get());
  if (s && s->outBits <= 8) std::memcpy(palette, s->palette, 3 * size_t(s->paletteCount));
  return ImageOk;
}

// ---- Rows ----

struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

uint32_t PassSize(uint32_t size, int start, int step) {
  return size > uint32_t(start) ? (size - start + step - 1) / step : 0;
}

// Paeth with little work on the byte to the left. With e = b - c, the
// predictor is a unless a lies strictly between b and c - 2e; inside, it is b
// on b's side of the middle (ties to b), else c. All but where a falls comes
// from the row above and the filtered byte, so it is worked out for a run of
// bytes at once (PaethPlan), and the chain from pixel to pixel is left with a
// subtraction, two comparisons and two selections.
constexpr size_t kPlanBytes = 240;  // a multiple of every pixel size

struct PaethPlan {
  // Per byte: the range of a that does not predict a ([lo, lo + span)), the
  // offset in it where the upper candidate starts, the sums of the filtered
  // byte and both candidates, and the filtered byte. 16-bit lanes; planned
  // Biased, lo, span and split are stored xor 0x8000 for SSE2's signed compares.
  alignas(16) int16_t lo[kPlanBytes + 8], span[kPlanBytes + 8], split[kPlanBytes + 8];
  alignas(16) int16_t upper[kPlanBytes + 8], lower[kPlanBytes + 8], x[kPlanBytes + 8];
};

// Plans bytes [from, from + count) of a row; from >= bpp. Reads up to 7
// bytes past the run in both rows.
template <bool Biased>
void PlanPaeth(const uint8_t* cur, const uint8_t* prev, size_t from, size_t count, size_t bpp, PaethPlan* plan) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), low = _mm_set1_epi16(0xFF);
  const __m128i bias = _mm_set1_epi16(Biased ? int16_t(0x8000) : 0);
  for (size_t j = 0; j < count; j += 8) {
    const size_t i = from + j;
    const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cur + i)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prev + i)), zero);
    const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prev + i - bpp)), zero);
    const __m128i e = _mm_sub_epi16(b, c);
    const __m128i m = _mm_sub_epi16(c, _mm_add_epi16(e, e));
    const __m128i lo = _mm_min_epi16(b, m), hi = _mm_max_epi16(b, m);
    const __m128i span = _mm_max_epi16(_mm_sub_epi16(_mm_sub_epi16(hi, lo), one), zero);
    const __m128i up = _mm_cmpgt_epi16(e, zero);  // b above c: b is the upper candidate
    const __m128i e3 = _mm_add_epi16(e, _mm_add_epi16(e, e));
    const __m128i t =
        _mm_or_si128(_mm_and_si128(up, _mm_sub_epi16(e3, one)), _mm_andnot_si128(up, _mm_sub_epi16(zero, e3)));
    const __m128i split = _mm_srai_epi16(t, 1);
    const __m128i hiPick = _mm_or_si128(_mm_and_si128(up, b), _mm_andnot_si128(up, c));
    const __m128i loPick = _mm_or_si128(_mm_and_si128(up, c), _mm_andnot_si128(up, b));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->lo + j), _mm_xor_si128(_mm_add_epi16(lo, one), bias));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->span + j), _mm_xor_si128(span, bias));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->split + j), _mm_xor_si128(split, bias));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->upper + j), _mm_and_si128(_mm_add_epi16(x, hiPick), low));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->lower + j), _mm_and_si128(_mm_add_epi16(x, loPick), low));
    _mm_store_si128(reinterpret_cast<__m128i*>(plan->x + j), x);
  }
}

// Pixels of 2 to 8 bytes: the bytes of one pixel at once in SSE2 lanes of 16
// bits (the dependence on the pixel to the left stays). Loads take 8 bytes;
// the lanes past the pixel are never stored.
inline __m128i LoadPixel(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

template <int Bpp>
inline void StorePixel(uint8_t* p, __m128i v) {
  const uint64_t packed = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
  std::memcpy(p, &packed, Bpp);
}

template <int Bpp>
inline __m128i LoadLanes(const int16_t* p) {
  return Bpp <= 4 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                  : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sub, Average and Paeth for whole pixels of Bpp bytes, bytes [Bpp, n).
template <int Bpp>
void UnfilterPixels(int filter, uint8_t* cur, const uint8_t* prev, size_t n) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = LoadPixel(cur);
  if (filter == 4) {
    PaethPlan plan;
    for (size_t from = Bpp; from < n; from += kPlanBytes) {
      const size_t count = n - from < kPlanBytes ? n - from : kPlanBytes;
      PlanPaeth<true>(cur, prev, from, count, Bpp, &plan);
      for (size_t j = 0; j < count; j += Bpp) {
        const __m128i u = _mm_sub_epi16(a, LoadLanes<Bpp>(plan.lo + j));
        const __m128i inside = _mm_cmplt_epi16(u, LoadLanes<Bpp>(plan.span + j));
        const __m128i lower = _mm_cmplt_epi16(u, LoadLanes<Bpp>(plan.split + j));
        const __m128i pick = _mm_or_si128(_mm_and_si128(lower, LoadLanes<Bpp>(plan.lower + j)),
                                          _mm_andnot_si128(lower, LoadLanes<Bpp>(plan.upper + j)));
        const __m128i own = _mm_and_si128(_mm_add_epi16(LoadLanes<Bpp>(plan.x + j), a), low);
        a = _mm_or_si128(_mm_and_si128(inside, pick), _mm_andnot_si128(inside, own));
        StorePixel<Bpp>(cur + from + j, a);
      }
    }
    return;
  }
  for (size_t i = Bpp; i < n; i += Bpp) {
    const __m128i x = LoadPixel(cur + i);
    const __m128i pred = filter == 1 ? a : _mm_srli_epi16(_mm_add_epi16(a, LoadPixel(prev + i)), 1);
    a = _mm_and_si128(_mm_add_epi16(x, pred), low);
    StorePixel<Bpp>(cur + i, a);
  }
}

// u < limit ? below : otherwise, by a conditional move: photos make the
// choice a coin toss, and a branch would miss half the time.
inline int SelectBelow(unsigned u, unsigned limit, int below, int otherwise) {
  asm("cmpl %[limit], %[u]\n\tcmovbl %[below], %[r]"
      : [r] "+r"(otherwise)
      : [u] "r"(u), [limit] "r"(limit), [below] "r"(below)
      : "cc");
  return otherwise;
}

// The same for pixels of one byte, in plain registers.
void UnfilterBytes(int filter, uint8_t* cur, const uint8_t* prev, size_t n) {
  int a = cur[0];
  if (filter == 1) {
    for (size_t i = 1; i < n; ++i) cur[i] = uint8_t(a = (cur[i] + a) & 0xFF);
  } else if (filter == 3) {
    for (size_t i = 1; i < n; ++i) cur[i] = uint8_t(a = (cur[i] + ((a + prev[i]) >> 1)) & 0xFF);
  } else {
    PaethPlan plan;
    for (size_t from = 1; from < n; from += kPlanBytes) {
      const size_t count = n - from < kPlanBytes ? n - from : kPlanBytes;
      PlanPaeth<false>(cur, prev, from, count, 1, &plan);
      for (size_t j = 0; j < count; ++j) {
        const unsigned u = unsigned(a - plan.lo[j]);
        const int upper = plan.upper[j], lower = plan.lower[j], own = (plan.x[j] + a) & 0xFF;
        const unsigned span = unsigned(plan.span[j]), split = unsigned(plan.split[j]);
        a = SelectBelow(u, span, SelectBelow(u, split, lower, upper), own);
        cur[from + j] = uint8_t(a);
      }
    }
  }
}

// Undoes a row's filter in place; `prev` is the row above (zeros for the
// first row of a pass). Bytes before the first whole pixel see 0 on the left.
// Both rows may be read up to 8 bytes past `n` (kRowRoom).
void Unfilter(int filter, uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp) {
  if (filter == 2) {
    for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
    return;
  }
  if (filter != 1 && filter != 3 && filter != 4) return;
  // The first pixel: a and c are 0, so Average adds b / 2 and Paeth b.
  const size_t lead = bpp < n ? bpp : n;
  if (filter == 3)
    for (size_t i = 0; i < lead; ++i) cur[i] = uint8_t(cur[i] + (prev[i] >> 1));
  else if (filter == 4)
    for (size_t i = 0; i < lead; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
  if (n <= bpp) return;
  switch (bpp) {
    case 1:
      return UnfilterBytes(filter, cur, prev, n);
    case 2:
      return UnfilterPixels<2>(filter, cur, prev, n);
    case 3:
      return UnfilterPixels<3>(filter, cur, prev, n);
    case 4:
      return UnfilterPixels<4>(filter, cur, prev, n);
    case 6:
      return UnfilterPixels<6>(filter, cur, prev, n);
    default:
      return UnfilterPixels<8>(filter, cur, prev, n);
  }
}

inline uint8_t Premultiply(int v, int a) {
  const int n = v * a;
  return uint8_t((n + 1 + (n >> 8)) >> 8);
}

// Stores palette index `index` at pixel x of an output row of `bits` cells.
inline void PutIndex(uint8_t* row, uint32_t x, int bits, int index) {
  if (bits == 8) row[x] = uint8_t(index);
  else if (bits == 4) row[x >> 1] |= (x & 1) ? uint8_t(index & 15) : uint8_t(index << 4);
  else row[x >> 3] |= uint8_t((index & 1) << (7 - (x & 7)));
}

// Two-bit indexes of one byte as two bytes of four-bit cells.
struct WidenTwoBits {
  uint8_t pair[256][2];
  constexpr WidenTwoBits() : pair() {
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = uint8_t((b >> 6) << 4 | ((b >> 4) & 3));
      pair[b][1] = uint8_t(((b >> 2) & 3) << 4 | (b & 3));
    }
  }
};
constexpr WidenTwoBits kWidenTwoBits;

// Indexes of `Depth` bits into cells of `Bits` bits at x0, x0 + dx, ... of an
// output row that starts zeroed.
template <int Depth, int Bits>
void ScatterIndexes(const uint8_t* in, uint32_t count, uint32_t x0, uint32_t dx, uint8_t* out) {
  constexpr int kPerByte = 8 / Depth, kMask = (1 << Depth) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    const int shift = 8 - Depth - int(i % kPerByte) * Depth;
    const int index = (in[i / kPerByte] >> shift) & kMask;
    const uint32_t x = x0 + i * dx;
    if constexpr (Bits == 4) out[x >> 1] |= (x & 1) ? uint8_t(index) : uint8_t(index << 4);
    else out[x >> 3] |= uint8_t(index << (7 - (x & 7)));
  }
}

// Index output without a mask half: whole bytes where the cells have the
// file's own depth, bytes of the samples' first bytes from 8 and 16 bits, a
// table from two bits to four, and the interlaced passes' pixels one by one.
// False for the forms left to the general loop.
bool StoreIndexes(const uint8_t* in, uint32_t count, uint32_t x0, uint32_t dx, int depth, int bits, int step,
                  uint8_t* out) {
  if (dx == 1 && depth == bits && (depth == 8 ? step == 1 : depth < 8)) {
    // x0 is 0: only Adam7 passes start further in, and they step.
    const size_t whole = size_t(count) * size_t(depth) / 8;
    std::memcpy(out, in, whole);
    const int rest = int(size_t(count) * size_t(depth) % 8);
    if (rest) out[whole] = uint8_t(in[whole] & (0xFF << (8 - rest)));  // the row's padding bits stay out
    return true;
  }
  if (depth >= 8 && bits == 8) {
    // The first byte of each pixel: its index, grey, or the top half of a
    // 16-bit grey.
    uint8_t* o = out + x0;
    uint32_t i = 0;
    if (dx == 1 && step == 2) {
      const __m128i low = _mm_set1_epi16(0x00FF);
      for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * size_t(i)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * size_t(i) + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                         _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
      }
    }
    for (; i < count; ++i) o[size_t(i) * dx] = in[size_t(i) * size_t(step)];
    return true;
  }
  if (dx == 1 && depth == 2 && bits == 4) {
    // 64 pixels a step: each byte's four fields become two bytes of nibbles.
    uint32_t i = 0;
    const __m128i top = _mm_set1_epi8(char(0xC0)), second = _mm_set1_epi8(0x30);
    const __m128i third = _mm_set1_epi8(0x0C), fourth = _mm_set1_epi8(0x03);
    for (; i + 64 <= count; i += 64) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i / 4));
      const __m128i first =
          _mm_or_si128(_mm_srli_epi16(_mm_and_si128(b, top), 2), _mm_srli_epi16(_mm_and_si128(b, second), 4));
      const __m128i last = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, third), 2), _mm_and_si128(b, fourth));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 2), _mm_unpacklo_epi8(first, last));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 2 + 16), _mm_unpackhi_epi8(first, last));
    }
    for (; i + 4 <= count; i += 4) std::memcpy(out + i / 2, kWidenTwoBits.pair[in[i / 4]], 2);
    ScatterIndexes<2, 4>(in + i / 4, count - i, 0, 1, out + i / 2);
    return true;
  }
  switch (depth << 4 | bits) {
    case 1 << 4 | 1:
      ScatterIndexes<1, 1>(in, count, x0, dx, out);
      return true;
    case 2 << 4 | 4:
      ScatterIndexes<2, 4>(in, count, x0, dx, out);
      return true;
    case 4 << 4 | 4:
      ScatterIndexes<4, 4>(in, count, x0, dx, out);
      return true;
    default:
      return false;
  }
}

// Turns one un-filtered row of `count` pixels into output pixels x0, x0 + dx, ...
void StoreRow(const PngState& s, const uint8_t* in, uint32_t count, uint32_t x0, uint32_t dx, uint8_t* out) {
  const int depth = s.depth, bps = depth == 16 ? 2 : 1, step = s.samples * bps;
  if (s.alphaOut) {
    uint8_t* o = out + 4 * size_t(x0);
    const size_t ostep = 4 * size_t(dx);
    for (uint32_t i = 0; i < count; ++i, o += ostep) {
      switch (s.colorType) {
        case 6: {
          const uint8_t* p = in + size_t(i) * step;
          const int a = p[3 * bps];
          o[0] = Premultiply(p[2 * bps], a);
          o[1] = Premultiply(p[bps], a);
          o[2] = Premultiply(p[0], a);
          o[3] = uint8_t(a);
          break;
        }
        case 4: {
          const uint8_t* p = in + size_t(i) * step;
          const int a = p[bps];
          const uint8_t g = Premultiply(s.palette[p[0]][0], a);
          o[0] = o[1] = o[2] = g;
          o[3] = uint8_t(a);
          break;
        }
        case 2: {
          const uint8_t* p = in + size_t(i) * step;
          const uint8_t r = p[0], g = p[bps], b = p[2 * bps];
          if (r == s.transColor[0] && g == s.transColor[1] && b == s.transColor[2]) {
            o[0] = o[1] = o[2] = o[3] = 0;
          } else {
            o[0] = b, o[1] = g, o[2] = r, o[3] = 255;
          }
          break;
        }
        default: {  // grey or palette indexes
          int index;
          if (depth >= 8) {
            index = in[size_t(i) * bps];
          } else {
            const uint32_t bit = i * uint32_t(depth);
            index = (in[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
          }
          o[0] = s.palette[index][2];
          o[1] = s.palette[index][1];
          o[2] = s.palette[index][0];
          o[3] = s.alpha[index];
          break;
        }
      }
    }
    return;
  }
  if (s.outBits == 24) {
    uint8_t* o = out + 3 * size_t(x0);
    const size_t ostep = 3 * size_t(dx);
    if (bps == 1 && s.samples == 3) {
      for (uint32_t i = 0; i < count; ++i, o += ostep, in += 3) {
        o[0] = in[2];
        o[1] = in[1];
        o[2] = in[0];
      }
    } else {
      for (uint32_t i = 0; i < count; ++i, o += ostep, in += step) {
        o[0] = in[2 * bps];
        o[1] = in[bps];
        o[2] = in[0];
      }
    }
    return;
  }
  // Index output: grey, palette, or the grey of grey and alpha.
  const int bits = s.outBits;
  if (!s.mask && StoreIndexes(in, count, x0, dx, depth, bits, step, out)) return;
  const uint32_t maskOffset = s.width;
  for (uint32_t i = 0; i < count; ++i) {
    int index;
    if (depth >= 8) {
      index = in[size_t(i) * step];
    } else {
      const uint32_t bit = i * uint32_t(depth);
      index = (in[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    }
    const uint32_t x = x0 + i * dx;
    if (s.mask) {
      const bool transparent = index == s.transIndex;
      PutIndex(out, x, bits, transparent ? s.dark : index);
      PutIndex(out, x + maskOffset, bits, transparent ? s.light : s.dark);
    } else {
      PutIndex(out, x, bits, index);
    }
  }
}

// Bytes past each row that Unfilter may read.
constexpr size_t kRowRoom = 16;

// Un-filters and stores the rows as the inflate hands them over.
class RowStore : public PngInflateSink {
 public:
  RowStore(const PngState& s, ImageDecodeContext* c, size_t widest, size_t bpp)
      : s_(s), c_(c), bpp_(bpp), rows_(2 * (widest + bpp + kRowRoom), 0) {
    prev_ = rows_.data() + bpp;
    cur_ = rows_.data() + widest + kRowRoom + 2 * bpp;
    rawBits_ = uint32_t(s.samples * s.depth);
    passes_ = s.interlaced ? kAdam7 : &kWhole;
    passCount_ = s.interlaced ? 7 : 1;
    pass_ = -1;
    NextPass();
  }

  size_t Consume(const uint8_t* data, size_t n) override {
    size_t taken = 0;
    while (pass_ < passCount_ && n - taken >= rowBytes_ + 1) {
      const uint8_t* row = data + taken;
      std::memcpy(cur_, row + 1, rowBytes_);
      Unfilter(row[0], cur_, prev_, rowBytes_, bpp_);
      const Pass& p = passes_[pass_];
      const uint32_t y = p.y0 + row_ * uint32_t(p.dy);
      uint8_t* out = c_->Bits + size_t(s_.height - 1 - y) * c_->RowStride;
      StoreRow(s_, cur_, width_, uint32_t(p.x0), uint32_t(p.dx), out);
      std::swap(prev_, cur_);
      taken += rowBytes_ + 1;
      if (++row_ == height_) NextPass();
    }
    return pass_ < passCount_ ? taken : n;  // past the picture: bytes are ignored
  }

 private:
  void NextPass() {
    for (++pass_; pass_ < passCount_; ++pass_) {
      const Pass& p = passes_[pass_];
      width_ = PassSize(s_.width, p.x0, p.dx);
      height_ = PassSize(s_.height, p.y0, p.dy);
      if (width_ && height_) break;
    }
    row_ = 0;
    rowBytes_ = (size_t(width_) * rawBits_ + 7) / 8;
    std::memset(prev_, 0, rowBytes_);
  }

  const PngState& s_;
  ImageDecodeContext* c_;
  size_t bpp_;
  std::vector<uint8_t> rows_;
  uint8_t* prev_;
  uint8_t* cur_;
  uint32_t rawBits_;
  const Pass* passes_;
  int passCount_;
  int pass_;
  uint32_t width_ = 0, height_ = 0, row_ = 0;
  size_t rowBytes_ = 0;
};

ImageStatus PngReadData(ImageDecodeContext* c, int finish) {
  auto* s = static_cast<PngState*>(c->Info.module.get());
  if (finish) {
    c->Info.module.reset();
    return ImageDone;
  }
  if (!s) return ImageErrPngImageData;
  if (!s->alphaOut) c->Flags &= ~ImageFlagAlpha;
  if (!s->mask) c->Flags &= ~ImageFlagMask;
  else c->TransparentIndex = s->transIndex;
  if (s->idat.empty()) return ImageErrPngNoImageData;

  const uint32_t rawBits = uint32_t(s->samples * s->depth);
  const size_t bpp = rawBits < 8 ? 1 : rawBits / 8;
  const Pass* passes = s->interlaced ? kAdam7 : &kWhole;
  const int passCount = s->interlaced ? 7 : 1;
  const uint64_t total = PngRawBytes(s->width, s->height, s->depth, s->colorType, s->interlaced);
  size_t widest = 0;
  for (int p = 0; p < passCount; ++p) {
    const uint32_t w = PassSize(s->width, passes[p].x0, passes[p].dx);
    const uint32_t h = PassSize(s->height, passes[p].y0, passes[p].dy);
    if (!w || !h) continue;
    const size_t rowBytes = (size_t(w) * rawBits + 7) / 8;
    if (rowBytes > widest) widest = rowBytes;
  }
  try {
    RowStore store(*s, c, widest, bpp);
    return PngInflate(s->idat.data(), s->idat.size(), total, widest, &store) ? ImageDone : ImageErrPngImageData;
  } catch (const std::bad_alloc&) {
    return ImageErrMemory;
  }
}

}  // namespace

extern const ImageFormatEntry kPngFormatEntry = {PngDescribe, PngReadHeader, PngReadPalette, PngReadData};
