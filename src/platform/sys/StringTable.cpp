#include "platform/sys/StringTable.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace vendule::sys {

const char16_t* FindString(uint32_t id) {
  static const std::unordered_map<uint32_t, const char16_t*> index = [] {
    std::unordered_map<uint32_t, const char16_t*> m;
    for (unsigned i = 0; i < kStringTableSize; ++i) m.emplace(kStringTable[i].id, kStringTable[i].text);
    return m;
  }();
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace vendule::sys

WString LoadResString(uint32_t id) {
  const char16_t* t = vendule::sys::FindString(id);
  return WString(t ? t : u"String Resource Not Found");
}

WString LoadResString2(uint32_t id) { return LoadResString(id); }
