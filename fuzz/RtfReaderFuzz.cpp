// libFuzzer harness for the RTF reader: any input reads without a fault, and
// what the writer makes of the result reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  RichDocument doc = RtfReader::Read(input);
  (void)doc.GetPlainText();
  RichDocument again = RtfReader::Read(RtfWriter::Write(doc));
  if (!(again == doc)) __builtin_trap();
  return 0;
}
