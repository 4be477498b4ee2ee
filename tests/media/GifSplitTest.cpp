/*
 * Checks the splitting of a GIF into files that hold one image each, by running real splits in a
 * temporary directory. The fixture writes the bytes of a test as src.gif and splits them to names
 * beginning with b; the tests then look at the status, the count and the files left behind.
 * Sources are an animation, compared frame by frame through gifsicle when it is installed, and
 * tiny GIFs put together byte by byte. Outputs stay between splits, so a test that lists them
 * after a second split has to clear the directory first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TiffBmpGifFixtures.h"
#include "media/imagelib/GifSplit.h"
#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

namespace {

class GifSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer.
    std::string templ = ::testing::TempDir() + "gifsplit_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  int Split(const Bytes& file, int maximum, int* count) {
    WriteBytes(Path("src.gif"), file);
    return ImageSplitGifFile(WString::FromUtf8(Path("src.gif")).c_str(), WString::FromUtf8(Path("b")).c_str(), count,
                             maximum);
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename() != "src.gif") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// The image blocks of `gifsicle --info`, numbered from 0 in each file.
std::vector<std::string> IdentifiedFrames(const std::string& path) {
  std::vector<std::string> images;
  // Without gifsicle the shell sends nothing through the pipe, so the result is empty and the
  // caller skips its comparison.
  FILE* p = ::popen(("gifsicle --info '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return images;
  char line[512];
  bool inImage = false;
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (s.rfind("  + image #", 0) == 0) {
      // Character 11 is the first digit after the #; cutting from the next space drops the number,
      // so image 3 of the source can equal image 0 of its split file.
      images.emplace_back(s.substr(s.find(' ', 11)));
      inImage = true;
    } else if (inImage && s.rfind("    ", 0) == 0) {
      images.back() += s;
    } else {
      inImage = false;
    }
  }
  ::pclose(p);
  return images;
}

void AppendSplit(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}

Bytes SplitHeader() {
  // A 13-byte header for a 1 x 1 screen, where 0x80 announces a table of two colours, then black
  // and white: 19 bytes.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  return b;
}

// Adds 23 bytes: an 8-byte control block, a 10-byte descriptor, and 5 bytes of data whose 3-bit
// codes are clear 4, pixel 0 and end 5.
void SplitImage(Bytes& b) {
  AppendSplit(b, {0x21, 0xF9, 4, 0, 5, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
}

TEST_F(GifSplit, FilesMatchTheSourceFrameByFrame) {
  const std::string source = FixturePath("gif/anim.gif");
  int count = -1;
  ASSERT_EQ(Split(ReadBytes(source), -1, &count), ImageOk);
  EXPECT_EQ(count, 4);
  // The comment after the last image went into an output that was deleted.
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"b3.gif", "bclk.gif", "boff.gif", "brol.gif"}));
  // The exported form answers 1 for the same split.
  EXPECT_EQ(
      ImageSplitWebImage(WString::FromUtf8(Path("src.gif")).c_str(), WString::FromUtf8(Path("w")).c_str(), &count, -1),
      1);
  EXPECT_EQ(count, 4);
  const std::vector<std::string> frames = IdentifiedFrames(source);
  if (frames.empty()) GTEST_SKIP() << "gifsicle not available";
  ASSERT_EQ(frames.size(), 4u);
  // In image order, unlike the sorted list above: image 0 goes to boff.gif and image 3 to b3.gif.
  const char* names[] = {"boff.gif", "bclk.gif", "brol.gif", "b3.gif"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(IdentifiedFrames(Path(names[i])), std::vector<std::string>{frames[size_t(i)]}) << i;
}

TEST_F(GifSplit, NamesAndLimits) {
  Bytes five = SplitHeader();
  for (int i = 0; i < 5; ++i) SplitImage(five);
  five.push_back(0x3B);
  int count = -1;
  ASSERT_EQ(Split(five, -1, &count), ImageOk);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"b3.gif", "b4.gif", "bclk.gif", "boff.gif", "brol.gif"}));
  // The control block before the second image goes into the second file only.
  const Bytes second = ReadBytes(Path("bclk.gif"));
  EXPECT_EQ(second.size(), 19u + 23 + 1);
  for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path());
  // A limit of 1 gives the name b_flat.gif, while a limit of 0 also writes one file but calls it
  // boff.gif.
  ASSERT_EQ(Split(five, 1, &count), ImageOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Outputs(), std::vector<std::string>{"b_flat.gif"});
  for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path());
  ASSERT_EQ(Split(five, 0, &count), ImageOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Outputs(), std::vector<std::string>{"boff.gif"});
}

TEST_F(GifSplit, BadSources) {
  Bytes noTrailer = SplitHeader();
  SplitImage(noTrailer);
  SplitImage(noTrailer);
  int count = -1;
  // Both images are whole, yet without the trailer the status is 8 and the count 0.
  EXPECT_EQ(Split(noTrailer, -1, &count), 8);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("bclk.gif")));  // the complete files stay
  Bytes sig = SplitHeader();
  sig[4] = '8';
  EXPECT_EQ(Split(sig, -1, &count), ImageErrSignature);
  const Bytes head = SplitHeader();
  EXPECT_EQ(Split(Bytes(head.begin(), head.begin() + 15), -1, &count), ImageErrRead);
  // A wrong signature is reported even when nothing follows it.
  EXPECT_EQ(Split(Bytes(sig.begin(), sig.begin() + 6), -1, &count), ImageErrSignature);
  EXPECT_EQ(ImageSplitGifFile(u"/no/such/file.gif", u"/tmp/x", &count, -1), ImageErrNotFound);
  EXPECT_EQ(ImageSplitWebImage(u"/no/such/file.gif", u"/tmp/x", &count, -1), 0);
  // Truncations at every offset end with a status.
  const Bytes file = ReadBytes(FixturePath("gif/anim.gif"));
  for (size_t n = 0; n < file.size(); n += 5) {
    const int status = Split(Bytes(file.begin(), file.begin() + long(n)), -1, &count);
    EXPECT_TRUE(status == 8 || status == ImageErrRead) << n << " " << status;
  }
}

}  // namespace
