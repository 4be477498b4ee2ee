// Every action kind on the real viewer: the fixture title shown in the
// headless host by the application, its page and object windows, a loopback
// server for submissions. Each case posts items to the main view the way the
// windows do and checks what the learner would see afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../net/LoopbackServer.h"
#include "actions/ActionExecutor.h"
#include "actions/ScopedUserFolders.h"
#include "actions/SubmitResults.h"
#include "actions/Test.h"
#include "common/Browser.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/ObjForm.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/SystemMetrics.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/ScopedSubmitSettings.h"

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Reads the whole file as bytes. Binary mode keeps line ends as they are. A file that can't be
// opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the whole viewer for each test: a temporary home, a loopback server, a title written from
// the fixtures and the application opened on it. The helpers build items, Post queues them for a
// view, and host_.RunUntilIdle() is what makes them run. Results are then read from the windows, a
// screenshot, the variables, the host's message boxes, opened_ or the server's log.
class ActionKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.GetPath();
    folders_ = std::make_unique<ScopedUserFolders>(home_);
    fs::create_directories(home_ + "/server");
    server_ = std::make_unique<loopback::Server>(home_ + "/server", loopback::Server::Options{});
    // The server must be running before the title is written, because its base address goes into
    // the title's text below.
    ASSERT_TRUE(server_->Start());

    // The title, its pictures, a document to launch and a second title.
    const std::string fixtures = VENDULE_FIXTURES;
    titleFolder_ = home_ + "/course";
    fs::create_directories(titleFolder_ + "/pictures");
    for (const char* name : {"red.bmp", "normal.bmp", "done.bmp"})
      fs::copy_file(fixtures + "/runtime/pictures/" + name, titleFolder_ + "/pictures/" + name);
    std::string xml = ReadFile(fixtures + "/actiontitle/actions.xml");
    // Puts the server's address in place of each mark; 8 is the length of "@SERVER@". The search
    // starts again at the beginning each time, so it ends only because the address itself doesn't
    // contain the mark.
    for (size_t at; (at = xml.find("@SERVER@")) != std::string::npos;) xml.replace(at, 8, server_->Base());
    // The stream is a temporary, closed at the end of the statement, so the title is completely on
    // disk before InitInstance opens it.
    std::ofstream(titleFolder_ + "/actions.qzt") << xml;
    std::ofstream(titleFolder_ + "/notes.txt") << "notes";
    std::ofstream(titleFolder_ + "/run.desktop") << "[Desktop Entry]\nType=Application\nExec=true\n";
    fs::copy_file(fixtures + "/shell/course.qzt", titleFolder_ + "/other.qzt");

    // Records what the desktop would be asked to open and reports success, so no browser starts.
    // The function holds this fixture's address, so TearDown has to take it out again.
    SetBrowserOpener([this](const std::string& argument) {
      opened_.push_back(argument);
      return true;
    });
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({titleFolder_ + "/actions.qzt"}));
    handler_ = InstallActionHandler();
    // Lets the messages left by the start run, so that the main view and its first page exist
    // before the asserts look at them.
    host_.RunUntilIdle();
    ASSERT_NE(g_pMainView, nullptr);
    ASSERT_EQ(Page()->m_strName, u"Objects");
  }
  void TearDown() override {
    // A test may have closed the frame already, so both the pointer and its window are checked.
    // The frame closes before the application exits.
    if (app_.GetMainFrame() && app_.GetMainFrame()->IsWindow()) app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
    // The queue belongs to the class, not to this fixture, so items left in it would reach the
    // next test with pointers into a title that is gone.
    CActionExecutor::ClearQueue();
    SetBrowserOpener(nullptr);
    server_.reset();
    folders_.reset();
  }

  CTitleData& Title() { return app_.g_TitleData; }
  // Asks for the id directly first and searches the tree below the root only when that finds
  // nothing.
  CBaseObject* Find(int32_t id) {
    CBaseObject* object = Title().m_pRoot->FindById(id);
    return object ? object : Title().m_pRoot->FindInSubtree(id);
  }
  // Gives null for an id that belongs to something other than a page.
  CPlate* PageById(int32_t id) { return dynamic_cast<CPlate*>(Find(id)); }
  CVariable* Var(const char16_t* name) { return Title().FindVariableByName(WString(name)); }
  CPlate* Page() { return g_pMainView->GetCurrentPage(); }
  // Looks in the page window that is active at the moment of the call, so a check sees the page
  // that the items left on screen, not the one the row started on.
  CWndObject* Window(int32_t id) { return g_pMainView->GetActivePageWindow()->FindWindowByObjectId(id); }
  // Takes a new screenshot on each call. The point is relative to the page window, and the pixel
  // is converted so that it compares directly with RGB values.
  COLORREF PageColour(int x, int y) {
    auto shot = host_.Screenshot(g_pMainView->GetActivePageWindow()->GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }
  // Returns the texts of all boxes since the host was made, oldest first. Within one test they add
  // up, so checks look at the last entries or compare counts.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (auto& box : host_.MessageBoxes()) out.push_back(box.text.ToUtf8());
    return out;
  }
  // The goto is forced because a row may start on the page that is already shown. For example, the
  // row that plays an image expects object 101 to be visible right after a row that hid it on the
  // same page.
  void Show(int32_t pageId) {
    g_pMainView->GoToPage(PageById(pageId), {.force = true});
    host_.RunUntilIdle();
  }
  // Copies the item into a record and hands the record over; nothing has run when this returns.
  // Without a view the main view is used. A given view must really be a CKestraView, since the
  // cast isn't checked. The page window is the one active at the time of posting.
  void Post(const CActionItem& item, ui::Window* view = nullptr, CBaseObject* source = nullptr) {
    auto* target = view ? static_cast<CKestraView*>(view) : g_pMainView;
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>(item);
    record->source = source;
    PostRunAction(target, std::unique_ptr<RunActionRecord>(record), target->GetActivePageWindow());
  }
  CActionItem Item(int kind, int32_t targetId = 0, int target = TARGET_OBJECT) {
    CActionItem item;
    item.m_nKind = kind;
    item.m_nTarget = target;
    // Id 0 means no target object, and the item then keeps its default. Other ids are looked up in
    // the title that is open now, so an item must not be built before its title is loaded.
    if (targetId) item.m_pTargetObject = Find(targetId);
    return item;
  }
  CActionItem Text(int kind, const char16_t* text, int target = TARGET_NONE) {
    CActionItem item = Item(kind, 0, target);
    item.m_strTargetString = WString(text);
    return item;
  }
  // A text for an object (its new contents, a size).
  CActionItem ObjectText(int kind, const char16_t* text, int32_t targetId) {
    CActionItem item = Text(kind, text, TARGET_OBJECT);
    // Text passes no id on, so the target object has to be set here.
    item.m_pTargetObject = Find(targetId);
    return item;
  }
  CActionItem WithResource(int kind, int32_t targetId, int32_t resourceId) {
    CActionItem item = Item(kind, targetId);
    // The resource and the target object are independent: launchattach passes object id 0 and uses
    // only the resource.
    item.m_pTargetResource = Title().FindResourceById(resourceId);
    return item;
  }
  // A moveto of an object to (x, y); speed 11 moves it at once.
  CActionItem MoveTo(int32_t targetId, int x, int y, int speed) {
    CActionItem item = Item(ACTION_MOVETO, targetId);
    item.m_nParam1 = x;
    item.m_nParam2 = y;
    item.m_nSpeed = speed;
    return item;
  }

  // Members are destroyed in reverse order, so the host and the temporary folder outlive the
  // application and the server that use them.
  host::HeadlessHost host_;
  TempFolder folder_{"ActionKinds-"};
  std::string home_;
  std::string titleFolder_;
  std::unique_ptr<ScopedUserFolders> folders_;
  std::unique_ptr<loopback::Server> server_;
  // Grows over the rows of a test. Rows that expect nothing to be opened clear it first.
  std::vector<std::string> opened_;
  CApp app_;
  CActionHandler* handler_ = nullptr;
};

// One row a kind (some kinds twice: a main path and a failure). Each row
// starts on a page, posts its items and checks the page, the windows, the
// variables, the boxes, what the desktop was asked to open or what the
// server received.
TEST_F(ActionKinds, EveryKindChangesWhatTheLearnerSees) {
  struct Case {
    const char* name;
    int32_t startPage;
    // A function rather than a list, so that the objects are looked up, and variables set, only
    // after the row's start page is shown.
    std::function<std::vector<CActionItem>()> items;
    // Runs once the queue has drained. A failed ASSERT leaves only this function, so the rows
    // after it still run.
    std::function<void()> check;
  };
  auto boxCount = [&] { return host_.MessageBoxes().size(); };
  // Set anew for each row before its items are posted. The checks hold it by reference and so see
  // the current row's number.
  size_t boxesBefore = 0;
  // The rows share one running title, and variables carry over, so their order matters.
  // modifyvariable raises Score from 5 to 8, and the launch rows overwrite Learner; resetvars puts
  // both back before submit looks for Score=5 and submittest for Learner=nobody.
  const Case cases[] = {
      {"goto next page", 12, [&] { return std::vector{Item(ACTION_GOTO, 0, TARGET_NEXTPAGE)}; },
       [&] {
         EXPECT_EQ(Page()->m_strName, u"Blue");
         EXPECT_EQ(PageColour(300, 250), kBlue);
       }},
      {"goto a chosen page, then back", 12,
       [&] {
         // Two moves in one row: the goto leaves page 12 in the history, and the back that waits
         // behind it returns there.
         return std::vector{Item(ACTION_GOTO, 40, TARGET_CHAPSECTPAGE), Item(ACTION_GOTO, 0, TARGET_BACK)};
       },
       [&] {
         EXPECT_EQ(Page()->m_strName, u"Objects");
         EXPECT_EQ(PageColour(300, 250), kWhite);
       }},
      {"goto first page", 40, [&] { return std::vector{Item(ACTION_GOTO, 0, TARGET_FIRSTPAGE)}; },
       [&] { EXPECT_EQ(Page()->m_strName, u"Objects"); }},
      {"back without history beeps", 12, [&] { return std::vector{Item(ACTION_GOTO, 0, TARGET_BACK)}; },
       [&] {
         // The loop clears the history after showing the start page, so there is nothing to go
         // back to.
         ASSERT_FALSE(host_.Beeps().empty());
         EXPECT_EQ(host_.Beeps().back(), 0x30u);
       }},
      {"goto url", 12, [&] { return std::vector{Text(ACTION_GOTO, u"https://example.org/a?b=c", TARGET_URL)}; },
       [&] { EXPECT_EQ(opened_.back(), "https://example.org/a?b=c"); }},
      {"goto url of another scheme", 12,
       [&] { return std::vector{Text(ACTION_GOTO, u"javascript:alert(1)", TARGET_URL)}; },
       [&] { EXPECT_EQ(Boxes().back(), "Could not start application or document: javascript:alert(1)"); }},
      {"goto a title that is not there", 12,
       [&] { return std::vector{Text(ACTION_GOTO, u"missing.qzt", TARGET_TITLE)}; },
       [&] {
         // The failed goto must leave the running title open, so the page is checked as well as
         // the box.
         EXPECT_EQ(Boxes().back(), "Data file is invalid or corrupted!");
         EXPECT_EQ(Page()->m_strName, u"Objects");
       }},
      {"displaymsg", 12, [&] { return std::vector{Text(ACTION_DISPLAYMSG, u"Score: VAR(Score)", TARGET_STANDARDMSG)}; },
       [&] { EXPECT_EQ(Boxes().back(), "Score: 5"); }},
      {"displaymsg as a custom message page", 12,
       [&] { return std::vector{Item(ACTION_DISPLAYMSG, 40, TARGET_CUSTOMMSG)}; },
       [&] {
         // The message is a page and not a box: the count stays the same, and page 40 appears in
         // the main view because the item asks for no new window.
         EXPECT_EQ(boxCount(), boxesBefore);
         EXPECT_EQ(Page()->m_strName, u"Last");
         EXPECT_EQ(PageColour(300, 250), kYellow);
       }},
      {"mailto", 12, [&] { return std::vector{Text(ACTION_MAILTO, u"tutor@example.org")}; },
       [&] { EXPECT_EQ(opened_.back(), "mailto:tutor@example.org"); }},
      {"launch a document beside the title", 12, [&] { return std::vector{Text(ACTION_LAUNCH, u"notes.txt")}; },
       [&] { EXPECT_EQ(opened_.back(), titleFolder_ + "/notes.txt"); }},
      {"launch a document that is not there", 12, [&] { return std::vector{Text(ACTION_LAUNCH, u"gone.pdf")}; },
       [&] { EXPECT_EQ(Boxes().back(), "Could not start application or document: gone.pdf"); }},
      // A name taken from a variable opens only files of the title.
      {"launch a variable's document", 12,
       [&] {
         Var(u"Learner")->SetValue(WString(u"notes.txt"));
         return std::vector{Text(ACTION_LAUNCH, u"VAR(Learner)")};
       },
       [&] { EXPECT_EQ(opened_.back(), titleFolder_ + "/notes.txt"); }},
      {"launch a variable's file outside the title", 12,
       [&] {
         // Earlier rows have opened documents, and the check needs to see that this one opens
         // none.
         opened_.clear();
         Var(u"Learner")->SetValue(WString::FromUtf8(home_ + "/server/port"));
         // A relative path that climbs from the course folder to its neighbour, while Learner
         // holds an absolute one. Field's item is posted first, so the last box is the one for
         // Learner.
         Var(u"Field")->SetValue(WString(u"../server/port"));
         return std::vector{Text(ACTION_LAUNCH, u"VAR(Field)"), Text(ACTION_LAUNCH, u"VAR(Learner)")};
       },
       [&] {
         EXPECT_TRUE(opened_.empty());
         EXPECT_EQ(Boxes().back(), "A title may open only files in its own folder: " + home_ + "/server/port");
       }},
      // The title's author is held to the same folders, and to documents.
      {"launch an author's path outside the title", 12,
       [&] {
         opened_.clear();
         // The second path uses backslashes, which must count as folder separators for it to be
         // found outside. The boxes quote both paths as written, not as resolved.
         return std::vector{Text(ACTION_LAUNCH, u"/etc/hostname"), Text(ACTION_LAUNCH, u"..\\server\\port")};
       },
       [&] {
         EXPECT_TRUE(opened_.empty());
         const std::vector<std::string> boxes = Boxes();
         ASSERT_GE(boxes.size(), 2u);
         EXPECT_EQ(boxes[boxes.size() - 2], "A title may open only files in its own folder: /etc/hostname");
         EXPECT_EQ(boxes.back(), "A title may open only files in its own folder: ..\\server\\port");
       }},
      {"launch or goto a desktop entry of the title", 12,
       [&] {
         opened_.clear();
         // The entry lies in the title's own folder, so the folder rule lets it pass and only the
         // rule about programs stops it. Both kinds of action have to apply that rule.
         return std::vector{Text(ACTION_LAUNCH, u"run.desktop"), Text(ACTION_GOTO, u"run.desktop", TARGET_URL)};
       },
       [&] {
         EXPECT_TRUE(opened_.empty());
         const std::vector<std::string> boxes = Boxes();
         ASSERT_GE(boxes.size(), 2u);
         EXPECT_EQ(boxes[boxes.size() - 2], "A title may open documents, not programs: run.desktop");
         EXPECT_EQ(boxes.back(), "A title may open documents, not programs: run.desktop");
       }},
      {"goto url with a mail link that attaches a file", 12,
       [&] {
         return std::vector{
             Text(ACTION_GOTO, u"mailto:tutor@example.org?attach=/etc/passwd&subject=Hi you", TARGET_URL)};
       },
       [&] { EXPECT_EQ(opened_.back(), "mailto:tutor@example.org?subject=Hi%20you"); }},
      {"launchattach", 12, [&] { return std::vector{WithResource(ACTION_LAUNCHATTACH, 0, 3)}; },
       [&] { EXPECT_EQ(fs::path(opened_.back()).filename(), "done.bmp"); }},
      {"hide", 12, [&] { return std::vector{Item(ACTION_HIDE, 101)}; },
       [&] {
         EXPECT_FALSE(Window(101)->IsWindowVisible());
         // The point (20, 20) lies inside object 101, which is red while shown. White means that
         // the page behind it was really painted again.
         EXPECT_EQ(PageColour(20, 20), kWhite);
       }},
      {"show", 12,
       [&] {
         // The hide runs first, so the show has something to undo.
         return std::vector{Item(ACTION_HIDE, 101), Item(ACTION_SHOW, 101)};
       },
       [&] {
         EXPECT_TRUE(Window(101)->IsWindowVisible());
         EXPECT_EQ(PageColour(20, 20), kRed);
       }},
      {"toggleshow twice", 12,
       [&] {
         return std::vector{Item(ACTION_TOGGLESHOW, 101), Item(ACTION_TOGGLESHOW, 101)};
       },
       [&] { EXPECT_TRUE(Window(101)->IsWindowVisible()); }},
      {"hide a group hides its members", 12, [&] { return std::vector{Item(ACTION_HIDE, 104)}; },
       [&] {
         EXPECT_FALSE(Window(105)->IsWindowVisible());
         EXPECT_FALSE(Window(106)->IsWindowVisible());
         // Object 101 isn't in the group and must stay visible.
         EXPECT_TRUE(Window(101)->IsWindowVisible());
       }},
      {"internal show and hide at once", 12, [&] { return std::vector{Item(ACTION_HIDENOW, 101)}; },
       [&] { EXPECT_FALSE(Window(101)->IsWindowVisible()); }},
      // Image windows do not play: the play family leaves them as they are.
      {"play, stop, pause and toggleplay on an image", 12,
       [&] {
         return std::vector{Item(ACTION_PLAY, 101), Item(ACTION_STOP, 101), Item(ACTION_PAUSE, 101),
                            Item(ACTION_TOGGLEPLAY, 101)};
       },
       [&] {
         EXPECT_TRUE(Window(101)->IsWindowVisible());
         EXPECT_EQ(PageColour(20, 20), kRed);
         EXPECT_EQ(boxCount(), boxesBefore);
       }},
      {"moveto at once", 12, [&] { return std::vector{MoveTo(101, 100, 150, 11)}; },
       [&] {
         // The picture is 40 x 30, so moving its corner to (100, 150) puts the far corner at (140,
         // 180).
         EXPECT_EQ(Window(101)->GetRectInParent(), (RECT{100, 150, 140, 180}));
         EXPECT_EQ(PageColour(110, 160), kRed);
         EXPECT_EQ(PageColour(20, 20), kWhite);
         auto* object = static_cast<CCWObject*>(Find(101));
         // The move is marked on the object while its place in the title stays at 10. The loop
         // clears the mark, so the next row finds the picture at 10 again.
         EXPECT_EQ(object->m_bMoved, 1);
         EXPECT_EQ(object->m_nX, 10);  // the title keeps its place
       }},
      {"moveto a group keeps its arrangement", 12,
       [&] {
         // The same move twice must change nothing the second time. Object 105 sits at the group's
         // corner (40, 230) and 106 stays 50 right and 30 below it, at (90, 260); offsets added up
         // twice would show here.
         return std::vector{MoveTo(104, 40, 230, 11), MoveTo(104, 40, 230, 11)};
       },
       [&] {
         EXPECT_EQ(Window(105)->GetRectInParent(), (RECT{40, 230, 60, 250}));
         EXPECT_EQ(Window(106)->GetRectInParent(), (RECT{90, 260, 110, 280}));
         EXPECT_EQ(PageColour(95, 265), kRed);
       }},
      {"moveto steps on the clock", 12,
       [&] {
         CActionItem item = MoveTo(101, 110, 10, 10);
         item.m_nEffect = 0;
         return std::vector{item};
       },
       [&] {
         // Ten steps of 10 ms, linear: half way after five.
         EXPECT_EQ(Window(101)->GetRectInParent().left, 10);
         // The way is 100 pixels, from 10 to 110, so five of ten steps give 10 + 50 = 60. The
         // picture then covers 60 to 100 and has uncovered its old place.
         host_.Advance(50);
         EXPECT_EQ(Window(101)->GetRectInParent().left, 60);
         EXPECT_EQ(PageColour(65, 20), kRed);
         EXPECT_EQ(PageColour(20, 20), kWhite);
         // Now 110 ms have passed, more than the 100 ms that the move takes, so it must have
         // stopped exactly on its target.
         host_.Advance(60);
         EXPECT_EQ(Window(101)->GetRectInParent(), (RECT{110, 10, 150, 40}));
         EXPECT_EQ(PageColour(120, 20), kRed);
         EXPECT_EQ(static_cast<CCWObject*>(Find(101))->m_nRuntimeX, 110);
       }},
      {"show now and hide now run the object's transitions", 12,
       [&] {
         return std::vector{Item(ACTION_HIDENOW, 101), Item(ACTION_SHOWNOW, 101)};
       },
       [&] {
         EXPECT_TRUE(Window(101)->IsWindowVisible());
         EXPECT_EQ(PageColour(20, 20), kRed);
       }},
      {"sizeto by percentage, twice", 12,
       [&] {
         CActionItem item = ObjectText(ACTION_SIZETO, u"50", 101);
         // With this flag the text "50" is a percentage, not a size.
         item.m_nItemFlags = ITEMFLAG_USEPERCENTAGE;
         item.m_nSpeed = 11;
         return std::vector{item, item};
       },
       [&] {
         RECT r = Window(101)->GetRectInParent();
         // Each pass halves the current size, not the original one: the width goes 40, 20, 10 and
         // the height 30, 15, 7, with the half pixel dropped.
         EXPECT_EQ(r.Width(), 10);
         EXPECT_EQ(r.Height(), 7);
         EXPECT_EQ(PageColour(30, 30), kWhite);
       }},
      {"changecontents of an image", 12, [&] { return std::vector{WithResource(ACTION_CHANGECONTENTS, 101, 2)}; },
       [&] { EXPECT_EQ(PageColour(20, 20), kGreen); }},
      {"setcharacterpose", 12, [&] { return std::vector{WithResource(ACTION_SETCHARACTERPOSE, 101, 3)}; },
       [&] { EXPECT_EQ(PageColour(20, 20), kNavy); }},
      {"changecontents of a text", 12, [&] { return std::vector{ObjectText(ACTION_CHANGECONTENTS, u"Hi there", 103)}; },
       [&] { EXPECT_EQ(Window(103)->GetWindowText().str().substr(0, 8), u"Hi there"); }},
      {"changecontents of a question", 31, [&] { return std::vector{ObjectText(ACTION_CHANGECONTENTS, u"yes", 311)}; },
       [&] { EXPECT_EQ(Var(u"Answer")->GetValue(), u"yes"); }},
      {"modifyvariable", 12,
       [&] {
         CActionItem item = Text(ACTION_MODIFYVARIABLE, u"3", TARGET_VARIABLE);
         item.m_pTargetVariable = Var(u"Score");
         item.m_nModifyOp = MODVAR_ADD;
         // The message waits behind the change and so shows the sum, 5 + 3 = 8.
         return std::vector{item, Text(ACTION_DISPLAYMSG, u"VAR(Score)", TARGET_STANDARDMSG)};
       },
       [&] { EXPECT_EQ(Boxes().back(), "8"); }},
      {"resetvars", 12, [&] { return std::vector{Item(ACTION_RESETVARS)}; },
       [&] {
         // Score was 8 and Learner held a path from the launch rows, so both values show a real
         // reset to the defaults.
         EXPECT_EQ(Var(u"Score")->GetValue(), u"5");
         EXPECT_EQ(Var(u"Learner")->GetValue(), u"nobody");
       }},
      {"rungroup runs the group's actions in order", 12, [&] { return std::vector{Item(ACTION_RUNGROUP, 120)}; },
       [&] {
         auto boxes = Boxes();
         ASSERT_GE(boxes.size(), 2u);
         EXPECT_EQ(boxes[boxes.size() - 2], "one");
         EXPECT_EQ(boxes.back(), "two");
       }},
      {"submit", 12,
       [&] { return std::vector{Text(ACTION_SUBMIT, WString::FromUtf8(server_->Base() + "/status/200").c_str())}; },
       [&] {
         auto log = server_->Log();
         ASSERT_FALSE(log.empty());
         EXPECT_EQ(log.back().method, "POST");
         EXPECT_NE(log.back().body.find("Score=5"), std::string::npos) << log.back().body;
         // The address answers with status 200, which leads to the box for success.
         EXPECT_EQ(Boxes().back(), "Your information has been successfully submitted.");
       }},
      {"submitform", 12, [&] { return std::vector{Item(ACTION_SUBMITFORM, 109)}; },
       [&] {
         auto log = server_->Log();
         ASSERT_FALSE(log.empty());
         EXPECT_NE(log.back().body.find("Entry"), std::string::npos) << log.back().body;
       }},
      {"setcomplstatus", 12,
       [&] {
         CActionItem item = Item(ACTION_SETCOMPLSTATUS, 13, TARGET_CHAPSECTPAGE);
         // The item is aimed at page 13 while page 12 is shown, so the state must be set on the
         // target and not on the current page.
         item.m_nParam1 = COMPLSTATUS_COMPLETED;
         return std::vector{item};
       },
       [&] { EXPECT_EQ(PageById(13)->m_nVisitState, 2); }},
      {"resetquestion", 31,
       [&] {
         // Gives the reset something to clear; an empty answer would pass without any action.
         Var(u"Answer")->SetValue(WString(u"no"));
         return std::vector{Item(ACTION_RESETQUESTION, 311)};
       },
       [&] { EXPECT_EQ(Var(u"Answer")->GetValue(), u""); }},
      {"processquestion stores the answer once, with its feedback", 31,
       [&] {
         Var(u"Answer")->SetValue(WString(u"no"));
         return std::vector{Item(ACTION_PROCESSQUESTION, 311), Item(ACTION_PROCESSQUESTION, 311)};
       },
       [&] {
         // Two items are posted but only one box may be added: the second finds the question
         // already processed and gives no feedback.
         ASSERT_EQ(boxCount(), boxesBefore + 1);
         EXPECT_EQ(Boxes().back(), "Try again.");
         EXPECT_EQ(Page()->m_strName, u"Question");
       }},
      {"resettest", 31,
       [&] {
         Var(u"Answer")->SetValue(WString(u"no"));
         return std::vector{Item(ACTION_RESETTEST, 30)};
       },
       [&] {
         EXPECT_EQ(Var(u"Answer")->GetValue(), u"");
         EXPECT_EQ(Page()->m_strName, u"Question");
       }},
      {"canceltest runs the test's cancel item", 31, [&] { return std::vector{Item(ACTION_CANCELTEST)}; },
       [&] { EXPECT_EQ(Page()->m_strName, u"Objects"); }},
      {"submittest with an unanswered question", 31, [&] { return std::vector{Item(ACTION_SUBMITTEST)}; },
       [&] {
         // Answer is still empty from the resettest row. The submission stops before the test is
         // marked as submitted.
         EXPECT_EQ(Boxes().back(), "You must answer all of the questions to continue.");
         EXPECT_EQ(Page()->m_strName, u"Question");
         EXPECT_FALSE(static_cast<CTest*>(Find(30))->m_nTestFlags & TESTFLAG_SUBMITTED);
       }},
      {"submittest scores, submits and runs the completion item", 31,
       [&] {
         Var(u"Answer")->SetValue(WString(u"yes"));
         return std::vector{Item(ACTION_SUBMITTEST)};
       },
       [&] {
         auto* test = static_cast<CTest*>(Find(30));
         EXPECT_TRUE(test->m_nTestFlags & TESTFLAG_SUBMITTED);
         EXPECT_EQ(Var(u"Quiz_Score")->GetValue(), u"100");
         auto log = server_->Log();
         ASSERT_FALSE(log.empty());
         // Decoded first, so that names and values can be searched as plain text. The ampersands
         // around Learner=nobody make sure that it is a whole field and not a part of another.
         const std::string body = loopback::PercentDecode(log.back().body);
         EXPECT_NE(body.find("Quiz"), std::string::npos) << body;
         // The test includes the title's variables.
         EXPECT_NE(body.find("&Learner=nobody&"), std::string::npos) << body;
         EXPECT_EQ(Page()->m_strName, u"Last");
         EXPECT_EQ(PageColour(300, 250), kYellow);
       }},
      // The bar (100 x 10 at (200, 150), border 1, range 10) fills its inner
      // 98 pixels in tenths.
      {"stepprogress", 12,
       [&] {
         return std::vector{Item(ACTION_STEPPROGRESS, 108), Item(ACTION_STEPPROGRESS, 108)};
       },
       [&] {
         // The inner part starts at x = 201. Two tenths of 98 are 19.6, so the fill ends near
         // 220.6: 219 is blue and 221 is still background.
         EXPECT_EQ(PageColour(219, 155), kBlue);
         EXPECT_EQ(PageColour(221, 155), RGB(0xEE, 0xEE, 0xEE));
       }},
      {"setprogress", 12,
       [&] {
         CActionItem progress = Item(ACTION_SETPROGRESS, 108);
         progress.m_nParam1 = 5;
         return std::vector{Item(ACTION_STEPPROGRESS, 108), progress};
       },
       [&] {
         // The value 5 replaces the earlier step and isn't added to it. The fill ends at 201 + 49
         // = 250; with six tenths it would reach about 259, and 251 would be blue. The black pixel
         // at 200 is the border.
         EXPECT_EQ(PageColour(249, 155), kBlue);
         EXPECT_EQ(PageColour(251, 155), RGB(0xEE, 0xEE, 0xEE));
         EXPECT_EQ(PageColour(200, 155), RGB(0, 0, 0));
       }},
      // The learner's typing is undone: the entry field shows its default
      // text (none) again, and its variable holds it.
      {"resetform", 12,
       [&] {
         Window(110)->SetValueText(WString(u"changed"));
         return std::vector{Item(ACTION_RESETFORM, 109)};
       },
       [&] {
         EXPECT_EQ(Var(u"Field")->GetValue(), u"");
         // The text is typed in a child of the object's window, so that child is read. Without one
         // the check ends at the assert instead of using a null pointer.
         auto* edit = Window(110)->GetChildren().empty() ? nullptr : Window(110)->GetChildren().front();
         ASSERT_NE(edit, nullptr);
         EXPECT_EQ(edit->GetWindowText(), u"");
       }},
      // Windows that the page runtime does not make yet (audio, Flash
      // movies): nothing happens and the page stays as it was.
      {"kinds whose windows are missing", 12,
       [&] {
         // Items that do nothing must still leave the queue, or the loop's last check would find
         // them there.
         return std::vector{Item(ACTION_MUTEFLVMEDIA),  Item(ACTION_UNMUTEFLVMEDIA), Item(ACTION_FLASHCOMMAND, 101),
                            Item(ACTION_RUNJAVASCRIPT), Item(ACTION_TINCAN),         Item(99)};
       },
       [&] {
         EXPECT_EQ(Page()->m_strName, u"Objects");
         EXPECT_EQ(PageColour(20, 20), kRed);
         EXPECT_EQ(boxCount(), boxesBefore);
       }},
      // No printer dialog on this platform: as when the learner cancels it.
      {"print", 12, [&] { return std::vector{Item(ACTION_PRINT)}; },
       [&] {
         EXPECT_EQ(Page()->m_strName, u"Objects");
         EXPECT_EQ(boxCount(), boxesBefore);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from the title as it was loaded.
    for (CBaseObject* id : {Find(101), Find(105), Find(106)}) static_cast<CCWObject*>(id)->m_bMoved = 0;
    // The marks for moved objects are cleared before this, because the page is laid out when it is
    // shown.
    Show(c.startPage);
    // Comes after Show, which is a navigation itself and would leave an entry for the row on back
    // to return to.
    g_pMainView->GetActivePageWindow()->ClearHistory();
    // Counted after the page is shown, so that only boxes from the row's own items make a
    // difference.
    boxesBefore = boxCount();
    for (const CActionItem& item : c.items()) Post(item);
    host_.RunUntilIdle();
    c.check();
    // An item left here would run during the next row and spoil its result.
    EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
  }
}

TEST_F(ActionKinds, ARepeatingActionRepeatsAndStopsWithItsPage) {
  Show(13);
  host_.Advance(350);
  host_.RunUntilIdle();
  EXPECT_EQ(Var(u"Ticks")->GetValue(), u"3");
  // Leaving the page must end the repeating. The 500 ms that follow are longer than the 350 ms
  // that gave three ticks, so a timer still running would raise the count.
  Show(12);
  host_.Advance(500);
  host_.RunUntilIdle();
  EXPECT_EQ(Var(u"Ticks")->GetValue(), u"3");
}

TEST_F(ActionKinds, ActionsPostedWhileOneRunsWaitAndRunInOrder) {
  // The first item's box stays open while the other two arrive.
  size_t waiting = 0;
  // Limits the wait: if the items never queue up, the box closes after about 1000 polls and the
  // test fails on the count instead of hanging.
  int polls = 0;
  host_.QueueMessageBox(IDOK, 0, [&] {
    // Keeps the highest count seen while the first box is open. Returning true lets the box close.
    waiting = std::max(waiting, CActionExecutor::QueuedCount());
    return waiting >= 2 || ++polls > 1000;
  });
  Post(Text(ACTION_DISPLAYMSG, u"first", TARGET_STANDARDMSG));
  Post(Text(ACTION_DISPLAYMSG, u"second", TARGET_STANDARDMSG));
  Post(Item(ACTION_GOTO, 40, TARGET_CHAPSECTPAGE));
  host_.RunUntilIdle();
  // The item being run is no longer in the queue, so only the two behind it count.
  EXPECT_EQ(waiting, 2u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Page()->m_strName, u"Last");
}

TEST_F(ActionKinds, GotoInANewWindowOpensAPopupThatANameReuses) {
  CActionItem item = Item(ACTION_GOTO, 40, TARGET_CHAPSECTPAGE);
  item.m_bNewWindow = 1;
  item.m_strWindowName = WString(u"Extra");
  Post(item);
  host_.RunUntilIdle();
  ASSERT_EQ(handler_->PopupViews().size(), 1u);
  CKestraView* popup = handler_->PopupViews()[0];
  EXPECT_EQ(popup->GetCurrentPage()->m_strName, u"Last");
  EXPECT_TRUE(popup->GetTopLevel()->IsWindowVisible());
  EXPECT_EQ(popup->GetTopLevel()->GetWindowText(), u"Extra");
  RECT client{};
  popup->GetTopLevel()->GetClientRect(&client);
  // The page's size and the view's edges.
  const int edgeX = 2 * ui::GetSystemMetrics(SM_CXEDGE), edgeY = 2 * ui::GetSystemMetrics(SM_CYEDGE);
  // The page is 400 x 300. The edge is counted twice, once for each side, so that the whole page
  // still fits inside it.
  EXPECT_EQ(client, (RECT{0, 0, 400 + edgeX, 300 + edgeY}));
  EXPECT_EQ(Page()->m_strName, u"Objects");

  // The same name shows the next page in the same window; a goto run in
  // the popup navigates the popup.
  item.m_pTargetObject = Find(13);
  Post(item);
  host_.RunUntilIdle();
  // Still one view, so the window was reused and the pointer taken above is still the right one.
  ASSERT_EQ(handler_->PopupViews().size(), 1u);
  EXPECT_EQ(popup->GetCurrentPage()->m_strName, u"Blue");
  Post(Item(ACTION_GOTO, 40, TARGET_CHAPSECTPAGE), popup);
  host_.RunUntilIdle();
  EXPECT_EQ(popup->GetCurrentPage()->m_strName, u"Last");
  EXPECT_EQ(Page()->m_strName, u"Objects");

  // A custom message always opens a new window; sizes out of any range
  // are held to the largest window (and the screen).
  CActionItem message = Item(ACTION_DISPLAYMSG, 13, TARGET_CUSTOMMSG);
  message.m_bNewWindow = 1;
  // The name of the popup already open, which a goto would reuse; the count of two below shows
  // that a message doesn't.
  message.m_strWindowName = WString(u"Extra");
  message.m_nWindowWidth = INT32_MAX;
  message.m_nWindowHeight = INT32_MIN;
  Post(message);
  host_.RunUntilIdle();
  ASSERT_EQ(handler_->PopupViews().size(), 2u);
  handler_->PopupViews()[1]->GetTopLevel()->GetClientRect(&client);
  // Wider than the page, so the large width was cut down to a limit and not replaced by the page's
  // own 400.
  EXPECT_GT(client.Width(), 400);
  EXPECT_LE(client.Width(), kMaxWindowSide);
  // The negative height is raised to one pixel, and the view's edges are added to it.
  EXPECT_EQ(client.Height(), 1 + edgeY);
  // Closes only the message's window, so the exit below acts on the one popup that is left.
  handler_->PopupViews()[1]->GetTopLevel()->SendMessage(WM_CLOSE);
  host_.RunUntilIdle();

  // Exit in the popup closes only the popup.
  Post(Item(ACTION_EXIT), popup);
  host_.RunUntilIdle();
  EXPECT_TRUE(handler_->PopupViews().empty());
  EXPECT_TRUE(app_.GetMainFrame()->IsWindowVisible());
}

TEST_F(ActionKinds, GotoTitleOpensAnotherTitleInPlaceOfTheRunningOne) {
  // Queued behind the goto: must not run on the closed title.
  Post(Text(ACTION_GOTO, u"other.qzt", TARGET_TITLE));
  // The object is looked up now, in the title that the goto is about to close. If the item ran
  // later, it would use a pointer to an object that no longer exists.
  Post(Item(ACTION_HIDE, 101));
  host_.RunUntilIdle();
  EXPECT_EQ(Title().m_pRoot->m_strName, u"Intro");
  EXPECT_EQ(Page()->m_strName, u"First");
  EXPECT_EQ(PageColour(150, 100), kRed);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace

// A value that spans lines (an essay typed into a multi-line field, which
// writes CR LF) reaches the server whole by every kind of submission: the
// variables, a test's results sent by POST and by GET, a form by POST and to
// the online form service.
TEST_F(ActionKinds, AMultiLineValueReachesTheServerWholeByEverySubmissionKind) {
  const WString essay(u"First line\r\nsecond\nthird, \u00E9t\u00E9 & <more>");
  // Both kinds of line end arrive as a single LF, and the accented letters as UTF-8. The ampersand
  // and the angle brackets show that the value was encoded on the way.
  const std::string arrived = "First line\nsecond\nthird, \xC3\xA9t\xC3\xA9 & <more>";
  // The form service is reached over TLS only.
  std::string cert, key;
  ASSERT_TRUE(loopback::MakeCertificate(home_ + "/server", "forms", "IP:127.0.0.1", &cert, &key));
  fs::create_directories(home_ + "/forms");
  loopback::Server::Options tls;
  tls.cert = cert;
  tls.key = key;
  loopback::Server forms(home_ + "/forms", tls);
  ASSERT_TRUE(forms.Start());
  setenv("VENDULE_CA_FILE", cert.c_str(), 1);
  SubmitSettings settings = GetSubmitSettings();
  // The port is known only once the server has started, so the address is put together here.
  settings.formServiceHost = "127.0.0.1:" + std::to_string(forms.Port());
  ScopedSubmitSettings scoped(settings);

  // The form data of the last request: name -> value, decoded.
  auto fields = [](const std::string& data) {
    std::map<std::string, std::string> out;
    std::stringstream in(data);
    // Splits at the ampersands before decoding, so the encoded one inside the essay stays part of
    // its value. Parts without an equals sign are skipped, and a repeated name keeps its last
    // value.
    for (std::string pair; std::getline(in, pair, '&');) {
      const size_t eq = pair.find('=');
      if (eq != std::string::npos)
        out[loopback::PercentDecode(pair.substr(0, eq))] = loopback::PercentDecode(pair.substr(eq + 1));
    }
    return out;
  };
  // Without a question mark, find gives npos, npos + 1 wraps to 0 and the whole path is returned.
  auto query = [](const std::string& path) { return path.substr(path.find('?') + 1); };
  Var(u"Learner")->SetValue(essay);
  Var(u"Field")->SetValue(essay);

  Post(Text(ACTION_SUBMIT, WString::FromUtf8(server_->Base() + "/status/200").c_str()));
  host_.RunUntilIdle();
  // The exact count proves that the entry read next belongs to this request.
  ASSERT_EQ(server_->Log().size(), 1u);
  EXPECT_EQ(fields(server_->Log().back().body)["Learner"], arrived);

  Post(Item(ACTION_SUBMITFORM, 109));
  host_.RunUntilIdle();
  ASSERT_EQ(server_->Log().size(), 2u);
  // The form sends the value of Field under the name of its entry, not under the variable's name.
  EXPECT_EQ(fields(server_->Log().back().body)["Entry"], arrived);

  auto* form = static_cast<CObjForm*>(Find(109));
  // The same form now goes to the form service. The host in the address below isn't the one
  // contacted: the request arrives at the second server, with its data in the query.
  form->m_nFormFlags |= FORMFLAG_GDOCS;
  form->m_strSubmitAddress = u"https://forms.example/d/view?formkey=K1";
  Post(Item(ACTION_SUBMITFORM, 109));
  host_.RunUntilIdle();
  ASSERT_EQ(forms.Log().size(), 1u);
  EXPECT_EQ(fields(query(forms.Log().back().path))["entry.0.single"], arrived) << forms.Log().back().path;

  auto* test = static_cast<CTest*>(Find(30));
  for (bool get : {false, true}) {
    // The completion item of the first pass moved on to another page, so the question has to be
    // shown again.
    Show(31);
    Var(u"Answer")->SetValue(WString(u"yes"));
    // The first pass marks the test as submitted. Without clearing that, the second would not
    // start from an unsubmitted test.
    test->m_nTestFlags &= ~TESTFLAG_SUBMITTED;
    if (get) test->m_nTestFlags |= TESTFLAG_METHODGET;
    Post(Item(ACTION_SUBMITTEST));
    host_.RunUntilIdle();
    // A copy of the log, so that the reference to its last entry stays valid.
    const auto log = server_->Log();
    const auto& request = log.back();
    EXPECT_EQ(request.method, get ? "GET" : "POST");
    EXPECT_EQ(fields(get ? query(request.path) : request.body)["Learner"], arrived) << request.path << request.body;
  }
  // One for the variables, one for the form and two for the test. The form service's request went
  // to the other server.
  EXPECT_EQ(server_->Log().size(), 4u);
  unsetenv("VENDULE_CA_FILE");
}
