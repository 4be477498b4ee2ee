/*
 * Checks how fonts are chosen, how text is measured and where it lands when drawn. The font tests
 * create a Font and read its family name, metrics and text widths. The layout tests let DrawText
 * measure with DT_CALCRECT and compare the rectangle with the extents and metrics of the same
 * device context. The drawing tests paint on a white canvas, then find the result through Ink, At
 * or CountColor. Glyphs leave small gaps inside their cells, so the ink position checks allow a
 * few pixels of slack.
 */
#include <gtest/gtest.h>

#include "GfxTestUtil.h"

namespace {

constexpr COLORREF kTextWhite = RGB(255, 255, 255);

// Bounding box of the pixels that differ from the background.
RECT Ink(const Canvas& c, COLORREF background = kTextWhite) {
  // Starts inverted so that the first differing pixel sets all four edges. A canvas without ink
  // returns it unchanged, with left greater than right, which callers can test for.
  RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < c.bitmap->Height(); ++y)
    for (int x = 0; x < c.bitmap->Width(); ++x)
      if (c.At(x, y) != background) {
        r.left = std::min(r.left, LONG(x));
        r.top = std::min(r.top, LONG(y));
        // Right and bottom are exclusive: a single pixel at x = 4 gives left 4 and right 5.
        r.right = std::max(r.right, LONG(x + 1));
        r.bottom = std::max(r.bottom, LONG(y + 1));
      }
  return r;
}

// Transparent mode keeps the text cell unpainted, so Ink sees glyph pixels and underlines only. In
// opaque mode a background colour other than white would count as ink too.
Canvas TextCanvas(int w, int h, std::shared_ptr<Font> font) {
  Canvas c = MakeCanvas(w, h, kTextWhite);
  c.dc->SelectFont(std::move(font));
  c.dc->SetBkMode(TRANSPARENT);
  return c;
}

// One font request and the family it must resolve to. The pitch and family bits decide the outcome
// when the face name is unknown: the same nonexistent name gives a serif face with FF_ROMAN and a
// monospaced one with FIXED_PITCH.
struct FaceCase {
  const char16_t* face;
  BYTE pitchAndFamily;
  const char* family;
};

class FontFaces : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FontFaces, PinnedFamilies) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfPitchAndFamily = GetParam().pitchAndFamily;
  std::u16string face = GetParam().face;
  // The copy writes no terminator; the zeroed LOGFONTW supplies it, so a face name must stay
  // shorter than the lfFaceName array.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  auto font = Font::Create(lf);
  EXPECT_EQ(font->FamilyName(), GetParam().family);
}

INSTANTIATE_TEST_SUITE_P(Names, FontFaces,
                         ::testing::Values(FaceCase{u"Arial", 0, "Liberation Sans"},
                                           FaceCase{u"times new roman", 0, "Liberation Serif"},
                                           FaceCase{u"Courier New", 0, "Liberation Mono"},
                                           FaceCase{u"MS Sans Serif", 0, "DejaVu Sans"},
                                           FaceCase{u"Nonexistent Face", FF_ROMAN, "Liberation Serif"},
                                           FaceCase{u"Nonexistent Face", FIXED_PITCH, "Liberation Mono"},
                                           FaceCase{u"", 0, "Liberation Sans"}));

TEST(FontMetrics, HeightsFollowLogFont) {
  auto chars = Font::Create(u"Arial", -12);
  const TEXTMETRICW& tm = chars->Metrics();
  // A negative height asks for the character height, without internal leading. For -12 the cell
  // may be 13 to 15 pixels, leaving 1 to 3 for the leading.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 13);
  EXPECT_LE(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12);
  EXPECT_GT(tm.tmAveCharWidth, 3);
  EXPECT_LT(tm.tmAveCharWidth, 9);
  // A positive height is the whole cell, so it must come back exactly.
  auto cell = Font::Create(u"Times New Roman", 20);
  EXPECT_EQ(cell->Metrics().tmHeight, 20);
  auto bold = Font::Create(u"Arial", -12, FW_BOLD);
  EXPECT_GT(bold->MeasureText(u"Hello world").cx, chars->MeasureText(u"Hello world").cx);
  EXPECT_EQ(bold->Metrics().tmWeight, FW_BOLD);
}

// This face comes in fixed steps instead of scaling: requests of 11 and 12 share the 13 pixel
// cell, and 13 already jumps to 16.
TEST(FontMetrics, FixedSizesOfTheDialogFace) {
  auto a = Font::Create(u"MS Sans Serif", -11);
  auto b = Font::Create(u"MS Sans Serif", -12);
  auto c = Font::Create(u"MS Sans Serif", -13);
  EXPECT_EQ(a->Metrics().tmHeight, 13);
  EXPECT_EQ(b->Metrics().tmHeight, 13);
  EXPECT_EQ(c->Metrics().tmHeight, 16);
  EXPECT_EQ(Font::Stock(DEFAULT_GUI_FONT)->Metrics().tmHeight, 13);
}

TEST(FontMetrics, MonospacedAndAdditiveWidths) {
  auto mono = Font::Create(u"Courier New", -13);
  EXPECT_EQ(mono->MeasureText(u"iiii").cx, mono->MeasureText(u"WWWW").cx);
  auto sans = Font::Create(u"Arial", -16);
  int ab = sans->MeasureText(u"ab").cx;
  // One pixel of slack, because the sum of two separately measured widths may round differently
  // from the pair.
  EXPECT_NEAR(ab, sans->MeasureText(u"a").cx + sans->MeasureText(u"b").cx, 1);
  EXPECT_LT(sans->MeasureText(u"iii").cx, sans->MeasureText(u"WWW").cx);
  EXPECT_EQ(sans->MeasureText(u"").cx, 0);
}

TEST(DrawText, CalcRectSingleAndWrapped) {
  Canvas c = TextCanvas(10, 10, Font::Create(u"Arial", -14));
  TEXTMETRICW tm;
  ASSERT_TRUE(c.dc->GetTextMetrics(&tm));
  SIZE one = c.dc->GetTextExtent(u"one two three");
  // The origin is not zero, to show that measuring keeps left and top and moves only right and
  // bottom.
  RECT r{5, 5, 1000, 5};
  EXPECT_EQ(c.dc->DrawText(u"one two three", &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(r, (RECT{5, 5, 5 + one.cx, 5 + tm.tmHeight}));

  // Width for "one two" only: three wraps to a second line.
  int w = c.dc->GetTextExtent(u"one two").cx;
  // Two spare pixels let "one two" fit but not "three". The result must shrink back to w, so the
  // space at the break does not count towards the width.
  r = RECT{0, 0, w + 2, 0};
  EXPECT_EQ(c.dc->DrawText(u"one two three", &r, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(r.bottom, 2 * tm.tmHeight);
  EXPECT_EQ(r.right, w);
  // A word wider than the rectangle keeps its own line and widens the result.
  int wide = c.dc->GetTextExtent(u"extraordinarily").cx;
  r = RECT{0, 0, 20, 0};
  // At 20 pixels wide each of the three words gets its own line, and right grows from 20 to the
  // width of the long word.
  EXPECT_EQ(c.dc->DrawText(u"a extraordinarily b", &r, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(r.right, wide);
  // Explicit line breaks, with and without word breaking.
  r = RECT{0, 0, 500, 0};
  // The "\r\n" pair counts as one break and the lone "\n" as another, giving three lines.
  EXPECT_EQ(c.dc->DrawText(u"first\r\nsecond\nthird", &r, DT_CALCRECT), 3 * tm.tmHeight);
  r = RECT{0, 0, 500, 0};
  EXPECT_EQ(c.dc->DrawText(u"first\r\nsecond", &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  r = RECT{0, 0, 500, 0};
  // Empty text has no lines: the height is 0 and right collapses from 500 to the left edge.
  EXPECT_EQ(c.dc->DrawText(u"", &r, DT_CALCRECT), 0);
  EXPECT_EQ(r.right, 0);
}

TEST(DrawText, PrefixHandling) {
  Canvas c = TextCanvas(10, 10, Font::Create(u"Arial", -14));
  RECT r{0, 0, 500, 0};
  c.dc->DrawText(u"&File", &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.right, c.dc->GetTextExtent(u"File").cx);
  r = RECT{0, 0, 500, 0};
  c.dc->DrawText(u"&File", &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.right, c.dc->GetTextExtent(u"&File").cx);
  r = RECT{0, 0, 500, 0};
  // A doubled ampersand stands for one literal ampersand and underlines nothing.
  c.dc->DrawText(u"A&&B", &r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.right, c.dc->GetTextExtent(u"A&B").cx);
  // The prefixed character is underlined: ink reaches below the plain text.
  Canvas plain = TextCanvas(60, 30, Font::Create(u"Arial", -14));
  Canvas under = TextCanvas(60, 30, Font::Create(u"Arial", -14));
  RECT box{0, 0, 60, 30};
  // None of the letters in "ace" has a descender, so lower ink on the other canvas can only be the
  // underline.
  plain.dc->DrawText(u"ace", &box, DT_SINGLELINE | DT_NOPREFIX);
  under.dc->DrawText(u"&ace", &box, DT_SINGLELINE);
  EXPECT_GT(Ink(under).bottom, Ink(plain).bottom);
}

struct AlignCase {
  const char* name;
  UINT format;
  int centreX, centreY;  // expected ink centre in a 200 x 60 rectangle, -1: not checked
  bool left, top;        // ink at the left / top edge
};

class DrawTextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(DrawTextAlign, InkPosition) {
  const AlignCase& a = GetParam();
  Canvas c = TextCanvas(200, 60, Font::Create(u"Arial", -16));
  c.dc->SetTextColor(RGB(0, 0, 0));
  RECT r{0, 0, 200, 60};
  EXPECT_GT(c.dc->DrawText(u"HHHH", &r, a.format), 0);
  RECT ink = Ink(c);
  // Stops here if nothing was drawn; the centres below would otherwise be computed from Ink's
  // inverted start values.
  ASSERT_LT(ink.left, ink.right) << a.name;
  if (a.centreX >= 0) {
    EXPECT_NEAR((ink.left + ink.right) / 2, a.centreX, 3) << a.name;
  }
  if (a.centreY >= 0) {
    EXPECT_NEAR((ink.top + ink.bottom) / 2, a.centreY, 3) << a.name;
  }
  // The slack covers the blank columns beside the glyph, and at the top the blank rows above the
  // capitals.
  if (a.left) {
    EXPECT_LE(ink.left, 3) << a.name;
  }
  if (a.top) {
    EXPECT_LE(ink.top, 6) << a.name;
  }
  // Right alignment has no field in AlignCase and is read from the format bits. Ink's right edge
  // is exclusive, so 200 would mean ink in the last column.
  if (a.format & DT_RIGHT) {
    EXPECT_GE(ink.right, 196) << a.name;
  }
}

// The names become part of the test names, so they must be unique and purely alphanumeric. In the
// Bottom case the capitals centre near 51, not at the edge, because the descent lies empty beneath
// them.
INSTANTIATE_TEST_SUITE_P(Formats, DrawTextAlign,
                         ::testing::Values(AlignCase{"LeftTop", DT_LEFT | DT_SINGLELINE, -1, -1, true, true},
                                           AlignCase{"Center", DT_CENTER | DT_SINGLELINE, 100, -1, false, true},
                                           AlignCase{"Right", DT_RIGHT | DT_SINGLELINE, -1, -1, false, true},
                                           AlignCase{"VCenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE, 100, 30, false,
                                                     false},
                                           AlignCase{"Bottom", DT_BOTTOM | DT_SINGLELINE, -1, 51, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
  Canvas c = TextCanvas(100, 40, Font::Create(u"Arial", -20));
  RECT r{0, 0, 30, 40};
  c.dc->DrawText(u"WWWWWW", &r, DT_SINGLELINE);
  EXPECT_LE(Ink(c).right, 30);
  // A fresh canvas, so that ink from the clipped drawing is not measured again.
  Canvas d = TextCanvas(100, 40, Font::Create(u"Arial", -20));
  d.dc->DrawText(u"WWWWWW", &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink(d).right, 30);
}

TEST(TextOut, OpaqueBackgroundAndTextColour) {
  // Built with MakeCanvas because TextCanvas would switch to transparent mode, and this test
  // relies on the default opaque background.
  Canvas c = MakeCanvas(100, 30, kTextWhite);
  c.dc->SelectFont(Font::Create(u"Arial", -14));
  c.dc->SetBkColor(RGB(0, 0, 255));
  c.dc->SetTextColor(RGB(255, 0, 0));
  ASSERT_TRUE(c.dc->TextOut(10, 5, u"Hi"));
  SIZE ext = c.dc->GetTextExtent(u"Hi");
  TEXTMETRICW tm;
  c.dc->GetTextMetrics(&tm);
  // The cell is filled with the background colour, text pixels are red-ish.
  EXPECT_EQ(c.At(10, 5), RGB(0, 0, 255));
  // The last pixel inside the cell; the next check looks one column further, which must still be
  // white.
  EXPECT_EQ(c.At(10 + ext.cx - 1, 5 + tm.tmHeight - 1), RGB(0, 0, 255));
  EXPECT_EQ(c.At(10 + ext.cx, 5), kTextWhite);
  EXPECT_EQ(c.At(9, 5), kTextWhite);
  EXPECT_GT(CountColor(c, RECT{10, 5, 10 + ext.cx, 5 + tm.tmHeight}, RGB(255, 0, 0)), 5);
  // Baseline alignment puts the cell top at y - ascent.
  Canvas b = TextCanvas(100, 40, Font::Create(u"Arial", -14));
  // The y passed to TextOut now means the baseline. "H" stands on it without a descender, so its
  // exclusive ink bottom falls at about 30.
  b.dc->SetTextAlign(TA_BASELINE);
  b.dc->TextOut(0, 30, u"H");
  EXPECT_NEAR(Ink(b).bottom, 30, 1);
}

TEST(TextOut, MonoTargetGetsPlainPixels) {
  Canvas m = MakeCanvas(60, 30, RGB(255, 255, 255), true);
  m.dc->SelectFont(Font::Create(u"Arial", -16));
  m.dc->SetBkMode(TRANSPARENT);
  m.dc->TextOut(2, 2, u"Mask");
  int black = CountColor(m, RECT{0, 0, 60, 30}, RGB(0, 0, 0));
  EXPECT_GT(black, 10);
  // Black and white together must account for all 1800 pixels, so no blended edge colours remain.
  EXPECT_EQ(black + CountColor(m, RECT{0, 0, 60, 30}, RGB(255, 255, 255)), 60 * 30);
}

}  // namespace
