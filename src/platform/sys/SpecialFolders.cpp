/*
 * Finds the user's folders from the environment, the password entry and user-dirs.dirs. A source
 * that is missing or not absolute gives way to the next. HomeFolder is the base: ConfigHomeFolder
 * builds on it, ReadUserDir reads its file from there, and UserFolder tests the result on disk
 * before using it.
 */
#include "platform/sys/SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

bool IsFolder(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The size check keeps the root folder as "/" instead of an empty path.
std::string WithoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The value of `key` in user-dirs.dirs, with $HOME expanded; empty when the
// file or the key is missing or the value is not a path.
std::string ReadUserDir(std::string_view key) {
  std::ifstream in(ConfigHomeFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string_view rest(line);
    rest.remove_prefix(start);
    if (rest.substr(0, key.size()) != key) continue;
    rest.remove_prefix(key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // After the key only blanks and "=" may follow, so a longer name with the same beginning is
    // passed over.
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      for (size_t i = 0; i < rest.size() && rest[i] != '"'; ++i) {
        // A backslash takes the next character as it stands, so an escaped quote does not end the
        // value.
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value += rest[i];
      }
    } else {
      value = std::string(rest.substr(0, rest.find_last_not_of(" \t\r") + 1));
    }
    // $HOME counts only as a whole first component: $HOME/Docs expands, while $HOMER/Docs stays
    // and is refused below for not starting with "/".
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = HomeFolder() + value.substr(5);
    }
    // The first line that assigns the key decides, even when its value is refused.
    if (value.empty() || value[0] != '/') return {};
    return WithoutTrailingSlash(value);
  }
  return {};
}

WString UserFolder(std::string_view key, const char* fallbackName) {
  std::string home = HomeFolder();
  std::string dir = ReadUserDir(key);
  // A home of "/" is dropped from the join, which gives "/Documents" and not "//Documents".
  if (!IsFolder(dir)) dir = (home == "/" ? "" : home) + "/" + fallbackName;
  if (!IsFolder(dir)) dir = home;
  return WString::FromUtf8(dir);
}

}  // namespace

std::string HomeFolder() {
  const char* env = std::getenv("HOME");
  if (env && env[0] == '/') return WithoutTrailingSlash(env);
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return WithoutTrailingSlash(pw->pw_dir);
  }
  return "/";
}

std::string ConfigHomeFolder() {
  const char* env = std::getenv("XDG_CONFIG_HOME");
  if (env && env[0] == '/') return WithoutTrailingSlash(env);
  std::string home = HomeFolder();
  return (home == "/" ? "" : home) + "/.config";
}

std::string ProfileFolder() { return ConfigHomeFolder() + "/Ostrabyte/Vendule"; }

WString UserDocumentsFolder() { return UserFolder("XDG_DOCUMENTS_DIR", "Documents"); }
WString UserDesktopFolder() { return UserFolder("XDG_DESKTOP_DIR", "Desktop"); }
