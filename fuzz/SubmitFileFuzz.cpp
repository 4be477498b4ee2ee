// libFuzzer harness for the reader of stored submissions: the bytes are
// taken as a deciphered file (UTF-16LE or UTF-8), or deciphered first; the
// header is read and the body turned into form fields for every type. The
// body is always the tail of the text; the form data is plain ASCII.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "common/Crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool enciphered = in.ConsumeBool();
  const int type = in.ConsumeIntegralInRange(0, 7);
  std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
  if (enciphered) {
    CCrypto crypto;
    std::vector<BYTE> plain;
    if (!crypto.DecryptWhole(bytes.data(), bytes.size(), plain)) return 0;
    bytes.assign(plain.begin(), plain.end());
  }
  const std::u16string text =
      DecodeStoredText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), u"<submitto>");
  WString target, body;
  int submitType = 0;
  ParseSubmitHeader(text, target, submitType, body);
  if (body.GetLength() > int(text.size())) __builtin_trap();
  if (!body.IsEmpty() && !std::u16string_view(text).ends_with(body.view())) __builtin_trap();
  WString form;
  ResultsToFormFields(body.view(), form, type);
  for (char16_t c : form.view())
    if (c < 0x21 || c > 0x7E) __builtin_trap();
  return 0;
}
