// The viewer's own windows on a real display (Xvfb, no window manager) with
// the GTK host: the intro picture centred on the screen and still on top
// once the frame, shown after it and larger, is on screen (the screen read
// back by ImageMagick); the learner-name dialog typed into with xdotool.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../net/LoopbackServer.h"
#include "model/Plate.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/sys/TempFolder.h"
#include "platform/sys/UserAccount.h"
#include "platform/ui/MessageLoop.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/SplashDlg.h"
#include "support/GtkTestHost.h"

namespace {

// The colour the display shows at a point of the screen, as "#RRGGBB".
std::string ScreenColour(int x, int y) {
  const std::string command = "timeout 20 import -window root -crop 1x1+" + std::to_string(x) + "+" +
                              std::to_string(y) + " +repage -depth 8 txt:- 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  // A comment line, then "0,0: (r,g,b)  #RRGGBB  name".
  const size_t hash = out.find('#', out.find('\n'));
  return hash == std::string::npos ? out : out.substr(hash, 7);
}

TEST(PicturesOnDisplay, IntroIsCentredOnTheScreenAndAboveTheFrame) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  if (ScreenColour(0, 0).empty() || ScreenColour(0, 0)[0] != '#') GTEST_SKIP() << "no ImageMagick import";
  TempFolder folder("VendulePicturesOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  ASSERT_TRUE(loopback::RunTool(
      "convert", {"-size", "200x120", "xc:#20A040", "-type", "TrueColor", "BMP3:" + folder.GetPath() + "/intro.bmp"}));
  // The title's page is 500 by 400 pixels of red: the frame covers the
  // middle of the screen.
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml.replace(xml.find("<width>300</width>"), 18, "<width>500</width>");
  xml.replace(xml.find("<height>200</height>"), 20, "<height>400</height>");
  std::ofstream(folder.GetPath() + "/course.qzt") << xml;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    CSplashDlg* intro = frame->GetPictureDlg();
    ASSERT_NE(intro, nullptr);
    RECT picture{}, frameRect{}, screen = host->ScreenRect();
    intro->GetWindowRect(&picture);
    EXPECT_EQ(picture.left, screen.Width() / 2 - 100);
    EXPECT_EQ(picture.top, screen.Height() / 2 - 60);
    const int cx = (picture.left + picture.right) / 2, cy = (picture.top + picture.bottom) / 2;
    // Both on screen, the frame around the picture's middle.
    std::string centre, page;
    gtktest::PumpUntil(
        *host,
        [&] {
          // The intro goes after three seconds.
          if (frame->GetPictureDlg() != intro) return true;
          frame->GetWindowRect(&frameRect);
          if (!host->CaptureFromDisplay(frame->GetSafeHwnd()) || !host->CaptureFromDisplay(intro->GetSafeHwnd()))
            return false;
          centre = ScreenColour(cx, cy);
          page = ScreenColour(frameRect.left + 20, cy);
          return centre == "#20A040" && page == "#FF0000";
        },
        10);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_LT(frameRect.left + 20, picture.left);
    EXPECT_EQ(page, "#FF0000");
    EXPECT_EQ(centre, "#20A040");
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

// The learner-name dialog as a real window: a name typed with the display's
// keyboard (xdotool) and Enter become the learner's name.
TEST(PicturesOnDisplay, TheNameDialogTakesATypedName) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  TempFolder folder("VendulePicturesOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml.replace(xml.find("    </title>"), 12,
              "      <test id=\"40\" parent=\"10\" resultaction=\"email\" promptforname=\"true\"><name>Quiz</name>"
              "<page id=\"41\" parent=\"40\"><name>Question</name></page></test>\n    </title>");
  std::ofstream(folder.GetPath() + "/course.qzt") << xml;
  WString noOwner;
  SetAccountFullNameForTest(&noOwner);
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/course.qzt"}));
    std::atomic<bool> typed{false};
    std::thread input([&] {
      (void)std::system(
          "id=$(timeout 20 xdotool search --sync --name '^Name$' | head -n1) && "
          "timeout 20 xdotool windowfocus --sync \"$id\" && sleep 0.3 && xdotool type --delay 30 'Ada Novak' && "
          "xdotool key Return");
      typed = true;
    });
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(41)), {.pushHistory = true});
    // The page asks for the name when it is on screen; the dialog's own
    // loop runs until Enter.
    gtktest::PumpUntil(
        *host, [&] { return typed.load(); }, 30);
    input.join();
    ui::RunPending();
    EXPECT_EQ(app.m_strStudentName, u"Ada Novak");
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 41);
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  SetAccountFullNameForTest(nullptr);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
