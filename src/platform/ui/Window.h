// A window of the program's own window system: a rectangle in its parent's
// client area (screen coordinates for top-level windows) with children in
// z-order, a client area inside its frame, messages and timers.
//
// The C++ object belongs to its creator; Create makes the window live and
// DestroyWindow (or the destructor) ends it. Destroying a window destroys its
// children and owned windows and kills their timers; every window receives
// WM_DESTROY (parent before children) and WM_NCDESTROY (children first), then
// PostNcDestroy, which a class may use to delete itself.
//
// All windows live on the UI thread. PostMessage, IsWindow and the window DC
// (ClientDC) may be used from other threads.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Region.h"
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Styles.h"

namespace ui {

class WindowClass;
class WindowSystem;
struct DRAWITEMSTRUCT;

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Life ----
  // Creates the window. `rect` is in the parent's client coordinates for
  // WS_CHILD windows, else in screen coordinates (CW_USEDEFAULT allowed);
  // for a window without WS_CHILD `parent` is the owner. An empty class name
  // uses the plain class. WM_CREATE, WM_SIZE and WM_MOVE (and, with
  // WS_VISIBLE, WM_SHOWWINDOW) arrive before this returns. FALSE when the
  // window refused creation (WM_NCCREATE FALSE or WM_CREATE -1), the class
  // is unknown or the parent is not a window.
  bool CreateEx(DWORD exStyle, const WString& className, const WString& text, DWORD style, const RECT& rect,
                Window* parent, UINT id, void* createParam = nullptr);
  bool Create(const WString& className, const WString& text, DWORD style, const RECT& rect, Window* parent, UINT id,
              void* createParam = nullptr) {
    return CreateEx(0, className, text, style, rect, parent, id, createParam);
  }
  BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return hwnd_; }
  // Whether the window is live (created and not yet destroyed).
  bool IsWindow() const { return hwnd_ != nullptr; }
  static Window* FromHandle(HWND hwnd);

  // ---- Messages ----
  // Entry of every message. The default decodes the message into the On...
  // handlers below; a platform class overrides it for messages of its own
  // and calls the base for the rest (code above the platform overrides the
  // typed handlers instead).
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // What a window does with a message nobody handled.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Sees input and posted messages of this window and its descendants before
  // they are dispatched (from the target up to the top-level window); TRUE
  // stops the message.
  virtual bool PreTranslateMessage(MSG* msg);
  // Called after WM_NCDESTROY, when the window is gone.
  virtual void PostNcDestroy() {}

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Posts typed work for this window (see ui::PostTask); any thread.
  template <class F>
  bool PostTask(F&& task) const {
    return ui::PostTask(hwnd_, std::forward<F>(task));
  }

  // ---- Tree ----
  Window* GetParent() const { return parent_; }
  Window* GetOwner() const { return owner_; }
  // The top-level window that contains this one (itself when top-level).
  Window* GetTopLevel() const;
  // Changes the parent of a child window (null: becomes top-level); keeps the
  // position numbers, now read in the new parent. Answers the old parent.
  Window* SetParent(Window* newParent);
  bool IsChild(const Window* descendant) const;
  // Children from the bottom of the z-order to the top.
  const std::vector<Window*>& GetChildren() const { return children_; }
  Window* GetDlgItem(UINT id) const;
  UINT GetDlgCtrlID() const { return id_; }
  UINT SetDlgCtrlID(UINT id);
  WString GetClassName() const;

  // ---- Styles ----
  DWORD GetStyle() const { return style_; }
  DWORD GetExStyle() const { return exStyle_; }
  // Remove then add bits; answers whether anything changed. Frame styles
  // recompute the client area (SWP_FRAMECHANGED when flags say so).
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

  // ---- Geometry ----
  // Window rectangle in screen coordinates.
  void GetWindowRect(RECT* rect) const;
  // Client rectangle: (0, 0, width, height).
  void GetClientRect(RECT* rect) const;
  // Window rectangle in the parent's client coordinates (screen for
  // top-level windows).
  RECT GetRectInParent() const { return rect_; }
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  // Maps points from this window's client coordinates to `to`'s (null: the
  // screen).
  void MapWindowPoints(const Window* to, POINT* points, int count) const;
  void MapWindowPoints(const Window* to, RECT* rect) const;
  BOOL SetWindowPos(const Window* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE) {
    return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
  }
  // Centres a top-level window on `over` (null: its owner, else the work
  // area).
  void CenterWindow(const Window* over = nullptr);
  // The window rectangle that gives this client rectangle with this window's
  // styles.
  void CalcWindowRect(RECT* clientRect) const;
  // The limits of the window's size and its maximised place, asked of the
  // window now (WM_GETMINMAXINFO over the defaults: track sizes of the screen
  // for top-level windows, none for child windows).
  MINMAXINFO GetMinMaxInfo();

  // ---- State ----
  BOOL ShowWindow(int command);
  // Visible itself and all its ancestors.
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const { return (style_ & WS_DISABLED) == 0; }
  BOOL IsIconic() const { return (style_ & WS_MINIMIZE) != 0; }
  // A top-level window over the host's whole screen, which the host shows in
  // its full-screen state (no frame, above the desktop's panels); FALSE for a
  // child window. Off leaves the window where it is.
  BOOL SetFullScreen(bool on);
  bool IsFullScreen() const { return fullScreen_; }
  void SetWindowText(const WString& text);
  WString GetWindowText() const;
  int GetWindowTextLength() const;
  // WM_SETFONT / WM_GETFONT through typed arguments.
  void SetFont(std::shared_ptr<Font> font, BOOL redraw = TRUE);
  std::shared_ptr<Font> GetFont() const;
  // A cursor for this window alone, replacing its class cursor in the
  // default WM_SETCURSOR handling (null: back to the class cursor).
  void SetWindowCursor(HCURSOR cursor) { cursor_ = cursor; }
  HCURSOR GetWindowCursor() const;

  // ---- Focus, capture ----
  Window* SetFocus();
  Window* SetCapture();
  Window* SetActiveWindow();

  // ---- Timers ----
  // Starts (or restarts) timer `id` of this window; periods under 10 ms count
  // as 10 ms.
  BOOL SetTimer(UINT id, UINT elapseMs);
  // Answers whether the timer existed.
  BOOL KillTimer(UINT id);

  // ---- Painting ----
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void ValidateRect(const RECT* rect);
  // Paints now when anything is invalid (WM_PAINT sent directly).
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, const Region* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  DC* BeginPaint(PAINTSTRUCT* ps);
  void EndPaint(PAINTSTRUCT* ps);
  // A DC over the client area (DCX_WINDOW: whole window), clipped by the
  // window's visible area, its visible children (WS_CLIPCHILDREN or
  // DCX_CLIPCHILDREN) and higher siblings (WS_CLIPSIBLINGS or
  // DCX_CLIPSIBLINGS), transparent ones (WS_EX_TRANSPARENT) left in. May
  // be used from a worker thread. The DC follows the window: drawing after a
  // move lands at the new place, and once the window is destroyed nothing is
  // drawn. Release it with ReleaseDC, which tells the host what changed.
  std::unique_ptr<DC> GetDCEx(DWORD flags = 0) const;
  std::unique_ptr<DC> GetDC() const { return GetDCEx(0); }
  void ReleaseDC(std::unique_ptr<DC> dc) const;
  // Renders the window (frame, background, client, children) into any DC at
  // its current origin, also when hidden (WM_PRINT).
  void Print(DC* dc, UINT flags = PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);

  // ---- Modal loops ----
  // Runs messages until EndModalLoop; answers its result.
  int RunModalLoop();
  // Ends the innermost modal loop of this window.
  void EndModalLoop(int result);
  bool IsInModalLoop() const;

  // ---- Handlers (called by the default WindowProc; public so that a window
  // may call another's handler directly) ----
  // Answers 0 to go on, -1 to refuse creation.
  virtual int OnCreate(CREATESTRUCT* cs) { return 0; }
  virtual void OnDestroy() {}
  virtual void OnNcDestroy() {}
  virtual void OnClose();
  virtual void OnPaint();
  virtual bool OnEraseBkgnd(DC* dc);
  virtual void OnNcPaint();
  // WM_PRINTCLIENT: draw the client area into `dc`.
  virtual void OnPrintClient(DC* dc, UINT flags) {}
  virtual void OnSize(UINT type, int cx, int cy) {}
  virtual void OnMove(int x, int y) {}
  virtual void OnGetMinMaxInfo(MINMAXINFO* info) {}
  virtual void OnWindowPosChanging(WINDOWPOS* pos) {}
  virtual void OnWindowPosChanged(WINDOWPOS* pos);
  virtual void OnShowWindow(bool show, UINT status) {}
  virtual void OnEnable(bool enable) {}
  virtual void OnSetFocus(Window* oldFocus) {}
  virtual void OnKillFocus(Window* newFocus) {}
  virtual void OnActivate(UINT state, Window* other, bool minimized);
  virtual int OnMouseActivate(Window* topLevel, UINT hitTest, UINT message);
  virtual void OnCaptureChanged(Window* newCapture) {}
  virtual void OnMouseMove(UINT flags, POINT point) {}
  virtual void OnLButtonDown(UINT flags, POINT point) {}
  virtual void OnLButtonUp(UINT flags, POINT point) {}
  virtual void OnLButtonDblClk(UINT flags, POINT point) {}
  virtual void OnRButtonDown(UINT flags, POINT point) {}
  virtual void OnRButtonUp(UINT flags, POINT point) {}
  virtual void OnRButtonDblClk(UINT flags, POINT point) {}
  virtual void OnMButtonDown(UINT flags, POINT point) {}
  virtual void OnMButtonUp(UINT flags, POINT point) {}
  // `point` in screen coordinates. The default passes the wheel to the
  // parent.
  virtual bool OnMouseWheel(UINT flags, short delta, POINT point);
  virtual bool OnSetCursor(Window* window, UINT hitTest, UINT message);
  virtual LRESULT OnNcHitTest(POINT screenPoint);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) {}
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags) {}
  virtual void OnChar(UINT ch, UINT repeat, UINT flags) {}
  // The default closes the top-level window on Alt+F4.
  virtual void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnSysKeyUp(UINT key, UINT repeat, UINT flags) {}
  virtual void OnSysChar(UINT ch, UINT repeat, UINT flags) {}
  virtual UINT OnGetDlgCode() { return 0; }
  virtual void OnTimer(UINT id) {}
  // WM_COMMAND: a menu or accelerator command (`control` null) or a
  // control's notification `code`; true when handled.
  virtual bool OnCommand(UINT id, UINT code, Window* control) { return false; }
  // WM_NOTIFY: TRUE when handled, with the answer in *result.
  virtual bool OnNotify(const NMHDR* header, intptr_t* result) { return false; }
  // WM_SYSCOMMAND: command `id` (SC_... or a window-menu item); `key` is the
  // character of the key that asked for the window menu (SC_KEYMENU), else 0.
  virtual void OnSysCommand(UINT id, UINT key);
  virtual void OnHScroll(UINT code, UINT pos, Window* scrollBar) {}
  virtual void OnVScroll(UINT code, UINT pos, Window* scrollBar) {}
  // An owner-drawn child control `id` asks for a row or face drawn
  // (WM_DRAWITEM); true when drawn.
  virtual bool OnDrawItem(UINT id, const DRAWITEMSTRUCT* item) { return false; }
  // Colours of a child control (WM_CTLCOLOR...): the control's own CtlColor
  // is asked first; else this handler answers the brush for its background
  // (the default: the system's).
  virtual Brush* OnCtlColor(DC* dc, Window* control, UINT ctlColorMessage);
  // A control's own answer to its parent's WM_CTLCOLOR...; null: not handled.
  virtual Brush* CtlColor(DC* dc, UINT ctlColorMessage) { return nullptr; }

  // ---- Text and selection asked of the window (WM_GETTEXT,
  // WM_GETTEXTLENGTH, EM_SETSEL, EM_REPLACESEL); a window that shows text of
  // its own answers with it, GetWindowText included. The defaults answer the
  // window text and keep no selection. ----
  // The whole text; the caller's buffer gets as much of it as fits.
  virtual WString OnGetText() { return text_; }
  virtual int OnGetTextLength() { return text_.GetLength(); }
  // Characters start to end (0, -1: all).
  virtual void OnSetSel(int start, int end) {}
  virtual void OnReplaceSel(const WString& text) {}

 private:
  friend class WindowSystem;
  BOOL SetWindowPosImpl(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
  void ChangeZOrder(HWND insertAfter);
  void Unlink();
  void DrawFrame(DC* dc) const;
  void DefPrint(DC* dc, UINT flags);
  // DefWindowProc by message group.
  void DefSysKeyDown(UINT key, LPARAM flags);
  void DefSysCommand(UINT command, LPARAM lp);
  LRESULT DefText(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefPaint(UINT msg, WPARAM wp, LPARAM lp);
  int DefNcHitTest(POINT screenPoint) const;
  BOOL DefSetCursor(WPARAM wp, LPARAM lp);
  void DefActivate(UINT state, bool minimized);
  void DefWindowPosChanged(const WINDOWPOS* pos);
  static Brush* DefCtlColor(DC* dc, UINT ctlColorMessage);
  static void SendDestroy(HWND h);
  static void FinishDestroy(HWND h);

  HWND hwnd_ = nullptr;
  Window* parent_ = nullptr;
  Window* owner_ = nullptr;
  std::vector<Window*> children_;  // bottom to top
  RECT rect_{};                    // in parent's client coordinates (screen for top-level)
  RECT clientInWindow_{};          // client rectangle relative to the window's corner
  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  UINT id_ = 0;
  WString text_;
  const WindowClass* class_ = nullptr;
  HCURSOR cursor_ = nullptr;
  // Painting state.
  Region update_;  // client coordinates
  bool erasePending_ = false;
  bool framePending_ = false;
  bool inPaint_ = false;
  bool paintCalled_ = false;
  // Top-level windows: the picture the window and its descendants draw into.
  std::shared_ptr<Bitmap> surface_;
  // The surface was given back at rest; the next drawing makes it again.
  bool surfaceAtRest_ = false;
  std::vector<std::unique_ptr<DC>> paintDCs_;
  HWND lastFocus_ = nullptr;  // top-level windows: focus when last deactivated
  bool destroying_ = false;
  bool fullScreen_ = false;
};

// A window DC by handle (see Window::GetDCEx); any thread.
std::unique_ptr<DC> GetDCEx(HWND hwnd, DWORD flags = 0);
// Ends a window DC and tells the host what changed; any thread, also when
// the window has gone meanwhile.
void ReleaseDC(std::unique_ptr<DC> dc);

// Grows a client rectangle to the window rectangle of these styles.
void AdjustWindowRectEx(RECT* rect, DWORD style, DWORD exStyle);

// Answers the window's handle or null for a null pointer.
inline HWND HandleOf(const Window* w) { return w ? w->GetSafeHwnd() : nullptr; }

}  // namespace ui
