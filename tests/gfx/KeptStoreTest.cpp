#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/gfx/Bitmap.h"

namespace {

// A large picture's pixels serve the next picture of its size at once, and
// go back to the system once nothing has taken them for a while.
TEST(KeptStores, ServeTheNextPictureThenGoBackAtRest) {
  constexpr int kW = 600, kH = 400;
  std::shared_ptr<Bitmap> first = Bitmap::CreateColor(kW, kH);
  ASSERT_NE(first, nullptr);
  const uint32_t* pixels = first->Row(0);
  first.reset();
  EXPECT_GE(Bitmap::KeptStoreBytes(), size_t(kW) * kH * 4);
  std::shared_ptr<Bitmap> second = Bitmap::CreateColor(kW, kH);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Row(0), pixels) << "the kept store is taken again";
  EXPECT_EQ(second->PixelAt(kW - 1, kH - 1), 0xFF000000u) << "and filled as a new picture is";
  second.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Bitmap::KeptStoreBytes() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Bitmap::KeptStoreBytes(), 0u);
}

}  // namespace
