// What the window system needs from the place it runs in: a clock, a way to
// wait for work, the screen, the top-level windows' pictures, the cursor,
// message boxes, sounds and the clipboard. Two hosts implement it: the
// headless one (tests: virtual clock, injected input, scripted answers) and
// the GTK one. One host is installed at start-up; input flows from the host
// into the window system through ui/Input.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/PrintJob.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"
#include "platform/ui/Handles.h"

namespace host {

enum class WindowChange {
  Created,
  Destroyed,
  Shown,
  Hidden,
  Moved,
  Resized,
  Text,
  ZOrder,
  Enabled,
  Cursor,
  FullScreen,
  // The window system made the window its active one (the keyboard's).
  Activated
};

// One clipboard format: "text" (UTF-8 text) or another name such as
// "Rich Text Format", with its bytes.
struct ClipboardItem {
  std::string format;
  std::string data;
};

// What a server or proxy that asks for a login is told to the user.
struct CredentialRequest {
  bool proxy = false;  // 407 from a proxy, else 401 from the server
  WString server;      // host and port
  WString realm;       // the server's realm; may be empty
};

// What the open-file dialog offers: its caption, one filter (its name and
// pattern, for example "Titles (*.qzt)" and "*.qzt") and the extension added
// to a typed name that has none (".qzt"; empty: none).
struct OpenFileRequest {
  WString caption;
  WString filterName;
  WString pattern;
  WString defaultExtension;
};

// One item of a menu that the host shows: a command (id not 0), a
// separator, or a submenu with its items.
struct MenuItem {
  WString text;
  UINT id = 0;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  std::vector<MenuItem> children;
};

// What the print dialog offers: the document's name and the page numbers
// that may be chosen (a range is offered only when `offerPageRange`).
struct PrintRequest {
  WString documentName;
  int minPage = 1;
  int maxPage = 1;
  int fromPage = 1;
  int toPage = 65535;
  bool offerPageRange = false;
  // The job prints one page, `fromPage`: nothing chooses among pages, and
  // that page is the current one.
  bool onePage = false;
};

// What the user chose besides the printer: a page range, or all pages.
struct PrintChoice {
  bool pageRange = false;
  int fromPage = 0;
  int toPage = 0;
};

class IHost {
 public:
  virtual ~IHost() = default;

  // Milliseconds since an arbitrary start; never goes back.
  virtual uint64_t Now() = 0;
  // Called on the UI thread when the window system has nothing to do: waits
  // until Wake() or until the clock reaches `deadline` (UINT64_MAX: no
  // deadline), handling the host's own events meanwhile.
  virtual void Wait(uint64_t deadline) = 0;
  // Ends a Wait; callable from any thread.
  virtual void Wake() = 0;
  // Handles the host's own events that are waiting (display, input) without
  // blocking. The window system calls it every few milliseconds while its
  // queue stays busy, so that a busy queue does not starve the display.
  virtual void ProcessPending() {}

  // The screen and the part of it that windows may use, in pixels.
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() = 0;

  // A top-level window was created, shown, moved... (UI thread).
  virtual void OnTopLevel(HWND window, WindowChange change) = 0;
  // Pixels of a top-level window's surface changed inside `area` (window
  // coordinates). May be called from any thread.
  virtual void OnSurfaceDrawn(HWND window, const RECT& area) = 0;
  // Whether the display shows a window's pictures only later, when the host
  // reports them presented (ui::input::Presented); else what a window draws
  // counts as shown at once.
  virtual bool PresentsLater() const { return false; }
  // A modal loop for `window` (a dialog) has started.
  virtual void OnModalLoop(HWND window) {}
  // Mouse capture moved to `window` (null: released).
  virtual void OnCapture(HWND window) {}

  virtual void SetCursor(HCURSOR cursor) = 0;
  virtual POINT GetCursorPos() = 0;

  // Shows a message box owned by `owner` (may be null) and answers the
  // button chosen (IDOK, IDCANCEL, IDYES, IDNO, IDRETRY ...).
  virtual int MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) = 0;
  // The system sound for MB_OK, MB_ICONERROR ... (0xFFFFFFFF: simple beep).
  virtual void MessageBeep(UINT type) = 0;

  // Replaces the clipboard's contents with these formats.
  virtual bool SetClipboard(const std::vector<ClipboardItem>& items) = 0;
  // The bytes of one format; false when the clipboard has none.
  virtual bool GetClipboard(const std::string& format, std::string* data) = 0;

  // Asks the user for a user name and password (any thread); false when the
  // user cancels or the host cannot ask. The answers are kept by the caller
  // only for as long as it needs them.
  virtual bool AskCredentials(HWND owner, const CredentialRequest& request, WString* user, WString* password) {
    return false;
  }

  // The open-file dialog (UI thread): answers the chosen file's full path;
  // false when the user cancels or the host cannot ask.
  virtual bool ChooseOpenFile(HWND owner, const OpenFileRequest& request, WString* path) { return false; }

  // The print dialog (UI thread): answers a job on the chosen printer, or
  // null when the user cancels or there is nothing to print on.
  virtual std::unique_ptr<PrintJob> ChoosePrinter(HWND owner, const PrintRequest& request, PrintChoice* choice) {
    return nullptr;
  }

  // Shows a popup menu at `screen` (UI thread) until the user chooses an
  // enabled command or dismisses it; answers the command's id, 0 for none.
  virtual UINT TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT screen) { return 0; }
};

namespace detail {
inline std::atomic<IHost*> g_current{nullptr};
}

// The installed host (null before start-up).
inline IHost* Current() { return detail::g_current.load(std::memory_order_acquire); }
// Installs `h` (null uninstalls). The caller keeps it alive while installed.
inline void Install(IHost* h) { detail::g_current.store(h, std::memory_order_release); }

// Message box through the installed host; IDCANCEL when there is none.
inline int MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) {
  IHost* h = Current();
  return h ? h->MessageBox(owner, text, caption, flags) : IDCANCEL;
}
inline bool AskCredentials(HWND owner, const CredentialRequest& request, WString* user, WString* password) {
  IHost* h = Current();
  return h ? h->AskCredentials(owner, request, user, password) : false;
}
inline bool ChooseOpenFile(HWND owner, const OpenFileRequest& request, WString* path) {
  IHost* h = Current();
  return h ? h->ChooseOpenFile(owner, request, path) : false;
}
inline std::unique_ptr<PrintJob> ChoosePrinter(HWND owner, const PrintRequest& request, PrintChoice* choice) {
  IHost* h = Current();
  return h ? h->ChoosePrinter(owner, request, choice) : nullptr;
}
inline void MessageBeep(UINT type) {
  if (IHost* h = Current()) h->MessageBeep(type);
}

}  // namespace host
