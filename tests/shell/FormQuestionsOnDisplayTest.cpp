// Questions answered through form controls on a real display (Xvfb) with the
// GTK host, by the display's own mouse and keyboard (xdotool), without a
// window manager and under one (openbox): radio buttons
// with an attempt limit, check boxes, an entry field whose answer a timer
// action judges while the field keeps the focus, a drop-down, and a ranking
// by three drop-downs that is judged only once every choice has its rank.
// Drop-downs are worked by keyboard: Tab reaches one and a typed letter
// picks the entry it starts.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/QuestionObject.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace {

// The parameter: whether a window manager (openbox) runs on the display.
class FormQuestionsOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {
 protected:
  void SetUp() override {
    host_ = gtktest::OpenGtkHost();
    if (!host_) GTEST_SKIP() << "no display";
    if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
    manager_ = std::make_unique<gtktest::WindowManager>(GetParam());
    if (!manager_->Ready()) GTEST_SKIP() << "the display is not as the case asks";
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
    std::filesystem::copy_file(std::string(VENDULE_FIXTURES) + "/shell/formquestions.qzt",
                               folder_.GetPath() + "/formquestions.qzt");
    app_.m_programPath = folder_.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({folder_.GetPath() + "/formquestions.qzt"}));
    started_ = true;
    // On screen, and the page's windows where the display puts them.
    ASSERT_TRUE(gtktest::PumpUntil(
        *host_, [&] { return Window(641) && Window(641)->IsWindowVisible(); }, 10));
    Settle(500);
    // The display's window of the frame, and where it shows (the caption
    // too where no window manager draws one): clicks are placed from it.
    HWND frame = app_.GetMainFrame()->GetSafeHwnd();
    ASSERT_TRUE(gtktest::PumpUntil(*host_, [&] { return gtktest::DisplayOrigin(*host_, frame).x >= 0; }));
    gtktest::PumpUntil(
        *host_, [] { return false; }, 1);  // placed by a window manager, where one runs
    origin_ = gtktest::DisplayOrigin(*host_, frame);
    const std::string find = "timeout 10 xdotool search --sync --onlyvisible --name '^" +
                             app_.GetMainFrame()->GetWindowText().ToUtf8() + "$' | head -n1";
    std::atomic<bool> found{false};
    std::thread search([&] {
      if (FILE* p = ::popen(find.c_str(), "r")) {
        char line[64];
        if (std::fgets(line, sizeof line, p)) xWindow_ = std::string(line, strcspn(line, "\n"));
        ::pclose(p);
      }
      found = true;
    });
    gtktest::PumpUntil(
        *host_, [&] { return found.load(); }, 20);
    search.join();
    ASSERT_FALSE(xWindow_.empty());
    // Under a window manager the frame is the active window before the
    // learner starts.
    if (GetParam() == gtktest::Manager::kOpenbox) {
      Xdo("windowactivate --sync " + xWindow_);
      Settle(500);
    }
  }
  void TearDown() override {
    if (started_) {
      app_.GetMainFrame()->SendMessage(WM_CLOSE);
      app_.ExitInstance();
      host_->ProcessEvents();
    }
    manager_.reset();
    unsetenv("XDG_CONFIG_HOME");
  }

  CWndObject* Window(int32_t id) {
    CWndPage* page = g_pMainView ? g_pMainView->GetActivePageWindow() : nullptr;
    return page ? page->FindWindowByObjectId(id) : nullptr;
  }
  // Runs the viewer for `ms` milliseconds of real time.
  void Settle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    gtktest::PumpUntil(
        *host_, [&] { return std::chrono::steady_clock::now() >= end; }, 10);
  }
  // Runs xdotool with `arguments` while the viewer runs, then lets the
  // viewer take in what arrived.
  void Xdo(const std::string& arguments) {
    std::atomic<bool> done{false};
    std::thread input([&] {
      (void)std::system(("timeout 10 xdotool " + arguments + " >/dev/null 2>&1").c_str());
      done = true;
    });
    gtktest::PumpUntil(
        *host_, [&] { return done.load(); }, 20);
    input.join();
    Settle(250);
  }
  // A click in the middle of the window of object `id`, `dx` from its left
  // edge when given.
  void Click(int32_t id, int dx = -1) {
    CWndObject* w = Window(id);
    ASSERT_NE(w, nullptr) << id;
    RECT r{};
    w->GetWindowRect(&r);
    const int x = (dx >= 0 ? r.left + dx : (r.left + r.right) / 2) - origin_.x;
    const int y = (r.top + r.bottom) / 2 - origin_.y;
    Xdo("mousemove --window " + xWindow_ + " " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
  }
  // Reaches drop-down `id` from the entry field with Tab, leaving it closed,
  // and picks the entry that starts with `letter` by typing it.
  void Pick(int32_t id, const std::string& letter) {
    const int tabs = id == 641 ? 1 : id == 651 ? 2 : id == 652 ? 3 : 4;
    Click(631);
    std::string keys = "key --delay 60";
    for (int i = 0; i < tabs; ++i) keys += " Tab";
    Xdo(keys);
    ASSERT_TRUE(ui::GetFocus() && (ui::GetFocus() == Window(id) || Window(id)->IsChild(ui::GetFocus()))) << id;
    Xdo("type --delay 60 " + letter);
  }
  std::string Value(const std::string& name) {
    CVariable* v = app_.g_TitleData.FindVariableByName(WString::FromUtf8(name));
    return v ? v->GetValue().ToUtf8() : "<none>";
  }
  CObjQuestion* Question(int32_t id) {
    return dynamic_cast<CObjQuestion*>(app_.g_TitleData.m_pRoot->FindInSubtree(id));
  }

  std::unique_ptr<hostgtk::GtkHost> host_;
  TempFolder folder_{"VenduleFormQuestions-"};
  CApp app_;
  bool started_ = false;
  std::string xWindow_;
  POINT origin_{0, 0};
  std::unique_ptr<gtktest::WindowManager> manager_;
};

TEST_P(FormQuestionsOnDisplay, RadioButtonsJudgeEachClickUntilTheAttemptsAreUsed) {
  Click(611, 8);  // Red: wrong, first attempt
  EXPECT_EQ(Value("Colour"), "Red");
  EXPECT_EQ(Value("Colour_Wrong"), "1");
  Click(612, 8);  // Green: right, second and last attempt
  EXPECT_EQ(Value("Colour"), "Green");
  EXPECT_EQ(Value("Colour_Right"), "1");
  EXPECT_EQ(Question(610)->m_nAttemptsMade, 2);
  Click(611, 8);  // the buttons are off now
  EXPECT_EQ(Value("Colour"), "Green");
  EXPECT_EQ(Value("Colour_Wrong"), "1");
}

TEST_P(FormQuestionsOnDisplay, CheckBoxesAreJudgedOnceEnoughAreTicked) {
  Click(621, 8);  // Two
  EXPECT_EQ(Value("Primes"), "Two");
  EXPECT_EQ(Value("Primes_Right") + Value("Primes_Wrong"), "00");
  Click(622, 8);  // Four: two ticked, and wrong
  EXPECT_EQ(Value("Primes_Wrong"), "1");
  Click(622, 8);  // Four off again
  Click(623, 8);  // Five
  EXPECT_EQ(Value("Primes"), "Two,Five");
  EXPECT_EQ(Value("Primes_Right"), "1");
}

TEST_P(FormQuestionsOnDisplay, ATypedAnswerIsJudgedAnewWhileTheFieldKeepsTheFocus) {
  Click(631);
  Xdo("type --delay 40 Lyon");
  Settle(700);  // the timer action judges it
  EXPECT_EQ(Value("Capital"), "Lyon");
  EXPECT_GE(std::stoi(Value("Capital_Wrong")), 1);
  EXPECT_EQ(Value("Capital_Right"), "0");
  // Typed over without leaving the field: judged again, now right.
  Xdo("key --delay 40 BackSpace BackSpace BackSpace BackSpace");
  Xdo("type --delay 40 Paris");
  Settle(700);
  EXPECT_EQ(Value("Capital"), "Paris");
  EXPECT_EQ(Value("Capital_Right"), "1");
  ASSERT_NE(ui::GetFocus(), nullptr);
  EXPECT_TRUE(Window(631)->IsChild(ui::GetFocus()) || ui::GetFocus() == Window(631));
}

TEST_P(FormQuestionsOnDisplay, ADropDownEntryPickedByKeyboardIsTheAnswer) {
  Pick(641, "O");
  EXPECT_EQ(Value("City"), "Oslo");
  EXPECT_EQ(Value("City_Wrong"), "1");
  Pick(641, "R");
  EXPECT_EQ(Value("City"), "Rome");
  EXPECT_EQ(Value("City_Right"), "1");
}

// Ranks given one by one use no attempt and give no feedback; the ranking is
// judged when the last choice has its rank.
TEST_P(FormQuestionsOnDisplay, ARankingIsJudgedOnlyOnceEveryChoiceHasItsRank) {
  CObjQuestion* sizes = Question(650);
  Pick(651, "2");  // Small
  Pick(652, "1");  // Medium
  EXPECT_EQ(sizes->m_nAttemptsMade, 0);
  EXPECT_EQ(Value("Sizes_Right") + Value("Sizes_Wrong"), "00");
  Pick(653, "3");  // Large: Medium, Small, Large is wrong
  EXPECT_EQ(Value("Sizes"), "Medium,Small,Large");
  EXPECT_EQ(sizes->m_nAttemptsMade, 1);
  EXPECT_EQ(Value("Sizes_Wrong"), "1");
  // Small to 1 takes rank 1 from Medium, which is unranked again: no attempt.
  Pick(651, "1");
  EXPECT_EQ(sizes->m_nAttemptsMade, 1) << Value("Sizes");
}

INSTANTIATE_TEST_SUITE_P(Managers, FormQuestionsOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
