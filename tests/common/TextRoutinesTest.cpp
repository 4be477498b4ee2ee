/*
 * Checks the text helpers: loading and formatting strings, splitting, writing text and reading
 * hexadecimal numbers. The expected values fix the edge cases, such as empty pieces, line ends and
 * overflow. File output goes to a temporary file and is read back as raw bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/StringIds.h"
#include "common/TextRoutines.h"

namespace {

TEST(TextRoutines, StringLoaders) {
  EXPECT_EQ(LoadResString(IDS_APP_TITLE), u"Vendule");
  EXPECT_EQ(LoadResString(1), u"String Resource Not Found");
  WString caption = LoadResString(IDS_APP_TITLE);
  WString message = LoadResString2(1);
  EXPECT_EQ(caption, u"Vendule");  // two loaders' texts live side by side
  EXPECT_EQ(message, u"String Resource Not Found");
  EXPECT_EQ(FormatString(u"%s=%d\n", u"v", 3), u"v=3\n");
}

TEST(TextRoutines, SplitString) {
  struct {
    const char16_t* text;
    WStringArray want;
  } cases[] = {
      {u"", {u""}},         {u"a", {u"a"}},     {u"a;b", {u"a", u"b"}}, {u"a;;b", {u"a", u"", u"b"}},
      {u"a;", {u"a", u""}}, {u";", {u"", u""}},
  };
  for (const auto& c : cases) {
    // SplitString appends its pieces, so the entry already there must survive. Each separator adds
    // one piece, even an empty one: ";" gives two.
    WStringArray got{u"kept"};
    SplitString(c.text, got, u';');
    WStringArray want{u"kept"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(got, want) << WString(c.text).ToUtf8();
  }
}

TEST(TextRoutines, WriteTextLine) {
  WString out(u">");
  WriteTextLine(nullptr, &out, u"a\nb", false);
  EXPECT_EQ(out, u">a\nb");
  WriteTextLine(nullptr, &out, u"|x=1\ny\r\n", true);
  EXPECT_EQ(out, u">a\nb|x=1\r\ny\r\r\n");  // an LF after a CR also gets a CR

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  WString both;
  // The file gets UTF-8 with CR LF for an LF even when the flag is false; the string then keeps
  // its bare LF.
  WriteTextLine(f, &both, u"x\ny \u00e9", false);
  WriteTextLine(f, nullptr, u"\n", true);
  std::rewind(f);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "x\r\ny \xC3\xA9\r\n");
  EXPECT_EQ(both, u"x\ny \u00e9");
}

// Reading stops at the first character that is no digit, so "12G4" gives 0x12 = 18. Only the low
// 32 bits stay: "123456789" loses its leading 1.
TEST(TextRoutines, HexToInt) {
  struct {
    const char16_t* text;
    int want;
  } cases[] = {{u"0xff", 255},
               {u"FF", 255},
               {u"ff", 255},
               {u"0XfF", 255},
               {u"12G4", 18},
               {u"", 0},
               {u"0x", 0},
               {u"G1", 0},
               {u"-1", 0},
               {u" 1", 0},
               {u"7fffffff", 0x7fffffff},
               {u"FFFFFFFF", -1},
               {u"123456789", 0x23456789}};
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.want) << WString(c.text).ToUtf8();
}

}  // namespace
