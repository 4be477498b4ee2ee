/*
 * Checks region arithmetic and how a DC uses regions to limit and place its drawing. The region
 * tests build shapes and compare them as sets, by their pixels, bounding box, kind or equality.
 * The DC tests then combine the clip, the window and viewport origins and the saved states, and
 * look at what reaches the bitmap. The last ones draw on a shared surface and on the screen; those
 * using the screen install a process-wide source that refers to local variables, so they must
 * clear it before they return.
 */
#include <gtest/gtest.h>

#include <thread>

#include "GfxTestUtil.h"

namespace {

// The expected rectangles may overlap, as in the Or case, because they are turned into a region
// before the comparison. The kind is the value Combine returns.
struct CombineCase {
  const char* name;
  int mode;
  std::vector<RECT> expected;
  int kind;
};

class RegionCombine : public ::testing::TestWithParam<CombineCase> {};

// a = (0,0)-(4,4), b = (2,2)-(6,6).
TEST_P(RegionCombine, Rectangles) {
  const CombineCase& c = GetParam();
  Region a = Region::Rect(0, 0, 4, 4), b = Region::Rect(2, 2, 6, 6), out;
  EXPECT_EQ(out.Combine(a, b, c.mode), c.kind) << c.name;
  // Equality compares regions as sets, so the expected list need not match the way Combine splits
  // its result into rectangles.
  EXPECT_EQ(out, Region::FromRects(c.expected)) << c.name;
}

// The areas confirm the lists. Both squares have 16 pixels and share 4, so Diff keeps 8 + 4 = 12
// and Xor 8 + 4 + 4 + 8 = 24. Copy takes the first operand and ignores the second.
INSTANTIATE_TEST_SUITE_P(
    Modes, RegionCombine,
    ::testing::Values(CombineCase{"And", RGN_AND, {{2, 2, 4, 4}}, SIMPLEREGION},
                      CombineCase{"Or", RGN_OR, {{0, 0, 4, 4}, {2, 2, 6, 6}}, COMPLEXREGION},
                      CombineCase{"Diff", RGN_DIFF, {{0, 0, 4, 2}, {0, 2, 2, 4}}, COMPLEXREGION},
                      CombineCase{
                          "Xor", RGN_XOR, {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}, COMPLEXREGION},
                      CombineCase{"Copy", RGN_COPY, {{0, 0, 4, 4}}, SIMPLEREGION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Region, SetOperationsAndQueries) {
  Region a = Region::Rect(0, 0, 10, 10);
  Region hole = Region::Subtract(a, Region::Rect(3, 3, 7, 7));
  EXPECT_EQ(hole.Kind(), COMPLEXREGION);
  EXPECT_TRUE(hole.Contains(1, 1));
  EXPECT_FALSE(hole.Contains(5, 5));
  // Right and bottom edges are exclusive, so x = 10 is already outside a square that ends at 10.
  EXPECT_FALSE(hole.Contains(10, 5));
  EXPECT_EQ(hole.GetBox(), (RECT{0, 0, 10, 10}));
  EXPECT_TRUE(hole.Intersects(RECT{2, 2, 4, 4}));
  // This rectangle lies within the bounding box but wholly in the hole, so a test against the box
  // alone would give the wrong answer. The one before it touches the solid part at (2, 2).
  EXPECT_FALSE(hole.Intersects(RECT{4, 4, 6, 6}));
  // Union with the hole restores the square, which compares equal.
  EXPECT_EQ(Region::Union(hole, Region::Rect(3, 3, 7, 7)), a);
  EXPECT_EQ(Region::Intersect(a, Region::Rect(20, 20, 30, 30)).Kind(), NULLREGION);
  hole.Offset(5, -5);
  // Pixels move with the region: (6, -4) was (1, 1) in the solid part and (10, 0) was (5, 5) in
  // the hole.
  EXPECT_TRUE(hole.Contains(6, -4));
  EXPECT_FALSE(hole.Contains(10, 0));
  Region bad;
  // A mode that is none of the five combine modes is reported by the return value.
  EXPECT_EQ(bad.Combine(a, a, 9), RGN_ERROR);
}

// A rectangle that holds the other region (or is held by it) is answered
// without a sweep; pixel by pixel the answer is what the sets say.
TEST(Region, UnionAndIntersectionWithAHoldingRectangle) {
  const Region ring = Region::Subtract(Region::Rect(2, 2, 8, 8), Region::Rect(4, 4, 6, 6));
  const Region pair = Region::FromRects(std::vector<RECT>{{1, 1, 3, 3}, {6, 5, 9, 9}});
  struct Case {
    const char* name;
    Region a, b;
  };
  // Pairs a rectangle with a shape it holds, just fails to hold, or lies inside. The ones short by
  // a single row or column catch a shortcut taken one pixel too early, and the hole case catches
  // one that looks at the bounding box alone.
  const Case cases[] = {
      {"rect holds ring", Region::Rect(0, 0, 10, 10), ring},
      {"ring in rect", ring, Region::Rect(0, 0, 10, 10)},
      {"rect is the ring's box", Region::Rect(2, 2, 8, 8), ring},
      {"rect one short on the right", Region::Rect(2, 2, 7, 8), ring},
      {"rect one short at the top", Region::Rect(2, 3, 8, 8), ring},
      {"rect in the ring's hole", ring, Region::Rect(4, 4, 6, 6)},
      {"rect holds two pieces", Region::Rect(1, 1, 9, 9), pair},
      {"rect misses a piece", Region::Rect(1, 1, 9, 8), pair},
      {"rect and nothing", Region::Rect(3, 3, 5, 5), Region()},
      {"nothing and rect", Region(), Region::Rect(3, 3, 5, 5)},
      {"same rect", Region::Rect(3, 3, 5, 5), Region::Rect(3, 3, 5, 5)},
  };
  for (const Case& c : cases) {
    const Region both = Region::Intersect(c.a, c.b), either = Region::Union(c.a, c.b);
    // Runs from -1 to 10 so that a border of pixels outside the largest rectangle, (0, 0)-(10,
    // 10), is compared too.
    for (int y = -1; y < 11; ++y)
      for (int x = -1; x < 11; ++x) {
        ASSERT_EQ(both.Contains(x, y), c.a.Contains(x, y) && c.b.Contains(x, y)) << c.name << " and " << x << "," << y;
        ASSERT_EQ(either.Contains(x, y), c.a.Contains(x, y) || c.b.Contains(x, y)) << c.name << " or " << x << "," << y;
      }
    // The same pixels give the same bands, whichever way they were reached.
    EXPECT_EQ(both, Region::Subtract(c.a, Region::Subtract(c.a, c.b))) << c.name;
    // Rebuilding the union from its own rectangles must give an equal region, so a shortcut may
    // not leave a different division into bands.
    EXPECT_EQ(either, Region::FromRects(either.Rects())) << c.name;
  }
}

TEST(Region, EllipseRoundRectPolygonShapes) {
  Region e = Region::Ellipse(0, 0, 20, 10);
  EXPECT_EQ(e.GetBox(), (RECT{0, 0, 20, 10}));
  EXPECT_TRUE(e.Contains(10, 5));
  EXPECT_FALSE(e.Contains(0, 0));
  EXPECT_FALSE(e.Contains(19, 9));
  // Symmetric left to right and top to bottom.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(e.Contains(x, y), e.Contains(19 - x, 9 - y)) << x << "," << y;
  // The last two arguments are the full width and height of the corner ellipse, so the corners
  // have a radius of 4. Pixel (0, 0) is cut off, while (3, 3) lies next to the corner's centre and
  // is inside.
  Region rr = Region::RoundRect(0, 0, 20, 20, 8, 8);
  EXPECT_FALSE(rr.Contains(0, 0));
  EXPECT_TRUE(rr.Contains(0, 10));
  EXPECT_TRUE(rr.Contains(10, 0));
  EXPECT_TRUE(rr.Contains(3, 3));
  POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
  Region t = Region::Polygon(tri);
  EXPECT_TRUE(t.Contains(1, 1));
  EXPECT_FALSE(t.Contains(8, 8));
  // Two overlapping squares drawn as one path: the overlap is a hole for
  // ALTERNATE and filled for WINDING.
  POINT twice[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {3, 3}, {9, 3}, {9, 9}, {3, 9}, {3, 3}};
  // Pixel (4, 4) is inside both squares, so the path winds round it twice: an even count is
  // outside for ALTERNATE, a nonzero one inside for WINDING. The link between (0, 0) and (3, 3) is
  // walked once each way and encloses nothing.
  EXPECT_FALSE(Region::Polygon(twice, ALTERNATE).Contains(4, 4));
  EXPECT_TRUE(Region::Polygon(twice, WINDING).Contains(4, 4));
}

TEST(DCClip, SelectIntersectExcludeOffsetReset) {
  Canvas c = MakeCanvas(10, 10, RGB(0, 0, 0));
  Region r = Region::Rect(2, 2, 8, 8);
  EXPECT_EQ(c.dc->SelectClipRgn(&r), SIMPLEREGION);
  c.dc->ExcludeClipRect(4, 4, 6, 6);
  c.dc->PatBlt(0, 0, 10, 10, WHITENESS);
  EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(c.At(2, 2), RGB(255, 255, 255));
  EXPECT_EQ(c.At(5, 5), RGB(0, 0, 0));
  // The clip is a 6 x 6 square less the 2 x 2 hole, so 32 of the 100 pixels turn white.
  EXPECT_EQ(CountColor(c, RECT{0, 0, 10, 10}, RGB(255, 255, 255)), 36 - 4);
  RECT box;
  EXPECT_EQ(c.dc->GetClipBox(&box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{2, 2, 8, 8}));
  // Leaves the single pixel (2, 2) of the clip, which the offset then moves to (7, 7).
  c.dc->IntersectClipRect(0, 0, 3, 3);
  c.dc->OffsetClipRgn(5, 5);
  c.dc->GetClipBox(&box);
  EXPECT_EQ(box, (RECT{7, 7, 8, 8}));
  EXPECT_TRUE(c.dc->PtVisible(7, 7));
  EXPECT_FALSE(c.dc->PtVisible(2, 2));
  // A null region removes the clip altogether: GetClipRgn reports 0 and the clip box is the whole
  // bitmap again.
  c.dc->SelectClipRgn(nullptr);
  EXPECT_EQ(c.dc->GetClipRgn(nullptr), 0);
  c.dc->GetClipBox(&box);
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
}

TEST(DCClip, RoundClipLimitsBlit) {
  Canvas c = MakeCanvas(20, 20, RGB(0, 0, 0));
  Canvas pic = MakeCanvas(20, 20, RGB(255, 0, 0));
  // Corner ellipses as large as the rectangle make the shape a circle, so the corners of the
  // canvas are outside the clip.
  Region round = Region::RoundRect(0, 0, 20, 20, 20, 20);
  c.dc->SelectClipRgn(&round);
  c.dc->BitBlt(0, 0, 20, 20, pic.dc.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(c.At(10, 10), RGB(255, 0, 0));
  // Subtracting from the clip: the circle-in step of a reveal.
  Region all = Region::Rect(0, 0, 20, 20), ring;
  ring.Combine(all, round, RGN_DIFF);
  Canvas d = MakeCanvas(20, 20, RGB(0, 0, 0));
  d.dc->SelectClipRgn(&ring);
  d.dc->BitBlt(0, 0, 20, 20, pic.dc.get(), 0, 0, SRCCOPY);
  EXPECT_EQ(d.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.At(10, 10), RGB(0, 0, 0));
}

// A logical point maps to the device as point - window origin + viewport origin. With the window
// at (5, 5), logical (5, 5) is device (0, 0); a viewport of (2, 0) moves it to (2, 0).
TEST(DCOrigins, WindowAndViewportOriginsMoveDrawing) {
  Canvas c = MakeCanvas(10, 10, RGB(0, 0, 0));
  c.dc->SetWindowOrg(5, 5);
  c.dc->FillSolidRect(RECT{5, 5, 6, 6}, RGB(1, 1, 1));
  EXPECT_EQ(c.At(0, 0), RGB(1, 1, 1));
  c.dc->SetViewportOrg(2, 0);
  c.dc->FillSolidRect(RECT{5, 5, 6, 6}, RGB(2, 2, 2));
  EXPECT_EQ(c.At(2, 0), RGB(2, 2, 2));
  // Clip rectangles are logical; SelectClipRgn regions are device units.
  c.dc->IntersectClipRect(5, 5, 7, 7);
  RECT box;
  c.dc->GetClipBox(&box);
  EXPECT_EQ(box, (RECT{5, 5, 7, 7}));
  Region r = Region::Rect(0, 0, 3, 3);
  c.dc->SelectClipRgn(&r);
  c.dc->GetClipBox(&box);
  // The box is given back in logical units: device (0, 0) is logical (0 - 2 + 5, 0 - 0 + 5) = (3,
  // 5). The selected region replaced the earlier clip, which began at x = 5.
  EXPECT_EQ(box, (RECT{3, 5, 6, 8}));
  POINT p{5, 5};
  c.dc->LPtoDP(&p, 1);
  EXPECT_EQ(p, (POINT{2, 0}));
}

TEST(DCState, SaveAndRestore) {
  Canvas c = MakeCanvas(4, 4);
  c.dc->SetTextColor(RGB(1, 2, 3));
  c.dc->SetWindowOrg(1, 1);
  // SaveDC returns the depth of the stack after the push, counted from 1; that number is what
  // RestoreDC takes.
  int level = c.dc->SaveDC();
  EXPECT_EQ(level, 1);
  c.dc->SetTextColor(RGB(9, 9, 9));
  c.dc->SetWindowOrg(0, 0);
  c.dc->IntersectClipRect(0, 0, 1, 1);
  auto other = Bitmap::CreateColor(2, 2);
  c.dc->SelectBitmap(other);
  EXPECT_EQ(c.dc->SaveDC(), 2);
  // Goes back to the first saved state and drops the second along with it. The text colour, the
  // window origin, the absent clip and the selected bitmap all return.
  EXPECT_TRUE(c.dc->RestoreDC(1));
  EXPECT_EQ(c.dc->GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(c.dc->GetWindowOrg(), (POINT{1, 1}));
  EXPECT_EQ(c.dc->GetClipRgn(nullptr), 0);
  EXPECT_EQ(c.dc->GetTarget(), c.bitmap);
  // The stack is empty by now, so level 1 no longer exists and the call fails. A negative
  // argument, as below, counts back from the latest save.
  EXPECT_FALSE(c.dc->RestoreDC(1));
  c.dc->SaveDC();
  EXPECT_TRUE(c.dc->RestoreDC(-1));
}

TEST(SurfaceDC, OriginAndDeviceClipOfAChildArea) {
  auto surface = Bitmap::CreateColor(50, 40);
  // A child at (10, 5) of 20 x 20 whose right part is covered by a sibling.
  Region visible = Region::Subtract(Region::Rect(0, 0, 20, 20), Region::Rect(15, 0, 20, 20));
  // The visible region is in the child's own coordinates, (0, 0)-(15, 20), and the origin places
  // it on the surface. The oversized fill may therefore reach x from 10 to 24 and y from 5 to 24.
  auto dc = DC::CreateForSurface(surface, POINT{10, 5}, visible);
  dc->FillSolidRect(RECT{0, 0, 100, 100}, RGB(0, 0, 255));
  // Reads the surface directly, in surface coordinates, so the check does not pass through the
  // DC's own origin and clip.
  auto at = [&](int x, int y) { return ColorFromPixel(surface->PixelAt(x, y)); };
  EXPECT_EQ(at(10, 5), RGB(0, 0, 255));
  EXPECT_EQ(at(24, 24), RGB(0, 0, 255));
  EXPECT_EQ(at(25, 5), RGB(0, 0, 0));
  EXPECT_EQ(at(9, 5), RGB(0, 0, 0));
  EXPECT_EQ(at(10, 25), RGB(0, 0, 0));
  // The program's clip is intersected with the device clip; its reset keeps
  // the device clip.
  Region r = Region::Rect(0, 0, 2, 2);
  dc->SelectClipRgn(&r);
  RECT box;
  dc->GetClipBox(&box);
  EXPECT_EQ(box, (RECT{0, 0, 2, 2}));
  dc->SelectClipRgn(nullptr);
  dc->GetClipBox(&box);
  EXPECT_EQ(box, (RECT{0, 0, 15, 20}));
  EXPECT_EQ(dc->GetPixel(0, 0), RGB(0, 0, 255));
  // Column 16 exists on the surface but is outside the visible part, so reading it yields the
  // value for no colour.
  EXPECT_EQ(dc->GetPixel(16, 0), kNoColor);
}

TEST(SurfaceDC, WorkerThreadDrawsUnderTheSurfaceLock) {
  auto surface = Bitmap::CreateColor(64, 64);
  auto pic = Bitmap::CreateColor(64, 64);
  pic->Fill(PixelFromColor(RGB(7, 8, 9)));
  // The worker takes no lock itself. The reads below are free of a data race provided the drawing
  // call holds the surface's mutex while it writes.
  std::thread worker([&] {
    auto dc = DC::CreateForSurface(surface, POINT{0, 0});
    auto mem = DC::CreateMemory();
    mem->SelectBitmap(pic);
    for (int i = 0; i < 20; ++i) dc->BitBlt(0, 0, 64, 64, mem.get(), 0, 0, SRCCOPY);
  });
  for (int i = 0; i < 20; ++i) {
    std::lock_guard<std::recursive_mutex> lock(surface->Mutex());
    uint32_t p = surface->PixelAt(0, 0);
    // Either colour is right, as the worker may not have drawn yet. EXPECT is needed here: an
    // ASSERT would leave the function before the join, and destroying a thread that is still
    // joinable ends the program.
    EXPECT_TRUE(p == PixelFromColor(RGB(0, 0, 0)) || p == PixelFromColor(RGB(7, 8, 9)));
  }
  // After the join at least one full copy is finished and nobody else writes, so the last pixel
  // can be read without the lock.
  worker.join();
  EXPECT_EQ(ColorFromPixel(surface->PixelAt(63, 63)), RGB(7, 8, 9));
}

TEST(ScreenDC, DrawsIntoTheScreenSource) {
  auto screen = Bitmap::CreateColor(32, 32);
  DC::SetScreenSource([&] { return screen; });
  auto dc = DC::CreateScreen();
  dc->PatBlt(0, 0, 4, 4, WHITENESS);
  // Cleared while the bitmap the callback refers to still exists. A screen DC made afterwards has
  // no target.
  DC::SetScreenSource(nullptr);
  EXPECT_EQ(ColorFromPixel(screen->PixelAt(3, 3)), RGB(255, 255, 255));
  EXPECT_EQ(DC::CreateScreen()->GetTarget(), nullptr);
}

TEST(ScreenDC, TakesTheScreenOnlyWhenDrawnWithOrReadFrom) {
  auto screen = Bitmap::CreateColor(32, 32);
  int taken = 0;
  // Counts how often the screen is asked for; the count has to stay at 0 until a pixel is needed.
  DC::SetScreenSource([&] {
    ++taken;
    return screen;
  });
  // Compatible bitmaps and capabilities need no picture of the screen.
  auto made = DC::CreateScreen()->CreateCompatibleBitmap(8, 8);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsMono());
  EXPECT_GT(DC::CreateScreen()->GetDeviceCaps(LOGPIXELSX), 0);
  EXPECT_EQ(taken, 0);
  // Read from: taken once, then kept.
  screen->Row(5)[5] = PixelFromColor(RGB(1, 2, 3));
  // One DC serves both reads, so the second must use the bitmap it already holds and the count
  // stays at 1.
  auto dc = DC::CreateScreen();
  EXPECT_EQ(dc->GetPixel(5, 5), RGB(1, 2, 3));
  auto copy = Bitmap::CreateColor(4, 4);
  auto memory = DC::CreateMemory();
  memory->SelectBitmap(copy);
  // The copy starts at (4, 4) of the screen, which puts screen pixel (5, 5) at (1, 1).
  EXPECT_TRUE(memory->BitBlt(0, 0, 4, 4, dc.get(), 4, 4, SRCCOPY));
  EXPECT_EQ(ColorFromPixel(copy->PixelAt(1, 1)), RGB(1, 2, 3));
  EXPECT_EQ(taken, 1);
  DC::SetScreenSource(nullptr);
}

}  // namespace
