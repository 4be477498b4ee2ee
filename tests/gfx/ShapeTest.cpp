#include <gtest/gtest.h>

#include "GfxTestUtil.h"

namespace {

constexpr COLORREF kW = RGB(255, 255, 255), kK = RGB(0, 0, 0), kR = RGB(255, 0, 0), kB = RGB(0, 0, 255);

TEST(Shapes, RectangleWithPenAndBrush) {
  Canvas c = MakeCanvas(8, 8, kW);
  c.dc->SelectPen(Pen::Create(PS_SOLID, 1, kR));
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->Rectangle(1, 1, 6, 5);
  EXPECT_EQ(c.At(1, 1), kR);
  EXPECT_EQ(c.At(5, 4), kR);
  EXPECT_EQ(c.At(6, 4), kW);
  EXPECT_EQ(c.At(2, 2), kB);
  EXPECT_EQ(CountColor(c, RECT{0, 0, 8, 8}, kB), 3 * 2);
  EXPECT_EQ(CountColor(c, RECT{0, 0, 8, 8}, kR), 5 * 4 - 3 * 2);
}

TEST(Shapes, NullPenRectangleIsOnePixelSmaller) {
  Canvas c = MakeCanvas(8, 8, kW);
  c.dc->SelectPen(Pen::Stock(NULL_PEN));
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->Rectangle(0, 0, 4, 4);
  EXPECT_EQ(CountColor(c, RECT{0, 0, 8, 8}, kB), 9);
  // A null brush draws the outline only.
  Canvas d = MakeCanvas(8, 8, kW);
  d.dc->SelectBrush(Brush::Stock(NULL_BRUSH));
  d.dc->Rectangle(0, 0, 4, 4);
  EXPECT_EQ(CountColor(d, RECT{0, 0, 8, 8}, kK), 12);
}

TEST(Shapes, WidePenRectangleFrame) {
  Canvas c = MakeCanvas(12, 12, kW);
  c.dc->SelectPen(Pen::Create(PS_INSIDEFRAME, 3, kR));
  c.dc->SelectBrush(Brush::Stock(NULL_BRUSH));
  c.dc->Rectangle(1, 1, 11, 11);
  EXPECT_EQ(c.At(1, 1), kR);
  EXPECT_EQ(c.At(3, 5), kR);
  EXPECT_EQ(c.At(4, 5), kW);
  EXPECT_EQ(c.At(10, 10), kR);
  EXPECT_EQ(c.At(11, 11), kW);
}

TEST(Shapes, FrameFillInvert) {
  Canvas c = MakeCanvas(6, 6, kW);
  auto red = Brush::CreateSolid(kR);
  c.dc->FrameRect(RECT{0, 0, 6, 6}, red.get());
  EXPECT_EQ(CountColor(c, RECT{0, 0, 6, 6}, kR), 20);
  c.dc->FillRect(RECT{2, 2, 4, 4}, red.get());
  EXPECT_EQ(c.At(2, 2), kR);
  c.dc->InvertRect(RECT{0, 0, 6, 6});
  EXPECT_EQ(c.At(2, 2), RGB(0, 255, 255));
  EXPECT_EQ(c.At(1, 1), kK);
  // FillRect copies the brush whatever the binary raster operation.
  c.dc->SetROP2(R2_XORPEN);
  c.dc->FillRect(RECT{1, 1, 2, 2}, red.get());
  EXPECT_EQ(c.At(1, 1), kR);
}

TEST(Shapes, LinesLeaveOutTheLastPixelAndXorTwiceErases) {
  Canvas c = MakeCanvas(10, 10, kW);
  c.dc->MoveTo(1, 1);
  c.dc->LineTo(6, 1);
  EXPECT_EQ(CountColor(c, RECT{0, 0, 10, 10}, kK), 5);
  EXPECT_EQ(c.At(6, 1), kW);
  EXPECT_EQ(c.dc->GetCurrentPosition(), (POINT{6, 1}));
  c.dc->MoveTo(0, 0);
  c.dc->LineTo(5, 5);
  EXPECT_EQ(c.At(4, 4), kK);
  EXPECT_EQ(c.At(5, 5), kW);
  // Matching lines: drawn with XOR twice, the picture comes back.
  Canvas x = MakeCanvas(10, 10, RGB(10, 20, 30));
  x.dc->SelectPen(Pen::Create(PS_SOLID, 2, RGB(255, 0, 255)));
  x.dc->SetROP2(R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    x.dc->MoveTo(1, 8);
    x.dc->LineTo(8, 2);
    if (pass == 0) {
      EXPECT_LT(CountColor(x, RECT{0, 0, 10, 10}, RGB(10, 20, 30)), 100 - 10);
    }
  }
  EXPECT_EQ(CountColor(x, RECT{0, 0, 10, 10}, RGB(10, 20, 30)), 100);
}

TEST(Shapes, EllipseRoundRectPolygon) {
  Canvas c = MakeCanvas(20, 20, kW);
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->Ellipse(0, 0, 20, 20);
  EXPECT_EQ(c.At(0, 0), kW);
  EXPECT_EQ(c.At(10, 10), kB);
  EXPECT_EQ(c.At(0, 10), kK);
  EXPECT_EQ(c.At(19, 10), kK);
  Canvas r = MakeCanvas(20, 20, kW);
  r.dc->SelectBrush(Brush::CreateSolid(kB));
  r.dc->RoundRect(0, 0, 20, 20, 10, 10);
  EXPECT_EQ(r.At(0, 0), kW);
  EXPECT_EQ(r.At(0, 10), kK);
  EXPECT_EQ(r.At(10, 10), kB);
  Canvas p = MakeCanvas(20, 20, kW);
  p.dc->SelectBrush(Brush::CreateSolid(kB));
  p.dc->SelectPen(Pen::Stock(NULL_PEN));
  POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  p.dc->Polygon(tri);
  EXPECT_EQ(p.At(2, 2), kB);
  EXPECT_EQ(p.At(17, 17), kW);
}

TEST(Shapes, HatchGapsFollowBackgroundMode) {
  Canvas c = MakeCanvas(8, 8, RGB(0, 255, 0));
  c.dc->SelectPen(Pen::Stock(NULL_PEN));
  c.dc->SelectBrush(Brush::CreateHatch(HS_HORIZONTAL, kR));
  c.dc->SetBkMode(TRANSPARENT);
  c.dc->Rectangle(0, 0, 9, 9);
  EXPECT_EQ(c.At(0, 7), kR);
  EXPECT_EQ(c.At(0, 6), RGB(0, 255, 0));
  c.dc->SetBkMode(OPAQUE);
  c.dc->SetBkColor(kB);
  c.dc->Rectangle(0, 0, 9, 9);
  EXPECT_EQ(c.At(0, 6), kB);
}

TEST(Shapes, DrawingIsClipped) {
  Canvas c = MakeCanvas(10, 10, kW);
  c.dc->IntersectClipRect(0, 0, 5, 10);
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->Rectangle(0, 0, 10, 10);
  c.dc->MoveTo(0, 5);
  c.dc->LineTo(10, 5);
  EXPECT_EQ(CountColor(c, RECT{5, 0, 10, 10}, kW), 50);
  EXPECT_EQ(c.At(4, 4), kB);
}

}  // namespace

namespace {

TEST(Shapes, FarAwayAndHugeCoordinatesAreHarmless) {
  Canvas c = MakeCanvas(16, 16, kW);
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->SelectPen(Pen::Create(PS_SOLID, 5, kR));
  c.dc->Ellipse(INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX);
  EXPECT_EQ(c.At(8, 8), kB);
  c.dc->RoundRect(-2000000000, 8, 2000000000, 2000000000, 2000000000, 40);
  c.dc->MoveTo(INT32_MIN, 0);
  c.dc->LineTo(INT32_MAX, 15);
  POINT far[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}};
  c.dc->Polygon(far);
  c.dc->SetWindowOrg(INT32_MIN, INT32_MIN);
  c.dc->Rectangle(0, 0, INT32_MAX, INT32_MAX);
  Canvas src = MakeCanvas(4, 4, kR);
  EXPECT_TRUE(c.dc->BitBlt(INT32_MAX - 2, 0, INT32_MAX, 4, src.dc.get(), INT32_MIN, 0, SRCCOPY));
  c.dc->SetWindowOrg(0, 0);
  EXPECT_TRUE(c.dc->StretchBlt(0, 0, INT32_MAX, -INT32_MAX, src.dc.get(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(c.dc->StretchBlt(0, 0, 4, 4, src.dc.get(), 0, 0, INT32_MAX, 4, SRCCOPY));
  RECT r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  c.dc->DrawText(u"x", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  r = RECT{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX};
  c.dc->DrawText(u"a b c d e f", &r, DT_WORDBREAK);
  c.dc->TextOut(INT32_MAX, INT32_MIN, u"far");
}

}  // namespace
