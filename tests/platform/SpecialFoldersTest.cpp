/*
 * Checks where the user's folders are looked up, using a made-up home and configuration folder set
 * through the environment. A documents or desktop folder named in user-dirs.dirs comes first, then
 * Documents or Desktop in the home folder, then the home folder itself. The test adds these one by
 * one and asks again after each step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/sys/TempFolder.h"

namespace {

TEST(SpecialFolders, UserDirsThenDefaultFoldersThenHome) {
  TempFolder dir;
  const std::string home = dir.GetPath() + "/home";
  const std::string cfg = dir.GetPath() + "/cfg";
  mkdir(home.c_str(), 0700);
  mkdir(cfg.c_str(), 0700);
  ScopedEnv h("HOME", home.c_str());
  ScopedEnv c("XDG_CONFIG_HOME", cfg.c_str());
  // Lambdas, so that each check looks the folder up anew after the disk has changed.
  auto docs = [] { return UserDocumentsFolder().ToUtf8(); };
  auto desk = [] { return UserDesktopFolder().ToUtf8(); };

  EXPECT_EQ(docs(), home);  // nothing set, no default folders
  EXPECT_EQ(desk(), home);
  mkdir((home + "/Documents").c_str(), 0700);
  mkdir((home + "/Desktop").c_str(), 0700);
  EXPECT_EQ(docs(), home + "/Documents");
  EXPECT_EQ(desk(), home + "/Desktop");

  mkdir((home + "/Mes \xc3\x89"
                "crits")
            .c_str(),
        0700);
  mkdir((dir.GetPath() + "/Bureau \"x\"").c_str(), 0700);
  // The entries cover $HOME at the start, a slash at the end that has to go, and quotes escaped
  // with a backslash.
  WriteTestFile(cfg + "/user-dirs.dirs",
                "# written by xdg-user-dirs-update\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Mes \xc3\x89"
                "crits/\"\n"
                "XDG_DESKTOP_DIR=\"" +
                    dir.GetPath() + "/Bureau \\\"x\\\"\"\n");
  EXPECT_EQ(docs(), home +
                        "/Mes \xc3\x89"
                        "crits");
  EXPECT_EQ(desk(), dir.GetPath() + "/Bureau \"x\"");

  // A folder that does not exist, or a relative one, falls back.
  WriteTestFile(cfg + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\nXDG_DESKTOP_DIR=relative/path\n");
  EXPECT_EQ(docs(), home + "/Documents");
  EXPECT_EQ(desk(), home + "/Desktop");
}

TEST(SpecialFolders, ConfigHomeAndProfileFolder) {
  // The trailing slash is dropped from the result, or joined paths would hold two.
  ScopedEnv h("HOME", "/home/someone/");
  {
    ScopedEnv c("XDG_CONFIG_HOME", "/etc/cfg/");
    EXPECT_EQ(ConfigHomeFolder(), "/etc/cfg");
    EXPECT_EQ(ProfileFolder(), "/etc/cfg/Ostrabyte/Vendule");
  }
  // A relative path is ignored, and .config in the home folder takes its place.
  ScopedEnv c("XDG_CONFIG_HOME", "not/absolute");
  EXPECT_EQ(HomeFolder(), "/home/someone");
  EXPECT_EQ(ConfigHomeFolder(), "/home/someone/.config");
}

}  // namespace
