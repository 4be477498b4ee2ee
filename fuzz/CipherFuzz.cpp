// libFuzzer harness for the cipher: deciphering any buffer or file under the
// default key or a fuzzed password answers at most as many bytes as it was
// given; a file that does not decipher leaves the target as it was; what is
// enciphered deciphers to the same bytes; deciphering in place gives what
// deciphering into a new buffer gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Crypto.h"
#include "fuzz/FuzzScratch.h"

namespace {

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int mode = in.ConsumeIntegralInRange(0, 3);
  CCrypto crypto;
  if (in.ConsumeBool()) crypto.SetKey(WString::FromUtf8(in.ConsumeRandomLengthString(16)));
  const std::vector<BYTE> bytes = in.ConsumeRemainingBytes<BYTE>();
  std::vector<BYTE> out;

  switch (mode) {
    case 0: {
      if (crypto.Decrypt(bytes.data(), bytes.size(), out) && out.size() > bytes.size()) __builtin_trap();
      // In place, the same bytes as a whole stream is deciphered to.
      const bool whole = crypto.DecryptWhole(bytes.data(), bytes.size(), out);
      std::vector<BYTE> buffer = bytes;
      size_t length = buffer.size();
      if (bool(crypto.DecryptWholeInPlace(buffer.data(), length)) != whole) __builtin_trap();
      if (whole && (length != out.size() || !std::equal(out.begin(), out.end(), buffer.begin()))) __builtin_trap();
      break;
    }
    case 1: {
      const std::string source = fuzz::WriteScratchFile("enciphered", bytes.data(), bytes.size());
      const std::vector<BYTE> before = {'k', 'e', 'e', 'p'};
      const std::string target = fuzz::WriteScratchFile("plain", before.data(), before.size());
      const bool ok = crypto.DecryptFile(WString::FromUtf8(source), WString::FromUtf8(target));
      const std::vector<BYTE> after = ReadFile(target);
      if (!ok && after != before) __builtin_trap();
      if (ok && (!crypto.Decrypt(bytes.data(), bytes.size(), out) || out != after)) __builtin_trap();
      fuzz::ClearScratchFolder();
      break;
    }
    default: {
      std::vector<BYTE> enciphered;
      if (!crypto.Encrypt(bytes.data(), bytes.size(), enciphered)) {
        if (!crypto.GetKey().empty()) __builtin_trap();
        break;
      }
      if (!crypto.Decrypt(enciphered.data(), enciphered.size(), out) || out != bytes) __builtin_trap();
      break;
    }
  }
  return 0;
}
