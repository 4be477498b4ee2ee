// The submit action against a real server on loopback: a request the server
// receives, and a failed one kept for the sender with its desktop launcher.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "../net/LoopbackServer.h"
#include "ActionExecutorFakes.h"
#include "ActionsFixture.h"
#include "actions/ActionExecutor.h"
#include "actions/ResultSenderShortcut.h"
#include "actions/ScopedUserFolders.h"
#include "model/AppCommon.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "support/HeadlessWait.h"

namespace {

class SubmitAction : public ActionsTest {
 protected:
  void SetUp() override {
    ActionsTest::SetUp();
    app_.LoadDefaultMessages();
    app_.m_strAppTitle = WString(u"Vendule");
    home_ = folder_.GetPath();
    folders_ = std::make_unique<ScopedUserFolders>(home_);
    std::filesystem::create_directories(home_ + "/server");
    server_ = std::make_unique<loopback::Server>(home_ + "/server", loopback::Server::Options{});
    ASSERT_TRUE(server_->Start());
    pageWindow_.page = page_;
    view_.pageWindow = &pageWindow_;
    Var(7)->SetValue(WString(u"blue & <green>"));
  }
  void TearDown() override {
    server_.reset();
    folders_.reset();
    ActionsTest::TearDown();
  }
  void Submit(const std::string& path) { SubmitTo(server_->Base() + path); }
  void SubmitTo(const std::string& target) {
    CActionItem item;
    item.m_nKind = ACTION_SUBMIT;
    item.m_strTargetString = WString::FromUtf8(target);
    executor_.OnRunAction(new RunActionRecord{std::make_unique<CActionItem>(item), nullptr, nullptr, {}}, &pageWindow_);
  }
  std::string Results() const { return home_ + "/data/Ostrabyte/Vendule/results"; }
  int StoredFiles(const char* extension = ".qzr") const {
    int n = 0;
    if (std::filesystem::exists(Results()))
      for (const auto& e : std::filesystem::directory_iterator(Results())) n += e.path().extension() == extension;
    return n;
  }

  // A request runs off the UI thread while the loop waits for it: allow a slow one.
  host::HeadlessHost host_{[] {
    host::HeadlessHost::Options o;
    o.stallSeconds = 60;
    return o;
  }()};
  CAppCommon app_;
  TempFolder folder_{"SubmitAction-"};
  std::string home_;
  std::unique_ptr<ScopedUserFolders> folders_;
  std::unique_ptr<loopback::Server> server_;
  FakePageWindow pageWindow_;
  FakeView view_;
  CActionExecutor executor_{&view_, &title_};
};

TEST_F(SubmitAction, TheServerReceivesTheVariables) {
  Submit("/status/200");
  auto log = server_->Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_NE(log[0].body.find("V7=blue%20%26%20%3Cgreen%3E"), std::string::npos) << log[0].body;
  ASSERT_FALSE(host_.MessageBoxes().empty());
  EXPECT_EQ(host_.MessageBoxes().back().text, u"Your information has been successfully submitted.");
  EXPECT_EQ(StoredFiles(), 0);
}

// The result is on disk before the request leaves and while it runs off the
// UI thread; it goes once the server took it, and stays when the answer
// never came back.
TEST_F(SubmitAction, StoredBeforeSentAndKeptWhenTheAnswerNeverArrives) {
  int during = -1;
  host_.QueueStep([&] { during = StoredFiles(); });
  Submit("/slow");
  EXPECT_EQ(during, 1);
  EXPECT_EQ(StoredFiles(), 0);
  Submit("/cut");
  auto log = server_->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].status, 0);
  EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables.qzr"));
}

TEST_F(SubmitAction, AFailedSubmissionIsKeptWithoutReplacingAnEarlierOne) {
  Submit("/status/500");
  Submit("/status/500");
  EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables.qzr"));
  EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables_2.qzr"));
  EXPECT_TRUE(std::filesystem::exists(home_ + "/Desktop/Submit Course Variables.desktop"));
  EXPECT_TRUE(std::filesystem::exists(ResultSenderCopyPath()));
  auto boxes = host_.MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text.ToUtf8().rfind("Vendule could not submit your results at this time.", 0), 0u);

  // Without a sender to copy there is no launcher, and no box points at one.
  std::filesystem::remove(home_ + "/pkg/ResultSender");
  std::filesystem::remove(home_ + "/Desktop/Submit Course Variables.desktop");
  Submit("/status/500");
  EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables_3.qzr"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Desktop/Submit Course Variables.desktop"));
  EXPECT_EQ(host_.MessageBoxes().back().text.ToUtf8(), "Your results were kept for later sending in: " + Results());
}

// An address that no retry can make usable is told once with why; the
// results stay stored, and no launcher invites a retry.
TEST_F(SubmitAction, AnAddressNoRetryCuresIsToldOnceAndKeptWithoutALauncher) {
  SubmitTo("http://127.0.0.1:80abc/results");
  auto boxes = host_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            u"The title's submit address cannot be used (its port is no number from 1 to 65535): "
            u"http://127.0.0.1:80abc/results");
  EXPECT_EQ(boxes[1].text.ToUtf8(), "Your results cannot be sent to that address; they were kept in: " + Results());
  EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables.qzr"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Desktop/Submit Course Variables.desktop"));
  EXPECT_TRUE(server_->Log().empty());
}

// Results by mail go to the mail program without a wait: the action is done
// while it still runs, the results wait meanwhile under a name the sender
// does not take, and go once it took the mail; when it fails, the learner is
// told and they stay for the sender, with its launcher.
TEST_F(SubmitAction, AMailIsHandedOverWithoutAWait) {
  ASSERT_EQ(access("/usr/bin/xdg-email", X_OK), 0) << "xdg-utils is needed";
  const std::string bin = home_ + "/bin", release = home_ + "/release";
  std::filesystem::create_directories(bin);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path ? path : "";
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  Var(7)->SetValue(WString(u"line one\r\nline two"));
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    host_.ClearMessageBoxes();
    std::filesystem::remove(release);
    // The stand-in waits for the release for two minutes at most: a test
    // that failed before it leaves no program running.
    std::ofstream(bin + "/xdg-email-hook.sh")
        << "#!/bin/sh\nprintf '%s' \"$1\" > '" << home_ << "/mailto'\nn=0\nwhile [ ! -e '" << release
        << "' ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n + 1)); done\nexit " << code << "\n";
    std::filesystem::permissions(bin + "/xdg-email-hook.sh", std::filesystem::perms::owner_all);
    SubmitTo("mailto:tutor@example.org");
    EXPECT_EQ(StoredFiles(".pending"), 1);
    EXPECT_EQ(StoredFiles(), 0);
    // Handed over, as a started link is opened.
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].text, u"Your information has been successfully submitted.");
    host_.ClearMessageBoxes();
    std::ofstream(release) << "go";
    ASSERT_TRUE(testsupport::WaitFor(host_, [&] { return StoredFiles(".pending") == 0; }))
        << "the end of the mail program never reached the viewer: the results still wait under .pending";
    if (code == 0) {
      EXPECT_EQ(StoredFiles(), 0);
      EXPECT_TRUE(host_.MessageBoxes().empty());
    } else {
      EXPECT_TRUE(std::filesystem::exists(Results() + "/Course_Variables.qzr"));
      EXPECT_TRUE(std::filesystem::exists(home_ + "/Desktop/Submit Course Variables.desktop"));
      auto boxes = host_.MessageBoxes();
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[0].text, u"Send Mail failed to send message.");
      EXPECT_EQ(boxes[1].text.ToUtf8().rfind("Vendule could not submit your results at this time.", 0), 0u);
    }
  }
  // A typed line break reaches the mail, the line going on after it.
  std::ifstream sent(home_ + "/mailto");
  std::string mailto((std::istreambuf_iterator<char>(sent)), std::istreambuf_iterator<char>());
  EXPECT_NE(mailto.find("V7%3Dline%20one%0D%0A%09line%20two"), std::string::npos) << mailto;
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
