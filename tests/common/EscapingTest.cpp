/*
 * Checks the URL and XML escaping helpers against tables of exact expected strings. The URL tests
 * cover percent encoding and the digit formatting of single bytes. The XML tests cover making text
 * fit for element content and pulling a property's value out of a reply. Each test holds its own
 * table and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Escaping.h"

namespace {

using namespace std::string_literals;

TEST(UrlEscaping, PercentEncodesUnsafeBytes) {
  struct {
    // A std::string rather than a pointer, because one case ends in a zero byte that a C string
    // would lose.
    std::string in;
    bool keepBlank;
    const char16_t* want;
  } cases[] = {
      {"a b&c", false, u"a%20b%26c"},
      {"a b&c", true, u"a b%26c"},
      {"\xC3\xA9", false, u"%C3%A9"},
      {"~{|}", false, u"%7E%7B%7C%7D"},
      {"'()*-._", false, u"'()*-._"},
      {"AZaz09", false, u"AZaz09"},
      {"\"<>%\\^[]`+$,@:;/!#?=&", false, u"%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26"},
      {"\x7F\t\n"s + '\0', true, u"%7F%09%0A%00"},
      {"", false, u""},
  };
  // Encoding goes byte by byte, so the two UTF-8 bytes C3 A9 give %C3%A9. The keepBlank flag
  // spares the space alone: the ampersand next to it still becomes %26.
  for (const auto& c : cases) EXPECT_EQ(UrlEncodeUtf8(c.in, c.keepBlank), c.want) << c.in;
  EXPECT_EQ(std::string(UrlEscapeSet).size(), 21u);
  EXPECT_FALSE(IsUrlUnsafeChar(' ', true));
  EXPECT_TRUE(IsUrlUnsafeChar(' ', false));
  EXPECT_TRUE(IsUrlUnsafeChar(0xE9, true));
}

// The second argument is the radix, and results are padded to at least two digits: 1 in base 2
// gives 01, while 5 gives 101 and 255 keeps all eight digits.
TEST(UrlEscaping, HexDigits) {
  struct {
    WString got;
    const char16_t* want;
  } cases[] = {
      {PercentByte(10), u"%0A"},        {PercentByte(255), u"%FF"},   {ByteToHex(0), u"00"},
      {ByteToHex(171), u"AB"},          {ByteToHex(5, 2), u"101"},    {ByteToHex(1, 2), u"01"},
      {ByteToHex(255, 2), u"11111111"}, {ByteToHex(200, 10), u"200"}, {ByteToHex(7, 8), u"07"},
      {ByteToHex(171, 0), u"AB"},       {ByteToHex(171, 99), u"AB"},  // unusable radix: 16
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A carriage return makes a break and takes a directly following line feed with it, so "\r\r\n"
// gives two breaks. A line feed alone becomes a blank, as do other control characters, unpaired
// surrogates, U+FFFE and U+FFFF. Ampersands are escaped even inside an existing entity, so
// escaping twice changes the text again.
TEST(XmlEscaping, ElementContent) {
  struct {
    std::u16string in;
    const char16_t* want;
  } cases[] = {
      {u"a\r\nb", u"a<br />b"},
      {u"a\rb", u"a<br />b"},
      {u"\r\n\r\n", u"<br /><br />"},
      {u"\r\r\n", u"<br /><br />"},
      {u"a\nb\tc", u"a b c"},
      {u"<b>", u"&lt;b&gt;"},
      {u"&amp;", u"&amp;amp;"},
      {u"\"quoted\" 'single'", u"\"quoted\" 'single'"},
      {u"\x01x\x7f\u0085", u" x  "},
      {u"\u00e9\U0001F600\u4e2d", u"\u00e9\U0001F600\u4e2d"},
      {u"a\xD800"
       u"b\xDC00",
       u"a b "},
      {u"\uFFFE\uFFFF\uFFFD", u"  \uFFFD"},
      {std::u16string(u"a\0b", 3), u"a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscape(c.in), c.want);
  WString out(u"old");
  // The output replaces what the string held before.
  XmlEscape(u"1 < 2", out);
  EXPECT_EQ(out, u"1 &lt; 2");
}

TEST(XmlEscaping, ExtractsPropertyValues) {
  const char16_t* xml =
      u"<invoke name=\"state\" returntype=\"xml\"><arguments>"
      u"<property id=\"time\"><number>12.5</number></property>"
      u"<property id=\"name\"><string>clip &amp; more</string></property>"
      u"<property id=\"open\"><string>no end"
      u"</arguments></invoke>";
  struct {
    const char16_t* xml;
    const char16_t* id;
    const char16_t* type;
    const char16_t* want;
  } cases[] = {
      {xml, u"time", u"number", u"12.5"},
      {xml, u"time", u"string", u""},
      {xml, u"name", u"string", u"clip &amp; more"},
      {xml, u"name", u"", u"clip &amp; more"},
      {xml, u"open", u"string", u""},
      {xml, u"absent", u"string", u""},
      {xml, u"", u"string", u""},
      {u"", u"time", u"number", u""},
  };
  // Values come back raw, with entities still escaped. An empty type accepts the value whatever
  // its element, but a type that doesn't match, an unknown id or a missing end tag gives an empty
  // string.
  for (const auto& c : cases) EXPECT_EQ(ExtractXmlProperty(c.xml, c.id, c.type), c.want) << WString(c.id).ToUtf8();
  EXPECT_EQ(ExtractXmlProperty(xml, u"name"), u"clip &amp; more");
}

}  // namespace
