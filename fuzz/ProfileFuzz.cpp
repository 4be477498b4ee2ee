// libFuzzer harness for the profile reader (the saved state of titles lives
// there): any file is read without fault, the saved-state values read from
// it are plain strings, and a value written afterwards reads back unchanged
// from a fresh reader of the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "platform/sys/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("profile.ini", data, size);
  Profile profile(path);
  const char16_t* section = u"SaveState-course.qzt(Intro)";
  profile.GetString(section, u"VarVisits-Value");
  profile.GetInt(section, u"Page", -1);
  profile.GetString(section, u"Quest131-Time", u"0");
  // Any text of the input (surrogates left out) as a value.
  std::u16string value;
  for (size_t i = 0; i < size && value.size() < 256; ++i) {
    const char16_t c = char16_t(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
    if (c < 0xD800 || c > 0xDFFF) value += c;
  }
  if (!profile.WriteString(section, u"VarFuzz-Value", value)) return 0;
  Profile again(path);
  if (again.GetString(section, u"VarFuzz-Value") != WString(value)) __builtin_trap();
  return 0;
}
