// The title container appended to a published copy of the program: a header
// ("!HDR") searched for from the offset that the program's marker names, then
// entries ("!ENT") of the title, default pictures and files to extract.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/WString.h"

// The container's offset named by the program's embedded-title marker
// (EmbeddedTitleMarker, model/ProgramFile.h); false when none is packaged.
bool EmbeddedTitleOffset(uint32_t* offset);
// The same test on a given marker text (the digits after "EMBED=").
bool ParseEmbeddedMarker(std::u16string_view marker, uint32_t* offset);

enum : uint32_t {
  kEntryTitle = 0x400,
  kEntryRadioOn = 0x800,
  kEntryRadioOff = 0x1000,
  kEntryCheckOn = 0x2000,
  kEntryCheckOff = 0x4000,
};

struct CFileEntry {
  WString name;
  WString subFolder;
  uint32_t storedSize = 0;
  uint8_t compressed = 0;
  uint32_t attributes = 0;
  uint32_t uncompressedSize = 0;
  std::vector<uint8_t> data;  // the stored bytes
};

// Reads the container of `file` from `offset`. Each entry is handed to
// `onEntry` in order; an entry whose handler answers false stops the read.
// False with `error` set when no header is found, an entry tag is wrong or a
// field or entry runs past the end of the file.
bool ReadTitleContainer(const std::string& file, uint32_t offset, WString* titleName,
                        const std::function<bool(CFileEntry&)>& onEntry, std::string* error);

// The entry's bytes inflated to its uncompressed size; false when zlib fails
// or the result has another size.
bool InflateEntry(const CFileEntry& entry, std::vector<uint8_t>* out);

// Whether an entry name or sub-folder level may be used below the private
// folder: not empty, no separators, no "." or "..", no drive form, no NUL.
bool IsSafeEntryName(const WString& name);
// Splits a sub-folder ("a\b" or "a/b") into safe levels; false when any
// level is unsafe. An empty sub-folder gives no level.
bool SplitEntryFolder(const WString& subFolder, std::vector<WString>* levels);
