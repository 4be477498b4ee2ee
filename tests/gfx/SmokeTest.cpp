/*
 * Selects a bitmap into a memory DC, fills it white and reads back one pixel.
 */
#include <gtest/gtest.h>

#include "platform/gfx/DC.h"

TEST(GfxSmoke, Builds) {
  auto dc = DC::CreateMemory();
  auto bmp = Bitmap::CreateColor(10, 10);
  dc->SelectBitmap(bmp);
  EXPECT_TRUE(dc->PatBlt(0, 0, 10, 10, WHITENESS));
  EXPECT_EQ(dc->GetPixel(3, 3), RGB(255, 255, 255));
}
