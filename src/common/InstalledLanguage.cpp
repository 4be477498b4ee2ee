/*
 * Finds out which language was installed, locates the matching language pack near the program and
 * parses it. The code read from the profile passes through ReadCode, and FindLanguageResourceFor
 * turns it into a file path that must exist. ReadLanguagePack then loads a file with a size limit
 * and hands its bytes to ParseLanguagePack, which checks the encoding of the whole text before
 * storing a single entry.
 */
#include "common/InstalledLanguage.h"

#include <algorithm>
#include <cstdio>
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/Profile.h"

namespace {

// The stored code as read: empty when missing; `ok` false when longer than
// three characters.
WString ReadCode(const WString& company, const WString& product, bool* ok) {
  WString code = AppProfile().GetString(LanguageSettingsSection(company, product).str(), u"LANGUAGE");
  *ok = code.GetLength() <= 3;
  return code;
}

bool IsEnglish(const WString& code) { return code.EqualsNoCase(u"ENG"); }

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The number of continuation bytes the lead byte asks for; 4 marks a byte that cannot start a
    // sequence.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    // C0 and C1 could only begin overlong forms, and bytes above F4 lie past the Unicode range.
    // The last test rejects a sequence cut off by the end: a lead with n = 2 needs i + 2 to be a
    // valid index. For n = 0 the added 1 keeps the test false.
    if (n == 4 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + n >= bytes.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

WString LanguageSettingsSection(const WString& company, const WString& product) {
  return company + u"\\" + product + u"\\8.00\\Settings";
}

WString GetInstalledLanguage(const WString& company, const WString& product, bool emptyForEnglish) {
  bool ok = false;
  WString code = ReadCode(company, product, &ok);
  // An overlong code falls back to English here, whereas FindLanguageResourceDll gives up on it.
  if (!ok || code.IsEmpty()) code = WString(u"ENG");
  if (emptyForEnglish && IsEnglish(code)) code.Empty();
  return code;
}

bool FindLanguageResourceFor(const WString& programPath, const WString& code, WString& path, const WString* baseName) {
  // The code becomes part of a file name, so only three ASCII letters pass; no separator or dot
  // can get in and lead to another folder.
  if (code.GetLength() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    char16_t c = code.GetAt(i);
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  // Without a separator this is -1, so Left(slash + 1) below yields an empty folder part.
  int slash = std::max(programPath.ReverseFind(u'/'), programPath.ReverseFind(u'\\'));
  WString candidate;
  if (baseName) {
    candidate = programPath.Left(slash + 1) + *baseName + u"." + (IsEnglish(code) ? WString(u"dll") : code);
  } else {
    if (IsEnglish(code)) return false;
    int dot = programPath.ReverseFind(u'.');
    // A dot counts as the start of the extension only after the last separator:
    // "/apps/v1.2/viewer" keeps its whole path and gives "/apps/v1.2/viewerRes.DEU" for the code
    // DEU.
    WString stem = dot > slash ? programPath.Left(dot) : programPath;
    candidate = stem + u"Res." + code;
  }
  if (!PathExists(candidate.str()) || IsExistingFolder(candidate.str())) return false;
  // The file's own name (names are matched without regard to case).
  NativePath native = ResolvePath(candidate.str());
  if (!native.ok) return false;
  path = WString::FromUtf8(native.path);
  return true;
}

bool FindLanguageResourceDll(const WString& company, const WString& product, WString& path, const WString* baseName,
                             const WString* programPath) {
  bool ok = false;
  WString code = ReadCode(company, product, &ok);
  if (!ok) return false;
  if (code.IsEmpty()) code = WString(u"ENG");
  return FindLanguageResourceFor(programPath ? *programPath : RunningProgramPath(), code, path, baseName);
}

namespace {

// A decimal number of at most `digits` digits no larger than `max`.
bool ParseId(std::string_view text, size_t digits, uint64_t max, uint32_t* id) {
  // The digit limit also keeps the sum below from overflowing: ten digits reach at most
  // 9999999999, which fits easily in 64 bits before the comparison with the maximum.
  if (text.empty() || text.size() > digits) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  *id = uint32_t(v);
  return true;
}

}  // namespace

// Entries are added to what the pack already holds, and a repeated id replaces the earlier text.
bool ParseLanguagePack(std::string_view bytes, LanguagePack* pack) {
  if (!IsValidUtf8(bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    // Set before the line is examined, so that each "continue" below moves on to the next line.
    // After a last line without LF it lies past the end, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, tab);
    const size_t dot = key.find('.');
    uint32_t id = 0, control = 0;
    // The dot decides the kind of entry: "120" is string 120, while "120.5" is control 5 of dialog
    // 120.
    if (dot == std::string_view::npos) {
      if (!ParseId(key, 10, 0xFFFFFFFFu, &id)) continue;
    } else if (!ParseId(key.substr(0, dot), 5, 0xFFFF, &id) || !ParseId(key.substr(dot + 1), 5, 0xFFFF, &control)) {
      continue;
    }
    std::string text;
    std::string_view raw = line.substr(tab + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\\' && i + 1 < raw.size()) {
        char e = raw[++i];
        // A character with no special meaning stands for itself, which covers the escaped
        // backslash and quote. A single backslash at the very end of the line is kept as text.
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        text += c;
      }
    }
    if (dot == std::string_view::npos) pack->strings[id] = WString::FromUtf8(text);
    else pack->dialogTexts[{id, control}] = WString::FromUtf8(text);
  }
  return true;
}

bool ReadLanguagePack(const WString& path, LanguagePack* pack) {
  constexpr size_t kLimit = size_t(4) << 20;
  std::FILE* f = OpenRegularFileStream(path.ToUtf8());
  if (!f) return false;
  // One byte more than the limit is requested, so a full buffer reveals a file that is too large,
  // without asking for its size.
  std::string bytes(kLimit + 1, '\0');
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || got > kLimit) return false;
  bytes.resize(got);
  return ParseLanguagePack(bytes, pack);
}
