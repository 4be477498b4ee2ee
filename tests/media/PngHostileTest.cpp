// PNG files made in the test: chunk and zlib variants, transparency rules and
// damaged data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "media/ImageLibTestUtil.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/PngDataSize.h"

using namespace imagetest;

namespace {

void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

void Chunk(Bytes& b, const char* type, const Bytes& data) {
  Put32(b, uint32_t(data.size()));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  Put32(b, uint32_t(crc32(0, b.data() + b.size() - data.size() - 4, uInt(data.size() + 4))));
}

Bytes Ihdr(uint32_t w, uint32_t h, int depth, int type, int interlace = 0) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  d.insert(d.end(), {uint8_t(depth), uint8_t(type), 0, 0, uint8_t(interlace)});
  return d;
}

// zlib stream of `raw` with a given window (wbits 9..15) and strategy.
Bytes Deflate(const Bytes& raw, int level = 9, int windowBits = 15, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy);
  Bytes out(deflateBound(&z, uLong(raw.size())) + 16);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Png {
  Bytes ihdr;
  Bytes plte;
  Bytes trns;
  Bytes idat;
  const char* idatType = "IDAT";
  bool iend = true;
  int idatPieces = 1;

  Bytes Build() const {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(b, "IHDR", ihdr);
    if (!plte.empty()) Chunk(b, "PLTE", plte);
    if (!trns.empty()) Chunk(b, "tRNS", trns);
    const size_t piece = (idat.size() + size_t(idatPieces) - 1) / size_t(idatPieces);
    for (size_t at = 0; at < idat.size(); at += piece)
      Chunk(b, idatType,
            Bytes(idat.begin() + ptrdiff_t(at), idat.begin() + ptrdiff_t(std::min(idat.size(), at + piece))));
    if (iend) Chunk(b, "IEND", {});
    return b;
  }
};

// 8-bit grey rows (filter None) of a w x h ramp.
Bytes GreyRows(int w, int h) {
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) raw.push_back(uint8_t(x * 10 + y));
  }
  return raw;
}

Png GreyPng(int w, int h) {
  Png p;
  p.ihdr = Ihdr(uint32_t(w), uint32_t(h), 8, 0);
  p.idat = Deflate(GreyRows(w, h));
  return p;
}

void ExpectGreyRamp(const Picture& pic, int w, int h) {
  ASSERT_EQ(pic.width, w);
  ASSERT_EQ(pic.height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(pic.At(x, y)[0], uint8_t(x * 10 + y)) << x << "," << y;
}

TEST(PngStreams, ZlibVariantsDecodeAlike) {
  const Bytes raw = GreyRows(9, 5);
  struct Variant {
    const char* name;
    Bytes zlib;
  } variants[] = {
      {"stored", Deflate(raw, 0)},
      {"fixed codes", Deflate(raw, 9, 15, Z_FIXED)},
      {"window 512", Deflate(raw, 9, 9)},
      {"window 32K", Deflate(raw, 9, 15)},
      {"run lengths", Deflate(raw, 9, 15, Z_RLE)},
  };
  for (const Variant& v : variants) {
    Png p = GreyPng(9, 5);
    p.idat = v.zlib;
    Picture pic;
    ASSERT_EQ(LoadBytes(p.Build(), 0, &pic), ImageDone) << v.name;
    ExpectGreyRamp(pic, 9, 5);
  }
  // Lower-case chunk names, split data, no IEND.
  Png p = GreyPng(9, 5);
  p.idatType = "idat";
  p.idatPieces = 4;
  p.iend = false;
  Picture pic;
  ASSERT_EQ(LoadBytes(p.Build(), 0, &pic), ImageDone);
  ExpectGreyRamp(pic, 9, 5);
}

TEST(PngStreams, DamagedDataGivesStatus) {
  const Bytes good = GreyPng(9, 5).idat;
  struct Case {
    const char* name;
    Bytes idat;
    int status;
  } cases[] = {
      {"method not 8",
       [&] {
         Bytes b = good;
         b[0] = (b[0] & 0xF0) | 7;
         return b;
       }(),
       ImageErrPngImageData},
      {"window past 32K",
       [&] {
         Bytes b = good;
         b[0] = 0x88;
         return b;
       }(),
       ImageErrPngImageData},
      {"block type 3", Bytes{0x78, 0x9C, 0x07, 0x00}, ImageErrPngImageData},
      {"cut stream", Bytes(good.begin(), good.begin() + 10), ImageErrPngImageData},
      {"distance past output", Bytes{0x78, 0x9C, 0x03, 0x02, 0x00, 0x00}, ImageErrPngImageData},
  };
  for (const Case& c : cases) {
    Png p = GreyPng(9, 5);
    p.idat = c.idat;
    EXPECT_EQ(LoadBytes(p.Build(), 0, nullptr), c.status) << c.name;
  }
  Png none = GreyPng(9, 5);
  none.idat.clear();
  EXPECT_EQ(LoadBytes(none.Build(), 0, nullptr), ImageErrPngNoImageData);
}

TEST(PngStreams, HeaderRules) {
  struct Case {
    const char* name;
    Bytes ihdr;
    int status;
  } cases[] = {
      {"zero width", Ihdr(0, 5, 8, 0), ImageErrPngHeader},
      {"zero height", Ihdr(5, 0, 8, 0), ImageErrPngHeader},
      {"colour type 5", Ihdr(5, 5, 8, 5), ImageErrPngHeader},
      {"palette of 16 bits", Ihdr(5, 5, 16, 3), ImageErrPngHeader},
      {"rgb of 4 bits", Ihdr(5, 5, 4, 2), ImageErrPngHeader},
      {"huge", Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6), ImageErrBitmapSize},
      {"past the pixel cap", Ihdr(1u << 14, 1u << 13, 8, 0), ImageErrBitmapSize},
      {"32-bit limit", Ihdr(0xFFFFFFFF, 1, 8, 0), ImageErrPngHeader},
  };
  for (const Case& c : cases) {
    Png p = GreyPng(5, 5);
    p.ihdr = c.ihdr;
    EXPECT_EQ(LoadBytes(p.Build(), 0, nullptr), c.status) << c.name;
  }
  // The edge of the pixel cap (2^26): 8192 x 8192 passes the size rule, one
  // row more does not.
  Png edge = GreyPng(5, 5);
  edge.ihdr = Ihdr(8192, 8193, 1, 0);
  EXPECT_EQ(LoadBytes(edge.Build(), 0, nullptr), ImageErrBitmapSize);
  edge.ihdr = Ihdr(8192, 8192, 1, 0);
  EXPECT_NE(LoadBytes(edge.Build(), 0, nullptr), ImageErrBitmapSize);
  // IHDR not first, or of another length.
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Chunk(b, "gAMA", {0, 0, 0, 1});
  EXPECT_EQ(LoadBytes(b, 0, nullptr), ImageErrPngHeader);
  Bytes c = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Chunk(c, "IHDR", Bytes(12, 1));
  EXPECT_EQ(LoadBytes(c, 0, nullptr), ImageErrPngHeader);
  // Cut at every offset: a status, never a crash.
  const Bytes whole = GreyPng(9, 5).Build();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const int status = LoadBytes(Bytes(whole.begin(), whole.begin() + ptrdiff_t(cut)), 0, nullptr);
    ASSERT_NE(status, -1) << cut;
  }
}

// A wrong CRC: a critical chunk's refuses the file, an ancillary one's drops
// the chunk, in the library as in libpng (the decoder of pictures opened by
// path), so that one file gives one answer either way.
TEST(PngStreams, ChunkCrcsAsLibpngChecksThem) {
  Png p = GreyPng(9, 5);
  p.plte.clear();
  p.trns = {0, 20};  // grey level 20 is clear
  p.idatPieces = 2;
  const Bytes good = p.Build();
  Picture plain;
  ASSERT_EQ(LoadBytes(good, ImageFlagMask, &plain), ImageDone);
  ASSERT_NE(ArgbImage::Decode(good.data(), good.size()), nullptr);
  // Walk the chunks; spoil each one's CRC in turn.
  for (size_t at = 8; at + 12 <= good.size();) {
    const uint32_t length =
        uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3];
    const std::string type(good.begin() + ptrdiff_t(at) + 4, good.begin() + ptrdiff_t(at) + 8);
    SCOPED_TRACE(type);
    Bytes bad = good;
    bad[at + 8 + length] ^= 0x55;
    const bool critical = !(type[0] & 0x20);
    Picture pic;
    const int status = LoadBytes(bad, ImageFlagMask, &pic);
    std::shared_ptr<ArgbImage> argb = ArgbImage::Decode(bad.data(), bad.size());
    EXPECT_EQ(status == ImageDone, !critical) << status;
    EXPECT_EQ(argb != nullptr, !critical);
    if (!critical) {
      // Without its tRNS the picture is plain grey, with no mask half.
      EXPECT_EQ(pic.width, 9);
      EXPECT_EQ(argb->Width(), 9);
      EXPECT_EQ(argb->Row(0)[2] >> 24, 255u) << "the grey level 20 stays opaque";
    }
    at += 12 + length;
  }
  EXPECT_EQ(plain.width, 18) << "with its tRNS the picture has a mask half";
}

// A picture of 2^25 to 2^26 pixels loads when no mask doubles it, and is
// refused when one would.
TEST(PngStreams, PixelCapCountsTheMaskHalfOnlyWhenThereIsOne) {
  const int w = 8192, h = 5000;  // 41 million pixels, 1 bit each
  Bytes raw;
  raw.reserve(size_t(h) * (w / 8 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), w / 8, uint8_t(y & 1 ? 0xF0 : 0x0F));
  }
  Png p;
  p.ihdr = Ihdr(w, h, 1, 0);
  p.idat = Deflate(raw, 1);
  const Bytes opaque = p.Build();
  p.trns = {0, 1};
  const Bytes clear = p.Build();
  for (const auto& [file, flags, status] :
       {std::tuple{&opaque, ImageFlagMask, ImageDone}, std::tuple{&opaque, 0u, ImageDone},
        std::tuple{&clear, ImageFlagMask, ImageErrBitmapSize}}) {
    ImagePair pair;
    uint32_t f = flags;
    EXPECT_EQ(ImageLoadFile(nullptr, file->data(), int(file->size()), &pair, &f), status) << flags;
    if (status == ImageDone) {
      EXPECT_EQ(DibHeader(pair.dib)->biWidth, w);
    }
  }
}

// A palette picture with tRNS: plain, masked, and with alpha.
TEST(PngTransparency, PaletteMaskAndAlpha) {
  Png p;
  p.ihdr = Ihdr(4, 2, 8, 3);
  p.plte = {10, 20, 30, 0, 0, 0, 200, 100, 50, 255, 255, 255};  // entry 1 black, 3 white
  p.trns = {255, 255, 128, 0};                                  // entry 3 transparent, 2 half
  p.idat = Deflate({0, 0, 1, 2, 3, 0, 3, 3, 0, 1});
  const Bytes file = p.Build();

  Picture plain;
  ASSERT_EQ(LoadBytes(file, 0, &plain), ImageDone);
  EXPECT_EQ(plain.bits, 8);
  EXPECT_EQ(plain.At(3, 0)[0], 255);  // white entry, not transparent

  ImagePair pair;
  uint32_t flags = ImageFlagMask | ImageFlagTransIndex;
  int trans = -1;
  ASSERT_EQ(ImageLoadFileTransIndex(nullptr, file.data(), file.size(), &pair, &flags, &trans), ImageDone);
  EXPECT_TRUE(flags & ImageFlagMask);
  EXPECT_EQ(trans, 3);
  EXPECT_EQ(DibHeader(pair.dib)->biWidth, 8);
  const uint8_t* top = DibRows(pair.dib) + DibRowBytes(8, 8);  // the top row (rows bottom-up)
  EXPECT_EQ(top[3], 1);                                        // picture half: transparent -> dark (black) entry
  EXPECT_EQ(top[0], 0);
  // No white entry but entry 3: the last spare black entry (255) becomes the white light entry.
  EXPECT_EQ(top[4 + 3], 255);
  EXPECT_EQ(DibColors(pair.dib)[255].rgbGreen, 255);
  const uint8_t* bottom = DibRows(pair.dib);
  EXPECT_EQ(bottom[4 + 2], 1);  // opaque -> dark entry in the mask half

  Picture alpha;
  uint32_t both = ImageFlagMask | ImageFlagAlpha;
  ASSERT_EQ(LoadBytes(file, both, &alpha, &both), ImageDone);
  EXPECT_EQ(alpha.bits, 32);
  EXPECT_TRUE(both & ImageFlagAlpha);
  EXPECT_FALSE(both & ImageFlagMask);
  const uint8_t* t = alpha.At(3, 0);
  EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 0);
  const uint8_t* half = alpha.At(2, 0);
  EXPECT_EQ(half[0], 200 * 128 / 255);
  EXPECT_EQ(half[3], 128);
}

TEST(PngTransparency, GreyLevelShowsBlackWithoutMask) {
  Png p;
  p.ihdr = Ihdr(3, 1, 8, 0);
  p.trns = {0, 77};
  p.idat = Deflate({0, 76, 77, 78});
  Picture pic;
  uint32_t flags = ImageFlagMask;  // the mask needs ImageFlagMask; without it the level is just black
  ASSERT_EQ(LoadBytes(p.Build(), 0, &pic, &flags), ImageDone);
  EXPECT_EQ(pic.At(0, 0)[0], 76);
  EXPECT_EQ(pic.At(1, 0)[0], 0);
  EXPECT_EQ(pic.At(2, 0)[0], 78);
}

// Rows whose width is not a multiple of the pixels a byte: padding bits
// never become pixels, also in interlaced passes and with a mask.
TEST(PngTransparency, SubBytePaddingStaysOutOfThePicture) {
  for (int interlace : {0, 1}) {
    Png p;
    p.ihdr = Ihdr(3, 3, 2, 3, interlace);
    p.plte = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    p.trns = {255, 255, 255, 0};
    Bytes raw;
    // Every row (and every pass row) holds pixel 1 and padding bits of all ones.
    if (!interlace) {
      for (int y = 0; y < 3; ++y) raw.insert(raw.end(), {0, 0b01010111});
    } else {
      // The passes of 3 x 3: 1 (1x1), 4 (1x1), 5 (2x1), 6 (1x2), 7 (3x1).
      raw = {0, 0b01111111, 0, 0b01111111, 0, 0b01011111, 0, 0b01111111, 0, 0b01111111, 0, 0b01010111};
    }
    p.idat = Deflate(raw);
    Picture pic;
    ASSERT_EQ(LoadBytes(p.Build(), 0, &pic), ImageDone) << interlace;
    ASSERT_EQ(pic.width, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pic.At(x, y)[1], 255) << interlace << " " << x << "," << y;
    ImagePair pair;
    uint32_t flags = ImageFlagMask;
    const Bytes file = p.Build();
    ASSERT_EQ(ImageLoadFile(nullptr, file.data(), file.size(), &pair, &flags), ImageDone);
    EXPECT_EQ(DibHeader(pair.dib)->biWidth, 6);
    const Picture masked = FromPair(pair);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(masked.At(3 + x, y)[0], 0) << "mask half opaque (dark)";
  }
}

TEST(PngTransparency, InterlacedTwinMatches) {
  for (const char* name : {"ct3_d2", "ct0_d4", "ct6_d16", "ct2_d8"}) {
    Picture a, b;
    ASSERT_EQ(Load(Fixture(std::string("png/") + name + ".png"), 0, &a), ImageDone);
    ASSERT_EQ(Load(Fixture(std::string("png/") + name + "_i.png"), 0, &b), ImageDone);
    EXPECT_EQ(a.rgba, b.rgba) << name;
  }
}

TEST(PngTransparency, PaletteIndexPastThePalette) {
  Png p;
  p.ihdr = Ihdr(2, 1, 8, 3);
  p.plte = {255, 0, 0};
  p.idat = Deflate({0, 0, 250});
  Picture pic;
  ASSERT_EQ(LoadBytes(p.Build(), 0, &pic), ImageDone);
  EXPECT_EQ(pic.At(0, 0)[0], 255);
  EXPECT_EQ(pic.At(1, 0)[0] + pic.At(1, 0)[1] + pic.At(1, 0)[2], 0);
}

}  // namespace

namespace {

// 2-bit pictures come out in 4-bit cells with 16 colour slots: the grey ramp
// ends in twelve whites, a palette in blacks.
TEST(PngTransparency, TwoBitPalettes) {
  struct Case {
    int type;
    Bytes plte;
    uint8_t ramp[16];
  } cases[] = {
      {0, {}, {0, 85, 170, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {3, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    Png p;
    p.ihdr = Ihdr(5, 1, 2, c.type);
    p.plte = c.plte;
    p.idat = Deflate({0, 0b00011011, 0b01000000});
    const Bytes file = p.Build();
    ImagePair pair;
    ASSERT_EQ(ImageLoadFile(nullptr, file.data(), file.size(), &pair, nullptr), ImageDone);
    EXPECT_EQ(DibHeader(pair.dib)->biBitCount, 4);
    EXPECT_EQ(PaletteHeader(pair.palette)->palNumEntries, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(DibColors(pair.dib)[i].rgbGreen, c.ramp[i]) << c.type << " " << i;
    EXPECT_EQ(DibRows(pair.dib)[0], 0x01);
    EXPECT_EQ(DibRows(pair.dib)[1], 0x23);
    EXPECT_EQ(DibRows(pair.dib)[2], 0x10);  // the fifth pixel, then nothing from the padding
  }
}

}  // namespace

namespace {

// Image data that cannot fill the picture end the decode: a stream cut short
// is refused before the picture's rows are allocated (deflate gives at most
// 1032 bytes for one), and a whole stream that ends early is refused as libpng
// refuses it ("Not enough image data") instead of showing empty rows.
TEST(PngStreams, DataThatCannotFillThePictureAreRefused) {
  // The most compressible picture still decodes in both decoders.
  const int side = 2048;
  Png flat;
  flat.ihdr = Ihdr(side, side, 8, 0);
  flat.idat = Deflate(Bytes(size_t(side) * (side + 1), 0));
  Picture pic;
  ASSERT_EQ(LoadBytes(flat.Build(), 0, &pic), ImageDone);
  EXPECT_EQ(pic.height, side);
  const Bytes flatFile = flat.Build();
  EXPECT_TRUE(ArgbImage::Decode(flatFile.data(), flatFile.size()));

  // Half of its data: no rows are allocated or made.
  Png cut = flat;
  cut.idat.resize(flat.idat.size() / 2);
  const Bytes cutFile = cut.Build();
  ImagePair pair;
  uint32_t flags = 0;
  EXPECT_EQ(SerialImageFileFirst(nullptr, cutFile.data(), cutFile.size(), &pair, &flags), ImageErrPngImageData);
  EXPECT_TRUE(pair.IsEmpty());
  EXPECT_FALSE(ArgbImage::Decode(cutFile.data(), cutFile.size()));

  // A whole stream of ten rows where the header claims 8000.
  Png shortStream;
  shortStream.ihdr = Ihdr(8000, 8000, 8, 2);
  shortStream.idat = Deflate(Bytes(size_t(8000 * 3 + 1) * 10, 0));
  EXPECT_EQ(LoadBytes(shortStream.Build(), 0, nullptr), ImageErrPngImageData);
  // One row short, plain and Adam7.
  for (int interlace : {0, 1}) {
    Png p = GreyPng(9, 5);
    p.ihdr = Ihdr(9, 5, 8, 0, interlace);
    p.idat = Deflate(Bytes(PngRawBytes(9, 5, 8, 0, interlace != 0) - 1, 0));
    EXPECT_EQ(LoadBytes(p.Build(), 0, nullptr), ImageErrPngImageData) << interlace;
    p.idat = Deflate(Bytes(PngRawBytes(9, 5, 8, 0, interlace != 0), 0));
    EXPECT_EQ(LoadBytes(p.Build(), 0, nullptr), ImageDone) << interlace;
  }
}

}  // namespace

namespace {

// Rows of 1, 2 and 4 bits, of every width from 1 to 70 pixels (whole words,
// whole bytes and the pixels left over), plain and Adam7: each pixel keeps
// its own level.
TEST(PngStreams, SubByteRowsOfEveryWidth) {
  for (int depth : {1, 2, 4}) {
    const int levels = (1 << depth) - 1;
    for (int width = 1; width <= 70; ++width) {
      const int height = 9;
      auto level = [&](int x, int y) { return (x * 7 + y * 3 + x / 5) % (levels + 1); };
      for (int interlace : {0, 1}) {
        // The raw rows of each pass, filter byte 0.
        Bytes raw;
        static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        static const int kWhole[1][4] = {{0, 0, 1, 1}};
        const int(*passes)[4] = interlace ? kPasses : kWhole;
        for (int p = 0; p < (interlace ? 7 : 1); ++p) {
          const int x0 = passes[p][0], y0 = passes[p][1], dx = passes[p][2], dy = passes[p][3];
          if (x0 >= width || y0 >= height) continue;
          for (int y = y0; y < height; y += dy) {
            raw.push_back(0);
            int bit = 0;
            for (int x = x0; x < width; x += dx, bit += depth) {
              if (bit % 8 == 0) raw.push_back(0);
              raw.back() |= uint8_t(level(x, y) << (8 - depth - bit % 8));
            }
          }
        }
        Png png;
        png.ihdr = Ihdr(uint32_t(width), height, depth, 0, interlace);
        png.idat = Deflate(raw);
        Picture pic;
        ASSERT_EQ(LoadBytes(png.Build(), 0, &pic), ImageDone) << depth << " " << width << " " << interlace;
        const int step = depth == 2 ? 85 : 256 / levels;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            ASSERT_EQ(pic.At(x, y)[0], std::min(255, level(x, y) * step))
                << "depth " << depth << " width " << width << " interlace " << interlace << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
