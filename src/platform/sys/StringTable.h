// The program's string table, compiled in from resources/strings.tsv.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"

namespace vendule::sys {

struct StringTableEntry {
  uint32_t id;
  const char16_t* text;
};
extern const StringTableEntry kStringTable[];
extern const unsigned kStringTableSize;

// The text of string `id`, or nullptr when the table has none.
const char16_t* FindString(uint32_t id);

}  // namespace vendule::sys

// The text of string `id`; "String Resource Not Found" when it is missing.
WString LoadResString(uint32_t id);
