/*
 * Implements the life, messages, geometry and painting of a window on top of the shared
 * WindowSystem, which holds the handles, the top-level windows, focus, capture and activation. A
 * message goes from SendMessage through WindowProc to a handler, and what the handler leaves to
 * the default goes on to DefWindowProc and the Def methods. Later changes of size and place run
 * through SetWindowPosImpl, which edits the state under the tree lock and then redraws and
 * notifies. Since a handler may destroy the window it was called for, the code keeps the handle
 * and looks it up again after sending.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/Cursor.h"
#include "platform/ui/FrameControls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {

WindowSystem& WindowSys() { return WindowSystem::Get(); }

// WM_GETTEXT's answer: as much of `text` as fits in the caller's buffer of
// `size` characters, always ended inside it; the characters copied.
LRESULT CopyTextOut(const WString& text, WPARAM size, LPARAM buffer) {
  if (size == 0 || !buffer) return 0;
  char16_t* out = reinterpret_cast<char16_t*>(buffer);
  // One place is kept for the ending zero: for the text "Window" and a buffer of 5, four
  // characters are copied and 4 is returned.
  const size_t n = std::min<size_t>(size_t(text.GetLength()), size_t(size) - 1);
  std::copy_n(text.c_str(), n, out);
  out[n] = 0;
  return LRESULT(n);
}

// Holds the tree lock while the tree or geometry changes, and tells the
// window DCs afterwards.
class TreeEdit {
 public:
  TreeEdit() : lock_(WindowSys().TreeMutex()) {}
  // This body runs before lock_ is destroyed, so TreeChanged is called with the lock still held.
  // The mutex is recursive, so a nested TreeEdit on the same thread does not block.
  ~TreeEdit() { WindowSys().TreeChanged(); }

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

std::shared_ptr<Font> CaptionFont() {
  // Made for the first caption and shared from then on. The negative height asks for the character
  // height: 8 points at 96 DPI is 8 * 96 / 72, about 11 pixels.
  static std::shared_ptr<Font> font = Font::Create(u"MS Sans Serif", -11, FW_BOLD);
  return font;
}

// The top and left strips stop one pixel short, so both corners shared with the other pair take
// the bottom-right colour.
void Edge(DC* dc, RECT r, int topLeft, int bottomRight) {
  dc->FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(topLeft));
  dc->FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(topLeft));
  dc->FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(bottomRight));
  dc->FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(bottomRight));
}

// Takes a child out of its siblings; looks from the top, where the windows
// of a page are taken out as it is left.
void EraseChild(std::vector<Window*>& children, const Window* child) {
  auto it = std::find(children.rbegin(), children.rend(), child);
  // A reverse iterator's base lies one element after it, hence the step forward before the
  // conversion. A child that is not in the list changes nothing.
  if (it != children.rend()) children.erase(std::next(it).base());
}

// The handles of the children, the top one first.
std::vector<HWND> ChildHandlesTopFirst(const std::vector<Window*>& children) {
  // Handles rather than pointers: a message sent to one child may destroy another, and a lookup
  // then finds nothing.
  std::vector<HWND> kids;
  for (auto it = children.rbegin(); it != children.rend(); ++it) kids.push_back((*it)->GetSafeHwnd());
  return kids;
}

// A style word changed under the tree lock; the window's frame follows
// through SetWindowPos with `swpFlags`, when given.
BOOL ChangeStyleWord(Window& w, DWORD& word, DWORD remove, DWORD add, UINT swpFlags) {
  // Bits are removed before others are added, so a bit named in both ends up set.
  DWORD next = (word & ~remove) | add;
  if (next == word) return FALSE;
  {
    TreeEdit lock;
    word = next;
  }
  // The client rectangle is worked out anew when swpFlags holds SWP_FRAMECHANGED; with 0 the word
  // changes and nothing is moved or redrawn.
  if (swpFlags)
    w.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return TRUE;
}

// The whole window (no rectangle) or a rectangle of it redrawn with `flags`.
void RedrawArea(Window* w, const RECT* rect, UINT flags) {
  if (rect) {
    Region r(*rect);
    WindowSys().Redraw(w, &r, flags);
  } else {
    WindowSys().Redraw(w, nullptr, flags);
  }
}

void Inset(RECT* r, int n) {
  r->left += n;
  r->top += n;
  r->right -= n;
  r->bottom -= n;
}

}  // namespace

Window::Window() = default;

Window::~Window() {
  // Virtual calls no longer reach the derived class here, so a class whose own handlers must see
  // the destruction calls DestroyWindow in its own destructor, as TreeCtrl does.
  if (hwnd_ && !destroying_) DestroyWindow();
  if (hwnd_) {
    // Deleted while its own destruction was under way: finish it here.
    std::vector<Window*> kids = children_;
    // The loop runs over a copy, since each child takes itself out of children_ as it goes.
    for (Window* c : kids)
      if (c->hwnd_) c->DestroyWindow();
    WindowSys().KillTimers(hwnd_);
    // With the handle gone, the outer SendDestroy or FinishDestroy finds no window at its next
    // lookup and stops.
    Unlink();
  }
}

Window* Window::FromHandle(HWND hwnd) { return WindowSys().Lookup(hwnd); }

// ---- Life ----

bool Window::CreateEx(DWORD exStyle, const WString& className, const WString& text, DWORD style, const RECT& rect,
                      Window* parent, UINT id, void* createParam) {
  WindowSystem& ws = WindowSys();
  if (hwnd_) return FALSE;
  const WindowClass* cls = FindWindowClass(className);
  if (!cls) return FALSE;
  bool child = (style & WS_CHILD) != 0;
  // A child needs a living parent; without WS_CHILD the parent is optional and merely supplies the
  // owner.
  if (parent && !parent->hwnd_) return FALSE;
  if (child && !parent) return FALSE;
  RECT r = rect;
  if (!child) {
    RECT work = GetWorkArea();
    // Defaults lie inside the work area: with 1024 by 740 at the origin, the corner is 40, 40 and
    // the size min(640, 944) by min(480, 660), so 640 by 480.
    if (r.left == CW_USEDEFAULT) {
      r.left = work.left + 40;
      r.top = work.top + 40;
    }
    if (r.right == CW_USEDEFAULT) {
      r.right = r.left + std::min(640, work.Width() - 80);
      r.bottom = r.top + std::min(480, work.Height() - 80);
    }
  }
  // A right edge left of the left edge gives a width of zero, not a negative one; the same holds
  // for the height.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  {
    TreeEdit lock;
    class_ = cls;
    // Visibility waits for ShowWindow at the end, so the creation messages reach a window that is
    // still hidden.
    style_ = style & ~WS_VISIBLE;
    exStyle_ = exStyle;
    id_ = id;
    text_ = text;
    parent_ = child ? parent : nullptr;
    // The owner is stored as a top-level window, even when the caller named a control inside it.
    owner_ = child ? nullptr : (parent ? parent->GetTopLevel() : nullptr);
    rect_ = r;
    clientInWindow_ = WindowSystem::ComputeClientInWindow(style_, exStyle_, r.Width(), r.Height());
    update_.SetEmpty();
    erasePending_ = framePending_ = false;
    destroying_ = false;
    hwnd_ = ws.AddHandle(this);
    if (child) {
      parent->children_.push_back(this);
    } else {
      auto& tops = ws.TopLevels();
      // The list runs from bottom to top with the topmost windows at its end, so an ordinary
      // window goes in just below the first of them.
      auto pos = tops.end();
      if (!(exStyle_ & WS_EX_TOPMOST))
        pos = std::find_if(tops.begin(), tops.end(), [](Window* o) { return (o->exStyle_ & WS_EX_TOPMOST) != 0; });
      tops.insert(pos, this);
    }
  }
  // Kept apart from the member: a handler may destroy the window or delete the object, and then h
  // is all that can still be asked about.
  HWND h = hwnd_;
  if (!child) {
    ws.DeferSurface(this);
    ws.Host().OnTopLevel(h, host::WindowChange::Created);
  }
  CREATESTRUCT cs{createParam, parent, id,           r.Height(),        r.Width(), r.top,
                  r.left,      style,  text.c_str(), cls->name.c_str(), exStyle};
  // A false answer ends the creation, as does -1 from WM_CREATE. In both cases the window is
  // destroyed, unless its handler has done that itself, and the caller gets FALSE.
  if (!SendMessage(WM_NCCREATE, 0, LPARAM(&cs))) {
    if (Window* w = ws.Lookup(h)) w->DestroyWindow();
    return FALSE;
  }
  if (!ws.Lookup(h)) return FALSE;
  if (SendMessage(WM_CREATE, 0, LPARAM(&cs)) == -1) {
    if (Window* w = ws.Lookup(h)) w->DestroyWindow();
    return FALSE;
  }
  if (!ws.Lookup(h)) return FALSE;
  // Sent directly, as SetWindowPosImpl has not run for this window: the handlers of WM_SIZE and
  // WM_MOVE learn the first client size and place here.
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(clientInWindow_.Width()), WORD(clientInWindow_.Height())));
  if (!ws.Lookup(h)) return FALSE;
  SendMessage(WM_MOVE, 0, MakePointLParam(rect_.left + clientInWindow_.left, rect_.top + clientInWindow_.top));
  if (!ws.Lookup(h)) return FALSE;
  if (style & WS_VISIBLE) ShowWindow((style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return ws.Lookup(h) != nullptr;
}

// Sends WM_DESTROY to a window before its children. The handles are given up later, in
// FinishDestroy, where the children go first.
void Window::SendDestroy(HWND h) {
  WindowSystem& ws = WindowSys();
  Window* w = ws.Lookup(h);
  if (!w) return;
  // Set before the message, so that a DestroyWindow call from the handler returns at once and does
  // not start a second destruction.
  w->destroying_ = true;
  ws.KillTimers(h);
  WindowSystem::Call(w, WM_DESTROY, 0, 0);
  // The handler may have deleted the object, so the pointer is fetched anew and not used across
  // the message.
  if (!(w = ws.Lookup(h))) return;
  for (HWND k : ChildHandlesTopFirst(w->children_)) SendDestroy(k);
}

void Window::FinishDestroy(HWND h) {
  WindowSystem& ws = WindowSys();
  // Repeated until no child is left, since a handler may add one meanwhile. Such a late child has
  // not had WM_DESTROY yet and gets it first.
  for (;;) {
    Window* w = ws.Lookup(h);
    if (!w) return;
    const std::vector<HWND> kids = ChildHandlesTopFirst(w->children_);
    if (kids.empty()) break;
    for (HWND k : kids) {
      if (Window* c = ws.Lookup(k)) {
        if (!c->destroying_) SendDestroy(k);
        FinishDestroy(k);
      }
    }
  }
  Window* w = ws.Lookup(h);
  if (!w) return;
  WindowSystem::Call(w, WM_NCDESTROY, 0, 0);
  if (!(w = ws.Lookup(h))) return;
  // The timers were stopped before WM_DESTROY; this catches those a handler has set since.
  ws.KillTimers(h);
  w->Unlink();
  // The last step: w is not touched after it, so the object may be deleted there.
  w->PostNcDestroy();
}

// Takes the window out of the shared state without sending it a message: tree, handle table, owner
// links, focus, capture and activation. Children still attached become parentless instead of
// pointing at a dead parent.
void Window::Unlink() {
  WindowSystem& ws = WindowSys();
  // Needed for the host's notice at the end, when hwnd_ is null already.
  HWND h = hwnd_;
  bool topLevel = false;
  {
    TreeEdit lock;
    if (parent_) {
      EraseChild(parent_->children_, this);
    } else {
      topLevel = true;
      std::erase(ws.TopLevels(), this);
    }
    for (Window* c : children_) c->parent_ = nullptr;
    children_.clear();
    ws.RemoveHandle(h);
    hwnd_ = nullptr;
    surface_.reset();
    update_.SetEmpty();
    erasePending_ = framePending_ = false;
  }
  for (Window* t : ws.TopLevels())
    if (t->owner_ == this) t->owner_ = nullptr;
  if (ws.focus == this) ws.focus = nullptr;
  if (ws.capture == this) {
    ws.capture = nullptr;
    ws.Host().OnCapture(nullptr);
  }
  if (ws.active == this) ws.active = nullptr;
  // Ends paintings still open: EndPaint looks its DC up in this list and does nothing when it is
  // not there.
  paintDCs_.clear();
  if (topLevel) ws.Host().OnTopLevel(h, host::WindowChange::Destroyed);
}

BOOL Window::DestroyWindow() {
  WindowSystem& ws = WindowSys();
  if (!hwnd_ || destroying_) return FALSE;
  HWND h = hwnd_;
  // Owned windows go first.
  std::vector<HWND> owned;
  // Collected first, since each destruction takes a window out of the list being walked. The
  // handlers of an owned window may also destroy this one, which the lookup after the loop finds
  // out.
  for (Window* t : ws.TopLevels())
    if (t->owner_ == this) owned.push_back(t->hwnd_);
  for (HWND o : owned)
    if (Window* w = ws.Lookup(o)) w->DestroyWindow();
  Window* self = ws.Lookup(h);
  if (!self || self->destroying_) return FALSE;
  // Read before WS_VISIBLE is cleared below, as it decides whether the parent has to repaint the
  // area or the host has to hide the window.
  bool wasVisible = WindowSystem::IsVisibleChain(this);
  RECT old = rect_;
  {
    TreeEdit lock;
    style_ &= ~WS_VISIBLE;
  }
  if (wasVisible) {
    if (parent_) ws.InvalidateInParent(this, old);
    else ws.Host().OnTopLevel(h, host::WindowChange::Hidden);
  }
  // Focus, capture and activation leave before the window goes.
  if (ws.capture && (ws.capture == this || IsChild(ws.capture))) ws.ReleaseCapture();
  // A handler may have completed the destruction by now. The window is gone as asked, so the
  // answer is TRUE, here and at the checks below.
  if (!ws.Lookup(h)) return TRUE;
  // A focus inside this branch goes to the parent, or to no window when the parent is being
  // destroyed as well.
  if (ws.focus && (ws.focus == this || IsChild(ws.focus))) {
    if (parent_ && parent_->hwnd_ && !parent_->destroying_) ws.SetFocus(parent_);
    else ws.SetFocus(nullptr);
  }
  if (!ws.Lookup(h)) return TRUE;
  if (ws.active == this) ws.ActivateAnother(this);
  if (!ws.Lookup(h)) return TRUE;
  SendDestroy(h);
  FinishDestroy(h);
  return TRUE;
}

// ---- Messages ----

LRESULT Window::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& ws = WindowSys();
  if (!hwnd_) return 0;
  // Calls from other threads are passed to the window system instead of running the window
  // procedure on the calling thread.
  if (!ws.IsUiThread()) return ws.SendFromOtherThread(hwnd_, message, wParam, lParam);
  return WindowSystem::Call(this, message, wParam, lParam);
}

BOOL Window::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ui::PostMessage(hwnd_, message, wParam, lParam);
}

bool Window::PreTranslateMessage(MSG*) { return false; }

// Unpacks wParam and lParam into typed arguments for the handlers. Messages not listed go to
// DefWindowProc, as do WM_COMMAND, WM_NOTIFY and WM_DRAWITEM when their handler returns false.
LRESULT Window::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCT*>(lp));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY:
      DestroySystemMenu(this);
      OnNcDestroy();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<DC*>(wp));
    case WM_NCPAINT:
      OnNcPaint();
      return 0;
    case WM_PRINTCLIENT:
      OnPrintClient(reinterpret_cast<DC*>(wp), UINT(lp));
      return 0;
    case WM_SIZE:
      OnSize(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_MOVE:
      OnMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp));
      return 0;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lp));
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lp));
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wp != 0, UINT(lp));
      return 0;
    case WM_ENABLE:
      OnEnable(wp != 0);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp)));
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp)));
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(uint32_t(wp)), FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(uint32_t(wp)) != 0);
      return 0;
    case WM_MOUSEACTIVATE:
      return OnMouseActivate(FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
    case WM_CAPTURECHANGED:
      OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lp)));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_RBUTTONUP:
      OnRButtonUp(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_RBUTTONDBLCLK:
      OnRButtonDblClk(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_MBUTTONDOWN:
      OnMButtonDown(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_MBUTTONUP:
      OnMButtonUp(UINT(wp), PointFromLParam(lp));
      return 0;
    case WM_MOUSEWHEEL:
      // The high word of wParam is read as signed: 0xFF88 becomes -120, one notch towards the
      // user.
      return OnMouseWheel(LOWORD(uint32_t(wp)), short(HIWORD(uint32_t(wp))), PointFromLParam(lp));
    case WM_SETCURSOR:
      // The hit code is sign-extended because some codes are negative: read as unsigned, -1 would
      // arrive as 65535.
      return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wp)), UINT(int16_t(LOWORD(uint32_t(lp)))),
                         HIWORD(uint32_t(lp)));
    case WM_NCHITTEST:
      return OnNcHitTest(PointFromLParam(lp));
    case WM_KEYDOWN:
      OnKeyDown(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_KEYUP:
      OnKeyUp(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_CHAR:
      OnChar(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_SYSKEYDOWN:
      OnSysKeyDown(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_SYSKEYUP:
      OnSysKeyUp(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_SYSCHAR:
      OnSysChar(UINT(wp), LOWORD(uint32_t(lp)), HIWORD(uint32_t(lp)));
      return 0;
    case WM_GETDLGCODE:
      return OnGetDlgCode();
    case WM_GETTEXT:
      return CopyTextOut(OnGetText(), wp, lp);
    case WM_GETTEXTLENGTH:
      return OnGetTextLength();
    case EM_SETSEL:
      OnSetSel(int(int32_t(wp)), int(int32_t(lp)));
      return 0;
    case EM_REPLACESEL:
      if (lp) OnReplaceSel(WString(reinterpret_cast<const char16_t*>(lp)));
      return 0;
    case WM_TIMER:
      OnTimer(UINT(wp));
      return 0;
    case WM_COMMAND:
      if (OnCommand(LOWORD(uint32_t(wp)), HIWORD(uint32_t(wp)), FromHandle(reinterpret_cast<HWND>(lp)))) return 0;
      return DefWindowProc(msg, wp, lp);
    case WM_NOTIFY: {
      LRESULT result = 0;
      // The answer for the sender travels through result, since the handler's own return value
      // says whether the message was handled.
      if (OnNotify(reinterpret_cast<const NMHDR*>(lp), &result)) return result;
      return DefWindowProc(msg, wp, lp);
    }
    case WM_SYSCOMMAND:
      OnSysCommand(UINT(wp), UINT(lp));
      return 0;
    case WM_HSCROLL:
      OnHScroll(LOWORD(uint32_t(wp)), HIWORD(uint32_t(wp)), FromHandle(reinterpret_cast<HWND>(lp)));
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(uint32_t(wp)), HIWORD(uint32_t(wp)), FromHandle(reinterpret_cast<HWND>(lp)));
      return 0;
    case WM_DRAWITEM:
      if (lp && OnDrawItem(UINT(wp), reinterpret_cast<const DRAWITEMSTRUCT*>(lp))) return TRUE;
      return DefWindowProc(msg, wp, lp);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      DC* dc = reinterpret_cast<DC*>(wp);
      Window* control = FromHandle(reinterpret_cast<HWND>(lp));
      // The control is asked first, so that it may choose its own brush; the OnCtlColor of this
      // window decides when it returns none.
      if (control && control != this)
        if (Brush* b = control->CtlColor(dc, msg)) return reinterpret_cast<LRESULT>(b);
      return reinterpret_cast<LRESULT>(OnCtlColor(dc, control, msg));
    }
    default:
      return DefWindowProc(msg, wp, lp);
  }
}

// The base handlers call DefWindowProc and not WindowProc, which would lead straight back to them.
// Their arguments are packed again into the form WindowProc took apart.
void Window::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
void Window::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
bool Window::OnEraseBkgnd(DC* dc) { return DefWindowProc(WM_ERASEBKGND, WPARAM(dc), 0) != 0; }
void Window::OnNcPaint() { DefWindowProc(WM_NCPAINT, 1, 0); }
void Window::OnWindowPosChanged(WINDOWPOS* pos) { DefWindowProc(WM_WINDOWPOSCHANGED, 0, LPARAM(pos)); }
void Window::OnActivate(UINT state, Window* other, bool minimized) {
  DefWindowProc(WM_ACTIVATE, MAKEWPARAM(WORD(state), WORD(minimized)), LPARAM(HandleOf(other)));
}
void Window::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
  DefWindowProc(WM_SYSKEYDOWN, key, LPARAM(repeat | (flags << 16)));
}
int Window::OnMouseActivate(Window* topLevel, UINT hitTest, UINT message) {
  return int(DefWindowProc(WM_MOUSEACTIVATE, WPARAM(HandleOf(topLevel)), MAKELPARAM(WORD(hitTest), WORD(message))));
}
bool Window::OnMouseWheel(UINT flags, short delta, POINT point) {
  return DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(WORD(flags), WORD(delta)), MakePointLParam(point.x, point.y)) != 0;
}
bool Window::OnSetCursor(Window* window, UINT hitTest, UINT message) {
  return DefWindowProc(WM_SETCURSOR, WPARAM(HandleOf(window)), MAKELPARAM(WORD(hitTest), WORD(message))) != 0;
}
LRESULT Window::OnNcHitTest(POINT screenPoint) {
  return DefWindowProc(WM_NCHITTEST, 0, MakePointLParam(screenPoint.x, screenPoint.y));
}
void Window::OnSysCommand(UINT id, UINT key) { DefWindowProc(WM_SYSCOMMAND, id, LPARAM(key)); }
Brush* Window::OnCtlColor(DC* dc, Window* control, UINT ctlColorMessage) {
  return reinterpret_cast<Brush*>(DefWindowProc(ctlColorMessage, WPARAM(dc), LPARAM(HandleOf(control))));
}

// The default behaviour, reached from WindowProc and from the base handlers. An override that does
// not call its base handler therefore also switches off what happens here. Messages without a
// default answer 0.
LRESULT Window::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SYSKEYDOWN:
      DefSysKeyDown(UINT(wp), lp);
      return 0;
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      DefSysCommand(UINT(wp), lp);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return DefText(msg, wp, lp);
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_PRINT:
      return DefPaint(msg, wp, lp);
    case WM_NCHITTEST:
      return DefNcHitTest(PointFromLParam(lp));
    case WM_SETCURSOR:
      return DefSetCursor(wp, lp);
    case WM_MOUSEWHEEL:
      // Handed up from parent to parent until a handler takes it; at the top the answer 0 means
      // that nobody did.
      return parent_ ? parent_->SendMessage(msg, wp, lp) : 0;
    case WM_MOUSEACTIVATE:
      if (parent_) {
        // The parent may decide whether the click activates; 0 counts as no opinion.
        LRESULT r = parent_->SendMessage(msg, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      DefActivate(LOWORD(uint32_t(wp)), HIWORD(uint32_t(wp)) != 0);
      return 0;
    case WM_NCACTIVATE:
      // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared;
      // a window with a plain border would pass a test for nonzero.
      if ((style_ & WS_CAPTION) == WS_CAPTION)
        RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return TRUE;
    case WM_WINDOWPOSCHANGED:
      DefWindowPosChanged(reinterpret_cast<const WINDOWPOS*>(lp));
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefCtlColor(reinterpret_cast<DC*>(wp), msg));
    default:
      return 0;
  }
}

void Window::DefSysKeyDown(UINT key, LPARAM flags) {
  // WM_SYSKEYDOWN also comes without Alt, for F10 for instance, and does nothing here then. The
  // commands below are posted, so they run after this key message has returned.
  if (!(flags & KF_ALTDOWN_BIT)) return;
  // Alt+F4 closes the top-level window through its system command.
  if (key == VK_F4) ui::PostMessage(GetTopLevel()->hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Alt+Space opens the top-level window's system menu.
  if (key == VK_SPACE) ui::PostMessage(GetTopLevel()->hwnd_, WM_SYSCOMMAND, SC_KEYMENU, ' ');
}

void Window::DefSysCommand(UINT command, LPARAM lp) {
  // The low four bits may carry extra information: 0xF032 is masked to 0xF030, which is
  // SC_MAXIMIZE.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      // Goes through WM_CLOSE rather than DestroyWindow, so that an OnClose override can ask first
      // or refuse.
      SendMessage(WM_CLOSE);
      break;
    case SC_MINIMIZE:
      ShowWindow(SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(SW_SHOWMAXIMIZED);
      break;
    case SC_RESTORE:
      ShowWindow(SW_RESTORE);
      break;
    case SC_KEYMENU:
      if (lp == ' ') ShowSystemMenu(this);
      break;
    default:
      break;
  }
}

LRESULT Window::DefText(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH) return text_.GetLength();
  if (msg == WM_GETTEXT) return CopyTextOut(text_, wp, lp);
  // A null pointer clears the text. The host is told for a top-level window, and where there is a
  // caption the frame is redrawn without the children.
  text_ = lp ? WString(reinterpret_cast<const char16_t*>(lp)) : WString();
  if (!parent_ && hwnd_) WindowSys().Host().OnTopLevel(hwnd_, host::WindowChange::Text);
  if ((style_ & WS_CAPTION) == WS_CAPTION) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

LRESULT Window::DefPaint(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // The answer 0 tells BeginPaint that nothing was erased, and it then sets fErase for the
      // painter.
      if (!class_ || !class_->background || !wp) return 0;
      RECT r;
      GetClientRect(&r);
      reinterpret_cast<DC*>(wp)->FillRect(r, class_->background.get());
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A paint nobody handles still has to empty the update region, or the window would stay due
      // for painting.
      BeginPaint(&ps);
      EndPaint(&ps);
      return 0;
    }
    case WM_NCPAINT: {
      // A client area as large as the window leaves no frame to draw.
      if (clientInWindow_ == RECT{0, 0, rect_.Width(), rect_.Height()}) return 0;
      std::unique_ptr<DC> dc = GetDCEx(DCX_WINDOW);
      // With the client area out of the clip, the strips and edges of the frame cannot cover what
      // is painted there.
      dc->ExcludeClipRect(clientInWindow_.left, clientInWindow_.top, clientInWindow_.right, clientInWindow_.bottom);
      DrawFrame(dc.get());
      ReleaseDC(std::move(dc));
      return 0;
    }
    default:  // WM_PRINT
      DefPrint(reinterpret_cast<DC*>(wp), UINT(lp));
      return 0;
  }
}

int Window::DefNcHitTest(POINT screenPoint) const {
  // rect_ and the client rectangle are not in screen coordinates, so the point is first made
  // relative to the window's corner, which the tests below count from.
  POINT o = WindowSys().ScreenOrigin(this);
  POINT p{screenPoint.x - o.x, screenPoint.y - o.y};
  RECT whole{0, 0, rect_.Width(), rect_.Height()};
  if (!whole.Contains(p)) return HTNOWHERE;
  if (clientInWindow_.Contains(p)) return HTCLIENT;
  if ((style_ & WS_VSCROLL) && p.x >= clientInWindow_.right && p.y >= clientInWindow_.top &&
      p.y < clientInWindow_.bottom)
    return HTVSCROLL;
  if ((style_ & WS_HSCROLL) && p.y >= clientInWindow_.bottom && p.x >= clientInWindow_.left &&
      p.x < clientInWindow_.right)
    return HTHSCROLL;
  if ((style_ & WS_CAPTION) == WS_CAPTION && p.y < clientInWindow_.top &&
      p.y >= clientInWindow_.top - GetSystemMetrics(SM_CYCAPTION) && p.x >= clientInWindow_.left &&
      p.x < clientInWindow_.right)
    return HTCAPTION;
  if (style_ & WS_THICKFRAME) {
    int f = GetSystemMetrics(SM_CXFRAME);
    bool l = p.x < f, r = p.x >= whole.right - f, t = p.y < f, b = p.y >= whole.bottom - f;
    // A corner point passes two of the four tests, so the corners are asked for before the sides.
    // If f is 4 and the window 300 wide, x from 296 on counts as the right edge.
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (b && l) return HTBOTTOMLEFT;
    if (b && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (b) return HTBOTTOM;
  }
  return HTBORDER;
}

// The request climbs to the top first, as each parent asks its own. A parent's default then finds
// a handle other than its own in wp and answers FALSE, which leaves the cursor to the window under
// the pointer.
BOOL Window::DefSetCursor(WPARAM wp, LPARAM lp) {
  // The parent decides first; then the window under the pointer alone.
  if (parent_ && parent_->SendMessage(WM_SETCURSOR, wp, lp)) return TRUE;
  int hit = int16_t(LOWORD(uint32_t(lp)));
  if (reinterpret_cast<HWND>(wp) != hwnd_) return FALSE;
  if (hit == HTCLIENT) {
    if (HCURSOR c = GetWindowCursor()) {
      ui::SetCursor(c);
      return TRUE;
    }
    return FALSE;
  }
  ui::SetCursor(Cursor::Standard(IDC_ARROW));
  return FALSE;
}

void Window::DefActivate(UINT state, bool minimized) {
  WindowSystem& ws = WindowSys();
  if (state == WA_INACTIVE || minimized) return;
  if (ws.focus && (ws.focus == this || IsChild(ws.focus))) return;
  // Back to the window that had the focus when this one was left.
  Window* last = FromHandle(lastFocus_);
  // lastFocus_ is a handle, so a control destroyed meanwhile is simply not found. One that has
  // been hidden, disabled or moved to another window is passed over as well, and this window takes
  // the focus itself.
  if (last && IsChild(last) && last->IsWindowVisible() && last->IsWindowEnabled()) last->SetFocus();
  else SetFocus();
}

// The source of WM_MOVE and WM_SIZE after a change of position: a class that overrides
// OnWindowPosChanged without calling the base gets neither. SetWindowPosImpl has set the flags to
// what really changed in the client area.
void Window::DefWindowPosChanged(const WINDOWPOS* p) {
  if (!p) return;
  HWND h = hwnd_;
  if (!(p->flags & SWP_NOMOVE))
    SendMessage(WM_MOVE, 0, MakePointLParam(rect_.left + clientInWindow_.left, rect_.top + clientInWindow_.top));
  if (!WindowSys().Lookup(h)) return;
  if (!(p->flags & SWP_NOSIZE)) {
    UINT type = (style_ & WS_MINIMIZE) ? SIZE_MINIMIZED : (style_ & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(WM_SIZE, type, MAKELPARAM(WORD(clientInWindow_.Width()), WORD(clientInWindow_.Height())));
  }
}

// The background colour set in dc matches the brush returned, so that text drawn on an opaque
// background blends in. The brush is shared, so the caller must not delete it.
Brush* Window::DefCtlColor(DC* dc, UINT ctlColorMessage) {
  bool window = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
  int back = window ? COLOR_WINDOW : COLOR_BTNFACE;
  if (dc) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(back));
  }
  return GetSysColorBrush(back);
}

// ---- Tree ----

Window* Window::GetTopLevel() const {
  const Window* w = this;
  while (w->parent_) w = w->parent_;
  return const_cast<Window*>(w);
}

// True for descendants at any depth, false for the window itself.
bool Window::IsChild(const Window* d) const {
  if (!d) return false;
  for (const Window* p = d->parent_; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

// Returns the former parent, which is null for a window that was top-level, just as for a refused
// call. rect_ keeps its numbers, which from then on count from the new parent.
Window* Window::SetParent(Window* newParent) {
  WindowSystem& ws = WindowSys();
  if (!hwnd_) return nullptr;
  // A new parent inside this window is refused: it would close the parent chain into a ring, and
  // loops such as the one in GetTopLevel would not end.
  if (newParent && (!newParent->hwnd_ || newParent == this || IsChild(newParent))) return nullptr;
  Window* old = parent_;
  if (newParent == old) return old;
  bool wasVisible = WindowSystem::IsVisibleChain(this);
  RECT oldRect = rect_;
  bool wasTop = parent_ == nullptr;
  {
    TreeEdit lock;
    if (parent_) EraseChild(parent_->children_, this);
    else std::erase(ws.TopLevels(), this);
    parent_ = newParent;
    if (newParent) {
      newParent->children_.push_back(this);
      owner_ = nullptr;
    } else {
      ws.TopLevels().push_back(this);
    }
  }
  // The old parent has to paint the area the window has left. The rectangle was saved before the
  // move and is in that parent's client coordinates.
  if (wasVisible && old) {
    Region r(oldRect);
    ws.Redraw(old, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  if (wasTop && newParent) {
    {
      TreeEdit lock;
      // A child draws into the surface of its top-level window and needs none of its own.
      surface_.reset();
    }
    ws.Host().OnTopLevel(hwnd_, host::WindowChange::Destroyed);
    if (ws.active == this) ws.active = nullptr;
  } else if (!wasTop && !newParent) {
    ws.DeferSurface(this);
    ws.Host().OnTopLevel(hwnd_, host::WindowChange::Created);
    if (style_ & WS_VISIBLE) ws.Host().OnTopLevel(hwnd_, host::WindowChange::Shown);
  }
  if (WindowSystem::IsVisibleChain(this))
    ws.Redraw(this, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return old;
}

Window* Window::GetDlgItem(UINT id) const {
  // Looks at direct children, from the top one down, so of two with the same id the upper one is
  // found.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if ((*it)->id_ == id) return *it;
  return nullptr;
}

UINT Window::SetDlgCtrlID(UINT id) {
  UINT old = id_;
  id_ = id;
  return old;
}

WString Window::GetClassName() const { return class_ ? class_->name : WString(); }

// ---- Styles ----

BOOL Window::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  return ChangeStyleWord(*this, style_, remove, add, swpFlags);
}

BOOL Window::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  return ChangeStyleWord(*this, exStyle_, remove, add, swpFlags);
}

// ---- Geometry ----

void Window::GetWindowRect(RECT* rect) const {
  POINT o = WindowSys().ScreenOrigin(this);
  *rect = RECT{o.x, o.y, o.x + rect_.Width(), o.y + rect_.Height()};
}

void Window::GetClientRect(RECT* rect) const { *rect = RECT{0, 0, clientInWindow_.Width(), clientInWindow_.Height()}; }

void Window::ClientToScreen(POINT* p) const {
  POINT o = WindowSys().ClientScreenOrigin(this);
  p->x += o.x;
  p->y += o.y;
}

void Window::ClientToScreen(RECT* r) const {
  POINT o = WindowSys().ClientScreenOrigin(this);
  r->Offset(o.x, o.y);
}

void Window::ScreenToClient(POINT* p) const {
  POINT o = WindowSys().ClientScreenOrigin(this);
  p->x -= o.x;
  p->y -= o.y;
}

void Window::ScreenToClient(RECT* r) const {
  POINT o = WindowSys().ClientScreenOrigin(this);
  r->Offset(-o.x, -o.y);
}

// A null target means the screen. With this client area at 100, 50 and the other at 30, 20, the
// point 5, 5 becomes 75, 35.
void Window::MapWindowPoints(const Window* to, POINT* points, int count) const {
  POINT from = WindowSys().ClientScreenOrigin(this);
  POINT dest = to ? WindowSys().ClientScreenOrigin(to) : POINT{0, 0};
  for (int i = 0; i < count; ++i) {
    points[i].x += from.x - dest.x;
    points[i].y += from.y - dest.y;
  }
}

void Window::MapWindowPoints(const Window* to, RECT* rect) const {
  // The rectangle is read as its two corner points, which relies on RECT holding left, top, right,
  // bottom in the layout of two POINTs.
  MapWindowPoints(to, reinterpret_cast<POINT*>(rect), 2);
}

BOOL Window::SetWindowPos(const Window* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPosImpl(HandleOf(insertAfter), x, y, cx, cy, flags);
}

BOOL Window::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPosImpl(insertAfter, x, y, cx, cy, flags);
}

BOOL Window::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPosImpl(HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void Window::ChangeZOrder(HWND after) {
  WindowSystem& ws = WindowSys();
  if (parent_) {
    // The vector runs from bottom to top, so its back is the top window. For a child HWND_TOPMOST
    // and HWND_NOTOPMOST mean the same as HWND_TOP.
    std::vector<Window*>& v = parent_->children_;
    Window* anchor = (after == HWND_TOP || after == HWND_BOTTOM || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                         ? nullptr
                         : ws.Lookup(after);
    if (anchor == this) return;
    // A window raised as it is made is on top already.
    if (!anchor && after != HWND_BOTTOM && !v.empty() && v.back() == this) return;
    TreeEdit lock;
    EraseChild(v, this);
    if (after == HWND_BOTTOM) {
      v.insert(v.begin(), this);
    } else if (anchor) {
      // Inserting before the anchor places the window directly below it. The search comes after
      // the erase, which would have invalidated an earlier iterator.
      auto it = std::find(v.begin(), v.end(), anchor);
      v.insert(it, this);
    } else {
      v.push_back(this);
    }
    return;
  }
  if (after == HWND_TOPMOST) {
    TreeEdit lock;
    exStyle_ |= WS_EX_TOPMOST;
  } else if (after == HWND_NOTOPMOST) {
    TreeEdit lock;
    exStyle_ &= ~WS_EX_TOPMOST;
  }
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    ws.BringToTop(this);
    return;
  }
  {
    TreeEdit lock;
    auto& tops = ws.TopLevels();
    Window* anchor = after == HWND_BOTTOM ? nullptr : ws.Lookup(after);
    if (anchor == this) return;
    std::erase(tops, this);
    if (!anchor) {
      // Going to the bottom ends the topmost state, as the topmost windows are kept together at
      // the other end of the list.
      exStyle_ &= ~WS_EX_TOPMOST;
      tops.insert(tops.begin(), this);
    } else {
      tops.insert(std::find(tops.begin(), tops.end(), anchor), this);
    }
  }
  ws.Host().OnTopLevel(hwnd_, host::WindowChange::ZOrder);
}

// The path shared by SetWindowPos, MoveWindow and ShowWindow. It settles the request with the
// window, changes the state under the lock, tells the host, repaints, and reports with
// WM_WINDOWPOSCHANGED last.
BOOL Window::SetWindowPosImpl(HWND after, int x, int y, int cx, int cy, UINT flags) {
  WindowSystem& ws = WindowSys();
  if (!hwnd_) return FALSE;
  HWND h = hwnd_;
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // Filled in with the present values, so that the WM_WINDOWPOSCHANGING handler sees real numbers
  // and the comparison below finds no change.
  if (flags & SWP_NOMOVE) {
    wp.x = rect_.left;
    wp.y = rect_.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = rect_.Width();
    wp.cy = rect_.Height();
  } else {
    // A new size stays within the limits the window gives.
    MINMAXINFO mm = GetMinMaxInfo();
    if (!ws.Lookup(h)) return FALSE;
    // With limits of 100 and 800 a width of 50 becomes 100 and one of 900 becomes 800.
    wp.cx = std::clamp(wp.cx, int(mm.ptMinTrackSize.x), int(mm.ptMaxTrackSize.x));
    wp.cy = std::clamp(wp.cy, int(mm.ptMinTrackSize.y), int(mm.ptMaxTrackSize.y));
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessage(WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!ws.Lookup(h)) return FALSE;
  }
  // The handler may have altered the request, so flags, place and size are taken from wp from here
  // on.
  flags = wp.flags;
  RECT oldRect = rect_;
  RECT newRect{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
  bool wasVisible = (style_ & WS_VISIBLE) != 0;
  // Set for a real change of state: SWP_SHOWWINDOW on a window whose style is visible already
  // counts as no show.
  bool show = (flags & SWP_SHOWWINDOW) && !wasVisible;
  bool hide = (flags & SWP_HIDEWINDOW) && wasVisible;
  bool zorder = !(flags & SWP_NOZORDER);
  bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
  bool visibleBefore = WindowSystem::IsVisibleChain(this);
  RECT oldClient = clientInWindow_;
  {
    TreeEdit lock;
    rect_ = newRect;
    // The client rectangle is relative to the window's corner, so a plain move leaves it as it is.
    if (sized || frameChanged)
      clientInWindow_ = WindowSystem::ComputeClientInWindow(style_, exStyle_, newRect.Width(), newRect.Height());
    if (show) style_ |= WS_VISIBLE;
    if (hide) style_ &= ~WS_VISIBLE;
  }
  if (zorder) ChangeZOrder(wp.hwndInsertAfter);
  bool visibleAfter = WindowSystem::IsVisibleChain(this);
  if (!parent_) {
    // The surface gets its new size before the host hears that the window was resized.
    if (sized) ws.SetSurfaceSize(this);
    if (moved) ws.Host().OnTopLevel(h, host::WindowChange::Moved);
    if (sized) ws.Host().OnTopLevel(h, host::WindowChange::Resized);
    if (show) ws.Host().OnTopLevel(h, host::WindowChange::Shown);
    if (hide) ws.Host().OnTopLevel(h, host::WindowChange::Hidden);
  }
  bool geometry = moved || sized || zorder || frameChanged;
  // The area the window covered before is the parent's to paint, even when the window itself is
  // now hidden.
  if (visibleBefore && (hide || geometry) && parent_) ws.InvalidateInParent(this, oldRect);
  if (hide) ws.ClearUpdate(this, true);
  if (visibleAfter && (show || geometry) && !(flags & SWP_NOREDRAW))
    ws.Redraw(this, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  if (!parent_) {
    if (hide && ws.active == this) ws.ActivateAnother(this);
    if (!ws.Lookup(h)) return TRUE;
    bool toTop = zorder && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST);
    if (visibleAfter && !(flags & SWP_NOACTIVATE) && (show || toTop) && IsWindowEnabled()) ws.Activate(this, WA_ACTIVE);
    if (!ws.Lookup(h)) return TRUE;
  }
  WINDOWPOS done{h, after, newRect.left, newRect.top, newRect.Width(), newRect.Height(), flags};
  // A new frame can change the client area while the window keeps its size. SWP_NOSIZE is then
  // cleared, so that DefWindowPosChanged sends WM_SIZE; SWP_NOMOVE and WM_MOVE work the same way.
  bool clientSized =
      sized || clientInWindow_.Width() != oldClient.Width() || clientInWindow_.Height() != oldClient.Height();
  bool clientMoved = moved || clientInWindow_.left != oldClient.left || clientInWindow_.top != oldClient.top;
  done.flags = clientMoved ? (done.flags & ~SWP_NOMOVE) : (done.flags | SWP_NOMOVE);
  done.flags = clientSized ? (done.flags & ~SWP_NOSIZE) : (done.flags | SWP_NOSIZE);
  SendMessage(WM_WINDOWPOSCHANGED, 0, LPARAM(&done));
  return TRUE;
}

// Sets the defaults, then lets the window change them through WM_GETMINMAXINFO. A child gets a
// ceiling of 32767 and no minimum; a top-level window has a default minimum when it has a caption.
MINMAXINFO Window::GetMinMaxInfo() {
  MINMAXINFO mm{};
  if (parent_) {
    mm.ptMaxSize = POINT{32767, 32767};
    mm.ptMaxTrackSize = POINT{32767, 32767};
  } else {
    RECT work = GetWorkArea();
    mm.ptMaxSize = POINT{work.Width(), work.Height()};
    mm.ptMaxPosition = POINT{work.left, work.top};
    if ((style_ & WS_CAPTION) == WS_CAPTION)
      mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  }
  if (hwnd_) SendMessage(WM_GETMINMAXINFO, 0, LPARAM(&mm));
  // A handler may raise the minimum past the maximum. The minimum wins then, which also keeps
  // std::clamp in SetWindowPosImpl within its rule that the lower bound is not above the upper.
  mm.ptMaxTrackSize.x = std::max(mm.ptMaxTrackSize.x, mm.ptMinTrackSize.x);
  mm.ptMaxTrackSize.y = std::max(mm.ptMaxTrackSize.y, mm.ptMinTrackSize.y);
  return mm;
}

void Window::CenterWindow(const Window* over) {
  RECT area;
  if (parent_) {
    parent_->GetClientRect(&area);
  } else {
    // The window given goes before the owner. If the one chosen is hidden or minimised, the work
    // area is used instead.
    const Window* o = over ? over : owner_;
    if (o && o->IsWindowVisible() && !o->IsIconic()) o->GetWindowRect(&area);
    else area = GetWorkArea();
  }
  int w = rect_.Width(), h = rect_.Height();
  int x = area.left + (area.Width() - w) / 2;
  int y = area.top + (area.Height() - h) / 2;
  if (!parent_) {
    RECT work = GetWorkArea();
    // The order of min and max matters for a window wider than the work area: for 1000 in 0 to
    // 800, x is -100, min gives -200 and max gives 0, so the left edge stays in view.
    x = std::max(work.left, std::min(x, work.right - w));
    y = std::max(work.top, std::min(y, work.bottom - h));
  }
  SetWindowPosImpl(HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Finds the frame's widths from the client area of a large trial window and grows the rectangle by
// them. If the trial gives 4, 23, 9996, 9996, the rectangle grows by 4 on the left, right and
// bottom and by 23 on top.
void AdjustWindowRectEx(RECT* r, DWORD style, DWORD exStyle) {
  constexpr int kProbe = 10000;
  RECT c = WindowSystem::ComputeClientInWindow(style, exStyle, kProbe, kProbe);
  r->left -= c.left;
  r->top -= c.top;
  r->right += kProbe - c.right;
  r->bottom += kProbe - c.bottom;
}

void Window::CalcWindowRect(RECT* r) const { AdjustWindowRectEx(r, style_, exStyle_); }

// ---- State ----

BOOL Window::ShowWindow(int cmd) {
  // Returns whether the window was visible before, not whether the call succeeded. Minimising,
  // maximising and restoring apply to top-level windows; for a child these commands merely show
  // it.
  WindowSystem& ws = WindowSys();
  if (!hwnd_) return FALSE;
  HWND h = hwnd_;
  bool was = (style_ & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  UINT swp = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  bool activate = !parent_ && show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE;
  if (!activate) swp |= SWP_NOACTIVATE;
  RECT target = rect_;
  if (!parent_) {
    DWORD next = style_;
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
      next = (next | WS_MINIMIZE) & ~WS_MAXIMIZE;
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) next &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    else if (cmd == SW_SHOWMAXIMIZED) {
      next = (next | WS_MAXIMIZE) & ~WS_MINIMIZE;
      // The maximised place comes from the window's own limits, so a WM_GETMINMAXINFO handler can
      // move or shrink it. Clearing the two flags below lets the new rectangle through to
      // SetWindowPosImpl.
      MINMAXINFO mm = GetMinMaxInfo();
      if (!ws.Lookup(h)) return FALSE;
      target = RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                    mm.ptMaxPosition.y + mm.ptMaxSize.y};
      swp &= ~(SWP_NOMOVE | SWP_NOSIZE);
    }
    if (next != style_) {
      {
        TreeEdit lock;
        style_ = next;
      }
      ws.Host().OnTopLevel(h, (next & WS_MINIMIZE) ? host::WindowChange::Hidden : host::WindowChange::Shown);
      if (!(next & WS_MINIMIZE) && was)
        ws.Redraw(this, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
  // The visible state stays as it is, so WM_SHOWWINDOW is left out, while a maximised rectangle
  // and the activation still take effect.
  if (show == was) {
    if (!(swp & SWP_NOSIZE)) SetWindowPosImpl(HWND_TOP, target.left, target.top, target.Width(), target.Height(), swp);
    if (activate && ws.Lookup(h) && IsWindowEnabled()) ws.Activate(this, WA_ACTIVE);
    return was;
  }
  // Sent while the style still has its old state; SetWindowPosImpl changes WS_VISIBLE afterwards.
  SendMessage(WM_SHOWWINDOW, show, 0);
  if (!ws.Lookup(h)) return was;
  SetWindowPosImpl(HWND_TOP, target.left, target.top, target.Width(), target.Height(),
                   swp | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  return was;
}

BOOL Window::IsWindowVisible() const { return hwnd_ && WindowSystem::IsVisibleChain(this); }

BOOL Window::EnableWindow(BOOL enable) {
  WindowSystem& ws = WindowSys();
  bool wasDisabled = (style_ & WS_DISABLED) != 0;
  // The answer tells whether the window was disabled before. A call that changes nothing sends no
  // message.
  if (!hwnd_ || bool(enable) == !wasDisabled) return wasDisabled;
  HWND h = hwnd_;
  {
    TreeEdit lock;
    // The state is known to differ from the one asked for, so flipping the bit is enough.
    style_ ^= WS_DISABLED;
  }
  if (!enable) {
    // A disabled window gives up capture and focus. Either step can run a handler that destroys
    // the window, hence the lookups after them.
    if (ws.capture == this) ws.ReleaseCapture();
    if (ws.Lookup(h) && ws.focus == this) ws.SetFocus(nullptr);
  }
  if (!ws.Lookup(h)) return wasDisabled;
  SendMessage(WM_ENABLE, enable);
  if (ws.Lookup(h) && !parent_) ws.Host().OnTopLevel(h, host::WindowChange::Enabled);
  return wasDisabled;
}

BOOL Window::SetFullScreen(bool on) {
  WindowSystem& ws = WindowSys();
  if (!hwnd_ || parent_) return FALSE;
  fullScreen_ = on;
  const HWND h = hwnd_;
  if (on) {
    const RECT screen = ws.Host().ScreenRect();
    // The cast picks the overload: a bare nullptr would fit both the Window pointer and the
    // handle.
    SetWindowPos(static_cast<const Window*>(nullptr), screen.left, screen.top, screen.Width(), screen.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (ws.Lookup(h)) ws.Host().OnTopLevel(h, host::WindowChange::FullScreen);
  return TRUE;
}

void Window::SetWindowText(const WString& text) { SendMessage(WM_SETTEXT, 0, LPARAM(text.c_str())); }

WString Window::GetWindowText() const {
  Window* self = const_cast<Window*>(this);
  // Length and text are asked for by message, so that a class that answers with a text of its own
  // through OnGetText is respected.
  int n = int(self->SendMessage(WM_GETTEXTLENGTH));
  if (n <= 0) return WString();
  std::u16string buf(size_t(n) + 1, u'\0');
  int got = int(self->SendMessage(WM_GETTEXT, WPARAM(n) + 1, LPARAM(buf.data())));
  // The two messages may disagree if the text changes in between, so the count is held between 0
  // and n. Cutting the buffer also drops the place of the ending zero.
  buf.resize(size_t(std::clamp(got, 0, n)));
  return WString(std::move(buf));
}

int Window::GetWindowTextLength() const { return int(const_cast<Window*>(this)->SendMessage(WM_GETTEXTLENGTH)); }

// wParam carries the address of this function's own shared_ptr, which lasts until SendMessage
// returns. A WM_SETFONT handler therefore copies it, as TreeCtrl does.
void Window::SetFont(std::shared_ptr<Font> font, BOOL redraw) { SendMessage(WM_SETFONT, WPARAM(&font), redraw); }

std::shared_ptr<Font> Window::GetFont() const {
  // The answer is the address of the control's shared_ptr, which is copied here, or 0 from a
  // window that does not handle WM_GETFONT.
  auto* p = reinterpret_cast<const std::shared_ptr<Font>*>(const_cast<Window*>(this)->SendMessage(WM_GETFONT));
  return p ? *p : nullptr;
}

HCURSOR Window::GetWindowCursor() const {
  // A cursor set for this window goes before the one of its class.
  if (cursor_) return cursor_;
  return class_ ? class_->cursor : nullptr;
}

// ---- Focus, capture ----

Window* Window::SetFocus() { return WindowSys().SetFocus(this); }

Window* Window::SetCapture() {
  if (!hwnd_) return nullptr;
  return WindowSys().SetCapture(this);
}

Window* Window::SetActiveWindow() {
  Window* old = WindowSys().active;
  // Activation belongs to top-level windows, so a child activates the one it lies in.
  if (hwnd_) WindowSys().Activate(GetTopLevel(), WA_ACTIVE);
  return old;
}

// ---- Timers ----

BOOL Window::SetTimer(UINT id, UINT elapseMs) { return WindowSys().SetTimer(this, id, elapseMs); }
BOOL Window::KillTimer(UINT id) { return WindowSys().KillTimer(this, id); }

// ---- Painting ----

void Window::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void Window::InvalidateRect(const RECT* rect, BOOL erase) {
  RedrawArea(this, rect, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// The children are left out and keep their own pending updates.
void Window::ValidateRect(const RECT* rect) { RedrawArea(this, rect, RDW_VALIDATE | RDW_NOCHILDREN); }

void Window::UpdateWindow() {
  if (hwnd_) WindowSys().UpdateTree(this, true);
}

BOOL Window::RedrawWindow(const RECT* rect, const Region* region, UINT flags) {
  if (!hwnd_) return FALSE;
  // When both are given, the region counts and the rectangle is ignored.
  if (region) WindowSys().Redraw(this, region, flags);
  else RedrawArea(this, rect, flags);
  return TRUE;
}

DC* Window::BeginPaint(PAINTSTRUCT* ps) {
  WindowSystem& ws = WindowSys();
  *ps = PAINTSTRUCT{};
  if (!hwnd_) return nullptr;
  HWND h = hwnd_;
  paintCalled_ = true;
  // A surface given back at rest: this window paints whole, the others after,
  // and then a child window again: its parent or a lower sibling painted
  // after it may have covered it.
  const bool woke = ws.WakeSurface(GetTopLevel(), false);
  // The frame is painted before the client area. The flag is cleared before the message, so a
  // request made by the handler is kept and not wiped afterwards.
  if (framePending_) {
    framePending_ = false;
    SendMessage(WM_NCPAINT, 1);
    if (!ws.Lookup(h)) return nullptr;
  }
  RECT client{0, 0, clientInWindow_.Width(), clientInWindow_.Height()};
  // Taken before update_ is emptied below. The emptying comes ahead of the erase message, so that
  // an Invalidate made while erasing or painting is kept for the next paint.
  Region area = Region::Intersect(update_, Region(client));
  bool erase = erasePending_;
  if (!woke || !parent_) {
    update_.SetEmpty();
    erasePending_ = false;
  }
  std::unique_ptr<DC> dc;
  {
    // Visible region, origin and surface are read under one lock, so that they describe the same
    // state of the tree.
    std::lock_guard lock(ws.TreeMutex());
    Region visible = ws.VisibleRegion(this, false, (style_ & WS_CLIPCHILDREN) != 0, (style_ & WS_CLIPSIBLINGS) != 0);
    POINT o = ws.SurfaceOrigin(this);
    o.x += clientInWindow_.left;
    o.y += clientInWindow_.top;
    // Moves the region from surface to client coordinates, in which the area to paint is given, so
    // that the two can be intersected.
    visible.Offset(-o.x, -o.y);
    Region clip = Region::Intersect(visible, area);
    dc = DC::CreateForSurface(GetTopLevel()->surface_, o, clip);
  }
  ps->hdc = dc.get();
  ps->rcPaint = area.GetBox();
  // The list owns the DC; ps->hdc is a plain pointer that is good until EndPaint or Unlink takes
  // the entry out.
  paintDCs_.push_back(std::move(dc));
  if (erase) {
    LRESULT r = SendMessage(WM_ERASEBKGND, WPARAM(ps->hdc));
    if (!ws.Lookup(h)) return nullptr;
    // Set when the background was not erased, which leaves that job to the painter.
    ps->fErase = r == 0;
  }
  return ps->hdc;
}

void Window::EndPaint(PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return;
  auto it = std::find_if(paintDCs_.begin(), paintDCs_.end(), [&](const auto& d) { return d.get() == ps->hdc; });
  if (it == paintDCs_.end()) return;
  RECT area = ps->rcPaint;
  // rcPaint counts from the client corner; the notice below gets the area counted from the
  // window's corner.
  area.Offset(clientInWindow_.left, clientInWindow_.top);
  paintDCs_.erase(it);
  ps->hdc = nullptr;
  if (hwnd_ && !area.IsEmpty()) WindowSys().NotifyDrawn(this, &area);
}

// A window DC knows its window by handle only: before each drawing it looks
// the window up again (when the tree changed since), so that drawing follows
// moves and ends with the window.
namespace {

class WindowDCBinding : public DC::Binding {
 public:
  WindowDCBinding(HWND hwnd, DWORD flags) : hwnd_(hwnd), flags_(flags) {}
  HWND Handle() const { return hwnd_; }

  // Under the tree lock.
  void Aim(DC& dc) {
    WindowSystem& ws = WindowSys();
    // Noted so that Refresh can tell whether the tree has changed since. While it has not, a run
    // of drawing calls goes on with the same surface, origin and clip.
    generation_ = ws.TreeGeneration();
    Window* w = ws.Lookup(hwnd_);
    if (!w) {
      dc.SetSurface(nullptr);
      return;
    }
    ws.WakeSurface(w->GetTopLevel(), false);
    bool whole = (flags_ & DCX_WINDOW) != 0;
    bool clipChildren = (flags_ & DCX_CLIPCHILDREN) || (w->GetStyle() & WS_CLIPCHILDREN);
    bool clipSiblings = (flags_ & DCX_CLIPSIBLINGS) || (w->GetStyle() & WS_CLIPSIBLINGS);
    Region visible = ws.VisibleRegion(w, whole, clipChildren, clipSiblings);
    POINT o = ws.SurfaceOrigin(w);
    // A client DC starts at the client corner: the difference of the two screen origins is what
    // the frame takes on the left and on top.
    if (!whole) {
      POINT co = ws.ClientScreenOrigin(w), wo = ws.ScreenOrigin(w);
      o.x += co.x - wo.x;
      o.y += co.y - wo.y;
    }
    // The clip counts from the DC's origin, so the region is moved back by that origin, which is
    // set next.
    visible.Offset(-o.x, -o.y);
    dc.SetDeviceOrigin(o);
    dc.SetDeviceClip(visible);
    dc.SetSurface(ws.SurfaceOf(w->GetTopLevel()));
  }

  // The tree stays locked while the operation draws, so that it never
  // lands where the window was a moment ago.
  std::unique_lock<std::recursive_mutex> Refresh(DC& dc) override {
    WindowSystem& ws = WindowSys();
    std::unique_lock lock(ws.TreeMutex());
    if (ws.TreeGeneration() != generation_) Aim(dc);
    return lock;
  }

 private:
  HWND hwnd_;
  DWORD flags_;
  uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<DC> Window::GetDCEx(DWORD flags) const { return ui::GetDCEx(hwnd_, flags); }

void Window::ReleaseDC(std::unique_ptr<DC> dc) const { ui::ReleaseDC(std::move(dc)); }

std::unique_ptr<DC> GetDCEx(HWND hwnd, DWORD flags) {
  WindowSystem& ws = WindowSys();
  // A surface given back at rest is painted whole before anything draws
  // over it.
  if (Window* w = ws.Lookup(hwnd)) ws.WakeSurface(w->GetTopLevel(), true);
  std::lock_guard lock(ws.TreeMutex());
  // Waking may paint and so run handlers, hence the second lookup. For a window that is gone a
  // memory DC is returned, so the caller gets something to draw on instead of null.
  if (!ws.Lookup(hwnd)) return DC::CreateMemory();
  std::unique_ptr<DC> dc = DC::CreateForSurface(nullptr, POINT{0, 0});
  auto binding = std::make_unique<WindowDCBinding>(hwnd, flags);
  // Done before the binding is handed over, as SetBinding takes the pointer away. From here on
  // Refresh aims again when the tree changes.
  binding->Aim(*dc);
  dc->SetBinding(std::move(binding));
  return dc;
}

void ReleaseDC(std::unique_ptr<DC> dc) {
  if (!dc) return;
  auto* binding = dynamic_cast<WindowDCBinding*>(dc->GetBinding());
  // Read before the DC goes, as it owns the binding. A DC without such a binding, like the memory
  // DC above, leads to no notice.
  HWND h = binding ? binding->Handle() : nullptr;
  dc.reset();
  if (h) WindowSys().NotifyDrawn(h, nullptr);
}

void Window::Print(DC* dc, UINT flags) { SendMessage(WM_PRINT, WPARAM(dc), LPARAM(flags)); }

void Window::DefPrint(DC* dc, UINT flags) {
  if (!dc) return;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible()) return;
  // Restored at the end, so that the caller finds origin and clip as they were. The inner pair
  // confines the exclusion of the client area to the drawing of the frame.
  int saved = dc->SaveDC();
  if (flags & PRF_NONCLIENT) {
    int inner = dc->SaveDC();
    dc->ExcludeClipRect(clientInWindow_.left, clientInWindow_.top, clientInWindow_.right, clientInWindow_.bottom);
    DrawFrame(dc);
    dc->RestoreDC(inner);
  }
  // From here on the origin is the client corner and the clip the client area, which the erase,
  // client and child painting below rely on.
  dc->OffsetViewportOrg(clientInWindow_.left, clientInWindow_.top);
  dc->IntersectClipRect(0, 0, clientInWindow_.Width(), clientInWindow_.Height());
  HWND h = hwnd_;
  if (flags & PRF_ERASEBKGND) SendMessage(WM_ERASEBKGND, WPARAM(dc));
  if ((flags & PRF_CLIENT) && WindowSys().Lookup(h)) SendMessage(WM_PRINTCLIENT, WPARAM(dc), LPARAM(flags));
  if ((flags & PRF_CHILDREN) && WindowSys().Lookup(h)) {
    // children_ runs from bottom to top, so upper windows are painted over lower ones. Handles are
    // kept because printing one child may destroy another.
    std::vector<HWND> kids;
    for (Window* c : children_) kids.push_back(c->hwnd_);
    for (HWND k : kids) {
      Window* c = WindowSys().Lookup(k);
      if (!c || !(c->style_ & WS_VISIBLE)) continue;
      int s = dc->SaveDC();
      dc->OffsetViewportOrg(c->rect_.left, c->rect_.top);
      // The visibility check is dropped for the child, as its own style was tested just above. A
      // child's rect_ counts from this client area, so moving the origin by its corner is enough.
      c->SendMessage(WM_PRINT, WPARAM(dc), LPARAM(flags & ~PRF_CHECKVISIBLE));
      dc->RestoreDC(s);
    }
  }
  dc->RestoreDC(saved);
}

void Window::DrawFrame(DC* dc) const {
  RECT r{0, 0, rect_.Width(), rect_.Height()};
  // r shrinks from the outside in, each part drawing in what the one before has left. A captioned
  // window comes here even without a sizing frame, because WS_CAPTION contains WS_DLGFRAME.
  if (style_ & (WS_THICKFRAME | WS_DLGFRAME) || (exStyle_ & WS_EX_DLGMODALFRAME)) {
    int b = (style_ & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    RECT inner = r;
    Inset(&inner, b);
    // Four strips instead of one filled rectangle, so that the inside is not painted over.
    dc->FillSolidRect(RECT{r.left, r.top, r.right, inner.top}, GetSysColor(COLOR_BTNFACE));
    dc->FillSolidRect(RECT{r.left, inner.bottom, r.right, r.bottom}, GetSysColor(COLOR_BTNFACE));
    dc->FillSolidRect(RECT{r.left, inner.top, inner.left, inner.bottom}, GetSysColor(COLOR_BTNFACE));
    dc->FillSolidRect(RECT{inner.right, inner.top, r.right, inner.bottom}, GetSysColor(COLOR_BTNFACE));
    Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    RECT second = r;
    Inset(&second, 1);
    Edge(dc, second, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    r = inner;
  } else if (style_ & WS_BORDER) {
    dc->FrameRect(r, GetSysColorBrush(COLOR_WINDOWFRAME));
    Inset(&r, 1);
  }
  if ((style_ & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics(SM_CYCAPTION);
    RECT cap{r.left, r.top, r.right, r.top + ch};
    // Compared with the top-level window, so a captioned child follows the activation of the
    // window it lies in.
    bool activeNow = WindowSys().active == GetTopLevel();
    dc->FillSolidRect(cap, GetSysColor(activeNow ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    auto oldFont = dc->SelectFont(CaptionFont());
    dc->SetTextColor(GetSysColor(activeNow ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    dc->SetBkMode(TRANSPARENT);
    RECT text = cap;
    text.left += 4;
    text.right -= 2;
    dc->DrawText(text_.view(), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (oldFont) dc->SelectFont(oldFont);
    r.top += ch;
  }
  if (exStyle_ & WS_EX_CLIENTEDGE) {
    // Dark at the top and left and light on the other sides, the reverse of the outer frame, which
    // makes the client area look sunken.
    Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    Inset(&r, 1);
    Edge(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    Inset(&r, 1);
  }
  if (exStyle_ & WS_EX_STATICEDGE) {
    Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    Inset(&r, 1);
  }
  if (style_ & (WS_VSCROLL | WS_HSCROLL)) {
    // By now r is what the edges have left. The bars fill the gap between the client area and r,
    // and a plain square closes the corner where both meet.
    RECT c = clientInWindow_;
    // The bars' arrows; a class that scrolls draws its thumb over them.
    if (style_ & WS_VSCROLL)
      DrawScrollBar(dc, RECT{c.right, c.top, r.right, c.bottom}, true, nullptr, IsWindowEnabled());
    if (style_ & WS_HSCROLL)
      DrawScrollBar(dc, RECT{c.left, c.bottom, c.right, r.bottom}, false, nullptr, IsWindowEnabled());
    if ((style_ & WS_VSCROLL) && (style_ & WS_HSCROLL))
      dc->FillSolidRect(RECT{c.right, c.bottom, r.right, r.bottom}, GetSysColor(COLOR_BTNFACE));
  }
}

// ---- Modal loops ----

int Window::RunModalLoop() {
  WindowSystem& ws = WindowSys();
  HWND h = hwnd_;
  if (!h) return -1;
  // Lives on this stack frame while modalFrames points to it, so it must be taken out before the
  // return. The result stays -1 when the window is destroyed without a call of EndModalLoop.
  WindowSystem::ModalFrame frame{h, false, -1};
  ws.modalFrames.push_back(&frame);
  ws.Host().OnModalLoop(h);
  // The condition uses the handle, and no member is read after the loop, since the object may be
  // deleted while it runs.
  ws.RunModalUntil([&] { return frame.ended || !ws.Lookup(h); });
  std::erase(ws.modalFrames, &frame);
  return frame.result;
}

void Window::EndModalLoop(int result) {
  WindowSystem& ws = WindowSys();
  // Searched from the newest on, so that of two loops for one window the inner one ends first.
  // Entries that have ended are passed over, so a second call reaches the outer one.
  for (auto it = ws.modalFrames.rbegin(); it != ws.modalFrames.rend(); ++it) {
    if ((*it)->hwnd == hwnd_ && !(*it)->ended) {
      (*it)->ended = true;
      (*it)->result = result;
      // Wakes the host so that a loop waiting for input tests its condition again.
      ws.Host().Wake();
      return;
    }
  }
}

bool Window::IsInModalLoop() const {
  for (auto* f : WindowSys().modalFrames)
    if (f->hwnd == hwnd_ && !f->ended) return true;
  return false;
}

}  // namespace ui
