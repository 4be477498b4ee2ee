// Opening files named by a title: only regular files are read; a FIFO, a
// device or a folder is refused at once, before a byte is read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/sys/FileSystem.h"
#include "platform/sys/TempFolder.h"
#include "support/SpecialFiles.h"

namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
  std::string Path(const char* name) const { return dir_.GetPath() + "/" + name; }
  TempFolder dir_;
};

TEST_F(RegularFileTest, OtherKindsAreRefusedAtOnce) {
  for (const special_files::Kind& kind : special_files::Make(dir_.GetPath(), ".bin")) {
    int fd = -2, error = 0;
    std::string bytes = "old";
    bool read = true;
    FILE* stream = reinterpret_cast<FILE*>(1);
    EXPECT_TRUE(special_files::ReturnsAtOnce(kind, [&] {
      fd = OpenRegularFile(kind.path);
      error = errno;
      read = ReadRegularFile(kind.path, &bytes);
      stream = OpenRegularFileStream(kind.path);
    })) << kind.name;
    EXPECT_EQ(fd, -1) << kind.name;
    EXPECT_EQ(error, std::string(kind.name) == "folder" ? EISDIR : ENXIO) << kind.name;
    EXPECT_FALSE(read) << kind.name;
    EXPECT_EQ(stream, nullptr) << kind.name;
    if (stream && stream != reinterpret_cast<FILE*>(1)) std::fclose(stream);
  }
}

TEST_F(RegularFileTest, RegularFilesAreReadWhole) {
  std::string big(200000, 'x');
  big[123456] = 'y';
  std::ofstream(Path("big")) << big;
  std::ofstream(Path("empty"));
  symlink(Path("big").c_str(), Path("link").c_str());

  // The descriptor blocks again and does not pass to child programs.
  const int fd = OpenRegularFile(Path("big"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);

  std::string bytes;
  EXPECT_TRUE(ReadRegularFile(Path("big"), &bytes));
  EXPECT_EQ(bytes, big);
  std::vector<uint8_t> raw;
  EXPECT_TRUE(ReadRegularFile(Path("link"), &raw));
  EXPECT_EQ(raw.size(), big.size());
  EXPECT_TRUE(ReadRegularFile(Path("empty"), &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(ReadRegularFile(Path("big"), &bytes, big.size()));
  EXPECT_FALSE(ReadRegularFile(Path("big"), &bytes, big.size() - 1));
  EXPECT_FALSE(ReadRegularFile(Path("link"), &bytes, UINT64_MAX, O_NOFOLLOW));
  EXPECT_FALSE(ReadRegularFile(Path("missing"), &bytes));
}

}  // namespace
