// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME into a private folder for a
// test (with a Desktop folder and a fake sender to copy) and puts them back.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/ResultSenderShortcut.h"

class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(std::string home) : home_(std::move(home)) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    std::filesystem::create_directories(home_ + "/Desktop");
    std::filesystem::create_directories(home_ + "/pkg");
    std::ofstream(home_ + "/pkg/ResultSender") << "sender program";
    SetResultSenderSourceFolder(home_ + "/pkg");
  }
  ~ScopedUserFolders() {
    SetResultSenderSourceFolder(std::string());
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

 private:
  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
