// What the tests of the GTK host on a real display (Xvfb in the test run)
// share: opening the host, running it until something happened, where the
// display shows a window, asking whether a tool that drives the display is
// installed, and running a window manager for a test.
#pragma once
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/MessageLoop.h"

namespace gtktest {

// The GTK host, or none without a display. No accessibility bus is asked
// for in the test run; with `memorySettings` GTK keeps its settings in
// memory.
inline std::unique_ptr<hostgtk::GtkHost> OpenGtkHost(bool memorySettings = false) {
  setenv("NO_AT_BRIDGE", "1", 0);
  if (memorySettings) setenv("GSETTINGS_BACKEND", "memory", 0);
  return hostgtk::GtkHost::Create();
}

// Runs the window system and GTK until `done` or `seconds` real seconds
// pass; whether `done` came.
template <class Pred>
bool PumpUntil(hostgtk::GtkHost& host, Pred done, int seconds = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    ui::RunPending();
    host.ProcessEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Where the display shows the top-left pixel of what a top-level window's
// GTK window shows (the client inside a window manager's frame, else the
// whole window): what xdotool's "--window" points count from. (-1, -1)
// while it does not show.
inline POINT DisplayOrigin(hostgtk::GtkHost& host, HWND topLevel) {
  auto* widget = static_cast<GtkWidget*>(host.GtkWindowOf(topLevel));
  if (!widget || !gtk_widget_get_mapped(widget)) return POINT{-1, -1};
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  return POINT{x, y};
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether a window manager runs on the display: the window its check
// property on the root window names is there (xprop).
inline bool WindowManagerRunning() {
  return std::system(
             "id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# *//p') && "
             "[ -n \"$id\" ] && xprop -id \"$id\" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1") == 0;
}

// Whether the window manager manages a window mapped now: a probe window
// (xmessage) gets the manager's WM_STATE within `seconds`.
inline bool WindowManagerTakesNewWindows(int seconds) {
  const std::string title = "vendule-wm-probe-" + std::to_string(getpid());
  char name[] = "xmessage", titleFlag[] = "-title", text[] = "probe";
  char* argv[] = {name, titleFlag, const_cast<char*>(title.c_str()), text, nullptr};
  pid_t probe = -1;
  if (posix_spawnp(&probe, name, nullptr, nullptr, argv, environ) != 0) return false;
  const std::string managed = "id=$(xwininfo -name '" + title +
                              "' 2>/dev/null | sed -n 's/.*Window id: *\\(0x[0-9a-f]*\\).*/\\1/p') && "
                              "[ -n \"$id\" ] && xprop -id \"$id\" WM_STATE 2>/dev/null | grep -q 'window state'";
  bool taken = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!taken && std::chrono::steady_clock::now() < end) {
    taken = std::system(managed.c_str()) == 0;
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(probe, SIGTERM);
  waitpid(probe, nullptr, 0);
  return taken;
}

// The two ways a learner's display runs: bare, or under a window manager.
enum class Manager { kNone, kOpenbox };

inline const char* ManagerName(Manager m) { return m == Manager::kNone ? "none" : "openbox"; }

// Runs openbox on the test's display while it lives (kOpenbox), or makes
// sure no window manager runs (kNone). Ready() says whether the display is
// as asked; a test skips when it is not.
class WindowManager {
 public:
  explicit WindowManager(Manager m) {
    if (m == Manager::kNone) {
      ready_ = HaveTool("xprop") && !WindowManagerRunning();
      return;
    }
    for (const char* tool : {"xprop", "xwininfo", "xmessage", "openbox"})
      if (!HaveTool(tool)) return;
    if (WindowManagerRunning()) return;
    char name[] = "openbox", noSession[] = "--sm-disable";
    char* argv[] = {name, noSession, nullptr};
    if (posix_spawnp(&pid_, name, nullptr, nullptr, argv, environ) != 0) {
      pid_ = -1;
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ready_ = WindowManagerRunning();
    }
    // It names its check window before it takes the windows that map.
    ready_ = ready_ && WindowManagerTakesNewWindows(10);
    if (!ready_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // Until the display shows no manager, GTK may still ask it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WindowManagerRunning() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace gtktest
