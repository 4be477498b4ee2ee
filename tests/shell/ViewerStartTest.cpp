// The viewer's application object started on fixture titles with the
// headless host: the first page on screen, page changes, the closing save
// and its restore, titles that do not load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/shell/" + name; }

class ViewerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.IsValid());
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    // The title file is copied so that its saved-state section is known.
    title_ = titles_.GetPath() + "/course.qzt";
    std::ifstream in(Fixture("course.qzt"), std::ios::binary);
    std::ofstream(title_, std::ios::binary) << in.rdbuf();
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  // Starts an application on `path`; answers whether start-up succeeded.
  bool Start(CApp& app, const std::string& path) {
    app.m_programPath = "/opt/vendule/VenduleViewer";
    const bool ok = app.InitInstance({path});
    host_.RunUntilIdle();
    return ok;
  }
  static COLORREF PageColour(int x, int y, host::HeadlessHost& host) {
    CWndPage* page = g_pMainView->GetActivePageWindow();
    auto shot = host.Screenshot(page->GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }
  static WString Value(CApp& app, const char16_t* name) {
    CVariable* var = app.g_TitleData.FindVariableByName(name);
    return var ? var->GetValue() : WString(u"<none>");
  }
  static void Close(CApp& app) {
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
  }

  host::HeadlessHost host_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  std::string title_;
};

TEST_F(ViewerStart, ShowsTheFirstPageInAFrameFittedToIt) {
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  ASSERT_NE(g_pMainView, nullptr);
  ASSERT_NE(g_pMainView->GetCurrentPage(), nullptr);
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  EXPECT_EQ(PageColour(150, 100, host_), RGB(255, 0, 0));
  CMainFrame* frame = app.GetMainFrame();
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame->GetWindowText(), u"Intro");
  RECT view{};
  g_pMainView->GetClientRect(&view);
  EXPECT_GE(view.Width(), 300);
  EXPECT_GE(view.Height(), 200);
  EXPECT_LE(view.Width(), 300 + 8);
  Close(app);
  EXPECT_EQ(g_pMainView, nullptr);
}

TEST_F(ViewerStart, GoesToAnotherPageAndRestoresPersistentVariablesAtTheNextStart) {
  {
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    auto* second = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20));
    ASSERT_NE(second, nullptr);
    app.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"3");
    app.g_TitleData.FindVariableByName(u"Scratch")->SetValue(u"kept only now");
    ASSERT_NE(g_pMainView->GoToPage(second, 0, 0, 1), nullptr);
    host_.RunUntilIdle();
    EXPECT_EQ(g_pMainView->GetCurrentPage(), second);
    EXPECT_EQ(PageColour(150, 100, host_), RGB(0, 0, 255));
    Close(app);
  }
  EXPECT_EQ(AppProfile().GetString(u"SaveState-course.qzt(Intro)", u"VarVisits-Value"), u"0-3");
  EXPECT_EQ(AppProfile().GetString(u"SaveState-course.qzt(Intro)", u"VarScratch-Value"), u"");
  {
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    EXPECT_EQ(Value(app, u"Visits"), u"3");
    EXPECT_EQ(Value(app, u"Scratch"), u"empty");
    Close(app);
  }
}

TEST_F(ViewerStart, NextButtonAndKeysOfTheTitleChangePages) {
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CWndPage* page = g_pMainView->GetActivePageWindow();
  RECT onScreen{};
  page->GetWindowRect(&onScreen);
  host_.Click(POINT{onScreen.left + 240, onScreen.top + 165});
  host_.RunUntilIdle();
  ASSERT_NE(g_pMainView->GetCurrentPage(), nullptr);
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Second");
  EXPECT_EQ(PageColour(20, 20, host_), RGB(0, 0, 255));
  host_.PressKey(VK_LEFT);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  EXPECT_EQ(PageColour(20, 20, host_), RGB(255, 0, 0));
  Close(app);
}

TEST_F(ViewerStart, SavedValuesOfAnyFormRestoreWithoutHarm) {
  struct Case {
    const char16_t* saved;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"0-", u""},
      {u"0-hello=world", u"hello=world"},
      {u"zz", u""},
      {u"9-text", u"text"},
      {u"-5-x", u"-x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WString(c.saved).ToUtf8());
    AppProfile().WriteString(u"SaveState-course.qzt(Intro)", u"VarVisits-Value", c.saved);
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    EXPECT_EQ(Value(app, u"Visits"), c.want);
    Close(app);
  }
}

TEST_F(ViewerStart, StateIsKeptUnderTheTitleActuallyOpened) {
  // Another title file of the same title name keeps its own section.
  const std::string other = titles_.GetPath() + "/other.qzt";
  std::ifstream in(title_, std::ios::binary);
  std::ofstream(other, std::ios::binary) << in.rdbuf();
  AppProfile().WriteString(u"SaveState-course.qzt(Intro)", u"VarVisits-Value", u"0-course");
  AppProfile().WriteString(u"SaveState-other.qzt(Intro)", u"VarVisits-Value", u"0-other");
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  EXPECT_EQ(Value(app, u"Visits"), u"course");
  // Opening the second title while the first runs restores the second's.
  ASSERT_TRUE(app.OpenDocumentFile(WString::FromUtf8(other)));
  host_.RunUntilIdle();
  EXPECT_EQ(Value(app, u"Visits"), u"other");
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  Close(app);
}

TEST_F(ViewerStart, TitlesThatDoNotLoadEndStartUpWithTheLoadersMessage) {
  const std::string garbage = titles_.GetPath() + "/garbage.qzt";
  std::ofstream(garbage) << "this is not a title";
  const std::string cases[] = {titles_.GetPath() + "/missing.qzt", garbage};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    host_.ClearMessageBoxes();
    CApp app;
    EXPECT_FALSE(Start(app, path));
    EXPECT_EQ(app.g_TitleData.m_pRoot, nullptr);
    EXPECT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
  }
}

}  // namespace
