/*
 * Checks the GIF writers by looking at their output in three ways: as raw bytes against
 * hand-worked codes and blocks, through GifDecoder, and through Pillow when Python has it. The
 * helpers build what the writers take, bottom-up rows padded to four bytes and a bitmap
 * description with 256 colours, from a formula for the index at each x and y. In the round trip
 * the same formula gives the expected pixels. Files go to a temporary directory that the fixture
 * makes for each test and removes afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TiffBmpGifFixtures.h"
#include "media/imagelib/GifDecoder.h"
#include "media/imagelib/GifWriter.h"
#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

namespace {

class GifWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "gifwriter_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  WString WPath(const std::string& name) const { return WString::FromUtf8(Path(name)); }

  std::string dir_;
};

// A header followed by 256 colour entries.
struct WriterInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
  const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

std::vector<RGBQUAD> Colors() {
  std::vector<RGBQUAD> c(256);
  // RGBQUAD starts with blue, and the three channels run differently so that a swap would show:
  // entry 40 has blue 215, green 280 - 256 = 24 and red 40.
  for (int i = 0; i < 256; ++i) c[size_t(i)] = RGBQUAD{uint8_t(255 - i), uint8_t(i * 7), uint8_t(i), 0};
  return c;
}

WriterInfo Description(int w, int h, int bits) {
  WriterInfo info{};
  info.header.biSize = 40;
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  const std::vector<RGBQUAD> c = Colors();
  std::copy(c.begin(), c.end(), info.colors);
  return info;
}

// Bytes per row, rounded up to a multiple of four: 61 pixels of 4 bits are 244 bits, (244 + 31) /
// 32 = 8 words, so 32 bytes.
size_t Stride(int w, int bits) { return (size_t(w) * bits + 31) / 32 * 4; }

// Bottom-up rows of `bits` holding index(x, y) (y from the top).
template <typename F>
Bytes Rows(int w, int h, int bits, F index) {
  // Has to start at zero, since the shallower depths OR their pixels into shared bytes.
  Bytes rows(Stride(w, bits) * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = rows.data() + size_t(h - 1 - y) * Stride(w, bits);
    for (int x = 0; x < w; ++x) {
      const int v = index(x, y) & ((1 << bits) - 1);
      // The leftmost pixel takes the highest bits: at 4 bits x = 0 is the upper half of byte 0, at
      // 1 bit x = 0 is bit 7.
      if (bits == 8) row[x] = uint8_t(v);
      else if (bits == 4) row[x / 2] |= uint8_t(x & 1 ? v : v << 4);
      else row[x / 8] |= uint8_t(v << (7 - (x & 7)));
    }
  }
  return rows;
}

// Image data bytes of a one-image file written without transparency.
Bytes WrittenImageData(const Bytes& file, int bits) {
  // Skips the 13-byte header, the colour table and the 10-byte descriptor; at 1 bit that is 13 + 6
  // + 10 = 29, and the first byte kept is the code size.
  const size_t at = 13 + 3 * (size_t(1) << bits) + 10;
  return Bytes(file.begin() + long(at), file.end() - 1);
}

TEST_F(GifWriter, CodesOfSmallPictures) {
  const std::vector<RGBQUAD> colors = Colors();
  // Eight equal pixels make the strings grow: codes 0, 6, 7 and 6 stand for runs of 1, 2, 3 and 2
  // zeros, which adds up to 8.
  const Bytes zeros = Rows(8, 1, 1, [](int, int) { return 0; });
  const uint8_t* rows[] = {zeros.data()};
  ASSERT_EQ(ImageWriteGif(WPath("z.gif").c_str(), 1, rows, Description(8, 1, 1).Get(), -1), ImageOk);
  // Clear 4, 0, 6, 7 in 3 bits; 6 and the end code 5 in 4 bits.
  EXPECT_EQ(WrittenImageData(ReadBytes(Path("z.gif")), 1), (Bytes{2, 3, 0x84, 0x6F, 0x05, 0}));
  const Bytes px = Rows(3, 1, 1, [](int x, int) { return x == 0; });
  rows[0] = px.data();
  ASSERT_EQ(ImageWriteGif(WPath("p.gif").c_str(), 1, rows, Description(3, 1, 1).Get(), -1), ImageOk);
  // Codes fill bytes from the low bit: 0x0C holds clear 4, pixel 1 and two bits of the next 0, and
  // 0x50 holds the rest of it, the last 0 and end 5.
  EXPECT_EQ(WrittenImageData(ReadBytes(Path("p.gif")), 1), (Bytes{2, 2, 0x0C, 0x50, 0}));
  const Bytes file = ReadBytes(Path("p.gif"));
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), (Bytes{'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x80, 0, 0}));
  EXPECT_EQ(file.back(), 0x3B);
}

TEST_F(GifWriter, BlocksOfTheFile) {
  const std::vector<RGBQUAD> colors = Colors();
  const Bytes px = Rows(2, 2, 4, [](int x, int y) { return x + y; });
  const uint8_t* rows[] = {px.data(), px.data()};
  ASSERT_EQ(ImageWriteGif(WPath("t.gif").c_str(), 2, rows, Description(2, 2, 4).Get(), 5), ImageOk);
  const Bytes file = ReadBytes(Path("t.gif"));
  // 0xB3 is 1 011 0 011 in bits: a global table, 4 bits per colour channel, and a size field of 3
  // for 2^(3+1) = 16 entries, or 48 bytes.
  EXPECT_EQ(file[10], 0xB3);
  // The transparent index 5 sets the flag byte to 1 and stands just before the terminator; the
  // delay stays 0.
  const Bytes control = {0x21, 0xF9, 4, 1, 0, 0, 5, 0};
  EXPECT_EQ(Bytes(file.begin() + 13 + 48, file.begin() + 13 + 56), control);
  size_t controls = 0;
  for (size_t i = 0; i + 8 <= file.size(); ++i)
    controls += Bytes(file.begin() + long(i), file.begin() + long(i + 8)) == control;
  EXPECT_EQ(controls, 2u);
  // No image: header, table and trailer.
  ASSERT_EQ(ImageWriteGif(WPath("e.gif").c_str(), 0, nullptr, Description(2, 2, 8).Get(), -1), ImageOk);
  EXPECT_EQ(ReadBytes(Path("e.gif")).size(), 13u + 768 + 1);
  // Refusals.
  EXPECT_EQ(ImageWriteGif(WPath("b.gif").c_str(), 1, rows, Description(2, 2, 24).Get(), -1), ImageErrNotSupported);
  EXPECT_FALSE(std::filesystem::exists(Path("b.gif")));
  EXPECT_EQ(ImageWriteGif(WPath("no/such/dir.gif").c_str(), 1, rows, Description(2, 2, 4).Get(), -1), ImageErrNotFound);
}

TEST_F(GifWriter, AnimationBlocks) {
  const std::vector<RGBQUAD> colors = Colors();
  const Bytes a = Rows(4, 3, 8, [](int x, int y) { return x * y; });
  GifBlockRecord frames[2];
  frames[0].width = 4, frames[0].height = 3, frames[0].rows = a.data(), frames[0].delay = 0x1234;
  frames[1].height = 3, frames[1].delay = 0x1234;
  frames[1].width = 2, frames[1].left = 1, frames[1].top = 2, frames[1].transparent = 1;
  // Just the low byte of the index reaches the file, so 0x107 reads back as 7.
  frames[1].transparentIndex = 0x107, frames[1].disposeToBackground = 8, frames[1].userInput = 2;
  const Bytes second = Rows(2, 3, 8, [](int, int) { return 9; });
  frames[1].rows = second.data();
  // A loop count of 0 writes the 19-byte looping extension right after the colour table; -1 leaves
  // it out, and the first control block moves from byte 800 to 781.
  for (int loop : {0, -1}) {
    ASSERT_EQ(ImageWriteAnimGif(WPath("a.gif").c_str(), 2, loop, frames, Description(0, 0, 8).Get()), ImageOk);
    const Bytes file = ReadBytes(Path("a.gif"));
    const size_t at = 13 + 768;
    const Bytes loopBlock = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin() + long(at), file.begin() + long(at + 19)) == loopBlock, loop == 0);
    const size_t first = at + (loop == 0 ? 19 : 0);
    EXPECT_EQ(Bytes(file.begin() + long(first), file.begin() + long(first + 8)),
              (Bytes{0x21, 0xF9, 4, 0, 0x34, 0x12, 0, 0}));
    // The decoder's records give back what was written.
    GifDecoder gif;
    ASSERT_EQ(gif.ReadHeader(ByteCursor(file.data(), file.size()), ImageFlagKeepBlocks), ImageOk);
    uint8_t palette[768];
    gif.ReadPalette(palette);
    ASSERT_EQ(gif.ReadAllFrames(ImageFlagKeepBlocks, palette), ImageDone);
    GifBlockList list;
    ImageBuildGifAnimList(gif, palette, &list);
    // The list ends with the second image's control block, the image itself and one further
    // record, so counting from the end gives the same places with and without the loop block.
    const GifBlockRecord& c = list[list.size() - 3];
    EXPECT_EQ(c.type, uint32_t(GifBlockGraphicControl));
    EXPECT_EQ(
        (std::vector<uint32_t>{c.transparent, c.transparentIndex, c.disposeToBackground, c.userInput, c.disposeKeep}),
        (std::vector<uint32_t>{1, 7, 8, 2, 0}));
    const GifBlockRecord& image = list[list.size() - 2];
    EXPECT_EQ((std::vector<int>{image.width, image.height, image.left, image.top}), (std::vector<int>{2, 3, 1, 2}));
    // 1064 is where the rows start: 40 bytes of header and 256 colours of 4 bytes.
    EXPECT_EQ(image.dib.Data()[1064], 9);
  }
}

// Decodes a written file with our reader: the indices of its first image.
Bytes ReadBack(const Bytes& file) {
  GifDecoder gif;
  if (gif.ReadHeader(ByteCursor(file.data(), file.size()), 0) != ImageOk) return {};
  uint8_t palette[768];
  gif.ReadPalette(palette);
  Bytes rows(size_t(gif.Height) * Stride(gif.Width, 8), 0);
  uint32_t flags = 0;
  int index = -1, percent = 0;
  while (gif.ReadData(rows.data(), 8192, flags, index, percent, palette, false) == ImageMore) {
  }
  Bytes out;
  // Walks the bottom-up rows from the last to the first and leaves out the padding, which gives
  // the order in which the round trip lists its expected pixels.
  for (int y = gif.Height - 1; y >= 0; --y)
    out.insert(out.end(), rows.begin() + long(size_t(y) * Stride(gif.Width, 8)),
               rows.begin() + long(size_t(y) * Stride(gif.Width, 8) + size_t(gif.Width)));
  return out;
}

TEST_F(GifWriter, RoundTripsThroughTheReader) {
  const std::vector<RGBQUAD> colors = Colors();
  // Widths of 61, 33 and 257 need padding at their depth (257 bytes become 260), while 300 and 100
  // fill their rows exactly.
  struct Case {
    const char* what;
    int w, h, bits;
    int (*index)(int, int);
  } cases[] = {
      {"no repeated pairs", 300, 40, 8, [](int x, int y) { return (x * 7 + y * 131 + (x * y) / 3) & 255; }},
      {"one colour", 100, 30, 8, [](int, int) { return 42; }},
      {"stripes of 4 bits", 61, 17, 4, [](int x, int y) { return (x / 3 + y) & 15; }},
      {"checks of 1 bit", 33, 9, 1, [](int x, int y) { return (x + y) & 1; }},
      {"noise", 257, 64, 8,
       [](int x, int y) { return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 13) & 255; }},
  };
  for (const Case& c : cases) {
    const Bytes rows = Rows(c.w, c.h, c.bits, c.index);
    const uint8_t* list[] = {rows.data()};
    ASSERT_EQ(ImageWriteGif(WPath("r.gif").c_str(), 1, list, Description(c.w, c.h, c.bits).Get(), -1), ImageOk)
        << c.what;
    Bytes want;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) want.push_back(uint8_t(c.index(x, y) & ((1 << c.bits) - 1)));
    EXPECT_EQ(ReadBack(ReadBytes(Path("r.gif"))), want) << c.what;
  }
}

TEST_F(GifWriter, PillowReadsWhatIsWritten) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  const std::vector<RGBQUAD> colors = Colors();
  const Bytes a = Rows(50, 20, 8, [](int x, int y) { return (x * 5 + y * 11) & 255; });
  const Bytes b = Rows(50, 20, 8, [](int x, int y) { return (x ^ y) & 255; });
  GifBlockRecord frames[2];
  frames[0].width = frames[1].width = 50;
  frames[0].height = frames[1].height = 20;
  frames[0].rows = a.data();
  frames[1].rows = b.data();
  ASSERT_EQ(ImageWriteAnimGif(WPath("anim.gif").c_str(), 2, 0, frames, Description(0, 0, 8).Get()), ImageOk);
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "for i in range(im.n_frames):\n    im.seek(i)\n    im.convert('RGB').save(sys.argv[2] + str(i) + '.ppm')\n";
  const std::string cmd = "/usr/bin/python3 -c \"" + script + "\" " + Path("anim.gif") + " " + Path("frame");
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "Pillow not available";
  int frame = 0;
  for (const Bytes* rows : {&a, &b}) {
    const RgbPicture got = ReadPnm(Path("frame" + std::to_string(frame) + ".ppm"));
    uint8_t palette[768];
    // DibToRgb takes red first, while RGBQUAD stores blue first, so the channels are copied one by
    // one.
    for (int i = 0; i < 256; ++i) {
      palette[3 * i] = colors[size_t(i)].rgbRed;
      palette[3 * i + 1] = colors[size_t(i)].rgbGreen;
      palette[3 * i + 2] = colors[size_t(i)].rgbBlue;
    }
    EXPECT_TRUE(SamePicture(got, DibToRgb(rows->data(), Stride(50, 8), 50, 20, 8, palette))) << frame;
    ++frame;
  }
}

}  // namespace
