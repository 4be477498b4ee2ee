/*
 * Checks the reader for strings stored as a four-byte count followed by that many bytes of UTF-16
 * text. Records are built by hand, written to temporary files and read through plain descriptors,
 * whose position carries the reader from one record to the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/LengthPrefixedString.h"
#include "platform/ScopedEnv.h"
#include "platform/sys/TempFolder.h"

namespace {

using namespace std::string_literals;

// Lowest byte first, so 6 becomes 06 00 00 00.
std::string Count(uint32_t n) {
  return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
}

class LengthPrefixedTest : public ::testing::Test {
 protected:
  // Numbering the files lets one test hold several open; TearDown closes them all.
  int Open(const std::string& bytes) {
    std::string path = dir_.GetPath() + "/f" + std::to_string(++n_);
    WriteTestFile(path, bytes);
    int fd = open(path.c_str(), O_RDONLY);
    fds_.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  TempFolder dir_;
  int n_ = 0;
  std::vector<int> fds_;
};

TEST_F(LengthPrefixedTest, ReadsRecordsOneAfterAnother) {
  int fd = Open(Count(0) + Count(6) + "a\0b\0c\0"s + Count(3) + "x\0y"s + Count(8) + "a\0\0\0b\0c\0"s + Count(4) +
                "\xAC\x20\x3D\xD8"s);
  struct {
    int64_t consumed;
    std::u16string text;
  } want[] = {{4, u""}, {10, u"abc"}, {7, u"xy"}, {12, u"a"}, {8, u"\u20ac\xD83D"}};
  // Consumed is the count plus its own 4 bytes, so 6 gives 10. Text ends at the first zero
  // character, but the whole record is still consumed, which keeps the next one aligned. An odd
  // last byte, as in "xy", counts as a character.
  for (const auto& w : want) {
    WString out(u"junk");
    EXPECT_EQ(ReadLengthPrefixedString(fd, out), w.consumed);
    EXPECT_EQ(out.str(), w.text);
  }
  WString out;
  EXPECT_EQ(ReadLengthPrefixedString(fd, out), -1);  // at the end
}

TEST_F(LengthPrefixedTest, DamagedRecordsFailCleanly) {
  const std::string cases[] = {
      Count(0xFFFFFFFFu) + "abcd",  // a count that would wrap
      Count(10) + "abcd",           // past the end
      Count(6) + "a\0b\0c"s,        // one byte short
      "\x02\x00"s,                  // the file ends inside the count
      ""s,
  };
  for (const auto& bytes : cases) {
    // The three leading bytes put the record at a nonzero offset, so going back to the file's
    // start would not pass as keeping the position.
    int fd = Open("pre" + bytes);
    ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
    WString out(u"junk");
    EXPECT_EQ(ReadLengthPrefixedString(fd, out), -1) << bytes.size();
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);  // the position is kept
  }
  WString out;
  EXPECT_EQ(ReadLengthPrefixedString(-1, out), -1);
}

}  // namespace
