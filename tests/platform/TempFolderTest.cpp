/*
 * Follows a TempFolder from creation to removal: made under TMPDIR with the given prefix, open to
 * its owner only, and deleted with its contents at the end of its scope. The link inside it points
 * at the folder around it, so a removal that followed links would delete keep.txt.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "platform/sys/TempFolder.h"

namespace {

// lstat, so that a dangling link still counts as existing.
bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

TEST(TempFolder, PrivateFolderRemovedWithItsContentsButNotLinkTargets) {
  TempFolder outside;
  WriteTestFile(outside.GetPath() + "/keep.txt", "keep");
  std::string path;
  {
    ScopedEnv env("TMPDIR", outside.GetPath().c_str());
    TempFolder t("Run-");
    ASSERT_TRUE(t.IsValid());
    path = t.GetPath();
    EXPECT_EQ(path.rfind(outside.GetPath() + "/Run-", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    mkdir((path + "/a").c_str(), 0700);
    WriteTestFile(path + "/a/b.bin", "b");
    ASSERT_EQ(symlink(outside.GetPath().c_str(), (path + "/link").c_str()), 0);
    TempFolder other("Run-");
    EXPECT_NE(other.GetPath(), path);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(outside.GetPath() + "/keep.txt"));

  TempFolder again;
  std::string p = again.GetPath();
  EXPECT_TRUE(again.Remove());
  EXPECT_FALSE(Exists(p));
  EXPECT_TRUE(again.GetPath().empty());
  // A second Remove has nothing left to do and succeeds.
  EXPECT_TRUE(again.Remove());
}

}  // namespace
