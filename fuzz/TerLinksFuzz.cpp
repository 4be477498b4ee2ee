// libFuzzer harness for hyperlink codes: any text is read as a link code, and
// as RTF whose HYPERLINK codes are rewritten (every other one replaced by a
// text of the input's length, the others kept).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext/TerLinks.h"
#include "platform/text/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)ParseLinkCode(Utf8ToUtf16(input));
  std::string rtf = input;
  int n = 0;
  bool sawReference = false;
  RewriteHyperlinkCodes(
      rtf,
      [&](std::string_view code) -> std::optional<std::string> {
        (void)ParseLinkCode(Utf8ToUtf16(code));
        if (n++ % 2) return std::nullopt;
        return std::string(code.size() % 7, 'u') + "\"";
      },
      &sawReference);
  return 0;
}
