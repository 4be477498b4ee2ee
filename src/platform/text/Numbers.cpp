/*
 * Parses numbers from the start of a text and ignores what follows them. Signed integers clamp to
 * the range of their type and hexadecimal ones wrap, while ParseDouble leaves the work to
 * strtod_l. Without digits the result is 0.
 */
#include "platform/text/Numbers.h"

#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/text/WString.h"

namespace {
template <class View>
size_t SkipSpace(View t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= 9 && t[i] <= 13))) ++i;
  return i;
}

template <class T, class View>
T ParseSigned(View t) {
  size_t i = SkipSpace(t);
  bool neg = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
  // Accumulate as a negative number so that the minimum fits.
  const T lim = std::numeric_limits<T>::min();
  T v = 0;
  // No nine digits overflow: they need no checks.
  for (const size_t unchecked = std::min(t.size(), i + 9); i < unchecked && t[i] >= u'0' && t[i] <= u'9'; ++i)
    v = T(v * 10 - (int(t[i]) - '0'));
  bool overflow = false;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    int d = int(t[i]) - '0';
    if (overflow) continue;
    // Tests before multiplying, so v never overflows. For int32_t and v = -214748364, digit 8
    // still fits and gives the minimum; digit 9 makes the bound -214748363 and counts as overflow.
    if (v < (lim + d) / 10) {
      overflow = true;
      continue;
    }
    v = T(v * 10 - d);
  }
  if (overflow) return neg ? lim : std::numeric_limits<T>::max();
  if (neg) return v;
  // The minimum has no positive counterpart, so "2147483648" clamps to 2147483647.
  if (v == lim) return std::numeric_limits<T>::max();
  return T(-v);
}
}  // namespace

int32_t ParseInt32(std::u16string_view text) { return ParseSigned<int32_t>(text); }
int32_t ParseInt32(std::string_view text) { return ParseSigned<int32_t>(text); }
int64_t ParseInt64(std::u16string_view text) { return ParseSigned<int64_t>(text); }

uint32_t ParseHex32(std::u16string_view t, bool* ok) {
  size_t i = SkipSpace(t);
  // The prefix is skipped only when a hex digit follows; "0xg" otherwise reads as the number 0 and
  // ends at the "x".
  if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X') && i + 2 < t.size() &&
      std::u16string_view(u"0123456789abcdefABCDEF").find(t[i + 2]) != std::u16string_view::npos)
    i += 2;
  uint32_t v = 0;
  bool any = false;
  for (; i < t.size(); ++i) {
    char16_t c = t[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    // Unsigned arithmetic keeps the last eight digits: "123456789" gives 0x23456789.
    v = v * 16 + uint32_t(d);
    any = true;
  }
  if (ok) *ok = any;
  return v;
}

double ParseDouble(std::u16string_view text, size_t* end) {
  // A fixed "C" locale keeps "." as the decimal point whatever locale the process uses.
  static locale_t cloc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) narrow += c < 0x80 ? char(c) : '\x01';
  char* e = nullptr;
  double v = strtod_l(narrow.c_str(), &e, cloc);
  if (end) *end = size_t(e - narrow.c_str());
  return v;
}
