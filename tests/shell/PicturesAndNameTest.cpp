// The picture dialog in its three uses and the learner-name dialog, with the
// viewer started on a fixture title in the headless host: the About picture
// with the version drawn on it, the intro and outro pictures on the virtual
// clock, and a name typed into the name dialog that reaches the results a
// loopback server receives.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../net/LoopbackServer.h"
#include "ContainerWriter.h"
#include "ShellFixture.h"
#include "model/Plate.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/sys/UserAccount.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/NameDialog.h"
#include "shell/ProgramResources.h"
#include "shell/SplashDlg.h"

namespace {

// A picture file made by ImageMagick: `spec` is its drawing.
bool MakePicture(const std::string& path, const std::string& spec) {
  return loopback::RunTool("convert", {"-size", spec.substr(0, spec.find(' ')), "xc:" + spec.substr(spec.find(' ') + 1),
                                       "-type", "TrueColor", "BMP3:" + path});
}

class PicturesAndName : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_.GetPath() + "/data").c_str(), 1);
    program_ = folder_.GetPath() + "/VenduleViewer";
    std::ifstream in(ShellFixture("course.qzt"));
    title_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  void Edit(const std::string& from, const std::string& to) {
    const size_t at = title_.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    title_.replace(at, from.size(), to);
  }
  bool Start(CApp& app) {
    const std::string path = folder_.GetPath() + "/course.qzt";
    std::ofstream(path, std::ios::trunc) << title_;
    app.m_programPath = program_;
    const bool ok = app.InitInstance({path});
    host_.RunUntilIdle();
    return ok;
  }
  static void Close(CApp& app) {
    if (app.GetMainFrame()->IsWindow()) app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
  }
  // The window of the innermost modal loop.
  ui::Window* ModalWindow() const {
    const auto loops = host_.ModalLoops();
    return loops.empty() ? nullptr : ui::Window::FromHandle(loops.back().window);
  }
  COLORREF ScreenAt(POINT p) const { return ColorFromPixel(host_.Screenshot()->PixelAt(p.x, p.y)); }

  host::HeadlessHost host_;
  TempFolder folder_{"VendulePictures-"};
  std::string program_, title_;
};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// About: the program's own picture over the frame with "v<version>
// (<build>)" in white, right-aligned 10 pixels in from the right edge and
// 25 pixels up from the bottom; a click closes it.
TEST_F(PicturesAndName, AboutShowsThePictureWithTheVersionAndAClickClosesIt) {
  CApp app;
  ASSERT_TRUE(Start(app));
  CMainFrame* frame = app.GetMainFrame();
  RECT frameRect{}, aboutRect{};
  frame->GetWindowRect(&frameRect);
  std::shared_ptr<Bitmap> shot;
  bool closed = false;
  host_.QueueStep([&] {
    ui::Window* about = ModalWindow();
    ASSERT_NE(dynamic_cast<CSplashDlg*>(about), nullptr);
    about->GetWindowRect(&aboutRect);
    shot = host_.Screenshot(about->GetSafeHwnd());
    host_.Click(Centre(aboutRect));
  });
  frame->SendMessage(WM_SYSCOMMAND, 57664, 0);
  host_.RunUntilIdle();
  closed = host_.ModalLoops().empty() || dynamic_cast<CSplashDlg*>(ModalWindow()) == nullptr;
  EXPECT_TRUE(closed);
  ASSERT_TRUE(shot);
  EXPECT_EQ(aboutRect.Width(), 360);
  EXPECT_EQ(aboutRect.Height(), 220);
  EXPECT_EQ(Centre(aboutRect).x, Centre(frameRect).x);
  EXPECT_EQ(Centre(aboutRect).y, Centre(frameRect).y);
  // White (antialiased) text only in the corner box: its right edge at 350,
  // its bottom at 195, two lines of an 8-point font high (the first empty).
  // The picture itself has nothing that light there.
  int whiteIn = 0, whiteOutside = 0, right = 0, bottom = 0;
  for (int y = 110; y < 220; ++y)
    for (int x = 200; x < 360; ++x) {
      const COLORREF c = ColorFromPixel(shot->PixelAt(x, y));
      if (std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) < 200) continue;
      if (x < 350 && y < 195 && y >= 160) {
        ++whiteIn;
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      } else {
        ++whiteOutside;
      }
    }
  EXPECT_GT(whiteIn, 20);
  EXPECT_EQ(whiteOutside, 0);
  EXPECT_GE(right, 340);
  EXPECT_GE(bottom, 185);
  const std::u16string version = std::u16string(u"v") + kProgramVersion + u" (" + kProgramBuild + u")";
  EXPECT_EQ(version, u"v8.0.0 (1)");
  Close(app);
}

// The intro picture: centred on the screen while the frame is not shown
// yet, above the frame once it is, gone after 3000 ms of the virtual clock.
TEST_F(PicturesAndName, IntroIsCentredOnTheScreenAboveTheFrameForThreeSeconds) {
  ASSERT_TRUE(MakePicture(folder_.GetPath() + "/intro.bmp", "200x120 #20A040"));
  Edit("<width>300</width>", "<width>500</width>");
  Edit("<height>200</height>", "<height>400</height>");
  CApp app;
  ASSERT_TRUE(Start(app));
  CMainFrame* frame = app.GetMainFrame();
  CSplashDlg* intro = frame->GetPictureDlg();
  ASSERT_NE(intro, nullptr);
  RECT picture{}, frameRect{};
  intro->GetWindowRect(&picture);
  frame->GetWindowRect(&frameRect);
  const RECT screen = host_.ScreenRect();
  EXPECT_EQ(picture.Width(), 200);
  EXPECT_EQ(picture.left, screen.Width() / 2 - 100);
  EXPECT_EQ(picture.top, screen.Height() / 2 - 60);
  ASSERT_TRUE(frame->IsWindowVisible());
  ASSERT_TRUE(PtInRect(frameRect, Centre(picture)));
  EXPECT_EQ(ScreenAt(Centre(picture)), RGB(0x20, 0xA0, 0x40));

  host_.Advance(2990);
  EXPECT_EQ(frame->GetPictureDlg(), intro);
  host_.Advance(10);
  host_.RunUntilIdle();
  EXPECT_EQ(frame->GetPictureDlg(), nullptr);
  EXPECT_EQ(ScreenAt(Centre(picture)), RGB(255, 0, 0));  // the page
  Close(app);
}

// The owner of a modeless picture learns of its end once: a click right
// after the time ran out reports nothing more.
TEST_F(PicturesAndName, ALateClickDoesNotReportASecondEnd) {
  ASSERT_TRUE(MakePicture(folder_.GetPath() + "/p.bmp", "40x30 #102030"));
  struct Owner : ui::Window, IDialogDoneListener {
    int done = 0;
    void OnDialogDone(CSplashDlg*) override { ++done; }
  } owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"owner", WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr, 0));
  CSplashDlg dialog(WString::FromUtf8(folder_.GetPath() + "/p.bmp"), &owner);
  ASSERT_TRUE(dialog.ShowModeless(3000, &owner));
  RECT r{};
  dialog.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{280, 235, 320, 265}));  // over its shown owner
  host_.Advance(3000);
  host_.Click(Centre(r));
  host_.RunUntilIdle();
  host_.Click(Centre(r));
  host_.Advance(3000);
  host_.RunUntilIdle();
  EXPECT_EQ(owner.done, 1);
  owner.DestroyWindow();
}

// An outro picture that cannot be read is reported and does not hold up the
// close: the state is saved and the program ends without a click.
TEST_F(PicturesAndName, AnUnreadableOutroDoesNotHoldTheCloseUp) {
  std::ofstream(folder_.GetPath() + "/outro.bmp") << "BM but not a picture";
  CApp app;
  ASSERT_TRUE(Start(app));
  CMainFrame* frame = app.GetMainFrame();
  frame->SendMessage(WM_CLOSE);
  host_.RunUntilIdle();
  EXPECT_FALSE(frame->IsWindow());
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, u"Error creating splash bitmap");
  app.ExitInstance();
}

// The name typed into the name dialog, with the keyboard, is the learner's
// name in the results the test submits.
TEST_F(PicturesAndName, TheNameTypedIntoTheDialogReachesTheResults) {
  const std::string serverDir = folder_.GetPath() + "/server";
  ASSERT_EQ(::mkdir(serverDir.c_str(), 0700), 0);
  loopback::Server server(serverDir, {});
  ASSERT_TRUE(server.Start());
  Edit("    </title>",
       "      <test id=\"40\" parent=\"10\" resultaction=\"submit\" promptforname=\"true\">"
       "<name>Quiz</name><resultstring>" +
           server.Base() +
           "/in</resultstring>"
           "<page id=\"41\" parent=\"40\"><name>Question</name>"
           "<button id=\"42\" parent=\"41\"><name>Send</name>"
           "<possize><point><x>10</x><y>10</y></point><size><cx>80</cx><cy>30</cy></size></possize>"
           "<actionitem actiontaken=\"submittest\"/></button></page></test>\n    </title>");
  struct NoOwner {
    NoOwner() { SetAccountFullNameForTest(&empty); }
    ~NoOwner() { SetAccountFullNameForTest(nullptr); }
    WString empty;
  } noOwner;
  CApp app;
  ASSERT_TRUE(Start(app));
  WString caption;
  host_.QueueStep([&] {
    ui::Window* dialog = ModalWindow();
    ASSERT_NE(dynamic_cast<CNameDialog*>(dialog), nullptr);
    caption = dialog->GetWindowText();
    host_.TypeText(u"Ada N\u00f3vak");
    host_.PressKey(VK_RETURN);
  });
  g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(41)), {.pushHistory = true});
  host_.RunUntilIdle();
  EXPECT_EQ(caption, u"Name");
  ASSERT_EQ(g_pMainView->GetCurrentPage()->GetId(), 41);
  CWndObject* send = g_pMainView->GetActivePageWindow()->FindWindowByObjectId(42);
  ASSERT_NE(send, nullptr);
  RECT r{};
  send->GetWindowRect(&r);
  host_.Click(Centre(r));
  host_.RunUntilIdle();
  const auto log = server.Log();
  ASSERT_EQ(log.size(), 1u);
  const std::string body = loopback::PercentDecode(log[0].body);
  EXPECT_NE(body.find("&name=Ada N\xc3\xb3vak&"), std::string::npos) << body;
  Close(app);
}

}  // namespace
