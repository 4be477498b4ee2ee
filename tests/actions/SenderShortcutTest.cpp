// The connection test and the desktop launcher of the sender, over real
// files in a private temporary home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ScopedUserFolders.h"
#include "actions/ResultSenderShortcut.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SenderShortcut : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "shortcut_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    home_ = templ;
    folders_ = std::make_unique<ScopedUserFolders>(home_);
  }
  void TearDown() override {
    folders_.reset();
    std::filesystem::remove_all(home_);
  }

  std::string home_;
  std::unique_ptr<ScopedUserFolders> folders_;
};

TEST_F(SenderShortcut, WritesALauncherOfTheUsersOwnCopy) {
  bool isNew = false;
  std::vector<std::string> args = {"/TITLE=My \"Course\"", "/DIR=" + home_ + "/data/r/", "/SUBJECT=50% $HOME `x` a\\b"};
  ASSERT_TRUE(CreateResultSenderShortcut(WString(u"Submit Course Tests"), args, &isNew));
  EXPECT_TRUE(isNew);
  const std::string copy = home_ + "/data/Ostrabyte/Vendule/bin/ResultSender";
  EXPECT_EQ(ResultSenderCopyPath(), copy);
  EXPECT_EQ(ReadText(copy), "sender program");
  EXPECT_EQ(access(copy.c_str(), X_OK), 0);

  std::string entry = ReadText(home_ + "/Desktop/Submit Course Tests.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  std::string exec;
  ASSERT_TRUE(FormatDesktopExec(copy, args, &exec));
  EXPECT_NE(entry.find("\nExec=" + exec + "\n"), std::string::npos);
  EXPECT_NE(entry.find("\"/TITLE=My \\\\\"Course\\\\\"\""), std::string::npos) << entry;
  EXPECT_NE(entry.find("\"/SUBJECT=50%% \\\\$HOME \\\\`x\\\\` a\\\\\\\\b\""), std::string::npos) << entry;

  // The same name again replaces the launcher and says it is not new.
  ASSERT_TRUE(CreateResultSenderShortcut(WString(u"Submit Course Tests"), args, &isNew));
  EXPECT_FALSE(isNew);
}

TEST_F(SenderShortcut, FailuresAreReportedAsFailures) {
  bool isNew = true;
  // A name that would leave the desktop folder.
  EXPECT_FALSE(CreateResultSenderShortcut(WString(u"../evil"), {}, &isNew));
  EXPECT_FALSE(isNew);
  // An argument with a line break cannot be written into the launcher.
  EXPECT_FALSE(CreateResultSenderShortcut(WString(u"Submit"), {"/SUBJECT=a\nExec=rm"}, &isNew));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Desktop/Submit.desktop"));
  // No sender to copy: no launcher either.
  std::filesystem::remove(home_ + "/pkg/ResultSender");
  EXPECT_FALSE(CreateResultSenderShortcut(WString(u"Submit"), {"/TITLE=x"}, &isNew));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Desktop/Submit.desktop"));
}

TEST(ConnectionTest, OnlyAnUpNonLoopbackAddressCounts) {
  struct Case {
    std::vector<InterfaceAddress> addresses;
    bool connected;
  };
  const Case cases[] = {
      {{}, false},
      {{{true, true, "127.0.0.1"}}, false},
      {{{true, false, "127.0.1.1"}}, false},
      {{{true, false, "10.1.2.3"}}, true},
      {{{false, false, "10.1.2.3"}}, false},
      {{{true, false, "fe80::1"}}, false},
      {{{true, false, "::1"}}, false},
      {{{true, false, "2001:db8::5"}}, true},
      {{{true, true, "127.0.0.1"}, {true, false, "192.168.0.9"}}, true},
      {{{true, false, "not an address"}}, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (auto& a : c.addresses) label += a.address + " ";
    EXPECT_EQ(IsConnectedFrom(c.addresses), c.connected) << label;
  }
}

}  // namespace
