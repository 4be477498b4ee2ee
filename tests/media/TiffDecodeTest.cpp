#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TiffBmpGifFixtures.h"
#include "media/imagelib/ImageLib.h"
#include "media/imagelib/TiffDecoder.h"

namespace {

struct TiffDecoded {
  int status = 0;
  int width = 0, height = 0, bits = 0;
  uint8_t palette[768] = {};
  std::vector<uint8_t> rows;
  std::vector<int> percents;
  RgbPicture Rgb() const {
    return DibToRgb(rows.data(), (size_t(width) * bits + 31) / 32 * 4, width, height, bits, palette);
  }
};

TiffDecoded DecodeTiff(const Bytes& file, uint32_t flags = 0) {
  TiffDecoded d;
  TiffDecoder tiff;
  d.status = tiff.ReadHeader(ByteCursor(file.data(), file.size()));
  if (d.status != ImageOk) return d;
  d.width = tiff.Width;
  d.height = tiff.Height;
  d.bits = tiff.BitsPerPixel;
  tiff.ReadPalette(d.palette);
  d.rows.assign(size_t(d.height) * ((3 * size_t(d.width) + 3) & ~size_t(3)), 0xAA);
  for (int step = 0; step < 10; ++step) {
    int percent = -1;
    d.status = tiff.ReadData(d.rows.data(), flags, percent, false);
    if (d.status != ImageMore) break;
    d.percents.push_back(percent);
  }
  return d;
}

TEST(TiffDecode, MatchesPillowOnImageMagickFiles) {
  const char* names[] = {"rgb_none_lsb",
                         "rgb_none_msb",
                         "rgb_lzw",
                         "rgb_lzw_pred",
                         "rgb_packbits",
                         "rgb_planar",
                         "rgb_planar_lzw",
                         "rgba_lzw",
                         "grey8_lzw",
                         "grey8_pred",
                         "grey4",
                         "bilevel",
                         "bilevel_packbits_msb",
                         "bilevel_white",
                         "palette8",
                         "palette4_packbits",
                         "palette1",
                         "cmyk",
                         "cmyk_lzw",
                         "orient4",
                         "tall_strips"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Loaded l = LoadRgb(ReadBytes(FixturePath(std::string("tiff/") + name + ".tif")), ImageFlagMask);
    ASSERT_EQ(l.status, ImageDone);
    EXPECT_EQ(l.flags & ImageFlagMask, 0u);
    EXPECT_TRUE(SamePicture(l.rgb, ReadPnm(FixturePath(std::string("tiff/") + name + ".ppm"))));
  }
}

TEST(TiffDecode, DepthsPalettesAndProgress) {
  const TiffDecoded white = DecodeTiff(ReadBytes(FixturePath("tiff/bilevel_white.tif")));
  EXPECT_EQ(white.bits, 1);
  EXPECT_EQ(white.palette[0], 255);
  EXPECT_EQ(white.palette[3], 0);
  EXPECT_EQ(DecodeTiff(ReadBytes(FixturePath("tiff/grey4.tif"))).bits, 4);
  EXPECT_EQ(DecodeTiff(ReadBytes(FixturePath("tiff/cmyk.tif"))).bits, 24);
  // Three steps and a fourth that completes; halved for an 8-bit picture
  // that is to be reduced.
  EXPECT_EQ(DecodeTiff(ReadBytes(FixturePath("tiff/grey4.tif")), ImageFlagReduce).percents,
            (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(DecodeTiff(ReadBytes(FixturePath("tiff/grey8_lzw.tif")), ImageFlagReduce).percents,
            (std::vector<int>{16, 33, 50}));
}

// A little-endian TIFF of one 8-bit grey strip holding `pixels`, with the
// given directory entries added or replacing the defaults.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

Bytes MakeTiff(int w, int h, const Bytes& pixels, const std::vector<Entry>& extra = {}, bool bigEndian = false) {
  std::vector<Entry> entries = {{256, 3, 1, uint32_t(w)}, {257, 3, 1, uint32_t(h)}, {258, 3, 1, 8},
                                {262, 3, 1, 1},           {273, 4, 1, 0},           {277, 3, 1, 1}};
  for (const Entry& e : extra) {
    bool replaced = false;
    for (Entry& have : entries)
      if (have.tag == e.tag) replaced = true, have = e;
    if (!replaced) entries.push_back(e);
  }
  Bytes b;
  auto u16 = [&](uint32_t v) {
    if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) u16(v >> 16), u16(v & 0xFFFF);
    else u16(v & 0xFFFF), u16(v >> 16);
  };
  const uint8_t order = bigEndian ? 'M' : 'I';
  b.insert(b.end(), {order, order});
  u16(42);
  u32(8);
  u16(uint32_t(entries.size()));
  const uint32_t data = uint32_t(8 + 2 + 12 * entries.size() + 4);
  for (Entry e : entries) {
    if (e.tag == 273 && e.value == 0) e.value = data;
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    if (e.type == 3 && e.count == 1) u16(e.value), u16(0);
    else u32(e.value);
  }
  u32(0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST(TiffDecode, ByteOrderAndOrientation) {
  const Bytes px = {10, 20, 30, 40, 50, 60};  // 3 x 2, top row first
  for (bool be : {false, true}) {
    const TiffDecoded d = DecodeTiff(MakeTiff(3, 2, px, {}, be));
    ASSERT_EQ(d.status, ImageDone) << be;
    const RgbPicture p = d.Rgb();
    EXPECT_EQ(p.At(0, 0)[0], 10 * 255 / 255) << be;  // grey ramp: index i is i
    EXPECT_EQ(p.At(2, 1)[0], 60) << be;
  }
  // Orientation 4: the first stored row is the bottom row.
  const TiffDecoded flipped = DecodeTiff(MakeTiff(3, 2, px, {{274, 3, 1, 4}}));
  ASSERT_EQ(flipped.status, ImageDone);
  EXPECT_EQ(flipped.Rgb().At(0, 1)[0], 10);
}

TEST(TiffDecode, RefusedHeaders) {
  const Bytes px(6, 0);
  Bytes version = MakeTiff(3, 2, px);
  version[2] = 43;
  Bytes noDir = MakeTiff(3, 2, px);
  noDir.resize(8);
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"version", version, ImageErrTiffVersion},
      {"directory past the end", noDir, ImageErrTiffTagMissing},
      {"no strips", MakeTiff(3, 2, px, {{273, 4, 1, 0xFFFFFF}}), ImageErrRead},
      {"no width", MakeTiff(0, 2, px), ImageErrBitmapSize},
      {"grey of 3 samples", MakeTiff(3, 2, px, {{277, 3, 1, 3}}), ImageErrTiffGreySamples},
      {"grey of 2 bits", MakeTiff(3, 2, px, {{258, 3, 1, 2}}), ImageErrTiffGreyBits},
      {"RGB of 1 sample", MakeTiff(3, 2, px, {{262, 3, 1, 2}}), ImageErrTiffRgbSamples},
      {"palette without map", MakeTiff(3, 2, px, {{262, 3, 1, 3}}), ImageErrTiffColorMapMissing},
      {"transparency mask", MakeTiff(3, 2, px, {{262, 3, 1, 4}}), ImageErrTiffTransparencyMask},
      {"YCbCr", MakeTiff(3, 2, px, {{262, 3, 1, 6}}), ImageErrTiffYCbCr},
      {"photometric 9", MakeTiff(3, 2, px, {{262, 3, 1, 9}}), ImageErrTiffPhotometric},
      {"CMYK of 1 sample", MakeTiff(3, 2, px, {{262, 3, 1, 5}}), ImageErrTiffCmykSamples},
      {"CCITT", MakeTiff(3, 2, px, {{259, 3, 1, 2}}), ImageErrTiffCcittHuffman},
      {"G3", MakeTiff(3, 2, px, {{259, 3, 1, 3}}), ImageErrTiffCcittG3},
      {"G4", MakeTiff(3, 2, px, {{259, 3, 1, 4}}), ImageErrTiffCcittG4},
      {"JPEG", MakeTiff(3, 2, px, {{259, 3, 1, 7}}), ImageErrTiffCompression},
      {"fill order", MakeTiff(3, 2, px, {{266, 3, 1, 2}}), ImageErrTiffFillOrder},
      {"planar grey", MakeTiff(3, 2, px, {{284, 3, 1, 2}}), ImageErrTiffPlanar},
      {"orientation", MakeTiff(3, 2, px, {{274, 3, 1, 2}}), ImageErrTiffOrientation},
      {"predictor uncompressed", MakeTiff(3, 2, px, {{317, 3, 1, 2}}), ImageErrTiffPredictor},
      // Samples per pixel enter the size: a small file must not ask for gigabytes.
      {"65535 samples", MakeTiff(4096, 4096, px, {{262, 3, 1, 2}, {277, 3, 1, 65535}}), ImageErrBitmapSize},
      {"32 samples", MakeTiff(4096, 4096, px, {{262, 3, 1, 2}, {277, 3, 1, 32}}), ImageErrBitmapSize},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTiff(c.file).status, c.status) << c.what;
}

TEST(TiffDecode, DirectoryLimitsAndTagCounts) {
  // 200 entries are read, 201 refused.
  for (int n : {200, 201}) {
    std::vector<Entry> filler;
    filler.reserve(size_t(n));
    for (int i = 0; i < n - 6; ++i) filler.push_back({uint16_t(400 + i), 3, 1, 0});
    EXPECT_EQ(DecodeTiff(MakeTiff(3, 2, Bytes(6, 7), filler)).status, n == 200 ? ImageDone : ImageErrTiffTooManyTags)
        << n;
  }
  // A palette map stored with 2^bits values is read as three times that; a
  // map of 8-bit values takes the low bytes. Values past the map read 0.
  Bytes file = MakeTiff(2, 1, {0, 1}, {{262, 3, 1, 3}, {258, 3, 1, 1}, {320, 3, 2, 0}});
  const uint32_t mapAt = uint32_t(file.size());
  for (uint16_t v : {200, 10, 100, 20, 50, 30}) file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)});
  // Point the ColorMap entry (the last, 7th entry) at the values.
  const size_t entry = 8 + 2 + 12 * 6;
  std::memcpy(&file[entry + 8], &mapAt, 4);
  const TiffDecoded d = DecodeTiff(file);
  ASSERT_EQ(d.status, ImageDone);
  EXPECT_EQ(std::vector<int>(d.palette, d.palette + 6), (std::vector<int>{200, 100, 50, 10, 20, 30}));
  // Strip offsets beyond the tag's own count are missing: a read error.
  EXPECT_EQ(DecodeTiff(MakeTiff(3, 2, Bytes(6, 1), {{278, 3, 1, 1}})).status, ImageErrRead);
}

TEST(TiffDecode, CorruptAndTruncatedData) {
  const Bytes file = ReadBytes(FixturePath("tiff/rgb_lzw.tif"));
  ASSERT_FALSE(file.empty());
  // Cuts before the directory (written after the strips) never complete.
  const size_t directory = file[4] | file[5] << 8 | file[6] << 16 | size_t(file[7]) << 24;
  for (size_t n = 0; n < file.size(); n += 7) {
    const Bytes cut(file.begin(), file.begin() + long(n));
    const TiffDecoded d = DecodeTiff(cut);
    if (n < directory) {
      EXPECT_NE(d.status, ImageDone) << n;
    }
  }
  // LZW codes past the table.
  Bytes bad = MakeTiff(4, 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {{259, 3, 1, 5}});
  EXPECT_EQ(DecodeTiff(bad).status, ImageErrTiffData);
}

}  // namespace

namespace {

// A file whose strips cannot hold the picture it claims is refused by the
// header, before any row is allocated or made; one whose strip ends early
// (an end code) is refused as libtiff refuses it, not shown with empty rows.
TEST(TiffDecode, DataThatCannotFillThePictureAreRefused) {
  const Bytes endCode = {0x80, 0x20, 0x10, 0x00};  // LZW: clear, end
  const std::vector<Entry> rgba = {{262, 3, 1, 2}, {277, 3, 1, 4}};
  auto with = [](std::vector<Entry> a, std::vector<Entry> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    Bytes file;
  } header[] = {
      {"8192 x 8192 RGBA, LZW", MakeTiff(8192, 8192, endCode, with(rgba, {{259, 3, 1, 5}}))},
      {"8192 x 8192 RGBA, uncompressed", MakeTiff(8192, 8192, Bytes(16, 0), rgba)},
      {"8192 x 8192 grey, PackBits", MakeTiff(8192, 8192, {129, 0, 129, 0}, {{259, 3, 1, 32773}})},
      {"8192 x 8192 planar RGB", MakeTiff(8192, 8192, Bytes(16, 0), {{262, 3, 1, 2}, {277, 3, 1, 3}, {284, 3, 1, 2}})},
      {"strip past the end", MakeTiff(3, 2, Bytes(6, 1), {{273, 4, 1, 4000}})},
      {"one byte short", MakeTiff(3, 2, Bytes(5, 1))},
  };
  for (const Case& c : header) {
    TiffDecoder tiff;
    EXPECT_EQ(tiff.ReadHeader(ByteCursor(c.file.data(), c.file.size())), ImageErrRead) << c.what;
  }
  // Strips that can hold the picture are read; an end code before the strip
  // is full ends the decode with an error.
  EXPECT_EQ(DecodeTiff(MakeTiff(3, 2, Bytes(6, 1))).status, ImageDone);
  EXPECT_EQ(DecodeTiff(MakeTiff(4, 4, endCode, {{259, 3, 1, 5}})).status, ImageErrRead);
  EXPECT_EQ(DecodeTiff(MakeTiff(4, 4, {0xF8}, {{259, 3, 1, 32773}})).status, ImageErrRead);
}

}  // namespace
