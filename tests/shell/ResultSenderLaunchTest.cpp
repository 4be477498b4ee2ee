/*
 * Runs RunResultSender against a shell script standing in for the sender program, and checks the
 * outcome, the arguments passed, the shortcut made and the messages shown. A test sets the
 * connection flag, the shortcut flag and FAKE_EXIT before the call; the script and the callbacks
 * in the services then leave their traces in a file and in the fixture's fields, which the test
 * reads afterwards.
 */
#include "shell/ResultSenderLaunch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"

namespace {

class SenderLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stand-in sender: writes its arguments and ends with $FAKE_EXIT.
    std::ofstream(folder_.GetPath() + "/ResultSender")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << ArgsFile() << "'\nsleep 0.2\n"
        << "exit ${FAKE_EXIT:-0}\n";
    // A file written by a stream has no execute permission, so without this the script could not
    // be started.
    chmod((folder_.GetPath() + "/ResultSender").c_str(), 0700);
    // The callbacks read the fixture's fields when called, so a test may change them after SetUp.
    services_.isConnected = [this] { return connected_; };
    services_.createShortcut = [this](const WString& name, const std::vector<std::string>& args, bool* isNew) {
      shortcutName_ = name;
      shortcutArgs_ = args;
      *isNew = shortcutIsNew_;
      ++shortcuts_;
      return true;
    };
  }
  // The environment belongs to the whole process; a code left set would become the exit code of
  // later tests' senders.
  void TearDown() override { unsetenv("FAKE_EXIT"); }
  std::string ArgsFile() const { return folder_.GetPath() + "/args"; }
  // One argument a line, so a title split at its space would show as extra lines; empty if the
  // sender never ran.
  std::string Args() const {
    std::ifstream f(ArgsFile());
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  SenderLaunchOutcome Run(ui::Window* main = nullptr) {
    return RunResultSender("/home/u/Documents/Unit 1_ Basics.qzu", u"Unit 1: Basics", false, folder_.GetPath(), main,
                           services_);
  }

  host::HeadlessHost host_;
  TempFolder folder_{"VenduleLaunch-"};
  SenderLaunchServices services_;
  bool connected_ = true;
  bool shortcutIsNew_ = true;
  int shortcuts_ = 0;
  WString shortcutName_;
  std::vector<std::string> shortcutArgs_;
};

TEST_F(SenderLaunch, StartsTheSenderWithAnArgumentVectorAndWaits) {
  ui::Window main;
  ASSERT_TRUE(main.CreateEx(0, u"", u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  // The loop sleeps until the sender ends; the main window takes no input
  // meanwhile.
  bool enabledWhileWaiting = true;
  // Runs while the script's 0.2 second sleep keeps the sender alive. The flag starts as true, so a
  // step that never ran fails the test as well.
  host_.QueueStep([&] { enabledWhileWaiting = main.IsWindowEnabled(); });
  EXPECT_EQ(Run(&main), SenderLaunchOutcome::Sent);
  EXPECT_FALSE(enabledWhileWaiting);
  EXPECT_EQ(Args(), "/TITLE=Unit 1_ Basics\n/DIR=/home/u/Documents/\n/DISCONN\n/Q\n");
  EXPECT_EQ(shortcuts_, 0);
  EXPECT_TRUE(host_.MessageBoxes().empty());
  EXPECT_TRUE(main.IsWindowEnabled());
}

TEST_F(SenderLaunch, LauncherWhenItCannotSendNow) {
  // Both failures leave a shortcut, but the message comes only when that shortcut is new: exit
  // code 201 with a new one shows IDS_SUBMIT_LATER, exit code 2 with an old one shows nothing.
  struct Case {
    bool connected;
    const char* exitCode;
    bool isNew;
    SenderLaunchOutcome outcome;
    UINT message;  // 0: none
  } cases[] = {
      {false, "0", true, SenderLaunchOutcome::NotConnected, IDS_NO_CONNECTION},
      {false, "0", false, SenderLaunchOutcome::NotConnected, 0},
      {true, "201", true, SenderLaunchOutcome::SenderFailed, IDS_SUBMIT_LATER},
      {true, "2", false, SenderLaunchOutcome::SenderFailed, 0},
  };
  for (const Case& c : cases) {
    connected_ = c.connected;
    shortcutIsNew_ = c.isNew;
    shortcuts_ = 0;
    host_.ClearMessageBoxes();
    setenv("FAKE_EXIT", c.exitCode, 1);
    EXPECT_EQ(Run(), c.outcome);
    EXPECT_EQ(shortcuts_, 1);
    EXPECT_EQ(shortcutName_, u"Submit Unit 1_ Basics Results");  // the name rule of stored results
    // The shortcut's arguments lack the /Q that the direct start passes.
    EXPECT_EQ(shortcutArgs_,
              (std::vector<std::string>{"/TITLE=Unit 1_ Basics", "/DIR=/home/u/Documents/", "/DISCONN"}));
    auto boxes = host_.MessageBoxes();
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(boxes[0].text, FormatString(LoadResString(c.message).view(), WString(u"Vendule")));
    }
  }
}

TEST_F(SenderLaunch, AMissingSenderIsReportedWithoutLauncher) {
  EXPECT_EQ(RunResultSender("/tmp/T.qzu", u"T", true, folder_.GetPath() + "/nowhere", nullptr, services_),
            SenderLaunchOutcome::NotStarted);
  EXPECT_EQ(shortcuts_, 0);
  EXPECT_EQ(host_.MessageBoxes().size(), 1u);
  // The directory keeps its final slash: "/tmp/T.qzu" gives "/DIR=/tmp/".
  EXPECT_EQ(ResultSenderArguments(u"T", "/tmp/T.qzu", true, false),
            (std::vector<std::string>{"/TITLE=T", "/DIR=/tmp/", "/DISCONN", "/DEBUG", "/Q"}));
}

}  // namespace
