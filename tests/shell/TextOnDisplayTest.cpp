// Objects nested in text blocks on a real display (Xvfb) with the GTK host,
// without a window manager and under openbox: a red image and button past
// the last line a locked block shows, and a tall red image on the first line
// of a block scrolled down by the display's wheel (xdotool). Read back from
// the display, they show inside the blocks' green borders and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/gfx/GfxDefs.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace {

namespace fs = std::filesystem;

// Opens a small title in the viewer, scrolls one of its two text blocks with a real wheel click,
// and counts red pixels in a capture of the window. The title, the block rectangles and the probe
// points share one set of page coordinates, so they must be changed together. The child pictures
// are pure red and the borders pure green, which lets a pixel's colour tell what was drawn there.
// The wheel command runs on a second thread while the main thread keeps the host pumping, and the
// capture is repeated until the scroll shows.
const char kNestedTitle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>100</currentid></titledata>
  <resourcedata>
    <resource id="1" resourcetype="image"><name>Red</name><relativelink>red.bmp</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Nested Objects On Display</name>
      <page id="11" parent="10">
        <name>Cut</name>
        <bgcolor>#336699</bgcolor>
        <width>300</width>
        <height>200</height>
        <text id="20" parent="11" locked="true">
          <name>Short</name>
          <rtf>{\rtf1\ansi\fs20 A\par B\par \sscharaux21{\pict\sswindow\picw20\pich20}\sscharaux22{\pict\sswindow\picw20\pich20}}</rtf>
          <bgcolor>#FFFFFF</bgcolor>
          <bordersize>4</bordersize>
          <bordercolor>#008000</bordercolor>
          <possize><point><x>10</x><y>10</y></point><size><cx>100</cx><cy>44</cy></size></possize>
          <image id="21" parent="20" resource="1">
            <name>Inline image</name>
            <possize><point><x>0</x><y>0</y></point><size><cx>20</cx><cy>20</cy></size></possize>
          </image>
          <button id="22" parent="20" resource="1">
            <name>Inline button</name>
            <possize><point><x>0</x><y>0</y></point><size><cx>20</cx><cy>20</cy></size></possize>
          </button>
        </text>
        <text id="30" parent="11" verticalscroll="true">
          <name>Scrolled</name>
          <rtf>{\rtf1\ansi\fs20 \sscharaux31{\pict\sswindow\picw20\pich60} one\par two\par three\par four\par five\par six\par seven\par eight\par nine\par ten\par}</rtf>
          <bgcolor>#FFFFFF</bgcolor>
          <bordersize>4</bordersize>
          <bordercolor>#008000</bordercolor>
          <possize><point><x>150</x><y>60</y></point><size><cx>120</cx><cy>100</cy></size></possize>
          <image id="31" parent="30" resource="1">
            <name>Tall image</name>
            <possize><point><x>0</x><y>0</y></point><size><cx>20</cx><cy>60</cy></size></possize>
          </image>
        </text>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";

// These must equal the fill of red.bmp and the title's border colour #008000, since pixels are
// compared exactly.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 128, 0);

class TextOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {};

TEST_P(TextOnDisplay, NestedObjectsShowOnlyInsideTheirBlocksBorders) {
  // Anything the machine lacks skips the case instead of failing it. These checks come before the
  // environment is changed, so a skip leaves nothing to undo.
  gtktest::WindowManager manager(GetParam());
  if (!manager.Ready()) GTEST_SKIP() << "the display is not as the case asks";
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  auto host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleTextOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  // The title's resource links to red.bmp by a relative path, so the picture is put in the same
  // folder as the title.
  fs::copy_file(std::string(VENDULE_FIXTURES) + "/runtime/pictures/red.bmp", folder.GetPath() + "/red.bmp");
  std::ofstream(folder.GetPath() + "/nested.qzt") << kNestedTitle;
  {
    // The app lives in an inner scope so that it is destroyed before the host it draws through.
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/nested.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    CWndPage* page = g_pMainView->GetActivePageWindow();
    ASSERT_NE(page, nullptr);
    // The origin's x is taken as a sign that the window is on the display: the pump goes on until
    // it is no longer negative.
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return gtktest::DisplayOrigin(*host, frame->GetSafeHwnd()).x >= 0; }));
    // The condition is never true, so this pumps for its full limit. The origin is read afterwards
    // because a window manager may have moved the frame by then.
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);  // placed by a window manager, where one runs
    // The page's top left in what the frame's window on the display shows.
    const POINT origin = gtktest::DisplayOrigin(*host, frame->GetSafeHwnd());
    RECT at{};
    page->GetWindowRect(&at);
    // Subtracting the frame's origin turns the page's corner into window coordinates, which both
    // xdotool's --window option and the captured picture use.
    const POINT corner{at.left - origin.x, at.top - origin.y};

    // The wheel over the scrolled block: one notch, three lines of 16 pixels.
    std::atomic<bool> sent{false};
    // std::system blocks until xdotool is done, and xdotool waits for the window to be visible. On
    // the main thread that would stop the viewer from handling the very events it is sent. The
    // pointer goes to page point (210, 110), the middle of block 30, and button 5 is one wheel
    // step down.
    std::thread input([&] {
      (void)std::system(
          ("id=$(timeout 20 xdotool search --sync --onlyvisible --name 'Nested Objects On Display' | head -n1) && "
           "xdotool mousemove --window \"$id\" " +
           std::to_string(corner.x + 210) + " " + std::to_string(corner.y + 110) + " click 5 >/dev/null 2>&1")
              .c_str());
      sent = true;
    });
    gtktest::PumpUntil(
        *host, [&] { return sent.load(); }, 10);
    // The thread uses locals by reference, so it is joined even when the pump has reached its
    // limit.
    input.join();

    struct Block {
      int32_t id;
      RECT rect;  // on the page; a 4-pixel border
    };
    // The corners follow from the title's position and size: block 20 at (10, 10) with size 100 by
    // 44 ends at (110, 54).
    const Block blocks[] = {{20, {10, 10, 110, 54}}, {30, {150, 60, 270, 160}}};
    struct Count {
      int inside = 0, outside = 0;
    };
    auto count = [&](const Bitmap& shot, const Block& b) {
      // Without its 4-pixel border, block 20 has an inner area of x 14 to 105 and y 14 to 49.
      const RECT inner{b.rect.left + 4, b.rect.top + 4, b.rect.right - 4, b.rect.bottom - 4};
      Count n;
      // The scan takes in 20 pixels around the block, cut to the 300 by 200 page. The two areas
      // meet but don't overlap, x 0 to 129 and 130 to 289, so red from one block is not counted
      // against the other.
      for (int y = std::max(0, int(b.rect.top) - 20); y < std::min(200, int(b.rect.bottom) + 20); ++y)
        for (int x = std::max(0, int(b.rect.left) - 20); x < std::min(300, int(b.rect.right) + 20); ++x) {
          if (ColorFromPixel(shot.PixelAt(corner.x + x, corner.y + y)) != kRed) continue;
          // The conditional picks which counter is incremented; red on the border counts as
          // outside.
          ++(x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom ? n.inside : n.outside);
        }
      return n;
    };
    // Scrolled: the tall image's top is above the block's text area, and the
    // border over it green.
    std::shared_ptr<Bitmap> shot;
    // The scroll reaches the display some time after the click, so captures are taken until it
    // shows. The size is tested before count runs, because count reads pixels up to the page's far
    // edge.
    gtktest::PumpUntil(*host, [&] {
      shot = host->CaptureFromDisplay(frame->GetSafeHwnd());
      return shot && shot->Width() >= corner.x + 300 && shot->Height() >= corner.y + 200 &&
             count(*shot, blocks[1]).inside > 0 && count(*shot, blocks[1]).inside < 20 * 56;
    });
    ASSERT_NE(shot, nullptr);
    // The pump may also end at its limit, so the last capture is checked again before its pixels
    // are read.
    ASSERT_TRUE(shot->Width() >= corner.x + 300 && shot->Height() >= corner.y + 200);
    for (const Block& b : blocks) {
      const Count n = count(*shot, b);
      // The lower bound keeps a block that draws no children from passing. If the tall image moves
      // up by 48 of its 60 rows, 12 rows of 20 pixels remain, which is 240.
      EXPECT_GT(n.inside, 100) << "block " << b.id;
      EXPECT_EQ(n.outside, 0) << "block " << b.id;
    }
    // The unscrolled image fits the 92-pixel inner height and would show 20 by 60, or 1200 pixels.
    // Fewer than 1120 means that more than four rows have gone.
    EXPECT_LT(count(*shot, blocks[1]).inside, 20 * 56) << "scrolled by the wheel";
    // Row 52 lies in block 20's bottom border, which covers rows 50 to 53.
    EXPECT_EQ(ColorFromPixel(shot->PixelAt(corner.x + 24, corner.y + 52)), kGreen)
        << "under the short block's children";
    // Row 61 lies in block 30's top border, rows 60 to 63, which the image scrolled up behind it
    // must not cover.
    EXPECT_EQ(ColorFromPixel(shot->PixelAt(corner.x + 164, corner.y + 61)), kGreen) << "over the tall image";
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, TextOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
