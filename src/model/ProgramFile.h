// What the application shell provides about the viewer's own program file:
// the handle it keeps open while a packaged title is open, the program's
// path, and the embedded-title marker. The shell sets them at start-up;
// tests set them to fixture files.
#pragma once
#include <memory>

#include "common/BinaryFile.h"
#include "platform/text/WString.h"

// The program file kept open for packaged resource reads, or none.
CBinaryFile* ProgramFileHandle();
// Keeps `file` open as the program file handle (none closes the one kept).
void SetProgramFileHandle(std::unique_ptr<CBinaryFile> file);
void CloseProgramFileHandle();

// The path of the running program; "/proc/self/exe" unless set.
WString ProgramFilePath();
void SetProgramFilePath(const WString& path);

// The marker text: "EMBED=" followed by 8 hexadecimal digits, "00000000"
// when no title container is appended to the program file.
WString EmbeddedTitleMarker();
// Replaces the marker (tests, or a shell that reads it elsewhere); an empty
// text restores the program's own constant.
void SetEmbeddedTitleMarker(const WString& marker);
