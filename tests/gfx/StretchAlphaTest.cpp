/*
 * Checks scaled copies and alpha blending against exact pixel values. The stretch tests use rows
 * or columns a few pixels long, so the expected result can be written out whole, and set the
 * stretch mode on the target DC before the call. The blend tests work out each channel with
 * rounding to the nearest value and compare stored pixels, top byte included where it matters.
 * Widths and starting points are varied because the blend has separate paths for groups of four
 * pixels and for single ones. The final test calls the row function directly, without a DC.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "GfxTestUtil.h"
#include "platform/gfx/Raster.h"

namespace {

constexpr COLORREF A = RGB(255, 0, 0), B = RGB(0, 255, 0), C = RGB(0, 0, 255), D = RGB(255, 255, 255);

std::vector<COLORREF> Row(const Canvas& c, int y) {
  std::vector<COLORREF> out;
  out.reserve(size_t(c.bitmap->Width()));
  for (int x = 0; x < c.bitmap->Width(); ++x) out.push_back(c.At(x, y));
  return out;
}

std::vector<COLORREF> Col(const Canvas& c, int x) {
  std::vector<COLORREF> out;
  out.reserve(size_t(c.bitmap->Height()));
  for (int y = 0; y < c.bitmap->Height(); ++y) out.push_back(c.At(x, y));
  return out;
}

// The source pixel is the one under the centre of the target pixel. Halving four pixels to two
// puts the centres at 0.5 * 2 = 1 and 1.5 * 2 = 3, hence B and D rather than A and C.
TEST(StretchBlt, NearestDoublesAndHalves) {
  Canvas src = MakeCanvas(4, 1, {A, B, C, D});
  Canvas up = MakeCanvas(8, 1);
  up.dc->SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(up.dc->StretchBlt(0, 0, 8, 1, src.dc.get(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(Row(up, 0), (std::vector<COLORREF>{A, A, B, B, C, C, D, D}));
  Canvas down = MakeCanvas(2, 1);
  down.dc->SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(down.dc->StretchBlt(0, 0, 2, 1, src.dc.get(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(Row(down, 0), (std::vector<COLORREF>{B, D}));
}

// A stretch whose source rectangle runs past the source repeats the edge
// pixels; through a clip of two rectangles and with a raster operation the
// stretched block is combined with the target piece by piece; a rectangle
// far larger than the source is refused.
struct StretchEdgeCase {
  const char* name;
  int sx, sw;
  DWORD rop;
  bool clipMiddle;  // the middle two target pixels clipped out
  bool drawn;
  std::vector<COLORREF> expected;
};

class StretchEdges : public ::testing::TestWithParam<StretchEdgeCase> {};

TEST_P(StretchEdges, RepeatCombineOrRefuse) {
  const StretchEdgeCase& e = GetParam();
  Canvas src = MakeCanvas(2, 1, {A, C});
  Canvas dst = MakeCanvas(8, 1, D);
  dst.dc->SetStretchBltMode(COLORONCOLOR);
  // Splits the clip into two rectangles, 0 to 2 and 5 to 7. Both parts must still be taken from
  // the same stretched block, not stretched anew for each piece.
  if (e.clipMiddle) dst.dc->ExcludeClipRect(3, 0, 5, 1);
  EXPECT_EQ(dst.dc->StretchBlt(0, 0, 8, 1, src.dc.get(), e.sx, 0, e.sw, 1, e.rop), e.drawn) << e.name;
  EXPECT_EQ(Row(dst, 0), e.expected) << e.name;
}

// The inverted case XORs the source with a white target, which gives the complement: red becomes
// RGB(0, 255, 255) and blue RGB(255, 255, 0).
constexpr COLORREF kNotA = RGB(0, 255, 255), kNotC = RGB(255, 255, 0);
// With a start of -1 and a width of 4, two target pixels fall on each of the source columns -1, 0,
// 1 and 2. Columns -1 and 2 do not exist and repeat their neighbours, which gives four of A and
// four of C. The refused case must leave the target untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchEdges,
    ::testing::Values(
        StretchEdgeCase{"EdgesRepeat", -1, 4, SRCCOPY, false, true, {A, A, A, A, C, C, C, C}},
        StretchEdgeCase{"ClippedCopy", -1, 4, SRCCOPY, true, true, {A, A, A, D, D, C, C, C}},
        StretchEdgeCase{"ClippedInvert", 0, 2, SRCINVERT, true, true, {kNotA, kNotA, kNotA, D, D, kNotC, kNotC, kNotC}},
        StretchEdgeCase{"FarTooLarge", -1000, 4000, SRCCOPY, false, false, {D, D, D, D, D, D, D, D}}),
    [](const ::testing::TestParamInfo<StretchEdgeCase>& info) { return std::string(info.param.name); });

// A negative width runs left from its start: x = 3 with width -4 covers 3 down to 0.
struct MirrorCase {
  const char* name;
  int x, w, sx, sw;
  std::vector<COLORREF> expected;
};

class StretchMirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(StretchMirror, NegativeExtentsMirror) {
  const MirrorCase& m = GetParam();
  Canvas src = MakeCanvas(4, 1, {A, B, C, D});
  Canvas dst = MakeCanvas(4, 1);
  dst.dc->SetStretchBltMode(COLORONCOLOR);
  ASSERT_TRUE(dst.dc->StretchBlt(m.x, 0, m.w, 1, src.dc.get(), m.sx, 0, m.sw, 1, SRCCOPY));
  EXPECT_EQ(Row(dst, 0), m.expected) << m.name;
}

// One negative width mirrors and two cancel out. HalfFrame writes two pixels, so the other two
// keep the canvas's initial black, which is 0.
INSTANTIATE_TEST_SUITE_P(Cases, StretchMirror,
                         ::testing::Values(MirrorCase{"DestNegative", 3, -4, 0, 4, {D, C, B, A}},
                                           MirrorCase{"SourceNegative", 0, 4, 3, -4, {D, C, B, A}},
                                           MirrorCase{"BothNegative", 3, -4, 3, -4, {A, B, C, D}},
                                           MirrorCase{"HalfFrame", 1, -2, 0, 2, {B, A, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StretchBlt, FlipsVerticallyWithHalftoneToo) {
  Canvas src = MakeCanvas(1, 3, {A, B, C});
  for (int mode : {COLORONCOLOR, HALFTONE}) {
    Canvas dst = MakeCanvas(1, 3);
    dst.dc->SetStretchBltMode(mode);
    // Height -3 from y = 2 covers rows 2 down to 0. At equal size averaging has nothing to mix, so
    // both modes must give the same flipped column.
    ASSERT_TRUE(dst.dc->StretchBlt(0, 2, 1, -3, src.dc.get(), 0, 0, 1, 3, SRCCOPY));
    EXPECT_EQ(Col(dst, 0), (std::vector<COLORREF>{C, B, A})) << mode;
  }
}

// Each target pixel averages a 2 x 2 block. The left one has reds 0, 100, 200 and 100, which make
// 400 / 4 = 100; the right one averages (10, 20, 30) and (30, 40, 50) to (20, 30, 40).
TEST(StretchBlt, HalftoneAveragesTheSourceArea) {
  Canvas src = MakeCanvas(4, 2,
                          {RGB(0, 0, 0), RGB(100, 0, 0), RGB(10, 20, 30), RGB(30, 40, 50), RGB(200, 0, 0),
                           RGB(100, 0, 0), RGB(10, 20, 30), RGB(30, 40, 50)});
  Canvas dst = MakeCanvas(2, 1);
  dst.dc->SetStretchBltMode(HALFTONE);
  ASSERT_TRUE(dst.dc->StretchBlt(0, 0, 2, 1, src.dc.get(), 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(100, 0, 0));
  EXPECT_EQ(dst.At(1, 0), RGB(20, 30, 40));
  // Three to two: the middle source pixel is shared half and half.
  Canvas src3 = MakeCanvas(3, 1, {RGB(0, 0, 0), RGB(90, 90, 90), RGB(180, 180, 180)});
  Canvas dst2 = MakeCanvas(2, 1);
  dst2.dc->SetStretchBltMode(HALFTONE);
  dst2.dc->StretchBlt(0, 0, 2, 1, src3.dc.get(), 0, 0, 3, 1, SRCCOPY);
  EXPECT_EQ(dst2.At(0, 0), RGB(30, 30, 30));     // (0 * 2 + 90 * 1) / 3
  EXPECT_EQ(dst2.At(1, 0), RGB(150, 150, 150));  // (90 * 1 + 180 * 2) / 3
}

TEST(StretchBlt, HalftoneEnlargingKeepsSolidAreas) {
  Canvas src = MakeCanvas(2, 1, {A, C});
  Canvas dst = MakeCanvas(6, 1);
  dst.dc->SetStretchBltMode(HALFTONE);
  dst.dc->StretchBlt(0, 0, 6, 1, src.dc.get(), 0, 0, 2, 1, SRCCOPY);
  // Every target pixel lies within a single source pixel, so the border between the two colours
  // stays sharp with no blended step.
  EXPECT_EQ(Row(dst, 0), (std::vector<COLORREF>{A, A, A, C, C, C}));
}

// Averaging would turn the mask's border grey, and ANDing with grey would darken the background.
// The mask is therefore stretched by whole pixels even in HALFTONE mode.
TEST(StretchBlt, MonoMaskStretchesByNearestWithRop) {
  Canvas mask = MakeCanvas(2, 1, RGB(0, 0, 0), true);
  mask.bitmap->SetPixelAt(1, 0, 0xFFFFFFFFu);
  Canvas dst = MakeCanvas(4, 1, RGB(40, 50, 60));
  dst.dc->SetStretchBltMode(HALFTONE);
  dst.dc->SetTextColor(RGB(0, 0, 0));
  dst.dc->SetBkColor(RGB(255, 255, 255));
  ASSERT_TRUE(dst.dc->StretchBlt(0, 0, 4, 1, mask.dc.get(), 0, 0, 2, 1, SRCAND));
  EXPECT_EQ(Row(dst, 0), (std::vector<COLORREF>{0, 0, RGB(40, 50, 60), RGB(40, 50, 60)}));
}

// The stored pixel has blue in the low byte, the reverse of a COLORREF, where red is lowest. The
// casts come before the shifts because 255 << 24 does not fit a signed int.
uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

struct BlendCase {
  const char* name;
  uint32_t src, dst;
  BYTE constAlpha, format;
  uint32_t expected;
};

class AlphaBlendCases : public ::testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlendCases, ExactValues) {
  const BlendCase& c = GetParam();
  // Seven pixels so that both the four-pixel and the single-pixel paths run.
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 7, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  // The pixels are written through the returned pointer, which lets a case choose the alpha byte
  // as well as the colour.
  auto srcBmp = Bitmap::CreateDIBSection(h, &bits);
  ASSERT_TRUE(srcBmp);
  for (int i = 0; i < 7; ++i) static_cast<uint32_t*>(bits)[i] = c.src;
  auto src = DC::CreateMemory();
  src->SelectBitmap(srcBmp);
  // From here bits points to the target's memory; the source has been filled already.
  auto dstBmp = Bitmap::CreateDIBSection(h, &bits);
  for (int i = 0; i < 7; ++i) static_cast<uint32_t*>(bits)[i] = c.dst;
  auto dst = DC::CreateMemory();
  dst->SelectBitmap(dstBmp);
  ASSERT_TRUE(
      dst->AlphaBlend(0, 0, 7, 1, src.get(), 0, 0, 7, 1, BLENDFUNCTION{AC_SRC_OVER, 0, c.constAlpha, c.format}));
  // ConstHalf in green: 100 * 128 / 255 + 50 * 127 / 255 = 50.2 + 24.9, which rounds to 75.
  // PremulWithConst first scales the source by 51 / 255, so its alpha becomes 51 and the target
  // keeps 204 / 255: blue is 20 + 80 = 100.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dstBmp->PixelAt(i, 0), c.expected) << c.name << " pixel " << i;
}

// Expected values: round(s * a / 255 + d * (255 - a) / 255) per channel;
// premultiplied: s' = round(s * ca / 255), then s' + round(d * (255 - s'.a) / 255).
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaBlendCases,
    ::testing::Values(
        BlendCase{"ConstHalf", Argb(255, 200, 100, 0), Argb(255, 0, 50, 255), 128, 0, Argb(255, 100, 75, 127)},
        BlendCase{"ConstQuarter", Argb(255, 255, 255, 255), Argb(255, 0, 0, 0), 64, 0, Argb(255, 64, 64, 64)},
        BlendCase{"ConstZero", Argb(255, 255, 255, 255), Argb(255, 1, 2, 3), 0, 0, Argb(255, 1, 2, 3)},
        BlendCase{"ConstFull", Argb(255, 9, 8, 7), Argb(255, 1, 2, 3), 255, 0, Argb(255, 9, 8, 7)},
        BlendCase{"PremulOpaque", Argb(255, 10, 20, 30), Argb(255, 200, 200, 200), 255, AC_SRC_ALPHA,
                  Argb(255, 10, 20, 30)},
        BlendCase{"PremulClear", Argb(0, 0, 0, 0), Argb(255, 200, 100, 50), 255, AC_SRC_ALPHA, Argb(255, 200, 100, 50)},
        BlendCase{"PremulHalf", Argb(128, 128, 64, 0), Argb(255, 100, 200, 255), 255, AC_SRC_ALPHA,
                  Argb(255, 128 + 50, 64 + 100, 127)},
        BlendCase{"PremulWithConst", Argb(255, 255, 0, 100), Argb(255, 0, 255, 100), 51, AC_SRC_ALPHA,
                  Argb(255, 51, 204, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

// Round(x / 255) of the test's own, per channel.
uint32_t Scaled(uint32_t p, uint32_t a) {
  // Doubling both sides and adding 255 rounds to nearest in integers: 90 scaled by 200 is (36000 +
  // 255) / 510 = 71, for 70.59.
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= ((((p >> c) & 0xFF) * a * 2 + 255) / 510) << c;
  return out;
}

// A premultiplied source of runs of opaque, clear and partial pixels (runs
// that end anywhere in a group of four) blended from every start to every
// start at every width, each pixel as the formula above gives it: the
// four-pixel path must agree with the single-pixel one wherever rows start.
TEST(AlphaBlend, PremultipliedRowsAgreeWithThePerPixelFormulaAtEveryStartAndWidth) {
  // Runs of 7 opaque, 6 clear, 3 partial and 5 opaque pixels. None is a multiple of four, so their
  // ends shift against any grouping by four as the start moves.
  constexpr uint32_t kAlphas[] = {255, 255, 255, 255, 255, 255, 255, 0,  0,   0,   0,   0,
                                  0,   90,  140, 33,  255, 255, 255, 255, 255, 17, 0, 200};
  constexpr int kSrc = 24, kDst = 32;
  BITMAPINFOHEADER sh{sizeof(BITMAPINFOHEADER), kSrc, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  auto srcBmp = Bitmap::CreateDIBSection(sh, &bits);
  ASSERT_TRUE(srcBmp);
  auto* s = static_cast<uint32_t*>(bits);
  // Premultiplies the colour by its alpha, which keeps each channel no larger than the alpha. From
  // i = 19 the red byte passes 255 (200 + 57 = 257), and the mask removes the carry before the
  // alpha is put in place.
  for (int i = 0; i < kSrc; ++i)
    s[i] = kAlphas[i] << 24 | (Scaled(0xC86432u + uint32_t(i) * 0x030507u, kAlphas[i]) & 0xFFFFFFu);
  auto src = DC::CreateMemory();
  src->SelectBitmap(srcBmp);
  // Varies the alpha byte too, from 255 down to 100 at x = 31, so the blend of the fourth channel
  // is tested and not just that of opaque targets.
  auto dstPixel = [](int x) { return Argb(255 - x * 5, 10 + x * 7, 250 - x * 3, x * 8); };
  // The farthest write ends at 4 + 24 = 28 of 32 pixels, which leaves untouched pixels on the
  // right to check for overrun. Width 0 is included and must succeed without drawing.
  for (BYTE constant : {BYTE(255), BYTE(200), BYTE(51)})
    for (int sx = 0; sx < 5; ++sx)
      for (int from = 0; from < 5; ++from)
        for (int width = 0; sx + width <= kSrc; ++width) {
          Canvas dst = MakeCanvas(kDst, 1);
          for (int x = 0; x < kDst; ++x) dst.bitmap->SetPixelAt(x, 0, dstPixel(x));
          ASSERT_TRUE(dst.dc->AlphaBlend(from, 0, width, 1, src.get(), sx, 0, width, 1,
                                         BLENDFUNCTION{AC_SRC_OVER, 0, constant, AC_SRC_ALPHA}));
          for (int x = 0; x < kDst; ++x) {
            uint32_t want = dstPixel(x);
            if (x >= from && x < from + width) {
              // The constant scales the source's alpha along with its colour, and the scaled alpha
              // decides how much of the target remains. Alpha 140 with constant 51 becomes 28, so
              // the target keeps 227 / 255.
              const uint32_t sp = Scaled(s[sx + x - from], constant), d = Scaled(want, 255 - (sp >> 24));
              want = 0;
              for (int c = 0; c < 32; c += 8) want |= std::min(255u, ((sp >> c) & 0xFF) + ((d >> c) & 0xFF)) << c;
            }
            ASSERT_EQ(dst.Raw(x, 0), want) << "alpha " << int(constant) << " from " << sx << " to " << from
                                           << " width " << width << " pixel " << x;
          }
        }
}

// AlphaBlend picks whole source pixels whatever the stretch mode, unlike StretchBlt in HALFTONE.
// Over black the constant 128 gives 200 * 128 / 255 = 100 for both colours; averaging while
// halving would give mixtures instead of B and D.
TEST(AlphaBlend, StretchesToTheNearestPixelInEveryStretchMode) {
  for (int mode : {COLORONCOLOR, HALFTONE, BLACKONWHITE}) {
    SCOPED_TRACE(mode);
    Canvas src = MakeCanvas(2, 1, {RGB(200, 0, 0), RGB(0, 200, 0)});
    Canvas up = MakeCanvas(4, 1, RGB(0, 0, 0));
    up.dc->SetStretchBltMode(mode);
    ASSERT_TRUE(up.dc->AlphaBlend(0, 0, 4, 1, src.dc.get(), 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
    EXPECT_EQ(Row(up, 0), (std::vector<COLORREF>{RGB(100, 0, 0), RGB(100, 0, 0), RGB(0, 100, 0), RGB(0, 100, 0)}));
    // Halving keeps whole source pixels: no averaging of neighbours.
    Canvas wide = MakeCanvas(4, 1, {A, B, C, D});
    Canvas down = MakeCanvas(2, 1, RGB(0, 0, 0));
    down.dc->SetStretchBltMode(mode);
    ASSERT_TRUE(down.dc->AlphaBlend(0, 0, 2, 1, wide.dc.get(), 0, 0, 4, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
    EXPECT_EQ(Row(down, 0), (std::vector<COLORREF>{B, D}));
  }
}

// Stricter than the other copies: a source rectangle running past its bitmap is refused where
// StretchBlt repeats the edge, and a negative width is refused where StretchBlt mirrors.
TEST(AlphaBlend, RefusesBadRectangles) {
  Canvas src = MakeCanvas(2, 1, {RGB(200, 0, 0), RGB(0, 200, 0)});
  Canvas dst = MakeCanvas(4, 1, RGB(0, 0, 0));
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
  EXPECT_FALSE(dst.dc->AlphaBlend(0, 0, 2, 1, src.dc.get(), 1, 0, 2, 1, bf));
  EXPECT_FALSE(dst.dc->AlphaBlend(0, 0, -2, 1, src.dc.get(), 0, 0, 2, 1, bf));
  EXPECT_FALSE(dst.dc->AlphaBlend(0, 0, 2, 1, nullptr, 0, 0, 2, 1, bf));
}

}  // namespace

TEST(AlphaBlend, ConstantAlphaRoundsEveryChannelPairAtEveryAlpha) {
  // Each channel of each pixel one (source, destination) pair: 16,384 pixels
  // hold all 65,536 pairs. Rows of odd lengths and unchanged stretches (a
  // pixel equal to its source) run through every width of the blend.
  std::vector<uint32_t> source(16384), dest(16384);
  // The value 4 * k + c takes 0 to 65535 once each, and multiplying by an odd number modulo 65536
  // maps no two of them to the same pair. The high byte of the pair goes to the source, the low
  // byte to the target.
  for (uint32_t k = 0; k < 16384; ++k)
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t pair = (4 * k + c) * 40503u & 0xFFFF;  // a permutation of the pairs
      source[k] |= (pair >> 8) << (8 * c);
      dest[k] |= (pair & 0xFF) << (8 * c);
    }
  // Blending equal values must give the value back at every alpha, since (s * 255 + 127) / 255 is
  // s.
  for (uint32_t k = 100; k < 140; ++k) dest[k] = source[k];
  for (int alpha = 0; alpha < 256; ++alpha) {
    // The blend writes over its target, so each alpha starts from a fresh copy.
    std::vector<uint32_t> out = dest;
    // Steps through the row in pieces of 1, 6, 11, 16 and so on, up to 41 pixels. The position
    // moves on by the old width before the width changes, so the pieces neither overlap nor leave
    // gaps, and the last is cut to fit the end.
    for (size_t at = 0, n = 1; at < out.size(); at += n, n = n % 37 + 5)
      Raster::BlendConstRow(source.data() + at, out.data() + at, int(std::min(n, out.size() - at)), uint8_t(alpha));
    for (size_t k = 0; k < out.size(); ++k)
      for (int c = 0; c < 32; c += 8) {
        const uint32_t s = (source[k] >> c) & 0xFF, d = (dest[k] >> c) & 0xFF;
        // Adding 127 rounds to nearest; no tie can arise, as 255 is odd. For 100 over 50 at alpha
        // 128 it is (12800 + 6350 + 127) / 255 = 75.
        const uint32_t want = (s * uint32_t(alpha) + d * (255u - uint32_t(alpha)) + 127) / 255;
        ASSERT_EQ((out[k] >> c) & 0xFF, want) << "alpha " << alpha << " source " << s << " destination " << d;
      }
  }
}
