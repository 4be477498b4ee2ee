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
// Each answer is a text of its own, so a message and its caption can be
// loaded one after the other and used together.
WString LoadResString(uint32_t id);
// The second loader: the same texts, for callers that pair two loaders.
WString LoadResString2(uint32_t id);
