// Helpers of the picture tests: a headless host for messages, beeps and the
// clipboard, fixture paths, and pictures with known pixels.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "gfx/GfxTestUtil.h"
#include "media/Bmp.h"
#include "platform/host/HeadlessHost.h"

// Colours by initial, for rows of pixels written out in the tests.
constexpr COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), K = RGB(0, 0, 0), W = RGB(255, 255, 255),
                   Y = RGB(255, 255, 0), M = RGB(255, 0, 255);

inline WString PictureFixture(const char* name) {
  return WString::FromUtf8(std::string(VENDULE_FIXTURES) + "/images/pictures/" + name);
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadAlphaBlend(); }
  void TearDown() override { LoadAlphaBlend(); }
  std::vector<WString> Messages() const {
    std::vector<WString> out;
    for (const auto& m : host_.MessageBoxes()) out.push_back(m.text);
    return out;
  }
  host::HeadlessHost host_;
};

// A plain raster picture whose pixels are given row by row.
inline void FillPicture(CBmp& picture, int w, int h, const std::vector<COLORREF>& pixels) {
  ASSERT_TRUE(picture.Create(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.m_pDC->SetPixel(x, y, pixels[size_t(y) * size_t(w) + size_t(x)]);
}

// Colours within a tolerance per channel (decoders and scalers round).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}
