/*
 * Builds small pictures with known colours, runs them through the picture operations (masks,
 * mirroring, screen capture, resizing, palettes, transparent export, file conversion, resource
 * loading, scaling) and compares the resulting pixels. Expected values are mostly exact, with a
 * tolerance only where a lossy JPEG is read back. Pixels are read from the picture's own DC or, to
 * see transparency, from a coloured canvas it was drawn on. Files go to a temporary directory that
 * the fixture creates and removes around each test. The fixture also resets the zoom source and
 * the registered resources, so tests that set them leave nothing to the next one.
 */
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PictureTestUtil.h"
#include "media/BmpScale.h"
#include "media/PictureResources.h"

namespace {

// Reads through m_pDC, so the picture must already have its raster DC. Comparing a whole row at
// once makes a failure print every pixel.
std::vector<COLORREF> Row(CBmp& p, int y, int width) {
  std::vector<COLORREF> out;
  out.reserve(size_t(width));
  for (int x = 0; x < width; ++x) out.push_back(p.m_pDC->GetPixel(x, y));
  return out;
}

class PictureTransformTest : public PictureTest {
 protected:
  // The process id in the directory name keeps test processes running at the same time out of each
  // other's files.
  void SetUp() override {
    PictureTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("vendule-transform-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Zoom source and resource registry outlive a single test, so both are reset here even when a
  // test stopped early at a failed ASSERT.
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    SetZoomPercentSource(nullptr);
    ClearPictureResources();
    PictureTest::TearDown();
  }
  // Only forms the path; nothing is created, so it serves for outputs that do not exist yet.
  WString Path(const std::string& name) const { return WString::FromUtf8((dir_ / name).string()); }
  std::filesystem::path dir_;
};

TEST_F(PictureTransformTest, MaskOfBlackAndDrawWithMask) {
  CBmp picture, mask;
  FillPicture(picture, 3, 1, {R, K, B});
  ASSERT_TRUE(mask.MakeMaskOf(picture));
  // Black is the transparent colour: it becomes white in the mask and every other colour black.
  // Drawing then leaves the yellow canvas showing at x = 1.
  EXPECT_EQ(Row(mask, 0, 3), (std::vector<COLORREF>{K, W, K}));
  Canvas c = MakeCanvas(3, 1, Y);
  picture.DrawWithMask(c.dc.get(), mask, 0, 0, 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(1, 0), Y);
  EXPECT_EQ(c.At(2, 0), B);
  CBmp metafile;
  ASSERT_TRUE(metafile.Load(PictureFixture("rect.emf").c_str(), nullptr, 0, 0));
  // A metafile source is refused with 0 by all three operations.
  EXPECT_EQ(mask.MakeMaskOf(metafile), 0);
  EXPECT_EQ(mask.MirrorFrames(metafile, 0), 0);
  EXPECT_EQ(mask.FlipVertical(metafile), 0);
}

TEST_F(PictureTransformTest, MirrorFramesInPlaceAndFlip) {
  CBmp source, mirrored;
  std::vector<COLORREF> pixels;
  pixels.reserve(30);
  // Red holds the column number, so a pixel read back tells which source column it came from.
  for (int x = 0; x < 30; ++x) pixels.push_back(RGB(x, 0, 0));
  FillPicture(source, 30, 1, pixels);
  // Frame width 0 mirrors the whole picture as a single frame: column 0 receives column 29.
  ASSERT_TRUE(mirrored.MirrorFrames(source, 0));
  EXPECT_EQ(mirrored.m_pDC->GetPixel(0, 0), RGB(29, 0, 0));
  EXPECT_EQ(mirrored.m_pDC->GetPixel(29, 0), RGB(0, 0, 0));
  // With frames 10 wide, each is mirrored within itself and the frame order stays. In frame 1,
  // column 10 receives 19 and column 19 receives 10. The destination already holds the previous
  // result, which is replaced.
  ASSERT_TRUE(mirrored.MirrorFrames(source, 10));
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(mirrored.m_pDC->GetPixel(frame * 10, 0), RGB(frame * 10 + 9, 0, 0));
    EXPECT_EQ(mirrored.m_pDC->GetPixel(frame * 10 + 9, 0), RGB(frame * 10, 0, 0));
  }
  CBmp tall, flipped;
  FillPicture(tall, 1, 3, {R, G, B});
  ASSERT_TRUE(flipped.FlipVertical(tall));
  EXPECT_EQ(flipped.m_pDC->GetPixel(0, 0), B);
  EXPECT_EQ(flipped.m_pDC->GetPixel(0, 2), R);
}

TEST_F(PictureTransformTest, CaptureScreenWholeOrPart) {
  auto screen = Bitmap::CreateColor(64, 48);
  screen->Fill(PixelFromColor(G));
  screen->SetPixelAt(5, 6, PixelFromColor(R));
  // The source and the screen size are static state of DC. The lambda refers to the local screen,
  // so it must be removed before this function returns. The checks below use EXPECT, which lets a
  // failing test still reach those last lines.
  DC::SetScreenSource([&] { return screen; });
  const SIZE saved = DC::GetScreenSize();
  DC::SetScreenSize(64, 48);
  CBmp whole, part;
  // Width and height 0 stand for the whole screen.
  EXPECT_TRUE(whole.CaptureScreen(0, 0, 0, 0));
  EXPECT_EQ(whole.m_cx, 64);
  EXPECT_EQ(whole.m_cy, 48);
  EXPECT_TRUE(part.CaptureScreen(5, 6, 2, 2));
  EXPECT_EQ(part.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(part.m_pDC->GetPixel(1, 1), G);
  DC::SetScreenSize(saved.cx, saved.cy);
  DC::SetScreenSource(nullptr);
}

TEST_F(PictureTransformTest, ResizeAndCropPlainAndMasked) {
  CBmp plain;
  FillPicture(plain, 2, 1, {R, B});
  ASSERT_TRUE(plain.Resize(4, 2));
  EXPECT_EQ(plain.m_cx, 4);
  // Doubling repeats pixels without blending: each source pixel fills a 2 x 2 block, so the second
  // row is also R, R, B, B.
  EXPECT_EQ(Row(plain, 1, 4), (std::vector<COLORREF>{R, R, B, B}));
  // Right and bottom are exclusive: columns 2 and 3 of row 0 remain, both blue.
  ASSERT_TRUE(plain.Crop(RECT{2, 0, 4, 1}));
  EXPECT_EQ(plain.m_cx, 2);
  EXPECT_EQ(Row(plain, 0, 2), (std::vector<COLORREF>{B, B}));
  // A masked picture is flattened onto the colour key.
  CBmp masked;
  // A masked picture stores colours in its left half and the mask in its right. These four pixels
  // are a 2 x 1 picture: red with black mask (opaque), then black with white mask (transparent).
  // Resizing to 4 x 1 doubles each, and the transparent pair comes out magenta.
  FillPicture(masked, 4, 1, {R, K, K, W});
  masked.SetMasked(1);
  ASSERT_TRUE(masked.Resize(4, 1));
  EXPECT_EQ(masked.m_bMasked, 0);
  EXPECT_EQ(Row(masked, 0, 4), (std::vector<COLORREF>{R, R, M, M}));
  CBmp cut;
  FillPicture(cut, 4, 1, {R, K, K, W});
  cut.SetMasked(1);
  // The rectangle counts in picture columns, not stored ones: column 1 is the transparent pixel,
  // hence magenta.
  ASSERT_TRUE(cut.Crop(RECT{1, 0, 2, 1}));
  EXPECT_EQ(cut.m_bMasked, 0);
  EXPECT_EQ(cut.m_pDC->GetPixel(0, 0), M);
}

TEST_F(PictureTransformTest, PopularityPaletteAndFreeColour) {
  CBmp picture;
  FillPicture(picture, 4, 1, {R, G, R, B});
  RGBQUAD out[256];
  // Filled with a nonzero pattern so that the zeros checked from entry 3 on must have been written
  // by BuildPalette.
  std::memset(out, 0xAB, sizeof out);
  ASSERT_EQ(picture.BuildPalette(out), 3);
  // Red occurs twice, green and blue once, so red takes entry 0.
  EXPECT_EQ(RGB(out[0].rgbRed, out[0].rgbGreen, out[0].rgbBlue), R);
  for (int i = 3; i < 256; ++i) EXPECT_EQ(out[i].rgbRed | out[i].rgbGreen | out[i].rgbBlue, 0) << i;
  // More than 500 colours: the most frequent survive the compaction.
  CBmp many;
  ASSERT_TRUE(many.Create(700, 2));
  // Row 0 has 700 different colours, as x % 256 and x / 256 together identify x; row 1 is yellow
  // 700 times. Yellow must therefore come first among the 256 returned.
  for (int x = 0; x < 700; ++x) {
    many.m_pDC->SetPixel(x, 0, RGB(x % 256, x / 256, 1));
    many.m_pDC->SetPixel(x, 1, Y);
  }
  EXPECT_EQ(many.BuildPalette(out), 256);
  EXPECT_EQ(RGB(out[0].rgbRed, out[0].rgbGreen, out[0].rgbBlue), Y);
  // RGBQUAD starts with blue, so the second entry is RGB(0, 0, 8). With a count of 0 nothing is
  // taken and black is free; with 2, black and blue 8 are skipped and blue 16 is next.
  const RGBQUAD taken[2] = {{0, 0, 0, 0}, {8, 0, 0, 0}};
  EXPECT_EQ(picture.FindFreeColour(taken, 0), RGB(0, 0, 0));
  EXPECT_EQ(picture.FindFreeColour(taken, 2), RGB(0, 0, 16));
  // The web colours run from white at entry 0 to black at entry 215; the entries checked beyond
  // them are zero.
  const RGBQUAD* web = GetWebPalette();
  EXPECT_EQ(RGB(web[0].rgbRed, web[0].rgbGreen, web[0].rgbBlue), W);
  EXPECT_EQ(web[1].rgbBlue, 204);
  EXPECT_EQ(web[215].rgbRed | web[215].rgbGreen | web[215].rgbBlue, 0);
  EXPECT_EQ(web[216].rgbRed | web[255].rgbBlue, 0);
}

TEST_F(PictureTransformTest, TransparentExportPicksAKeyThePictureDoesNotUse) {
  struct Case {
    std::vector<COLORREF> pixels;
    COLORREF key;
  };
  // The key starts at magenta and darkens by 19 in red and blue while the picture contains it:
  // 255, 236, 217. The chosen key also lands in the last table entry, and the picture's own pixels
  // keep their colour.
  for (const Case& c :
       {Case{{R, G}, M}, Case{{M, G}, RGB(236, 0, 236)}, Case{{M, RGB(236, 0, 236)}, RGB(217, 0, 217)}}) {
    CBmp picture;
    FillPicture(picture, 2, 1, c.pixels);
    RGBQUAD table[256];
    ASSERT_TRUE(picture.PrepareTransparentExport(table, 0, 0));
    EXPECT_EQ(picture.m_crKey, c.key);
    EXPECT_EQ(RGB(table[255].rgbRed, table[255].rgbGreen, table[255].rgbBlue), c.key);
    EXPECT_EQ(picture.m_pDC->GetPixel(0, 0), c.pixels[0]);
  }
  // A masked picture's transparent part shows the key; scaled to the maxima.
  CBmp masked;
  FillPicture(masked, 4, 1, {R, K, K, W});
  masked.SetMasked(1);
  // The table may be null. The 2 x 1 picture grows to 4 x 2, so (3, 1) comes from its transparent
  // right pixel.
  ASSERT_TRUE(masked.PrepareTransparentExport(nullptr, 4, 2));
  EXPECT_EQ(masked.m_cx, 4);
  EXPECT_EQ(masked.m_bMasked, 0);
  EXPECT_EQ(masked.m_pDC->GetPixel(3, 1), M);
}

TEST_F(PictureTransformTest, BmpExportRoundTrips) {
  CBmp picture;
  FillPicture(picture, 3, 2, {R, G, B, W, K, Y});
  const WString path = Path("out.bmp");
  ASSERT_TRUE(picture.SaveAsBmp(path.c_str()));
  CBmp back;
  ASSERT_TRUE(back.LoadBitmapFile(path.c_str()));
  EXPECT_EQ(Row(back, 0, 3), (std::vector<COLORREF>{R, G, B}));
  EXPECT_EQ(Row(back, 1, 3), (std::vector<COLORREF>{W, K, Y}));
  const std::vector<uint8_t> image = picture.GetBmpImage();
  ASSERT_GE(image.size(), 54u);
  EXPECT_EQ(image[0], 'B');
  // 14 bytes of file header and 40 of info header, then two rows of 3 x 3 = 9 bytes, each padded
  // to 12.
  EXPECT_EQ(image.size(), 54u + 2 * 12);
  // A monochrome mask exports at 1 bit with two colour entries.
  CBmp mask;
  ASSERT_TRUE(mask.MakeMaskOf(picture));
  // This image has no file header, so the bit count is at byte 14 of the info header. Two colour
  // entries of 4 bytes follow the 40-byte header, hence at least 48 bytes.
  const std::vector<uint8_t> dib = GetDib(*mask.m_hBitmap, nullptr);
  ASSERT_GE(dib.size(), 48u);
  EXPECT_EQ(dib[14], 1);
  EXPECT_EQ(DibColourCount(dib.data()), 2u);
  EXPECT_EQ(DibColourTableSize(dib.data()), 8);
  EXPECT_FALSE(picture.SaveAsBmp(u"/nonexistent-folder/out.bmp"));
}

TEST_F(PictureTransformTest, ConvertImageFileByDestination) {
  const WString png = PictureFixture("opaque.png");
  // A PNG under another name is a raster picture of the image library.
  std::filesystem::copy_file(png.ToUtf8(), dir_ / "source.img");
  // Holds the path of the renamed PNG, not of a BMP. Its bytes equal those of png, yet a.png is
  // written from one and h.png refused from the other: the file name decides the route.
  const WString bmp = Path("source.img");
  // ARGB sources go to PNG, JPEG and BMP.
  ASSERT_TRUE(ConvertImageFile(png.c_str(), Path("a.png").c_str(), 12, 8, 0));
  CBmp back;
  ASSERT_TRUE(back.Load(Path("a.png").c_str(), nullptr, 0, 0));
  EXPECT_EQ(back.m_cx, 12);
  Canvas c = MakeCanvas(12, 8);
  back.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(1, 1), R);
  EXPECT_EQ(c.At(10, 6), B);
  ASSERT_TRUE(ConvertImageFile(PictureFixture("opaque.jpg").c_str(), Path("b.png").c_str(), 6, 4, 0));
  ASSERT_TRUE(ConvertImageFile(png.c_str(), Path("c.jpg").c_str(), 6, 4, 90));
  ASSERT_TRUE(ConvertImageFile(png.c_str(), Path("d.bmp").c_str(), 6, 4, 0));
  ASSERT_TRUE(back.LoadBitmapFile(Path("d.bmp").c_str()));
  EXPECT_EQ(back.m_pDC->GetPixel(0, 0), R);
  // Other sources through the picture and the library's writers.
  ASSERT_TRUE(ConvertImageFile(bmp.c_str(), Path("e.bmp").c_str(), 12, 8, 0));
  ASSERT_TRUE(back.LoadBitmapFile(Path("e.bmp").c_str()));
  EXPECT_EQ(back.m_cx, 12);
  EXPECT_EQ(back.m_pDC->GetPixel(0, 0), R);
  EXPECT_EQ(back.m_pDC->GetPixel(11, 7), B);
  ASSERT_TRUE(ConvertImageFile(bmp.c_str(), Path("f.jpeg").c_str(), 6, 4, 0));
  ASSERT_TRUE(back.Load(Path("f.jpeg").c_str(), nullptr, 0, 0));
  c = MakeCanvas(6, 4);
  back.Draw(c.dc.get(), 0, 0);
  // JPEG is lossy, so this pixel gets a wide tolerance; the GIF below must match exactly.
  EXPECT_TRUE(Near(c.At(0, 0), R, 24));
  // GIF through the library's writer, back through its reader.
  ASSERT_TRUE(ConvertImageFile(bmp.c_str(), Path("j.gif").c_str(), 6, 4, 0));
  ASSERT_TRUE(back.Load(Path("j.gif").c_str(), nullptr, 0, 0));
  EXPECT_EQ(back.m_cx, 6);
  c = MakeCanvas(6, 4);
  back.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(5, 3), B);
  // A transparent source keeps its transparent part as the GIF's.
  ASSERT_TRUE(ConvertImageFile(PictureFixture("masked.gif").c_str(), Path("k.gif").c_str(), 6, 4, 0));
  ASSERT_TRUE(back.Load(Path("k.gif").c_str(), nullptr, 0, 0));
  EXPECT_EQ(back.m_bMasked, 1);
  // Yellow does not come from the picture, so finding it after drawing proves the pixel was left
  // untouched.
  c = MakeCanvas(6, 4, Y);
  back.Draw(c.dc.get(), 0, 0);
  EXPECT_EQ(c.At(0, 0), R);
  EXPECT_EQ(c.At(5, 3), Y);
  // Refused: metafiles, PNG from a non-ARGB source, unknown extensions.
  EXPECT_EQ(ConvertImageFile(PictureFixture("rect.emf").c_str(), Path("g.bmp").c_str(), 6, 4, 0), 0);
  EXPECT_EQ(ConvertImageFile(bmp.c_str(), Path("h.png").c_str(), 6, 4, 0), 0);
  EXPECT_EQ(ConvertImageFile(bmp.c_str(), Path("i.xyz").c_str(), 6, 4, 0), 0);
  // A refused conversion must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "h.png"));
}

TEST_F(PictureTransformTest, BitmapResourceWithMaskSplitsOnTheKey) {
  // 2 x 1 at 8 bits: entry 0 magenta (the key), entry 1 red.
  std::vector<uint8_t> dib(40 + 256 * 4 + 4, 0);
  BITMAPINFOHEADER h{40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(dib.data(), &h, 40);
  // Byte order is blue, green, red, reserved.
  const RGBQUAD magenta{255, 0, 255, 0}, red{0, 0, 255, 0};
  std::memcpy(dib.data() + 40, &magenta, 4);
  std::memcpy(dib.data() + 44, &red, 4);
  dib[40 + 1024] = 0;
  dib[40 + 1025] = 1;
  RegisterPictureResource(PictureResourceType::Bitmap, 5, nullptr, dib.data(), dib.size());
  CBmp picture, mask;
  ASSERT_TRUE(picture.LoadBitmapResourceWithMask(5, mask));
  // Key pixels turn black in the picture and white in the mask, the pairing DrawWithMask shows as
  // transparent.
  EXPECT_EQ(Row(picture, 0, 2), (std::vector<COLORREF>{K, R}));
  EXPECT_EQ(Row(mask, 0, 2), (std::vector<COLORREF>{W, K}));
  Canvas c = MakeCanvas(2, 1, Y);
  picture.DrawWithMask(c.dc.get(), mask, 0, 0, 0, 0);
  EXPECT_EQ(c.At(0, 0), Y);
  EXPECT_EQ(c.At(1, 0), R);
}

// The colour table's size from the header, as the BMP writer gives it and as
// both resource readers take it: the plain reader bounds a large biClrUsed at
// 256 entries, the reader with a mask refuses it.
TEST_F(PictureTransformTest, ColourTableSizeFromTheHeader) {
  struct Case {
    WORD bits;
    DWORD clrUsed;
    DWORD count;     // what the header says
    int tableBytes;  // written after a 40-byte header (-1: too large to write)
    bool maskLoads;
  };
  // A biClrUsed of 0 means 2 to the power of the bit count up to 8 bits, and no table at 24. A
  // nonzero value counts as given, even at 24 bits, where 3 entries put 12 bytes before the
  // pixels.
  const Case cases[] = {
      {1, 0, 2, 8, true},         {4, 0, 16, 64, true},
      {8, 0, 256, 1024, true},    {8, 2, 2, 8, true},
      {4, 3, 3, 12, true},        {8, 256, 256, 1024, true},
      {8, 257, 257, 1028, false}, {8, 0xFFFFFFFF, 0xFFFFFFFF, -1, false},
      {24, 0, 0, 0, true},        {24, 3, 3, 12, true},
  };
  const RGBQUAD magenta{255, 0, 255, 0}, red{0, 0, 255, 0};
  // Incremented before each registration, so every case loads its own resource.
  UINT id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, biClrUsed " << c.clrUsed);
    BITMAPINFOHEADER h{40, 2, 1, 1, c.bits, BI_RGB, 0, 0, 0, c.clrUsed, 0};
    EXPECT_EQ(DibColourCount(&h), c.count);
    if (c.tableBytes >= 0) {
      EXPECT_EQ(DibColourTableSize(&h), c.tableBytes);
    }
    // A resource of 2 x 1 pixels, magenta then red, after as many entries
    // as the reader takes (at most 256).
    const size_t entries = std::min<DWORD>(c.count, 256);
    // The 8 bytes at the end fit the longest row: two 24-bit pixels, 6 bytes padded to 8.
    std::vector<uint8_t> dib(40 + entries * 4 + 8, 0);
    std::memcpy(dib.data(), &h, 40);
    uint8_t* row = dib.data() + 40 + entries * 4;
    if (c.bits == 24) {
      const uint8_t pixels[] = {255, 0, 255, 0, 0, 255};
      std::memcpy(row, pixels, sizeof pixels);
    } else {
      std::memcpy(dib.data() + 40, &magenta, 4);
      std::memcpy(dib.data() + 44, &red, 4);
      // Pixels are packed from the high bits down, and the indices wanted are 0 then 1: binary 01
      // at the top of 0x40, nibbles 0 and 1 in 0x01, or two separate bytes at 8 bits.
      row[0] = c.bits == 1 ? 0x40 : c.bits == 4 ? 0x01 : 0;
      if (c.bits == 8) row[1] = 1;
    }
    RegisterPictureResource(PictureResourceType::Bitmap, ++id, nullptr, dib.data(), dib.size());
    CBmp plain, picture, mask;
    // The plain reader must load every case, including those refused with a mask.
    ASSERT_TRUE(plain.LoadBitmapResource(id));
    EXPECT_EQ(Row(plain, 0, 2), (std::vector<COLORREF>{RGB(255, 0, 255), R}));
    EXPECT_EQ(picture.LoadBitmapResourceWithMask(id, mask), c.maskLoads ? 1 : 0);
    // The key colour of a colour table turns black; true-colour pixels stay.
    if (c.maskLoads) {
      EXPECT_EQ(Row(picture, 0, 2), (std::vector<COLORREF>{c.bits == 24 ? RGB(255, 0, 255) : K, R}));
    }
  }
  // A 12-byte header: three bytes an entry, no count field.
  for (WORD bits : {1, 4, 8, 24}) {
    const BITMAPCOREHEADER core{12, 2, 1, 1, bits};
    const DWORD count = bits <= 8 ? 1u << bits : 0;
    EXPECT_EQ(DibColourCount(&core), count) << bits;
    // At 8 bits this is 256 x 3 = 768 bytes; at 24 bits there is no table.
    EXPECT_EQ(DibColourTableSize(&core), int(count * 3)) << bits;
  }
}

TEST_F(PictureTransformTest, ScaleBitmapByPercentOrZoom) {
  CBmp picture;
  FillPicture(picture, 2, 2, {R, G, B, W});
  const auto before = picture.m_hBitmap;
  // At 100 percent the bitmap itself is kept, not replaced by an equal copy.
  EXPECT_TRUE(ScaleBitmap(&picture, 100, 0));
  EXPECT_EQ(picture.m_hBitmap, before);
  // A second percentage of 0 takes the first for the height too: 2 x 2 becomes 4 x 4.
  EXPECT_TRUE(ScaleBitmap(&picture, 200, 0));
  EXPECT_EQ(picture.m_cx, 4);
  EXPECT_EQ(picture.m_cy, 4);
  EXPECT_EQ(picture.m_pDC->GetPixel(3, 3), W);
  SetZoomPercentSource([] { return 50; });
  // With both percentages 0 the zoom source decides: 50 percent brings 4 x 4 back to 2 x 2.
  EXPECT_TRUE(ScaleBitmap(&picture, 0, 0));
  EXPECT_EQ(picture.m_cx, 2);
  EXPECT_EQ(picture.m_pDC->GetPixel(0, 0), R);
  // Masked: each half scaled, the layout kept.
  CBmp masked;
  // 200 stored columns are a picture 100 wide plus its mask. Half width gives m_cx 50 and a bitmap
  // of 100, while 100 percent keeps the height at 10.
  ASSERT_TRUE(masked.Create(200, 10));
  masked.SetMasked(1);
  EXPECT_TRUE(ScaleBitmap(&masked, 50, 100));
  EXPECT_EQ(masked.m_bMasked, 1);
  EXPECT_EQ(masked.m_cx, 50);
  EXPECT_EQ(masked.m_hBitmap->Width(), 100);
  EXPECT_EQ(masked.m_cy, 10);
  // Not scaled: metafiles, ARGB images, empty pictures.
  CBmp metafile, image, empty;
  ASSERT_TRUE(metafile.Load(PictureFixture("rect.emf").c_str(), nullptr, 0, 0));
  ASSERT_TRUE(image.Load(PictureFixture("opaque.png").c_str(), nullptr, 0, 0));
  // A refusal must also leave the picture's width as it was.
  for (CBmp* p : {&metafile, &image, &empty}) {
    const int cx = p->m_cx;
    EXPECT_FALSE(ScaleBitmap(p, 50, 50));
    EXPECT_EQ(p->m_cx, cx);
  }
}

}  // namespace
