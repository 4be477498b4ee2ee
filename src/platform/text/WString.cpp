/*
 * Implements formatting, case mapping, searching and editing over one owned UTF-16 string.
 * Formatting walks the format text once, takes typed arguments in order and sends numbers through
 * snprintf under the C locale before widening the ASCII result. Searches and substrings take int
 * positions, so they are clamped or rejected before they become size_t. Default trimming and
 * comparison without case rest on the per-unit character functions near the middle.
 */
#include "platform/text/WString.h"

#include <locale.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cwctype>

#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"

// Reads the member that the constructor filled for this kind. Text kinds leave u_ at 0 and so give
// 0; a pointer gives its address bits.
int64_t FormatArg::AsInt() const {
  switch (kind_) {
    case Kind::Int:
      return i_;
    case Kind::Double:
      return int64_t(d_);
    default:
      return int64_t(u_);
  }
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::Double:
      return d_;
    case Kind::Int:
      return double(i_);
    default:
      return double(u_);
  }
}

WString WString::FromUtf8(std::string_view utf8) { return WString(Utf8ToUtf16(utf8)); }
std::string WString::ToUtf8() const { return Utf16ToUtf8(s_); }

WString WString::FromAscii(std::string_view ascii) {
  std::u16string s;
  s.reserve(ascii.size());
  // The cast through unsigned char stops a byte such as 0xE9 from sign-extending to 0xFFE9 where
  // char is signed.
  for (char c : ascii) s += char16_t(static_cast<unsigned char>(c));
  return WString(std::move(s));
}

namespace {

// The width is a minimum: a longer body is appended whole, and so is one with width -1 (none
// given), because pad is then not positive. "ab" in width 5 gets three blanks.
void Pad(std::u16string& out, std::u16string_view body, int width, bool left) {
  int pad = width - int(body.size());
  if (!left && pad > 0) out.append(size_t(pad), u' ');
  out += body;
  if (left && pad > 0) out.append(size_t(pad), u' ');
}

void AppendAscii(std::u16string& out, const char* s) {
  while (*s) out += char16_t(static_cast<unsigned char>(*s++));
}

// Widths and precisions past this are taken as this: a format cannot make
// the formatter allocate without bound.
constexpr int kMaxFieldWidth = 4096;

// Reads decimal digits at `i` into `value`, saturating at kMaxFieldWidth.
int ReadFieldNumber(std::u16string_view fmt, size_t& i, int value) {
  while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
    // Clamping at each digit keeps the product small: at most 4096 * 10 + 9, so int cannot
    // overflow. "99999" runs 9, 99, 999, 4096, 4096.
    value = std::min(kMaxFieldWidth, value * 10 + (fmt[i] - u'0'));
    ++i;
  }
  return value;
}

// Negative values survive, down to -4096, because the caller reads a negative width as left
// alignment and a negative precision as none.
int ClampField(int64_t value) { return int(std::clamp<int64_t>(value, -kMaxFieldWidth, kMaxFieldWidth)); }

// One printf conversion of a number, in the C locale whatever the process
// locale is, in a buffer as large as the result.
template <class T>
void AppendNumber(std::u16string& out, const std::string& spec, T value) {
  // Created once per value type and kept for the life of the process. uselocale switches the
  // calling thread only, so other threads keep their locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  const locale_t previous = cLocale ? uselocale(cLocale) : (locale_t)0;
  char small[128];
  const int n = snprintf(small, sizeof small, spec.c_str(), value);
  // snprintf returns the length the whole result needs, without the terminator. At 128 or more the
  // small buffer holds a cut text, so the number is printed again in a buffer of n + 1; "%f" of
  // 1e300 needs 308 characters.
  if (n >= int(sizeof small)) {
    std::string big(size_t(n) + 1, '\0');
    snprintf(big.data(), big.size(), spec.c_str(), value);
    AppendAscii(out, big.c_str());
  } else if (n > 0) {
    AppendAscii(out, small);
  }
  // Without this the thread would stay in the C locale after formatting.
  if (cLocale) uselocale(previous);
}

}  // namespace

// Windows printf meaning: %s and %c take wide text, %S and %C narrow text;
// %d, %i, %u, %x, %X, %o and %c are 32 bits unless "ll" or "I64" is given.
WString WString::FormatV(std::u16string_view fmt, std::span<const FormatArg> args) {
  std::u16string out;
  size_t next = 0;
  // When the arguments run out this gives null instead of reading past the span; the conversions
  // then use 0 or empty text.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (size_t i = 0; i < fmt.size(); ++i) {
    char16_t c = fmt[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    // Kept so that an incomplete or unknown conversion can be copied out as written, from its
    // percent sign.
    size_t start = i;
    if (++i >= fmt.size()) {
      out += u'%';
      break;
    }
    if (fmt[i] == u'%') {
      out += u'%';
      continue;
    }
    std::string flags;
    while (i < fmt.size() && (fmt[i] == u'-' || fmt[i] == u'+' || fmt[i] == u' ' || fmt[i] == u'#' || fmt[i] == u'0'))
      flags += char(fmt[i++]);
    int width = -1;
    if (i < fmt.size() && fmt[i] == u'*') {
      const FormatArg* a = take();
      width = a ? ClampField(a->AsInt()) : 0;
      // As in printf, a negative "*" width means left alignment: -8 becomes the flag '-' and width
      // 8. The width argument is taken before the precision and the value, which fixes the
      // argument order.
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++i;
    } else {
      if (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') width = ReadFieldNumber(fmt, i, 0);
    }
    int prec = -1;
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      // A dot without digits means precision 0, so "%.s" writes no text, while -1 means no
      // precision was given.
      prec = 0;
      if (i < fmt.size() && fmt[i] == u'*') {
        const FormatArg* a = take();
        prec = a ? ClampField(a->AsInt()) : 0;
        if (prec < 0) prec = -1;  // as if none was given
        ++i;
      } else {
        prec = ReadFieldNumber(fmt, i, 0);
      }
    }
    // The modifiers are collected here and applied per conversion. A single "l" leaves integers at
    // 32 bits and matters only to text and characters; "I32" is skipped without effect.
    bool wide64 = false, narrowFlag = false, wideFlag = false;
    while (i < fmt.size()) {
      char16_t m = fmt[i];
      if (m == u'l') {
        if (i + 1 < fmt.size() && fmt[i + 1] == u'l') {
          wide64 = true;
          ++i;
        } else {
          wideFlag = true;
        }
        ++i;
      } else if (m == u'h') {
        narrowFlag = true;
        ++i;
      } else if (m == u'w') {
        wideFlag = true;
        ++i;
      } else if (m == u'I' && i + 2 < fmt.size() && fmt[i + 1] == u'6' && fmt[i + 2] == u'4') {
        wide64 = true;
        i += 3;
      } else if (m == u'I' && i + 2 < fmt.size() && fmt[i + 1] == u'3' && fmt[i + 2] == u'2') {
        i += 3;
      } else if (m == u'z' || m == u'j' || m == u't') {
        wide64 = true;
        ++i;
      } else {
        break;
      }
    }
    // The format ended before a conversion letter, so the piece is copied unchanged: "5%-3" stays
    // "5%-3".
    if (i >= fmt.size()) {
      out.append(fmt.substr(start));
      break;
    }
    char16_t conv = fmt[i];
    bool left = flags.find('-') != std::string::npos;
    const FormatArg* a = nullptr;
    // The flags, width and precision as a narrow printf specification.
    auto narrowSpec = [&] {
      std::string spec = "%" + flags;
      if (width >= 0) spec += std::to_string(width);
      if (prec >= 0) spec += "." + std::to_string(prec);
      return spec;
    };
    switch (conv) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        a = take();
        std::string spec = narrowSpec();
        if (conv == u'd' || conv == u'i') {
          int64_t v = a ? a->AsInt() : 0;
          // Keeps the low 32 bits and reads them as signed, so 0x1FFFFFFFF prints as -1. An "h"
          // then cuts to 16 bits: 65537 prints as 1.
          if (!wide64) v = int32_t(uint32_t(uint64_t(v)));
          if (narrowFlag) v = int16_t(uint16_t(uint64_t(v)));
          // The value is passed as long long whatever the modifiers were, so the specification has
          // to say "ll" to match it.
          spec += "lld";
          AppendNumber(out, spec, static_cast<long long>(v));
        } else {
          uint64_t v = a ? a->AsUInt() : 0;
          // An int argument of -1 arrives as 64 set bits; the cut makes "%x" print ffffffff rather
          // than sixteen digits.
          if (!wide64) v = uint32_t(v);
          if (narrowFlag) v = uint16_t(v);
          spec += "ll";
          spec += char(conv);
          AppendNumber(out, spec, static_cast<unsigned long long>(v));
        }
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        a = take();
        // AsDouble converts integer arguments, so an int given to "%f" prints its value instead of
        // being read as the wrong type.
        AppendNumber(out, narrowSpec() + char(conv), a ? a->AsDouble() : 0.0);
        break;
      }
      case u'c':
      case u'C': {
        a = take();
        char16_t ch = a ? char16_t(a->AsUInt()) : 0;
        bool narrowChar = (conv == u'C' && !wideFlag) || narrowFlag;
        if (narrowChar) ch = char16_t(uint8_t(ch));
        // A zero character still becomes one unit of output, since the body is built by count and
        // not as a terminated string.
        std::u16string body(1, ch);
        Pad(out, body, width, left);
        break;
      }
      case u's':
      case u'S': {
        a = take();
        bool narrowText = (conv == u'S' && !wideFlag) || narrowFlag;
        // Stays empty when the argument is missing; an argument that is not text prints "(null)".
        // Narrow text is converted before the cut below, so the precision counts UTF-16 units and
        // not bytes.
        std::u16string body;
        if (a && a->kind() == FormatArg::Kind::Narrow) {
          body = Utf8ToUtf16(a->narrow());
        } else if (a && a->kind() == FormatArg::Kind::Wide) {
          body = std::u16string(a->wide());
        } else if (a) {
          body = u"(null)";
        }
        (void)narrowText;  // the argument's own type decides how it is read
        if (prec >= 0 && size_t(prec) < body.size()) body.resize(size_t(prec));
        Pad(out, body, width, left);
        break;
      }
      case u'p': {
        a = take();
        char buf[32];
        snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a ? a->AsUInt() : 0));
        AppendAscii(out, buf);
        break;
      }
      default:
        // The unknown letter is copied with everything since the percent sign, and no value
        // argument is used up for it.
        out.append(fmt.substr(start, i - start + 1));
        break;
    }
  }
  return WString(std::move(out));
}

namespace {
// Built on first use, trying two spellings of the locale name. If neither exists the result is
// null, and the case functions return non-ASCII characters unchanged.
locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", (locale_t)0);
    return l;
  }();
  return loc;
}
}  // namespace

// ASCII is answered without the locale. A surrogate is half of a character and has no case alone,
// so letters above U+FFFF keep theirs.
char16_t ToLowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (IsSurrogate(c)) return c;
  locale_t l = Utf8Locale();
  wint_t r = l ? towlower_l(wint_t(c), l) : wint_t(c);
  // A mapping above U+FFFF would not fit in one unit, so the character is then kept.
  return r <= 0xFFFF ? char16_t(r) : c;
}

// One unit in gives one unit out, so a letter whose full uppercase is longer, such as U+00DF,
// cannot expand here.
char16_t ToUpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (IsSurrogate(c)) return c;
  locale_t l = Utf8Locale();
  wint_t r = l ? towupper_l(wint_t(c), l) : wint_t(c);
  return r <= 0xFFFF ? char16_t(r) : c;
}

// A fixed list that does not depend on the locale. 9 to 13 are tab through carriage return; the
// range ending at 0x200A leaves out the zero width space U+200B.
bool IsSpaceChar(char16_t c) {
  return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Orders by code unit, not by code point: a surrogate pair sorts before U+E000 to U+FFFF.
int WString::Compare(std::u16string_view o) const {
  int r = std::u16string_view(s_).compare(o);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Compares the lowercase forms, so '_' sorts before 'A' as well as 'a'. When one text is a prefix
// of the other the shorter comes first: "ab" against "ABC" gives -1.
int WString::CompareNoCase(std::u16string_view o) const {
  size_t n = std::min(s_.size(), o.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = ToLowerChar(s_[i]), b = ToLowerChar(o[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (s_.size() == o.size()) return 0;
  return s_.size() < o.size() ? -1 : 1;
}

int WString::Find(char16_t c, int start) const {
  if (start < 0) start = 0;
  if (size_t(start) > s_.size()) return -1;
  size_t p = s_.find(c, size_t(start));
  return p == std::u16string::npos ? -1 : int(p);
}

int WString::Find(std::u16string_view sub, int start) const {
  if (start < 0) start = 0;
  // A start equal to the length is allowed: empty text is found in "abc" at 3, while start 4 gives
  // -1.
  if (size_t(start) > s_.size()) return -1;
  size_t p = s_.find(sub, size_t(start));
  return p == std::u16string::npos ? -1 : int(p);
}

int WString::ReverseFind(char16_t c) const {
  size_t p = s_.rfind(c);
  return p == std::u16string::npos ? -1 : int(p);
}

WString WString::Mid(int first) const { return Mid(first, GetLength()); }

WString WString::Mid(int first, int count) const {
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcd" gives "abc".
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first >= GetLength()) return WString();
  // Comparing with the remaining length avoids first + count, which could overflow for a very
  // large count.
  if (count > GetLength() - first) count = GetLength() - first;
  return WString(s_.substr(size_t(first), size_t(count)));
}

WString WString::Left(int count) const { return Mid(0, count); }

WString WString::Right(int count) const {
  if (count < 0) count = 0;
  if (count >= GetLength()) return *this;
  return WString(s_.substr(s_.size() - size_t(count)));
}

int WString::Replace(std::u16string_view from, std::u16string_view to) {
  // An empty search text would match without moving pos forward, and the loop would never end.
  if (from.empty()) return 0;
  int n = 0;
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t p = s_.find(from, pos);
    if (p == std::u16string::npos) break;
    out.append(s_, pos, p - pos);
    out += to;
    // Continues behind the match in the old text, so inserted text is not searched again: "aa" to
    // "b" turns "aaa" into "ba".
    pos = p + from.size();
    ++n;
  }
  if (n) {
    out.append(s_, pos, std::u16string::npos);
    s_ = std::move(out);
  }
  return n;
}

int WString::Replace(char16_t from, char16_t to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}

int WString::Remove(char16_t c) {
  size_t before = s_.size();
  std::erase(s_, c);
  return int(before - s_.size());
}

int WString::Insert(int index, std::u16string_view text) {
  // Out-of-range positions are clamped: a negative index puts the text in front, one past the end
  // appends it.
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  s_.insert(size_t(index), text);
  return GetLength();
}

WString& WString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsSpaceChar(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

WString& WString::TrimRight() {
  size_t n = s_.size();
  while (n > 0 && IsSpaceChar(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

// The right end goes first, so the left erase has fewer units to move.
WString& WString::Trim() { return TrimRight().TrimLeft(); }

WString& WString::TrimLeft(std::u16string_view chars) {
  size_t p = s_.find_first_not_of(chars);
  // npos means that every unit is in the set, or that the text is empty, so all of it goes.
  s_.erase(0, p == std::u16string::npos ? s_.size() : p);
  return *this;
}

WString& WString::TrimRight(std::u16string_view chars) {
  size_t p = s_.find_last_not_of(chars);
  s_.resize(p == std::u16string::npos ? 0 : p + 1);
  return *this;
}

WString& WString::Trim(std::u16string_view chars) { return TrimRight(chars).TrimLeft(chars); }

WString& WString::MakeLower() {
  for (auto& c : s_) c = ToLowerChar(c);
  return *this;
}

// pos is the caller's cursor. For "a,,b" with "," the calls give "a" (pos 2), "b" (pos 4), then
// empty text with pos -1. Runs of delimiters are skipped, so a token is never empty and an empty
// result means the end.
WString WString::Tokenize(std::u16string_view delims, int& pos) const {
  if (pos < 0) return WString();
  size_t p = size_t(pos);
  p = s_.find_first_not_of(delims, p);
  if (p == std::u16string::npos || p >= s_.size()) {
    pos = -1;
    return WString();
  }
  size_t e = s_.find_first_of(delims, p);
  if (e == std::u16string::npos) e = s_.size();
  // Steps over one delimiter if there is one, so pos never passes the length.
  pos = int(e + (e < s_.size() ? 1 : 0));
  return WString(s_.substr(p, e - p));
}
