/*
 * Moves small pictures with known pixels between Bitmap objects and raw DIB memory and compares
 * the colours that come out. Test data is either read out of a MakeCanvas bitmap with GetDIBits or
 * written by hand as bytes, then handed to CreateFromDib or SetDIBits and read back through
 * PixelAt. Later tests cover DIB sections that share memory with the caller, the starting contents
 * of reused pixel stores, size limits, 1-bit rows and PNG output. The tests share only the
 * constant picture and the header helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "GfxTestUtil.h"

namespace {

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
const COLORREF kPic[6] = {RGB(255, 0, 0),     RGB(0, 255, 0), RGB(0, 0, 255),
                          RGB(255, 255, 255), RGB(0, 0, 0),   RGB(128, 128, 128)};

// A negative h describes a top-down DIB, a positive one bottom-up. Image size and colour count
// stay 0, so tests that need them set them afterwards or let GetDIBits fill them in.
BITMAPINFOHEADER Header(int w, int h, int bits) {
  return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
}

struct DepthCase {
  int bits;
  bool topDown;
};

class DibDepth : public ::testing::TestWithParam<DepthCase> {};

// Out to a DIB and back in gives the same pixels at every depth that can
// hold them (the 8-bit default table and the 4-bit one hold these colours;
// 1 bit maps to the nearest of black and white).
TEST_P(DibDepth, RoundTrip) {
  const DepthCase& c = GetParam();
  std::vector<COLORREF> px(kPic, kPic + 6);
  Canvas src = MakeCanvas(3, 2, px);
  // Width 0 and height 1 or -1 are placeholders: the call without a buffer replaces them with the
  // bitmap's real size and keeps only the sign of the height, which picks the row order.
  BITMAPINFOHEADER h = Header(0, c.topDown ? -1 : 1, c.bits);
  RGBQUAD table[256];
  ASSERT_EQ(src.bitmap->GetDIBits(0, 2, nullptr, 0, &h, table), 1);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, c.topDown ? -2 : 2);
  // DIB rows are padded to a multiple of 4 bytes. At 24 bits, 3 pixels take 9 bytes, so a row is
  // 12 and the image 24.
  size_t row = Bitmap::DibRowBytes(3, c.bits);
  EXPECT_EQ(h.biSizeImage, row * 2);
  std::vector<uint8_t> bits(h.biSizeImage);
  // The header filled by the first call describes the buffer here. With a buffer, the return value
  // is the number of rows copied.
  ASSERT_EQ(src.bitmap->GetDIBits(0, 2, bits.data(), bits.size(), &h, table), 2);
  // Depths up to 8 bits have a full table of 2, 16 or 256 entries; deeper ones carry their colours
  // in the pixels and pass 0.
  int colours = c.bits <= 8 ? 1 << c.bits : 0;
  auto back = Bitmap::CreateFromDib(h, table, colours, bits.data(), bits.size());
  ASSERT_TRUE(back);
  for (int i = 0; i < 6; ++i) {
    COLORREF want = kPic[i];
    // Only white (3) and mid grey (5) come out white. Pure red, green and blue are nearer to
    // black.
    if (c.bits == 1) want = (i == 3 || i == 5) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    // Five bits per channel, widened back to eight.
    auto five = [](int v) { return ((v >> 3) * 255 + 15) / 31; };
    // Grey 128 does not survive 5 bits: 128 >> 3 is 16, and (16 * 255 + 15) / 31 gives 132.
    // Channels of 0 and 255 come back unchanged.
    if (c.bits == 16) want = RGB(five(GetRValue(want)), five(GetGValue(want)), five(GetBValue(want)));
    EXPECT_EQ(ColorFromPixel(back->PixelAt(i % 3, i / 3)), want) << c.bits << " bits, pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DibDepth,
                         ::testing::Values(DepthCase{1, false}, DepthCase{4, false}, DepthCase{8, false},
                                           DepthCase{16, false}, DepthCase{24, false}, DepthCase{32, false},
                                           DepthCase{8, true}, DepthCase{24, true}),
                         [](const auto& info) {
                           // Test names must be unique, and 8 and 24 bits each appear twice, so
                           // the row order is part of the name.
                           return std::to_string(info.param.bits) + (info.param.topDown ? "TopDown" : "BottomUp");
                         });

TEST(Dib, ReadsHandMadeBitsAtEachDepth) {
  // 2 x 2, bottom-up: the first stored row is the bottom one.
  RGBQUAD pal[16] = {};
  // RGBQUAD stores blue, green, red, reserved, so the third number is the red one.
  pal[0] = {0, 0, 0, 0};
  pal[1] = {0, 0, 255, 0};  // red
  pal[2] = {255, 0, 0, 0};  // blue
  pal[15] = {255, 255, 255, 0};
  // The highest bit is the leftmost pixel: 0x40 is 01000000, giving indices 0 then 1. Three bytes
  // of padding complete each row.
  const uint8_t one[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};   // bottom: 0 1; top: 1 0
  // The high nibble is the left pixel, so 0x21 is index 2 and then 1.
  const uint8_t four[8] = {0x21, 0, 0, 0, 0xF0, 0, 0, 0};  // bottom: 2 1; top: 15 0
  const uint8_t eight[8] = {1, 2, 0, 0, 15, 0, 0, 0};
  // Pixels are blue, green, red. Two of them take 6 bytes, padded to 8, so the top row starts at
  // byte 8; its second pixel 1, 2, 3 reads as RGB(3, 2, 1).
  const uint8_t t24[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 1, 2, 3, 0, 0};
  struct Case {
    int bits;
    const uint8_t* data;
    size_t size;
    COLORREF tl, tr, bl, br;
  } cases[] = {
      {1, one, sizeof(one), RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0)},
      {4, four, sizeof(four), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
      {8, eight, sizeof(eight), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)},
      {24, t24, sizeof(t24), RGB(0, 255, 0), RGB(3, 2, 1), RGB(255, 0, 0), RGB(0, 0, 255)},
  };
  for (const Case& c : cases) {
    auto b = Bitmap::CreateFromDib(Header(2, 2, c.bits), pal, 16, c.data, c.size);
    ASSERT_TRUE(b) << c.bits;
    EXPECT_EQ(ColorFromPixel(b->PixelAt(0, 0)), c.tl) << c.bits;
    EXPECT_EQ(ColorFromPixel(b->PixelAt(1, 0)), c.tr) << c.bits;
    EXPECT_EQ(ColorFromPixel(b->PixelAt(0, 1)), c.bl) << c.bits;
    EXPECT_EQ(ColorFromPixel(b->PixelAt(1, 1)), c.br) << c.bits;
  }
}

TEST(Dib, RefusesBadInput) {
  uint8_t bits[64] = {};
  // Four 24-bit pixels are exactly 12 bytes, so four rows need 48 with no padding; one byte less
  // must be refused.
  EXPECT_FALSE(Bitmap::CreateFromDib(Header(4, 4, 24), nullptr, 0, bits, 47));  // 48 needed
  EXPECT_TRUE(Bitmap::CreateFromDib(Header(4, 4, 24), nullptr, 0, bits, 48));
  EXPECT_FALSE(Bitmap::CreateFromDib(Header(4, 4, 7), nullptr, 0, bits, 64));
  EXPECT_FALSE(Bitmap::CreateFromDib(Header(0, 4, 8), nullptr, 0, bits, 64));
  EXPECT_FALSE(Bitmap::CreateFromDib(Header(100000, 4, 8), nullptr, 0, bits, 64));
  BITMAPINFOHEADER rle = Header(4, 4, 8);
  rle.biCompression = BI_RLE8;
  EXPECT_FALSE(Bitmap::CreateFromDib(rle, nullptr, 0, bits, 64));
  // Indices beyond a short colour table read as black.
  uint8_t idx[4] = {5, 0, 0, 0};
  // Neither entry is black, so a black result can't come from picking a wrong entry of the table.
  RGBQUAD two[2] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
  BITMAPINFOHEADER h = Header(1, 1, 8);
  h.biClrUsed = 2;
  EXPECT_EQ(Bitmap::DibColorCount(h), 2);
  auto b = Bitmap::CreateFromDib(h, two, 2, idx, 4);
  ASSERT_TRUE(b);
  EXPECT_EQ(ColorFromPixel(b->PixelAt(0, 0)), RGB(0, 0, 0));
}

TEST(Dib, SixteenBitFieldsAndMonoTarget) {
  BITMAPINFOHEADER h = Header(2, 1, 16);
  h.biCompression = BI_BITFIELDS;
  DWORD masks[3] = {0xF800, 0x07E0, 0x001F};  // 5-6-5
  RGBQUAD table[3];
  // With BI_BITFIELDS the three channel masks stand where the colour table would be, each filling
  // one 4-byte RGBQUAD.
  std::memcpy(table, masks, sizeof(masks));
  // Each pixel is a little-endian word: bytes 0x00, 0xF8 make 0xF800, which is the whole red mask,
  // and 0xE0, 0x07 make the whole green one. Full fields widen to 255.
  const uint8_t bits[4] = {0x00, 0xF8, 0xE0, 0x07};  // red, green
  auto b = Bitmap::CreateFromDib(h, table, 3, bits, 4);
  ASSERT_TRUE(b);
  EXPECT_EQ(ColorFromPixel(b->PixelAt(0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(ColorFromPixel(b->PixelAt(1, 0)), RGB(0, 255, 0));
  // Into a monochrome bitmap: light colours become white.
  const uint8_t rgb[8] = {240, 240, 240, 10, 10, 10, 0, 0};
  auto m = Bitmap::CreateFromDib(Header(2, 1, 24), nullptr, 0, rgb, 8, true);
  ASSERT_TRUE(m && m->IsMono());
  EXPECT_EQ(m->PixelAt(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(m->PixelAt(1, 0), 0xFF000000u);
}

TEST(Dib, PaletteGivesTheEightBitTable) {
  PALETTEENTRY e[3] = {{10, 20, 30, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}};
  auto pal = Palette::Create(e, 3);
  // Neither colour is in the palette, so each must go to its nearest entry: (190, 5, 5) to entry 1
  // and (0, 0, 210) to entry 2.
  Canvas c = MakeCanvas(2, 1, {RGB(190, 5, 5), RGB(0, 0, 210)});
  c.dc->SelectPalette(pal);
  BITMAPINFOHEADER h = Header(2, 1, 8);
  RGBQUAD table[256];
  uint8_t bits[4] = {};
  // The call goes through the DC, not the bitmap, because the palette that supplies the table is
  // selected there.
  ASSERT_EQ(c.dc->GetDIBits(*c.bitmap, 0, 1, bits, 4, &h, table), 1);
  EXPECT_EQ(table[0].rgbRed, 10);
  EXPECT_EQ(table[1].rgbRed, 200);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 2);
}

TEST(Dib, PartialScanLines) {
  std::vector<COLORREF> px(kPic, kPic + 6);
  Canvas src = MakeCanvas(3, 2, px);
  BITMAPINFOHEADER h = Header(3, 2, 24);
  // Room for exactly one row: 9 bytes of pixels padded to 12. The last check below relies on this
  // being too small for two.
  std::vector<uint8_t> row(12);
  // Scan line 0 of a bottom-up DIB is the bottom row.
  ASSERT_EQ(src.bitmap->GetDIBits(0, 1, row.data(), row.size(), &h, nullptr), 1);
  EXPECT_EQ(row[0], 255);  // white, blue byte
  EXPECT_EQ(row[3], 0);    // black
  // Setting scan line 1 (the top row) only.
  auto dst = Bitmap::CreateColor(3, 2);
  ASSERT_EQ(dst->SetDIBits(1, 1, row.data(), row.size(), h, nullptr, 0), 1);
  EXPECT_EQ(ColorFromPixel(dst->PixelAt(0, 0)), RGB(255, 255, 255));
  // The row not set keeps the black that CreateColor starts with.
  EXPECT_EQ(ColorFromPixel(dst->PixelAt(0, 1)), RGB(0, 0, 0));
  // Too small a buffer writes only whole rows that fit.
  EXPECT_EQ(src.bitmap->GetDIBits(0, 2, row.data(), row.size(), &h, nullptr), 1);
}

TEST(DibSection, RowOrderAndDirectBits) {
  BITMAPINFOHEADER h = Header(2, 2, 32);
  void* bits = nullptr;
  auto bottomUp = Bitmap::CreateDIBSection(h, &bits);
  ASSERT_TRUE(bottomUp && bits);
  // The section's memory and the bitmap's pixels are the same store, so a plain write shows up in
  // PixelAt without any call to copy it.
  static_cast<uint32_t*>(bits)[0] = 0x80102030;  // first in memory = bottom-left
  EXPECT_EQ(bottomUp->PixelAt(0, 1), 0x80102030u);
  EXPECT_EQ(bottomUp->GetObject().bmBits, bits);
  // The second section overwrites the bits pointer, so the first one's memory is reached through
  // Data() further down.
  h.biHeight = -2;
  auto topDown = Bitmap::CreateDIBSection(h, &bits);
  static_cast<uint32_t*>(bits)[0] = 0x11223344;
  EXPECT_EQ(topDown->PixelAt(0, 0), 0x11223344u);
  // Drawing into a bottom-up section lands in the right memory row.
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(bottomUp);
  dc->FillSolidRect(RECT{0, 0, 2, 1}, RGB(1, 2, 3));
  const uint32_t* mem = reinterpret_cast<const uint32_t*>(bottomUp->Data());
  // At 2 pixels a row, mem[2] starts the second memory row, which is the top row on screen. The
  // fill also sets the alpha byte to 0xFF, while mem[0] in the bottom row keeps its earlier value.
  EXPECT_EQ(mem[2], 0xFF010203u);
  EXPECT_EQ(mem[0], 0x80102030u);
  h.biBitCount = 24;
  // A 24-bit section is refused, and the pointer is cleared so the caller isn't left holding the
  // previous section's address.
  EXPECT_FALSE(Bitmap::CreateDIBSection(h, &bits));
  EXPECT_EQ(bits, nullptr);
}

// Large pixel stores of bitmaps gone are handed to later bitmaps: each kind
// still starts as it promises, whatever the store held before.
TEST(BitmapStore, ReusedStoresStartAsPromised) {
  constexpr int kSide = 256;  // 256 KiB: a store that is kept
  BITMAPINFOHEADER h = Header(kSide, -kSide, 32);
  struct Case {
    const char* kind;
    std::function<std::shared_ptr<Bitmap>()> make;
    uint32_t pixel;
  } cases[] = {
      {"DIB section",
       [&] {
         void* bits = nullptr;
         return Bitmap::CreateDIBSection(h, &bits);
       },
       0u},
      {"colour", [] { return Bitmap::CreateColor(kSide, kSide); }, 0xFF000000u},
      {"mono", [] { return Bitmap::CreateMono(kSide, kSide); }, 0xFF000000u},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      // Passing false leaves the pixels unfilled; the pattern written next is what would show if a
      // later bitmap took the store without resetting it.
      auto dirty = Bitmap::CreateColor(kSide, kSide, false);
      ASSERT_TRUE(dirty);
      dirty->Fill(0x12345678u);
      // Dropping the last reference must come before make(), or the store would still be in use
      // and could not be handed on.
      dirty.reset();
      auto made = c.make();
      ASSERT_TRUE(made) << c.kind;
      // Counting the mismatches gives one failure per round instead of up to 65536.
      size_t wrong = 0;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) wrong += made->PixelAt(x, y) != c.pixel;
      EXPECT_EQ(wrong, 0u) << c.kind << ", round " << round;
    }
  }
}

// A surface may hold twice the pixels of the largest picture read (2^27).
TEST(BitmapLimits, SurfacesHoldTwiceTheLargestPicture) {
  EXPECT_NE(Bitmap::CreateColor(16384, 8192, false), nullptr);  // its 512 MiB left untouched
  // 16384 x 8192 is exactly 2^27 pixels; one more row goes over the limit.
  EXPECT_EQ(Bitmap::CreateColor(16384, 8193, false), nullptr);
  EXPECT_EQ(Bitmap::CreateMono(8193, 16384), nullptr);
}

TEST(MonoBitmap, BitsArePaddedToSixteenBits) {
  // Rows here run top to bottom and are padded to 2 bytes, not the 4 of a DIB. 0xA0 is 10100000,
  // so its first three bits are 1 0 1.
  const uint8_t bits[4] = {0xA0, 0x00, 0x40, 0x00};  // rows: 1 0 1 / 0 1 0
  auto m = Bitmap::CreateMono(3, 2, bits, sizeof(bits));
  ASSERT_TRUE(m);
  BITMAP bm = m->GetObject();
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(m->PixelAt(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(m->PixelAt(1, 0), 0xFF000000u);
  EXPECT_EQ(m->PixelAt(1, 1), 0xFFFFFFFFu);
  // Filled with ones so that the comparison also proves the padding bits are written as zero.
  uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(m->GetBitmapBits(sizeof(out), out), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(bits, bits + 4));
  EXPECT_FALSE(Bitmap::CreateMono(-1, 2));
  // Only 40000 pixels, far below the area limit, so the length of a side is limited too.
  EXPECT_FALSE(Bitmap::CreateColor(40000, 1));
}

TEST(Png, WritesAFile) {
  Canvas c = MakeCanvas(4, 3, RGB(10, 200, 30));
  std::string path = ::testing::TempDir() + "gfx-png-test.png";
  ASSERT_TRUE(c.bitmap->SavePng(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // The file is closed and removed before the signature is compared, so a mismatch leaves nothing
  // behind.
  std::remove(path.c_str());
  // A PNG signature has the letters PNG in bytes 1 to 3, after a non-text byte.
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
}

}  // namespace
