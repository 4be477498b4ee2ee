// A text block on a real display (Xvfb in the test run): the control's
// drawing reaches the screen with its colours and bold text. The picture is
// kept in the test's temporary folder for a look by eye.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/hostgtk/GtkHost.h"
#include "platform/richtext/TerControl.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/MessageLoop.h"

namespace {

TEST(TerGtk, ATextBlockShowsOnTheDisplay) {
  setenv("NO_AT_BRIDGE", "1", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  ui::Window frame;
  ASSERT_TRUE(frame.CreateEx(0, u"", u"Text block", WS_POPUP | WS_VISIBLE, RECT{40, 40, 440, 240}, nullptr, 0));
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;\\red0\\green150\\blue0;}\\fs36 "
      "{\\b Bold title}\\par {\\cf1 Red words} and plain words that wrap onto the next line of the block.\\par"
      "\\trowd\\clcbpat2\\cellx2000\\cellx4000\\intbl cell\\cell two\\cell\\row}";
  TerCreateParams p;
  p.x = 10;
  p.y = 10;
  p.width = 380;
  p.height = 180;
  p.readOnly = true;
  p.style = WS_CHILD;
  p.parent = frame.GetSafeHwnd();
  p.buffer = rtf.data();
  p.bufferLength = int(rtf.size());
  ASSERT_TRUE(CreateTerWindow(&p));
  HWND h = frame.GetSafeHwnd();

  std::shared_ptr<Bitmap> shot;
  int red = 0, green = 0, dark = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    ui::RunPending();
    host->ProcessEvents();
    shot = host->CaptureFromDisplay(h);
    red = green = dark = 0;
    if (shot)
      for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x) {
          const COLORREF c = ColorFromPixel(shot->PixelAt(x, y));
          if (c == RGB(200, 0, 0)) ++red;
          if (c == RGB(0, 150, 0)) ++green;
          if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 100) ++dark;
        }
    if (red > 50 && green > 500 && dark > 200) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(shot);
  const char* tmp = std::getenv("TMPDIR");
  shot->SavePng(std::string(tmp ? tmp : "/tmp") + "/vendule-text-block.png");
  EXPECT_GT(red, 50);
  EXPECT_GT(green, 500);
  EXPECT_GT(dark, 200);
  // The bold title's line is where the control laid it out.
  RECT first;
  ASSERT_TRUE(TerControl::Find(p.control)->Layout().CharRect(TextPos{0, 0}, &first));
  int inTitle = 0;
  for (int y = 10 + first.top; y < 10 + first.bottom; ++y)
    for (int x = 10; x < 200; ++x)
      if (GetRValue(ColorFromPixel(shot->PixelAt(x, y))) < 100) ++inTitle;
  EXPECT_GT(inTitle, 100);
  frame.DestroyWindow();
  host->ProcessEvents();
}

}  // namespace
