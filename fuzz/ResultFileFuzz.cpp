// libFuzzer harness for the reader of a disconnected run's results file:
// the bytes are taken as the deciphered file and turned into the
// learning-management requests. Every request has an address and a body;
// bodies are plain ASCII. The small decoders run on the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actions/LmsData.h"
#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = DecodeStoredText(std::string_view(reinterpret_cast<const char*>(data), size), u"<?xml");
  WStringArray addresses, bodies;
  FormatLmsData(text, addresses, bodies);
  if (addresses.size() != bodies.size()) __builtin_trap();
  for (const WString& b : bodies)
    for (char16_t c : b.view())
      if (c < 0x21 || c > 0x7E) __builtin_trap();
  WString out;
  XmlEntityDecode(text, out);
  if (out.GetLength() > int(text.size())) __builtin_trap();
  UrlDecode(text, out);
  if (out.GetLength() > int(text.size())) __builtin_trap();
  return 0;
}
