/*
 * Runs ResolvePath, PathExists and IsExistingFolder against a real folder tree. A path in Windows
 * form and in any letter case goes in; a path with forward slashes, spelled as the disk spells it,
 * comes out. The fixture builds the tree anew for each test, and the tests take absolute paths
 * below it, paths relative to the current folder, and forms that must be refused with an error
 * text. The tree holds both ab and AB, so it needs a file system that tells case apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/TempFolder.h"

namespace {

class FilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.IsValid());
    root_ = dir_.GetPath();
    // mkdir makes one level at a time, so Media has to come before Media/Pics, and both before the
    // files.
    mkdir((root_ + "/Media").c_str(), 0700);
    mkdir((root_ + "/Media/Pics").c_str(), 0700);
    mkdir((root_ + "/dup").c_str(), 0700);
    WriteTestFile(root_ + "/Media/Pics/Photo.PNG", "png");
    WriteTestFile(root_ + "/dup/ab", "lower");
    WriteTestFile(root_ + "/dup/AB", "upper");
    WriteTestFile(root_ + "/\xc3\x89t\xc3\xa9.txt", "summer");
  }
  // The root in the title's Windows form.
  std::u16string WinRoot() const {
    std::u16string r = WString::FromUtf8(root_).str();
    for (char16_t& c : r)
      if (c == u'/') c = u'\\';
    return r;
  }

  TempFolder dir_;
  std::string root_;
};

TEST_F(FilePathTest, MatchesEachComponentWithoutRegardToCase) {
  struct {
    const char16_t* rel;
    const char* want;
  } cases[] = {
      {u"\\Media\\Pics\\Photo.PNG", "/Media/Pics/Photo.PNG"},  // exact
      {u"\\media\\pics\\photo.png", "/Media/Pics/Photo.PNG"},
      {u"/MEDIA/pics\\PHOTO.png", "/Media/Pics/Photo.PNG"},
      {u"\\media\\pics\\new.png", "/Media/Pics/new.png"},  // a file still to be made
      {u"\\media\\nope\\x.png", "/Media/nope/x.png"},      // the rest stays as given
      {u"\\MEDIA\\", "/Media/"},
      {u"\\media\\.\\pics\\..\\Pics\\photo.png", "/Media/./Pics/../Pics/Photo.PNG"},
      {u"\\DUP\\Ab", "/dup/AB"},                           // several matches: the smallest name
      {u"\\\u00e9T\u00c9.TXT", "/\xc3\x89t\xc3\xa9.txt"},  // non-ASCII case folding
  };
  for (const auto& c : cases) {
    NativePath p = ResolvePath(WinRoot() + c.rel);
    ASSERT_TRUE(p.ok) << WString(c.rel).ToUtf8() << ": " << p.error.ToUtf8();
    EXPECT_EQ(p.path, root_ + c.want) << WString(c.rel).ToUtf8();
  }
  EXPECT_TRUE(PathExists(WinRoot() + u"\\media\\PICS\\photo.png"));
  EXPECT_FALSE(PathExists(WinRoot() + u"\\media\\pics\\other.png"));
  EXPECT_TRUE(IsExistingFolder(WinRoot() + u"\\MEDIA\\pics"));
  EXPECT_FALSE(IsExistingFolder(WinRoot() + u"\\media\\pics\\photo.png"));
}

TEST_F(FilePathTest, RelativePathsResolveAgainstTheCurrentFolder) {
  char old[4096];
  // The current folder belongs to the whole process. It is put back before the results are
  // checked, so a failed check cannot leave later tests in a folder that is about to be removed.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  NativePath p = ResolvePath(u"media\\pics\\PHOTO.png");
  NativePath q = ResolvePath(u"missing\\file");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.path, "Media/Pics/Photo.PNG");
  EXPECT_EQ(q.path, "missing/file");
}

TEST(FilePath, RefusesDriveShareAndBrokenForms) {
  // The last case passes its length, 3, because a plain literal would end at the embedded null and
  // arrive as just "a".
  const std::u16string cases[] = {
      u"C:\\titles\\a.qzt",    u"c:/titles/a.qzt", u"Z:", u"\\\\server\\share\\a.qzt",
      u"//server/share/a.qzt", u"\\/server",       u"",   std::u16string(u"a\0b", 3),
  };
  for (const auto& c : cases) {
    NativePath p = ResolvePath(c);
    EXPECT_FALSE(p.ok) << WString(c).ToUtf8();
    EXPECT_FALSE(p.error.IsEmpty());
    EXPECT_FALSE(PathExists(c));
  }
  EXPECT_NE(ResolvePath(u"C:\\x").error.Find(u"drive"), -1);
  EXPECT_NE(ResolvePath(u"\\\\srv\\x").error.Find(u"network share"), -1);
}

}  // namespace
