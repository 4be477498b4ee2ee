// libFuzzer harness for cipher.conf: any text is either refused as a whole
// (the settings stay as they were) or gives a key of eight ASCII letters,
// and the settings it gives read the same when written out again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/Crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CipherSettings base = BuiltInCipherSettings();
  CipherSettings out = base;
  if (!ParseCipherSettings(text, base, out)) {
    if (!(out == base)) __builtin_trap();
    return 0;
  }
  if (out.defaultKey.size() != 8) __builtin_trap();
  for (char c : out.defaultKey)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) __builtin_trap();
  char again[64];
  std::snprintf(again, sizeof again, "key=%s\nfiller=0x%02X\nxorstep=0x%02X\n", out.defaultKey.c_str(),
                unsigned(out.filler), unsigned(out.xorStep));
  CipherSettings reread;
  if (!ParseCipherSettings(again, base, reread) || !(reread == out)) __builtin_trap();
  return 0;
}
