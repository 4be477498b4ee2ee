// Conversions of caller bitmaps and the JPEG export front end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

using namespace imagetest;

namespace {

// A DIB with 256 colour slots: header, colours, then the rows.
struct Dib {
  // The header and its 256 colour slots share this one buffer, while the pixel rows live apart in
  // rows. The accessors work out their pointers on each call, so copying or returning a Dib leaves
  // none dangling.
  std::vector<uint8_t> info = std::vector<uint8_t>(kDibRowsOffset, 0);
  Bytes rows;
  BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(info.data() + 40); }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// A positive h makes the DIB bottom-up, so the first row in memory is the lowest on screen. The
// rows start zeroed, padding included.
Dib MakeDib(int w, int h, int bits) {
  Dib d;
  d.Header() = BITMAPINFOHEADER{40, w, h, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
  d.rows.assign(DibRowBytes(w, bits) * size_t(h), 0);
  return d;
}

// 8-bit DIB: index = (x + y) % 4 with four colours, bottom-left pixel index 2.
Dib EightBit(int w, int h) {
  Dib d = MakeDib(w, h, 8);
  // RGBQUAD stores blue first, so the four entries are red, black, blue and white.
  const RGBQUAD colours[4] = {{0, 0, 255, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(d.Colors(), colours, sizeof colours);
  // Here y counts from the bottom. The added 2 gives the bottom-left pixel index 2, and x=3, y=0
  // gives 5 % 4 = 1.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.rows[size_t(y) * DibRowBytes(w, 8) + size_t(x)] = uint8_t((x + y + 2) % 4);
  return d;
}

class ConvertTest : public ::testing::Test {
 protected:
  // The screen depth outlives a test, and one test sets it to 8. Resetting it here also covers a
  // test that an ASSERT ends early.
  void TearDown() override { ImageSetScreenDepth(0); }
};

TEST_F(ConvertTest, BitsThroughThePipeline) {
  Dib d = EightBit(7, 5);
  ImagePair pair;
  ASSERT_EQ(ConvertBitmapBits(d.Info(), d.rows.data(), 0, &pair), 1);
  ASSERT_TRUE(pair.IsFinished());
  EXPECT_EQ(DibHeader(pair.dib)->biBitCount, 8);
  // The comparison covers the padding too: a 7-pixel row takes 8 bytes, the last one zero.
  EXPECT_EQ(std::memcmp(DibRows(pair.dib), d.rows.data(), d.rows.size()), 0);
  EXPECT_EQ(DibColors(pair.dib)[2].rgbBlue, 255);

  // A 24-bit DIB reduced on a 256-colour screen: 8 bits, the uniform palette.
  ImageSetScreenDepth(8);
  // Each row is 6 * 3 = 18 bytes padded to 20. The values i * 11 wrap at 256, which gives varied
  // colours to reduce.
  Dib rgb = MakeDib(6, 4, 24);
  for (size_t i = 0; i < rgb.rows.size(); ++i) rgb.rows[i] = uint8_t(i * 11);
  ASSERT_EQ(ConvertBitmapBits(rgb.Info(), rgb.rows.data(), ImageFlagReduce, &pair), 1);
  EXPECT_EQ(DibHeader(pair.dib)->biBitCount, 8);
  EXPECT_EQ(DibColors(pair.dib)[255].rgbRed, 128);

  // A bad DIB: the pair stays empty.
  Dib bad = MakeDib(6, 4, 16);
  // The call still returns 1 for a 16-bit DIB, so only the pair tells that the conversion failed.
  // It held the reduced picture until now, so this also checks that an old result is dropped.
  ASSERT_EQ(ConvertBitmapBits(bad.Info(), bad.rows.data(), 0, &pair), 1);
  EXPECT_TRUE(pair.IsEmpty());
}

TEST_F(ConvertTest, BitmapImage) {
  Dib d = EightBit(7, 5);
  HBITMAP b = ConvertBitmapImage(nullptr, d.Info(), d.rows.data(), 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Width(), 7);
  EXPECT_EQ(b->Height(), 5);
  // Top-left pixel: row 4 from the bottom, index (0 + 4 + 2) % 4 = 2, blue.
  EXPECT_EQ(b->PixelAt(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(ConvertBitmapImage(nullptr, nullptr, d.rows.data(), 0));
}

// The index -1 takes the transparent colour from the bottom-left pixel. The mask is white where
// the picture is transparent and black elsewhere, and the picture itself turns black under the
// white part.
TEST_F(ConvertTest, AnimationMask) {
  Dib d = EightBit(5, 3);
  HBITMAP picture, mask;
  ASSERT_EQ(CreateAnimationMaskImage(&picture, &mask, -1, nullptr, d.Info(), d.rows.data(), 0), 1);
  ASSERT_TRUE(picture && mask);
  EXPECT_TRUE(mask->IsMono());
  for (int top = 0; top < 3; ++top)
    for (int x = 0; x < 5; ++x) {
      // PixelAt counts from the top and the DIB from the bottom, hence 2 - top for three rows. At
      // x=0, top=2 this gives index 2, a transparent pixel.
      const int index = (x + (2 - top) + 2) % 4;
      const bool transparent = index == 2;  // the bottom-left pixel's
      EXPECT_EQ(mask->PixelAt(x, top) & 0xFFFFFF, transparent ? 0xFFFFFFu : 0u) << x << "," << top;
      if (transparent) {
        EXPECT_EQ(picture->PixelAt(x, top) & 0xFFFFFF, 0u);  // the black entry
      }
    }
  // With an index of its own.
  ASSERT_EQ(CreateAnimationMaskImage(&picture, &mask, 3, nullptr, d.Info(), d.rows.data(), 0), 1);
  EXPECT_EQ(mask->PixelAt(1, 2) & 0xFFFFFF, 0xFFFFFFu);  // bottom row x=1: index 3
  // Without a place for the picture the call fails and also clears the mask, which still held the
  // bitmap of the call before.
  EXPECT_EQ(CreateAnimationMaskImage(nullptr, &mask, 3, nullptr, d.Info(), d.rows.data(), 0), 0);
  EXPECT_FALSE(mask);
}

// Red holds x * 8 and green y * 8, so a pixel tells where it came from. Sides must stay within 32,
// since 32 * 8 no longer fits a byte.
std::shared_ptr<Bitmap> Gradient(int w, int h) {
  auto b = Bitmap::CreateColor(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelAt(x, y, 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40);
  return b;
}

TEST_F(ConvertTest, Rotation) {
  auto b = Gradient(30, 20);
  // A last argument of 1 gives the result the turned size: 30 x 20 becomes 20 x 32, the 30 rounded
  // up to a multiple of 4. With 0 the picture turns inside its old size.
  HBITMAP turned = CreateRotatedImage(nullptr, b, 90, 1);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->Width(), 20);
  EXPECT_EQ(turned->Height(), 32);
  HBITMAP same = CreateRotatedImage(nullptr, b, 90, 0);
  EXPECT_EQ(same->Width(), 32);  // the old size, rounded up to 4
  EXPECT_EQ(same->Height(), 20);
  // Both sides are multiples of 4 already, so rounding adds nothing and a turn by 0 degrees must
  // return each pixel unchanged.
  HBITMAP none = CreateRotatedImage(nullptr, Gradient(16, 8), 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(none->PixelAt(x, y) & 0xFFFFFF, Gradient(16, 8)->PixelAt(x, y) & 0xFFFFFF);
  // Clockwise on screen: the top-left corner of the picture goes to the top right.
  HBITMAP quarter = CreateRotatedImage(nullptr, Gradient(16, 16), 90, 0);
  // (the integer centre and truncation put it within a pixel of the corner)
  const uint32_t moved = quarter->PixelAt(15, 0);
  // Dividing by 8 turns red back into the source x, and green below into the source y. Both must
  // be 0 or 1.
  EXPECT_LE((moved >> 16 & 0xFF) / 8, 1u);
  EXPECT_LE((moved >> 8 & 0xFF) / 8, 1u);
  EXPECT_FALSE(CreateRotatedImage(nullptr, nullptr, 10, 1));
}

// The exported file is decoded twice, by the djpeg tool, which must be on the path, and by this
// library. The two results must match exactly, while the source is only matched closely.
TEST_F(ConvertTest, JpegExportReadBackByDjpeg) {
  const std::string dir = ::testing::TempDir() + "/convert-jpeg";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/export.jpg";
  auto b = Gradient(24, 16);
  ASSERT_EQ(CreateJPEGFromBitmap(b, nullptr, Wide(path).c_str(), 100), 0);
  // Success is 0 here and failure 1, unlike the conversions above. The failing call names the same
  // file, which djpeg reads next, so it must leave the good export intact.
  EXPECT_EQ(CreateJPEGFromBitmap(nullptr, nullptr, Wide(path).c_str(), 100), 1);
  const std::string bmp = dir + "/export.bmp";
  ASSERT_EQ(std::system(("djpeg -bmp '" + path + "' > '" + bmp + "'").c_str()), 0);
  const Picture theirs = FromBmpFile(ReadFile(bmp));
  Picture ours;
  ASSERT_EQ(Load(path, 0, &ours), ImageDone);
  EXPECT_EQ(ours.rgba, theirs.rgba);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint32_t px = b->PixelAt(x, y);
      // JPEG loses a little even at quality 100, so each channel may differ from the source by up
      // to 6.
      EXPECT_NEAR(theirs.At(x, y)[0], int((px >> 16) & 0xFF), 6);
      EXPECT_NEAR(theirs.At(x, y)[1], int((px >> 8) & 0xFF), 6);
      EXPECT_NEAR(theirs.At(x, y)[2], int(px & 0xFF), 6);
    }
}

}  // namespace
