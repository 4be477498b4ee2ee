// Code points in UTF-16 text: surrogate tests, the code point at a position,
// and one code point written out in UTF-16 or UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

struct CodePoint {
  char32_t value;  // an unpaired surrogate is itself
  size_t units;    // 1, or 2 for a pair
};

// The code point that starts at s[i] (i < s.size()). An unpaired surrogate
// comes back as itself, one unit long (IsSurrogate(value)); each caller
// decides what becomes of it.
constexpr CodePoint CodePointAt(std::u16string_view s, size_t i) {
  const char32_t c = s[i];
  if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]))
    return {0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00), 2};
  return {c, 1};
}

// `c` (at most U+10FFFF) in UTF-16: a pair above U+FFFF.
inline void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

// `c` (at most U+10FFFF) in UTF-8; a surrogate gets its three-byte form, so
// callers replace lone ones first.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}
