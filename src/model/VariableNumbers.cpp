// Number kinds of variable texts and identifier names. Numbers are read in the
// C locale only, whatever locale dates are shown in.
#include <locale.h>
#include <cwctype>

#include "model/Variable.h"
#include "platform/text/Utf16.h"

int GetNumberKind(const WString& text) {
  const int n = text.GetLength();
  if (n == 0) return 0;
  int digits = 0, points = 0, exponents = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if (c == u'+' || c == u'-') {
      if (i != 0) {
        const char16_t p = text[i - 1];
        if (p != u'D' && p != u'E' && p != u'd' && p != u'e') return 0;
      }
    } else if (c == u'.') {
      ++points;
    } else if (c == u'D' || c == u'E' || c == u'd' || c == u'e') {
      ++exponents;
    } else {
      return 0;
    }
  }
  if (points > 1 || exponents > 1 || digits == 0) return 0;
  return (points || exponents || n > 9) ? 2 : 1;
}

void MakeIdentifier(WString& text) {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", (locale_t)0);
    return l;
  }();
  // Each unit is classified alone, so both halves of a surrogate pair become
  // "_".
  for (char16_t& c : text.str()) {
    bool alnum;
    if (c < 0x80) alnum = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    else alnum = !IsSurrogate(c) && loc && iswalnum_l(wint_t(c), loc);
    if (!alnum) c = u'_';
  }
}
