// libFuzzer harness for user-dirs.dirs: whatever the file holds, the
// documents and desktop folders are absolute paths of folders that exist
// (the home folder when the file names nothing usable).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "platform/sys/SpecialFolders.h"

namespace {

void CheckFolder(const WString& folder) {
  const std::string path = folder.ToUtf8();
  struct stat st;
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = fuzz::ScratchFolder();
  static const bool home = (setenv("HOME", scratch.c_str(), 1), true);
  (void)home;
  const std::string config = scratch + "/config";
  ::mkdir(config.c_str(), 0700);
  fuzz::WriteScratchFile("config/user-dirs.dirs", data, size);
  CheckFolder(UserDocumentsFolder());
  CheckFolder(UserDesktopFolder());
  return 0;
}
