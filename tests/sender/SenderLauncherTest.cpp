// The launcher on the desktop, run as the desktop runs it: GLib's own
// launcher (gio launch) reads the .desktop file's Exec line and starts the
// user's copy of the sender, which must find and send the results stored
// under the same title, whatever characters the title holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "actions/ResultSenderShortcut.h"
#include "actions/SubmitFile.h"
#include "common/TextRoutines.h"
#include "net/LoopbackServer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFolder.h"
#include "sender/SenderApp.h"
#include "sender/SubmissionWorker.h"
#include "support/ChildEnd.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Each test gets its own temporary home: results, launchers and settings land under folder_, so
// the real desktop stays untouched. The environment belongs to the whole process, so SetUp saves
// the old values before it overwrites them and TearDown puts them back for the tests that follow.
class SenderLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.GetPath();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(name);
      // A variable that was not set is saved as empty text and comes back empty; for the two XDG
      // variables the base directory specification treats empty like unset.
      saved_.emplace_back(name, old ? old : "");
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    std::filesystem::create_directories(home_ + "/Desktop");
    std::string program = VENDULE_SENDER_PROGRAM;
    // The folder is the program's path cut before its last slash: "/b/bin/ResultSender" gives
    // "/b/bin".
    SetResultSenderSourceFolder(program.substr(0, program.rfind('/')));
  }
  void TearDown() override {
    SetResultSenderSourceFolder(std::string());
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

  host::HeadlessHost host_;
  TempFolder folder_{"VenduleLauncher-"};
  std::string home_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SenderLauncherTest, TheLaunchersExecLineSendsTheTitlesResults) {
  const std::string gio = FindProgram("gio");
  ASSERT_FALSE(gio.empty()) << "gio (libglib2.0-bin) is needed";
  loopback::Server server(home_, {});
  ASSERT_TRUE(server.Start());
  const std::string results = PrivateResultsFolder();
  ASSERT_FALSE(results.empty());

  // These characters mean something on the way: quotes, backslashes, $, backquotes and % in an
  // Exec line, the slash and the leading dot in a file name, "/Q" and "/DISCONN" among the
  // sender's options. The smile takes two UTF-16 units.
  const WString hostile[] = {
      u"Unit 1: Basics",
      u"Say \"Hi\" /Q",
      u"a/b\\c",
      u".hidden",
      u"$HOME `id` %f 'x' \\\\",
      u"Module /Questions /DISCONN",
      WString(u'\u6F22', 130),  // 390 bytes of UTF-8
      WString(u"Tab\there\nnew line"),
      u"\U0001F600 smile",
  };
  int n = 0;
  for (const WString& title : hostile) {
    SCOPED_TRACE(title.ToUtf8());
    // The server's log grows over all the titles, so each title's result needs its own test name,
    // Result1 for the first.
    const std::string testName = "Result" + std::to_string(++n);
    const std::string stored = NewSubmitFilePath(results, title, u"Quiz");
    // What is left after the folder and its slash is the bare file name, in bytes; Linux file
    // systems commonly allow 255, which the 390 byte title alone would exceed.
    ASSERT_LE(stored.size() - results.size() - 1, 255u);
    WString body = WString::FromUtf8("<venduletest>\n\t<testname>" + testName + "</testname>\n</venduletest>\n");
    ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(stored), body, WString::FromUtf8(server.Base() + "/in"), 3, false));

    std::vector<std::string> args = SenderTitleArguments(title, results);
    args.push_back("/SUBJECT=Tests");
    args.push_back("/Q");
    const WString name = ResultLauncherName(title, u" Tests");
    bool isNew = false;
    ASSERT_TRUE(CreateResultSenderShortcut(name, args, &isNew));
    // Launchers of earlier titles are still on the desktop, so this also shows that no two titles
    // share a launcher name.
    EXPECT_TRUE(isNew);
    const std::string launcher = home_ + "/Desktop/" + name.ToUtf8() + ".desktop";
    ASSERT_TRUE(Exists(launcher));

    ChildProcess p;
    ChildProcess::Options o;
    o.environment = {"VENDULE_HOST=headless", "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config",
                     "XDG_DATA_HOME=" + home_ + "/data", "PATH=/usr/bin:/bin"};
    o.stdoutFile = home_ + "/gio.out";
    o.stderrFile = home_ + "/gio.err";
    ASSERT_TRUE(p.Start(gio, {"launch", launcher}, o, nullptr));
    ASSERT_TRUE(testsupport::EndsWithin(p, 60000)) << "gio launch did not end within 60 s";
    // Exit code 0 speaks for gio alone; whether the sender worked shows in the stored file and the
    // server's log. The wait lasts at most 3000 times 10 ms, 30 s of sleep.
    ASSERT_EQ(p.ExitCode(), 0);
    // The sender runs on its own once launched: wait for it to take the file.
    for (int i = 0; i < 3000 && Exists(stored); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Exists(stored));
    bool arrived = false;
    // The vanished file is not proof enough, as a result that cannot be sent is renamed and
    // vanishes too. The "&" ends the name, so Result1 would not match a Result10.
    for (const loopback::Record& r : server.Log()) arrived |= r.body.find("TestName=" + testName + "&") == 0;
    EXPECT_TRUE(arrived);
  }
}

// The sender takes the files of exactly the title it was given, by the same
// name rule that stored them.
TEST_F(SenderLauncherTest, StoredFilesMatchByTheNameRule) {
  EXPECT_EQ(FindSubmitFiles(home_, u"Unit 1: Basics"), std::vector<std::string>{});
  // The colon is stored as "_". The second file belongs to a title "Unit 1: Basics 2" and must not
  // match, though its name begins alike.
  std::ofstream(home_ + "/Unit 1_ Basics_Quiz.qzr") << "x";
  std::ofstream(home_ + "/Unit 1_ Basics 2_Quiz.qzr") << "x";
  EXPECT_EQ(FindSubmitFiles(home_, u"Unit 1: Basics"), std::vector<std::string>{"Unit 1_ Basics_Quiz.qzr"});
  // Applying the rule twice changes nothing more, so a title already made into a name still finds
  // its files. The 99 bytes are 33 whole characters of three bytes each.
  EXPECT_EQ(SafeFileNamePart(SafeFileNamePart(WString(u'\u6F22', 130))), SafeFileNamePart(WString(u'\u6F22', 130)));
  EXPECT_EQ(SafeFileNamePart(WString(u'\u6F22', 130)).ToUtf8().size(), 99u);
}

TEST(SenderOptionsExact, OptionWordsInsideValuesSwitchNothing) {
  CSenderApp app;
  // "/Questions" begins with "/Q": a search for option words anywhere in the text would take it
  // for the flag.
  app.ReadOptions({u"/TITLE=Module /Questions", u"/DIR=/tmp/r/", u"/SUBJECT=Results /DISCONN /DEBUG"});
  EXPECT_EQ(app.m_strTitle, u"Module /Questions");
  EXPECT_EQ(app.m_strSubject, u"Results /DISCONN /DEBUG");
  EXPECT_TRUE(app.m_bShowRemoveIcon);
  EXPECT_FALSE(app.m_bDisconn);
  EXPECT_FALSE(app.m_bDebug);
  CSenderApp flags;
  // Flags must match the whole argument, so "/DISCONNX" leaves m_bDisconn off.
  flags.ReadOptions({u"/TITLE=T", u"/DIR=/tmp", u"/Q", u"/DEBUG", u"/DISCONNX"});
  EXPECT_FALSE(flags.m_bShowRemoveIcon);
  EXPECT_TRUE(flags.m_bDebug);
  EXPECT_FALSE(flags.m_bDisconn);
}

}  // namespace
