// The viewer's application object started on fixture titles with the
// headless host: the first page on screen, page changes, the closing save
// and its restore, titles that do not load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../net/LoopbackServer.h"
#include "ContainerWriter.h"
#include "ShellFixture.h"
#include "actions/LmsData.h"
#include "actions/RunActionRecord.h"
#include "actions/SubmitFile.h"
#include "actions/Test.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"
#include "platform/sys/UserAccount.h"
#include "platform/text/Codec.h"
#include "platform/text/ManualClock.h"
#include "platform/text/Numbers.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/Bookmark.h"
#include "shell/EditBookmarksDlg.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/NameDialog.h"
#include "shell/PagePrinting.h"
#include "shell/PreviewWnd.h"
#include "shell/SplashDlg.h"
#include "support/PdfPages.h"

namespace {

// The profile that UnitTitleWritesItsInteractionsOnEveryPageChange leaves, as
// the saved state wrote it with a walk of the whole title on every change.
const char* const kUnitProfile =
    "[SaveState-unit.qzt(Unit Course)]\nPublished=\nPage=110\nVarElapsedTime-Value=4-65\nVar120-Value=34\n"
    "Quest131-InteractionTime=1700000000\nQuest131-Time=43\nQuest201-InteractionTime=9\nQuest201-Time=7\n";

class ViewerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.IsValid());
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    // Stored results and desktop launchers stay inside the test.
    for (const char* name : {"HOME", "XDG_DATA_HOME"})
      if (const char* value = getenv(name)) savedEnv_.emplace_back(name, value);
    setenv("HOME", home_.GetPath().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.GetPath() + "/data").c_str(), 1);
    // The title file is copied so that its saved-state section is known.
    title_ = CopyFixture("course.qzt");
  }
  std::string CopyFixture(const std::string& name) {
    std::string path = titles_.GetPath() + "/" + name;
    std::ifstream in(ShellFixture(name), std::ios::binary);
    std::ofstream(path, std::ios::binary) << in.rdbuf();
    return path;
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    for (const auto& [name, value] : savedEnv_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Replaces the first occurrence of each text in the copied title.
  void EditTitle(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string xml;
    {
      std::ifstream in(title_);
      xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& [from, to] : edits) {
      const size_t at = xml.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      xml.replace(at, from.size(), to);
    }
    std::ofstream(title_, std::ios::trunc) << xml;
  }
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
  TempFolder home_{"VenduleHome-"};
  std::vector<std::pair<std::string, std::string>> savedEnv_;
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

// The title is loaded as the page window's page before its first page: its
// show and hide actions run and then the first page's own show action,
// the first page alone is marked visited, and what shows is the first page.
// With an entry transition on the first page the reveal starts from the
// title's own look (green, the title's colour).
TEST_F(ViewerStart, TitleStartActionsRunAndTheFirstPageIsWhatShows) {
  auto count = [](int id, int parent, const char* on, int variable) {
    return "<action id=\"" + std::to_string(id) + "\" parent=\"" + std::to_string(parent) + "\" on=\"" + on +
           "\"><actionitem actiontaken=\"modifyvariable\" targetvariable=\"" + std::to_string(variable) +
           "\" modvariable=\"add\"><targetstring>1</targetstring></actionitem></action>";
  };
  auto title = [&](const std::string& transition) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">"
           "<titledata titletype=\"standard\"><currentid>100</currentid></titledata><variabledata>"
           "<variable id=\"60\"><name>TitleShows</name><initialvalue>0</initialvalue></variable>"
           "<variable id=\"61\"><name>TitleHides</name><initialvalue>0</initialvalue></variable>"
           "<variable id=\"62\"><name>PageShows</name><initialvalue>0</initialvalue></variable>"
           "</variabledata><objectdata><title id=\"10\"><name>Starts</name><bgcolor>00FF00</bgcolor>"
           "<width>300</width><height>200</height>" +
           count(30, 10, "show", 60) + count(31, 10, "hide", 61) +
           "<page id=\"12\" parent=\"10\" inherit=\"none\"><name>First</name><bgcolor>FF0000</bgcolor>" + transition +
           count(32, 12, "show", 62) + "</page><page id=\"20\" parent=\"10\"><name>Second</name></page>" +
           "</title></objectdata></venduletitle>\n";
  };
  {
    std::ofstream(title_, std::ios::trunc) << title("");
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    CPlate* root = app.g_TitleData.m_pRoot;
    auto* first = static_cast<CPlate*>(root->FindById(12));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_pMainView->GetCurrentPage(), first);
    for (POINT p : {POINT{1, 1}, POINT{150, 100}, POINT{298, 198}})
      EXPECT_EQ(PageColour(p.x, p.y, host_), RGB(255, 0, 0));
    // The first page inherits nothing: the title's actions ran for the
    // title itself, shown and left.
    EXPECT_EQ(Value(app, u"TitleShows"), u"1");
    EXPECT_EQ(Value(app, u"TitleHides"), u"1");
    EXPECT_EQ(Value(app, u"PageShows"), u"1");
    EXPECT_EQ(root->m_nVisitState, 0);
    EXPECT_NE(first->m_nVisitState, 0);
    Close(app);
  }
  {
    std::ofstream(title_, std::ios::trunc)
        << title("<transitionin><transtype>1</transtype><speed>10</speed></transitionin>");
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    ASSERT_NE(g_pMainView->GetActivePageWindow()->GetTransitionType(), 0);
    for (POINT p : {POINT{1, 1}, POINT{150, 100}, POINT{298, 198}})
      EXPECT_EQ(PageColour(p.x, p.y, host_), RGB(0, 255, 0)) << "the title's look as the reveal starts";
    EXPECT_EQ(Value(app, u"TitleShows"), u"1");
    EXPECT_EQ(Value(app, u"TitleHides"), u"1");
    Close(app);
  }
}

// Closing the viewer on a page with exit actions: what they posted to the
// closing view is freed, not left behind (the leak checker of the sanitizer
// build reports it otherwise).
TEST_F(ViewerStart, ClosingOnAPageWithExitActionsLeavesNothingBehind) {
  std::ofstream(title_, std::ios::trunc)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">"
         "<titledata titletype=\"standard\"><currentid>100</currentid></titledata><variabledata>"
         "<variable id=\"60\"><name>Left</name><initialvalue>0</initialvalue></variable></variabledata>"
         "<objectdata><title id=\"10\"><name>Exits</name><width>300</width><height>200</height>"
         "<page id=\"12\" parent=\"10\"><name>First</name>"
         "<action id=\"30\" parent=\"12\" on=\"hide\"><actionitem actiontaken=\"modifyvariable\" "
         "targetvariable=\"60\" modvariable=\"add\"><targetstring>1</targetstring></actionitem></action>"
         "</page></title></objectdata></venduletitle>\n";
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  EXPECT_EQ(Value(app, u"Left"), u"0");
  Close(app);
}

TEST_F(ViewerStart, GoesToAnotherPageAndRestoresPersistentVariablesAtTheNextStart) {
  {
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    auto* second = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20));
    ASSERT_NE(second, nullptr);
    app.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"3");
    app.g_TitleData.FindVariableByName(u"Scratch")->SetValue(u"kept only now");
    ASSERT_NE(g_pMainView->GoToPage(second, {.pushHistory = true}), nullptr);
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
      {u"0-", u""}, {u"0-hello=world", u"hello=world"}, {u"zz", u""}, {u"9-text", u"text"}, {u"-5-x", u"-x"},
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

// A learning-management title writes each test's flags and each question's
// times on every page change, following the tree as it changes (a question
// added after the first change is written from the next on): the profile
// holds, byte for byte, what a walk of the whole title on every change wrote.
TEST_F(ViewerStart, UnitTitleWritesItsInteractionsOnEveryPageChange) {
  ManualClock clock(1700000000);
  SetClock(&clock);
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  const std::string unit = CopyFixture("unit.qzt");
  {
    CApp app;
    ASSERT_TRUE(Start(app, unit));
    CPlate* root = app.g_TitleData.m_pRoot;
    auto* question = dynamic_cast<CObjQuestion*>(root->FindById(131));
    auto* test = dynamic_cast<CTest*>(root->FindById(120));
    ASSERT_TRUE(question && test);
    auto go = [&](int32_t id) {
      ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(root->FindById(id)), {.pushHistory = true}), nullptr);
      host_.RunUntilIdle();
    };
    question->m_nTimeSpent = 42;
    go(111);
    clock.Advance(65000);
    auto* added = new CObjQuestion(&app.g_TitleData, nullptr, u"Added", QTYPE_FILLBLANK);
    root->FindById(130)->AppendChild(added);
    added->m_nTimeSpent = 7;
    added->m_tInteraction = 9;
    test->m_nTestFlags |= TESTFLAG_SUBMITTED;
    go(112);
    question->m_nTimeSpent = 43;
    go(110);
    Close(app);
  }
  std::ifstream in(config_.GetPath() + "/Ostrabyte/Vendule/profile.ini", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, kUnitProfile);
}

// A disconnected run of a learning-management title: the closing save keeps
// the position, unit, test and question entries; the next start asks and
// goes back there on Yes, stays on the first page on No.
TEST_F(ViewerStart, DisconnectedUnitTitleResumesAtTheSavedPageWhenTheLearnerAgrees) {
  const std::string unit = CopyFixture("unit.qzt");
  const char16_t* section = u"SaveState-unit.qzt(Unit Course)";
  std::ofstream(titles_.GetPath() + "/ims_disconn.xml")
      << "<?xml version=\"1.0\"?>\n<disconnectinfo>\n<metadata>\n<cmi>\n<evaluation>\n"
         "<prompt_restore>true</prompt_restore>\n</evaluation>\n</cmi>\n</metadata>\n</disconnectinfo>\n";
  auto startDisconnected = [&](CApp& app) {
    const bool started = Start(app, unit);
    EXPECT_TRUE(app.m_bDisconnected);
    return started;
  };
  {
    CApp app;
    ASSERT_TRUE(startDisconnected(app));
    EXPECT_TRUE(host_.MessageBoxes().empty());  // nothing saved yet: no question
    EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Start");
    CPlate* root = app.g_TitleData.m_pRoot;
    auto* question = dynamic_cast<CObjQuestion*>(root->FindById(131));
    auto* test = dynamic_cast<CTest*>(root->FindById(120));
    ASSERT_TRUE(question && test);
    question->m_nTimeSpent = 42;
    question->m_tInteraction = 5000000000;  // beyond 32 bits
    test->m_nTestFlags |= TESTFLAG_SUBMITTED;
    app.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"2");
    ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(root->FindById(111)), {.pushHistory = true}), nullptr);
    host_.RunUntilIdle();
    Close(app);
  }
  Profile& profile = AppProfile();
  EXPECT_EQ(profile.GetInt(section, u"Page", -1), 111);
  EXPECT_EQ(profile.GetString(section, u"Quest131-Time"), u"42");
  EXPECT_EQ(profile.GetString(section, u"Quest131-InteractionTime"), u"5000000000");
  EXPECT_EQ(profile.GetString(section, u"VarVisits-Value"), u"0-2");
  EXPECT_NE(profile.GetString(section, u"AU1-Time"), u"");
  const WString flags = profile.GetString(section, u"Var120-Value");
  EXPECT_NE(std::stol(flags.ToUtf8()) & TESTFLAG_SUBMITTED, 0);

  struct Case {
    int answer;
    const char16_t* page;
  };
  for (const Case c : {Case{IDYES, u"Middle"}, Case{IDNO, u"Start"}}) {
    SCOPED_TRACE(c.answer);
    host_.ClearMessageBoxes();
    host_.QueueMessageBoxAnswer(c.answer);
    CApp app;
    ASSERT_TRUE(startDisconnected(app));
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_NE(host_.MessageBoxes()[0].text.Find(u"previously been in this lesson"), -1);
    EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, c.page);
    // Either way the variables, tests and questions come back.
    EXPECT_EQ(Value(app, u"Visits"), u"2");
    auto* question = dynamic_cast<CObjQuestion*>(app.g_TitleData.m_pRoot->FindById(131));
    EXPECT_EQ(question->m_nTimeSpent, 42);
    EXPECT_EQ(question->m_tInteraction, 5000000000);
    EXPECT_NE(dynamic_cast<CTest*>(app.g_TitleData.m_pRoot->FindById(120))->m_nTestFlags & TESTFLAG_SUBMITTED, 0u);
    Close(app);
  }
}

TEST_F(ViewerStart, ResumeDataOfAPositionThatIsGoneIsDiscarded) {
  const std::string unit = CopyFixture("unit.qzt");
  const char16_t* section = u"SaveState-unit.qzt(Unit Course)";
  Profile& profile = AppProfile();
  profile.WriteInt(section, u"Page", 999);
  profile.WriteString(section, u"VarVisits-Value", u"0-7");
  profile.WriteString(section, u"Quest131-Time", u"9");
  profile.WriteString(section, u"AU1-Time", u"30");
  std::ofstream(titles_.GetPath() + "/ims_disconn.xml")
      << "<?xml version=\"1.0\"?>\n<disconnectinfo>\n<metadata>\n<cmi>\n<evaluation>\n"
         "<prompt_restore>true</prompt_restore>\n</evaluation>\n</cmi>\n</metadata>\n</disconnectinfo>\n";
  CApp app;
  ASSERT_TRUE(Start(app, unit));
  EXPECT_TRUE(app.m_bDisconnected && app.m_bPromptRestore);
  EXPECT_TRUE(host_.MessageBoxes().empty());
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Start");
  EXPECT_EQ(Value(app, u"Visits"), u"none");
  // The stale entries went; the first page's save wrote fresh ones.
  EXPECT_EQ(profile.GetInt(section, u"Page", -1), 110);
  EXPECT_EQ(profile.GetString(section, u"VarVisits-Value", u"<gone>"), u"<gone>");
  EXPECT_EQ(profile.GetString(section, u"Quest131-Time"), u"0");
  EXPECT_EQ(profile.GetString(section, u"AU1-Time"), u"0");
  Close(app);
}

// Whatever the profile holds for the title, it starts and shows a page.
TEST_F(ViewerStart, GarbageInTheUnitTitlesSectionLoadsSafely) {
  const std::string unit = CopyFixture("unit.qzt");
  const char16_t* section = u"SaveState-unit.qzt(Unit Course)";
  const std::pair<const char16_t*, const char16_t*> entries[] = {
      {u"Page", u"111abc"},
      {u"AU1-Time", u"99999999999999999999999"},
      {u"AU1-Score", u"-2147483649"},
      {u"Quest131-Time", u"--"},
      {u"Quest131-InteractionTime", u"0x7fffffffffffffff"},
      {u"Var120-Value", u"4294967296"},
      {u"VarVisits-Value", u"4-99999999999999999999"},
  };
  for (const auto& [key, value] : entries) AppProfile().WriteString(section, key, value);
  const std::string info = titles_.GetPath() + "/ims_disconn.xml";
  for (bool disconnected : {false, true}) {
    if (disconnected)
      std::ofstream(info)
          << "<disconnectinfo>\n<metadata>\n<cmi>\n<evaluation>\n<prompt_restore>true</prompt_restore>\n"
             "</evaluation>\n</cmi>\n</metadata>\n</disconnectinfo>\n";
    CApp app;
    ASSERT_TRUE(Start(app, unit));
    EXPECT_EQ(app.m_bDisconnected, disconnected);
    ASSERT_NE(g_pMainView->GetCurrentPage(), nullptr);
    Close(app);
  }
}

// Without a title named (and none beside the test program) the open-file
// dialog asks; the chosen title opens, a cancel ends start-up silently.
TEST_F(ViewerStart, WithoutATitleTheOpenDialogAsksForOne) {
  {
    host_.QueueOpenFile(WString::FromUtf8(title_));
    CApp app;
    app.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({}));
    host_.RunUntilIdle();
    ASSERT_EQ(host_.OpenFilePrompts().size(), 1u);
    EXPECT_EQ(host_.OpenFilePrompts()[0].pattern, u"*.qzt");
    EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
    Close(app);
  }
  host_.QueueOpenFileCancel();
  CApp app;
  EXPECT_FALSE(app.InitInstance({}));
  EXPECT_EQ(host_.OpenFilePrompts().size(), 2u);
  EXPECT_TRUE(host_.MessageBoxes().empty());
  app.ExitInstance();
}

// A page larger than the screen: the frame stays inside the work area, the
// view scrolls the page (bars, wheel), and the next page starts at
// its top left corner again.
TEST_F(ViewerStart, PagesLargerThanTheScreenScrollInTheView) {
  EditTitle({{"<width>300</width>", "<width>1600</width>"}, {"<height>200</height>", "<height>1300</height>"}});
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  RECT frame{}, work = host_.WorkArea();
  app.GetMainFrame()->GetWindowRect(&frame);
  EXPECT_LE(frame.Width(), work.Width());
  EXPECT_LE(frame.Height(), work.Height());
  EXPECT_NE(g_pMainView->GetStyle() & WS_VSCROLL, 0u);
  EXPECT_NE(g_pMainView->GetStyle() & WS_HSCROLL, 0u);
  EXPECT_EQ(g_pMainView->GetTotalSize().cx, 1600);

  RECT view{};
  g_pMainView->GetWindowRect(&view);
  host_.Wheel(-120, POINT{view.left + 20, view.top + 20});
  host_.Wheel(-120, POINT{view.left + 20, view.top + 20});
  host_.RunUntilIdle();
  const int scrolled = g_pMainView->GetScrollPosition().y;
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(g_pMainView->GetActivePageWindow()->GetRectInParent().top, -scrolled);
  // The wheel up past the top stops at 0.
  for (int i = 0; i < 5; ++i) host_.Wheel(120, POINT{view.left + 20, view.top + 20});
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetScrollPosition().y, 0);

  g_pMainView->ScrollToPosition(POINT{100, 100});
  ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), {.pushHistory = true}),
            nullptr);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetScrollPosition().x, 0);
  EXPECT_EQ(g_pMainView->GetScrollPosition().y, 0);
  EXPECT_EQ(g_pMainView->GetActivePageWindow()->GetRectInParent().left, 0);
  Close(app);
}

// Page sizes at the ends of 32 bits are kept to what a page can be: the
// viewer shows such a page, fits its frame to the screen and closes.
TEST_F(ViewerStart, PageSizesAtTheEndsOf32BitsAreClamped) {
  const struct {
    const char* width;
    const char* height;
    int cx, cy;
  } cases[] = {{"2147483647", "2147483647", kMaxPageSide, kMaxPageSide},
               {"-2147483648", "-2147483648", -kMaxPageSide, -kMaxPageSide},
               {"-2147483648", "2147483647", -kMaxPageSide, kMaxPageSide}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    title_ = CopyFixture("course.qzt");
    EditTitle({{"<width>300</width>", std::string("<width>") + c.width + "</width>"},
               {"<height>200</height>", std::string("<height>") + c.height + "</height>"}});
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    int32_t w = 0, h = 0;
    g_pMainView->GetCurrentPage()->GetPageSize(&w, &h);
    EXPECT_EQ(w, c.cx);
    EXPECT_EQ(h, c.cy);
    RECT frame{}, work = host_.WorkArea();
    app.GetMainFrame()->GetWindowRect(&frame);
    EXPECT_LE(frame.Width(), work.Width());
    EXPECT_LE(frame.Height(), work.Height());
    g_pMainView->ScrollToPosition(POINT{kMaxPageSide, kMaxPageSide});
    host_.RunUntilIdle();
    Close(app);
  }
}

// The view as the page window's host, apart from the main frame (so that
// nothing but the page window sets its scroll sizes): the view's zoom scales
// the page, a page larger than the view gets scroll sizes of its zoomed size
// from the page window, going to an object scrolls it into view, and the
// next page starts at the top left corner.
TEST_F(ViewerStart, ViewHostsThePageWindowsZoomAndScrolling) {
  EditTitle({{"<width>300</width>", "<width>1600</width>"},
             {"<height>200</height>", "<height>1300</height>"},
             {"<x>200</x><y>150</y>", "<x>1400</x><y>1100</y>"}});
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CPlate* first = static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(12));
  CBaseObject* button = app.g_TitleData.m_pRoot->FindById(13);
  {
    ui::Window frame;
    ASSERT_TRUE(
        frame.CreateEx(0, u"", u"frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 400, 300}, nullptr, 0));
    CKestraView view(false);
    ASSERT_TRUE(view.CreateView(&frame));
    view.SetZoomPercent(150);
    CWndPage* page = view.GoToPage(first, {.force = true});
    ASSERT_NE(page, nullptr);
    host_.RunUntilIdle();
    EXPECT_EQ(page->GetHost(), static_cast<IPageHost*>(&view));
    EXPECT_EQ(page->GetZoomPercent(), 150);
    EXPECT_EQ(view.GetTotalSize().cx, 2400);
    EXPECT_EQ(view.GetTotalSize().cy, 1950);
    EXPECT_EQ(page->GetPageWidth(), 2400);
    EXPECT_NE(view.GetStyle() & WS_VSCROLL, 0u);

    // Going to the button scrolls it into view; the page window follows.
    CWndObject* window = page->FindObjectWindow(button);
    ASSERT_NE(window, nullptr);
    const RECT at = window->GetRectInParent();
    page->GoToObject(button, true, nullptr, false);
    host_.RunUntilIdle();
    const POINT scroll = view.GetScrollPosition();
    EXPECT_EQ(scroll.x, std::min<int>(at.left, view.GetScrollLimit(ui::SB_HORZ)));
    EXPECT_EQ(scroll.y, std::min<int>(at.top, view.GetScrollLimit(ui::SB_VERT)));
    EXPECT_GT(scroll.y, 0);
    EXPECT_EQ(page->GetRectInParent().left, -scroll.x);
    EXPECT_EQ(page->GetRectInParent().top, -scroll.y);

    // The next page: back to the top left corner, still zoomed.
    ASSERT_NE(view.GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), PageChange{}), nullptr);
    host_.RunUntilIdle();
    EXPECT_EQ(view.GetScrollPosition().x, 0);
    EXPECT_EQ(view.GetScrollPosition().y, 0);
    EXPECT_EQ(page->GetRectInParent().top, 0);
    EXPECT_EQ(view.GetTotalSize().cy, 1950);
    view.DestroyWindow();
    frame.DestroyWindow();
  }
  Close(app);
}

// A test that submits results and asks for the learner's name: the name
// dialog proposes the account's name (never the placeholder owner), refuses
// an empty name with a beep and stays open; the confirmed name is the
// learner's. Cancelled, the test's cancel action runs and the name stays
// empty; once known, it is not asked again.
TEST_F(ViewerStart, ATestThatAsksForTheNameTakesItFromTheNameDialog) {
  EditTitle({{"    </title>",
              "      <test id=\"40\" parent=\"10\" resultaction=\"email\" promptforname=\"true\">"
              "<name>Quiz</name><actitemcancel actiontaken=\"goto\" target=\"firstpage\"/>"
              "<page id=\"41\" parent=\"40\"><name>Question</name></page></test>\n    </title>"}});
  struct OwnerName {
    explicit OwnerName(const WString& name) { SetAccountFullNameForTest(&name); }
    ~OwnerName() { SetAccountFullNameForTest(nullptr); }
  };
  auto dialogText = [&](UINT id) {
    const auto loops = host_.ModalLoops();
    ui::Window* dialog = loops.empty() ? nullptr : ui::Window::FromHandle(loops.back().window);
    ui::Window* item = dialog ? dialog->GetDlgItem(id) : nullptr;
    return item ? item->GetWindowText() : WString(u"<none>");
  };
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  auto* quiz = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(41));
  ASSERT_NE(quiz, nullptr);
  {
    // Cancelled: back to the first page without a name.
    OwnerName owner(u"Microsoft");
    WString proposed;
    host_.QueueStep([&] {
      proposed = dialogText(CNameDialog::IDC_NAME);
      host_.PressKey(VK_ESCAPE);
    });
    g_pMainView->GoToPage(quiz, {.pushHistory = true});
    host_.RunUntilIdle();
    EXPECT_EQ(proposed, u"");
    EXPECT_TRUE(app.m_strStudentName.IsEmpty());
    EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  }
  {
    OwnerName owner(u"Pat Learner");
    WString proposed, prompt;
    host_.QueueStep([&] {
      proposed = dialogText(CNameDialog::IDC_NAME);
      prompt = dialogText(CNameDialog::IDC_PROMPT);
      host_.PressKey(VK_DELETE);  // the whole proposal is selected
      host_.PressKey(VK_RETURN);
    });
    host_.QueueStep([&] {
      host_.TypeText(u"Kim Nov\u00e1k");
      host_.PressKey(VK_RETURN);
    });
    const size_t beeps = host_.Beeps().size();
    g_pMainView->GoToPage(quiz, {.pushHistory = true});
    host_.RunUntilIdle();
    EXPECT_EQ(proposed, u"Pat Learner");
    EXPECT_EQ(prompt.Left(20), u"Enter your name in t");
    ASSERT_EQ(host_.Beeps().size(), beeps + 1);
    EXPECT_EQ(host_.Beeps().back(), UINT(MB_ICONERROR));
    EXPECT_EQ(app.m_strStudentName, u"Kim Nov\u00e1k");
    EXPECT_EQ(g_pMainView->GetCurrentPage(), quiz);
    EXPECT_TRUE(g_pMainView->GetActivePageWindow()->IsWindowVisible());
  }
  // Known now: no dialog the next time.
  const size_t dialogs = host_.ModalLoops().size();
  g_pMainView->GoToPage(dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(12)), {.pushHistory = true});
  g_pMainView->GoToPage(quiz, {.pushHistory = true});
  host_.RunUntilIdle();
  EXPECT_EQ(host_.ModalLoops().size(), dialogs);
  EXPECT_EQ(g_pMainView->GetCurrentPage(), quiz);
  Close(app);
}

// A record that waits in the queue (a contents choice, a timed action) runs
// in the loop of a dialog that a page load waits on (the test's name
// dialog, the message box of a broken background picture) and loads
// another page, at once or by its entry transition: that later change
// stands, the page that waited is not built over it.
TEST_F(ViewerStart, APageLoadedWhileALoadWaitsOnADialogStandsOverIt) {
  EditTitle({{"  <variabledata>",
              "  <resourcedata><resource id=\"5\" resourcetype=\"image\"><name>Broken</name>"
              "<relativelink>pictures/broken.bmp</relativelink></resource></resourcedata>\n  <variabledata>"},
             {"    </title>",
              "      <test id=\"40\" parent=\"10\" resultaction=\"email\" promptforname=\"true\">"
              "<name>Quiz</name><page id=\"41\" parent=\"40\"><name>Question</name>"
              "<button id=\"42\" parent=\"41\"><name>Answer</name>"
              "<possize><point><x>10</x><y>10</y></point><size><cx>80</cx><cy>30</cy></size></possize></button>"
              "</page></test>\n"
              "      <page id=\"50\" parent=\"10\" bgimage=\"5\"><name>Pictured</name>"
              "<button id=\"52\" parent=\"50\"><name>Look</name>"
              "<possize><point><x>10</x><y>10</y></point><size><cx>80</cx><cy>30</cy></size></possize></button>"
              "</page>\n"
              "      <page id=\"60\" parent=\"10\"><name>Broken picture</name>"
              "<image id=\"61\" parent=\"60\" resource=\"5\"><name>Broken</name>"
              "<possize><point><x>10</x><y>10</y></point><size><cx>80</cx><cy>30</cy></size></possize></image>"
              "<button id=\"62\" parent=\"60\"><name>After</name>"
              "<possize><point><x>100</x><y>10</y></point><size><cx>80</cx><cy>30</cy></size></possize></button>"
              "</page>\n"
              "      <page id=\"70\" parent=\"10\"><name>Revealed</name><bgcolor>00FF00</bgcolor>"
              "<transitionin><transtype>1</transtype><speed>10</speed></transitionin></page>\n    </title>"}});
  // The page's picture: made by ImageMagick, cut short in a copy.
  const std::string pictures = titles_.GetPath() + "/pictures";
  ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
  ASSERT_TRUE(loopback::RunTool(
      "convert", {"-size", "300x200", "xc:green", "-type", "TrueColor", "BMP3:" + pictures + "/whole.bmp"}));
  {
    std::ifstream in(pictures + "/whole.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 20u);
    std::ofstream(pictures + "/broken.bmp", std::ios::binary) << bytes.substr(0, 20);
  }
  struct Case {
    const char* name;
    int32_t waitingPage;
    int32_t itsObject;
    bool asksName;
    int32_t loaded;  // the page the record goes to
    COLORREF colour;
  };
  const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
  for (const Case& c : {Case{"the name dialog", 41, 42, true, 20, blue},
                        Case{"a broken picture's message box", 50, 52, false, 20, blue},
                        Case{"a broken picture's message box, then an entry transition", 50, 52, false, 70, green},
                        Case{"an image object's broken picture", 60, 62, false, 20, blue}}) {
    SCOPED_TRACE(c.name);
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    CPlate* root = app.g_TitleData.m_pRoot;
    auto* waiting = dynamic_cast<CPlate*>(root->FindById(c.waitingPage));
    auto* loaded = dynamic_cast<CPlate*>(root->FindById(c.loaded));
    ASSERT_TRUE(waiting && loaded);
    CWndPage* pageWindow = g_pMainView->GetActivePageWindow();
    ASSERT_NE(pageWindow, nullptr);
    // Posted as the contents posts a learner's choice; its turn comes in
    // the dialog's loop.
    auto record = std::make_unique<RunActionRecord>();
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = ACTION_GOTO;
    record->thenItem->m_nTarget = TARGET_CHAPSECTPAGE;
    record->thenItem->m_pTargetObject = loaded;
    ASSERT_TRUE(PostRunAction(g_pMainView, std::move(record), pageWindow));
    // The page the window shows or reveals while the dialog is up.
    CPlate* shownMeanwhile = nullptr;
    auto showing = [&] {
      CWndPage* w = g_pMainView->GetActivePageWindow();
      return w->GetLoadState() == PageLoadState::Transition ? w->GetPendingPage() : w->GetPage();
    };
    if (c.asksName) {
      host_.QueueStep([&] {
        shownMeanwhile = showing();
        host_.PressKey(VK_DELETE);
        host_.TypeText(u"Kim");
        host_.PressKey(VK_RETURN);
      });
    } else {
      host_.QueueMessageBox(IDOK, 50, [&] {
        shownMeanwhile = showing();
        return true;
      });
    }
    g_pMainView->GoToPage(waiting, {.pushHistory = true});
    host_.RunUntilIdle();
    host_.Advance(2000);  // an entry transition runs to its end
    host_.RunUntilIdle();
    ASSERT_EQ(shownMeanwhile, loaded) << "the waiting record did not run in the dialog's loop";
    EXPECT_EQ(g_pMainView->GetCurrentPage(), loaded);
    CWndPage* shown = g_pMainView->GetActivePageWindow();
    EXPECT_EQ(shown->GetLoadState(), PageLoadState::Shown);
    EXPECT_EQ(shown->FindWindowByObjectId(c.itsObject), nullptr) << "the page that waited was built over it";
    EXPECT_EQ(PageColour(150, 100, host_), c.colour);
    if (c.asksName) {
      EXPECT_EQ(app.m_strStudentName, u"Kim");
    }
    Close(app);
    // The quit that the closed frame posted ends no loop of the next case.
    MSG quit;
    while (ui::PeekMessage(&quit)) {
    }
  }
}

// Packaged media written out for the players: into the private folder under
// a fresh name with a plain extension; the resource names the file only when
// it was written.
TEST_F(ViewerStart, EmbeddedMediaGoToFreshFilesOfThePrivateFolder) {
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  const std::string bytes = "media bytes";
  auto send = [&](CRes& res) {
    res.m_nUncompressedLength = uint32_t(bytes.size());
    return frame->WriteEmbeddedData(reinterpret_cast<const uint8_t*>(bytes.data()), &res);
  };
  CRes clip, again, hostile;
  clip.m_strRelativeLink = u"media\\clip.mp3";
  again.m_strRelativeLink = u"other\\clip.mp3";
  hostile.m_strRelativeLink = u"x.\\..\\..\\evil";
  ASSERT_TRUE(send(clip));
  ASSERT_TRUE(send(again));
  ASSERT_TRUE(send(hostile));
  const std::string folder = app.GetExtractFolder();
  for (CRes* res : {&clip, &again, &hostile}) {
    const std::string path = res->m_strFullPath.ToUtf8();
    EXPECT_EQ(path.rfind(folder + "/QZT", 0), 0u) << path;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
  }
  EXPECT_NE(clip.m_strFullPath, again.m_strFullPath);
  EXPECT_EQ(clip.m_strFullPath.Right(4), u".mp3");
  EXPECT_EQ(hostile.m_strFullPath.Right(4), u".tmp");
  // A file that cannot be written leaves the resource as it was.
  for (CRes* res : {&clip, &again, &hostile}) ASSERT_EQ(::unlink(res->m_strFullPath.ToUtf8().c_str()), 0);
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  CRes lost;
  lost.m_strFullPath = u"C:\\title\\song.mp3";
  EXPECT_FALSE(send(lost));
  EXPECT_EQ(lost.m_strFullPath, u"C:\\title\\song.mp3");
  Close(app);
}

// The frame's commands: About and the bookmarks popup behind the system
// menu's own items (once, whatever the number of titles opened), enabled at
// idle time; Ctrl+O opens another title through the open-file dialog.
TEST_F(ViewerStart, SystemMenuCarriesAboutAndBookmarksAndCtrlOOpensATitle) {
  const std::string unit = CopyFixture("unit.qzt");
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  ui::Menu* system = ui::GetSystemMenu(frame);
  ASSERT_NE(system, nullptr);
  const int own = frame->GetSysMenuItems();
  ASSERT_EQ(system->GetMenuItemCount(), own + 3);
  EXPECT_EQ(system->GetMenuItemID(own), 57664u);
  EXPECT_EQ(system->Items()[own + 2].popup, frame->GetBookmarksMenu());
  ASSERT_EQ(frame->GetBookmarksMenu()->GetMenuItemCount(), 1);
  EXPECT_EQ(frame->GetBookmarksMenu()->Items()[0].text, u"Add Bookmark");
  ui::RunIdle(0);
  EXPECT_EQ(frame->GetBookmarksMenu()->Items()[0].flags & ui::MF_GRAYED, 0u);

  host_.QueueOpenFile(WString::FromUtf8(unit));
  host_.KeyDown(VK_CONTROL);
  host_.PressKey('O');
  host_.KeyUp(VK_CONTROL);
  host_.RunUntilIdle();
  ASSERT_EQ(host_.OpenFilePrompts().size(), 1u);
  EXPECT_EQ(app.g_TitleData.m_pRoot->m_strName, u"Unit Course");
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Start");
  EXPECT_EQ(frame->GetWindowText(), u"Unit Course");
  EXPECT_EQ(system->GetMenuItemCount(), own + 3);
  Close(app);
}

// After Ctrl+O opens an empty file (refused, OK on the message) nothing
// has the focus, so keys come as system keys: Ctrl+O and Ctrl+N still work,
// and the caption no longer names the title that was closed.
TEST_F(ViewerStart, CtrlOAndCtrlNStillWorkAfterAFailedOpen) {
  const std::string empty = titles_.GetPath() + "/empty.qzt";
  std::ofstream(empty).flush();
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  const WString name = frame->GetWindowText();
  host_.QueueOpenFile(WString::FromUtf8(empty));
  host_.KeyDown(VK_CONTROL);
  host_.PressKey('O');
  host_.KeyUp(VK_CONTROL);
  host_.RunUntilIdle();
  ASSERT_EQ(host_.OpenFilePrompts().size(), 1u);
  EXPECT_FALSE(host_.MessageBoxes().empty());
  EXPECT_EQ(app.g_TitleData.m_pRoot, nullptr);
  EXPECT_NE(frame->GetWindowText(), name);
  EXPECT_EQ(frame->GetWindowText(), app.m_strAppTitle);

  host_.QueueOpenFileCancel();
  host_.KeyDown(VK_CONTROL);
  host_.PressKey('O');
  host_.KeyUp(VK_CONTROL);
  host_.RunUntilIdle();
  EXPECT_EQ(host_.OpenFilePrompts().size(), 2u);
  // Ctrl+N: the one title of the program's folder, none here: the dialog.
  host_.QueueOpenFile(WString::FromUtf8(title_));
  host_.KeyDown(VK_CONTROL);
  host_.PressKey('N');
  host_.KeyUp(VK_CONTROL);
  host_.RunUntilIdle();
  EXPECT_EQ(host_.OpenFilePrompts().size(), 3u);
  ASSERT_NE(app.g_TitleData.m_pRoot, nullptr);
  EXPECT_EQ(frame->GetWindowText(), name);
  Close(app);
}

// A title that starts in full-screen mode: the frame stays hidden, the view
// fills the screen in the title's colour around the centred page, and
// Alt+F4 closes the program with the view back in the frame.
TEST_F(ViewerStart, FullScreenTitleFillsTheScreenAndAltF4Closes) {
  EditTitle({{"<titledata ", "<titledata publishcdfullscreen=\"true\" "},
             {"<bgcolor>FF0000</bgcolor>", "<bgcolor>00FF00</bgcolor>"}});  // the title's
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(app.g_bFullScreenMode, 1);
  ASSERT_NE(frame->GetFullScreenWnd(), nullptr);
  EXPECT_EQ(g_pMainView->GetParent(), static_cast<ui::Window*>(frame->GetFullScreenWnd()));
  const RECT screen = host_.ScreenRect();
  RECT view{};
  g_pMainView->GetWindowRect(&view);
  EXPECT_EQ(view, screen);
  auto shot = host_.Screenshot();
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(screen.right / 2, screen.bottom / 2)), RGB(255, 0, 0));
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(10, 10)), RGB(0, 255, 0));

  host_.KeyDown(VK_MENU);
  host_.PressKey(VK_F4);
  host_.KeyUp(VK_MENU);
  host_.RunUntilIdle();
  EXPECT_FALSE(frame->IsWindow());
  EXPECT_EQ(app.g_bFullScreenMode, 0);
  EXPECT_EQ(frame->GetFullScreenWnd(), nullptr);
  app.ExitInstance();
}

// Lookups and visibility through the main view: the button's window is
// found on the page window, toggling hides and shows it again, and objects
// without a window or of other kinds are left alone.
TEST_F(ViewerStart, ViewFindsAndTogglesObjectWindows) {
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CBaseObject* button = app.g_TitleData.m_pRoot->FindById(13);
  CWndPage* found = nullptr;
  CWndObject* window = g_pMainView->FindObjectWindow(button, &found);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(found, g_pMainView->GetActivePageWindow());
  g_pMainView->ShowObject(button, 1, 0);
  host_.RunUntilIdle();
  EXPECT_FALSE(window->IsWindowVisible());
  g_pMainView->ShowObject(button, 1, 0);
  host_.RunUntilIdle();
  EXPECT_TRUE(window->IsWindowVisible());
  // A page, an object of another page and none: nothing happens.
  g_pMainView->ShowObject(app.g_TitleData.m_pRoot->FindById(20), 0, 0);
  g_pMainView->ShowObject(app.g_TitleData.m_pRoot->FindById(21), 0, 0);
  g_pMainView->ShowObject(nullptr, 1, 1);
  g_pMainView->PlayObject(button, 1, 0, 0);
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_EQ(g_pMainView->FindObjectWindow(app.g_TitleData.m_pRoot->FindById(21)), nullptr);
  Close(app);
}

// Intro and outro pictures beside the program: the intro shows for three
// seconds at start; at close the frame hides, the outro shows, and the state
// is saved and the program ends when it goes. An outro that cannot be read
// is reported and the program closes at once rather than waiting on an
// empty window.
TEST_F(ViewerStart, IntroAndOutroPicturesFrameTheRun) {
  const std::string folder = titles_.GetPath();
  std::ofstream(folder + "/intro.bmp", std::ios::binary) << TinyBmp();
  std::ofstream(folder + "/outro.bmp", std::ios::binary) << TinyBmp();
  {
    CApp app;
    app.m_programPath = folder + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({title_}));
    host_.RunUntilIdle();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame->GetPictureDlg(), nullptr);
    EXPECT_TRUE(frame->GetPictureDlg()->IsWindowVisible());
    RECT picture{};
    frame->GetPictureDlg()->GetWindowRect(&picture);
    EXPECT_EQ(picture.Width(), 2);
    host_.Advance(3000);
    EXPECT_EQ(frame->GetPictureDlg(), nullptr);

    app.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"5");
    frame->SendMessage(WM_CLOSE);
    frame->SendMessage(WM_CLOSE);  // a second close while the outro shows
    host_.RunUntilIdle();
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->IsClosePending());
    ASSERT_NE(frame->GetPictureDlg(), nullptr);
    frame->GetPictureDlg()->GetWindowRect(&picture);
    host_.Click(POINT{picture.left, picture.top});  // a click ends it early
    host_.RunUntilIdle();
    EXPECT_FALSE(frame->IsWindow());
    app.ExitInstance();
  }
  EXPECT_EQ(AppProfile().GetString(u"SaveState-course.qzt(Intro)", u"VarVisits-Value"), u"0-5");

  std::ofstream(folder + "/outro.bmp", std::ios::trunc) << "not a picture";
  ::unlink((folder + "/intro.bmp").c_str());
  host_.ClearMessageBoxes();
  CApp app;
  app.m_programPath = folder + "/VenduleViewer";
  ASSERT_TRUE(app.InitInstance({title_}));
  host_.RunUntilIdle();
  EXPECT_EQ(app.GetMainFrame()->GetPictureDlg(), nullptr);
  app.GetMainFrame()->SendMessage(WM_CLOSE);
  host_.RunUntilIdle();
  EXPECT_FALSE(app.GetMainFrame()->IsWindow());
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, u"Error creating splash bitmap");
  app.ExitInstance();
}

// Bookmarks: added from the system menu, kept in the title's profile
// section across a restart, chosen to go back; a random test's page is
// bookmarked as the test's first page under the test's name; pages that are
// gone are skipped and stale entries behind the list are removed.
TEST_F(ViewerStart, BookmarksAreAddedKeptAcrossARestartAndGoneTo) {
  EditTitle({{"    </title>",
              "      <test id=\"40\" parent=\"10\"><name>Quiz</name><numberrandomquestions>1</numberrandomquestions>"
              "<page id=\"41\" parent=\"40\"><name>Q1</name></page>"
              "<page id=\"42\" parent=\"40\"><name>Q2</name></page></test>\n    </title>"}});
  const std::u16string section = u"Bookmarks-course.qzt(Intro)";
  Profile& profile = AppProfile();
  // Left by an earlier run: entries 1 and 2 are stale, 3 ends the stale run.
  profile.WriteInt(section, u"TotalNum", 1);
  profile.WriteString(section, u"Bookmark0-Name", u"Gone and back");
  profile.WriteString(section, u"Bookmark0-Page", u"999:20");
  for (int i : {1, 2, 4}) {
    profile.WriteString(section, WString::Format(u"Bookmark%d-Name", i).view(), u"old");
    profile.WriteString(section, WString::Format(u"Bookmark%d-Page", i).view(), u"12");
  }
  auto names = [](CMainFrame* frame) {
    std::vector<WString> out;
    for (const auto& item : frame->GetBookmarksMenu()->Items()) out.push_back(item.text);
    return out;
  };
  {
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    CMainFrame* frame = app.GetMainFrame();
    EXPECT_EQ(names(frame), (std::vector<WString>{u"Add Bookmark", u"Edit Bookmarks...", u"", u"Gone and back"}));
    frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kAddBookmark, 0);
    g_pMainView->GoToPage(dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(42)), {.pushHistory = true});
    host_.RunUntilIdle();
    frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kAddBookmark, 0);
    EXPECT_EQ(names(frame),
              (std::vector<WString>{u"Add Bookmark", u"Edit Bookmarks...", u"", u"Gone and back", u"First", u"Quiz"}));
    Close(app);
  }
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 3);
  EXPECT_EQ(profile.GetString(section, u"Bookmark0-Page"), u"20");
  EXPECT_EQ(profile.GetString(section, u"Bookmark1-Page"), u"12");
  // The test's first page as drawn then.
  const WString drawn = profile.GetString(section, u"Bookmark2-Page");
  EXPECT_TRUE(drawn == u"41" || drawn == u"42") << drawn.ToUtf8();
  EXPECT_EQ(profile.GetString(section, u"Bookmark4-Page", u"<none>"), u"12");
  EXPECT_EQ(profile.GetString(section, u"Bookmark3-Page", u"<none>"), u"<none>");

  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  ASSERT_EQ(frame->GetBookmarks().size(), 3u);
  frame->SendMessage(WM_COMMAND, CMainFrame::kFirstBookmark, 0);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Second");
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kFirstBookmark + 7, 0);  // no such bookmark
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Second");
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kFirstBookmark + 2, 0);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_nId, ParseInt32(drawn.view()));
  Close(app);
}

// Damaged bookmark sections load as far as they make sense: a count far
// beyond the entries is believed only as far as the menu routes (199), page
// lists with garbage keep the ids that name pages, and nothing is lost when
// the learner adds one more.
TEST_F(ViewerStart, DamagedBookmarkSectionsLoadSafely) {
  const std::u16string section = u"Bookmarks-course.qzt(Intro)";
  Profile& profile = AppProfile();
  profile.WriteInt(section, u"TotalNum", 2147483647);
  const std::pair<const char16_t*, std::vector<int32_t>> pages[] = {
      {u"12:abc:20", {12, 20}},           {u":12", {12}}, {u"12:", {12}}, {u"-12:x", {}},
      {u"99999999999999999999:20", {20}}, {u"13", {}},    {u"", {}},      {u"20:12:20:12", {20, 12, 20, 12}},
  };
  for (size_t i = 0; i < std::size(pages); ++i)
    profile.WriteString(section, WString::Format(u"Bookmark%d-Page", int(i)).view(), pages[i].first);
  profile.WriteString(section, u"Bookmark0-Name", std::u16string(100000, u'n'));
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  const auto& bookmarks = frame->GetBookmarks();
  ASSERT_EQ(bookmarks.size(), 199u);
  for (size_t i = 0; i < std::size(pages); ++i) {
    std::vector<int32_t> ids;
    for (CPlate* page : bookmarks[i]->m_arrPages) ids.push_back(page->m_nId);
    EXPECT_EQ(ids, pages[i].second) << i;
  }
  EXPECT_EQ(bookmarks[1]->m_strName, u"Bookmark");
  EXPECT_EQ(bookmarks[0]->m_strName.GetLength(), 100000);
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kFirstBookmark + 5, 0);  // names no page: nothing happens
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_nId, 12);
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kAddBookmark, 0);
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 200);
  EXPECT_EQ(frame->GetBookmarks().size(), 200u);
  EXPECT_EQ(frame->GetBookmarks().back()->m_strName, u"First");
  Close(app);
}

// Ten thousand bookmarks: all are read, a new one is added behind them and
// kept across a restart, and removing some in the dialog leaves exactly the
// others in the section.
TEST_F(ViewerStart, TenThousandBookmarksAreKeptAndRemoved) {
  const std::u16string section = u"Bookmarks-course.qzt(Intro)";
  Profile& profile = AppProfile();
  {
    Profile::Batch batch(profile);
    profile.WriteInt(section, u"TotalNum", 10000);
    for (int i = 0; i < 10000; ++i) {
      profile.WriteString(section, WString::Format(u"Bookmark%d-Name", i).view(), WString::Format(u"B%d", i).view());
      profile.WriteString(section, WString::Format(u"Bookmark%d-Page", i).view(), i % 2 ? u"20" : u"12");
    }
  }
  {
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_EQ(frame->GetBookmarks().size(), 10000u);
    EXPECT_EQ(frame->GetBookmarks()[9999]->m_strName, u"B9999");
    frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kAddBookmark, 0);
    Close(app);
    // The first run's quit message ends with it.
    MSG left{};
    while (ui::PeekMessage(&left, ui::PM_REMOVE)) {
    }
  }
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 10001);
  EXPECT_EQ(profile.GetString(section, u"Bookmark10000-Name"), u"First");
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  ASSERT_EQ(frame->GetBookmarks().size(), 10001u);
  host_.QueueStep([&] {
    ui::Window* dialog = ui::Window::FromHandle(host_.ModalLoops().back().window);
    auto* list = static_cast<ui::ListBox*>(dialog->GetDlgItem(CEditBookmarksDlg::IDC_LIST));
    // The first and the two last go.
    for (int index : {10000, 9999, 0}) {
      list->SendMessage(LB_SETCURSEL, WPARAM(index), 0);
      dialog->SendMessage(WM_COMMAND, CEditBookmarksDlg::IDC_DELETE, 0);
    }
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
  });
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kEditBookmarks, 0);
  ASSERT_EQ(frame->GetBookmarks().size(), 9998u);
  EXPECT_EQ(frame->GetBookmarks()[0]->m_strName, u"B1");
  EXPECT_EQ(frame->GetBookmarks().back()->m_strName, u"B9998");
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 9998);
  // Two values per bookmark and the count: the stale entries behind went.
  EXPECT_EQ(profile.EntryCount(section), 2u * 9998 + 1);
  Close(app);
}

// The edit dialog driven by clicks: OK stays disabled until something
// changed; two of five bookmarks deleted, one moved up, one renamed (an
// empty name is refused with a beep), one dragged to the top; OK saves the
// list as shown and removes the entries behind it.
TEST_F(ViewerStart, BookmarksAreEditedInTheirDialog) {
  const std::u16string section = u"Bookmarks-course.qzt(Intro)";
  Profile& profile = AppProfile();
  profile.WriteInt(section, u"TotalNum", 5);
  for (int i = 0; i < 5; ++i) {
    profile.WriteString(section, WString::Format(u"Bookmark%d-Name", i).view(), WString::Format(u"B%d", i).view());
    profile.WriteString(section, WString::Format(u"Bookmark%d-Page", i).view(), i % 2 ? u"20" : u"12");
  }
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  CMainFrame* frame = app.GetMainFrame();
  ui::Window* dialog = nullptr;
  auto item = [&](UINT id) { return dialog->GetDlgItem(id); };
  auto click = [&](UINT id) {
    RECT r{};
    item(id)->GetWindowRect(&r);
    host_.Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  auto row = [&](int index) {
    auto* list = static_cast<ui::ListBox*>(item(CEditBookmarksDlg::IDC_LIST));
    POINT p{8, index * list->GetItemHeight() + list->GetItemHeight() / 2};
    list->ClientToScreen(&p);
    return p;
  };
  auto names = [&] {
    std::vector<WString> out;
    for (const auto& entry : static_cast<ui::ListBox*>(item(CEditBookmarksDlg::IDC_LIST))->Items())
      out.push_back(WString(entry.text));
    return out;
  };
  bool okAtStart = true, okAfterDelete = false;
  std::vector<WString> afterMoves;
  const size_t beeps = host_.Beeps().size();
  host_.QueueStep([&] {
    dialog = ui::Window::FromHandle(host_.ModalLoops().back().window);
    okAtStart = item(IDOK)->IsWindowEnabled();
    host_.Click(row(1));
    click(CEditBookmarksDlg::IDC_DELETE);  // B1
    host_.Click(row(2));
    click(CEditBookmarksDlg::IDC_DELETE);  // B3
    host_.Click(row(2));
    click(CEditBookmarksDlg::IDC_MOVE_UP);  // B4 above B2
    host_.Click(row(0));
    click(CEditBookmarksDlg::IDC_RENAME);
  });
  host_.QueueStep([&] {
    okAfterDelete = item(IDOK)->IsWindowEnabled();
    afterMoves = names();
    host_.PressKey(VK_DELETE);
    host_.PressKey(VK_RETURN);  // empty: refused
  });
  host_.QueueStep([&] {
    host_.TypeText(u"Start");
    host_.PressKey(VK_RETURN);
  });
  host_.QueueStep([&] {
    // B2 dragged to the top.
    host_.MouseDown(row(2));
    host_.MouseMove(row(0));
    host_.MouseUp(row(0));
  });
  host_.QueueStep([&] { click(IDOK); });
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kEditBookmarks, 0);
  host_.RunUntilIdle();
  EXPECT_FALSE(okAtStart);
  EXPECT_TRUE(okAfterDelete);
  EXPECT_EQ(afterMoves, (std::vector<WString>{u"B0", u"B4", u"B2"}));
  EXPECT_EQ(host_.Beeps().size(), beeps + 1);
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 3);
  EXPECT_EQ(profile.GetString(section, u"Bookmark0-Name"), u"B2");
  EXPECT_EQ(profile.GetString(section, u"Bookmark1-Name"), u"Start");
  EXPECT_EQ(profile.GetString(section, u"Bookmark2-Name"), u"B4");
  EXPECT_EQ(profile.GetString(section, u"Bookmark2-Page"), u"12");
  EXPECT_EQ(profile.GetString(section, u"Bookmark3-Page", u"<none>"), u"<none>");
  EXPECT_EQ(profile.GetString(section, u"Bookmark4-Name", u"<none>"), u"<none>");
  ASSERT_EQ(frame->GetBookmarks().size(), 3u);
  EXPECT_EQ(frame->GetBookmarksMenu()->Items().back().text, u"B4");

  // Cancel leaves everything as it was.
  host_.QueueStep([&] {
    dialog = ui::Window::FromHandle(host_.ModalLoops().back().window);
    host_.Click(row(0));
    click(CEditBookmarksDlg::IDC_DELETE);
    click(IDCANCEL);
  });
  frame->SendMessage(WM_SYSCOMMAND, CMainFrame::kEditBookmarks, 0);
  host_.RunUntilIdle();
  EXPECT_EQ(frame->GetBookmarks().size(), 3u);
  EXPECT_EQ(profile.GetInt(section, u"TotalNum", -1), 3);
  Close(app);
}

// Printing: a print action prints its own page centred on the sheet with
// the page's name and number in the footer; printing the title prints every
// page, one a sheet, and leaves the pages' numbers as they were. Pages are
// checked in the PDF as a reader renders it (150 dpi: 1.875 pixels a unit
// behind a quarter-inch margin).
TEST_F(ViewerStart, PagesPrintCentredWithTheirFooter) {
  EditTitle({{"<actionitem actiontaken=\"goto\" target=\"nextpage\"/>", "<actionitem actiontaken=\"print\"/>"}});
  TempFolder out("VendulePrint-");
  const std::string one = out.GetPath() + "/one.pdf", all = out.GetPath() + "/all.pdf";
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  host_.QueuePrintToPdf(one);
  POINT button{240, 165};
  g_pMainView->GetActivePageWindow()->ClientToScreen(&button);
  host_.Click(button);
  host_.RunUntilIdle();
  ASSERT_EQ(host_.PrintPrompts().size(), 1u);
  EXPECT_EQ(host_.PrintPrompts()[0].documentName, u"Intro");
  auto device = [](double units) { return int(37.5 + units * 1.875); };
  {
    const auto pages = pdf::Render(one, 150);
    ASSERT_EQ(pages.size(), 1u);
    const pdf::Page& sheet = pages[0];
    // The 300 x 200 page at (170, 315) of the sheet, red to its edges.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{298, 1}, std::pair{1, 198}, std::pair{150, 100}})
      EXPECT_EQ(sheet.At(device(170 + x), device(315 + y)), 0xFF0000u) << x << "," << y;
    for (auto [x, y] : {std::pair{-3, 50}, std::pair{303, 50}, std::pair{150, -3}, std::pair{150, 203}})
      EXPECT_EQ(sheet.At(device(170 + x), device(315 + y)), 0xFFFFFFu) << x << "," << y;
    // The footer: the rule across, the name at the left, the number at the
    // right, all in the last 12 units of the sheet.
    EXPECT_GT(sheet.DarkPixels(device(12), device(812), device(628), device(830)), 400);
    EXPECT_EQ(sheet.DarkPixels(0, device(20), sheet.width, device(310)), 0);
    EXPECT_GT(sheet.DarkPixels(device(10), device(820), device(40), device(830)), 20);
    EXPECT_GT(sheet.DarkPixels(device(600), device(820), device(630), device(830)), 20);
  }
  // The footer is text.
  const std::string footer = pdf::Text(one);
  EXPECT_NE(footer.find("First"), std::string::npos) << footer;
  EXPECT_NE(footer.find("Page 1"), std::string::npos) << footer;

  auto* second = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20));
  const int32_t numberBefore = second->m_nNumInTitle;
  host_.QueuePrintToPdf(all);
  PrintPages(nullptr);
  EXPECT_EQ(second->m_nNumInTitle, numberBefore);
  const auto sheets = pdf::Render(all, 150);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].At(device(320), device(415)), 0xFF0000u);
  EXPECT_EQ(sheets[1].At(device(320), device(415)), 0x0000FFu);
  for (const pdf::Page& sheet : sheets)
    EXPECT_GT(sheet.DarkPixels(device(600), device(820), device(630), device(830)), 20);

  // Cancelled: nothing.
  host_.QueuePrintCancel();
  PrintPages(nullptr);
  EXPECT_EQ(host_.PrintPrompts().size(), 3u);
  Close(app);
}

// A page larger than the sheet is scaled down whole, keeping its
// proportions, and centred; on landscape paper the page keeps the portrait
// sheet's layout and the footer runs along the long side. Rectangles in
// pixels of a 150 dpi rendering, inside the quarter-inch margin.
TEST_F(ViewerStart, PagesScaleToTheSheetAndTheFooterToThePaper) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    PaperSize paper;
    RECT page, footerEnd;
  };
  const Case cases[] = {
      {"wide page",
       {{"<width>300</width>", "<width>1280</width>"}, {"<height>200</height>", "<height>830</height>"}},
       PaperSize{},
       RECT{0, 389, 1200, 1167},
       RECT{1125, 1537, 1181, 1556}},
      {"landscape", {}, PaperSize{792, 612, 18}, RECT{246, 455, 680, 745}, RECT{1481, 1177, 1537, 1200}},
  };
  TempFolder out("VendulePrint-");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title_ = CopyFixture("course.qzt");
    EditTitle(c.edits);
    CApp app;
    ASSERT_TRUE(Start(app, title_));
    const std::string path = out.GetPath() + "/" + c.name + ".pdf";
    host_.QueuePrintToPdf(path, {}, c.paper);
    PrintPages(nullptr);
    const auto sheets = pdf::Render(path, 150);
    ASSERT_EQ(sheets.size(), 2u);
    const pdf::Page& sheet = sheets[0];
    auto at = [&](int x, int y) { return sheet.At(37 + x, 37 + y); };
    const RECT& r = c.page;
    for (auto [x, y] : {std::pair{r.left + 4, r.top + 4}, std::pair{r.right - 4, r.top + 4},
                        std::pair{r.left + 4, r.bottom - 4}, std::pair{r.right - 4, r.bottom - 4}})
      EXPECT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
    for (auto [x, y] : {std::pair{r.left + 40, r.top - 4}, std::pair{r.left + 40, r.bottom + 4},
                        std::pair{r.left - 4, r.top + 40}, std::pair{r.right + 4, r.top + 40}})
      EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
    const RECT& f = c.footerEnd;
    EXPECT_GT(sheet.DarkPixels(37 + f.left, 37 + f.top, 37 + f.right, 37 + f.bottom), 20);
    Close(app);
  }
}

// A printer that cannot be written to, one whose writes fail part way (a
// full disk) and a cancelled dialog: nothing is printed, nothing is said, and
// the pages' numbers and the view's zoom are as they were; the next print
// works.
TEST_F(ViewerStart, PrintingThatFailsOrIsCancelledLeavesEverythingAsItWas) {
  TempFolder out("VendulePrint-");
  CApp app;
  ASSERT_TRUE(Start(app, title_));
  auto* second = dynamic_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20));
  const int32_t numberBefore = second->m_nNumInTitle;
  g_pMainView->SetZoomPercent(150);
  const std::string missing = out.GetPath() + "/no/such/folder/out.pdf";
  for (const char* what : {"cancel", "missing", "full"}) {
    SCOPED_TRACE(what);
    const std::string kind = what;
    if (kind == "cancel") host_.QueuePrintCancel();
    else host_.QueuePrintToPdf(kind == "missing" ? missing : "/dev/full");
    PrintPages(nullptr);
    EXPECT_EQ(second->m_nNumInTitle, numberBefore);
    EXPECT_EQ(g_pMainView->GetZoomPercent(), 150);
    EXPECT_TRUE(host_.MessageBoxes().empty());
  }
  EXPECT_FALSE(std::ifstream(missing).good());
  const std::string pdf = out.GetPath() + "/after.pdf";
  host_.QueuePrintToPdf(pdf);
  PrintPages(nullptr);
  EXPECT_EQ(pdf::Render(pdf, 50).size(), 2u);
  EXPECT_EQ(host_.PrintPrompts().size(), 4u);
  Close(app);
}

// The information file of a disconnected run, as servers write it and as
// they get it wrong: values preset only from whole one-line elements of the
// right nesting, in UTF-8 or UTF-16LE with a declaration; a file without one
// in UTF-16 presets nothing; flags in any case; units take the submit address.
TEST_F(ViewerStart, DisconnectedInformationFilePresetsTheUnitVariables) {
  const std::string unit = CopyFixture("unit.qzt");
  const std::string info = titles_.GetPath() + "/ims_disconn.xml";
  const std::string body =
      "<disconnectinfo>\r\n <metadata>\r\n  <submitto>https://lms.example/aicc</submitto>\r\n  <cmi>\r\n"
      "   <core>\r\n    <student_id>S-17</student_id>\r\n    <student_name>\r\nNov\xc3\xa1k, Kim</student_name>\r\n"
      "    <credit>credit</credit>\r\n    <lesson_location>111</lesson_location>\r\n"
      "    <score><raw>80</raw></score>\r\n    <score>\r\n     <raw>75</raw>\r\n    </score>\r\n"
      "    <lesson_status a=\"1\">passed</lesson_status>\r\n   </core>\r\n"
      "   <evaluation>\r\n    <course_id>C&amp;1</course_id>\r\n    <interactions>TRUE</interactions>\r\n"
      "    <prompt_restore>no</prompt_restore>\r\n    <debug>True</debug>\r\n   </evaluation>\r\n"
      "  </cmi>\r\n </metadata>\r\n</disconnectinfo>\r\n";
  auto utf16 = [](const std::string& text) {
    std::string out;
    for (char16_t c : Utf8ToUtf16(text)) out += char(c & 0xFF), out += char(c >> 8);
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool preset;
  };
  const Case cases[] = {
      {"UTF-8", "<?xml version=\"1.0\"?>\r\n" + body, true},
      {"UTF-16LE", utf16("<?xml version=\"1.0\"?>\r\n" + body), true},
      {"UTF-16LE without declaration", utf16(body), false},
      {"cut", ("<?xml version=\"1.0\"?>\r\n" + body).substr(0, 110), false},
      {"ten megabytes", "<?xml version=\"1.0\"?>\r\n" + std::string(10 << 20, ' ') + "\r\n" + body, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(info, std::ios::binary | std::ios::trunc) << c.bytes;
    CApp app;
    ASSERT_TRUE(Start(app, unit));
    EXPECT_TRUE(app.m_bDisconnected);
    auto value = [&](int32_t id) {
      CVariable* var = app.g_TitleData.FindVariableById(id);
      return var ? var->m_strValue : WString(u"<none>");
    };
    auto* lesson = static_cast<CAssignableUnit*>(app.g_TitleData.m_pRoot->FindById(100));
    if (c.preset) {
      EXPECT_EQ(value(RVID_AICC_STUDENT_ID), u"S-17");
      EXPECT_EQ(value(RVID_AICC_CREDIT), u"credit");
      EXPECT_EQ(value(RVID_AICC_COURSE_ID), u"C&amp;1");
      EXPECT_EQ(lesson->m_strSubmitTarget, u"https://lms.example/aicc");
      EXPECT_TRUE(app.m_bWriteInteractions);
      EXPECT_TRUE(app.m_bSenderDebug);
      EXPECT_FALSE(app.m_bPromptRestore);
      EXPECT_EQ(value(RVID_AICC_LESSON_LOCATION), u"");  // emptied by prompt_restore "no"
    } else {
      EXPECT_NE(value(RVID_AICC_STUDENT_ID), u"S-17");
      EXPECT_FALSE(app.m_bSenderDebug);
    }
    // A value on the next line and an element with attributes set nothing.
    EXPECT_NE(value(RVID_AICC_STUDENT_NAME), u"Nov\u00e1k, Kim");
    EXPECT_NE(value(RVID_AICC_LESSON_STATUS), u"passed");
    Close(app);
  }
}

// The results file of a disconnected run: enciphered, in the documents
// folder under the title's name; variables, the entered unit with
// its time, score, status and location, and the test's interaction; the
// sender's reader turns it into the requests for the unit's address.
TEST_F(ViewerStart, DisconnectedRunWritesItsResultsFileAtClose) {
  ManualClock clock(1700000000);
  SetClock(&clock);
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  const std::string unit = CopyFixture("unit.qzt");
  ASSERT_EQ(mkdir((home_.GetPath() + "/Documents").c_str(), 0700), 0);
  std::ofstream(titles_.GetPath() + "/ims_disconn.xml")
      << "<?xml version=\"1.0\"?>\n<disconnectinfo>\n<metadata>\n<submitto>https://lms.example/aicc</submitto>\n"
         "<cmi>\n<core>\n<student_id>S-17</student_id>\n<credit>credit</credit>\n</core>\n<evaluation>\n"
         "<course_id>C1</course_id>\n<interactions>true</interactions>\n</evaluation>\n</cmi>\n</metadata>\n"
         "</disconnectinfo>\n";
  {
    CApp app;
    ASSERT_TRUE(Start(app, unit));
    CPlate* root = app.g_TitleData.m_pRoot;
    app.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"\u0393\u03b5\u03b9\u03ac <3");
    app.g_TitleData.FindVariableByName(u"Answer")->SetValue(u"yes");
    auto* question = dynamic_cast<CObjQuestion*>(root->FindById(131));
    question->m_nTimeSpent = 65;
    clock.SetNow(clock.Now() + 125);  // the learner's time in the unit
    ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(root->FindById(111)), {.pushHistory = true}), nullptr);
    host_.Advance(3000);
    host_.RunUntilIdle();
    Close(app);
  }
  const std::string path = home_.GetPath() + "/Documents/Unit Course.qzu";
  std::u16string text;
  ASSERT_EQ(ReadStoredFile(path, u"<?xml", &text), StoredFileRead::Ok);
  const std::string plain = Utf16ToUtf8(text);
  EXPECT_EQ(plain.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<variable>\r\n", 0), 0u) << plain;
  EXPECT_NE(plain.find("  <name>Visits</name>\r\n  <value>\xce\x93\xce\xb5\xce\xb9\xce\xac &lt;3</value>\r\n"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("<assignableunit>\r\n  <id>"), std::string::npos) << plain;
  EXPECT_NE(plain.find("  <callback>https://lms.example/aicc</callback>\r\n  <course_id>C1</course_id>\r\n"
                       "  <student_id>S-17</student_id>\r\n"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("  <lesson_location>111</lesson_location>\r\n  <exitau>true</exitau>\r\n</assignableunit>"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("  <interaction_id>_131</interaction_id>"), std::string::npos)
      << plain;  // a question without a name
  EXPECT_NE(plain.find("  <type_of_interaction>fill-in</type_of_interaction>\r\n"
                       "  <correct_response>yes</correct_response>\r\n  <student_response>yes</student_response>\r\n"
                       "  <result>correct</result>"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("  <latency>00:01:05</latency>"), std::string::npos) << plain;
  EXPECT_LT(plain.find("</variable>"), plain.find("<assignableunit>"));
  EXPECT_LT(plain.find("</assignableunit>"), plain.find("<interaction>"));
  WStringArray addresses, bodies;
  EXPECT_GT(FormatLmsData(text, addresses, bodies), 0);
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses[0].Left(24), u"https://lms.example/aicc");
}

}  // namespace
