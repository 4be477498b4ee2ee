// The viewer's compiled-in resources beyond its strings: the About picture
// (bitmap 139) and the version and build drawn onto it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr unsigned IDB_ABOUT = 139;

extern const char16_t kProgramVersion[];
extern const char16_t kProgramBuild[];

// Registers the program's bitmap resources (once; again after they were
// cleared).
void RegisterProgramPictures();
