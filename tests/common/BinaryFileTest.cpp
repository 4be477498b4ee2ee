#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BinaryFile.h"

namespace {

std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::char_traits<char>::length(s)); }

// Runs the same checks on a memory file and on a real file with the same bytes.
class BinaryFileKinds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> data = Bytes("0123456789");
    if (!GetParam()) {
      file_ = CBinaryFile(data, WString(u"mem"));
      return;
    }
    std::string templ = ::testing::TempDir() + "binfile_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    const std::string path = dir_ + "/Data.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    // A title path in Windows form, its case differing from the file's.
    WString wpath = WString::FromUtf8(dir_ + "/DATA.BIN");
    wpath.Replace(u'/', u'\\');
    ASSERT_TRUE(file_.Open(wpath));
  }
  void TearDown() override {
    file_.Close();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  CBinaryFile file_;
  std::string dir_;
};

TEST_P(BinaryFileKinds, ReadSeekAndErrors) {
  EXPECT_EQ(file_.GetLength(), 10u);
  char buf[16] = {};
  file_.ReadExact(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "012");
  EXPECT_EQ(file_.GetPosition(), 3u);
  EXPECT_EQ(file_.GetRemaining(), 7u);

  // A short plain read answers what was there.
  file_.Seek(-2, CBinaryFile::kEnd);
  EXPECT_EQ(file_.Read(buf, 5), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");

  // An exact read that does not fit reads nothing and throws end of file.
  file_.Seek(7);
  try {
    file_.ReadExact(buf, 4);
    FAIL() << "no error";
  } catch (const CFileError& e) {
    EXPECT_EQ(e.GetCause(), CFileError::kEndOfFile);
  }
  EXPECT_EQ(file_.GetPosition(), 7u);

  // Beyond the end is a position; reads there meet the end.
  EXPECT_EQ(file_.Seek(5, CBinaryFile::kEnd), 15u);
  EXPECT_EQ(file_.GetRemaining(), 0u);
  EXPECT_EQ(file_.Read(buf, 1), 0u);
  EXPECT_THROW(file_.ReadExact(buf, 1), CFileError);

  // Before the start is a bad seek, whose text says so.
  try {
    file_.Seek(-1, CBinaryFile::kBegin);
    FAIL() << "no error";
  } catch (const CFileError& e) {
    EXPECT_EQ(e.GetCause(), CFileError::kBadSeek);
    WString text = e.GetDescription();
    EXPECT_NE(text.MakeLower().Find(u"seek failed"), -1);
  }
  file_.Seek(2, CBinaryFile::kBegin);
  file_.Seek(3, CBinaryFile::kCurrent);
  file_.ReadExact(buf, 1);
  EXPECT_EQ(buf[0], '5');
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, BinaryFileKinds, ::testing::Values(false, true));

TEST(BinaryFile, OpenFailuresAndMoves) {
  CBinaryFile file;
  const char16_t* bad[] = {u"", u"C:\\t\\x.bin", u"\\\\server\\share\\x.bin", u"/no/such/file.bin", u"/tmp"};
  for (const char16_t* path : bad) EXPECT_FALSE(file.Open(path)) << WString(path).ToUtf8();
  char c = 0;
  EXPECT_THROW(file.ReadExact(&c, 1), CFileError);

  const std::vector<uint8_t> data = Bytes("ab");
  CBinaryFile borrowed{std::span<const uint8_t>(data)};
  CBinaryFile moved(std::move(borrowed));
  EXPECT_FALSE(borrowed.IsOpen());
  moved.ReadExact(&c, 1);
  CBinaryFile owning(Bytes("xy"));
  owning = std::move(moved);
  owning.ReadExact(&c, 1);
  EXPECT_EQ(c, 'b');
}

}  // namespace
