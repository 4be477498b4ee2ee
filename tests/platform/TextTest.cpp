/*
 * Tests the text layer from printf-like formatting and string operations down to code points, byte
 * order, code pages and number parsing. Most tests are tables of inputs with the expected result.
 * The encoders are also run over the whole Unicode range and compared with the system's iconv, and
 * the byte loaders with the macros of endian.h. The ANSI code page is shared by the whole process,
 * so the test that changes it sets it back.
 */
#include <endian.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "platform/text/ByteOrder.h"
#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf16.h"
#include "platform/text/WString.h"

namespace {

struct FormatCase {
  WString got;
  const char16_t* want;
};

TEST(Format, WindowsMeaning) {
  const char16_t* wide = u"w\u00e9";
  WString ws(u"obj");
  // Some results depend on the exact value. %u shows -1 as 2^32 - 1. %.0f of 2.5 is a tie and goes
  // to the even 2, while the double nearest to 2.345 lies slightly above it, so two decimals give
  // 2.35.
  const FormatCase cases[] = {
      {WString::Format(u"%d", -5), u"-5"},
      {WString::Format(u"%03d", 7), u"007"},
      {WString::Format(u"%02d:%02d:%02d", 1, 2, 3), u"01:02:03"},
      {WString::Format(u"%ld", 4294967297LL), u"1"},  // %ld is 32 bits
      {WString::Format(u"%lld", 4294967297LL), u"4294967297"},
      {WString::Format(u"%I64d", -4294967297LL), u"-4294967297"},
      {WString::Format(u"%u", -1), u"4294967295"},
      {WString::Format(u"%x|%X|%04X", 255, 255, 0xAB), u"ff|FF|00AB"},
      {WString::Format(u"\\u%04X", 0x20AC), u"\\u20AC"},
      {WString::Format(u"%X", -1), u"FFFFFFFF"},
      {WString::Format(u"%s=%s\n", wide, ws), u"w\u00e9=obj\n"},
      {WString::Format(u"%S", "n\xc3\xa9"), u"n\u00e9"},
      {WString::Format(u"%c%c", u'\u20AC', 65), u"\u20ACA"},
      {WString::Format(u"%-4s|%4s", u"ab", u"cd"), u"ab  |  cd"},
      {WString::Format(u"%.2s", u"abcdef"), u"ab"},
      {WString::Format(u"%f", 1.5), u"1.500000"},
      {WString::Format(u"%.2f", 2.345), u"2.35"},
      {WString::Format(u"%.0f", 2.5), u"2"},
      {WString::Format(u"%e", 12345.678), u"1.234568e+04"},
      {WString::Format(u"100%%"), u"100%"},
      {WString::Format(u"%d%c%02d.%02d", 3, u':', 5, 9), u"3:05.09"},
      {WString::Format(u"#%X#%s", 0x1F, u"id"), u"#1F#id"},
      {WString::Format(u"%*d", 5, 42), u"   42"},
      {WString::Format(u"%d %d", 1), u"1 0"},  // a missing argument reads as 0
      {WString::Format(u"%q"), u"%q"},         // unknown conversions are kept
      {WString::Format(u"QorvQA_%d", 12), u"QorvQA_12"},
  };
  // Compared as strings, since want is only a pointer.
  for (const auto& c : cases) EXPECT_EQ(c.got.str(), std::u16string(c.want));
}

TEST(WStringOps, SearchAndSlice) {
  WString s(u"Hello, World");
  EXPECT_EQ(s.Find(u'o'), 4);
  EXPECT_EQ(s.Find(u'o', 5), 8);
  EXPECT_EQ(s.Find(u"World"), 7);
  EXPECT_EQ(s.Find(u"x"), -1);
  EXPECT_EQ(s.Find(u'o', 100), -1);
  EXPECT_EQ(s.ReverseFind(u'o'), 8);
  EXPECT_EQ(s.Mid(7), u"World");
  EXPECT_EQ(s.Mid(7, 100), u"World");
  // A negative start counts as 0 and the count stays as given, so this takes two characters from
  // the front.
  EXPECT_EQ(s.Mid(-3, 2), u"He");
  EXPECT_EQ(s.Mid(50), u"");
  EXPECT_EQ(s.Left(5), u"Hello");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Right(5), u"World");
  EXPECT_EQ(s.Right(50), u"Hello, World");
}

TEST(WStringOps, ReplaceTrimCase) {
  WString s(u"aaa");
  // The search goes on after the replaced part: the first two letters become b, the third has no
  // partner left, and the result is "ba".
  EXPECT_EQ(s.Replace(u"aa", u"b"), 1);  // non-overlapping
  EXPECT_EQ(s, u"ba");
  WString t(u"  \t x y \r\n");
  t.Trim();
  EXPECT_EQ(t, u"x y");
  WString u(u"\u00c9T\u00c9 \u0130i");
  WString lower = u;
  lower.MakeLower();
  EXPECT_EQ(lower.GetAt(0), u'\u00e9');
  // The sharp s matches only itself here; it is not widened to SS.
  EXPECT_EQ(WString(u"Stra\u00dfe").CompareNoCase(u"STRA\u00dfE"), 0);
  EXPECT_EQ(WString(u"\u00c9cole").CompareNoCase(u"\u00e9COLE"), 0);
  EXPECT_LT(WString(u"abc").CompareNoCase(u"ABD"), 0);
  EXPECT_GT(WString(u"abcd").CompareNoCase(u"ABC"), 0);
  int pos = 0;
  WString list(u";a;;b");
  // Separators in a row, and one at the front, are skipped without giving empty tokens. pos
  // carries the place from call to call and turns to -1 once nothing is left.
  EXPECT_EQ(list.Tokenize(u";", pos), u"a");
  EXPECT_EQ(list.Tokenize(u";", pos), u"b");
  EXPECT_TRUE(list.Tokenize(u";", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
}

TEST(Codec, RoundTripsIncludingNonBmp) {
  const std::u16string samples[] = {u"", u"plain", u"\u00e9\u20ac", u"\U0001F600 smile", u"\U0010FFFF"};
  for (const auto& s : samples) {
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf16LeToText(TextToUtf16Le(s)), s);
  }
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // Given with its length because the second byte is null. U+20AC is stored low byte first, as AC
  // 20.
  EXPECT_EQ(TextToUtf16Le(u"A\u20ac"), std::string("A\0\xAC\x20", 4));
}

TEST(Codec, MalformedInputBecomesReplacementCharacters) {
  // A cut-off sequence that began correctly becomes one replacement character, while bytes that
  // can never start or continue a valid sequence become one each. So E2 82 gives one and ED A0 80
  // gives three. Some literals are split because a letter such as b or A after a hex escape would
  // be read as one more digit of it.
  struct {
    std::string in;
    std::u16string want;
  } cases[] = {
      {"a\x80"
       "b",
       u"a\uFFFDb"},                  // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong form
      {"\xE2\x82", u"\uFFFD"},        // cut-off sequence
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                                       // broken sequence resumes at A
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.in;
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");     // lone surrogate
  EXPECT_EQ(Utf16LeToText(std::string("A\0B", 3)), u"A");  // odd byte dropped
}

// `in` converted by the system's iconv.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return "iconv_open failed";
  // Twice the input is enough room for the calls below: they pass four bytes for each code point,
  // and UTF-8 and UTF-16 need at most four.
  std::string out(in.size() * 2, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  const size_t done = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (done == size_t(-1)) return "iconv failed";
  // room is what iconv left unused, so this cuts the string to the bytes written.
  out.resize(out.size() - room);
  return out;
}

TEST(CodePoints, EveryCodePointAgreesWithIconv) {
  std::string utf32, utf8;
  std::u16string utf16;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters of their own, and iconv would reject them and fail the whole
    // conversion.
    if (IsSurrogate(c)) continue;
    const uint32_t le = htole32(c);
    utf32.append(reinterpret_cast<const char*>(&le), 4);
    AppendUtf8(utf8, c);
    AppendUtf16(utf16, c);
  }
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(utf8 == Iconv("UTF-8", "UTF-32LE", utf32));
  EXPECT_TRUE(TextToUtf16Le(utf16) == Iconv("UTF-16LE", "UTF-32LE", utf32));
  // Read back, one code point at a time.
  size_t at = 0, k = 0;
  while (at < utf16.size() && k < utf32.size()) {
    const CodePoint c = CodePointAt(utf16, at);
    ASSERT_EQ(uint32_t(c.value), LoadLe32(&utf32[k])) << at;
    // From U+10000 on a code point takes a surrogate pair, thus two units; below that it takes
    // one.
    ASSERT_EQ(c.units, c.value >= 0x10000 ? 2u : 1u) << at;
    at += c.units;
    k += 4;
  }
  EXPECT_EQ(at, utf16.size());
  EXPECT_EQ(k, utf32.size());
}

TEST(CodePoints, UnpairedSurrogatesComeBackAlone) {
  // A surrogate without its partner is returned as its own value with a length of one unit, so the
  // reader moves on by one and can still find a good pair right after it. In D800 D800 DC00,
  // position 0 gives D800 alone and position 1 gives U+10000.
  struct {
    std::u16string text;
    size_t at;
    char32_t value;
    size_t units;
  } cases[] = {
      {u"\xD800", 0, 0xD800, 1},              // high at the end
      {u"\xDBFFx", 0, 0xDBFF, 1},             // high before another character
      {u"\xD800\xD800\xDC00", 0, 0xD800, 1},  // high before a high
      {u"\xD800\xD800\xDC00", 1, 0x10000, 2},
      {u"\xDC00\xD800", 0, 0xDC00, 1},  // low first
      {u"\xDFFF", 0, 0xDFFF, 1},
  };
  for (const auto& c : cases) {
    const CodePoint got = CodePointAt(c.text, c.at);
    EXPECT_EQ(uint32_t(got.value), uint32_t(c.value)) << c.at;
    EXPECT_EQ(got.units, c.units) << c.at;
  }
}

TEST(ByteOrder, AgreesWithTheSystem) {
  // 82 and F4 have their top bit set, so a loader that widened signed bytes would give wrong
  // results.
  const unsigned char b[] = {0x01, 0x82, 0x03, 0xF4};
  uint16_t v16;
  uint32_t v32;
  std::memcpy(&v16, b, 2);
  std::memcpy(&v32, b, 4);
  EXPECT_EQ(LoadLe16(b), le16toh(v16));
  EXPECT_EQ(LoadBe16(b), be16toh(v16));
  EXPECT_EQ(LoadLe32(b), le32toh(v32));
  EXPECT_EQ(LoadBe32(b), be32toh(v32));
  EXPECT_EQ(LoadBe32(b), 0x018203F4u);
  EXPECT_EQ(LoadLe16(b + 2), 0xF403u);
}

TEST(Codec, AnsiCodePage) {
  EXPECT_EQ(AnsiToUtf16("\x80\xe9"
                        "a"),
            u"\u20ac\u00e9a");
  EXPECT_EQ(AnsiToUtf16("\x81"), u"\u0081");  // undefined in 1252: kept as is
  EXPECT_EQ(Utf16ToAnsi(u"\u20ac\u00e9\u4e2d\U0001F600z"), "\x80\xe9??z");
  // A lone surrogate is one '?' and takes nothing after it along.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, u'c', 0xD801, 0};
  EXPECT_EQ(Utf16ToAnsi(lone), "a?b?c?");
  SetAnsiCodePage("ISO-8859-2");
  EXPECT_EQ(AnsiToUtf16("\xb1"), u"\u0105");
  SetAnsiCodePage("");
  EXPECT_EQ(AnsiCodePage(), "WINDOWS-1252");
}

TEST(Numbers, DecimalHexAndFloat) {
  // Parsing skips leading blanks, takes a sign and stops at the first character that is not a
  // digit. Values out of range are held at the nearest limit instead of wrapping around. Leading
  // zeros do not count towards the range, so a long row of them before 2147483647 still gives that
  // number.
  struct {
    const char16_t* in;
    int32_t want;
  } ints[] = {{u"12abc", 12},
              {u"  -7", -7},
              {u"+3", 3},
              {u"", 0},
              {u"x1", 0},
              {u"2147483647", 2147483647},
              {u"2147483648", INT32_MAX},
              {u"-2147483648", INT32_MIN},
              {u"-99999999999", INT32_MIN},
              {u"99999999999999999999", INT32_MAX},
              {u"999999999", 999999999},
              {u"-1000000000", -1000000000},
              {u"0000000002147483647", INT32_MAX},
              {u"-00000000002147483649", INT32_MIN},
              {u"000000000000000000012x", 12},
              {u"12345678 9", 12345678}};
  for (const auto& c : ints) {
    EXPECT_EQ(ParseInt32(c.in), c.want) << WString(c.in).ToUtf8();
    // The bytes of UTF-8 text read the same.
    EXPECT_EQ(ParseInt32(std::string_view(WString(c.in).ToUtf8())), c.want) << WString(c.in).ToUtf8();
  }
  bool ok = false;
  EXPECT_EQ(ParseHex32(u"ff", &ok), 0xFFu);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseHex32(u" 0x1A", &ok), 0x1Au);
  // The result is 0 here, as it would be for a real zero; only the flag tells them apart.
  EXPECT_EQ(ParseHex32(u"zz", &ok), 0u);
  EXPECT_FALSE(ok);
  size_t end = 0;
  EXPECT_DOUBLE_EQ(ParseDouble(u"3.25xyz", &end), 3.25);
  // end counts the characters used, the four of "3.25". It is 0 when no number was found.
  EXPECT_EQ(end, 4u);
  EXPECT_DOUBLE_EQ(ParseDouble(u"-1e3"), -1000.0);
  ParseDouble(u"abc", &end);
  EXPECT_EQ(end, 0u);
}

}  // namespace
