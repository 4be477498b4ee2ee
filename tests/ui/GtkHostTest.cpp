// The GTK host on a real display (Xvfb in the test run): a window shows its
// drawing on the display, display input reaches the window system, message
// boxes and a busy queue leave the program's messages and the display running.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <functional>

#include <gtk/gtk.h>
#include "UiTestSupport.h"

#include "platform/gfx/Bitmap.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/WindowSystem.h"
#include "support/GtkTestHost.h"

namespace uitest {
namespace {

using gtktest::HaveTool;
using gtktest::OpenGtkHost;
using gtktest::PumpUntil;

// A white window with a coloured block that counts the clicks it gets.
class Painted : public Filled {
 public:
  COLORREF color = RGB(200, 30, 40);

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, fill);
    dc->FillSolidRect(RECT{20, 20, 120, 80}, color);
  }
};

TEST(GtkHost, ShowsAWindowsDrawingOnTheDisplay) {
  std::unique_ptr<hostgtk::GtkHost> host = OpenGtkHost();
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

// A window made hidden, sized and given scroll bars before it shows (as the
// viewer's frame is sized to the first page) has no surface until then, and
// the display shows it whole at its new size with its bars.
TEST(GtkHost, AWindowSizedBeforeItShowsIsDrawnWholeAtItsSize) {
  std::unique_ptr<hostgtk::GtkHost> host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  Painted w;
  w.fill = RGB(250, 230, 160);  // not the colour a fresh surface starts with
  ASSERT_TRUE(w.CreateEx(0, u"", u"GTK sized", WS_POPUP | WS_CLIPCHILDREN, RECT{50, 50, 250, 150}, nullptr, 0));
  ui::ScrollView view;
  ASSERT_TRUE(view.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, RECT{100, 0, 200, 100}, &w, 1));
  view.SetScrollSizes(ui::MM_TEXT, SIZE{50, 1000});  // a vertical bar, drawn while hidden
  ASSERT_TRUE(view.GetStyle() & WS_VSCROLL);
  HWND h = w.GetSafeHwnd();
  w.SetWindowPos(static_cast<const ui::Window*>(nullptr), 50, 50, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE);
  view.SetWindowPos(static_cast<const ui::Window*>(nullptr), 200, 0, 120, 240, SWP_NOZORDER | SWP_NOACTIVATE);
  ui::RunPending();
  EXPECT_EQ(ui::WindowSystem::Get().SurfaceOf(&w), nullptr);
  w.ShowWindow(SW_SHOW);
  std::shared_ptr<Bitmap> shot;
  ASSERT_TRUE(PumpUntil(*host, [&] {
    shot = host->CaptureFromDisplay(h);
    return shot && shot->Width() == 320 && shot->Height() == 240 &&
           ColorFromPixel(shot->PixelAt(150, 239)) == RGB(250, 230, 160) &&
           ColorFromPixel(shot->PixelAt(50, 50)) == RGB(200, 30, 40) &&
           // the bar at the view's right edge, drawn over the view's own area
           shot->PixelAt(317, 120) != shot->PixelAt(205, 120);
  })) << "the window never showed whole at its size with its bar";
  view.DestroyWindow();
  w.DestroyWindow();
  host->ProcessEvents();
}

// At rest (nothing drawn for half a second, the queue dry) the window's
// surface and the kept pixel stores go and the application's rest handler
// runs; the display still shows the window, a repaint and an expose draw it
// whole again.
TEST(GtkHost, AtRestTheSurfaceGoesAndTheWindowStillShowsWhole) {
  std::unique_ptr<hostgtk::GtkHost> host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  int rests = 0;
  ui::SetRestHandler([&] { ++rests; });
  Painted w;
  w.fill = RGB(250, 230, 160);  // not the colour a fresh surface starts with
  ASSERT_TRUE(w.CreateEx(0, u"", u"GTK rest", WS_POPUP | WS_VISIBLE, RECT{50, 50, 250, 150}, nullptr, 0));
  HWND h = w.GetSafeHwnd();
  // The program's own loop: waits through the host when nothing is to do.
  auto idleUntil = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      ui::RunPending();
      host->Wait(host->Now() + 20);
      if (done()) return true;
    }
    return false;
  };
  auto whole = [&](const std::shared_ptr<Bitmap>& s, COLORREF block) {
    return s && ColorFromPixel(s->PixelAt(50, 50)) == block && ColorFromPixel(s->PixelAt(5, 5)) == w.fill &&
           ColorFromPixel(s->PixelAt(150, 90)) == w.fill;
  };
  // On the display, and in the window's surface (made again when at rest).
  auto shows = [&](COLORREF block) {
    return whole(host->CaptureFromDisplay(h), block) && whole(ui::CaptureWindow(&w), block);
  };
  auto rested = [&] { return ui::WindowSystem::Get().SurfaceOf(&w) == nullptr; };
  ASSERT_TRUE(idleUntil([&] { return shows(RGB(200, 30, 40)); }));
  ASSERT_TRUE(idleUntil(rested));
  EXPECT_GE(rests, 1);
  EXPECT_EQ(Bitmap::KeptStoreBytes(), 0u);
  EXPECT_TRUE(whole(host->CaptureFromDisplay(h), RGB(200, 30, 40)));
  EXPECT_TRUE(whole(ui::CaptureWindow(&w), RGB(200, 30, 40)));
  ASSERT_TRUE(idleUntil(rested));

  // A repaint of a part makes the surface again and draws the whole window.
  w.color = RGB(10, 180, 20);
  RECT block{20, 20, 120, 80};
  w.InvalidateRect(&block, FALSE);
  EXPECT_TRUE(idleUntil([&] { return shows(RGB(10, 180, 20)); }));
  ASSERT_TRUE(idleUntil(rested));

  // An expose of the window at rest draws it whole.
  auto* gtkWindow = static_cast<GtkWidget*>(host->GtkWindowOf(h));
  ASSERT_TRUE(gtkWindow);
  gtk_widget_hide(gtkWindow);
  host->ProcessEvents();
  gtk_widget_show(gtkWindow);
  EXPECT_TRUE(idleUntil([&] { return shows(RGB(10, 180, 20)); }));
  ui::SetRestHandler(nullptr);
  w.DestroyWindow();
  host->ProcessEvents();
}

// A window that counts its timer ticks and repaints on each.
class Ticking : public Painted {
 protected:
  void OnTimer(UINT) override {
    ++ticks;
    color = ticks % 2 ? RGB(200, 30, 40) : RGB(10, 180, 20);
    Invalidate();
    if (onTick) onTick(ticks);
  }
};

TEST(GtkHost, MessageBoxKeepsTimersPaintingAndOtherThreadsGoing) {
  auto host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  Ticking w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"box owner", WS_POPUP | WS_VISIBLE, RECT{40, 40, 240, 140}, nullptr, 0));
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  std::atomic<bool> answered{false};
  std::thread worker;
  int drawsAtOpen = 0;
  bool enabledInside = true;
  auto start = std::chrono::steady_clock::now();
  w.onTick = [&](int tick) {
    if (tick == 1) {
      drawsAtOpen = host->DrawCount(h);
      enabledInside = w.IsWindowEnabled();
      worker = std::thread([&] {
        ui::SendMessage(h, WM_USER);
        answered = true;
      });
    }
    bool enough = tick >= 10 && answered && host->DrawCount(h) >= drawsAtOpen + 3;
    if (enough || std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
      host->RespondToMessageBox(IDCANCEL);
  };
  w.SetTimer(1, 20);
  int answer = host->MessageBox(h, u"Still running?", u"Box", MB_OKCANCEL);
  w.KillTimer(1);
  if (worker.joinable()) worker.join();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_GE(w.ticks, 10);
  EXPECT_TRUE(answered);
  EXPECT_GE(host->DrawCount(h), drawsAtOpen + 3);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(w.IsWindowEnabled());
  w.DestroyWindow();
  host->ProcessEvents();
}

TEST(GtkHost, ASlowTimerDoesNotStarveTheDisplayOrInput) {
  auto host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  Ticking w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"busy window", WS_POPUP | WS_VISIBLE, RECT{300, 60, 500, 160}, nullptr, 0));
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  int drawsBefore = host->DrawCount(h);
  std::thread input;
  auto start = std::chrono::steady_clock::now();
  w.onTick = [&](int tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // slower than the 10 ms period
    if (tick == 5) input = std::thread([] { (void)std::system("xdotool mousemove 360 100 click 1 >/dev/null 2>&1"); });
    bool enough = w.clicks > 0 && host->DrawCount(h) >= drawsBefore + 10;
    if (enough || std::chrono::steady_clock::now() - start > std::chrono::seconds(8)) ui::PostQuitMessage(0);
  };
  w.SetTimer(1, 10);
  ui::RunMessageLoop();
  w.KillTimer(1);
  if (input.joinable()) input.join();
  EXPECT_EQ(w.clicks, 1);
  EXPECT_GE(host->DrawCount(h) - drawsBefore, 10);
  w.DestroyWindow();
  host->ProcessEvents();
}

// Real input through the X server: clicks, keys and text composed by the
// input method from a dead key.
TEST(GtkHost, DisplayInputArrivesAsMessages) {
  auto host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  if (!HaveTool("xdotool") || !HaveTool("setxkbmap")) GTEST_SKIP() << "no xdotool or setxkbmap";
  class Typed : public Painted {
   public:
    std::vector<UINT> keys;
    std::u16string chars;
    POINT click{-1, -1};

   protected:
    void OnKeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
    void OnChar(UINT ch, UINT, UINT) override { chars += char16_t(ch); }
    void OnLButtonDown(UINT, POINT p) override {
      ++clicks;
      click = p;
    }
  } w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"vendule input test", WS_POPUP | WS_VISIBLE, RECT{100, 300, 300, 400}, nullptr, 0));
  w.SetFocus();
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  std::atomic<bool> sent{false};
  std::thread input([&] {
    (void)std::system(
        "id=$(timeout 20 xdotool search --sync --name 'vendule input test' | head -n1) && "
        "timeout 20 xdotool windowfocus --sync \"$id\" && xdotool mousemove 130 320 click 1 && "
        "xdotool key a Return && "
        // A dead key composed by the input method: acute, then e.
        "setxkbmap -layout us -variant intl && sleep 0.3 && xdotool key dead_acute e && sleep 0.5; "
        "setxkbmap -layout us");
    sent = true;
  });
  bool done = PumpUntil(*host, [&] { return sent && w.chars.size() >= 3; });
  input.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(w.clicks, 1);
  EXPECT_EQ(w.click.x, 30);
  EXPECT_EQ(w.click.y, 20);
  ASSERT_GE(w.keys.size(), 2u);
  EXPECT_EQ(w.keys[0], UINT('A'));
  EXPECT_EQ(w.keys[1], UINT(VK_RETURN));
  EXPECT_EQ(w.keys.back(), UINT('E'));
  EXPECT_EQ(w.chars, u"a\r\u00E9");
  w.DestroyWindow();
  host->ProcessEvents();
}

TEST(GtkHost, ReportsWhenTheApplicationLosesTheDisplaysFocus) {
  auto host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  class Watched : public Painted {
   public:
    std::vector<int> appActivations;

   protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_ACTIVATEAPP) appActivations.push_back(int(wp));
      return Painted::WindowProc(msg, wp, lp);
    }
  } w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"vendule focus test", WS_POPUP | WS_VISIBLE, RECT{600, 300, 700, 400}, nullptr, 0));
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  auto run = [&](const char* command) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      (void)std::system(command);
      done = true;
    });
    PumpUntil(*host, [&] { return done.load(); });
    t.join();
  };
  const char* focusOurs =
      "timeout 20 xdotool windowfocus --sync $(timeout 20 xdotool search --sync --name 'vendule focus test' | head "
      "-n1)";
  run(focusOurs);
  PumpUntil(*host, [&] { return ui::GetActiveWindow() == &w; });
  // The focus goes to the root window: no window of ours is active.
  run("xdotool mousemove 1270 1010 && eval $(xdotool getmouselocation --shell) && xdotool windowfocus $WINDOW");
  EXPECT_TRUE(PumpUntil(*host, [&] { return !w.appActivations.empty() && w.appActivations.back() == FALSE; }));
  EXPECT_EQ(ui::GetActiveWindow(), nullptr);
  run(focusOurs);
  EXPECT_TRUE(PumpUntil(*host, [&] { return !w.appActivations.empty() && w.appActivations.back() == TRUE; }));
  EXPECT_EQ(ui::GetActiveWindow(), &w);
  w.DestroyWindow();
  host->ProcessEvents();
}

// A user sizes a window by the frame a window manager draws.
TEST(GtkHost, AUserResizeKeepsWithinTheWindowsLimits) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(gtktest::Manager::kOpenbox);
  if (!wm.Ready()) GTEST_SKIP() << "no window manager";
  auto host = OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  class Limited : public Painted {
   public:
    int asked = 0;

   protected:
    void OnGetMinMaxInfo(MINMAXINFO* mm) override {
      ++asked;
      mm->ptMaxTrackSize = POINT{400, 300};
    }
  } w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"vendule resize test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{20, 500, 320, 700},
                         nullptr, 0));
  HWND h = w.GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(h) > 0; }));
  int askedBefore = w.asked;
  std::atomic<bool> done{false};
  std::thread t([&] {
    (void)std::system(
        "xdotool windowsize $(timeout 20 xdotool search --sync --name 'vendule resize test' | head -n1) 900 700");
    done = true;
  });
  RECT client{};
  // The window took the largest size it allows, and the display shows that.
  bool settled = PumpUntil(*host, [&] {
    if (!done) return false;
    w.GetClientRect(&client);
    auto shot = host->CaptureFromDisplay(h);
    return w.asked > askedBefore && shot && shot->Width() == client.right && shot->Height() == client.bottom;
  });
  t.join();
  EXPECT_TRUE(settled);
  RECT r;
  w.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 400);
  EXPECT_EQ(r.Height(), 300);
  w.DestroyWindow();
  host->ProcessEvents();
}

}  // namespace
}  // namespace uitest
