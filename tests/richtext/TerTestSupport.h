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

// One recorded notification. Notes are built by position, so the order of the fields matters, and
// what a kind does not fill stays zero or empty.
struct Note {
  enum Kind { Modified, Link, Caret, Before, After, WindowShown, WindowMoved, Height, LButtonDown };
  Kind kind;
  long a = 0, b = 0;       // event: type and value; object id and state; control and format id
  POINT at{};              // of a moved window or a mouse event
  std::string code{}, text{};  // of a link
};

class Parent : public ui::Window, public TerListener {
 public:
  std::vector<Note> notes;
  // Filled by the test; a move report for an id not listed here is recorded but moves nothing.
  std::vector<std::pair<int, HWND>> children;  // object id -> embedded window
  std::function<void(const Note&)> onNote;     // after recording

  // Counts the notes of one kind; a = -1 matches every value, so notes whose a really is -1 cannot
  // be counted apart.
  int Count(Note::Kind kind, long a = -1) const {
    int n = 0;
    for (const Note& note : notes)
      if (note.kind == kind && (a == -1 || note.a == a)) ++n;
    return n;
  }

  bool OnTerBefore(const TerEventInfo& e) override {
    Record({Note::Before, e.type, long(e.value), e.point});
    return false;
  }
  void OnTerAfter(const TerEventInfo& e) override { Record({Note::After, e.type, long(e.value), e.point}); }
  // The control's handle is kept as a number in a; to count one control's notes, pass Count the
  // same cast of its handle.
  void OnTerModified(HWND c) override { Record({Note::Modified, long(reinterpret_cast<intptr_t>(c))}); }
  void OnTerCaret(HWND c, int format) override {
    Record({Note::Caret, long(reinterpret_cast<intptr_t>(c)), format});
  }
  void OnTerLink(const TerLinkNotifyRecord& r) override {
    Record({Note::Link, long(reinterpret_cast<intptr_t>(r.control)), 0, {}, r.code, r.text});
  }
  void OnTerWindowShown(int id, int state) override { Record({Note::WindowShown, id, state}); }
  // The note is recorded first, so onNote still sees the embedded window at its old place. The
  // reported point is relative to the control: with the origin at 10,10 a report of 5,20 puts the
  // window at 15,30. The zero width and height are ignored because of SWP_NOSIZE.
  void OnTerWindowMoved(int id, POINT at) override {
    Record({Note::WindowMoved, id, 0, at});
    for (auto& [child, hwnd] : children)
      if (child == id)
        if (ui::Window* w = ui::Window::FromHandle(hwnd))
          w->SetWindowPos(HWND_TOP, controlOrigin.x + at.x, controlOrigin.y + at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  void OnTerHeight(int height) override { Record({Note::Height, height}); }

  // A click the control passes on arrives as the mouse message itself.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The click ends here and does not reach the base class; other messages go on to it.
    if (message != WM_LBUTTONDOWN) return ui::Window::WindowProc(message, wParam, lParam);
    Record({Note::LButtonDown, long(wParam), 0, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}});
    return 0;
  }
  // Set by Make for each control, so with several controls, moves are placed relative to the one
  // made last.
  POINT controlOrigin{};

 private:
  void Record(const Note& n) {
    notes.push_back(n);
    // Runs inside the control's notification. It gets the caller's note, not the element in the
    // vector, so the reference stays valid if the callback causes further notes and the vector
    // grows.
    if (onNote) onNote(n);
  }
};

// Fixture with one host and one parent window per test. A failed assertion in SetUp keeps the test
// body from running.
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

  // Creates a read-only child control from the text and lets the host run until idle before
  // returning, so tests measure a settled control. A failed creation is reported but does not stop
  // the test; callers that depend on the control check the handle themselves.
  HWND Make(const std::string& text, int width = 300, int height = 200, int scroll = 0, int x = 10, int y = 10) {
    TerCreateParams p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.readOnly = true;
    p.scrollBars = scroll;
    p.buffer = text.data();
    p.bufferLength = int(text.size());
    p.parent = parent.GetSafeHwnd();
    p.style = WS_CHILD;
    p.fontFace = "Arial";
    p.pointSize = 12;
    // Set before creation, so that moves reported while the control is being created already use
    // the right origin.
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

  // Pending work is run first, so the picture includes changes made just before the call.
  std::shared_ptr<Bitmap> Shot(HWND control) {
    host.RunUntilIdle();
    return host.Screenshot(control);
  }

  static COLORREF At(const Bitmap& b, int x, int y) { return ColorFromPixel(b.PixelAt(x, y)); }
  // Judged by the sum of the channels, out of 765: mid grey (384) is not dark, but pure red (255)
  // is.
  static bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300; }
  // Counts exact matches only, so blended pixels at the edges of glyphs are left out. Right and
  // bottom are exclusive, and the rectangle is clipped to the bitmap: one lying wholly outside
  // gives 0.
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

  // Declared before the parent, so the host is built first and destroyed last.
  host::HeadlessHost host;
  Parent parent;
  DWORD flagsBefore[8] = {};
};

}  // namespace tertest
