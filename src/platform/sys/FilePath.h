// Path rules at the file-system boundary. Titles and the model hold paths in
// Windows form; here "\" becomes "/", drive-letter ("C:\...") and network
// share ("\\server\...") forms are refused, and when the exact name does not
// exist each component is matched without regard to case.
#pragma once
#include <string>
#include <string_view>

#include "platform/text/WString.h"

struct NativePath {
  bool ok = false;
  std::string path;  // UTF-8 with "/" separators; set when ok
  WString error;     // why the path was refused; set when not ok
};

// Maps `path` to a file-system path. A missing component is matched without
// regard to case against the names in its folder (the smallest name wins when
// several match); the components from the first one that has no match on are
// kept as given, so the result also names files still to be created.
NativePath ResolvePath(std::u16string_view path);

// True when `path` (mapped by ResolvePath) names an existing file, folder or
// link. A refused path does not exist.
bool PathExists(std::u16string_view path);
// True when `path` names an existing folder.
bool IsExistingFolder(std::u16string_view path);
