// The program's string table: texts by number. The table (ids and texts) is
// compiled in from resources/strings.tsv; the ids' names belong to the
// libraries above the platform and are not known here.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The printf conversions of a text in order, each as written from its "%"
// to its conversion letter ("%%" is none).
std::vector<std::u16string> FormatSpecifiers(std::u16string_view text);

// Texts of a language pack that replace the built-in ones. A text is taken
// only when it has the format conversions of the built-in text that
// `builtIn` gives (null: none); answers the ids that were refused. Ids the
// pack lacks keep their built-in texts.
std::vector<uint32_t> SetLanguageStrings(const std::map<uint32_t, WString>& texts,
                                         const std::function<const char16_t*(uint32_t)>& builtIn);
// The language pack's text of `id`, if it has one.
std::optional<WString> FindLanguageString(uint32_t id);
// The language pack's dialog texts by (dialog id, control id; 0: caption).
void SetLanguageDialogTexts(const std::map<std::pair<uint32_t, uint32_t>, WString>& texts);
std::optional<WString> FindLanguageDialogText(uint32_t dialog, uint32_t control);
// Back to the built-in texts only.
void ClearLanguageStrings();

}  // namespace vendule::sys

// The text of string `id` (the language pack's when it has one); "String
// Resource Not Found" when it is missing.
// Each answer is a text of its own, so a message and its caption can be
// loaded one after the other and used together.
WString LoadResString(uint32_t id);
// The second loader: the same texts, for callers that pair two loaders.
WString LoadResString2(uint32_t id);
