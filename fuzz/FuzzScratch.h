// A private scratch folder for inputs that the code under test reads from a
// path.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

// A folder of its own for the process, removed at exit. The profile folder
// points into it too, so no cipher.conf of the user is read.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vendule-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) abort();
    std::string path = made;
    setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    static const std::string removeAtExit = path;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return path;
  }();
  return folder;
}

// Writes the bytes to `name` in the scratch folder; answers its path.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
  return path;
}

// Empties the scratch folder but keeps the profile folder in it.
inline void ClearScratchFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec))
    if (entry.path().filename() != "config") std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz
