// The program's text type: UTF-16 text over std::u16string with the
// operations the title model, objects and windows use. Indexes and lengths are
// in UTF-16 code units, as the title files count them.
#pragma once
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/Types.h"

class WString;

// One argument of WString::Format. Built implicitly from the usual types so
// that Format is type-safe; %s takes wide text, %S narrow (UTF-8) text.
class FormatArg {
 public:
  enum class Kind { Int, UInt, Double, Wide, Narrow, Pointer };
  FormatArg(int v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(unsigned v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(short v) : kind_(Kind::Int), i_(v) {}
  FormatArg(unsigned short v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(char16_t v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(char v) : kind_(Kind::Int), i_(v) {}
  FormatArg(signed char v) : kind_(Kind::Int), i_(v) {}
  FormatArg(unsigned char v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(bool v) : kind_(Kind::Int), i_(v) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(float v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char16_t* v) : kind_(Kind::Wide), w_(v ? v : u"(null)") {}
  FormatArg(const std::u16string& v) : kind_(Kind::Wide), w_(v) {}
  FormatArg(const WString& v);
  FormatArg(const char* v) : kind_(Kind::Narrow), n_(v ? v : "(null)") {}
  FormatArg(const std::string& v) : kind_(Kind::Narrow), n_(v) {}
  FormatArg(const void* v) : kind_(Kind::Pointer), u_(reinterpret_cast<uintptr_t>(v)) {}

  Kind kind() const { return kind_; }
  int64_t AsInt() const;
  uint64_t AsUInt() const { return kind_ == Kind::Int ? uint64_t(i_) : kind_ == Kind::Double ? uint64_t(d_) : u_; }
  double AsDouble() const;
  std::u16string_view wide() const { return w_; }
  std::string_view narrow() const { return n_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::u16string_view w_;
  std::string_view n_;
};

// Case folding of the ASCII letters only, for names and extensions that the
// formats define in ASCII (file extensions, parameter names, keywords).
constexpr char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
constexpr bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

class WString {
 public:
  WString() = default;
  WString(const char16_t* s) : s_(s ? s : u"") {}
  WString(const char16_t* s, size_t n) : s_(s, n) {}
  WString(std::u16string s) : s_(std::move(s)) {}
  WString(std::u16string_view s) : s_(s) {}
  WString(char16_t c, int count = 1) : s_(count > 0 ? size_t(count) : 0, c) {}

  // Conversions at the boundaries.
  static WString FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;
  // ASCII literal convenience for fixed program texts.
  static WString FromAscii(std::string_view ascii);

  template <class... A>
  static WString Format(std::u16string_view fmt, const A&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatV(fmt, std::span<const FormatArg>(list, sizeof...(A)));
  }
  static WString FormatV(std::u16string_view fmt, std::span<const FormatArg> args);

  const std::u16string& str() const { return s_; }
  std::u16string& str() { return s_; }
  const char16_t* c_str() const { return s_.c_str(); }
  operator std::u16string_view() const { return s_; }
  std::u16string_view view() const { return s_; }

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char16_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[size_t(i)] : 0; }
  void SetAt(int i, char16_t c) {
    if (i >= 0 && i < GetLength()) s_[size_t(i)] = c;
  }
  char16_t operator[](int i) const { return GetAt(i); }

  WString& operator+=(const WString& o) {
    s_ += o.s_;
    return *this;
  }
  WString& operator+=(const char16_t* o) {
    if (o) s_ += o;
    return *this;
  }
  WString& operator+=(char16_t c) {
    s_ += c;
    return *this;
  }
  friend WString operator+(WString a, const WString& b) {
    a += b;
    return a;
  }
  friend WString operator+(WString a, const char16_t* b) {
    a += b;
    return a;
  }
  friend WString operator+(const char16_t* a, const WString& b) { return WString(a) + b; }
  friend WString operator+(WString a, char16_t c) {
    a += c;
    return a;
  }

  friend bool operator==(const WString& a, const WString& b) { return a.s_ == b.s_; }
  friend bool operator==(const WString& a, const char16_t* b) { return a.s_ == (b ? b : u""); }
  friend std::strong_ordering operator<=>(const WString& a, const WString& b) { return a.s_ <=> b.s_; }

  // Ordinal compare (<0, 0, >0) and compare without regard to case.
  int Compare(std::u16string_view o) const;
  int CompareNoCase(std::u16string_view o) const;
  bool EqualsNoCase(std::u16string_view o) const { return CompareNoCase(o) == 0; }

  // Searches answer -1 when nothing is found.
  int Find(char16_t c, int start = 0) const;
  int Find(std::u16string_view sub, int start = 0) const;
  int ReverseFind(char16_t c) const;

  // Substrings clamp their arguments to the text, as the framework string does.
  WString Mid(int first) const;
  WString Mid(int first, int count) const;
  WString Left(int count) const;
  WString Right(int count) const;

  // Replaces every non-overlapping occurrence; answers how many.
  int Replace(std::u16string_view from, std::u16string_view to);
  int Replace(char16_t from, char16_t to);
  int Remove(char16_t c);
  int Insert(int index, std::u16string_view text);

  WString& Trim();
  WString& TrimLeft();
  WString& TrimRight();
  WString& Trim(std::u16string_view chars);
  WString& TrimLeft(std::u16string_view chars);
  WString& TrimRight(std::u16string_view chars);
  WString& MakeLower();

  // Next token separated by any of `delims`, starting at `pos`; pos becomes -1
  // at the end.
  WString Tokenize(std::u16string_view delims, int& pos) const;

 private:
  std::u16string s_;
};

inline FormatArg::FormatArg(const WString& v) : kind_(Kind::Wide), w_(v.view()) {}

// Case mapping of one UTF-16 unit (the BMP, locale-independent).
char16_t ToLowerChar(char16_t c);
char16_t ToUpperChar(char16_t c);
bool IsSpaceChar(char16_t c);

struct WStringHash {
  size_t operator()(const WString& s) const { return std::hash<std::u16string>()(s.str()); }
};

using WStringArray = std::vector<WString>;
