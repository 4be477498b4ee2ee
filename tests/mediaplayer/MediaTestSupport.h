// Shared by the media tests: the fixture media, a wait that keeps the UI
// thread's messages flowing while mpv plays in real time, and a window that
// records the player's notifications.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/ui/Window.h"
#include "support/HeadlessWait.h"

namespace mediatest {

inline std::string Fixture(const char* name) { return std::string(VENDULE_FIXTURES) + "/media/" + name; }

using testsupport::WaitFor;

// Seconds of real time since `start`.
inline double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct RecordingOwner : ui::Window, mediaplayer::Listener {
  void OnPlayerMode(mediaplayer::PlayerToken, mediaplayer::Mode mode) override {
    modes.push_back(static_cast<int>(mode));
  }
  void OnPlayerFrame(mediaplayer::PlayerToken) override { ++frames; }
  std::vector<int> modes;
  int frames = 0;
};

// A copy of a fixture under another name in a fresh folder.
struct TempCopy {
  explicit TempCopy(const std::string& from, const std::string& name) {
    folder = std::filesystem::temp_directory_path() /
             ("vendule-media-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
    std::filesystem::create_directories(folder);
    path = (folder / name).string();
    if (!from.empty()) std::filesystem::copy_file(from, path);
  }
  ~TempCopy() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  static int& Counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path folder;
  std::string path;
};

}  // namespace mediatest
