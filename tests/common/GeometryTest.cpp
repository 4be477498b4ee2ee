/*
 * Checks fitting a rectangle into a bound at its own aspect ratio, and inverting a colour, with
 * whole-number results worked out by hand.
 */
#include <gtest/gtest.h>

#include "common/Geometry.h"

namespace {

TEST(Geometry, FitRectKeepAspect) {
  struct {
    RECT bound, rect;
    bool centre;
    RECT want;
  } cases[] = {
      {{0, 0, 100, 50}, {10, 10, 210, 110}, false, {10, 10, 110, 60}},  // shrinks, keeps left/top
      {{0, 0, 300, 300}, {0, 0, 10, 20}, false, {0, 0, 150, 300}},      // grows
      {{0, 0, 300, 300}, {0, 0, 10, 20}, true, {75, 0, 225, 300}},
      {{50, 50, 150, 150}, {0, 0, 50, 25}, true, {0, 25, 100, 75}},  // centred at 0, 0
      {{0, 0, 10, 10}, {0, 0, 3, 7}, false, {0, 0, 4, 10}},          // truncated
      {{0, 0, 11, 11}, {0, 0, 2, 1}, true, {0, 3, 11, 8}},           // integer halves
      {{0, 0, 100, 100}, {5, 5, 5, 20}, true, {5, 5, 5, 20}},        // empty: unchanged
      {{0, 0, 100, 100}, {5, 5, 20, 5}, false, {5, 5, 20, 5}},
      {{0, 0, 100, 100}, {20, 5, 10, 30}, false, {20, 5, 10, 30}},
      {{0, 0, 0, 0}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
  };
  // The smaller scale wins and fractions are dropped: 3 by 7 in a 10 by 10 bound gives a width of
  // 3 * 10 / 7 = 4. Centring 2 by 1 in 11 by 11 gives a height of 5 and a top of (11 - 5) / 2 = 3.
  for (const auto& c : cases) {
    RECT r = c.rect;
    FitRectKeepAspect(c.bound, r, c.centre);
    EXPECT_EQ(r, c.want) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(Geometry, InvertRGB) {
  // Each channel is taken from 0xFF, so 0x12 becomes 0xED.
  EXPECT_EQ(InvertRGB(RGB(0x12, 0x34, 0x56)), RGB(0xED, 0xCB, 0xA9));
  EXPECT_EQ(InvertRGB(0), 0x00FFFFFFu);
  EXPECT_EQ(InvertRGB(0xFFFFFFFFu), 0u);  // the top byte is dropped
}

}  // namespace
