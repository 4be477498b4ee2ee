// File status, folder creation and copying, for paths in the title's form
// (mapped by ResolvePath; refused paths fail).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text/WString.h"

// The size of the file that `path` names; false when its status cannot be
// read.
bool GetFileSize(std::u16string_view path, uint64_t* size);

enum class MakeFolderResult { Created, Exists, Failed };
// Creates one folder (mode 0777 less the umask). An existing folder, or
// anything else of that name, answers Exists.
MakeFolderResult MakeFolder(std::u16string_view path);

// Copies a file to a new file that must not exist yet (exclusive creation,
// mode 0600). A copy that fails half-way is removed. False on any failure.
bool CopyFileNew(std::u16string_view source, std::u16string_view target);

// The full path of the running program file; empty when it cannot be read.
WString RunningProgramPath();
