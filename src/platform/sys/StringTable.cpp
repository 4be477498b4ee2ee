/*
 * Looks texts up by number and lets a language pack replace them. LoadResString asks the pack
 * first and turns to the compiled-in table when the pack has no entry. The pack's strings and
 * dialog texts sit in one process-wide LanguageTexts behind one mutex; each set is replaced as a
 * whole and its texts are handed out as copies. The compiled-in index is built once and then only
 * read.
 */
#include "platform/sys/StringTable.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace vendule::sys {

const char16_t* FindString(uint32_t id) {
  // Built once, on the first call, even when threads race for it; emplace keeps the first entry if
  // an id occurs twice.
  static const std::unordered_map<uint32_t, const char16_t*> index = [] {
    std::unordered_map<uint32_t, const char16_t*> m;
    for (unsigned i = 0; i < kStringTableSize; ++i) m.emplace(kStringTable[i].id, kStringTable[i].text);
    return m;
  }();
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

// For "%-5.2lf%%" this gives "%-5.2lf" alone: flags, width, precision and length are passed over
// in turn, then "%%" is skipped.
std::vector<std::u16string> FormatSpecifiers(std::u16string_view text) {
  std::vector<std::u16string> specs;
  auto is = [&](size_t i, std::u16string_view set) { return i < text.size() && set.find(text[i]) != set.npos; };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    const size_t start = i++;
    if (i < text.size() && text[i] == u'%') continue;
    while (is(i, u"-+ #0")) ++i;
    while (is(i, u"0123456789*")) ++i;
    if (is(i, u".")) {
      ++i;
      while (is(i, u"0123456789*")) ++i;
    }
    // Length marks may repeat, as in "ll". Here i is at most text.size(), so substr cannot throw.
    for (;;) {
      if (is(i, u"lhwzjt")) ++i;
      else if (text.substr(i, 3) == u"I64" || text.substr(i, 3) == u"I32") i += 3;
      else break;
    }
    // The conversion letter ends it; a text that ends first keeps the rest.
    specs.emplace_back(text.substr(start, std::min(i + 1, text.size()) - start));
  }
  return specs;
}

namespace {

struct LanguageTexts {
  std::mutex mutex;
  std::unordered_map<uint32_t, WString> strings;
  std::map<std::pair<uint32_t, uint32_t>, WString> dialogTexts;
};

LanguageTexts& Language() {
  static LanguageTexts texts;
  return texts;
}

}  // namespace

std::vector<uint32_t> SetLanguageStrings(const std::map<uint32_t, WString>& texts,
                                         const std::function<const char16_t*(uint32_t)>& builtIn) {
  std::unordered_map<uint32_t, WString> taken;
  std::vector<uint32_t> refused;
  for (const auto& [id, text] : texts) {
    // The mutex is not held yet, so builtIn may itself look up language strings without a
    // deadlock.
    const char16_t* own = builtIn ? builtIn(id) : nullptr;
    // The lists must match in order and spelling: "%d %s" is refused for "%s %d", since the
    // caller's arguments would be misread. An id without a built-in text passes only when its new
    // text has no conversions.
    if (FormatSpecifiers(text.view()) == FormatSpecifiers(own ? own : u"")) taken.emplace(id, text);
    else refused.push_back(id);
  }
  LanguageTexts& l = Language();
  std::lock_guard lock(l.mutex);
  l.strings = std::move(taken);
  return refused;
}

std::optional<WString> FindLanguageString(uint32_t id) {
  LanguageTexts& l = Language();
  std::lock_guard lock(l.mutex);
  auto it = l.strings.find(id);
  if (it == l.strings.end()) return std::nullopt;
  return it->second;
}

void SetLanguageDialogTexts(const std::map<std::pair<uint32_t, uint32_t>, WString>& texts) {
  LanguageTexts& l = Language();
  std::lock_guard lock(l.mutex);
  l.dialogTexts = texts;
}

std::optional<WString> FindLanguageDialogText(uint32_t dialog, uint32_t control) {
  LanguageTexts& l = Language();
  std::lock_guard lock(l.mutex);
  auto it = l.dialogTexts.find({dialog, control});
  if (it == l.dialogTexts.end()) return std::nullopt;
  return it->second;
}

void ClearLanguageStrings() {
  LanguageTexts& l = Language();
  std::lock_guard lock(l.mutex);
  l.strings.clear();
  l.dialogTexts.clear();
}

}  // namespace vendule::sys

WString LoadResString(uint32_t id) {
  if (std::optional<WString> pack = vendule::sys::FindLanguageString(id)) return *pack;
  const char16_t* t = vendule::sys::FindString(id);
  return WString(t ? t : u"String Resource Not Found");
}

WString LoadResString2(uint32_t id) { return LoadResString(id); }
