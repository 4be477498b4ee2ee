#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "TiffBmpGifFixtures.h"
#include "media/imagelib/GifDecoder.h"
#include "media/imagelib/GifRecords.h"
#include "media/imagelib/ImageLib.h"

namespace {

struct GifDecoded {
  int status = 0;
  uint32_t flags = 0;
  int width = 0, height = 0, transparentIndex = -1, percent = -1;
  int hasScreen = 0, screenWidth = 0, screenHeight = 0, left = 0, top = 0;
  uint8_t palette[768] = {};
  std::vector<uint8_t> rows;
  GifBlockList records;
  size_t Stride() const { return (size_t(width) * 8 + 31) / 32 * 4; }
  uint8_t Index(int x, int y) const { return rows[size_t(height - 1 - y) * Stride() + size_t(x)]; }
  RgbPicture Rgb(int w) const { return DibToRgb(rows.data(), Stride(), w, height, 8, palette); }
};

GifDecoded DecodeGif(const Bytes& file, uint32_t flags = 0, int rowsPerStep = 8192) {
  GifDecoded d;
  d.flags = flags;
  GifDecoder gif;
  d.status = gif.ReadHeader(ByteCursor(file.data(), file.size()), flags);
  if (d.status != ImageOk) return d;
  d.width = gif.Width;
  d.height = gif.Height;
  d.hasScreen = gif.HasScreen;
  d.screenWidth = gif.ScreenWidth;
  d.screenHeight = gif.ScreenHeight;
  d.left = gif.ImageLeft;
  d.top = gif.ImageTop;
  gif.ReadPalette(d.palette);
  if (flags & ImageFlagKeepBlocks) {
    d.status = gif.ReadAllFrames(flags, d.palette);
    if (d.status == ImageDone) ImageBuildGifAnimList(gif, d.palette, &d.records);
    return d;
  }
  d.rows.assign(size_t(d.height) * ((3 * size_t(d.width) + 3) & ~size_t(3)), 0);
  do d.status = gif.ReadData(d.rows.data(), rowsPerStep, d.flags, d.transparentIndex, d.percent, d.palette, false);
  while (d.status == ImageMore);
  int percent = 0;
  gif.ReadData(nullptr, 0, d.flags, d.transparentIndex, percent, d.palette, true);
  return d;
}

void AppendBytes(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}

// GifHeader of a screen of w x h with a global table of 2^bits entries
// (entry i = i, 2i, 3i), or none when bits is 0.
Bytes GifHeader(int w, int h, int bits, int background = 0) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  AppendBytes(b, {w & 255, w >> 8, h & 255, h >> 8, bits ? 0x80 | (bits - 1) : 0, background, 0});
  for (int i = 0; bits && i < (1 << bits); ++i) AppendBytes(b, {i, 2 * i & 255, 3 * i & 255});
  return b;
}

// GifImage data coded with 9-bit... simple coder: codes of `codeSize` + 1 bits,
// a clear first, every pixel a literal, clears before the table would grow.
void GifImageData(Bytes& b, int codeSize, const std::vector<int>& pixels, bool endCode = true) {
  const int clear = 1 << codeSize, width = codeSize + 1;
  std::vector<int> codes = {clear};
  int entries = 0;
  for (int p : pixels) {
    codes.push_back(p);
    if (++entries + clear + 2 >= (1 << width) - 1) codes.push_back(clear), entries = 0;
  }
  if (endCode) codes.push_back(clear + 1);
  Bytes data;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= uint32_t(c) << bits;
    bits += width;
    while (bits >= 8) data.push_back(uint8_t(acc)), acc >>= 8, bits -= 8;
  }
  if (bits) data.push_back(uint8_t(acc));
  b.push_back(uint8_t(codeSize));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    b.push_back(uint8_t(n));
    b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  b.push_back(0);
}

void GifImage(Bytes& b, int left, int top, int w, int h, int flags = 0) {
  AppendBytes(b, {0x2C, left & 255, left >> 8, top & 255, top >> 8, w & 255, w >> 8, h & 255, h >> 8, flags});
}

void Control(Bytes& b, int packed, int delay, int index) {
  AppendBytes(b, {0x21, 0xF9, 4, packed, delay & 255, delay >> 8, index, 0});
}

std::vector<int> Ramp(int n, int colors) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i % colors);
  return v;
}

TEST(GifDecode, StillPicturesMatchTheirSource) {
  for (const char* name : {"still_interlaced", "still_plain"}) {
    const GifDecoded d = DecodeGif(ReadBytes(FixturePath(std::string("gif/") + name + ".gif")));
    ASSERT_EQ(d.status, ImageDone) << name;
    EXPECT_EQ(d.hasScreen, 0);
    EXPECT_TRUE(SamePicture(d.Rgb(d.width), ReadPnm(FixturePath(std::string("gif/") + name + ".ppm")))) << name;
  }
  // Sliced into steps of 10 rows or of one (a step can end inside a string
  // that runs on into the next rows), plain and with a mask half, the same
  // rows come out and the progress ends at 100.
  for (const auto& [name, flags] :
       {std::pair{"gif/still_interlaced.gif", 0u}, std::pair{"gif/anim.gif", ImageFlagMask}}) {
    const Bytes file = ReadBytes(FixturePath(name));
    const GifDecoded whole = DecodeGif(file, flags);
    ASSERT_EQ(whole.status, ImageDone) << name;
    for (int step : {1, 10}) {
      const GifDecoded sliced = DecodeGif(file, flags, step);
      EXPECT_EQ(sliced.status, ImageDone) << name << " " << step;
      EXPECT_EQ(sliced.percent, 100) << name << " " << step;
      EXPECT_EQ(sliced.rows, whole.rows) << name << " " << step;
    }
  }
}

TEST(GifDecode, InterlacedRowOrder) {
  for (int h : {1, 2, 3, 5, 9}) {
    Bytes b = GifHeader(1, h, 4);
    GifImage(b, 0, 0, 1, h, 0x40);
    std::vector<int> order;  // the data's rows hold 0, 1, 2 ... in data order
    for (int i = 0; i < h; ++i) order.push_back(i);
    GifImageData(b, 4, order);
    b.push_back(';');
    const GifDecoded d = DecodeGif(b);
    ASSERT_EQ(d.status, ImageDone);
    std::vector<int> rows;
    for (int y = 0; y < h; ++y) rows.push_back(d.Index(0, y));
    std::vector<int> want(static_cast<size_t>(h));
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    int k = 0;
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < h; y += step[pass]) want[size_t(y)] = k++;
    EXPECT_EQ(rows, want) << h;
  }
}

TEST(GifDecode, ScreenPlacement) {
  struct Case {
    int left, top, hasScreen;
  } cases[] = {{10, 5, 1}, {70, 5, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    Bytes b = GifHeader(100, 50, 2, 3);
    GifImage(b, c.left, c.top, 40, 20);
    GifImageData(b, 2, Ramp(800, 4));
    b.push_back(';');
    const GifDecoded d = DecodeGif(b);
    ASSERT_EQ(d.status, ImageDone);
    EXPECT_EQ(d.hasScreen, c.hasScreen) << c.left;
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.screenWidth, 100);
    EXPECT_EQ(d.left, c.left);
  }
}

TEST(GifDecode, PaletteWithoutTables) {
  Bytes b = GifHeader(2, 1, 0);
  b[10] = 0x02;  // no global table, size field 3 bits
  GifImage(b, 0, 0, 2, 1);
  GifImageData(b, 3, {0, 1});
  b.push_back(';');
  const GifDecoded d = DecodeGif(b);
  ASSERT_EQ(d.status, ImageDone);
  EXPECT_EQ(std::vector<int>(d.palette, d.palette + 9), (std::vector<int>{0, 0, 0, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(d.palette[3 * 8], 128);  // past the size field: grey
}

TEST(GifDecode, HeaderErrors) {
  Bytes trailerFirst = GifHeader(1, 1, 1);
  trailerFirst.push_back(';');
  Bytes codeSize1 = GifHeader(1, 1, 1);
  GifImage(codeSize1, 0, 0, 1, 1);
  AppendBytes(codeSize1, {1, 1, 0, 0, ';'});
  Bytes codeSize10 = GifHeader(1, 1, 1);
  GifImage(codeSize10, 0, 0, 1, 1);
  AppendBytes(codeSize10, {10, 1, 0, 0, ';'});
  Bytes sig = GifHeader(1, 1, 1);
  sig[4] = '8';
  struct Case {
    const char* what;
    Bytes file;
    int status;
  } cases[] = {
      {"trailer before an image", trailerFirst, ImageErrGifNoImage},
      {"code size 1", codeSize1, ImageErrGifCodeSize},
      {"code size 10", codeSize10, ImageErrGifCodeSize},
      {"GIF88a", sig, ImageErrSignature},
      {"no screen", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}, ImageErrRead},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeGif(c.file).status, c.status) << c.what;
}

TEST(GifDecode, HostileCodes) {
  // Codes past the table, a chain that loops, data without an end code and
  // a zero-length sub-block in the middle: rows stay inside the picture.
  Bytes past = GifHeader(4, 4, 1);
  GifImage(past, 0, 0, 4, 4);
  AppendBytes(past, {2, 4, 0x0C, 0xFF, 0xFF, 0xFF, 0, ';'});  // clear, then codes 7 and up
  Bytes noEnd = GifHeader(4, 4, 1);
  GifImage(noEnd, 0, 0, 4, 4);
  GifImageData(noEnd, 2, {1, 0, 1, 0, 1}, false);
  noEnd.push_back(';');
  Bytes early = GifHeader(4, 4, 1);
  GifImage(early, 0, 0, 4, 4);
  AppendBytes(early, {2, 1, 0x0C, 0, 2, 0xFF, 0xFF, 0, ';'});
  for (const Bytes& file : {past, noEnd, early}) {
    const GifDecoded d = DecodeGif(file);
    EXPECT_EQ(d.status, ImageDone);
  }
  const GifDecoded d = DecodeGif(noEnd);
  EXPECT_EQ(d.Index(0, 0), 1);
  EXPECT_EQ(d.Index(1, 0), 0);
  EXPECT_EQ(d.Index(0, 1), 1);  // the fifth pixel
  EXPECT_EQ(d.Index(1, 1), 0);  // not decoded: still 0
  // A 12-bit table that fills up keeps reading 12-bit codes.
  Bytes full = GifHeader(64, 80, 8);
  GifImage(full, 0, 0, 64, 80);
  GifImageData(full, 8, Ramp(64 * 80, 256));
  full.push_back(';');
  const GifDecoded big = DecodeGif(full);
  ASSERT_EQ(big.status, ImageDone);
  EXPECT_EQ(big.Index(63, 79), (64 * 80 - 1) % 256);
}

// Every pixel a literal, as an encoder that lets its table grow writes them:
// each code after the first of a string run adds an entry, the code width
// grows when the entries reach it, a clear comes when the table is full.
// `leadingClear` false leaves out the clear at the start.
void GrowingImageData(Bytes& b, int codeSize, const std::vector<int>& pixels, bool leadingClear) {
  const uint32_t clear = 1u << codeSize;
  Bytes data;
  uint32_t acc = 0, next = clear + 2;
  int bits = 0, width = codeSize + 1;
  bool fresh = true;
  auto put = [&](uint32_t code) {
    acc |= code << bits;
    bits += width;
    while (bits >= 8) data.push_back(uint8_t(acc)), acc >>= 8, bits -= 8;
  };
  if (leadingClear) put(clear);
  for (int p : pixels) {
    put(uint32_t(p));
    if (fresh) {
      fresh = false;
      continue;
    }
    if (++next >= (1u << width)) {
      if (width < 12) {
        ++width;
      } else {
        put(clear);
        width = codeSize + 1;
        next = clear + 2;
        fresh = true;
      }
    }
  }
  put(clear + 1);
  if (bits) data.push_back(uint8_t(acc));
  b.push_back(uint8_t(codeSize));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    b.push_back(uint8_t(n));
    b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  b.push_back(0);
}

// Data that do not begin with a clear code decode as their twin that does:
// the first code starts a string and adds no entry (else every entry after it
// is shifted and the code width grows one code early).
TEST(GifDecode, DataWithoutALeadingClear) {
  for (const auto& [codeSize, colours] : {std::pair{2, 4}, std::pair{8, 256}}) {
    SCOPED_TRACE(codeSize);
    const std::vector<int> pixels = Ramp(70 * 80, colours);
    Bytes with = GifHeader(70, 80, codeSize), without = GifHeader(70, 80, codeSize);
    GifImage(with, 0, 0, 70, 80);
    GifImage(without, 0, 0, 70, 80);
    GrowingImageData(with, codeSize, pixels, true);
    GrowingImageData(without, codeSize, pixels, false);
    with.push_back(';');
    without.push_back(';');
    const GifDecoded a = DecodeGif(with), b = DecodeGif(without);
    ASSERT_EQ(a.status, ImageDone);
    ASSERT_EQ(b.status, ImageDone);
    for (int i : {0, 1, 7, 300, 70 * 80 - 1}) EXPECT_EQ(a.Index(i % 70, i / 70), i % colours) << i;
    EXPECT_EQ(a.rows, b.rows);
    const GifDecoded all = DecodeGif(without, ImageFlagKeepBlocks);
    ASSERT_EQ(all.status, ImageDone);
  }
}

// A file cut anywhere: the first picture comes out with the whole file's size
// and every decoded pixel as the whole file has it (the rest stays 0); the
// animation, which needs every block up to the trailer, is refused.
TEST(GifDecode, TruncatedAtEveryOffset) {
  const Bytes file = ReadBytes(FixturePath("gif/anim.gif"));
  ASSERT_FALSE(file.empty());
  const GifDecoded whole = DecodeGif(file, ImageFlagMask);
  ASSERT_EQ(whole.status, ImageDone);
  size_t firstDone = file.size();
  for (size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    const Bytes cut(file.begin(), file.begin() + long(n));
    const GifDecoded d = DecodeGif(cut, ImageFlagMask);
    if (d.status == ImageDone) {
      firstDone = std::min(firstDone, n);
      ASSERT_EQ(d.width, whole.width);
      ASSERT_EQ(d.height, whole.height);
      ASSERT_EQ(d.rows.size(), whole.rows.size());
      for (size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i] != 0) {
          ASSERT_EQ(d.rows[i], whole.rows[i]) << "byte " << i;
        }
      }
    } else {
      ASSERT_TRUE(d.status == ImageErrRead || d.status == ImageErrSignature) << d.status;
      ASSERT_EQ(firstDone, file.size()) << "a longer cut failed after a shorter one decoded";
    }
    const GifDecoded all = DecodeGif(cut, ImageFlagMask | ImageFlagKeepBlocks);
    ASSERT_NE(all.status, ImageDone);
    ASSERT_TRUE(all.records.empty());
  }
  EXPECT_LT(firstDone, file.size());
}

// Every frame costs memory however small it is: an animation of more frames
// than a player shows is refused before it is built, one at the limit loads.
TEST(GifDecode, AnimationFrameCountIsCapped) {
  auto frames = [](int count) {
    Bytes b = GifHeader(1, 1, 1);
    Bytes frame;
    GifImage(frame, 0, 0, 1, 1);
    GifImageData(frame, 2, {1});
    b.reserve(b.size() + frame.size() * size_t(count) + 1);
    for (int i = 0; i < count; ++i) b.insert(b.end(), frame.begin(), frame.end());
    b.push_back(';');
    return b;
  };
  const GifDecoded ok = DecodeGif(frames(16384), ImageFlagKeepBlocks);
  ASSERT_EQ(ok.status, ImageDone);
  EXPECT_EQ(ok.records.size(), size_t(16384 + 2));  // the screen, the frames and the end record
  EXPECT_EQ(DecodeGif(frames(16385), ImageFlagKeepBlocks).status, ImageErrBitmapSize);
  const Bytes many = frames(400000);
  EXPECT_EQ(DecodeGif(many, ImageFlagKeepBlocks).status, ImageErrBitmapSize);
  // A still picture of the same file is its first frame.
  EXPECT_EQ(DecodeGif(many).status, ImageDone);
  // Extension blocks cost memory too: a file of nothing but empty comments.
  Bytes comments = GifHeader(1, 1, 1);
  for (int i = 0; i < 200000; ++i) AppendBytes(comments, {0x21, 0xFE, 1, 'x', 0});
  GifImage(comments, 0, 0, 1, 1);
  GifImageData(comments, 2, {1});
  comments.push_back(';');
  EXPECT_EQ(DecodeGif(comments, ImageFlagKeepBlocks).status, ImageErrBitmapSize);
}

TEST(GifDecode, TransparencyAsIndexOrMask) {
  Bytes b = GifHeader(3, 1, 2);  // entries (0,0,0) (1,2,3) (2,4,6) (3,6,9)
  Control(b, 1, 0, 2);
  GifImage(b, 0, 0, 3, 1);
  GifImageData(b, 2, {1, 2, 3});
  b.push_back(';');
  const GifDecoded index = DecodeGif(b, ImageFlagTransIndex);
  EXPECT_TRUE(index.flags & ImageFlagTransIndex);
  EXPECT_EQ(index.transparentIndex, 2);
  EXPECT_FALSE(DecodeGif(b, 0).flags & ImageFlagTransIndex);
  const GifDecoded masked = DecodeGif(b, ImageFlagMask);
  ASSERT_EQ(masked.status, ImageDone);
  EXPECT_TRUE(masked.flags & ImageFlagMask);
  EXPECT_EQ(masked.width, 6);
  // Black is entry 0; white is placed at the first free entry (4).
  EXPECT_EQ(std::vector<int>(masked.palette + 12, masked.palette + 15), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ((std::vector<int>{masked.Index(0, 0), masked.Index(1, 0), masked.Index(2, 0)}),
            (std::vector<int>{1, 0, 3}));
  EXPECT_EQ((std::vector<int>{masked.Index(3, 0), masked.Index(4, 0), masked.Index(5, 0)}),
            (std::vector<int>{0, 4, 0}));
  // Without transparency the mask is not made.
  Bytes opaque = GifHeader(3, 1, 2);
  GifImage(opaque, 0, 0, 3, 1);
  GifImageData(opaque, 2, {1, 2, 3});
  opaque.push_back(';');
  const GifDecoded plain = DecodeGif(opaque, ImageFlagMask);
  EXPECT_FALSE(plain.flags & ImageFlagMask);
  EXPECT_EQ(plain.width, 3);
}

TEST(GifDecode, MaskPaletteRules) {
  // A full table with black once and no white: the brightest entry other
  // than the transparent one has no white, so the mask is whitened.
  uint8_t p[768];
  for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(i < 255 ? i : 200);
  uint8_t black = 0, white = 0;
  bool whiten = false;
  GifDecoder::MaskPalette(p, 256, 7, false, 256, &black, &white, &whiten);
  EXPECT_TRUE(whiten);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(white, 1);
  // 16 colours with black: white goes to 16; without black, black to 16 and
  // white to 17.
  uint8_t q[768] = {};
  for (int i = 0; i < 16; ++i) q[3 * i] = q[3 * i + 1] = q[3 * i + 2] = uint8_t(10 * i);
  whiten = false;
  GifDecoder::MaskPalette(q, 16, 3, false, 256, &black, &white, &whiten);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(white, 16);
  EXPECT_FALSE(whiten);
  for (int i = 0; i < 16; ++i) q[3 * i] = q[3 * i + 1] = q[3 * i + 2] = uint8_t(10 * i + 5);
  GifDecoder::MaskPalette(q, 16, 3, false, 256, &black, &white, &whiten);
  EXPECT_EQ(black, 16);
  EXPECT_EQ(white, 17);
  // A transparent colour equal to another entry is changed to an unused one.
  uint8_t r[768] = {};
  r[3] = r[4] = r[5] = 255;  // 1: white
  r[6] = 9, r[9] = 9;        // 2 and 3: (9,0,0)
  GifDecoder::MaskPalette(r, 4, 3, false, 256, &black, &white, &whiten);
  EXPECT_NE(std::vector<int>(r + 9, r + 12), (std::vector<int>{9, 0, 0}));
}

// Expected records of anim.txt.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Describe(const GifBlockRecord& r) {
  std::ostringstream s;
  switch (r.type) {
    case GifBlockScreen:
      s << "screen " << r.width << " " << r.height;
      break;
    case GifBlockLoop:
      s << "loop " << r.loopCount;
      break;
    case GifBlockGraphicControl:
      s << "control " << r.delay << " " << r.Disposal() << " " << r.transparent;
      break;
    case GifBlockImage:
      s << "image " << r.width << " " << r.height << " " << r.left << " " << r.top;
      break;
    default:
      s << "type " << r.type;
  }
  return s.str();
}

TEST(GifDecode, AnimationRecordsAndFrames) {
  const Bytes file = ReadBytes(FixturePath("gif/anim.gif"));
  const GifDecoded d = DecodeGif(file, ImageFlagKeepBlocks | ImageFlagOneStep);
  ASSERT_EQ(d.status, ImageDone);
  ASSERT_FALSE(d.records.empty());
  EXPECT_EQ(d.records.back().type, 0u);
  std::vector<std::string> got;
  for (size_t i = 0; i + 1 < d.records.size(); ++i) got.push_back(Describe(d.records[i]));
  EXPECT_EQ(got, ReadLines(FixturePath("gif/anim.txt")));
  EXPECT_EQ(d.records[0].backgroundColor, 0u);
  int frame = 0;
  for (const GifBlockRecord& r : d.records) {
    if (r.type != GifBlockImage) continue;
    ASSERT_FALSE(r.dib.Empty());
    const RgbPicture want = ReadPnm(FixturePath("gif/anim.f" + std::to_string(frame) + ".ppm"));
    uint8_t pal[768];
    for (int i = 0; i < 256; ++i) {
      pal[3 * i] = r.dib.Data()[40 + 4 * i + 2];
      pal[3 * i + 1] = r.dib.Data()[40 + 4 * i + 1];
      pal[3 * i + 2] = r.dib.Data()[40 + 4 * i];
    }
    EXPECT_TRUE(
        SamePicture(DibToRgb(r.dib.Data() + 1064, (size_t(r.width) + 3) / 4 * 4, r.width, r.height, 8, pal), want))
        << frame;
    EXPECT_EQ(r.logPalette.Data()[0] | r.logPalette.Data()[1] << 8, 0x300);
    ++frame;
  }
  EXPECT_EQ(frame, 4);
}

TEST(GifDecode, AnimationMaskHalves) {
  const Bytes file = ReadBytes(FixturePath("gif/anim.gif"));
  const GifDecoded d = DecodeGif(file, ImageFlagKeepBlocks | ImageFlagMask);
  ASSERT_EQ(d.status, ImageDone);
  // The canvas: the screen size, twice as wide with transparency.
  EXPECT_EQ(d.width, 80);
  EXPECT_EQ(d.height, 30);
  int frame = 0;
  for (const GifBlockRecord& r : d.records) {
    if (r.type != GifBlockImage) continue;
    const RgbPicture want = ReadPnm(FixturePath("gif/anim.f" + std::to_string(frame) + ".ppm"));
    const RgbPicture clear = ReadPnm(FixturePath("gif/anim.f" + std::to_string(frame) + ".pgm"));
    const int w = want.width;
    const size_t stride = (size_t(r.width) + 3) / 4 * 4;
    if (clear.data.empty()) {
      EXPECT_EQ(r.width, w) << frame;  // its own control block has no transparency
    } else {
      ASSERT_EQ(r.width, 2 * w) << frame;
      const uint8_t* colors = r.dib.Data() + 40;
      for (int y = 0; y < want.height; ++y) {
        const uint8_t* row = r.dib.Data() + 1064 + size_t(want.height - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
          const uint8_t* mask = colors + 4 * row[w + x];
          const uint8_t* pic = colors + 4 * row[x];
          if (clear.At(x, y)[0]) {
            EXPECT_EQ(mask[0] + mask[1] + mask[2], 765) << frame << " " << x << "," << y;
            EXPECT_EQ(pic[0] + pic[1] + pic[2], 0);
          } else {
            EXPECT_EQ(mask[0] + mask[1] + mask[2], 0);
            EXPECT_EQ((std::vector<int>{pic[2], pic[1], pic[0]}),
                      (std::vector<int>{want.At(x, y)[0], want.At(x, y)[1], want.At(x, y)[2]}));
          }
        }
      }
    }
    ++frame;
  }
}

TEST(GifDecode, AnimationListShapes) {
  // One image, no extensions: screen, image, end.
  Bytes still = GifHeader(2, 2, 1);
  GifImage(still, 0, 0, 2, 2);
  GifImageData(still, 2, {0, 1, 1, 0});
  still.push_back(';');
  const GifDecoded one = DecodeGif(still, ImageFlagKeepBlocks);
  ASSERT_EQ(one.records.size(), 3u);
  EXPECT_EQ(one.records[1].type, uint32_t(GifBlockImage));
  // Disposal 3 with transparency; an XMP-like application block gives no
  // record; the background colour comes from the grey filler.
  Bytes b = GifHeader(2, 2, 2, 5);
  AppendBytes(b, {0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, '<', 'x', 0});
  Control(b, 0x0D, 300, 1);
  GifImage(b, 0, 0, 2, 2);
  GifImageData(b, 2, {0, 1, 1, 0});
  b.push_back(';');
  const GifDecoded d = DecodeGif(b, ImageFlagKeepBlocks);
  ASSERT_EQ(d.status, ImageDone);
  ASSERT_EQ(d.records.size(), 4u);
  EXPECT_EQ(d.records[0].backgroundColor, 0x808080u);
  const GifBlockRecord& c = d.records[1];
  EXPECT_EQ(c.type, uint32_t(GifBlockGraphicControl));
  EXPECT_EQ((std::vector<uint32_t>{c.transparent, c.disposeToBackground, c.disposeKeep, c.userInput, c.delay}),
            (std::vector<uint32_t>{1, 8, 4, 0, 300}));
  // A GIF of no images: the screen and the end.
  Bytes none = GifHeader(2, 2, 1);
  none.push_back(';');
  EXPECT_EQ(DecodeGif(none, ImageFlagKeepBlocks).records.size(), 2u);
  // The first image only.
  const GifDecoded first = DecodeGif(ReadBytes(FixturePath("gif/anim.gif")), ImageFlagKeepBlocks | ImageFlagFirstImage);
  EXPECT_EQ(Describe(first.records[first.records.size() - 2]), "image 40 30 0 0");
}

TEST(GifDecode, FramesOutsideTheScreen) {
  Bytes b = GifHeader(4, 4, 1);
  GifImage(b, 60000, 60000, 3, 2);
  GifImageData(b, 2, {1, 1, 1, 1, 1, 1});
  b.push_back(';');
  const GifDecoded ordinary = DecodeGif(b);
  ASSERT_EQ(ordinary.status, ImageDone);
  EXPECT_EQ(ordinary.hasScreen, 0);
  const GifDecoded anim = DecodeGif(b, ImageFlagKeepBlocks);
  ASSERT_EQ(anim.status, ImageDone);
  EXPECT_EQ(anim.records[1].left, 60000);
  // A frame too large to hold is refused.
  Bytes huge = GifHeader(4, 4, 1);
  GifImage(huge, 0, 0, 65535, 65535);
  GifImageData(huge, 2, {1});
  huge.push_back(';');
  EXPECT_EQ(DecodeGif(huge, ImageFlagKeepBlocks).status, ImageErrBitmapSize);
  // Many large images named by a small file: refused once they hold too much.
  Bytes many = GifHeader(4, 4, 1);
  for (int i = 0; i < 200; ++i) {
    GifImage(many, 0, 0, 2048, 2048);
    AppendBytes(many, {2, 1, 0x0C, 0});
  }
  many.push_back(';');
  EXPECT_LT(many.size(), 4000u);
  EXPECT_EQ(DecodeGif(many, ImageFlagKeepBlocks).status, ImageErrBitmapSize);
}

}  // namespace

namespace {

TEST(GifLoad, ThroughTheLibrary) {
  // A still picture; the first image of an animation on its screen.
  const Loaded still = LoadRgb(ReadBytes(FixturePath("gif/still_interlaced.gif")));
  ASSERT_EQ(still.status, ImageDone);
  EXPECT_EQ(still.bits, 8);
  EXPECT_TRUE(SamePicture(still.rgb, ReadPnm(FixturePath("gif/still_interlaced.ppm"))));
  // A 10 x 10 image at (5, 0) on a 20 x 20 screen: placed, the rest background.
  Bytes b = GifHeader(20, 20, 2, 2);
  GifImage(b, 5, 0, 10, 10);
  GifImageData(b, 2, std::vector<int>(100, 1));
  b.push_back(';');
  const Loaded placed = LoadRgb(b);
  ASSERT_EQ(placed.status, ImageDone);
  EXPECT_EQ(placed.width, 20);
  EXPECT_EQ(placed.height, 20);
  EXPECT_EQ(placed.rgb.At(5, 0)[1], 2);  // entry 1 is (1, 2, 3)
  EXPECT_EQ(placed.rgb.At(4, 0)[1], 4);  // background entry 2
  EXPECT_EQ(placed.rgb.At(5, 10)[1], 4);
  // A transparent image with a mask half.
  Bytes t = GifHeader(3, 1, 2);
  Control(t, 1, 0, 2);
  GifImage(t, 0, 0, 3, 1);
  GifImageData(t, 2, {1, 2, 3});
  t.push_back(';');
  const Loaded masked = LoadRgb(t, ImageFlagMask);
  ASSERT_EQ(masked.status, ImageDone);
  EXPECT_TRUE(masked.flags & ImageFlagMask);
  EXPECT_EQ(masked.width, 6);
  // Huge sizes fail through the size cap.
  Bytes huge = GifHeader(4, 4, 1);
  GifImage(huge, 0, 0, 65535, 65535);
  GifImageData(huge, 2, {1});
  huge.push_back(';');
  EXPECT_EQ(LoadRgb(huge).status, ImageErrBitmapSize);
}

TEST(GifLoad, AnimationList) {
  const Bytes file = ReadBytes(FixturePath("gif/anim.gif"));
  ImagePair pair;
  GifBlockList list;
  uint32_t flags = ImageFlagMask;
  ASSERT_EQ(ImageLoadGIFAnimation(nullptr, file.data(), file.size(), &pair, &list, &flags), ImageDone);
  std::vector<std::string> got;
  for (size_t i = 0; i + 1 < list.size(); ++i) got.push_back(Describe(list[i]));
  std::vector<std::string> want = ReadLines(FixturePath("gif/anim.txt"));
  want[5] = "image 32 12 5 4";  // transparent frames carry their mask half
  want[9] = "image 20 10 30 20";
  EXPECT_EQ(got, want);
  // The canvas: every pixel index 0, screen-sized, doubled for the mask.
  EXPECT_EQ(DibHeader(pair.dib)->biWidth, 80);
  EXPECT_EQ(DibHeader(pair.dib)->biHeight, 30);
  // Another format: the picture, no list.
  const Bytes bmp = ReadBytes(FixturePath("bmp/pal8.bmp"));
  ImagePair other;
  GifBlockList none;
  EXPECT_EQ(ImageLoadGIFAnimation(nullptr, bmp.data(), bmp.size(), &other, &none, nullptr), ImageDone);
  EXPECT_TRUE(none.empty());
}

}  // namespace
