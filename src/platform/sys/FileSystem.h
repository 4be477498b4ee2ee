// File status, folder creation and copying, for paths in the title's form
// (mapped by ResolvePath; refused paths fail).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// Opens a regular file for reading by its file-system path. The open never
// blocks (a FIFO opens at once), and the type is checked on the opened
// descriptor before anything is read: a FIFO, a device or a folder is refused
// (errno EISDIR for a folder, ENXIO for the others). The descriptor is
// blocking again and close-on-exec; `extraFlags` adds open flags (O_NOFOLLOW).
// -1 on failure.
int OpenRegularFile(const std::string& path, int extraFlags = 0);
// The same as a stdio stream ("rb"); null on failure.
std::FILE* OpenRegularFileStream(const std::string& path);
// Reads a whole regular file (opened as above); false when it cannot be
// opened, is larger than `limit` bytes, or a read fails.
bool ReadRegularFile(const std::string& path, std::string* out, uint64_t limit = UINT64_MAX, int extraFlags = 0);
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* out, uint64_t limit = UINT64_MAX,
                     int extraFlags = 0);

// Writes all of `bytes` to `fd`, again after interruptions; false with errno
// set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Replaces the file at `path` by one holding `bytes`: they go to a new file
// beside it (a hidden name in the same folder) made with `mode`, flushed to
// the disk first when `flush` is set, which is then renamed over `path`.
// Readers and a crash meet the old file or the new one whole. On any failure
// the new file is removed and `path` is left as it was. Answers 0, or the
// errno of the step that failed.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, bool flush);

// The full path of the running program file; empty when it cannot be read.
WString RunningProgramPath();
