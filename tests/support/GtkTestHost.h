// What the tests of the GTK host on a real display (Xvfb in the test run)
// share: opening the host, running it until something happened, and asking
// whether a tool that drives the display is installed.
#pragma once
#include <signal.h>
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

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The name of a test case run with (`managed`) or without a window manager.
inline std::string WindowManagerCase(bool managed) { return managed ? "UnderOpenbox" : "WithoutOne"; }

// A window manager (openbox) on the test's display while this lives; with
// `wanted` false, or without openbox, none (Running() says which).
class WindowManager {
 public:
  explicit WindowManager(bool wanted) {
    if (!wanted || !HaveTool("openbox")) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // It has taken the display once it names itself on the root window.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Gone: the root window no longer names it.
    std::system("xprop -root -remove _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1");
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace gtktest
