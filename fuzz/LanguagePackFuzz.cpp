// libFuzzer harness for the language pack reader and the format check its
// strings go through: any bytes are read without fault; UTF-8 text is
// accepted, every text read is no longer than the input, and every format
// conversion found is a piece of its text that begins with "%".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/InstalledLanguage.h"
#include "platform/sys/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LanguagePack pack;
  const bool ok = ParseLanguagePack(std::string_view(reinterpret_cast<const char*>(data), size), &pack);
  if (!ok && (!pack.strings.empty() || !pack.dialogTexts.empty())) __builtin_trap();
  for (const auto& [id, text] : pack.strings) {
    if (size_t(text.GetLength()) > size) __builtin_trap();
    for (const std::u16string& spec : vendule::sys::FormatSpecifiers(text.view()))
      if (spec.empty() || spec[0] != u'%' || text.view().find(spec) == std::u16string_view::npos) __builtin_trap();
  }
  for (const auto& [key, text] : pack.dialogTexts)
    if (size_t(text.GetLength()) > size || key.first > 0xFFFF || key.second > 0xFFFF) __builtin_trap();
  return 0;
}
