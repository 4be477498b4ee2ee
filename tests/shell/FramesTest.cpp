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

#include "../net/LoopbackServer.h"
#include "../support/PaintedText.h"
#include "../support/PdfPages.h"
#include "actions/ActionExecutor.h"
#include "actions/ScopedUserFolders.h"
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
#include "shell/PagePrinting.h"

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
    for (const auto& [from, to] : edits_)
      for (size_t at = 0; (at = xml.find(from, at)) != std::string::npos; at += to.size())
        xml.replace(at, from.size(), to);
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
    PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), Pane(5));
    host_.RunUntilIdle();
  }

  // Replacements made in the title before it opens.
  std::vector<std::pair<std::string, std::string>> edits_;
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

// The entries painted in the contents frame, top to bottom, indented by
// their level.
std::vector<std::string> PaintedEntries(host::HeadlessHost& host, ui::TreeCtrl* tree) {
  auto shot = host.Screenshot(tree->GetSafeHwnd());
  RECT client{};
  tree->GetClientRect(&client);
  auto* font = reinterpret_cast<const std::shared_ptr<Font>*>(tree->SendMessage(WM_GETFONT));
  return painted::Outline(
      painted::FindTexts(*shot, client, *font,
                         {"One", "First", "Second", "Two", "Third", "Quiz", "Question", "Another", "Last"}),
      tree->GetIndent());
}

TEST_F(Frames, ContentsFollowNavigationAndNavigateOnClickAndKeys) {
  // Every entry is painted from the start, each container's entries under it.
  const std::vector<std::string> all{"One",   " First",     " Second",   "Two", " Third",
                                     " Quiz", "  Question", "  Another", "Last"};
  EXPECT_EQ(PaintedEntries(host_, Toc()->Control()), all);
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
  EXPECT_EQ(PaintedEntries(host_, Toc()->Control()), all);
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

// Printing a framed title: each page of the main frame is printed with the
// page that the contents frame shows beside it, the two as one block centred
// on the sheet, lined up as on screen, with the bar between them when the
// title has thick frames. Layouts with frames side by side and one above the
// other; rectangles in page units inside the block.
struct FramedPrintCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;
  SIZE block;
  RECT menu, bar, main;
};

class FramesPrint : public Frames, public ::testing::WithParamInterface<FramedPrintCase> {
 protected:
  FramesPrint() { edits_ = GetParam().edits; }
};

TEST_P(FramesPrint, MainFramePagesPrintWithTheContentsBesideThem) {
  const FramedPrintCase& c = GetParam();
  TempFolder out("VendulePrint-");
  const std::string one = out.GetPath() + "/one.pdf", all = out.GetPath() + "/all.pdf";
  // Letter paper, a quarter-inch margin, 150 dpi: 1.875 pixels a unit.
  const int left = 320 - c.block.cx / 2, top = 415 - c.block.cy / 2;
  auto device = [](double units) { return int(37.5 + units * 1.875); };
  auto at = [&](const pdf::Page& sheet, int x, int y) { return sheet.At(device(left + x), device(top + y)); };
  // Two units inside each corner of `r`, and its middle.
  auto inside = [](const RECT& r) {
    return std::vector<POINT>{
        {r.left + 2, r.top + 2}, {r.right - 3, r.top + 2}, {r.left + 2, r.bottom - 3}, {r.right - 3, r.bottom - 3}};
  };
  auto checkSheet = [&](const pdf::Page& sheet, uint32_t mainColour) {
    for (POINT p : inside(c.main)) {
      if (p.y >= c.main.top + 240) continue;  // the progress bar
      EXPECT_EQ(at(sheet, p.x, p.y), mainColour) << p.x << "," << p.y;
    }
    // The contents page: white, its tree's entries at the top.
    EXPECT_EQ(at(sheet, c.menu.left + 140, c.menu.bottom - 5), 0xFFFFFFu);
    EXPECT_GT(sheet.DarkPixels(device(left + c.menu.left), device(top + c.menu.top), device(left + c.menu.right),
                               device(top + c.menu.top + 40)),
              50);
    if (c.bar.right > c.bar.left) {
      EXPECT_EQ(at(sheet, (c.bar.left + c.bar.right) / 2, (c.bar.top + c.bar.bottom) / 2), 0u);
      EXPECT_EQ(at(sheet, c.bar.left + 1, c.bar.top + 1), 0u);
      EXPECT_EQ(at(sheet, c.bar.right - 2, c.bar.bottom - 2), 0u);
    }
    // Nothing outside the block but the footer.
    EXPECT_EQ(sheet.DarkPixels(0, 0, sheet.width, device(top) - 2), 0);
    EXPECT_EQ(sheet.DarkPixels(0, device(top + c.block.cy) + 2, sheet.width, device(812)), 0);
    EXPECT_EQ(sheet.DarkPixels(0, 0, device(left) - 2, device(812)), 0);
    EXPECT_EQ(sheet.DarkPixels(device(left + c.block.cx) + 2, 0, sheet.width, device(812)), 0);
  };

  // From the contents frame: the main frame's page alone, with the contents.
  host_.QueuePrintToPdf(one);
  PrintPages(Pane(2));
  ASSERT_EQ(host_.PrintPrompts().size(), 1u);
  EXPECT_FALSE(host_.PrintPrompts()[0].offerPageRange);
  {
    const auto sheets = pdf::Render(one, 150);
    ASSERT_EQ(sheets.size(), 1u);
    checkSheet(sheets[0], 0xFFFF00u);
  }

  // The whole title: the main frame's six pages, numbered from 1 for the
  // print, and the title's own numbers as they were afterwards.
  std::vector<int32_t> numbers;
  for (int32_t id : {11, 12, 21, 31, 32, 40}) numbers.push_back(static_cast<CPlate*>(Find(id))->m_nNumInTitle);
  host_.QueuePrintToPdf(all);
  PrintPages(nullptr);
  ASSERT_EQ(host_.PrintPrompts().size(), 2u);
  EXPECT_TRUE(host_.PrintPrompts()[1].offerPageRange);
  EXPECT_EQ(host_.PrintPrompts()[1].maxPage, 6);
  EXPECT_EQ(host_.PrintPrompts()[1].fromPage, 1);
  const auto sheets = pdf::Render(all, 150);
  ASSERT_EQ(sheets.size(), 6u);
  const uint32_t colours[] = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x00FF00, 0x008000, 0x0000FF};
  for (size_t i = 0; i < sheets.size(); ++i) {
    SCOPED_TRACE(i);
    checkSheet(sheets[i], colours[i]);
    // The page's number at the right of the footer.
    EXPECT_GT(sheets[i].DarkPixels(device(600), device(820), device(630), device(830)), 20);
  }
  std::vector<int32_t> after;
  for (int32_t id : {11, 12, 21, 31, 32, 40}) after.push_back(static_cast<CPlate*>(Find(id))->m_nNumInTitle);
  EXPECT_EQ(after, numbers);

  // A range: pages 2 to 3 of the print's numbering.
  const std::string some = out.GetPath() + "/some.pdf";
  host_.QueuePrintToPdf(some, host::PrintChoice{true, 2, 3});
  PrintPages(nullptr);
  const auto two = pdf::Render(some, 150);
  ASSERT_EQ(two.size(), 2u);
  checkSheet(two[0], 0x00FFFF);
  checkSheet(two[1], 0xFF00FF);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FramesPrint,
    ::testing::Values(
        FramedPrintCase{"SideBySide", {}, SIZE{400, 300}, RECT{0, 0, 150, 300}, RECT{}, RECT{150, 0, 400, 300}},
        FramedPrintCase{"SideBySideThick",
                        {{"framestyle=\"contentmain\"", "framestyle=\"contentmain\" thickframe=\"true\""}},
                        SIZE{403, 300},
                        RECT{0, 0, 150, 300},
                        RECT{150, 0, 153, 300},
                        RECT{153, 0, 403, 300}},
        FramedPrintCase{"AboveThick",
                        {{"framestyle=\"contentmain\"", "framestyle=\"headermain\" thickframe=\"true\""},
                         {"<leftframe/>", "<topframe/>"},
                         {"<rightframe/>", "<bottomframe/>"}},
                        SIZE{250, 603},
                        RECT{0, 0, 150, 300},
                        RECT{0, 300, 250, 303},
                        RECT{0, 303, 250, 603}}),
    [](const ::testing::TestParamInfo<FramedPrintCase>& info) { return std::string(info.param.name); });

}  // namespace
