// libFuzzer harness for the byte string: a sequence of operations drawn from
// the input runs on one string; its wide text matches its bytes read as UTF-8
// (outside the ANSI operations), and
// well-formed UTF-16 text comes back unchanged through the bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/UString.h"

namespace {

bool IsWellFormed(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string WideFrom(FuzzedDataProvider& in) {
  const std::string raw = in.ConsumeRandomLengthString(64);
  std::u16string text;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) text += char16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string first = in.ConsumeRandomLengthString(256);
  CUString s(first.data(), int(first.size()));
  bool ansi = false;  // the wide text may hold the ANSI reading
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    const int op = in.ConsumeIntegralInRange(0, 15);
    if (op == 1 || op == 3) ansi = true;
    if (op == 0 || op == 15) ansi = false;
    switch (op) {
      case 0: {
        const std::u16string text = WideFrom(in);
        s.SetWide(text);
        const std::u16string kept = text.substr(0, text.find(u'\0'));
        if (IsWellFormed(kept) && CUString(s.GetBytes(), s.GetLength()).GetWide().view() != kept) __builtin_trap();
        break;
      }
      case 1:
        s.SetWideAnsi(WideFrom(in));
        break;
      case 2:
        (void)s.GetWide();
        break;
      case 3:
        (void)s.GetWideAnsi();
        break;
      case 4:
        s += in.ConsumeRandomLengthString(32).c_str();
        break;
      case 5:
        s += char(in.ConsumeIntegral<uint8_t>());
        break;
      case 6: {
        // Doubling sixteen times would make a string of megabytes that every
        // later step converts whole: the harness would time itself, not the
        // string.
        if (s.GetLength() > (1 << 16)) break;
        const CUString other = s;
        s += other;
        break;
      }
      case 7: {
        const std::string from = in.ConsumeRandomLengthString(8);
        const std::string to = in.ConsumeRandomLengthString(8);
        (void)s.Replace(from.c_str(), to.c_str());
        break;
      }
      case 8:
        (void)s.Find(in.ConsumeRandomLengthString(8).c_str(), in.ConsumeIntegral<int>());
        break;
      case 9:
        (void)s.Compare(in.ConsumeRandomLengthString(8).c_str());
        break;
      case 10:
        s = s.Left(in.ConsumeIntegral<int>());
        break;
      case 11:
        s = s.Right(in.ConsumeIntegral<int>());
        break;
      case 12:
        s = s.Mid(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
        break;
      case 13:
        s = s.MidToEnd(in.ConsumeIntegral<int>());
        break;
      case 14: {
        char* buffer = s.LockBuffer(in.ConsumeIntegralInRange(-4, 300));
        const std::string bytes = in.ConsumeRandomLengthString(16);
        for (size_t i = 0; i < bytes.size() && buffer[i]; ++i) buffer[i] = bytes[i];
        s.UnlockBuffer(in.ConsumeIntegralInRange(-2, 400));
        break;
      }
      case 15:
        s.Empty();
        break;
    }
    // The wide text is the bytes read as UTF-8 (a lone surrogate that SetWide
    // was given stays in the wide text; the bytes hold U+FFFD for it).
    if (!s.IsLocked() && !ansi) {
      const WString& wide = s.GetWide();
      if (IsWellFormed(wide.view()) && wide.view() != CUString(s.GetBytes(), s.GetLength()).GetWide().view())
        __builtin_trap();
    }
  }
  return 0;
}
