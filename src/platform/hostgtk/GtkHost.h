// The host on a real display through GTK 3: one GTK window per visible
// top-level window showing its surface, mouse, keys and input-method text
// turned into window-system input, cursors, message boxes as GTK message
// dialogs, the system clipboard. All GTK calls happen on the UI thread;
// calls from other threads (surface updates, message boxes) are handed to it.
#pragma once
#include <memory>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Host.h"

namespace hostgtk {

class GtkHost : public host::IHost {
 public:
  // Opens the display and installs the host; null when there is no display.
  static std::unique_ptr<GtkHost> Create();
  ~GtkHost() override;

  // Handles the GTK events that are waiting, without blocking.
  void ProcessEvents();
  // What the display shows of a top-level window's content, read back from
  // the display server; null when the window is not shown.
  std::shared_ptr<Bitmap> CaptureFromDisplay(HWND window);
  // Number of times the window's content was drawn on the display.
  int DrawCount(HWND window) const;
  // Answers the innermost open message box as if its button `answer` was
  // chosen; false when none is open.
  bool RespondToMessageBox(int answer);

  uint64_t Now() override;
  void Wait(uint64_t deadline) override;
  void Wake() override;
  void ProcessPending() override;
  RECT ScreenRect() override;
  RECT WorkArea() override;
  void OnTopLevel(HWND window, host::WindowChange change) override;
  void OnSurfaceDrawn(HWND window, const RECT& area) override;
  // A drawing shows once GTK draws the mapped window (ui::input::Presented).
  bool PresentsLater() const override { return true; }
  void OnCapture(HWND window) override;
  void SetCursor(HCURSOR cursor) override;
  POINT GetCursorPos() override;
  int MessageBox(HWND owner, const WString& text, const WString& caption, UINT flags) override;
  void MessageBeep(UINT type) override;
  bool SetClipboard(const std::vector<host::ClipboardItem>& items) override;
  bool GetClipboard(const std::string& format, std::string* data) override;
  // A GTK dialog with user name and password fields (GtkCredentials.cpp).
  bool AskCredentials(HWND owner, const host::CredentialRequest& request, WString* user, WString* password) override;
  // A GtkFileChooserDialog (GtkFileChooser.cpp).
  bool ChooseOpenFile(HWND owner, const host::OpenFileRequest& request, WString* path) override;
  std::unique_ptr<PrintJob> ChoosePrinter(HWND owner, const host::PrintRequest& request,
                                          host::PrintChoice* choice) override;
  // Answers the open file chooser with `path` (empty: cancel); false when
  // none is open.
  bool RespondToFileChooser(const WString& path);
  // A GtkMenu popped up at the point (GtkMenu.cpp).
  UINT TrackPopupMenu(HWND owner, const std::vector<host::MenuItem>& items, POINT screen) override;
  // Chooses `id` in the open popup menu (0: dismisses it); false when none
  // is open.
  bool RespondToMenu(UINT id);
  // The GtkWindow (as a pointer to GtkWidget) that shows a top-level window;
  // null when it is not shown.
  void* GtkWindowOf(HWND topLevel) const;
  // The GtkWindow that a dialog owned by `owner` stays above and is centred
  // over: that of the owner's top-level window; without an owner, that of
  // the program's active window or else its uppermost one shown; or null.
  void* DialogParentOf(HWND owner) const;

  struct Impl;

 private:
  GtkHost();
  std::unique_ptr<Impl> impl_;
};

// The host chosen at start-up: GTK when a display is there and VENDULE_HOST
// is not "headless", else the headless host (waiting without limit).
std::unique_ptr<host::IHost> CreateStartupHost();

}  // namespace hostgtk
