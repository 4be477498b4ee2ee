// Shared pieces of the window-system tests: a window that logs the messages
// it receives, one driven by its timer, one filled with a colour, and a
// fixture with a fresh headless host.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDC.h"

namespace uitest {

using Log = std::vector<std::string>;

inline std::string MessageName(UINT m) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "create"},
      {WM_DESTROY, "destroy"},
      {WM_NCDESTROY, "ncdestroy"},
      {WM_MOVE, "move"},
      {WM_SIZE, "size"},
      {WM_SHOWWINDOW, "show"},
      {WM_SETFOCUS, "setfocus"},
      {WM_KILLFOCUS, "killfocus"},
      {WM_PAINT, "paint"},
      {WM_ERASEBKGND, "erase"},
      {WM_TIMER, "timer"},
      {WM_CAPTURECHANGED, "capturechanged"},
      {WM_LBUTTONDOWN, "ldown"},
      {WM_LBUTTONUP, "lup"},
      {WM_LBUTTONDBLCLK, "ldbl"},
      {WM_RBUTTONDOWN, "rdown"},
      {WM_RBUTTONUP, "rup"},
      {WM_MOUSEMOVE, "mousemove"},
      {WM_KEYDOWN, "keydown"},
      {WM_KEYUP, "keyup"},
      {WM_CHAR, "char"},
      {WM_SYSKEYDOWN, "syskeydown"},
      {WM_SYSKEYUP, "syskeyup"},
      {WM_SYSCHAR, "syschar"},
      {WM_ACTIVATE, "activate"},
      {WM_SETCURSOR, "setcursor"},
      {WM_ENABLE, "enable"},
      {WM_MOUSEWHEEL, "wheel"},
      {WM_USER, "user"},
      {WM_USER + 1, "user1"},
      {WM_USER + 2, "user2"},
      {WM_COMMAND, "command"},
      {WM_CLOSE, "close"},
      {WM_SYSCOMMAND, "syscommand"},
      {WM_ACTIVATEAPP, "activateapp"},
  };
  auto it = names.find(m);
  return it == names.end() ? std::string() : it->second;
}

// Logs "<name>:<message>" for the messages named above (those in `quiet`
// left out), then handles them as a plain window does.
class LogWindow : public ui::Window {
 public:
  LogWindow(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~LogWindow() override { DestroyWindow(); }

  std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> handler;
  std::vector<UINT> quiet{WM_SETCURSOR, WM_MOUSEMOVE, WM_MOVE, WM_ERASEBKGND, WM_PAINT};
  const std::string& name() const { return name_; }

  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    std::string n = MessageName(msg);
    if (!n.empty() && std::find(quiet.begin(), quiet.end(), msg) == quiet.end()) {
      if (msg == WM_TIMER) n += std::to_string(int(wp));
      log_->push_back(name_ + ":" + n);
    }
    LRESULT r = 0;
    if (handler && handler(msg, wp, lp, &r)) return r;
    return ui::Window::WindowProc(msg, wp, lp);
  }

 private:
  Log* log_;
  std::string name_;
};

// Counts its timer ticks and calls `onTick` with each count: drives a host's
// modal loop from inside (answering a dialog or a menu after a few ticks).
class Ticker : public ui::Window {
 public:
  std::function<void(int)> onTick;
  int ticks = 0;

 protected:
  void OnTimer(UINT) override {
    if (onTick) onTick(++ticks);
  }
};

// A window filled with one colour that counts the clicks it gets.
class Filled : public Ticker {
 public:
  COLORREF fill = RGB(255, 255, 255);
  int clicks = 0;

 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, fill);
  }
  void OnLButtonDown(UINT, POINT) override { ++clicks; }
};

class UiTest : public ::testing::Test {
 protected:
  host::HeadlessHost host;
  Log log;
};

inline RECT Rc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

}  // namespace uitest
