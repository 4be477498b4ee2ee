/*
 * Checks the pixels drawn by outlines, fills, lines and hatches. Tables of cases hold a shape with
 * its pen and brush, and ExpectPixels compares the canvas with single probes and with counts of a
 * colour over an area. The counts catch stray or missing pixels that a probe would pass over. The
 * last test feeds in coordinates at the limits of 32 bits, where for many calls the point is just
 * that they return.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GfxTestUtil.h"

namespace {

constexpr COLORREF kW = RGB(255, 255, 255), kK = RGB(0, 0, 0), kR = RGB(255, 0, 0), kB = RGB(0, 0, 255);

// A pixel and the colour it must have.
struct Probe {
  int x, y;
  COLORREF colour;
};
// How many pixels of a colour an area must hold.
struct Tally {
  RECT area;
  COLORREF colour;
  int count;
};

// Uses EXPECT throughout, so one run lists every wrong probe and count of a case.
void ExpectPixels(const Canvas& c, const std::vector<Probe>& probes, const std::vector<Tally>& tallies = {}) {
  for (const Probe& p : probes) EXPECT_EQ(c.At(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  for (const Tally& t : tallies)
    EXPECT_EQ(CountColor(c, t.area, t.colour), t.count)
        << "in " << t.area.left << ", " << t.area.top << ", " << t.area.right << ", " << t.area.bottom;
}

// Rectangles drawn with the pen and brush of a case (none: the DC's own, a
// black pen and a white brush) on a white square.
TEST(Shapes, Rectangles) {
  // A null pen or brush pointer leaves the DC's own in place, which is not the same as the stock
  // null pen or brush, which draws nothing.
  struct Case {
    const char* what;
    int side;
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    RECT rect;
    std::vector<Probe> probes;
    std::vector<Tally> tallies;
  };
  // Right and bottom are exclusive. (1, 1)-(6, 5) covers 5 x 4 = 20 pixels, of which 3 x 2 = 6 are
  // filled and 14 are outline. With a null pen (0, 0)-(4, 4) fills 3 x 3 = 9, and with a null
  // brush its outline is 16 - 4 = 12. The inside-frame pen grows inwards: from x = 1 it covers 1
  // to 3, and 4 is still white.
  const Case cases[] = {
      {"pen and brush",
       8,
       Pen::Create(PS_SOLID, 1, kR),
       Brush::CreateSolid(kB),
       RECT{1, 1, 6, 5},
       {{1, 1, kR}, {5, 4, kR}, {6, 4, kW}, {2, 2, kB}},
       {{RECT{0, 0, 8, 8}, kB, 3 * 2}, {RECT{0, 0, 8, 8}, kR, 5 * 4 - 3 * 2}}},
      // A null pen leaves a rectangle one pixel smaller.
      {"null pen", 8, Pen::Stock(NULL_PEN), Brush::CreateSolid(kB), RECT{0, 0, 4, 4}, {}, {{RECT{0, 0, 8, 8}, kB, 9}}},
      // A null brush draws the outline only.
      {"null brush", 8, nullptr, Brush::Stock(NULL_BRUSH), RECT{0, 0, 4, 4}, {}, {{RECT{0, 0, 8, 8}, kK, 12}}},
      {"wide pen inside the frame",
       12,
       Pen::Create(PS_INSIDEFRAME, 3, kR),
       Brush::Stock(NULL_BRUSH),
       RECT{1, 1, 11, 11},
       {{1, 1, kR}, {3, 5, kR}, {4, 5, kW}, {10, 10, kR}, {11, 11, kW}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas = MakeCanvas(c.side, c.side, kW);
    if (c.pen) canvas.dc->SelectPen(c.pen);
    if (c.brush) canvas.dc->SelectBrush(c.brush);
    canvas.dc->Rectangle(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    ExpectPixels(canvas, c.probes, c.tallies);
  }
}

TEST(Shapes, FrameFillInvert) {
  Canvas c = MakeCanvas(6, 6, kW);
  auto red = Brush::CreateSolid(kR);
  c.dc->FrameRect(RECT{0, 0, 6, 6}, red.get());
  // A frame one pixel wide: 6 x 6 less the 4 x 4 inside is 36 - 16 = 20.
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
  // Draws x = 1 to 5 and leaves the end point out, yet the current position moves to it, so a
  // following LineTo would start there without drawing a pixel twice.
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
  // XOR with the same pen restores a pixel: red 10 becomes 245 and then 10 again. The check in the
  // first pass asks for more than 10 changed pixels, since a line that drew nothing would pass the
  // final count too.
  for (int pass = 0; pass < 2; ++pass) {
    x.dc->MoveTo(1, 8);
    x.dc->LineTo(8, 2);
    if (pass == 0) {
      EXPECT_LT(CountColor(x, RECT{0, 0, 10, 10}, RGB(10, 20, 30)), 100 - 10);
    }
  }
  EXPECT_EQ(CountColor(x, RECT{0, 0, 10, 10}, RGB(10, 20, 30)), 100);
}

// Shapes filled with a blue brush on a white square, outlined by the DC's
// black pen unless a case takes it away.
TEST(Shapes, EllipseRoundRectPolygon) {
  struct Case {
    const char* what;
    bool nullPen;
    std::function<void(DC&)> draw;
    std::vector<Probe> probes;
  };
  // The ellipse's outline reaches x = 0 and x = 19, as the right edge 20 is exclusive. The slanted
  // side of the triangle runs along x + y = 20, so (2, 2) is inside and (17, 17) outside.
  const Case cases[] = {
      {"ellipse",
       false,
       [](DC& dc) { dc.Ellipse(0, 0, 20, 20); },
       {{0, 0, kW}, {10, 10, kB}, {0, 10, kK}, {19, 10, kK}}},
      {"round rectangle",
       false,
       [](DC& dc) { dc.RoundRect(0, 0, 20, 20, 10, 10); },
       {{0, 0, kW}, {0, 10, kK}, {10, 10, kB}}},
      {"polygon without a pen",
       true,
       [](DC& dc) {
         const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
         dc.Polygon(tri);
       },
       {{2, 2, kB}, {17, 17, kW}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas = MakeCanvas(20, 20, kW);
    canvas.dc->SelectBrush(Brush::CreateSolid(kB));
    if (c.nullPen) canvas.dc->SelectPen(Pen::Stock(NULL_PEN));
    c.draw(*canvas.dc);
    ExpectPixels(canvas, c.probes);
  }
}

TEST(Shapes, HatchGapsFollowBackgroundMode) {
  Canvas c = MakeCanvas(8, 8, RGB(0, 255, 0));
  c.dc->SelectPen(Pen::Stock(NULL_PEN));
  c.dc->SelectBrush(Brush::CreateHatch(HS_HORIZONTAL, kR));
  c.dc->SetBkMode(TRANSPARENT);
  // Without a pen the rectangle fills one pixel less each way, so 9 is needed to cover the 8 x 8
  // canvas. The hatch line is row 7; row 6 is a gap, which shows the canvas in TRANSPARENT mode
  // and the background colour in OPAQUE mode.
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
  // Both the rectangle and the line run on past x = 5, so the 5 x 10 pixels to the right of the
  // clip must all still be white.
  EXPECT_EQ(CountColor(c, RECT{5, 0, 10, 10}, kW), 50);
  EXPECT_EQ(c.At(4, 4), kB);
}

}  // namespace

namespace {

TEST(Shapes, FarAwayAndHugeCoordinatesAreHarmless) {
  Canvas c = MakeCanvas(16, 16, kW);
  c.dc->SelectBrush(Brush::CreateSolid(kB));
  c.dc->SelectPen(Pen::Create(PS_SOLID, 5, kR));
  // The width is 4294967294, twice what a signed 32-bit value can hold, so sizes and centres need
  // wider arithmetic. The centre lies near (0, 0), which puts the whole canvas inside.
  c.dc->Ellipse(INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX);
  EXPECT_EQ(c.At(8, 8), kB);
  c.dc->RoundRect(-2000000000, 8, 2000000000, 2000000000, 2000000000, 40);
  c.dc->MoveTo(INT32_MIN, 0);
  c.dc->LineTo(INT32_MAX, 15);
  POINT far[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}};
  c.dc->Polygon(far);
  // Mapping logical 0 now gives 0 - INT32_MIN = 2147483648, one more than INT32_MAX, so the origin
  // shift can overflow as well.
  c.dc->SetWindowOrg(INT32_MIN, INT32_MIN);
  c.dc->Rectangle(0, 0, INT32_MAX, INT32_MAX);
  Canvas src = MakeCanvas(4, 4, kR);
  // Nothing of this copy reaches the canvas, and that counts as success.
  EXPECT_TRUE(c.dc->BitBlt(INT32_MAX - 2, 0, INT32_MAX, 4, src.dc.get(), INT32_MIN, 0, SRCCOPY));
  c.dc->SetWindowOrg(0, 0);
  // A huge target is clipped and succeeds, while the huge source rectangle in the next call is
  // refused.
  EXPECT_TRUE(c.dc->StretchBlt(0, 0, INT32_MAX, -INT32_MAX, src.dc.get(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(c.dc->StretchBlt(0, 0, 4, 4, src.dc.get(), 0, 0, INT32_MAX, 4, SRCCOPY));
  RECT r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  c.dc->DrawText(u"x", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  r = RECT{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX};
  c.dc->DrawText(u"a b c d e f", &r, DT_WORDBREAK);
  c.dc->TextOut(INT32_MAX, INT32_MIN, u"far");
}

}  // namespace
