// What the tests of the GTK host on a real display (Xvfb in the test run)
// share: opening the host, running it until something happened, and asking
// whether a tool that drives the display is installed.
#pragma once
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

}  // namespace gtktest
