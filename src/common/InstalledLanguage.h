// The user-interface language chosen at installation (a three-letter code
// kept in the profile) and the language packs beside the program: data files
// of string texts, never loaded code.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/WString.h"

// Profile section of the language setting for a company and product.
WString LanguageSettingsSection(const WString& company, const WString& product);

// The language code: "ENG" unless the profile holds a value of one to three
// characters; with `emptyForEnglish` an English code becomes empty.
WString GetInstalledLanguage(const WString& company, const WString& product, bool emptyForEnglish);

// The language pack of the installed language: with `baseName`, the program
// folder, the base name, "." and "dll" for English or the code; without, the
// program path without its extension followed by "Res." and the code (none
// for English). True and `path` when that file exists.
// `programPath` stands for the running program's path when given.
bool FindLanguageResourceDll(const WString& company, const WString& product, WString& path,
                             const WString* baseName = nullptr, const WString* programPath = nullptr);
// The same from a given program path (tests).
bool FindLanguageResourceFor(const WString& programPath, const WString& code, WString& path, const WString* baseName);

// The texts of a language pack: strings by id, and dialog texts by dialog
// and control id (control 0: the dialog's caption).
struct LanguagePack {
  std::map<uint32_t, WString> strings;
  std::map<std::pair<uint32_t, uint32_t>, WString> dialogTexts;
};

// Reads a language pack: UTF-8 lines "id<TAB>text" (a string) or
// "dialog.control<TAB>text" (a dialog text; both ids up to 65535) with C
// escapes (\n, \t, \\, \"), '#' comments and blank lines. Malformed lines
// are skipped; false when the bytes are not UTF-8 text.
bool ParseLanguagePack(std::string_view bytes, LanguagePack* pack);
// Reads the language pack at `path` (at most 4 MB); false when it cannot be
// read or is no pack.
bool ReadLanguagePack(const WString& path, LanguagePack* pack);
