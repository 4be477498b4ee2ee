// A long document on a real display (Xvfb) with the GTK host, without a
// window manager and under openbox, driven by real input (xdotool): the
// document window is framed with a vertical bar, and the wheel and a click on
// the bar below its thumb scroll the text. Pixels are read back from the
// display.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/GfxDefs.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndDocument.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace {

namespace fs = std::filesystem;

const char kDocumentTitle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>100</currentid></titledata>
  <resourcedata>
    <resource id="1" resourcetype="document"><name>Long</name><relativelink>long.txt</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Long Document On Display</name>
      <page id="11" parent="10">
        <name>Reading</name>
        <bgcolor>#FFFFFF</bgcolor>
        <width>400</width>
        <height>300</height>
        <document id="12" parent="11" resource="1">
          <name>Long</name>
          <possize><point><x>20</x><y>20</y></point><size><cx>240</cx><cy>120</cy></size></possize>
        </document>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";

// Runs xdotool on the viewer's window while the host runs; whether it ran.
bool Input(hostgtk::GtkHost& host, const std::string& actions) {
  std::atomic<bool> sent{false};
  std::thread input([&] {
    (void)std::system(
        ("id=$(timeout 20 xdotool search --sync --onlyvisible --name 'Long Document On Display' | head -n1) && "
         "xdotool " +
         actions + " >/dev/null 2>&1")
            .c_str());
    sent = true;
  });
  gtktest::PumpUntil(
      host, [&] { return sent.load(); }, 10);
  input.join();
  return sent;
}

class DocumentOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {};

TEST_P(DocumentOnDisplay, FramedWithABarAndScrolledByWheelAndBar) {
  gtktest::WindowManager manager(GetParam());
  if (!manager.Ready()) GTEST_SKIP() << "the display is not as the case asks";
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  auto host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleDocumentOnDisplay-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  fs::copy_file(std::string(VENDULE_FIXTURES) + "/runtime/docs/long.txt", folder.GetPath() + "/long.txt");
  std::ofstream(folder.GetPath() + "/long.qzt") << kDocumentTitle;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/long.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    CWndPage* page = g_pMainView->GetActivePageWindow();
    ASSERT_NE(page, nullptr);
    auto* doc = dynamic_cast<CWndDocument*>(page->FindWindowByObjectId(12));
    ASSERT_NE(doc, nullptr);
    // The document's rectangle in what the frame's window on the display
    // shows (the caption too where no window manager draws one).
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return gtktest::DisplayOrigin(*host, frame->GetSafeHwnd()).x >= 0; }));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);  // placed by a window manager, where one runs
    const POINT origin = gtktest::DisplayOrigin(*host, frame->GetSafeHwnd());
    RECT box{};
    doc->GetWindowRect(&box);
    box = RECT{box.left - origin.x, box.top - origin.y, box.right - origin.x, box.bottom - origin.y};
    auto capture = [&] { return host->CaptureFromDisplay(frame->GetSafeHwnd()); };
    auto rows = [&](const Bitmap& shot, int top) {
      std::vector<COLORREF> out;
      for (int y = top; y < top + 16; ++y)
        for (int x = box.left + 2; x < box.right - 20; ++x) out.push_back(ColorFromPixel(shot.PixelAt(x, y)));
      return out;
    };
    auto inked = [&](const std::vector<COLORREF>& strip) {
      int n = 0;
      for (COLORREF c : strip) n += c != RGB(255, 255, 255);
      return n;
    };
    const int midY = (box.top + box.bottom) / 2;
    std::shared_ptr<Bitmap> before;
    gtktest::PumpUntil(*host, [&] {
      before = capture();
      return before && before->Width() >= box.right && before->Height() >= box.bottom &&
             inked(rows(*before, box.top + 2)) > 50 &&
             ColorFromPixel(before->PixelAt(box.right - 9, box.bottom - 5)) == RGB(240, 240, 240);
    });
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->Width() >= box.right && before->Height() >= box.bottom);
    // The frame and the bar's track.
    EXPECT_EQ(ColorFromPixel(before->PixelAt(box.left, midY)), RGB(0, 0, 0));
    EXPECT_EQ(ColorFromPixel(before->PixelAt(box.right - 1, midY)), RGB(0, 0, 0));
    EXPECT_EQ(ColorFromPixel(before->PixelAt(box.right - 9, box.bottom - 5)), RGB(240, 240, 240));

    // One notch of the wheel over the text: three lines of 16 pixels.
    POINT over{(box.left + box.right) / 2, midY};
    ASSERT_TRUE(Input(
        *host, "mousemove --window \"$id\" " + std::to_string(over.x) + " " + std::to_string(over.y) + " click 5"));
    std::shared_ptr<Bitmap> wheeled;
    gtktest::PumpUntil(*host, [&] {
      wheeled = capture();
      return wheeled && rows(*wheeled, box.top + 2) == rows(*before, box.top + 2 + 48);
    });
    ASSERT_NE(wheeled, nullptr);
    EXPECT_EQ(rows(*wheeled, box.top + 2), rows(*before, box.top + 2 + 48));
    // A click on the bar below its thumb goes on by the window's height.
    ASSERT_TRUE(Input(*host, "mousemove --window \"$id\" " + std::to_string(box.right - 9) + " " +
                                 std::to_string(box.bottom - 6) + " click 1"));
    std::shared_ptr<Bitmap> paged;
    gtktest::PumpUntil(*host, [&] {
      paged = capture();
      return paged && rows(*paged, box.top + 2) != rows(*wheeled, box.top + 2);
    });
    ASSERT_NE(paged, nullptr);
    EXPECT_NE(rows(*paged, box.top + 2), rows(*wheeled, box.top + 2));
    EXPECT_GT(inked(rows(*paged, box.top + 2)), 50);
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, DocumentOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
