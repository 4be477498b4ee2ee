// A headless host with a parent window that records the control's
// notifications and moves embedded windows where the control reports them.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace tertest {

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string code, text;  // of 2726
};

class Parent : public ui::Window {
 public:
  std::vector<Note> notes;
  std::vector<std::pair<int, HWND>> children;  // object id -> embedded window
  std::function<void(const Note&)> onNote;     // after recording

  int Count(UINT message, WPARAM wParam = WPARAM(-1)) const {
    int n = 0;
    for (const Note& note : notes)
      if (note.message == message && (wParam == WPARAM(-1) || note.wParam == wParam)) ++n;
    return n;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message >= 2725 && message <= 2751) || message == WM_LBUTTONDOWN) {
      Note n{message, wParam, lParam, {}, {}};
      if (message == TER_NOTIFY_LINK && lParam) {
        auto* r = reinterpret_cast<const TerLinkNotifyRecord*>(lParam);
        n.code = r->code;
        n.text = r->text;
      }
      notes.push_back(n);
      if (onNote) onNote(n);
      if (message == TER_NOTIFY_WINDOW_MOVED)
        for (auto& [id, hwnd] : children)
          if (WPARAM(id) == wParam)
            if (ui::Window* w = ui::Window::FromHandle(hwnd))
              w->SetWindowPos(HWND_TOP, controlOrigin.x + GET_X_LPARAM(lParam), controlOrigin.y + GET_Y_LPARAM(lParam),
                              0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return 0;
    }
    return ui::Window::WindowProc(message, wParam, lParam);
  }
  POINT controlOrigin{};
};

class TerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, u"", u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0));
    for (int w : {1, 2, 3, 4, 5, 7}) flagsBefore[w] = 0;
  }
  void TearDown() override {
    // Default flag words are process-wide: leave them as found.
    TerSetFlags7(nullptr, 0, 0xFFFFFFFF);
    parent.DestroyWindow();
  }

  HWND Make(const std::string& text, int width = 300, int height = 200, int scroll = 0, int x = 10, int y = 10) {
    TerCreateParams p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.readOnly = 1;
    p.scrollBars = scroll;
    p.buffer = text.data();
    p.bufferLength = int(text.size());
    p.parent = parent.GetSafeHwnd();
    p.style = WS_CHILD;
    p.fontFace = "Arial";
    p.pointSize = 12;
    parent.controlOrigin = POINT{x, y};
    EXPECT_TRUE(CreateTerWindow(&p));
    host.RunUntilIdle();
    return p.control;
  }

  // Screen point of a control point.
  POINT Screen(HWND control, POINT p) {
    ui::Window::FromHandle(control)->ClientToScreen(&p);
    return p;
  }

  std::shared_ptr<Bitmap> Shot(HWND control) {
    host.RunUntilIdle();
    return host.Screenshot(control);
  }

  static COLORREF At(const Bitmap& b, int x, int y) { return ColorFromPixel(b.PixelAt(x, y)); }
  static bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300; }
  static int CountColor(const Bitmap& b, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, b.Height()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, b.Width()); ++x)
        if (At(b, x, y) == c) ++n;
    return n;
  }
  static int CountDark(const Bitmap& b, const RECT& r) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, b.Height()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, b.Width()); ++x)
        if (Dark(At(b, x, y))) ++n;
    return n;
  }

  host::HeadlessHost host;
  Parent parent;
  DWORD flagsBefore[8] = {};
};

}  // namespace tertest
