// libFuzzer harness for the title container reader: any program file is
// read without fault; every entry handed out holds exactly its stored bytes,
// all of them within the file; inflating never exceeds the entry's size;
// names that pass the checks hold no separator, no ".." and no NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "shell/TitleContainer.h"

namespace {

bool Clean(const WString& level) {
  if (level == u"." || level == u"..") return false;
  for (int i = 0; i < level.GetLength(); ++i) {
    const char16_t c = level.GetAt(i);
    if (c == u'/' || c == u'\\' || c == 0 || c == u':') return false;
  }
  return !level.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks where the search starts.
  const uint32_t offset = size ? data[0] % 64 : 0;
  const std::string path = fuzz::WriteScratchFile("program", data, size);
  WString name;
  std::string error;
  size_t total = 0;
  ReadTitleContainer(
      path, offset, &name,
      [&](CFileEntry& entry) {
        if (entry.data.size() != entry.storedSize) __builtin_trap();
        total += entry.data.size();
        if (total > size) __builtin_trap();
        std::vector<uint8_t> inflated;
        if (InflateEntry(entry, &inflated) && inflated.size() != entry.uncompressedSize) __builtin_trap();
        if (IsSafeEntryName(entry.name) && !Clean(entry.name)) __builtin_trap();
        std::vector<WString> levels;
        if (SplitEntryFolder(entry.subFolder, &levels))
          for (const WString& level : levels)
            if (!Clean(level)) __builtin_trap();
        return true;
      },
      &error);
  if (size_t(name.GetLength()) * 2 > size) __builtin_trap();
  return 0;
}
