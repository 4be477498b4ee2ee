/*
 * Builds tiny GIFs byte by byte in memory, writes them to a temporary directory made for each
 * test, and checks the status and frame count that ImageCountGIFFrames reports. The helpers append
 * whole blocks to one growing byte vector, so the order of calls is the order of blocks in the
 * file. Each count starts at -1, so an expected 0 shows that the call wrote it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}
// A literal passed here becomes a std::string first, so its terminating NUL is not appended:
// "GIF89a" adds exactly 6 bytes.
void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Header, 1x1 screen with a 2-colour global table.
Bytes Header(const char* sig = "GIF89a") {
  Bytes b;
  Append(b, sig);
  // Sizes are little-endian. In 0x80 the top bit announces a global table and the low three bits,
  // 0, give 2^(0+1) = 2 entries, hence the 6 bytes that follow.
  Append(b, {1, 0, 1, 0, 0x80, 0, 0});
  Append(b, {0, 0, 0, 255, 255, 255});
  return b;
}

// One 1x1 image; with a local 4-colour table when `local` is set.
void Image(Bytes& b, bool local = false) {
  // 0x81 has size field 1, so the local table has 2^(1+1) = 4 entries, or 12 bytes.
  Append(b, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, local ? 0x81 : 0});
  if (local) Append(b, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Code size 2 means 3-bit codes, read from the low bit up: 0x44 0x01 holds 4 (clear), 0 (the
  // pixel) and 5 (end). The last 0 closes the sub-blocks.
  Append(b, {2, 2, 0x44, 0x01, 0});
}

void GraphicControl(Bytes& b) { Append(b, {0x21, 0xF9, 4, 0, 10, 0, 0, 0}); }

Bytes StillGif() {
  Bytes b = Header();
  Image(b);
  b.push_back(0x3B);
  return b;
}

Bytes AnimatedGif() {
  Bytes b = Header();
  Append(b, {0x21, 0xFF, 11});
  Append(b, "NETSCAPE2.0");
  Append(b, {3, 1, 0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    GraphicControl(b);
    // Only the middle frame has a local table, so finding the third one depends on skipping those
    // 12 bytes.
    Image(b, i == 1);
  }
  Append(b, {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // comment after the last image
  b.push_back(0x3B);
  return b;
}

class GifCount : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "gifcount_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  WString Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return WString();
    // The zero-length cut still creates a file, just an empty one.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return WString::FromUtf8(path);
  }
  int Count(const Bytes& bytes, int* count) {
    const WString path = Write("t.gif", bytes);
    return ImageCountGIFFrames(path.c_str(), count);
  }
  std::string dir_;
};

TEST_F(GifCount, CountsImageDescriptors) {
  Bytes stray = Header();
  stray.push_back(0x00);  // a stray byte between blocks is passed over
  Image(stray);
  stray.push_back(0x3B);
  Bytes noImage = Header();
  noImage.push_back(0x3B);
  Bytes gif87 = Header("GIF87a");
  Image(gif87);
  Image(gif87);
  gif87.push_back(0x3B);

  struct Case {
    const char* what;
    Bytes bytes;
    int count;
  } cases[] = {
      {"still", StillGif(), 1}, {"animated", AnimatedGif(), 3}, {"stray byte", stray, 1},
      {"no image", noImage, 0}, {"GIF87a", gif87, 2},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(Count(c.bytes, &count), ImageOk) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST_F(GifCount, EveryTruncationFailsWithNoCount) {
  const Bytes full = AnimatedGif();
  // The longest cut lacks only the trailer: all three images are present, yet the count must be 0.
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + long(n));
    int count = -1;
    const int status = Count(cut, &count);
    EXPECT_EQ(status, ImageErrRead) << "length " << n;
    EXPECT_EQ(count, 0) << "length " << n;
  }
}

TEST_F(GifCount, MalformedInput) {
  Bytes badSig = StillGif();
  badSig[4] = '8';  // GIF88a
  Bytes longBlock = Header();
  Append(longBlock, {0x21, 0xFE, 200, 'x'});  // sub-block longer than the file
  Bytes hugeLocal = Header();
  Append(hugeLocal, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87});  // 768-byte local table missing
  struct Case {
    const char* what;
    Bytes bytes;
    int status;
  } cases[] = {
      {"signature", badSig, ImageErrSignature},
      {"sub-block past the end", longBlock, ImageErrRead},
      {"local table past the end", hugeLocal, ImageErrRead},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(Count(c.bytes, &count), c.status) << c.what;
    EXPECT_EQ(count, 0) << c.what;
  }
  int count = -1;
  const WString missing = WString::FromUtf8(dir_ + "/missing.gif");
  EXPECT_EQ(ImageCountGIFFrames(missing.c_str(), &count), ImageErrNotFound);
  EXPECT_EQ(count, 0);
}

TEST_F(GifCount, WindowsFormPathMatchedWithoutCase) {
  Write("Still.gif", StillGif());
  WString path = WString::FromUtf8(dir_ + "/STILL.GIF");
  path.Replace(u'/', u'\\');
  int count = -1;
  EXPECT_EQ(ImageCountGIFFrames(path.c_str(), &count), ImageOk);
  EXPECT_EQ(count, 1);
}

}  // namespace
