/*
 * Checks how copies and brush fills combine pixels, by drawing on canvases a few pixels wide and
 * comparing the result with colours worked out by bit arithmetic. A canvas pairs a DC with the
 * bitmap it draws into: the tests draw through the DC and read back with At, which yields a plain
 * colour, or Raw, which yields the stored pixel with its top byte. Conversion between colour and
 * monochrome depends on state set on one of the two DCs before the copy. The CopyRects test
 * instead compares two canvases drawn in different ways.
 */
#include <gtest/gtest.h>

#include "GfxTestUtil.h"

namespace {

// Between them the three channels of these colours hold all eight combinations of a source, a
// pattern and a destination bit, so a wrong entry in an operation's truth table shows in some
// channel. Green alone has the four source and destination pairs (0x3C against 0xAA); the pattern
// bit set over two clear bits is blue's bit 7.
constexpr COLORREF kSrc = RGB(0xF0, 0x3C, 0x55);
constexpr COLORREF kDst = RGB(0x0F, 0xAA, 0x33);
constexpr COLORREF kPat = RGB(0x81, 0x18, 0xC3);

struct RopCase {
  const char* name;
  DWORD rop;
  COLORREF expected;
};

// Complementing a COLORREF also sets its unused top byte, which a colour read from a canvas does
// not have. For example ~kSrc is 0xFFAAC30F and becomes 0x00AAC30F, that is RGB(0x0F, 0xC3, 0xAA).
COLORREF Mask(uint32_t v) { return v & 0x00FFFFFF; }

class RopTest : public ::testing::TestWithParam<RopCase> {};

// The copy covers (1, 0) and (2, 0) of a 3 x 2 canvas, so column 0 and row 1 remain as witnesses
// that nothing is written outside the rectangle.
TEST_P(RopTest, CombinesSourcePatternAndDestination) {
  const RopCase& c = GetParam();
  Canvas src = MakeCanvas(3, 2, kSrc);
  Canvas dst = MakeCanvas(3, 2, kDst);
  // Must come before the copy: the pattern operations take the brush selected in the destination
  // DC, not one of the source DC.
  dst.dc->SelectBrush(Brush::CreateSolid(kPat));
  ASSERT_TRUE(dst.dc->BitBlt(1, 0, 2, 1, src.dc.get(), 0, 0, c.rop));
  EXPECT_EQ(dst.At(1, 0), c.expected) << c.name;
  EXPECT_EQ(dst.At(2, 0), c.expected) << c.name;
  EXPECT_EQ(dst.At(0, 0), kDst) << c.name << " outside the rectangle";
  EXPECT_EQ(dst.At(1, 1), kDst) << c.name << " outside the rectangle";
  // An operation applied to whole 32-bit pixels would spoil the top byte: SRCINVERT of two opaque
  // pixels gives 0xFF ^ 0xFF = 0.
  EXPECT_EQ(dst.Raw(1, 0) >> 24, 0xFFu) << c.name << " writes opaque pixels";
}

// Expected colours are the operation's own formula applied to the three constants. MERGEPAINT, for
// one, is ~source | destination: 0x0F | 0x0F, 0xC3 | 0xAA and 0xAA | 0x33 give RGB(0x0F, 0xEB,
// 0xBB). The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    AllUsed, RopTest,
    ::testing::Values(RopCase{"SRCCOPY", SRCCOPY, kSrc}, RopCase{"SRCAND", SRCAND, kSrc& kDst},
                      RopCase{"SRCPAINT", SRCPAINT, kSrc | kDst}, RopCase{"SRCINVERT", SRCINVERT, kSrc ^ kDst},
                      RopCase{"SRCERASE", SRCERASE, Mask(kSrc & ~kDst)}, RopCase{"NOTSRCCOPY", NOTSRCCOPY, Mask(~kSrc)},
                      RopCase{"NOTSRCERASE", NOTSRCERASE, Mask(~(kSrc | kDst))},
                      RopCase{"MERGECOPY", MERGECOPY, kSrc& kPat},
                      RopCase{"MERGEPAINT", MERGEPAINT, Mask(~kSrc | kDst)}, RopCase{"PATCOPY", PATCOPY, kPat},
                      RopCase{"PATINVERT", PATINVERT, kPat ^ kDst},
                      RopCase{"PATPAINT", PATPAINT, Mask(kPat | ~kSrc | kDst)},
                      RopCase{"DSTINVERT", DSTINVERT, Mask(~kDst)}, RopCase{"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
                      RopCase{"WHITENESS", WHITENESS, RGB(255, 255, 255)}, RopCase{"DSTCOPY", 0x00AA0029, kDst}),
    [](const auto& info) { return std::string(info.param.name); });

// Three 2 x 2 corners are filled by different operations and the bottom left one is left alone, so
// a fill that strays over its rectangle changes a probed pixel.
TEST(PatBlt, FillsWithBrushOrConstant) {
  Canvas c = MakeCanvas(4, 4, kDst);
  c.dc->SelectBrush(Brush::CreateSolid(kPat));
  EXPECT_TRUE(c.dc->PatBlt(0, 0, 2, 2, PATCOPY));
  EXPECT_TRUE(c.dc->PatBlt(2, 2, 2, 2, DSTINVERT));
  EXPECT_TRUE(c.dc->PatBlt(2, 0, 2, 2, BLACKNESS));
  EXPECT_EQ(c.At(1, 1), kPat);
  EXPECT_EQ(c.At(3, 3), Mask(~kDst));
  EXPECT_EQ(c.At(3, 0), RGB(0, 0, 0));
  EXPECT_EQ(c.At(0, 3), kDst);
  // A null brush leaves pattern operations without effect.
  c.dc->SelectBrush(Brush::Stock(NULL_BRUSH));
  EXPECT_TRUE(c.dc->PatBlt(0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(c.At(1, 1), kPat);
}

// The vertical hatch repeats every 8 pixels with its line in the last column of the tile, hence
// red at x = 7 and 15. The gaps take the background colour.
TEST(PatBlt, HatchFollowsBrushOrigin) {
  Canvas c = MakeCanvas(16, 8, RGB(0, 0, 0));
  c.dc->SelectBrush(Brush::CreateHatch(HS_VERTICAL, RGB(255, 0, 0)));
  c.dc->SetBkColor(RGB(0, 0, 255));
  c.dc->PatBlt(0, 0, 16, 8, PATCOPY);
  EXPECT_EQ(c.At(7, 3), RGB(255, 0, 0));
  EXPECT_EQ(c.At(15, 0), RGB(255, 0, 0));
  EXPECT_EQ(c.At(6, 3), RGB(0, 0, 255));
  // With the origin at 1, x = 8 falls on tile column (8 - 1) % 8 = 7, the line, and x = 7 on
  // column 6, a gap. The second fill covers the whole canvas, so nothing of the first remains to
  // confuse the probes.
  c.dc->SetBrushOrg(1, 0);
  c.dc->PatBlt(0, 0, 16, 8, PATCOPY);
  EXPECT_EQ(c.At(8, 3), RGB(255, 0, 0));
  EXPECT_EQ(c.At(7, 3), RGB(0, 0, 255));
}

TEST(BitBlt, MaskedDrawingLeavesBackgroundWhereMaskIsWhite) {
  // The AND-mask / OR-picture pair: white mask keeps the background, black
  // mask shows the picture (whose transparent part is black).
  Canvas back = MakeCanvas(2, 1, {RGB(10, 20, 30), RGB(10, 20, 30)});
  Canvas mask = MakeCanvas(2, 1, {RGB(255, 255, 255), RGB(0, 0, 0)});
  Canvas pic = MakeCanvas(2, 1, {RGB(0, 0, 0), RGB(200, 100, 50)});
  // The AND has to come first. In the other order the black half of the mask would wipe out the
  // picture just drawn, and pixel 1 would end black.
  back.dc->BitBlt(0, 0, 2, 1, mask.dc.get(), 0, 0, SRCAND);
  back.dc->BitBlt(0, 0, 2, 1, pic.dc.get(), 0, 0, SRCPAINT);
  EXPECT_EQ(back.At(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(back.At(1, 0), RGB(200, 100, 50));
}

// Target pixel (x, y) reads source pixel (x - 1, y - 1), so the 2 x 2 source lands on (1, 1) to
// (2, 2). Target pixels with no source pixel behind them keep their colour, and the call still
// succeeds.
TEST(BitBlt, SourceOutsideItsBitmapLeavesDestination) {
  Canvas src = MakeCanvas(2, 2, RGB(9, 9, 9));
  Canvas dst = MakeCanvas(4, 4, RGB(1, 2, 3));
  ASSERT_TRUE(dst.dc->BitBlt(0, 0, 4, 4, src.dc.get(), -1, -1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(dst.At(1, 1), RGB(9, 9, 9));
  EXPECT_EQ(dst.At(2, 2), RGB(9, 9, 9));
  EXPECT_EQ(dst.At(3, 3), RGB(1, 2, 3));
}

// Copies in both directions, since a fixed walking order fails in one of them. Moving right turns
// 1 2 3 4 5 into 1 1 2 3 4; a walk from the left would smear the 1 as far as x = 4. Moving back
// left gives 1 2 3 4 4, where a walk from the right would smear the 4 down to x = 0.
TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  Canvas c = MakeCanvas(5, 1, {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0)});
  c.dc->BitBlt(1, 0, 4, 1, c.dc.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(1, 0), RGB(1, 0, 0));
  EXPECT_EQ(c.At(4, 0), RGB(4, 0, 0));
  c.dc->BitBlt(0, 0, 4, 1, c.dc.get(), 1, 0, SRCCOPY);
  EXPECT_EQ(c.At(0, 0), RGB(1, 0, 0));
  EXPECT_EQ(c.At(3, 0), RGB(4, 0, 0));
}

TEST(BitBlt, FailsWithoutSourceWhenTheOperationReadsIt) {
  Canvas c = MakeCanvas(2, 2);
  EXPECT_FALSE(c.dc->BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(c.dc->BitBlt(0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
  // Relies on no screen source being registered at this point, which leaves the screen DC without
  // a target to draw into.
  auto screen = DC::CreateScreen();
  EXPECT_FALSE(screen->PatBlt(0, 0, 1, 1, BLACKNESS));
}

// A source pixel turns white if it equals the source DC's background colour and black otherwise.
// The match is exact: (255, 0, 254) is one step of blue away and turns black.
TEST(MonoConversion, ColourToMonoByBackgroundColourOfTheSource) {
  Canvas src = MakeCanvas(3, 1, {RGB(255, 0, 255), RGB(0, 0, 0), RGB(255, 0, 254)});
  src.dc->SetBkColor(RGB(255, 0, 255));
  Canvas mask = MakeCanvas(3, 1, RGB(0, 0, 0), true);
  ASSERT_TRUE(mask.dc->BitBlt(0, 0, 3, 1, src.dc.get(), 0, 0, SRCCOPY));
  EXPECT_EQ(mask.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(mask.At(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(mask.At(2, 0), RGB(0, 0, 0));
}

TEST(MonoConversion, MonoToColourByTextAndBackgroundColoursOfTheDestination) {
  Canvas mask = MakeCanvas(2, 1, RGB(0, 0, 0), true);
  // Makes pixel 1 white while pixel 0 stays black, so that one copy shows both colour
  // substitutions.
  mask.bitmap->SetPixelAt(1, 0, 0xFFFFFFFFu);
  Canvas dst = MakeCanvas(2, 1, RGB(0xFF, 0xFF, 0xFF));
  dst.dc->SetTextColor(RGB(10, 20, 30));
  dst.dc->SetBkColor(RGB(200, 210, 220));
  ASSERT_TRUE(dst.dc->BitBlt(0, 0, 2, 1, mask.dc.get(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(dst.At(1, 0), RGB(200, 210, 220));
  // SRCAND with black text and white background: the usual mask step.
  Canvas back = MakeCanvas(2, 1, RGB(50, 60, 70));
  // These two colours keep the mask neutral: black ANDs to 0 and white leaves the pixel as it was.
  // Other colours would tint the kept background.
  back.dc->SetTextColor(RGB(0, 0, 0));
  back.dc->SetBkColor(RGB(255, 255, 255));
  back.dc->BitBlt(0, 0, 2, 1, mask.dc.get(), 0, 0, SRCAND);
  EXPECT_EQ(back.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(back.At(1, 0), RGB(50, 60, 70));
}

TEST(MonoConversion, BrushOnMonoTargetIsBlackOrWhite) {
  Canvas m = MakeCanvas(2, 1, RGB(0, 0, 0), true);
  // The temporary brush lives until the end of the statement, which is long enough for the raw
  // pointer handed to the call.
  m.dc->FillRect(RECT{0, 0, 1, 1}, Brush::CreateSolid(RGB(200, 200, 200)).get());
  m.dc->FillRect(RECT{1, 0, 2, 1}, Brush::CreateSolid(RGB(60, 60, 60)).get());
  EXPECT_EQ(m.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(m.At(1, 0), RGB(0, 0, 0));
}

// A bitmap compatible with a memory DC follows the bitmap selected in it, so it is monochrome
// until a colour bitmap has been selected. The usual way to a colour bitmap is therefore to ask
// the screen DC.
TEST(MemoryDC, StartsWithOneByOneMonoBitmap) {
  auto dc = DC::CreateMemory();
  ASSERT_TRUE(dc->GetTarget());
  EXPECT_TRUE(dc->GetTarget()->IsMono());
  EXPECT_EQ(dc->GetTarget()->Width(), 1);
  auto mono = dc->CreateCompatibleBitmap(8, 8);
  EXPECT_TRUE(mono->IsMono());
  auto screen = DC::CreateScreen();
  auto colour = screen->CreateCompatibleBitmap(8, 8);
  EXPECT_FALSE(colour->IsMono());
  auto old = dc->SelectBitmap(colour);
  EXPECT_TRUE(old && old->IsMono());
  EXPECT_FALSE(dc->CreateCompatibleBitmap(2, 2)->IsMono());
  EXPECT_EQ(screen->GetDeviceCaps(BITSPIXEL), 32);
  EXPECT_EQ(screen->GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(screen->GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
}

}  // namespace

namespace {

// A canvas of distinct pixels.
Canvas PatternCanvas(int w, int h, uint32_t seed, bool mono = false) {
  Canvas c = MakeCanvas(w, h, RGB(0, 0, 0), mono);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Depends on position and seed alone, so two canvases made with the same arguments start out
      // identical. The unsigned products wrap, which is well defined.
      const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed;
      c.bitmap->SetPixelAt(x, y, mono ? ((v >> 7) & 1 ? 0xFFFFFFFFu : 0xFF000000u) : PixelFromColor(v & 0xFFFFFF));
    }
  return c;
}

}  // namespace

TEST(CopyRects, DrawsAsOneBitBltPerRectangle) {
  // Rectangles inside, across the edges of and outside the source, single
  // pixels, and an empty and a reversed one, which draw nothing.
  const std::vector<RECT> rects = {{0, 0, 5, 3},     {7, 2, 8, 3}, {10, 9, 30, 12}, {-4, 5, 3, 9}, {2, 11, 9, 20},
                                   {40, 40, 50, 50}, {6, 6, 6, 9}, {9, 4, 5, 8},    {3, 3, 4, 4},  {0, 13, 18, 14}};
  struct Case {
    const char* name;
    bool clipped, sameBitmap, monoTarget;
  } cases[] = {
      {"plain", false, false, false},
      {"clipped with a moved origin", true, false, false},
      {"within one bitmap", false, true, false},
      {"onto a monochrome bitmap", true, false, true},
  };
  // Draws the list twice, with a loop of BitBlt on one canvas and a single CopyRects on the other,
  // and requires the same stored pixels. Both targets share a seed, so any difference comes from
  // the drawing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas src = PatternCanvas(18, 14, 0xC0FFEE);
    Canvas one = PatternCanvas(24, 20, 0x5EED, c.monoTarget), many = PatternCanvas(24, 20, 0x5EED, c.monoTarget);
    for (Canvas* target : {&one, &many}) {
      if (!c.clipped) continue;
      // The origin is moved first because clip rectangles are in logical units: the excluded (4,
      // 4)-(9, 15) becomes (7, 2)-(12, 13) on the bitmap.
      target->dc->SetViewportOrg(3, -2);
      target->dc->ExcludeClipRect(4, 4, 9, 15);
      target->dc->IntersectClipRect(-1, 1, 19, 17);
    }
    // Within one bitmap each target reads from itself, so the order of the list matters: the first
    // rectangle writes (3, 3), which the ninth then reads. CopyRects must give what copying in
    // list order gives.
    const DC* fromOne = c.sameBitmap ? one.dc.get() : src.dc.get();
    const DC* fromMany = c.sameBitmap ? many.dc.get() : src.dc.get();
    for (const RECT& r : rects)
      if (r.right > r.left && r.bottom > r.top)
        one.dc->BitBlt(r.left + 2, r.top + 1, r.right - r.left, r.bottom - r.top, fromOne, r.left, r.top, SRCCOPY);
    EXPECT_TRUE(many.dc->CopyRects(rects, fromMany, 2, 1));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(many.Raw(x, y), one.Raw(x, y)) << "at " << x << ", " << y;
  }
}
