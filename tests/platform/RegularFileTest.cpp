// Opening files named by a title: only regular files are read; a FIFO, a
// device or a folder is refused at once, before a byte is read. Replacing a
// file: all or nothing.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>

#include "platform/sys/FileSystem.h"
#include "platform/sys/TempFolder.h"
#include "support/SpecialFiles.h"

namespace {

// Gives each test an empty private folder and short ways to look into it: a file's bytes, its
// permission bits, and the names of everything in the folder. Names() lists dot files too, so a
// temporary file left behind shows up whatever it is called.
class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
  std::string Path(const char* name) const { return dir_.GetPath() + "/" + name; }
  std::string Read(const char* name) const {
    std::string bytes;
    ReadRegularFile(Path(name), &bytes);
    return bytes;
  }
  // Gives 0 for a file that is not there, which equals none of the modes the tests ask for.
  unsigned Mode(const char* name) const {
    struct stat st {};
    return stat(Path(name).c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    DIR* d = opendir(dir_.GetPath().c_str());
    // A folder that cannot be opened yields an empty set, because the loop then ends before
    // readdir is called.
    while (dirent* e = d ? readdir(d) : nullptr)
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    if (d) closedir(d);
    return names;
  }
  TempFolder dir_;
};

TEST_F(RegularFileTest, OtherKindsAreRefusedAtOnce) {
  for (const special_files::Kind& kind : special_files::Make(dir_.GetPath(), ".bin")) {
    // The starting values are ones a refusal never gives: -2, true, old bytes and a non-null
    // stream. A call that was never reached therefore cannot look like one that refused.
    int fd = -2, error = 0;
    std::string bytes = "old";
    bool read = true;
    FILE* stream = reinterpret_cast<FILE*>(1);
    EXPECT_TRUE(special_files::ReturnsAtOnce(kind, [&] {
      fd = OpenRegularFile(kind.path);
      // Kept at once, since the next call may change errno.
      error = errno;
      read = ReadRegularFile(kind.path, &bytes);
      stream = OpenRegularFileStream(kind.path);
    })) << kind.name;
    EXPECT_EQ(fd, -1) << kind.name;
    EXPECT_EQ(error, std::string(kind.name) == "folder" ? EISDIR : ENXIO) << kind.name;
    EXPECT_FALSE(read) << kind.name;
    EXPECT_EQ(stream, nullptr) << kind.name;
    // The made-up starting pointer is no open stream and must not be closed.
    if (stream && stream != reinterpret_cast<FILE*>(1)) std::fclose(stream);
  }
}

TEST_F(RegularFileTest, RegularFilesAreReadWhole) {
  std::string big(200000, 'x');
  // One differing byte far inside the data shows up pieces that were joined in the wrong order or
  // read twice.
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
  // The limit is inclusive: 200000 bytes pass with a limit of 200000 and are refused with 199999.
  EXPECT_TRUE(ReadRegularFile(Path("big"), &bytes, big.size()));
  EXPECT_FALSE(ReadRegularFile(Path("big"), &bytes, big.size() - 1));
  // A link is followed by default, as the read of "link" above shows; O_NOFOLLOW makes the same
  // path fail.
  EXPECT_FALSE(ReadRegularFile(Path("link"), &bytes, UINT64_MAX, O_NOFOLLOW));
  EXPECT_FALSE(ReadRegularFile(Path("missing"), &bytes));
}

TEST_F(RegularFileTest, ReplacingSetsTheModeAndLeavesNothingBeside) {
  std::ofstream(Path("results")) << "old";
  // The old file starts with a mode that is never asked for, so a replacement that kept it would
  // be noticed.
  chmod(Path("results").c_str(), 0644);
  for (const unsigned mode : {0600u, 0700u}) {
    for (const bool flush : {true, false}) {
      const std::string bytes = "new " + std::to_string(mode) + (flush ? " flushed" : "");
      EXPECT_EQ(ReplaceFileAtomically(Path("results"), bytes, mode, flush), 0);
      EXPECT_EQ(Read("results"), bytes);
      EXPECT_EQ(Mode("results"), mode);
    }
  }
  EXPECT_EQ(ReplaceFileAtomically(Path("fresh"), "", 0600, true), 0);
  EXPECT_EQ(Read("fresh"), "");
  EXPECT_EQ(Names(), (std::set<std::string>{"fresh", "results"}));
}

TEST_F(RegularFileTest, AFailedReplacementKeepsTheOldFile) {
  std::ofstream(Path("results")) << "old";
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  std::ofstream(Path("folder/inside")) << "x";
  // Failures come back as errno values and 0 means success.
  EXPECT_EQ(ReplaceFileAtomically(Path("missing/results"), "new", 0600, true), ENOENT);
  EXPECT_EQ(ReplaceFileAtomically(Path("folder"), "new", 0600, true), EISDIR);
  EXPECT_EQ(ReplaceFileAtomically("", "new", 0600, true), ENOENT);

  // A write that fails half-way (the disk full, here a file size limit).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The size limit and the ignored signal last for the whole process, so they are set in a child.
  // With SIGXFSZ ignored, a write past two bytes fails with EFBIG instead of ending the process.
  // _exit hands the result over as the exit status and skips the destructors, which would
  // otherwise remove the folder the parent still uses.
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2, 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(ReplaceFileAtomically(Path("results"), "longer than two bytes", 0600, true));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);

  EXPECT_EQ(Read("results"), "old");
  EXPECT_EQ(Read("folder/inside"), "x");
  // The half-written copy must be gone as well.
  EXPECT_EQ(Names(), (std::set<std::string>{"folder", "results"}));
}

}  // namespace
