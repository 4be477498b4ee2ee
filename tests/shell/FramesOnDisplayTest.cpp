// A title in frames on a real display (Xvfb) with the GTK host, without a
// window manager and under openbox: the frame fits the frame set without
// scroll bars, the frames show whole to their bottom, and the contents frame
// paints every entry from the start. Pixels are read back from the display.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/Plate.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/TreeCtrl.h"
#include "runtime/WndPage.h"
#include "runtime/WndTOC.h"
#include "runtime/WndTitle.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"
#include "support/PaintedText.h"

namespace {

class FramesOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {};

TEST_P(FramesOnDisplay, TheFrameSetShowsWholeWithEveryEntryOfTheContents) {
  gtktest::WindowManager manager(GetParam());
  if (!manager.Ready()) GTEST_SKIP() << "the display is not as the case asks";
  auto host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleFramesOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/frames/course.xml");
  std::stringstream xml;
  xml << in.rdbuf();
  std::ofstream(folder.GetPath() + "/framed.qzt") << xml.str();
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/framed.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    CWndTitle* set = g_pMainView->GetFrameSet();
    ASSERT_NE(set, nullptr);
    CWndPage* contents = set->PaneOfFrame(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(2)));
    auto* toc = contents ? dynamic_cast<CWndTOC*>(contents->FindWindowByObjectId(4)) : nullptr;
    ASSERT_NE(toc, nullptr);
    ui::TreeCtrl* tree = toc->Control();
    auto* font = reinterpret_cast<const std::shared_ptr<Font>*>(tree->SendMessage(WM_GETFONT));
    const std::vector<std::string> all{"One",   " First",     " Second",   "Two", " Third",
                                       " Quiz", "  Question", "  Another", "Last"};
    // Where the frame set sits in the frame's client area.
    auto setOrigin = [&] {
      POINT p{0, 0};
      set->ClientToScreen(&p);
      frame->ScreenToClient(&p);
      return p;
    };
    std::vector<std::string> entries;
    std::shared_ptr<Bitmap> shot;
    gtktest::PumpUntil(
        *host,
        [&] {
          shot = host->CaptureFromDisplay(frame->GetSafeHwnd());
          if (!shot) return false;
          const POINT o = setOrigin();
          entries = painted::Outline(
              painted::FindTexts(*shot, RECT{o.x, o.y, o.x + 150, o.y + 300}, *font,
                                 {"One", "First", "Second", "Two", "Third", "Quiz", "Question", "Another", "Last"}),
              tree->GetIndent());
          return entries == all;
        },
        10);
    EXPECT_EQ(entries, all);
    ASSERT_NE(shot, nullptr);

    // No scroll bars: the view's client area is the frame set's size.
    RECT viewClient{};
    g_pMainView->GetClientRect(&viewClient);
    EXPECT_EQ(viewClient.Width(), 400);
    EXPECT_EQ(viewClient.Height(), 300);
    EXPECT_EQ(g_pMainView->GetStyle() & (WS_VSCROLL | WS_HSCROLL), 0u);
    // The main frame's yellow page reaches the frame set's bottom and right
    // edges on the display.
    const POINT o = setOrigin();
    ASSERT_GE(shot->Width(), o.x + 400);
    ASSERT_GE(shot->Height(), o.y + 300);
    for (POINT p : {POINT{200, 150}, POINT{200, 299}, POINT{399, 150}, POINT{399, 299}, POINT{160, 290}})
      EXPECT_EQ(ColorFromPixel(shot->PixelAt(o.x + p.x, o.y + p.y)), RGB(255, 255, 0)) << p.x << "," << p.y;
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, FramesOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
