/*
 * Exercises submit files against a real temporary folder. The main path goes through three calls:
 * WriteSubmitFile puts an enciphered file on disk, ReadStoredFile turns it back into text or says
 * why it could not, and ParseSubmitHeader splits that text into target, type and body. Other tests
 * feed these calls damaged, oversized or missing files, and check how new file names are built.
 * The last ones check that the results folder is private and that its lock excludes a second
 * holder, in this process or another.
 */
#include "actions/SubmitFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Crypto.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/Codec.h"

namespace {

// Gives an empty string for a file that cannot be opened, just as for an empty one, so callers
// need another check to tell the two apart.
std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Entries come in the order readdir gives them, unsorted, so comparing the whole list is only
// stable for a single name. A folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    // Skips "." and ".." but keeps names such as ".tmp", so a hidden leftover would show up in the
    // list.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

class SubmitFileTest : public ::testing::Test {
 protected:
  host::HeadlessHost host_;
  TempFolder folder_{"VenduleSubmitFile-"};
};

TEST_F(SubmitFileTest, WriteThenReadGivesTheSubmissionBack) {
  // Each "\n" of the body comes back as "\r\n", even one that already has a "\r" before it:
  // "a\r\nb" returns as "a\r\r\nb".
  struct Case {
    const char16_t* body;
    bool online;
    const char16_t* bodyBack;
  } cases[] = {
      {u"<venduletest>\n\t<score>80</score>\n</venduletest>\n", false,
       u"<venduletest>\r\n\t<score>80</score>\r\n</venduletest>\r\n"},
      {u"a\r\nb", true, u"a\r\r\nb"},
      {u"", false, u""},
      {u"Caf\u00E9 \u20AC", false, u"Caf\u00E9 \u20AC"},
  };
  const std::string path = folder_.GetPath() + "/Title_Quiz.qzr";
  // The cases share one path, so from the second on they also show that an existing file is
  // replaced.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(path), c.body, u"http://h/in", 3, c.online));
    EXPECT_EQ(Names(folder_.GetPath()), std::vector<std::string>{"Title_Quiz.qzr"});  // no working copy left
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Never plain text on disk.
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "AD");

    std::u16string text;
    // An online file starts with "<online />" and not with the marker passed here, yet it has to
    // read as Ok too.
    ASSERT_EQ(ReadStoredFile(path, u"<submitto>", &text), StoredFileRead::Ok);
    EXPECT_EQ(text.starts_with(u"<online />\r\n"), c.online);
    WString target, body;
    int type = 0;
    // The parser has to step over the online line, which is still at the front of the text in the
    // online case.
    EXPECT_EQ(ParseSubmitHeader(text, target, type, body), 1);
    EXPECT_EQ(target, u"http://h/in");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(body, c.bodyBack);
  }
}

TEST_F(SubmitFileTest, HeaderReading) {
  // The last target line wins, one line break after the type line is dropped and further ones
  // belong to the body, and a type beyond the int range is clamped to its nearest end. Without a
  // type line the body stays empty.
  struct Case {
    const char16_t* text;
    const char16_t* target;
    int type;
    const char16_t* body;
  } cases[] = {
      {u"<submitto>a</submitto>\r\n<submittype>4</submittype>\r\nBODY", u"a", 4, u"BODY"},
      {u"<submitto>a</submitto>\r\n<submittype>4</submittype>", u"a", 4, u""},  // cut after the type line
      {u"<submitto>a</submitto>\r\n<submittype>4</submittype>\r", u"a", 4, u""},
      {u"<submitto>a</submitto>\r\n<submitto>b</submitto>\r\n<submittype>1</submittype>\n\nX", u"b", 1, u"\nX"},
      {u"<submitto>a</submitto>\r\nno type line", u"a", 0, u""},
      {u"<submittype></submittype>\r\nX", u"", 0, u"X"},
      {u"", u"", 0, u""},
      {u"<submittype>99999999999999999999</submittype>\r\nX", u"", 2147483647, u"X"},
      {u"<submittype>-99999999999</submittype>\r\n", u"", -2147483647 - 1, u""},
  };
  for (const Case& c : cases) {
    WString target, body;
    int type = 0;
    ParseSubmitHeader(c.text, target, type, body);
    EXPECT_EQ(target, c.target) << WString(c.text).ToUtf8();
    EXPECT_EQ(type, c.type) << WString(c.text).ToUtf8();
    EXPECT_EQ(body, c.body) << WString(c.text).ToUtf8();
  }
}

TEST_F(SubmitFileTest, DamagedFilesAreNotTakenForEmptyText) {
  const std::string path = folder_.GetPath() + "/T_x.qzr";
  ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(path), u"<venduletest>\n</venduletest>", u"h/x", 3, false));
  // Kept so that the size check below can start again from an intact file.
  std::string bytes = ReadBytes(path);
  std::u16string text;
  struct Case {
    std::string content;
    StoredFileRead expected;
  } cases[] = {
      {bytes.substr(0, bytes.size() - 3), StoredFileRead::NotDeciphered},
      {"plain text, not enciphered", StoredFileRead::NotDeciphered},
      {"", StoredFileRead::NotDeciphered},
      {"AD", StoredFileRead::NotDeciphered},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(ReadStoredFile(path, u"<submitto>", &text), c.expected) << c.content.size();
  }
  EXPECT_EQ(ReadStoredFile(folder_.GetPath() + "/missing.qzr", u"<submitto>", &text), StoredFileRead::Unreadable);
  // Past the size limit the file is read no further: a sparse file of 64 GiB
  // would not fit in memory.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // truncate grows the file without writing the added range. The first size is one byte over the
  // limit, to catch an off-by-one there.
  for (off_t size : {off_t(kMaxStoredFileBytes) + 1, off_t(1) << 36}) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    EXPECT_EQ(ReadStoredFile(path, u"<submitto>", &text), StoredFileRead::TooLarge) << size;
  }
}

TEST_F(SubmitFileTest, StoredTextsInEitherEncoding) {
  std::string utf16 = TextToUtf16Le(u"<submitto>x</submitto>\r\n");
  EXPECT_EQ(DecodeStoredText(utf16, u"<submitto>"), u"<submitto>x</submitto>\r\n");
  // The explicit length keeps the string from ending at the NUL: 22 bytes are 20 of text, the NUL
  // and the "j". The decoded text has to stop at the NUL.
  EXPECT_EQ(DecodeStoredText(std::string("<?xml v=\"1\"?>\r\nCaf\xC3\xA9\0junk", 22), u"<?xml"),
            u"<?xml v=\"1\"?>\r\nCaf\u00E9");
  std::string xml16 = TextToUtf16Le(u"<?xml?>");
  EXPECT_EQ(DecodeStoredText(xml16, u"<?xml"), u"<?xml?>");
}

TEST_F(SubmitFileTest, NewPathsNeverReplaceAnUnsentResult) {
  const std::string folder = folder_.GetPath();
  EXPECT_EQ(NewSubmitFilePath(folder, u"Unit 1: Basics", u"Quiz"), folder + "/Unit 1_ Basics_Quiz.qzr");
  // With the plain name and "_2" both taken, the next free number is 3.
  std::ofstream(folder + "/Unit 1_ Basics_Quiz.qzr") << "x";
  std::ofstream(folder + "/Unit 1_ Basics_Quiz_2.qzr") << "x";
  EXPECT_EQ(NewSubmitFilePath(folder, u"Unit 1: Basics", u"Quiz"), folder + "/Unit 1_ Basics_Quiz_3.qzr");
  // A leading dot and each slash become "_", so neither part can climb out of the folder: ".."
  // gives "_." and "../../etc/x" gives "_._.._etc_x".
  EXPECT_EQ(NewSubmitFilePath(folder, u"..", u"../../etc/x"), folder + "/_.__._.._etc_x.qzr");
  EXPECT_EQ(SafeFileNamePart(u".."), u"_.");
  EXPECT_EQ(SafeFileNamePart(WString(u'a', 300)).GetLength(), 100);
  // A lone surrogate has no name in UTF-8; a pair is kept whole or not at all.
  EXPECT_EQ(SafeFileNamePart(u"a\xD800"
                             u"b\xDC00\U0001F600"),
            u"a_b_\U0001F600");
  // The limit of 100 counts UTF-8 bytes. The emoji takes 4, so after 97 letters it would reach 101
  // and is dropped whole, while after 96 it ends exactly at 100.
  EXPECT_EQ(SafeFileNamePart(WString(u'a', 97) + u"\U0001F600"), WString(u'a', 97));
  EXPECT_EQ(SafeFileNamePart(WString(u'a', 96) + u"\U0001F600"), WString(u'a', 96) + u"\U0001F600");
  EXPECT_EQ(NewSubmitFilePath("", u"T", u"Q"), "");
}

TEST_F(SubmitFileTest, AFileThatCannotBeWrittenIsReported) {
  const std::string path = folder_.GetPath() + "/no/such/folder/T_x.qzr";
  EXPECT_FALSE(WriteSubmitFile(WString::FromUtf8(path), u"b", u"t", 3, false));
  auto boxes = host_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_LE(boxes[0].text.GetLength(), 80);
}

// The results folder is private even when it was made wider before.
TEST_F(SubmitFileTest, TheResultsFolderIsNarrowedToThisUser) {
  const char* old = getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", folder_.GetPath().c_str(), 1);
  const std::string results = folder_.GetPath() + "/Ostrabyte/Vendule/results";
  ASSERT_EQ(PrivateResultsFolder(), results);
  // chmod ignores the umask, so the folder really is open to all before the second call has to
  // narrow it.
  chmod(results.c_str(), 0777);
  EXPECT_EQ(PrivateResultsFolder(), results);
  struct stat st {};
  ASSERT_EQ(stat(results.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// One sender at a time: a second lock waits for the first, and the lock of a
// holder killed outright (another process holding it) is free at once.
TEST_F(SubmitFileTest, TheFolderLockIsExclusiveAndFreedByACrash) {
  const std::string folder = folder_.GetPath();
  {
    ResultsFolderLock first(folder);
    ASSERT_TRUE(first.Acquire(nullptr));
    ResultsFolderLock second(folder);
    int asked = 0;
    // The callback is asked whether to go on waiting. It answers true twice and false the third
    // time, which ends the attempt after three calls.
    EXPECT_FALSE(second.Acquire([&] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
  }
  ChildProcess holder;
  // One process that holds the lock and nothing else: killing it leaves no child behind.
  ChildProcess::Options quiet;
  quiet.stdoutFile = "/dev/null";
  quiet.stderrFile = "/dev/null";
  ASSERT_TRUE(holder.Start(FindProgram("python3"),
                           {"-c",
                            "import fcntl, os, sys, time\nf = os.open(sys.argv[1], os.O_RDONLY)\n"
                            "fcntl.flock(f, fcntl.LOCK_EX)\ntime.sleep(600)",
                            folder},
                           quiet, nullptr));
  bool held = false;
  for (int i = 0; i < 2000 && !held; ++i) {
    ResultsFolderLock probe(folder);
    // A failed probe means the child has the lock. A probe that succeeds gives the lock back at
    // the end of its pass, and the child's blocking flock waits for that.
    held = !probe.Acquire([] { return false; });
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(held);
  holder.Signal(SIGKILL);
  // Waits until the process is gone, since its lock is only freed when the kernel closes its
  // descriptors.
  holder.Wait();
  ResultsFolderLock after(folder);
  // The callback refuses to wait, so this passes only if the lock is already free.
  EXPECT_TRUE(after.Acquire([] { return false; }));
}

}  // namespace
