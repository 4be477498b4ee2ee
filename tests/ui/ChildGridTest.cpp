// The grid that finds a window's children by area answers what a walk over
// all of them answers, for layouts that fill it evenly and for those that
// do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/ChildGrid.h"

namespace {

using ui::ChildGrid;

// A linear congruential generator: the same seed gives the same sequence, so a failing layout and
// query number come back on the next run.
struct Random {
  uint32_t seed;
  int Below(int n) {
    // Unsigned arithmetic, so the product wraps at 32 bits instead of overflowing.
    seed = seed * 1103515245u + 12345u;
    // Drops the low eight bits, which repeat with short periods in such a generator. The result is
    // 0 to n - 1, and n must be above zero because it is the divisor.
    return int((seed >> 8) % uint32_t(n));
  }
};

// Strict comparisons: rectangles that share just an edge do not meet, as {0,0,10,10} and
// {10,0,20,10}. An empty rectangle can still pass, as {3,3,3,9} against {0,0,100,100}, so the walk
// tests for emptiness separately.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Edges may coincide, so a rectangle holds itself.
bool Holds(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Puts both answers in one order before they are compared. Duplicates are kept, so with 300 equal
// rectangles the number returned counts too.
std::vector<std::tuple<int, int, int, int>> Sorted(const std::vector<RECT>& rects) {
  std::vector<std::tuple<int, int, int, int>> out;
  out.reserve(rects.size());
  for (const RECT& r : rects) out.emplace_back(r.left, r.top, r.right, r.bottom);
  std::sort(out.begin(), out.end());
  return out;
}

struct Layout {
  const char* name;
  std::function<std::vector<RECT>(Random&)> make;
};

// Fills row by row. With 60 columns, size 14 and gap 2, cell 61 is column 1 of row 1: {16, 16, 30,
// 30}.
std::vector<RECT> Cells(int columns, int count, int size, int gap) {
  std::vector<RECT> out;
  for (int k = 0; k < count; ++k) {
    const int x = (k % columns) * (size + gap), y = (k / columns) * (size + gap);
    out.push_back({x, y, x + size, y + size});
  }
  return out;
}

TEST(ChildGrid, FindsWhatAWalkFinds) {
  const Layout layouts[] = {
      {"page grid", [](Random&) { return Cells(60, 3000, 14, 2); }},
      {"one row", [](Random&) { return Cells(2000, 2000, 16, 0); }},
      {"one column", [](Random&) { return Cells(1, 500, 10, 3); }},
      {"scattered and overlapping",
       [](Random& r) {
         std::vector<RECT> out;
         for (int k = 0; k < 400; ++k) {
           const int x = r.Below(900) - 50, y = r.Below(700) - 50;
           const int w = r.Below(8) ? 1 + r.Below(60) : 1 + r.Below(900);  // some cover much of the page
           const int h = r.Below(8) ? 1 + r.Below(60) : 1 + r.Below(700);
           out.push_back({x, y, x + w, y + h});
         }
         return out;
       }},
      {"one spot", [](Random&) { return std::vector<RECT>(300, RECT{5, 5, 9, 9}); }},
      {"far apart",
       [](Random& r) {
         std::vector<RECT> out;
         for (int k = 0; k < 100; ++k) {
           // Half the int range on either side leaves room to add a width without overflow.
           const int x = r.Below(2) ? INT_MIN / 2 + r.Below(1000) : INT_MAX / 2 - r.Below(1000);
           out.push_back({x, k * 7, x + 1 + r.Below(50), k * 7 + 5});
         }
         return out;
       }},
      {"with empty ones",
       [](Random& r) {
         std::vector<RECT> out = Cells(20, 200, 12, 0);
         for (RECT& c : out)
           if (r.Below(3) == 0) c.right = c.left;
         return out;
       }},
  };
  for (const Layout& layout : layouts) {
    // Each layout starts from the same seed, so adding or changing one does not alter the others.
    Random r{7};
    const std::vector<RECT> rects = layout.make(r);
    std::vector<ChildGrid::Child> children;
    // z is the index in rects, so the left-out ones leave gaps in the numbering.
    for (size_t z = 0; z < rects.size(); ++z)
      if (r.Below(6)) children.push_back({rects[z], uint32_t(z)});  // the others hidden
    std::vector<ChildGrid::Child> shuffled = children;
    // Build gets the children in falling z, while the walk below goes through them in rising z.
    std::reverse(shuffled.begin(), shuffled.end());
    ChildGrid grid;
    grid.Build(shuffled);
    for (int q = 0; q < 300; ++q) {
      const RECT& near = rects[size_t(r.Below(int(rects.size())))];
      RECT box;
      if (q % 10 == 0) {
        // INT_MAX / 2 - INT_MIN / 2 is exactly INT_MAX, the widest box whose width still fits an
        // int.
        box = {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
      } else {
        box = {near.left - r.Below(40), near.top - r.Below(40), near.left + r.Below(80), near.top + r.Below(80)};
      }
      // The upper bound is one past the highest index, so a query may also start above every
      // child.
      const auto firstZ = uint32_t(q % 3 == 0 ? 0 : r.Below(int(rects.size()) + 1));
      std::vector<RECT> found, walked;
      const bool covered = grid.CollectFrom(firstZ, box, found);
      for (const ChildGrid::Child& c : children)
        if (c.z >= firstZ && !c.rect.IsEmpty() && Meets(c.rect, box)) walked.push_back(c.rect);
      // One window must hold the whole box; several that cover it between them do not count.
      const bool holder = std::any_of(walked.begin(), walked.end(), [&](const RECT& w) { return Holds(w, box); });
      ASSERT_EQ(covered, holder) << layout.name << ", query " << q;
      // The list is compared just when nothing holds the box; for a covered box the return value
      // is the whole answer.
      if (!covered) {
        ASSERT_EQ(Sorted(found), Sorted(walked)) << layout.name << ", query " << q;
      }
    }
  }
}

// Windows piled on one place: the one above a window covers it, and that is
// answered without a look at the others; from the top one up nothing is.
TEST(ChildGrid, AnswersAPileCoveredByTheOneAbove) {
  std::vector<ChildGrid::Child> children;
  // The first child pushed has the highest z, 4999, and all share one rectangle.
  for (uint32_t z = 0; z < 5000; ++z) children.push_back({RECT{100, 100, 300, 180}, 4999 - z});
  ChildGrid grid;
  grid.Build(children);
  std::vector<RECT> found;
  EXPECT_TRUE(grid.CollectFrom(1, RECT{100, 100, 300, 180}, found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(grid.CollectFrom(4999, RECT{120, 110, 200, 150}, found));
  // 5000 is one past the top z, so no window is left to cover the box.
  EXPECT_FALSE(grid.CollectFrom(5000, RECT{100, 100, 300, 180}, found));
  EXPECT_TRUE(found.empty());
  // Wider than the pile: each meets it, none holds it.
  EXPECT_FALSE(grid.CollectFrom(4990, RECT{90, 100, 300, 180}, found));
  // z 4990 to 4999 are ten windows, and the box starts at 90, left of their edge at 100.
  EXPECT_EQ(found.size(), 10u);
}

// Asks a grid that was never built, then one whose single child has no width. Both calls add to
// the same vector, so one check at the end serves for both.
TEST(ChildGrid, EmptyFindsNothing) {
  ChildGrid grid;
  std::vector<RECT> found;
  grid.CollectFrom(0, RECT{0, 0, 100, 100}, found);
  grid.Build({{RECT{3, 3, 3, 9}, 0}});
  grid.CollectFrom(0, RECT{0, 0, 100, 100}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
