// A text a test recorded earlier, kept under tests/fixtures/ and compared
// whole. With VENDULE_WRITE_FIXTURE=1 the test's text is written there
// instead (only when a change means to alter what is recorded).
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

struct Recorded {
  bool written = false;  // the text was written anew: the caller skips
  bool found = false;    // the recorded file could be read
  std::string text;
};

inline Recorded ReadRecorded(const std::string& path, const std::string& actual) {
  Recorded r;
  if (const char* write = std::getenv("VENDULE_WRITE_FIXTURE"); write && std::string_view(write) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    r.written = true;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return r;
  std::stringstream text;
  text << in.rdbuf();
  r.found = true;
  r.text = text.str();
  return r;
}

}  // namespace testsupport
