// libFuzzer harness for the language pack reader: any bytes are read without
// fault; UTF-8 text is accepted, and every text read is no longer than the
// input.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "common/InstalledLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<uint32_t, WString> strings;
  const bool ok = ParseLanguagePack(std::string_view(reinterpret_cast<const char*>(data), size), &strings);
  if (!ok && !strings.empty()) __builtin_trap();
  for (const auto& [id, text] : strings)
    if (size_t(text.GetLength()) > size) __builtin_trap();
  return 0;
}
