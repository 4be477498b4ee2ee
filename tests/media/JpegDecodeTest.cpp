#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/ArgbImage.h"

using namespace imagetest;

namespace {

// Keeps the screen depth and message handler of one test.
class JpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageSetMessageHandler([this](const std::u16string& caption, const std::u16string& text) {
      messages.push_back(WString(caption).ToUtf8() + ": " + WString(text).ToUtf8());
    });
  }
  void TearDown() override {
    ImageSetScreenDepth(0);
    ImageSetMessageHandler(nullptr);
    SetImagePalette(0, nullptr);
  }
  std::vector<std::string> messages;
};

void ExpectSamePixels(const Picture& got, const Picture& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.rgba, want.rgba);
}

struct JpegCase {
  const char* file;
  uint32_t flags;
  int depth;  // screen depth
  const char* reference;
  int bits;
};

// Pixels as djpeg of the same library decodes the same file.
class JpegFixture : public JpegTest, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegFixture, MatchesDjpeg) {
  const JpegCase& c = GetParam();
  ImageSetScreenDepth(c.depth);
  Picture got;
  uint32_t flags = 0;
  ASSERT_EQ(Load(Fixture(std::string("jpeg/") + c.file), c.flags, &got, &flags), ImageDone);
  EXPECT_EQ(flags & ~ImageFlagOneStep, 0u) << "a JPEG comes back with every flag cleared";
  EXPECT_EQ(got.bits, c.bits);
  ExpectSamePixels(got, FromBmpFile(ReadFile(Fixture(std::string("jpeg/") + c.reference))));
  EXPECT_TRUE(messages.empty());
}

const JpegCase kJpegCases[] = {
    {"colour.jpg", 0, 16, "colour.bmp", 24},
    {"colour.jpg", ImageFlagJpegHalf, 16, "colour_s2.bmp", 24},
    {"colour.jpg", ImageFlagJpegQuarter, 16, "colour_s4.bmp", 24},
    {"colour.jpg", ImageFlagJpegEighth, 16, "colour_s8.bmp", 24},
    {"colour.jpg", ImageFlagJpegHalf | ImageFlagJpegEighth, 16, "colour_s2.bmp", 24},  // the first flag wins
    {"colour.jpg", ImageFlagJpegAutoScale, 16, "colour_s2.bmp", 24},                   // 48 x 32: 1/2
    {"colour.jpg", 0, 8, "colour_q240.bmp", 8},
    {"progressive.jpg", 0, 16, "progressive.bmp", 24},
    {"grey.jpg", 0, 16, "grey.bmp", 8},
    {"grey.jpg", ImageFlagReduce, 16, "grey.bmp", 8},  // already 8 bits: its levels are kept
};

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegFixture, ::testing::ValuesIn(kJpegCases));

// JPEG files opened by path decode straight into the image's rows: the same
// pixels as djpeg, every one opaque.
TEST(JpegImage, DecodesAsDjpegIntoOpaqueRows) {
  for (const char* name : {"colour", "progressive"}) {
    std::shared_ptr<ArgbImage> image = ArgbImage::LoadFile(Fixture(std::string("jpeg/") + name + ".jpg"));
    ASSERT_TRUE(image) << name;
    EXPECT_TRUE(image->IsOpaque()) << name;
    const Picture want = FromBmpFile(ReadFile(Fixture(std::string("jpeg/") + name + ".bmp")));
    ASSERT_EQ(image->Width(), want.width);
    ASSERT_EQ(image->Height(), want.height);
    size_t wrong = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        const uint8_t* w = want.At(x, y);
        const uint32_t expected = 0xFF000000u | uint32_t(w[0]) << 16 | uint32_t(w[1]) << 8 | w[2];
        wrong += image->Row(y)[x] != expected;
      }
    EXPECT_EQ(wrong, 0u) << name;
  }
  // A grey file gives opaque grey pixels.
  std::shared_ptr<ArgbImage> grey = ArgbImage::LoadFile(Fixture("jpeg/grey.jpg"));
  ASSERT_TRUE(grey);
  EXPECT_TRUE(grey->IsOpaque());
  size_t coloured = 0;
  for (int y = 0; y < grey->Height(); ++y)
    for (int x = 0; x < grey->Width(); ++x) {
      const uint32_t p = grey->Row(y)[x];
      coloured += (p >> 24) != 0xFF || ((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
    }
  EXPECT_EQ(coloured, 0u);
}

// The block is not cleared before the decode: every byte of its rows, row
// padding included, is djpeg's BMP pixel data, and what the header and colour
// table do not use is 0.
TEST_F(JpegTest, RowsAreDjpegBmpBytes) {
  ImageSetScreenDepth(16);
  const struct {
    const char* file;
    uint32_t flags;
    const char* bmp;
  } cases[] = {{"colour.jpg", ImageFlagJpegEighth, "colour_s8.bmp"},  // 6 x 4: 2 bytes of padding a row
               {"colour.jpg", 0, "colour.bmp"},
               {"grey.jpg", 0, "grey.bmp"}};
  for (const auto& c : cases) {
    ImagePair pair;
    uint32_t flags = c.flags;
    ASSERT_EQ(ImageLoadFile(Wide(Fixture(std::string("jpeg/") + c.file)).c_str(), nullptr, 0, &pair, &flags),
              ImageDone);
    const Bytes bmp = ReadFile(Fixture(std::string("jpeg/") + c.bmp));
    ASSERT_GT(bmp.size(), 14u);
    const size_t pixels = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | size_t(bmp[13]) << 24;
    ASSERT_LT(pixels, bmp.size());
    EXPECT_EQ(Bytes(DibRows(pair.dib), pair.dib.Data() + pair.dib.Size()),
              Bytes(bmp.begin() + ptrdiff_t(pixels), bmp.end()))
        << c.bmp;
    const BITMAPINFOHEADER* h = DibHeader(pair.dib);
    EXPECT_EQ(h->biXPelsPerMeter | h->biYPelsPerMeter | LONG(h->biClrUsed | h->biClrImportant), 0) << c.bmp;
    if (h->biBitCount == 24) {
      EXPECT_EQ(Bytes(pair.dib.Data() + 40, DibRows(pair.dib)), Bytes(kDibRowsOffset - 40, 0)) << c.bmp;
    }
  }
}

TEST_F(JpegTest, GreyPictureEndsWithGreyRamp) {
  ImagePair pair;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture("jpeg/grey.jpg")).c_str(), nullptr, 0, &pair, nullptr), ImageDone);
  EXPECT_EQ(DibHeader(pair.dib)->biBitCount, 8);
  EXPECT_EQ(PaletteHeader(pair.palette)->palNumEntries, 256);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD c = DibColors(pair.dib)[i];
    ASSERT_TRUE(c.rgbRed == i && c.rgbGreen == i && c.rgbBlue == i) << i;
  }
}

TEST_F(JpegTest, FourBitScreenUsesFifteenFixedColours) {
  ImageSetScreenDepth(4);
  ImagePair pair;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture("jpeg/colour.jpg")).c_str(), nullptr, 0, &pair, nullptr), ImageDone);
  EXPECT_EQ(DibHeader(pair.dib)->biBitCount, 8);
  const RGBQUAD* colours = DibColors(pair.dib);
  EXPECT_EQ(colours[8].rgbRed, 255);
  EXPECT_EQ(colours[14].rgbBlue, 255);
  EXPECT_EQ(colours[15].rgbRed + colours[15].rgbGreen + colours[15].rgbBlue, 0);  // past the 15: black
  const Picture p = FromPair(pair);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int k = 0; k < 3; ++k) {
        const int v = p.At(x, y)[k];
        ASSERT_TRUE(v == 0 || v == 128 || v == 255);
      }
}

TEST_F(JpegTest, CallerPaletteOnEightBitScreen) {
  ImageSetScreenDepth(8);
  std::vector<int32_t> table;
  for (int i = 0; i < 16; ++i) table.insert(table.end(), {i * 16, 255 - i * 16, (i * 80) % 256});
  for (int i = 0; i < 4; ++i) table.insert(table.end(), {0, 255, 0});  // repeats are added once
  SetImagePalette(20, table.data());
  ImagePair pair;
  uint32_t flags = ImageFlagJpegPalette;
  ASSERT_EQ(ImageLoadFile(Wide(Fixture("jpeg/colour.jpg")).c_str(), nullptr, 0, &pair, &flags), ImageDone);
  const RGBQUAD* colours = DibColors(pair.dib);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(colours[i].rgbRed, i * 16);
  for (int i = 16; i < 256; ++i) ASSERT_EQ(colours[i].rgbRed + colours[i].rgbGreen + colours[i].rgbBlue, 0) << i;
  const uint8_t* rows = DibRows(pair.dib);
  for (int i = 0; i < 48 * 32; ++i) ASSERT_LT(rows[(i / 48) * 48 + i % 48], 16);
}

TEST_F(JpegTest, CmykIsRefused) {
  ImagePair pair;
  EXPECT_EQ(ImageLoadFile(Wide(Fixture("jpeg/cmyk.jpg")).c_str(), nullptr, 0, &pair, nullptr), ImageErrNotSupported);
  EXPECT_TRUE(pair.IsEmpty());
}

// A file cut anywhere still gives a full-size picture (the source pads it
// with end markers) or, when the header itself is cut, a status.
TEST_F(JpegTest, TruncatedFiles) {
  const Bytes whole = ReadFile(Fixture("jpeg/progressive.jpg"));
  const Bytes baseline = ReadFile(Fixture("jpeg/colour.jpg"));
  for (const Bytes* file : {&whole, &baseline}) {
    for (size_t cut = 0; cut < file->size(); cut += 7) {
      const Bytes part(file->begin(), file->begin() + ptrdiff_t(cut));
      Picture p;
      const int status = LoadBytes(part, 0, &p);
      ASSERT_NE(status, -1);
      if (status == ImageDone) {
        ASSERT_EQ(p.width, 48);
        ASSERT_EQ(p.height, 32);
      } else {
        ASSERT_TRUE(status == ImageErrJpegEmpty || status == ImageErrNotFound || status == ImageErrNotSupported)
            << status << " at " << cut;
      }
    }
  }
  Picture p;
  ASSERT_EQ(LoadBytes(Bytes(baseline.begin(), baseline.begin() + ptrdiff_t(baseline.size() / 2)), 0, &p), ImageDone);
  EXPECT_FALSE(messages.empty()) << "libjpeg's warning about the missing data is shown";
}

TEST_F(JpegTest, WriterRoundTripAndAutoScale) {
  const std::string dir = ::testing::TempDir() + "/jpeg-writer";
  std::filesystem::create_directories(dir);
  struct Case {
    int w, h;
    int wantW, wantH;
  } cases[] = {{640, 480, 80, 60}, {1024, 768, 1024, 768}, {400, 300, 100, 75}, {5, 3, 3, 2}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h{40, c.w, c.h, 1, 24, 0, 0, 0, 0, 0, 0};
    const size_t stride = DibRowBytes(c.w, 24);
    Bytes rows(stride * size_t(c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        uint8_t* p = &rows[size_t(y) * stride + size_t(x) * 3];
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 200;  // blue, green, red
      }
    const Bytes before = rows;
    const std::string path = dir + "/w" + std::to_string(c.w) + ".jpg";
    ASSERT_EQ(ImageWriteJpegFile(Wide(path).c_str(), 95, rows.data(), &h, 0), ImageOk);
    EXPECT_EQ(rows, before) << "the caller's rows are not changed";
    Picture p;
    ASSERT_EQ(Load(path, ImageFlagJpegAutoScale, &p), ImageDone);
    EXPECT_EQ(p.width, c.wantW);
    EXPECT_EQ(p.height, c.wantH);
    if (c.w == 1024) {  // bottom-up rows in, top-down picture out: row y has green y
      EXPECT_NEAR(p.At(10, 0)[1], (c.h - 1) % 256, 3);
      EXPECT_NEAR(p.At(10, 0)[0], 200, 3);
      EXPECT_NEAR(p.At(100, 5)[2], 100, 3);
    }
  }
  // Padded-width rows: 5 pixels take 3 x 8 = 24 bytes a row.
  BITMAPINFOHEADER h{40, 5, 16, 1, 24, 0, 0, 0, 0, 0, 0};
  Bytes rows(24 * 16, 0);
  for (int y = 8; y < 16; ++y)
    for (int x = 0; x < 5; ++x) rows[24 * y + 3 * x + 2] = 255;  // top half red
  const std::string path = dir + "/padded.jpg";
  ASSERT_EQ(ImageWriteJpegFile(Wide(path).c_str(), 100, rows.data(), &h, 1), ImageOk);
  Picture p;
  ASSERT_EQ(Load(path, 0, &p), ImageDone);
  EXPECT_GT(p.At(2, 0)[0], 200);
  EXPECT_LT(p.At(2, 15)[0], 60);
  EXPECT_EQ(ImageWriteJpegFile(Wide(dir + "/missing/x.jpg").c_str(), 0, rows.data(), &h, 0), ImageErrNotFound);
}

}  // namespace

namespace {

// A page-sized picture decoded ten rows a step: progress rises to 100, the
// result equals the one-shot decode, and a decode ended midway leaves nothing.
TEST_F(JpegTest, StepByStepAndAbandoned) {
  const std::string dir = ::testing::TempDir() + "/jpeg-steps";
  std::filesystem::create_directories(dir);
  const int w = 320, h = 500;
  BITMAPINFOHEADER header{40, w, h, 1, 24, 0, 0, 0, 0, 0, 0};
  Bytes rows(DibRowBytes(w, 24) * h);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7 / 5);
  const std::string path = dir + "/steps.jpg";
  ASSERT_EQ(ImageWriteJpegFile(Wide(path).c_str(), 80, rows.data(), &header, 0), ImageOk);

  ImagePair pair;
  ASSERT_EQ(SerialImageFileFirst(Wide(path).c_str(), nullptr, 0, &pair, nullptr), ImageMore);
  int steps = 0, last = 0, status;
  while ((status = SerialImageNext(&pair, nullptr, nullptr)) == ImageMore) {
    const int percent = SerialImagePercentComplete(&pair);
    EXPECT_GE(percent, last);
    last = percent;
    ++steps;
  }
  ASSERT_EQ(status, ImageDone);
  EXPECT_GT(steps, 2) << "ten slices of a hundredth of the height a step";
  Picture whole;
  ASSERT_EQ(Load(path, 0, &whole), ImageDone);
  EXPECT_EQ(FromPair(pair).rgba, whole.rgba);

  ASSERT_EQ(SerialImageFileFirst(Wide(path).c_str(), nullptr, 0, &pair, nullptr), ImageMore);
  ASSERT_EQ(SerialImageNext(&pair, nullptr, nullptr), ImageMore);
  EXPECT_EQ(SerialImageCleanup(&pair), ImageOk);
  EXPECT_TRUE(pair.IsEmpty());
}

// A progressive file whose last scan is repeated `extra` times (libjpeg takes
// each repeat as one more scan to decode).
Bytes WithRepeatedLastScan(const Bytes& jpeg, int extra) {
  size_t lastScan = 0, end = jpeg.size();
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF) continue;
    if (jpeg[i + 1] == 0xDA) lastScan = i;
    if (jpeg[i + 1] == 0xD9) end = i;
  }
  Bytes out(jpeg.begin(), jpeg.begin() + ptrdiff_t(end));
  for (int n = 0; n < extra; ++n)
    out.insert(out.end(), jpeg.begin() + ptrdiff_t(lastScan), jpeg.begin() + ptrdiff_t(end));
  out.insert(out.end(), jpeg.begin() + ptrdiff_t(end), jpeg.end());
  return out;
}

// A file that repeats its scans past any encoder's script is refused as a
// bad JPEG by both decoders (the library's and the ARGB one of rich text);
// one below the limit still decodes.
TEST_F(JpegTest, RepeatedScansPastTheLimitAreRefused) {
  const Bytes progressive = ReadFile(Fixture("jpeg/progressive.jpg"));
  ASSERT_FALSE(progressive.empty());
  // The fixture has 10 scans of its own.
  for (const auto& [extra, ok] : {std::pair{480, true}, std::pair{600, false}, std::pair{5000, false}}) {
    const Bytes file = WithRepeatedLastScan(progressive, extra);
    ImagePair pair;
    const ImageStatus status = ImageLoadFile(nullptr, file.data(), int(file.size()), &pair, nullptr);
    EXPECT_EQ(status, ok ? ImageDone : ImageErrJpegEmpty) << extra;
    EXPECT_EQ(ArgbImage::Decode(file.data(), file.size()) != nullptr, ok) << extra;
  }
}

}  // namespace

namespace {

// The file's first scan header with the picture's size set to w x h, and
// `scanBytes` bytes of its scan data.
Bytes WithSizeAndScan(const Bytes& file, int w, int h, size_t scanBytes) {
  Bytes b = file;
  for (size_t i = 2; i + 4 <= b.size();) {
    const int marker = b[i + 1];
    const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
    if (marker == 0xC0 || marker == 0xC2) {
      b[i + 5] = uint8_t(h >> 8), b[i + 6] = uint8_t(h);
      b[i + 7] = uint8_t(w >> 8), b[i + 8] = uint8_t(w);
    }
    if (marker == 0xDA) {
      b.resize(std::min(b.size(), i + 2 + length + scanBytes));
      return b;
    }
    i += 2 + length;
  }
  return b;
}

// A file that claims the largest picture and holds no scan data (cut right
// after its scan header, or going on to its end marker) is refused by both
// decoders before its rows are made, where they used to make 8192 x 8192
// pictures of nothing.
TEST_F(JpegTest, NoScanDataIsRefused) {
  ImageSetScreenDepth(24);
  const Bytes colour = ReadFile(Fixture("jpeg/colour.jpg")), progressive = ReadFile(Fixture("jpeg/progressive.jpg"));
  Bytes ended = WithSizeAndScan(colour, 8192, 8192, 0);
  ended.insert(ended.end(), {0xFF, 0xD9});
  Bytes filled = WithSizeAndScan(colour, 8192, 8192, 0);
  filled.insert(filled.end(), {0xFF, 0xFF, 0xFF});
  Bytes restarts = WithSizeAndScan(colour, 8192, 8192, 0);
  restarts.insert(restarts.end(), {0xFF, 0xD0, 0xFF, 0xFF, 0xD1, 0xFF, 0xD9});
  for (const Bytes& file : {WithSizeAndScan(colour, 8192, 8192, 0), WithSizeAndScan(progressive, 8192, 8192, 0), ended,
                            filled, restarts, WithSizeAndScan(colour, 48, 32, 0)}) {
    ImagePair pair;
    EXPECT_EQ(ImageLoadFile(nullptr, file.data(), int(file.size()), &pair, nullptr), ImageErrJpegEmpty) << file.size();
    EXPECT_TRUE(pair.IsEmpty());
    EXPECT_FALSE(ArgbImage::Decode(file.data(), file.size())) << file.size();
  }
}

// A file that claims the largest picture and holds a little scan data ends
// where its data end: both decoders make the first rows of MCUs and leave the
// rest as allocated (0).
TEST_F(JpegTest, RowsEndWhereTheDataEnd) {
  ImageSetScreenDepth(24);
  const Bytes hollow = WithSizeAndScan(ReadFile(Fixture("jpeg/colour.jpg")), 8192, 8192, 200);
  ImagePair pair;
  ASSERT_EQ(ImageLoadFile(nullptr, hollow.data(), hollow.size(), &pair, nullptr), ImageDone);
  const BITMAPINFOHEADER* h = DibHeader(pair.dib);
  ASSERT_EQ(h->biWidth, 8192);
  ASSERT_EQ(h->biHeight, 8192);
  const size_t stride = 3 * 8192;
  const uint8_t* rows = pair.dib.Data() + kDibRowsOffset;  // bottom-up
  const uint8_t* first = rows + size_t(8191) * stride;
  EXPECT_TRUE(std::any_of(first, first + stride, [](uint8_t b) { return b != 0; })) << "the first row is made";
  EXPECT_EQ(rows[0], 0) << "the last row is not";
  EXPECT_EQ(rows[size_t(8192 - 64) * stride], 0);
  pair = ImagePair();

  std::shared_ptr<ArgbImage> image = ArgbImage::Decode(hollow.data(), hollow.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Row(0)[0] >> 24, 0xFFu);
  EXPECT_EQ(image->Row(8191)[0], 0u);
  EXPECT_EQ(image->Row(64)[0], 0u);
  EXPECT_FALSE(image->IsOpaque());
  image.reset();

  // A file that lacks only its end marker, and a progressive one cut before
  // its third scan, keep every row.
  for (const char* name : {"jpeg/colour.jpg", "jpeg/progressive.jpg"}) {
    const Bytes whole = ReadFile(Fixture(name));
    size_t end = whole.size() - 2;
    if (std::string(name) == "jpeg/progressive.jpg") {
      int scans = 0;
      for (end = 0; end + 1 < whole.size() && scans < 3; ++end) scans += whole[end] == 0xFF && whole[end + 1] == 0xDA;
      ASSERT_EQ(scans, 3);
    }
    const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(end));
    Picture full, part;
    ASSERT_EQ(LoadBytes(whole, 0, &full), ImageDone) << name;
    ASSERT_EQ(LoadBytes(cut, 0, &part), ImageDone) << name;
    const std::shared_ptr<ArgbImage> argb = ArgbImage::Decode(cut.data(), cut.size());
    ASSERT_TRUE(argb) << name;
    EXPECT_TRUE(argb->IsOpaque()) << name;
    if (std::string(name) == "jpeg/colour.jpg") ExpectSamePixels(part, full);
    const uint8_t* bottom = part.At(part.width - 1, part.height - 1);
    EXPECT_GT(bottom[0] + bottom[1] + bottom[2], 0) << name;
  }
}

}  // namespace
