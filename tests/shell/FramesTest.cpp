// A title laid out in frames run as a learner would: the viewer opens the
// framed fixture title in the headless host; the table of contents in the
// left frame follows the main frame, a click and the keyboard on its entries
// navigate, the progress bars show each page's place, and the timed test
// submits itself on the virtual clock with its time in the results, which a
// loopback server receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/ScopedUserFolders.h"
#include "../net/LoopbackServer.h"
#include "actions/ActionExecutor.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjTestTimer.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "runtime/WndTOC.h"
#include "runtime/WndTitle.h"
#include "shell/ActionHandler.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

namespace fs = std::filesystem;

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.GetPath();
    folders_ = std::make_unique<ScopedUserFolders>(home_);
    fs::create_directories(home_ + "/server");
    server_ = std::make_unique<loopback::Server>(home_ + "/server", loopback::Server::Options{});
    ASSERT_TRUE(server_->Start());
    std::ifstream in(std::string(VENDULE_FIXTURES) + "/frames/course.xml");
    std::stringstream s;
    s << in.rdbuf();
    std::string xml = s.str();
    for (size_t at; (at = xml.find("@SERVER@")) != std::string::npos;) xml.replace(at, 8, server_->Base());
    fs::create_directories(home_ + "/course");
    std::ofstream(home_ + "/course/framed.qzt") << xml;
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({home_ + "/course/framed.qzt"}));
    InstallActionHandler();
    host_.RunUntilIdle();
    ASSERT_NE(g_pMainView, nullptr);
    ASSERT_NE(g_pMainView->GetFrameSet(), nullptr);
  }
  void TearDown() override {
    if (app_.GetMainFrame() && app_.GetMainFrame()->IsWindow()) app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
    CActionExecutor::ClearQueue();
    server_.reset();
    folders_.reset();
  }

  CBaseObject* Find(int32_t id) { return app_.g_TitleData.m_pRoot->FindById(id); }
  CWndTitle* FrameSet() { return g_pMainView->GetFrameSet(); }
  CWndPage* Pane(int32_t frameId) { return FrameSet()->PaneOfFrame(static_cast<CPlate*>(Find(frameId))); }
  CPlate* MainPage() { return Pane(5)->GetPage(); }
  CWndTOC* Toc() { return dynamic_cast<CWndTOC*>(Pane(2)->FindWindowByObjectId(4)); }
  std::string Selected() {
    ui::TreeCtrl* tree = Toc()->Control();
    return tree->GetSelectedItem() ? tree->GetItemText(tree->GetSelectedItem()).ToUtf8() : "-";
  }
  // The middle of an entry's text, in screen coordinates.
  POINT EntryPoint(int32_t objectId) {
    ui::TreeCtrl* tree = Toc()->Control();
    RECT r{};
    EXPECT_TRUE(tree->GetItemRect(Toc()->EntryOf(Find(objectId)), &r, true));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    tree->ClientToScreen(&p);
    return p;
  }
  COLORREF MainAt(int x, int y) {
    auto shot = host_.Screenshot(Pane(5)->GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }
  void Goto(int target) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = ACTION_GOTO;
    record->thenItem->m_nTarget = target;
    g_pMainView->PostMessage(WM_RUNACTION, RunActionRecordParam(record), LPARAM(reinterpret_cast<intptr_t>(Pane(5))));
    host_.RunUntilIdle();
  }

  host::HeadlessHost host_;
  TempFolder folder_{"Frames-"};
  std::string home_;
  std::unique_ptr<ScopedUserFolders> folders_;
  std::unique_ptr<loopback::Server> server_;
  CApp app_;
};

TEST_F(Frames, FramesLayOutAsTheTitleSays) {
  CWndTitle* set = FrameSet();
  EXPECT_EQ(set->GetFrameSetWidth(), 400);
  EXPECT_EQ(set->GetFrameSetHeight(), 300);
  ASSERT_EQ(set->Panes().size(), 2u);
  // Without thick frames the panes touch: contents 150 wide, main the rest.
  EXPECT_EQ(Pane(2)->GetRectInParent(), (RECT{0, 0, 150, 300}));
  EXPECT_EQ(Pane(5)->GetRectInParent(), (RECT{150, 0, 400, 300}));
  EXPECT_EQ(Pane(2)->GetPage(), Find(3));
  EXPECT_EQ(MainPage(), Find(11));
  // The frame set is centred in the view.
  RECT client{};
  g_pMainView->GetClientRect(&client);
  const RECT at = set->GetRectInParent();
  EXPECT_EQ(at.left, client.Width() > 400 ? (client.Width() - 400) / 2 : 0);
  EXPECT_EQ(MainAt(100, 100), RGB(255, 255, 0));
  // A click into a frame makes it the active one.
  POINT inMain{100, 100};
  Pane(5)->ClientToScreen(&inMain);
  host_.Click(inMain);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetActivePageWindow(), Pane(5));
  POINT inMenu{75, 200};  // below the entries
  Pane(2)->ClientToScreen(&inMenu);
  host_.Click(inMenu);
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetActivePageWindow(), Pane(2));
}

TEST_F(Frames, ContentsFollowNavigationAndNavigateOnClickAndKeys) {
  ui::TreeCtrl* tree = Toc()->Control();
  std::vector<std::string> names;
  for (ui::HTREEITEM top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top)) {
    names.push_back(tree->GetItemText(top).ToUtf8());
    for (ui::HTREEITEM c = tree->GetChildItem(top); c; c = tree->GetNextSiblingItem(c))
      names.push_back(" " + tree->GetItemText(c).ToUtf8());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"One", " First", " Second", "Two", " Third", " Quiz", "Last"}));
  EXPECT_EQ(Selected(), "First");

  // Each page shown in the main frame selects its entry, without navigating.
  Goto(TARGET_NEXTPAGE);
  EXPECT_EQ(MainPage(), Find(12));
  EXPECT_EQ(Selected(), "Second");
  EXPECT_EQ(MainAt(100, 100), RGB(0, 255, 255));
  // The page-progress bar shows the second of the frame's six pages (the
  // test has drawn its two).
  EXPECT_EQ(MainAt(21 + 65, 260), RGB(0, 0, 255));
  EXPECT_EQ(MainAt(21 + 66, 260), RGB(0xEE, 0xEE, 0xEE));

  // A click on an entry goes there: the chapter's entry to its first page,
  // whose entry is then selected.
  host_.Click(EntryPoint(20));
  host_.RunUntilIdle();
  EXPECT_EQ(MainPage(), Find(21));
  EXPECT_EQ(Selected(), "Third");
  EXPECT_EQ(MainAt(21 + 99, 260), RGB(0, 0, 255));
  EXPECT_EQ(MainAt(21 + 100, 260), RGB(0xEE, 0xEE, 0xEE));

  // Keys move through the entries and go to each.
  // The chapter's entry goes to the page shown already: nothing reloads.
  host_.PressKey(VK_UP);
  host_.RunUntilIdle();
  EXPECT_EQ(MainPage(), Find(21));
  EXPECT_EQ(Selected(), "Two");
  host_.PressKey(VK_END);
  host_.RunUntilIdle();
  EXPECT_EQ(MainPage(), Find(40));
  EXPECT_EQ(Selected(), "Last");
  EXPECT_EQ(MainAt(100, 100), RGB(0, 0, 255));
}

TEST_F(Frames, TimedTestSubmitsOnTheClockWithItsTime) {
  host_.Click(EntryPoint(20));
  host_.RunUntilIdle();
  host_.Click(EntryPoint(30));
  host_.RunUntilIdle();
  ASSERT_EQ(MainPage(), Find(31));
  EXPECT_EQ(Selected(), "Question");
  auto* clock = dynamic_cast<CObjTestTimer*>(Find(33));
  host_.Advance(2000);
  host_.RunUntilIdle();
  EXPECT_EQ(clock->FormatTime(), u"00:03");
  EXPECT_TRUE(server_->Log().empty());
  host_.Advance(3000);
  host_.RunUntilIdle();
  // Time up: the test was submitted with its time, and its completion went
  // on to the last page.
  auto log = server_->Log();
  ASSERT_EQ(log.size(), 1u);
  const std::string body = loopback::PercentDecode(log.back().body);
  EXPECT_NE(body.find("&AllowedTime=00:00:05&ElapsedTestTime=00:00:05&"), std::string::npos) << body;
  EXPECT_EQ(MainPage(), Find(40));
  host_.Advance(5000);
  host_.RunUntilIdle();
  EXPECT_EQ(server_->Log().size(), 1u);
}

// A bookmark in a title with frames holds the page of every frame, then the
// active frame's page again; going to it shows each in its frame.
TEST_F(Frames, BookmarkKeepsThePageOfEveryFrame) {
  Goto(TARGET_NEXTPAGE);
  ASSERT_EQ(MainPage(), Find(12));
  app_.GetMainFrame()->SendMessage(WM_SYSCOMMAND, CMainFrame::kAddBookmark, 0);
  const std::u16string section = u"Bookmarks-framed.qzt(Framed Course)";
  EXPECT_EQ(AppProfile().GetString(section, u"Bookmark0-Page"), u"3:12:12");
  Goto(TARGET_PREVPAGE);
  ASSERT_EQ(MainPage(), Find(11));
  app_.GetMainFrame()->SendMessage(WM_SYSCOMMAND, CMainFrame::kFirstBookmark, 0);
  host_.RunUntilIdle();
  EXPECT_EQ(MainPage(), Find(12));
  EXPECT_EQ(Pane(2)->GetPage(), Find(3));
}

}  // namespace
