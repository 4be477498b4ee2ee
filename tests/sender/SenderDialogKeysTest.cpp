// ResultSender's two dialogs on a real display (Xvfb) with the GTK host,
// bare and under openbox, by real keys alone (xdotool, sent wherever the
// display's keyboard focus is): the submission dialog opens with the focus
// on Cancel, which Return and Escape press; the completion dialog opens on
// Done, Tab and Shift+Tab go round Done and Remove Icon with a visible focus
// mark, Return presses the focused button and Escape closes it as Done does
// (it has no Cancel), leaving the launchers. Instantiated as "Managers":
// they run alone (cmake/Tests.cmake).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "actions/SubmitFile.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/WindowClass.h"
#include "sender/ResultSenderDlg.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"
#include "sender/SubmitResultsDlg.h"
#include "support/DialogKeys.h"

namespace {

using gtktest::BackTabKey;
using gtktest::DialogKeys;
using gtktest::KeyStep;
using gtktest::TabKey;

class SenderDialogKeys : public ::testing::TestWithParam<gtktest::Manager> {
 protected:
  void SetUp() override {
    if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
    manager_ = std::make_unique<gtktest::WindowManager>(GetParam());
    if (!manager_->Ready()) GTEST_SKIP() << "the display is not as the case asks";
    host_ = gtktest::OpenGtkHost(true);
    if (!host_) GTEST_SKIP() << "no display";
    if (const char* home = getenv("HOME")) oldHome_ = home;
    setenv("HOME", folder_.GetPath().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
    // The mouse lies aside, as a learner's may.
    (void)std::system("xdotool mousemove 0 0 >/dev/null 2>&1");
  }
  void TearDown() override {
    if (!oldHome_.empty()) setenv("HOME", oldHome_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    if (host_) host_->ProcessEvents();
  }
  std::string Launcher() const { return folder_.GetPath() + "/Desktop/Submit Quiz Results.desktop"; }

  std::unique_ptr<gtktest::WindowManager> manager_;
  std::unique_ptr<hostgtk::GtkHost> host_;
  TempFolder folder_{"VenduleSenderKeys-"};
  std::string oldHome_;
};

TEST_P(SenderDialogKeys, TheCompletionDialogIsWorkedByTabReturnAndEscape) {
  ASSERT_EQ(mkdir((folder_.GetPath() + "/Desktop").c_str(), 0700), 0);
  CSenderApp app;
  app.m_strTitle = u"Quiz";
  const UINT done = IDOK, remove = IDC_REMOVE_ICON;
  const struct {
    const char* name;
    std::vector<KeyStep> steps;
    int result;
    std::vector<UINT> focus;  // at the opening and after each step but the last
    bool launcherKept;
  } cases[] = {
      {"Return on Done after a round of Tabs",
       {TabKey(), TabKey(), BackTabKey(), TabKey(), {"key Return", nullptr}},
       IDOK,
       {done, remove, done, remove, done},
       true},
      {"Return on Remove Icon", {TabKey(), {"key Return", nullptr}}, IDOK, {done, remove}, false},
      {"Escape", {{"key Escape", nullptr}}, IDCANCEL, {done}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Launcher()) << "[Desktop Entry]\n";
    DialogKeys keys(*host_, nullptr, c.steps);
    EXPECT_EQ(keys.Run([&] {
      CSubmitResultsDlg dialog(&app, 1);
      return dialog.DoModal();
    }),
              c.result)
        << keys.Failure();
    EXPECT_EQ(keys.FocusOrder(), c.focus);
    EXPECT_TRUE(keys.WithoutFocusMark().empty());
    EXPECT_EQ(access(Launcher().c_str(), F_OK) == 0, c.launcherKept);
  }
}

TEST_P(SenderDialogKeys, TheSubmissionDialogIsCancelledByReturnAndEscape) {
  const std::string dir = folder_.GetPath() + "/results";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    const WString body = u"<venduletest><testname>Quiz</testname><score>80</score></venduletest>";
    ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(dir + "/Quiz_1.qzr"), body, u"http://127.0.0.1:9/x", 3, false));
    CSenderApp app;
    app.m_strTitle = u"Quiz";
    app.m_strDir = WString::FromUtf8(dir);
    DialogKeys keys(*host_, nullptr, {{std::string("key ") + key, nullptr}});
    // The submission lasts until the dialog was cancelled: its Cancel button
    // disabled, as Cancel leaves it.
    struct Watch {
      CResultSenderDlg* shown = nullptr;
      std::atomic<bool> release{false};
    } watch;
    const guint source = g_timeout_add(
        20,
        +[](gpointer p) -> gboolean {
          auto* w = static_cast<Watch*>(p);
          ui::Window* cancel = w->shown && w->shown->GetSafeHwnd() ? w->shown->GetDlgItem(IDCANCEL) : nullptr;
          if (cancel && !cancel->IsWindowEnabled()) w->release = true;
          return G_SOURCE_CONTINUE;
        },
        &watch);
    const int result = keys.Run([&] {
      CResultSenderDlg dialog(&app);
      watch.shown = &dialog;
      dialog.Worker().SetTestSubmitter([&](std::u16string_view) {
        // (Not past the time the keys have: a dialog the keys never reached
        // is ended by the driver, and its worker must end too.)
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!watch.release && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
      });
      const int r = dialog.DoModal();
      watch.shown = nullptr;
      return r;
    });
    g_source_remove(source);
    EXPECT_EQ(result, IDCANCEL) << keys.Failure();
    EXPECT_EQ(keys.FocusOrder(), std::vector<UINT>{IDCANCEL});
    // The stored result stays for a later run.
    EXPECT_EQ(access((dir + "/Quiz_1.qzr").c_str(), F_OK), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, SenderDialogKeys,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
