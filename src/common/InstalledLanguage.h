// The user-interface language chosen at installation (a three-letter code
// kept in the profile) and the language packs beside the program: data files
// of string texts, never loaded code.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/text/WString.h"

// Profile section of the language setting for a company and product.
WString LanguageSettingsSection(const WString& company, const WString& product);

// The language code: "ENG" unless the profile holds a value of one to three
// characters; with `emptyForEnglish` an English code becomes empty.
WString GetInstalledLanguage(const WString& company, const WString& product, bool emptyForEnglish);

// The language pack of the installed language: with `baseName`, the program
// folder, the base name, "." and "dll" for English or the code; without, the
// program path without its extension followed by "Res." and the code (none
// for English). TRUE and `path` when that file exists.
bool FindLanguageResourceDll(const WString& company, const WString& product, WString& path,
                             const WString* baseName = nullptr);
// The same from a given program path (tests).
bool FindLanguageResourceFor(const WString& programPath, const WString& code, WString& path, const WString* baseName);

// Reads a language pack: UTF-8 lines "id<TAB>text" with C escapes (\n, \t,
// \\, \"), '#' comments and blank lines. Malformed lines are skipped; false
// when the bytes are not UTF-8 text.
bool ParseLanguagePack(std::string_view bytes, std::map<uint32_t, WString>* strings);
