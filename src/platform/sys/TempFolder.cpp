#include "platform/sys/TempFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

TempFolder::TempFolder(const std::string& prefix) {
  std::string base = "/tmp";
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  if (env && env[0] == '/' && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) base = env;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string name = prefix;
  for (char& c : name)
    if (c == '/') c = '_';
  std::string templ = (base == "/" ? "" : base) + "/" + name + "XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempFolder::~TempFolder() { Remove(); }

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (ec) return false;
  path_.clear();
  return true;
}
