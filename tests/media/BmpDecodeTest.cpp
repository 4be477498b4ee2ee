/*
 * Exercises the BMP decoder with fixture files and with small files built in memory. DecodeBmp
 * takes the decoder through its required order: header, palette, then data steps until the status
 * is no longer ImageMore. MakeBmp assembles files whose header, colour table and pixel bytes can
 * contradict each other, which lets the tests reach error paths and size limits. The results are
 * compared as raw rows, palette bytes, step counts and status codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TiffBmpGifFixtures.h"
#include "media/imagelib/BmpDecoder.h"
#include "media/imagelib/ImageLib.h"

namespace {

// The outcome of one decode. After a header error only status is filled in; otherwise percents
// holds one entry for each ReadData call, matching steps.
struct BmpDecoded {
  int status = 0;
  int width = 0, height = 0, bits = 0, steps = 0;
  uint8_t palette[768] = {};
  std::vector<uint8_t> rows;
  std::vector<int> percents;
};

BmpDecoded DecodeBmp(const Bytes& file, int rowsPerStep = 8192, uint32_t flags = 0) {
  BmpDecoded d;
  BmpDecoder bmp;
  d.status = bmp.ReadHeader(ByteCursor(file.data(), file.size()));
  // Without a valid header there are no dimensions to size the row buffer with.
  if (d.status != ImageOk) return d;
  d.width = bmp.Width;
  d.height = bmp.Height;
  d.bits = bmp.BitsPerPixel;
  bmp.ReadPalette(d.palette);
  // Rows are sized for 24 bits per pixel and rounded up to 4 bytes: width 1 gives (3 + 3) & ~3 =
  // 4, width 5 gives 16. Shallower pictures use only the front of the buffer, and whatever is not
  // decoded stays zero.
  d.rows.assign(size_t(d.height) * ((3 * size_t(d.width) + 3) & ~size_t(3)), 0);
  for (;;) {
    int percent = -1;
    ++d.steps;
    d.status = bmp.ReadData(d.rows.data(), d.rows.size(), rowsPerStep, flags, percent, false);
    d.percents.push_back(percent);
    if (d.status != ImageMore) break;
  }
  return d;
}

TEST(BmpDecode, MatchesPillowOnImageMagickFiles) {
  const char* names[] = {"bgr24", "pal8", "pal8_rle", "pal4", "pal4_rle", "pal1", "os2_pal8", "array"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Runs the complete loader instead of DecodeBmp, so palette lookup and row order are compared
    // with the reference picture as well.
    const Loaded l = LoadRgb(ReadBytes(FixturePath(std::string("bmp/") + name + ".bmp")));
    ASSERT_EQ(l.status, ImageDone);
    EXPECT_TRUE(SamePicture(l.rgb, ReadPnm(FixturePath(std::string("bmp/") + name + ".ppm"))));
  }
}

// A Windows bitmap file: header of `headerSize` bytes (fields beyond the
// 40-byte layout zero), `colors` table entries, then `data`.
Bytes MakeBmp(int w, int h, int bits, uint32_t compression, const Bytes& data, uint32_t colorsUsed = 0,
              uint32_t headerSize = 40, int tableEntries = -1) {
  // A negative count means a table that matches the header: none for 24 bits, colorsUsed if given,
  // else 1 << bits, which is 256 for 8 bits. Passing a count makes the file disagree with its
  // header.
  if (tableEntries < 0) tableEntries = bits == 24 ? 0 : colorsUsed ? int(colorsUsed) : 1 << bits;
  Bytes b = {'B', 'M'};
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // The pixel data follows the 14-byte file header, the info header and the table; an ordinary
  // 8-bit file gives 14 + 40 + 1024 = 1078.
  const uint32_t off = 14 + headerSize + 4 * uint32_t(tableEntries);
  u32(off + uint32_t(data.size()));
  u32(0);
  u32(off);
  const size_t start = b.size();
  u32(headerSize);
  u32(uint32_t(w));
  u32(uint32_t(h));
  u16(1);
  u16(uint32_t(bits));
  u32(compression);
  u32(0);
  u32(0);
  u32(0);
  u32(colorsUsed);
  u32(0);
  // Cuts or zero-pads the 40 bytes just written. A 16-byte header ends right after the bit count,
  // so it carries no compression field.
  b.resize(start + headerSize);
  // Entries are stored blue, green, red with different multiples of i, so swapped channels show up
  // in the palette checks.
  for (int i = 0; i < tableEntries; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(BmpDecode, HeaderSizesAndErrors) {
  const Bytes px(8, 1);
  Bytes planes = MakeBmp(2, 2, 8, 0, px);
  // Offset 26 is the plane count: 14 bytes of file header, then size, width and height of 4 bytes
  // each.
  planes[26] = 2;
  // OS/2 1.x header with a bit count of 2048.
  const Bytes os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 0, 8};
  Bytes sig = MakeBmp(2, 2, 8, 0, px);
  sig[1] = 'X';
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"16-byte header", MakeBmp(2, 2, 8, 0, px, 0, 16), ImageOk},
      {"42-byte header", MakeBmp(2, 2, 8, 0, px, 0, 42), ImageOk},
      {"46-byte header", MakeBmp(2, 2, 8, 0, px, 0, 46), ImageOk},
      {"64-byte header", MakeBmp(2, 2, 8, 0, px, 0, 64), ImageOk},
      {"41-byte header", MakeBmp(2, 2, 8, 0, px, 0, 41), ImageErrBmpHeaderSize},
      {"68-byte header", MakeBmp(2, 2, 8, 0, px, 0, 68), ImageErrBmpHeaderSize},
      {"signature", sig, ImageErrSignature},
      {"no width", MakeBmp(0, 2, 8, 0, px), ImageErrBitmapSize},
      {"negative width", MakeBmp(-2, 2, 8, 0, px), ImageErrBitmapSize},
      {"planes", planes, ImageErrBmpPlanes},
      {"16 bits", MakeBmp(2, 2, 16, 0, px), ImageErrBmpBitCount},
      {"OS/2 with 2048 bits", os2, ImageErrBmpBitCount},
  };
  for (const Case& c : cases) {
    BmpDecoder bmp;
    // Only the header is read, so an accepted file reports ImageOk and not ImageDone.
    EXPECT_EQ(bmp.ReadHeader(ByteCursor(c.file.data(), c.file.size())), c.status) << c.what;
  }
  // Headers past 64 bytes (version 4 and 5) are refused.
  EXPECT_EQ(DecodeBmp(ReadBytes(FixturePath("bmp/bgr24_v5.bmp"))).status, ImageErrBmpHeaderSize);
  // Bitfields pass the header and fail in the first data step.
  EXPECT_EQ(DecodeBmp(MakeBmp(2, 2, 8, 3, px)).status, ImageErrBmpCompression);
}

TEST(BmpDecode, PaletteCounts) {
  // Colours used 0 means the full table; above 256 reads 256.
  EXPECT_EQ(DecodeBmp(MakeBmp(1, 1, 8, 0, Bytes(4, 255), 0)).palette[3 * 255 + 1], uint8_t(2 * 255));
  // The header claims 300 colours while the table holds 256. Entry 255 has blue 255, which lands
  // in the third byte because the decoded palette is in red, green, blue order.
  const BmpDecoded many = DecodeBmp(MakeBmp(1, 1, 8, 0, Bytes(4, 255), 300, 40, 256));
  EXPECT_EQ(many.palette[3 * 255 + 2], 255);
  // A table larger than the file holds reads what is there.
  const BmpDecoded cut = DecodeBmp(MakeBmp(1, 1, 8, 0, {}, 256, 40, 3));
  // Neither the missing 253 entries nor the absent pixel row is an error.
  EXPECT_EQ(cut.status, ImageDone);
}

TEST(BmpDecode, TopDownRows) {
  // Negative height: rows stored top row first.
  const BmpDecoded d = DecodeBmp(MakeBmp(1, 2, 8, 0, {7, 0, 0, 0, 9, 0, 0, 0}, 0, 40, 256) /* bottom-up */);
  ASSERT_EQ(d.status, ImageDone);
  // The same picture as above with the rows swapped in the file. Decoded rows always come out
  // bottom row first, so both buffers must start with 7.
  Bytes topDown = MakeBmp(1, -2, 8, 0, {9, 0, 0, 0, 7, 0, 0, 0}, 0, 40, 256);
  const BmpDecoded t = DecodeBmp(topDown);
  ASSERT_EQ(t.status, ImageDone);
  EXPECT_EQ(t.rows, d.rows);
  // Compressed rows cannot be stored top-down.
  EXPECT_EQ(DecodeBmp(MakeBmp(1, -2, 8, 1, {0, 1})).status, ImageErrBitmapSize);
}

TEST(BmpDecode, RleStaysInsideThePicture) {
  // Runs are clipped at the row end and do not spill over: nine 5s fill four pixels. A delta of
  // 1,1 moves to column 1 of the second row, so two 6s land in bytes 5 and 6. In RLE4 a run
  // alternates its two nibbles: five pixels of 0x12 give 0x12, 0x12, 0x10.
  struct Case {
    const char* what;
    int bits;
    uint32_t compression;
    Bytes data;
    Bytes rows;  // 4 x 2 picture, bottom row first, stride 4
  } cases[] = {
      {"run past the row", 8, 1, {9, 5, 0, 1}, {5, 5, 5, 5, 0, 0, 0, 0}},
      {"absolute with padding", 8, 1, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {1, 2, 3, 4, 0, 0, 0, 0}},
      {"delta off the picture", 8, 1, {0, 2, 200, 200, 1, 7, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"delta then run", 8, 1, {0, 2, 1, 1, 2, 6, 0, 1}, {0, 0, 0, 0, 0, 6, 6, 0}},
      {"no end of bitmap", 8, 1, {4, 3, 0, 0, 4, 8}, {3, 3, 3, 3, 8, 8, 8, 8}},
      {"data end mid-run", 8, 1, {0, 4, 1, 2}, {1, 2, 0, 0, 0, 0, 0, 0}},
      {"rle4 runs", 4, 2, {5, 0x12, 0, 0, 3, 0x34, 0, 1}, {0x12, 0x12, 0x10, 0, 0x34, 0x30, 0, 0}},
      {"rle4 absolute", 4, 2, {0, 3, 0x56, 0x70, 0, 1}, {0x56, 0x70, 0, 0, 0, 0, 0, 0}},
      {"rle4 past the row", 4, 2, {255, 0x77, 0, 1}, {0x77, 0x77, 0x77, 0x77, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Four pixels at 8 bits and eight at 4 bits both fill a 4-byte row, so all cases share one
    // layout of expected bytes.
    const BmpDecoded d = DecodeBmp(MakeBmp(c.bits == 8 ? 4 : 8, 2, c.bits, c.compression, c.data));
    EXPECT_EQ(d.status, ImageDone) << c.what;
    EXPECT_EQ(Bytes(d.rows.begin(), d.rows.begin() + 8), c.rows) << c.what;
  }
}

TEST(BmpDecode, StepsAndProgress) {
  const Bytes rle = ReadBytes(FixturePath("bmp/pal8_rle.bmp"));
  const BmpDecoded slices = DecodeBmp(rle, 10);
  EXPECT_EQ(slices.status, ImageDone);
  EXPECT_EQ(slices.steps, 2);  // 17 rows, 10 a step
  // The first step reads 10 of 17 rows, so it reports 1000 / 17 = 58 after integer division.
  EXPECT_EQ(slices.percents.front(), 100 * 10 / 17);
  // With the reduce flag, reading accounts for at most the first half of the progress.
  EXPECT_LE(DecodeBmp(rle, 10, ImageFlagReduce).percents.back(), 50);
  // Uncompressed rows are read in one step whatever the step size.
  EXPECT_EQ(DecodeBmp(ReadBytes(FixturePath("bmp/pal8.bmp")), 1).steps, 1);
}

TEST(BmpDecode, TruncatedFilesNeverReadOutside) {
  for (const char* name : {"pal8_rle", "pal4_rle", "bgr24", "os2_pal8", "array"}) {
    const Bytes file = ReadBytes(FixturePath(std::string("bmp/") + name + ".bmp"));
    for (size_t n = 0; n < file.size(); n += 3) {
      // Decodes a real copy of the first n bytes, so nothing beyond the cut is in the buffer.
      const BmpDecoded d = DecodeBmp(Bytes(file.begin(), file.begin() + long(n)));
      // A cut after the header still ends in ImageDone, an earlier one in a header error. The
      // range test relies on the error codes from ImageErrBmpPlanes to ImageErrBmpCompression
      // being consecutive.
      EXPECT_TRUE(d.status == ImageDone || d.status == ImageErrSignature || d.status == ImageErrBitmapSize ||
                  (d.status >= ImageErrBmpPlanes && d.status <= ImageErrBmpCompression))
          << name << " " << n << " " << d.status;
    }
  }
}

}  // namespace
