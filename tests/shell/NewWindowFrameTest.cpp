// Pages in windows of their own, in the viewer started on a fixture title in
// the headless host: a page that an action opens in a new window, sized and
// placed from the page or the action; a question's feedback page, whose
// window runs modally until the learner closes it (or the program quits);
// both in full-screen mode; and the closing save, which nothing re-enters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunningTitle.h"
#include "ShellFixture.h"
#include "actions/RunActionRecord.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "objects/ActionItem.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/ManualClock.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/NewWndFrame.h"
#include "shell/PagePrinting.h"
#include "shell/PreviewWnd.h"
#include "support/PdfPages.h"

namespace {

constexpr COLORREF kFrameBlue = RGB(0, 0, 255);
constexpr COLORREF kFrameYellow = RGB(255, 255, 0);

std::string ReadFrameFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NewWindows : public RunningTitle {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"})
      if (const char* value = getenv(name)) savedEnv_.emplace_back(name, value);
    setenv("HOME", home_.GetPath().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.GetPath() + "/data").c_str(), 1);
  }
  void TearDown() override {
    // Windows left open by a test go before the title does.
    for (CKestraView* view : InstallActionHandler()->PopupViews()) view->GetParent()->SendMessage(WM_CLOSE);
    RunningTitle::TearDown();
    unsetenv("XDG_DATA_HOME");
    for (const auto& [name, value] : savedEnv_) setenv(name.c_str(), value.c_str(), 1);
  }
  // Starts on windows.qzt, with `edit` applied to the copy (the first
  // occurrence of its first text becomes its second).
  void StartWindows(const std::pair<std::string, std::string>& edit = {}) {
    std::string xml = ReadFrameFile(ShellFixture("windows.qzt"));
    if (!edit.first.empty()) xml.replace(xml.find(edit.first), edit.first.size(), edit.second);
    std::ofstream(source_.GetPath() + "/windows.qzt") << xml;
    Start(source_.GetPath(), "windows.qzt");
  }

  CBaseObject* Find(int32_t id) { return app_.g_TitleData.m_pRoot->FindById(id); }
  void Post(const CActionItem& item) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>(item);
    PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), g_pMainView->GetActivePageWindow());
  }
  CActionItem NewWindowItem(int32_t page, const char16_t* name, int w = -1, int h = -1, int x = -1, int y = -1) {
    CActionItem item;
    item.m_nKind = ACTION_GOTO;
    item.m_nTarget = TARGET_CHAPSECTPAGE;
    item.m_pTargetObject = Find(page);
    item.m_bNewWindow = 1;
    item.m_strWindowName = WString(name);
    item.m_nWindowWidth = w;
    item.m_nWindowHeight = h;
    item.m_nWindowX = x;
    item.m_nWindowY = y;
    return item;
  }
  // The open new windows' frames, oldest first.
  static std::vector<CNewWndFrame*> Frames() {
    std::vector<CNewWndFrame*> out;
    for (CKestraView* view : InstallActionHandler()->PopupViews())
      out.push_back(static_cast<CNewWndFrame*>(view->GetParent()));
    return out;
  }
  static WString PageIn(CNewWndFrame* frame) {
    CPlate* page = frame->GetView()->GetCurrentPage();
    return page ? page->m_strName : WString(u"<none>");
  }
  // A point of the page shown in `frame`, on the screen.
  static POINT InFrame(CNewWndFrame* frame, int x, int y) {
    RECT r{};
    frame->GetView()->GetActivePageWindow()->GetWindowRect(&r);
    return POINT{r.left + x, r.top + y};
  }
  COLORREF ScreenAt(POINT p) { return ColorFromPixel(host_.Screenshot()->PixelAt(p.x, p.y)); }
  static SIZE Edges() { return SIZE{2 * ui::GetSystemMetrics(SM_CXEDGE), 2 * ui::GetSystemMetrics(SM_CYEDGE)}; }
  void AltF4() {
    host_.KeyDown(VK_MENU);
    host_.PressKey(VK_F4);
    host_.KeyUp(VK_MENU);
  }

  TempFolder source_{"VenduleSource-"};
  TempFolder home_{"VenduleHome-"};
  std::vector<std::pair<std::string, std::string>> savedEnv_;
};

// The frame's page area: the page's size, or the size asked for, held to
// the work area less 50 pixels, with room for the scroll bars the page then
// needs, and for the view's edges; never larger than the page needs.
// Centred unless a position was asked for.
TEST_F(NewWindows, ANewWindowTakesItsSizeFromThePageOrTheActionAndItsPlaceFromTheAction) {
  StartWindows();
  const RECT work = host_.WorkArea();
  const SIZE edge = Edges();
  const int vbar = ui::GetSystemMetrics(SM_CXVSCROLL), hbar = ui::GetSystemMetrics(SM_CYHSCROLL);
  struct Case {
    int32_t page;
    int w, h, x, y;
    SIZE client;  // the frame's client area
    POINT at;     // {-1, -1}: centred in the work area
  } cases[] = {
      {300, -1, -1, -1, -1, {200 + edge.cx, 120 + edge.cy}, {-1, -1}},
      {300, 150, 80, 30, 40, {150 + vbar + edge.cx, 80 + hbar + edge.cy}, {30, 40}},
      {300, 150, 80, 30, -1, {150 + vbar + edge.cx, 80 + hbar + edge.cy}, {-1, -1}},
      {300, 500, 400, -1, -1, {200 + edge.cx, 120 + edge.cy}, {-1, -1}},
      {400, -1, -1, -1, -1, {work.Width() - 50 + vbar + edge.cx, work.Height() - 50 + hbar + edge.cy}, {-1, -1}},
      {400, 20000, 100, 0, 0, {work.Width() - 50 + vbar + edge.cx, 100 + hbar + edge.cy}, {0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Post(NewWindowItem(c.page, WString::Format(u"W%d", n++).c_str(), c.w, c.h, c.x, c.y));
    host_.RunUntilIdle();
    ASSERT_FALSE(Frames().empty());
    CNewWndFrame* frame = Frames().back();
    EXPECT_EQ(PageIn(frame), dynamic_cast<CPlate*>(Find(c.page))->m_strName);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetWindowText(), frame->GetWindowName());
    EXPECT_EQ(frame->GetView()->GetDlgCtrlID(), 666u);
    RECT client{}, window{};
    frame->GetClientRect(&client);
    frame->GetWindowRect(&window);
    EXPECT_EQ(client.Width(), c.client.cx);
    EXPECT_EQ(client.Height(), c.client.cy);
    if (c.at.x == -1) {
      EXPECT_EQ(window.left, work.left + work.Width() / 2 - window.Width() / 2);
      EXPECT_EQ(window.top, work.top + work.Height() / 2 - window.Height() / 2);
    } else {
      EXPECT_EQ(window.left, c.at.x);
      EXPECT_EQ(window.top, c.at.y);
    }
    EXPECT_TRUE(g_pMainView->GetTopLevel()->IsWindowEnabled());  // not modal
  }
  EXPECT_EQ(PageName(), u"Quiz");
}

// A window sized from its page snaps back when made larger; one whose
// smaller size was asked for may grow. A name that is open shows the next
// page in the same window.
TEST_F(NewWindows, ResizingAndReusingANamedWindow) {
  StartWindows();
  Post(NewWindowItem(300, u"Sized"));
  Post(NewWindowItem(300, u"Asked", 150, 80));
  host_.RunUntilIdle();
  ASSERT_EQ(Frames().size(), 2u);
  const SIZE edge = Edges();
  RECT asked{};
  Frames()[1]->GetClientRect(&asked);
  for (CNewWndFrame* frame : Frames()) {
    RECT before{};
    frame->GetWindowRect(&before);
    frame->SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, before.Width() + 20, before.Height() + 10,
                        SWP_NOMOVE | SWP_NOZORDER);
    host_.RunUntilIdle();
  }
  RECT client{};
  Frames()[0]->GetClientRect(&client);
  EXPECT_EQ(client, (RECT{0, 0, 200 + edge.cx, 120 + edge.cy}));
  Frames()[1]->GetClientRect(&client);
  EXPECT_EQ(client, (RECT{0, 0, asked.right + 20, asked.bottom + 10}));

  CNewWndFrame* sized = Frames()[0];
  Post(NewWindowItem(320, u"Sized"));
  host_.RunUntilIdle();
  ASSERT_EQ(Frames().size(), 2u);
  EXPECT_EQ(Frames()[0], sized);
  EXPECT_EQ(PageIn(sized), u"More");
  EXPECT_EQ(ScreenAt(InFrame(sized, 150, 100)), kFrameYellow);
}

// A wrong answer opens the Wrong page in a window of its own that runs
// modally: the main frame takes no input, the feedback window does (its
// button goes on to More), records for the main view wait, and closing the
// window ends the loop and hands control back.
TEST_F(NewWindows, FeedbackRunsModallyUntilItsWindowCloses) {
  StartWindows();
  ui::Window* main = app_.GetMainFrame();
  std::vector<std::string> seen;
  host_.QueueStep([&] {
    ASSERT_EQ(Frames().size(), 1u);
    CNewWndFrame* frame = Frames()[0];
    EXPECT_TRUE(frame->IsInModalLoop());
    EXPECT_EQ(PageIn(frame), u"Wrong");
    EXPECT_EQ(ScreenAt(InFrame(frame, 150, 100)), kFrameBlue);
    EXPECT_FALSE(main->IsWindowEnabled());
    // The main page's button does nothing now; a record for the main view
    // waits for the loop.
    host_.Click(Screen(340, 265));
    CActionItem message;
    message.m_nKind = ACTION_DISPLAYMSG;
    message.m_nTarget = TARGET_STANDARDMSG;
    message.m_strTargetString = WString(u"after");
    Post(message);
    host_.Click(InFrame(frame, 50, 25));
  });
  host_.QueueStep([&] {
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(PageIn(Frames()[0]), u"More");
    EXPECT_TRUE(BoxTexts().empty());
    seen.push_back("inside");
    AltF4();
  });
  Click(60, 105);  // False: the loop runs inside the click
  EXPECT_EQ(seen, std::vector<std::string>{"inside"});
  EXPECT_EQ(host_.PendingSteps(), 0u);
  EXPECT_TRUE(Frames().empty());
  EXPECT_TRUE(main->IsWindowEnabled());
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"after"});
  EXPECT_EQ(PageName(), u"Quiz");

  // The main frame takes input again; a right answer opens Right.
  host_.QueueStep([&] {
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(PageIn(Frames()[0]), u"Right");
    Frames()[0]->PostMessage(WM_SYSCOMMAND, SC_CLOSE);  // the close box
  });
  Click(60, 55);
  EXPECT_TRUE(Frames().empty());
  EXPECT_TRUE(main->IsWindowEnabled());
}

// WM_QUIT during the loop ends it, enables the main frame again and stays
// queued for the program's own loop.
TEST_F(NewWindows, QuitDuringTheFeedbackLoopEndsItAndTheProgramsLoop) {
  StartWindows();
  host_.QueueStep([] { ui::PostQuitMessage(7); });
  Click(60, 105);
  EXPECT_EQ(host_.PendingSteps(), 0u);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_FALSE(Frames()[0]->IsInModalLoop());
  EXPECT_TRUE(app_.GetMainFrame()->IsWindowEnabled());
  EXPECT_EQ(ui::RunMessageLoop(), 7);
}

// In full-screen mode a new window stays above the full-screen window, and
// while a feedback window runs the full-screen window takes no input.
TEST_F(NewWindows, InFullScreenModeNewWindowsStayAboveTheFullScreenWindow) {
  StartWindows({"<titledata ", "<titledata publishcdfullscreen=\"true\" "});
  CPreviewWnd* full = app_.GetMainFrame()->GetFullScreenWnd();
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->IsFullScreen());
  RECT rect{};
  full->GetWindowRect(&rect);
  EXPECT_EQ(rect, host_.ScreenRect());

  Post(NewWindowItem(320, u"Extra"));
  host_.RunUntilIdle();
  ASSERT_EQ(Frames().size(), 1u);
  CNewWndFrame* extra = Frames()[0];
  EXPECT_NE(extra->GetExStyle() & WS_EX_TOPMOST, 0u);
  host_.Click(Screen(10, 10));  // the full-screen window is activated...
  host_.RunUntilIdle();
  EXPECT_EQ(ScreenAt(InFrame(extra, 150, 100)), kFrameYellow);  // ...and stays below

  host_.QueueStep([&] {
    EXPECT_FALSE(full->IsWindowEnabled());
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(ScreenAt(InFrame(Frames()[1], 150, 100)), kFrameBlue);
    Frames()[1]->PostMessage(WM_CLOSE);
  });
  Click(60, 105);
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_TRUE(full->IsWindowEnabled());
}

// While the closing save waits (here for the learner to dismiss the
// sender's message), a close, a navigation or another title's opening
// starts nothing: the frame stays until the save is done, and then the
// title that was asked for opens.
TEST_F(NewWindows, NothingReentersTheClosingSave) {
  ManualClock clock(1700000000);
  SetClock(&clock);
  struct Restore {
    ~Restore() { SetClock(nullptr); }
  } restore;
  std::ofstream(source_.GetPath() + "/ims_disconn.xml")
      << "<?xml version=\"1.0\"?>\n<disconnectinfo>\n<metadata>\n<cmi>\n<evaluation>\n"
         "<prompt_restore>false</prompt_restore>\n</evaluation>\n</cmi>\n</metadata>\n</disconnectinfo>\n";
  std::ofstream(source_.GetPath() + "/unit.qzt") << ReadFrameFile(ShellFixture("unit.qzt"));
  std::ofstream(source_.GetPath() + "/windows.qzt") << ReadFrameFile(ShellFixture("windows.qzt"));
  Start(source_.GetPath(), "unit.qzt", {"ims_disconn.xml", "windows.qzt"});
  ASSERT_TRUE(app_.m_bDisconnected);
  CMainFrame* frame = app_.GetMainFrame();
  const WString before = PageName();
  // Time spent in the unit: its results go to the sender.
  clock.SetNow(clock.Now() + 60);
  host_.ClearMessageBoxes();

  bool saving = false;
  host_.QueueMessageBox(IDOK, 100);
  host_.QueueStep([&] {
    saving = app_.IsClosingSave();
    frame->PostMessage(WM_CLOSE);
    CActionItem next;
    next.m_nKind = ACTION_GOTO;
    next.m_nTarget = TARGET_NEXTPAGE;
    Post(next);
    host_.QueueOpenFile(WString::FromUtf8(titles_.GetPath() + "/unit.qzt"));
    frame->PostMessage(WM_COMMAND, 57601);  // Open
  });
  CActionItem other;
  other.m_nKind = ACTION_GOTO;
  other.m_nTarget = TARGET_TITLE;
  other.m_strTargetString = WString(u"windows.qzt");
  Post(other);
  host_.RunUntilIdle();
  EXPECT_TRUE(saving);
  EXPECT_FALSE(app_.IsClosingSave());
  EXPECT_EQ(host_.PendingSteps(), 0u);
  EXPECT_EQ(host_.MessageBoxes().size(), 1u);  // one closing save, one sender
  EXPECT_TRUE(host_.OpenFilePrompts().empty());
  ASSERT_TRUE(frame->IsWindow());
  ASSERT_NE(app_.g_TitleData.m_pRoot, nullptr);
  EXPECT_EQ(app_.g_TitleData.m_pRoot->m_strName, u"Windows");
  EXPECT_EQ(PageName(), u"Quiz");
  EXPECT_NE(before, u"Quiz");
}

// A print action from a page in a window of its own prints that page
// alone, centred, with its own name and number; no range is offered.
TEST_F(NewWindows, PrintingFromANewWindowPrintsItsPageAlone) {
  StartWindows();
  Post(NewWindowItem(300, u"Print"));
  host_.RunUntilIdle();
  ASSERT_EQ(Frames().size(), 1u);
  TempFolder out("VendulePrint-");
  const std::string path = out.GetPath() + "/window.pdf";
  host_.QueuePrintToPdf(path);
  PrintPages(Frames()[0]->GetView()->GetActivePageWindow());
  ASSERT_EQ(host_.PrintPrompts().size(), 1u);
  EXPECT_FALSE(host_.PrintPrompts()[0].offerPageRange);
  const auto sheets = pdf::Render(path, 150);
  ASSERT_EQ(sheets.size(), 1u);
  // The 200 x 120 page at (220, 355) of the sheet.
  auto device = [](double units) { return int(37.5 + units * 1.875); };
  EXPECT_EQ(sheets[0].At(device(222), device(357)), 0x00FF00u);
  EXPECT_EQ(sheets[0].At(device(418), device(473)), 0x00FF00u);
  EXPECT_EQ(sheets[0].At(device(217), device(400)), 0xFFFFFFu);
  EXPECT_EQ(sheets[0].At(device(423), device(400)), 0xFFFFFFu);
  const std::string footer = pdf::Text(path);
  EXPECT_NE(footer.find("Right"), std::string::npos) << footer;
  EXPECT_EQ(footer.find("Quiz"), std::string::npos) << footer;
}

// The page of a window's print job is its current page, and only choices
// that can change that one sheet are offered; a choice that still leaves no
// sheet says "No pages to print." and writes nothing.
TEST_F(NewWindows, APrintChoiceThatLeavesNoSheetSaysSoAndPrintsNothing) {
  StartWindows();
  Post(NewWindowItem(300, u"Print"));
  host_.RunUntilIdle();
  ASSERT_EQ(Frames().size(), 1u);
  TempFolder out("VendulePrint-");
  struct Case {
    const char* name;
    PrintLayout layout;
    bool prints;
  };
  PrintLayout even, odd, elsewhere, twoUpEven;
  even.pageSet = PrintLayout::PageSet::Even;
  odd.pageSet = PrintLayout::PageSet::Odd;
  elsewhere.ranges = {{90, 95}};
  twoUpEven.pageSet = PrintLayout::PageSet::Even;
  twoUpEven.pagesPerSheet = 2;
  const Case cases[] = {{"even sheets", even, false},
                        {"odd sheets", odd, true},
                        {"other pages", elsewhere, false},
                        {"two a sheet, even sheets", twoUpEven, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearMessageBoxes();
    const std::string path = out.GetPath() + "/window" + std::to_string(n++) + ".pdf";
    host_.QueuePrintToPdf(path, {}, {}, 150, c.layout);
    PrintPages(Frames()[0]->GetView()->GetActivePageWindow());
    const host::PrintRequest asked = host_.PrintPrompts().back();
    EXPECT_TRUE(asked.onePage);
    EXPECT_GT(asked.fromPage, 0);
    const auto boxes = host_.MessageBoxes();
    if (c.prints) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(pdf::Render(path, 150).size(), 1u);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, u"No pages to print.");
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

}  // namespace
