// Memory, streams, error texts, format detection and the decode pipeline.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"
#include "media/imagelib/ImageReduce.h"
#include "media/imagelib/ImageStream.h"

using namespace imagetest;

namespace {

TEST(ImageMemory, TrackedBlocksTakeWholePages) {
  void* one = ImageAlloc(1);
  void* exact = ImageAlloc(4084);
  // Sizes come in whole pages: 1 byte takes 4096, while 4084 bytes already take two pages although
  // 12 bytes of the first would be left over.
  EXPECT_EQ(ImageBlockPages(one), 4096u);
  EXPECT_EQ(ImageBlockPages(exact), 8192u);
  EXPECT_EQ(ImageAlloc(0), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(exact)[4083], 0);
  EXPECT_TRUE(ImageIsLiveBlock(one));
  ImageFree(static_cast<uint8_t*>(one) + 8);  // inside a block: left alone
  uint8_t foreign[16];
  // A pointer that is not the start of a tracked block is ignored, here even one to the stack.
  ImageFree(foreign);
  EXPECT_TRUE(ImageIsLiveBlock(one));
  ImageFree(one);
  EXPECT_FALSE(ImageIsLiveBlock(one));
  ImageFree(one);  // twice: nothing the second time
  EXPECT_TRUE(ImageIsLiveBlock(exact));
  ImageFree(exact);
}

TEST(ImageStreams, ReadsSeeksAndValues) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto s = ImageOpenStream(nullptr, data, sizeof data);
  ASSERT_TRUE(s);
  ImageStreamSeek(s.get(), 2, 0);
  uint8_t out[16] = {};
  EXPECT_EQ(ImageStreamRead(out, 4, 3, s.get()), 2);  // 10 bytes left: 10 copied, 2 whole items
  // The half item at the end is copied too, so out[9] holds the last byte though only two items
  // are reported.
  EXPECT_EQ(out[9], 12);
  EXPECT_EQ(ImageStreamTell(s.get()), 12);
  // Origin 2 counts back from the end: 12 - 1 = 11 here, and further down -5 gives 17, which is
  // cut to 12.
  ImageStreamSeek(s.get(), 1, 2);
  EXPECT_EQ(ImageStreamGetWord(s.get()), 12u);  // one byte left: its value
  // Seeks are clamped to the data; reads past the end copy nothing.
  ImageStreamSeek(s.get(), 1000, 0);
  EXPECT_EQ(ImageStreamTell(s.get()), 12);
  EXPECT_EQ(ImageStreamRead(out, 1, 4, s.get()), 0);
  ImageStreamSeek(s.get(), -1000, 1);
  EXPECT_EQ(ImageStreamTell(s.get()), 0);
  EXPECT_EQ(ImageStreamGetDword(s.get()), 0x04030201u);
  ImageStreamSeek(s.get(), -5, 2);
  EXPECT_EQ(ImageStreamTell(s.get()), 12);
  EXPECT_EQ(ImageStreamRead(out, 1, 1, nullptr), -1);
  EXPECT_EQ(ImageStreamSeek(nullptr, 0, 0), -1);
  EXPECT_EQ(ImageStreamTell(nullptr), -1);
  // The buffered reader serves the bytes in order.
  ImageStreamSeek(s.get(), 0, 0);
  auto reader = ImageBufferedReader(s.get());
  for (int i = 1; i <= 12; ++i) ASSERT_EQ(ImageBufferedGetByte(reader.get()), i);
  EXPECT_EQ(ImageBufferedGetByte(reader.get()), 1);  // used up: the first byte again
}

TEST(ImageStreams, FilesMissingOrEmpty) {
  const std::string dir = ::testing::TempDir() + "/image-streams";
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/empty.png", {});
  WriteFile(dir + "/three.bin", {7, 8, 9});
  // An empty file is refused like a missing one, so callers need not tell the two apart.
  EXPECT_FALSE(ImageOpenStream(Wide(dir + "/empty.png").c_str(), nullptr, 0));
  EXPECT_FALSE(ImageOpenStream(Wide(dir + "/none.png").c_str(), nullptr, 0));
  EXPECT_FALSE(ImageOpenStream(nullptr, nullptr, 0));
  auto s = ImageOpenStream(Wide(dir + "/three.bin").c_str(), nullptr, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Size(), 3u);
  ImagePair pair;
  EXPECT_EQ(ImageLoadFile(Wide(dir + "/empty.png").c_str(), nullptr, 0, &pair, nullptr), ImageErrNotFound);
  EXPECT_TRUE(pair.IsEmpty());
  // A folder named like a picture is no file: not found, nothing allocated.
  std::filesystem::create_directories(dir + "/folder.png");
  EXPECT_FALSE(ImageOpenStream(Wide(dir + "/folder.png").c_str(), nullptr, 0));
  EXPECT_EQ(ImageLoadFile(Wide(dir + "/folder.png").c_str(), nullptr, 0, &pair, nullptr), ImageErrNotFound);
  EXPECT_TRUE(pair.IsEmpty());
}

// Looks at how the text depends on both arguments: ImageErrNotFound reads differently for -1 and
// for PNG, and codes with no text of their own, such as 820 for TIFF or ImageDone for GIF, fall
// back to General Error.
TEST(ImageErrors, StatusTexts) {
  struct Case {
    int format;
    ImageStatus code;
    const char16_t* text;
  } cases[] = {
      {ImageFormatPng, ImageOk, u"None"},
      {ImageFormatBmp, ImageErrMemory, u"Out of Memory"},
      {-1, ImageErrNotFound, u"No Images Found"},
      {ImageFormatPng, ImageErrNotFound, u"Not Found"},
      {ImageFormatGif, ImageErrRead, u"Can't Read File"},
      {ImageFormatJpeg, ImageErrWrite, u"General Error"},
      {ImageFormatGif, ImageDone, u"General Error"},
      {ImageFormatBmp, ImageErrBmpPlanes, u"Number of bitmap planes is not 1"},
      {ImageFormatBmp, ImageErrBmpCompression, u"Compression type not uncompressed, RLE4 or RLE8"},
      {ImageFormatTiff, ImageErrTiffVersion, u"Version number not 42"},
      {ImageFormatTiff, ImageErrTiffYCbCr, u"Photometric Interpretion tag is Y-Cb-Cr color space (not supported)"},
      {ImageFormatTiff, ImageStatus(820), u"General Error"},
      {ImageFormatTiff, ImageErrTiffIndex, u"Less bitmaps in file than index requested"},
      {ImageFormatGif, ImageErrGifBitsPerPixel, u"Bad bits per pixel"},
      {ImageFormatGif, ImageErrGifNoImage, u"Terminator found before requested image descriptor"},
      {ImageFormatGif, ImageErrGifCodeSize, u"Code size not in range 2 to 9"},
      {ImageFormatGif, ImageErrGifData, u"Encoded data is corrupt"},
      {ImageFormatJpeg, ImageErrJpegEmpty, u"JPEG file is empty"},
      {ImageFormatJpeg, ImageStatus(1801), u"General Error"},
      {ImageFormatPng, ImageErrPngHeader, u"PNG header chunk is invalid"},
      {ImageFormatPng, ImageErrPngImageData, u"PNG image data is invalid"},
      {ImageFormatPng, ImageErrPngNoImageData, u"No PNG image data to process"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(ImageStatusText(c.format, c.code)), c.text) << c.code;
}

TEST(ImageErrors, TextsNameTheFile) {
  struct Case {
    const char16_t* path;
    int format;
    ImageStatus code;
    const char16_t* text;
  } cases[] = {
      {u"C:\\pics\\a.png", ImageFormatPng, ImageErrPngPalette, u"[a.png]:  PNG palette chunk is invalid"},
      {u"dir/y.bmp", ImageFormatBmp, ImageErrMemory, u"[y.bmp]:  Out of Memory"},
      {u"z", -1, ImageErrNotFound, u"[z]:  No Images Found"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageErrorText(c.path, c.format, c.code), c.text);
  // With 244 characters the name is left out as a whole, brackets included, instead of being cut;
  // the message stays complete.
  const std::u16string longName = std::u16string(240, u'n') + u".png";
  EXPECT_EQ(ImageErrorText(longName.c_str(), ImageFormatPng, ImageErrPngNoImageData), u"No PNG image data to process");
}

TEST(ImageFormats, DescribeDetectAndExtensions) {
  ImageFormatInfo info;
  ASSERT_EQ(ImageDescribeFormat(ImageFormatPng, &info), ImageOk);
  EXPECT_STREQ(info.longName, "PNG Images");
  // The first two bytes, 0x89 and 'P' (0x50), read as a word with the low byte first.
  EXPECT_EQ(info.signature1, 0x5089);
  ASSERT_EQ(ImageDescribeFormat(ImageFormatJpeg, &info), ImageOk);
  EXPECT_STREQ(info.extensions, "JPG JPEG");

  // The dot belongs to a folder, and a dot before the last separator does not count.
  EXPECT_EQ(ImageFileExtension(u"a/b.c/d"), u"");
  EXPECT_EQ(ImageFileExtension(u"a\\b.jpeg"), u"jpeg");
  EXPECT_EQ(ImageFileExtension(u"noext"), u"");
  EXPECT_EQ(ValidImageFile(u"photo.JPeG"), 1);
  EXPECT_EQ(ValidImageFile(u"photo.png"), 1);
  // The extension has to match whole: jp is not enough, and just the part after the last dot
  // counts.
  EXPECT_EQ(ValidImageFile(u"photo.jp"), 0);
  EXPECT_EQ(ValidImageFile(u"photo.png.txt"), 0);
  EXPECT_EQ(ValidImageFile(nullptr), 0);

  // By signature: PNG needs its whole signature; two zero bytes are taken for JPEG.
  struct Case {
    Bytes data;
    int status, format;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageOk, ImageFormatPng},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, ImageErrNotFound, -1},
      {{0xFF, 0xD8, 0xFF}, ImageOk, ImageFormatJpeg},
      {{0, 0, 1}, ImageOk, ImageFormatJpeg},
      {{'X', 'Y', 'Z'}, ImageErrNotFound, -1},
      {{0x89}, ImageErrNotFound, -1},
  };
  for (const Case& c : cases) {
    ImageStream s(c.data);
    int format = -1;
    EXPECT_EQ(ImageDetectFormat(nullptr, &format, &s), c.status);
    if (c.status == ImageOk) {
      EXPECT_EQ(format, c.format);
    }
  }
  Picture p;
  EXPECT_EQ(LoadBytes({'X', 'Y', 'Z', 0}, 0, &p), ImageErrNotFound);
  EXPECT_EQ(LoadBytes({0, 0, 0, 0, 0}, 0, &p), ImageErrJpegEmpty);  // taken for JPEG, fails there
  ImagePair pair;
  EXPECT_EQ(ImageWritePngFile(u"never.png", nullptr, nullptr, 0, 0), ImageErrNotSupported);
  EXPECT_FALSE(std::filesystem::exists("never.png"));
}

TEST(ImagePipeline, StepsPercentAndCleanup) {
  const std::string path = Fixture("png/ct6_d8.png");
  ImagePair pair;
  // A pair with no decode in it counts as finished: stepping it gives ImageDone, and percent and
  // cleanup answer 1, as they do for a null pair.
  EXPECT_EQ(SerialImageNext(&pair, nullptr, nullptr), ImageDone);  // empty pair
  EXPECT_EQ(SerialImagePercentComplete(&pair), 1);
  EXPECT_EQ(SerialImagePercentComplete(nullptr), 1);
  EXPECT_EQ(SerialImageCleanup(&pair), 1);
  EXPECT_EQ(SerialImageCleanup(nullptr), 1);

  uint32_t flags = ImageFlagMask | ImageFlagAlpha;
  // The first call leaves the decode running; SerialImageNext has to be repeated until it gives
  // something other than ImageMore. Flags are read and written, so the same variable goes to each
  // call.
  ASSERT_EQ(SerialImageFileFirst(Wide(path).c_str(), nullptr, 0, &pair, &flags), ImageMore);
  EXPECT_TRUE(pair.IsRunning());
  int steps = 0, status;
  while ((status = SerialImageNext(&pair, &flags, nullptr)) == ImageMore) ++steps;
  ASSERT_EQ(status, ImageDone);
  EXPECT_GE(steps, 1);
  EXPECT_TRUE(pair.IsFinished());
  EXPECT_EQ(SerialImagePercentComplete(&pair), 100);
  EXPECT_EQ(flags & (ImageFlagMask | ImageFlagAlpha), ImageFlagAlpha) << "no tRNS: the mask flag goes";
  const BITMAPINFOHEADER* h = DibHeader(pair.dib);
  EXPECT_EQ(h->biBitCount, 32);
  // A row of 13 pixels is 52 bytes, already a multiple of four, so the 364 bytes are both the
  // image size and the room for the rows.
  EXPECT_EQ(h->biSizeImage, 13u * 7u * 4u);
  EXPECT_EQ(PaletteHeader(pair.palette)->palVersion, 0x300);
  EXPECT_EQ(PaletteHeader(pair.palette)->palNumEntries, 0);
  EXPECT_EQ(pair.dib.Size(), kDibRowsOffset + 13u * 7u * 4u);
  EXPECT_EQ(SerialImageCleanup(&pair), ImageOk);
  EXPECT_TRUE(pair.IsEmpty());

  // Abandoned while running.
  ASSERT_EQ(SerialImageFileFirst(Wide(path).c_str(), nullptr, 0, &pair, nullptr), ImageMore);
  // Cleanup has to release a decode that was begun and never stepped.
  EXPECT_EQ(SerialImageCleanup(&pair), ImageOk);
  EXPECT_TRUE(pair.IsEmpty());
}

TEST(ImagePipeline, SizesAndBitmapSizeRule) {
  // 13 x 7 at 8 bits: rows of 16 bytes from byte 1064, biSizeImage 91 (not padded).
  ImagePair pair;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture("png/ct0_d8.png")).c_str(), nullptr, 0, &pair, nullptr), ImageDone);
  const BITMAPINFOHEADER* h = DibHeader(pair.dib);
  EXPECT_EQ(h->biSize, 40u);
  EXPECT_EQ(h->biWidth, 13);
  EXPECT_EQ(h->biHeight, 7);
  EXPECT_EQ(h->biPlanes, 1);
  // 13 x 7 = 91 counts the pixels alone, whereas the block below has room for 7 x 16 = 112 bytes;
  // the distance between rows can't be worked out from biSizeImage.
  EXPECT_EQ(h->biSizeImage, 91u);
  EXPECT_EQ(pair.dib.Size(), kDibRowsOffset + 7u * 16u);  // the rows at their own depth, nothing more
  EXPECT_EQ(pair.palette.Size(), kPaletteBlockSize);
  EXPECT_EQ(DibColors(pair.dib)[255].rgbRed, 255);
}

struct ReduceCase {
  const char* file;
  uint32_t flags;
  int screen;
  int bits;
  uint32_t flagsOut;  // of ImageFlagReduce | ImageFlagSnapPalette
};

class ReducePipeline : public ::testing::TestWithParam<ReduceCase> {
 protected:
  // The screen depth outlives the test, so it goes back to 0; otherwise later tests would load for
  // the screen of this one.
  void TearDown() override { ImageSetScreenDepth(0); }
};

TEST_P(ReducePipeline, Depths) {
  const ReduceCase& c = GetParam();
  ImageSetScreenDepth(c.screen);
  ImagePair pair;
  uint32_t flags = c.flags;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture(c.file)).c_str(), nullptr, 0, &pair, &flags), ImageDone);
  EXPECT_EQ(DibHeader(pair.dib)->biBitCount, c.bits);
  EXPECT_EQ(flags & (ImageFlagReduce | ImageFlagSnapPalette), c.flagsOut);
  const Picture p = FromPair(pair);
  const RGBQUAD* colours = DibColors(pair.dib);
  if (c.bits == 8 && std::string(c.file) != "png/ct0_d8.png") {  // the uniform palette
    // An index in the uniform palette is 32 * red level + 4 * green level + blue level, with 7, 8
    // and 4 levels. Entry 223 has the highest level of each, hence red 255; entry 4 is green level
    // 1, 255 / 7 = 36. The 224 combinations end there, so 230 lies beyond them.
    EXPECT_EQ(colours[32 * 6 + 4 * 7 + 3].rgbRed, 255);
    EXPECT_EQ(colours[4].rgbGreen, 36);
    EXPECT_EQ(colours[230].rgbBlue, 128);
  }
  if (c.bits == 4) {  // standard colours only
    for (int i = 0; i < 16; ++i) {
      const int r = colours[i].rgbRed;
      ASSERT_TRUE(r == 0 || r == 128 || r == 192 || r == 255) << i;
    }
  }
}

// With ImageFlagReduce, depth 4 leads to 4 bits and depths 8 and 16 to 8 bits; without it the 24
// bits stay even on an 8-bit screen. ImageFlagForce8Bit makes the loader set ImageFlagReduce
// itself. The ct3_d4 picture on a 4-bit screen also comes back with ImageFlagSnapPalette.
const ReduceCase kReduceCases[] = {
    {"png/ct2_d8.png", ImageFlagReduce, 16, 8, ImageFlagReduce},
    {"png/ct2_d8.png", ImageFlagReduce, 4, 4, ImageFlagReduce},
    {"png/ct2_d8.png", ImageFlagReduce | ImageFlagNoDither, 8, 8, ImageFlagReduce},
    {"png/ct2_d8.png", 0, 8, 24, 0},
    {"png/ct3_d4.png", ImageFlagReduce, 4, 4, ImageFlagReduce | ImageFlagSnapPalette},
    {"png/ct0_d1.png", ImageFlagForce8Bit, 16, 8, ImageFlagReduce},
    {"png/ct0_d8.png", ImageFlagReduce, 16, 8, ImageFlagReduce},  // 8 bits on a 16-bit screen: kept
};

INSTANTIATE_TEST_SUITE_P(Screens, ReducePipeline, ::testing::ValuesIn(kReduceCases));

TEST(ImagePipeline, ForceEightBitKeepsPixelsOfOneBitPicture) {
  ImagePair pair;
  uint32_t flags = ImageFlagForce8Bit | ImageFlagNoDither;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture("png/ct0_d1.png")).c_str(), nullptr, 0, &pair, &flags), ImageDone);
  // The reference is loaded without flags and both are compared as colours, because the indices
  // may differ between the two palettes.
  Picture want;
  ASSERT_EQ(Load(Fixture("png/ct0_d1.png"), 0, &want), ImageDone);
  EXPECT_EQ(FromPair(pair).rgba, want.rgba) << "black and white are in the uniform palette";
}

// A picture placed on a larger logical screen (as the GIF module asks).
TEST(ImagePipeline, LogicalScreenPlacement) {
  for (bool masked : {false, true}) {
    ImageDecodeContext c;
    // A masked picture is two halves side by side, picture left and mask right, so its width of 20
    // and the screen width of 40 are both doubled.
    c.Info.Width = masked ? 20 : 10;
    c.Info.Height = 10;
    c.Info.BitsPerPixel = 8;
    c.Info.HasScreen = 1;
    c.Info.ScreenWidth = masked ? 40 : 20;
    c.Info.ScreenHeight = 20;
    c.Info.ImageLeft = 5;
    c.Info.ImageTop = 0;
    c.Info.Background = 9;
    c.Flags = masked ? ImageFlagMask : 0;
    // Outside the picture the masked case expects index 0 in the left half and 3 in the right, the
    // black and white set up here, instead of the background index 9.
    c.Palette[3][0] = c.Palette[3][1] = c.Palette[3][2] = 255;  // white; black is entry 0
    c.Dib = ImageBlock::Allocate(kDibRowsOffset + 10 * 60);
    c.Pal = ImageBlock::Allocate(kPaletteBlockSize);
    c.Bits = DibRows(c.Dib);
    const size_t stride = DibRowBytes(c.Info.Width, 8);
    for (int y = 0; y < 10; ++y) {
      std::memset(c.Bits + size_t(y) * stride, 7, 10);
      if (masked) std::memset(c.Bits + size_t(y) * stride + 10, 0, 10);
    }
    ImagePair pair;
    ASSERT_EQ(ImageAssembleDib(&c, &pair), ImageDone);
    const BITMAPINFOHEADER* h = DibHeader(pair.dib);
    ASSERT_EQ(h->biWidth, masked ? 40 : 20);
    ASSERT_EQ(h->biHeight, 20);
    const uint8_t* rows = DibRows(pair.dib);
    const size_t screenRow = DibRowBytes(h->biWidth, 8);
    for (int top = 0; top < 20; ++top) {
      const uint8_t* row = rows + size_t(19 - top) * screenRow;
      for (int x = 0; x < 20; ++x) {
        const bool inside = top < 10 && x >= 5 && x < 15;
        if (!masked) {
          ASSERT_EQ(row[x], inside ? 7 : 9) << top << "," << x;
        } else {
          ASSERT_EQ(row[x], inside ? 7 : 0) << top << "," << x;
          ASSERT_EQ(row[20 + x], inside ? 0 : 3) << top << "," << x;
        }
      }
    }
  }
  // A picture reaching past its screen is clipped.
  ImageDecodeContext c;
  c.Info = ImageInfo{};
  c.Info.Width = 10, c.Info.Height = 10, c.Info.BitsPerPixel = 8;
  c.Info.HasScreen = 1, c.Info.ScreenWidth = 4, c.Info.ScreenHeight = 4;
  // Ten by ten at (2, -3) covers lines -3 to 6 and columns 2 to 11, so on the 4 x 4 screen it
  // reaches columns 2 and 3 of each line; the check reads column 2 of the bottom row.
  c.Info.ImageLeft = 2, c.Info.ImageTop = -3;
  c.Dib = ImageBlock::Allocate(kDibRowsOffset + 10 * 40);
  c.Pal = ImageBlock::Allocate(kPaletteBlockSize);
  c.Bits = DibRows(c.Dib);
  std::memset(c.Bits, 5, 10 * 12);
  ImagePair pair;
  ASSERT_EQ(ImageAssembleDib(&c, &pair), ImageDone);
  EXPECT_EQ(DibRows(pair.dib)[2], 5);
}

// ---- Colour reduction rows ----

// One flat w x h area of a colour through a row routine.
std::vector<int> Reduce(ImageStatus (*routine)(ImageDecodeContext*, int), int bits, uint8_t r, uint8_t g, uint8_t b,
                        uint32_t flags, int w = 8, int h = 3) {
  ImageDecodeContext c;
  c.Info.Width = w;
  c.Info.Height = h;
  c.Flags = flags;
  const size_t stride = (3 * size_t(w) + 3) & ~size_t(3);
  std::vector<uint8_t> rgb(stride * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[size_t(y) * stride + size_t(x) * 3];
      p[0] = b, p[1] = g, p[2] = r;
    }
  // The 16 extra bytes also keep the buffer non-empty when h is 0.
  std::vector<uint8_t> out(stride * size_t(h) + 16);
  c.RgbBits = rgb.data();
  c.Bits = out.data();
  int status;
  while ((status = routine(&c, 0)) == ImageMore) {
  }
  EXPECT_EQ(status, ImageDone);
  EXPECT_EQ(c.Info.Percent, 100);
  routine(&c, 1);
  std::vector<int> indexes;
  const size_t outStride = DibRowBytes(w, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* row = &out[size_t(y) * outStride];
      indexes.push_back(bits == 8 ? row[x] : (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4);
    }
  return indexes;
}

// ImageFlagKeepGreys changes where inexact greys go: 100 gives entry 3 without it and 7 with it,
// 220 gives 15 or 8. A grey of exactly 128 gives 7 either way. ImageFlagSkipBlack moves black from
// entry 0 to 1.
TEST(ColourReduction, NearestColourWithoutDither) {
  struct Case {
    uint8_t grey;
    uint32_t flags;
    int index;
  } cases[] = {
      {100, 0, 3},
      {220, 0, 15},
      {100, ImageFlagKeepGreys, 7},
      {220, ImageFlagKeepGreys, 8},
      {128, 0, 7},
      {128, ImageFlagKeepGreys, 7},
      {0, 0, 0},
      {0, ImageFlagSkipBlack, 1},
  };
  for (const Case& c : cases) {
    for (int index : Reduce(ImageDither16, 4, c.grey, c.grey, c.grey, c.flags | ImageFlagNoDither))
      ASSERT_EQ(index, c.index) << int(c.grey) << " flags " << c.flags;
  }
  // 90 lies between two levels in each channel and goes to the nearer one: red steps of 42.5 give
  // level 2, green steps of 36.4 level 2, blue steps of 85 level 1, so the index is 64 + 8 + 1 =
  // 73.
  for (int index : Reduce(ImageDitherUniform, 8, 90, 90, 90, ImageFlagNoDither))
    ASSERT_EQ(index, 32 * 2 + 4 * 2 + 1);  // levels 85, 73, 85
  const auto fixed = Reduce(ImageDitherFixed, 8, 255, 251, 240, ImageFlagNoDither);
  for (int index : fixed) ASSERT_EQ(index, 246);
}

TEST(ColourReduction, DitherSpreadsError) {
  // Seeded so that the result does not hang on earlier tests. Grey 100 is no level of the palette
  // (red has 85 below it and about 128 above), so a flat area has to mix indices to come near it.
  ImageSeedDither(7);
  const auto a = Reduce(ImageDitherUniform, 8, 100, 100, 100, 0, 32, 8);
  bool varies = false;
  for (int index : a) varies |= index != a[0];
  EXPECT_TRUE(varies);
  // A zero-height picture completes at once.
  const auto none = Reduce(ImageDitherUniform, 8, 1, 2, 3, 0, 4, 0);
  EXPECT_TRUE(none.empty());
}

TEST(ColourReduction, Palettes) {
  uint8_t pal[256][3] = {};
  // With false the standard colours are written to the array; with true the colours already in it
  // are moved to standard ones, such as red 250 to 255 and green 10 to 0.
  ImagePalette16(pal, false);
  EXPECT_EQ(pal[8][0], 192);
  pal[0][0] = 250, pal[0][1] = 10, pal[0][2] = 5;     // near red
  pal[1][0] = 120, pal[1][1] = 120, pal[1][2] = 120;  // grey: penalised, goes to ...
  ImagePalette16(pal, true);
  EXPECT_EQ(pal[0][0], 255);
  EXPECT_EQ(pal[0][1], 0);
  ImageBuildUniformPalette(pal);
  EXPECT_EQ(pal[255][0], 128);
  EXPECT_EQ(pal[32 * 3 + 4 * 4 + 2][1], 146);
  const auto& fixed = FixedPalette256();
  EXPECT_EQ(fixed[9][2], 240);
  EXPECT_EQ(fixed[247][2], 164);
  uint8_t custom[256][3] = {};
  custom[5][1] = 77;
  // With true the array is stored as the custom palette; with false the stored one is read back.
  ImageCustomPalette(custom, true);
  uint8_t back[256][3] = {};
  ImageCustomPalette(back, false);
  EXPECT_EQ(back[5][1], 77);
  ImagePaletteFixed(back, false);
  // The stored palette outlives the test, so it is reset to the one ImagePaletteFixed delivers;
  // otherwise green 77 would remain in entry 5.
  ImageCustomPalette(back, true);  // as the process started
}

}  // namespace

namespace {

// A format of the test's own: 4 x 2 at 8 bits, picture half and mask half,
// asking for the mask to be whitened (as the GIF module does).
ImageStatus FakeDescribe(ImageFormatInfo*) { return ImageOk; }
ImageStatus FakeHeader(const char16_t*, ImageStream*, ImageInfo* info, uint32_t) {
  info->Width = 4;
  info->Height = 2;
  info->BitsPerPixel = 8;
  return ImageOk;
}
ImageStatus FakePalette(ImageStream*, ImageInfo*, uint8_t (*palette)[3]) {
  const uint8_t colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {128, 64, 32}, {255, 0, 255}};
  std::memcpy(palette, colours, sizeof colours);
  return ImageOk;
}
ImageStatus FakeData(ImageDecodeContext* c, int finish) {
  if (finish) return ImageDone;
  // Row 0 is the bottom line. Index 2 occurs in both halves of it, which lets the test tell
  // whitening of the mask from a change of the palette entry.
  const uint8_t rows[2][4] = {{2, 3, 0, 2}, {3, 2, 1, 3}};  // mask half: black, grey-ish, white, magenta
  for (int y = 0; y < 2; ++y) std::memcpy(c->Bits + size_t(y) * c->RowStride, rows[y], 4);
  // The flag is raised here during decoding; the test itself passes just ImageFlagMask.
  c->Flags |= ImageFlagWhitenMask;
  return ImageDone;
}
const ImageFormatEntry kFake = {FakeDescribe, FakeHeader, FakePalette, FakeData};

TEST(ImagePipeline, WhitenedMaskHalf) {
  ImagePair pair;
  pair.decode.reset(new ImageDecodeContext());
  ImageDecodeContext* c = pair.decode.get();
  const uint8_t data[1] = {0};
  // The one byte is a filler: the Fake functions never read the stream.
  c->Stream = std::make_unique<ImageStream>(data, 1);
  c->Entry = &kFake;
  c->Format = ImageFormatGif;
  c->Flags = ImageFlagMask;
  // The context must have its entry and flags before this call, since Entry is how the pipeline
  // reaches the Fake functions.
  ASSERT_EQ(ImageBeginDecode(c), ImageMore);
  int status;
  while ((status = SerialImageNext(&pair, nullptr, nullptr)) == ImageMore) {
  }
  ASSERT_EQ(status, ImageDone);
  const Picture p = FromPair(pair);
  // One index can't be white in the mask and (128, 64, 32) in the picture, so the result has 24
  // bits instead of 8.
  EXPECT_EQ(p.bits, 24);
  // Picture half unchanged; in the mask half only black and white stay.
  EXPECT_EQ(p.At(0, 1)[0], 128);
  EXPECT_EQ(p.At(1, 1)[1], 0);
  EXPECT_EQ(p.At(2, 1)[0], 0);    // black stays
  EXPECT_EQ(p.At(3, 1)[1], 255);  // (128, 64, 32) -> white
  EXPECT_EQ(p.At(2, 0)[1], 255);  // white stays
  EXPECT_EQ(p.At(3, 0)[1], 0);    // magenta (255, 0, 255): every channel 0 or 255, stays
}

TEST(ImagePipeline, KeptDecodeReachesTheCallback) {
  ImagePair pair;
  // Starts at -1 so that the check below fails if the callback is never called.
  int format = -1;
  const ImageStatus status = ImageLoadKeepingDecode(Wide(Fixture("png/ct3_d8.png")).c_str(), nullptr, 0, &pair, nullptr,
                                                    [&](ImageDecodeContext& c) {
                                                      format = c.Format;
                                                      EXPECT_EQ(c.State, DecodeStateDone);
                                                    });
  ASSERT_EQ(status, ImageDone);
  EXPECT_EQ(format, ImageFormatPng);
  EXPECT_TRUE(pair.IsFinished());
}

}  // namespace
