// The GTK host on a real display (Xvfb in the test run): a window shows its
// drawing on the display, and display input reaches the window system.
#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/WindowDC.h"

namespace uitest {
namespace {

class Painted : public ui::Window {
 public:
  COLORREF color = RGB(200, 30, 40);
  int clicks = 0;

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, RGB(255, 255, 255));
    dc->FillSolidRect(RECT{20, 20, 120, 80}, color);
  }
  void OnLButtonDown(UINT, POINT) override { ++clicks; }
};

// Runs the window system and GTK until `done` or a few real seconds pass.
template <class Pred>
bool PumpUntil(hostgtk::GtkHost& host, Pred done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    ui::RunPending();
    host.ProcessEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(GtkHost, ShowsAWindowsDrawingOnTheDisplay) {
  setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus in the test run
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  Painted w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"GTK test", WS_POPUP | WS_VISIBLE, RECT{50, 50, 250, 150}, nullptr, 0));
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  std::shared_ptr<Bitmap> shot;
  int red = 0;
  PumpUntil(*host, [&] {
    shot = host->CaptureFromDisplay(h);
    red = 0;
    if (shot)
      for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x)
          if (ColorFromPixel(shot->PixelAt(x, y)) == RGB(200, 30, 40)) ++red;
    return red == 100 * 60;
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 200);
  EXPECT_EQ(red, 100 * 60);
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(5, 5)), RGB(255, 255, 255));

  // A repaint reaches the display too.
  w.color = RGB(10, 180, 20);
  w.Invalidate();
  EXPECT_TRUE(PumpUntil(*host, [&] {
    auto s = host->CaptureFromDisplay(h);
    return s && ColorFromPixel(s->PixelAt(50, 50)) == RGB(10, 180, 20);
  }));
  w.DestroyWindow();
  host->ProcessEvents();
}

}  // namespace
}  // namespace uitest
