/*
 * Checks the readers that turn XML nodes into text, numbers, flags, colors, bytes, fonts and
 * geometry. Snippets are parsed by a small fixture, and the readers are then called on its root
 * element or on an attribute of it. Bad input is answered in different ways: some readers throw an
 * error that names the node, some return an empty or zero value, and some leave the output as it
 * was. The tests fix which way applies where, so a change to one reader's leniency shows up here.
 */
#include "common/XmlReaders.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Parses a snippet with white space kept, as the title loaders do.
struct Doc {
  // The white space setting is a static of the parser, not of the document, so it must be set
  // before parsing and stays in force for later documents.
  explicit Doc(const char* xml) {
    TiXmlBase::SetCondenseWhiteSpace(false);
    doc.Parse(xml);
    EXPECT_FALSE(doc.Error()) << xml;
  }
  const TiXmlElement* root() const { return doc.RootElement(); }
  // The pointer returned belongs to the document, so the fixture must outlive it. It is null when
  // the root has no such attribute.
  const TiXmlAttribute* attr(const char* name) const { return XmlFindAttribute(root(), name); }
  TiXmlDocument doc;
};

// Runs a reader and returns the name carried by its parsing error. When nothing is thrown, the
// text at the end cannot match an expected name, so the comparison fails. Exceptions of other
// types pass through.
std::u16string ErrorName(const std::function<void()>& f) {
  try {
    f();
  } catch (const CXMLParsingError& e) {
    EXPECT_EQ(e.m_nCode, 1);
    return e.m_strName.str();
  }
  return u"<no throw>";
}

TEST(XmlReaders, ErrorsNameTheNodeAtFault) {
  using Node = const TiXmlBase*;
  struct Case {
    const char* xml;
    bool attribute;  // read the attribute "a" of the root instead of the root
    std::function<void(Node)> read;
    const char16_t* name;
  };
  auto text = [](Node n) { XmlGetText(n); };
  auto integer = [](Node n) { XmlGetInt(n); };
  auto boolean = [](Node n) { XmlGetBool(n); };
  auto color = [](Node n) { XmlGetColor(n); };
  auto binary = [](Node n) { XmlGetBinary(n); };
  auto font = [](Node n) {
    LOGFONTW f;
    XmlGetLogFont(n, &f);
  };
  // The first child has to be text: with an element or comment before it, the 5 is not read. For
  // fonts the error names the attribute or child that was wrong, not the font element. Font
  // constants are matched in lower case only, so FW_BOLD is refused although fw_bold is accepted.
  const Case cases[] = {
      {"<x/>", false, integer, u"x"},
      {"<x/>", false, boolean, u"x"},
      {"<x/>", false, color, u"x"},
      {"<x><y/>5</x>", false, text, u"x"},
      {"<x><y/>5</x>", false, integer, u"x"},
      {"<x><y/>5</x>", false, boolean, u"x"},
      {"<x><y/>5</x>", false, color, u"x"},
      {"<x><y/>5</x>", false, binary, u"x"},
      {"<x><!--c-->5</x>", false, text, u"x"},
      {"<x a=''/>", true, boolean, u"a"},
      {"<x> true</x>", false, boolean, u"x"},
      {"<x>yes</x>", false, boolean, u"x"},
      {"<x a='-1'/>", true, boolean, u"a"},
      {"<c>FF800</c>", false, color, u"c"},
      {"<c>FF80000</c>", false, color, u"c"},
      {"<c>#FF80000</c>", false, color, u"c"},
      {"<c a=' FF8000'/>", true, color, u"a"},
      {"<b>0A0Bxx0</b>", false, binary, u"b"},
      {"<f weight='FW_BOLD'/>", false, font, u"weight"},
      {"<f charset='latin'/>", false, font, u"charset"},
      {"<f outprecision='x'/>", false, font, u"outprecision"},
      {"<f clipprecision='x'/>", false, font, u"clipprecision"},
      {"<f quality='x'/>", false, font, u"quality"},
      {"<f pitch='x'/>", false, font, u"pitch"},
      {"<f family='FF_ROMAN'/>", false, font, u"family"},
      {"<f italic='maybe'/>", false, font, u"italic"},
      {"<f><height/></f>", false, font, u"height"},
      {"<f a='v'/>", true, font, u"v"},  // not an element: the node's value
  };
  for (const Case& c : cases) {
    Doc d(c.xml);
    // Elements and attributes share only their base class, so one side is cast to give both
    // branches the same pointer type.
    Node n = c.attribute ? static_cast<Node>(d.attr("a")) : d.root();
    ASSERT_NE(n, nullptr) << c.xml;
    EXPECT_EQ(ErrorName([&] { c.read(n); }), c.name) << c.xml;
  }
}

TEST(XmlReaders, FindAttributeOnNonElementThrowsWithEmptyName) {
  Doc d("<x a='1' b='2' a2='3'/>");
  EXPECT_EQ(XmlGetInt(d.attr("b")), 2);
  // Attribute names are matched with case, and a missing one gives null, not an error.
  EXPECT_EQ(d.attr("A"), nullptr);
  EXPECT_EQ(XmlFindAttribute(d.root(), std::u16string_view(u"a2"))->ValueStr(), "3");
  EXPECT_EQ(ErrorName([&] { XmlFindAttribute(d.attr("a"), "b"); }), u"");
}

TEST(XmlReaders, TextAndLineBreakRule) {
  struct Case {
    const char* xml;
    std::u16string text;
  };
  // An LF directly followed by another LF becomes CR, and the last of a run stays LF. Two give CR
  // LF, three give CR CR LF, and a single one is unchanged.
  const Case cases[] = {
      {"<x/>", u""},
      {"<x>a\nb</x>", u"a\nb"},
      {"<x>a\n\nb</x>", u"a\r\nb"},
      {"<x>a\n\n\nb</x>", u"a\r\r\nb"},
      {"<x><![CDATA[<b>]]></x>", u"<b>"},
      {"<x>\xc5\xbelu\xc5\xa5</x>", u"\u017elu\u0165"},
  };
  for (const Case& c : cases) {
    Doc d(c.xml);
    EXPECT_EQ(XmlGetText(d.root()).str(), c.text) << c.xml;
  }
  EXPECT_EQ(XmlDupText(u"\n\n\n\n").str(), u"\r\r\r\n");
  Doc a("<x a=''/>");
  EXPECT_EQ(XmlGetText(a.attr("a")).str(), u"");
  // An empty attribute reads as 0, whereas an element without any text makes the same reader
  // throw.
  EXPECT_EQ(XmlGetInt(a.attr("a")), 0);

  WString out = u"kept";
  Doc nested("<x><y/></x>");
  // Where XmlGetText would throw, this reader returns false and leaves the output alone.
  EXPECT_FALSE(XmlTryGetText(nested.root(), &out));
  EXPECT_EQ(out.str(), u"kept");
  Doc lf("<x>a\n\nb</x>");
  ASSERT_TRUE(XmlTryGetText(lf.root(), &out));
  EXPECT_EQ(out.str(), u"a\n\nb");  // no line-break rule here
  EXPECT_EQ(XmlGetNodeName(nested.root()).str(), u"x");
  EXPECT_EQ(XmlGetNodeName(a.attr("a")).str(), u"a");
}

TEST(XmlReaders, BoolAndInt) {
  struct BoolCase {
    const char* text;
    bool value;
  };
  for (const BoolCase& c : {BoolCase{"TRUE", true}, {"False", false}, {"1", true}, {"0", false}}) {
    std::string xml = std::string("<x>") + c.text + "</x>";
    Doc d(xml.c_str());
    EXPECT_EQ(XmlGetBool(d.root()), c.value) << c.text;
  }
  struct IntCase {
    const char* xml;
    int32_t value;
  };
  // Digits are read up to the first other character, and a text without digits gives 0. Values out
  // of range stop at the limits of 32 bits. Leading space is allowed here, though the reader for
  // flags refuses it.
  const IntCase ints[] = {
      {"<x>12abc</x>", 12},
      {"<x> -7</x>", -7},
      {"<x>abc</x>", 0},
      {"<x>99999999999</x>", INT32_MAX},
      {"<x>-99999999999</x>", INT32_MIN},
      {"<x>+42</x>", 42},
  };
  for (const IntCase& c : ints) {
    Doc d(c.xml);
    EXPECT_EQ(XmlGetInt(d.root()), c.value) << c.xml;
  }
}

TEST(XmlReaders, Color) {
  struct Case {
    const char* text;
    COLORREF value;
  };
  // The text is in the order red, green, blue, while a COLORREF keeps red in its lowest byte, so
  // FF8000 becomes 0x000080FF.
  const Case cases[] = {
      {"FF8000", RGB(255, 128, 0)}, {"#FF8000", RGB(255, 128, 0)}, {"ff80a0", RGB(255, 128, 160)}, {"000000", 0},
      {"0G8000", RGB(0, 128, 0)},  // a pair that is not hexadecimal reads as 0
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<c>") + c.text + "</c>";
    Doc d(xml.c_str());
    EXPECT_EQ(XmlGetColor(d.root()), c.value) << c.text;
  }
}

TEST(XmlReaders, BinaryBlock) {
  struct Case {
    const char* xml;
    std::vector<BYTE> bytes;
  };
  // The digits count only when "xx08" closes them; otherwise the result is empty. Pairs are read
  // leniently: " 7" gives 07 and "zz" gives 00. Entities are resolved first, so &#x43; supplies
  // the C of 0C.
  const Case cases[] = {
      {"<b>0A0Bxx08</b>", {0x0A, 0x0B}},
      {"<b>ff00 7xx08</b>", {0xFF, 0x00, 0x07}},
      {"<b>0A0B</b>", {}},
      {"<b>xx08</b>", {}},
      {"<b/>", {}},
      {"<b>0A0Bxx09</b>", {}},
      {"<b>zz01xx08</b>", {0x00, 0x01}},
      {"<b>0a0B0&#x43;xx08</b>", {0x0A, 0x0B, 0x0C}},
      {"<b>fF7e</b>", {}},
  };
  for (const Case& c : cases) {
    Doc d(c.xml);
    EXPECT_EQ(XmlGetBinary(d.root()), c.bytes) << c.xml;
  }
}

// The table decoding takes exactly the blocks as written, also in place.
TEST(XmlReaders, HexBlockDecodesInPlace) {
  std::string text = "00ff7Fa0xx08";
  // Two digits make one byte, so the output never catches up with digits still to be read, and the
  // result may go over the front of its own input.
  ASSERT_TRUE(XmlDecodeHexBlock(text, reinterpret_cast<BYTE*>(text.data())));
  EXPECT_EQ(text.substr(0, 4), std::string("\x00\xff\x7f\xa0", 4));
  // Unlike the reader above, this decoder refuses spaces, bad pairs, an odd number of digits and a
  // block with no digits. The buffer must stay unchanged on refusal, so that the caller can still
  // read the text another way.
  for (std::string bad : {"", "xx08", "0xx08", "0Gxx08", "0 0Axx08", "0A0Bxx09", "0A0B", "0A\xC3\x84xx08"}) {
    const std::string before = bad;
    EXPECT_FALSE(XmlDecodeHexBlock(bad, reinterpret_cast<BYTE*>(bad.data()))) << before;
    EXPECT_EQ(bad, before);
  }
}

// Every byte value at every place of a block of 36 digits (two steps of
// sixteen and a rest): the block decodes exactly when the byte is a digit, to
// the bytes its digits spell, and text that is no block is left as it was.
TEST(XmlReaders, HexBlockChecksEveryPlace) {
  const std::string digits = "0123456789abcdefABCDEF";
  // Setting bit 0x20 turns a capital letter into a small one: 'C' becomes 'c', which gives 2 + 10
  // = 12.
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t at = 0; at < 36; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text;
      // 7 and the 22 digits have no common factor, so the 36 places use every digit and neighbours
      // differ. The block starts with 3aB2.
      for (size_t i = 0; i < 36; ++i) text += digits[(i * 7 + 3) % digits.size()];
      text[at] = char(byte);
      text += "xx08";
      // Decoding overwrites the text, so the expected bytes must be worked out from this copy.
      const std::string before = text;
      const bool digit = digits.find(char(byte)) != std::string::npos;
      ASSERT_EQ(XmlDecodeHexBlock(text, reinterpret_cast<BYTE*>(text.data())), digit) << at << " " << byte;
      if (!digit) {
        ASSERT_EQ(text, before);
        continue;
      }
      for (size_t i = 0; i < 18; ++i)
        ASSERT_EQ(BYTE(text[i]), BYTE(value(before[2 * i]) * 16 + value(before[2 * i + 1]))) << at << " " << byte;
    }
  }
}

TEST(XmlReaders, Font) {
  Doc only_height("<font><height>12</height></font>");
  // Left uninitialized on purpose of the check below: comparing all bytes proves that the reader
  // clears the whole structure, unused fields and the rest of the face name included.
  LOGFONTW f;
  XmlGetLogFont(only_height.root(), &f);
  LOGFONTW expected{};
  // Points become pixels by the factor 96 / 72, so 12 gives 16. The sign is negative, which in a
  // LOGFONT asks for character height and not cell height.
  expected.lfHeight = -16;
  EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0);

  // Heights whose pixel size reaches the 32-bit limits stay in range.
  for (const auto& [points, pixels] :
       {std::pair{"-1610612736", INT32_MAX}, std::pair{"1610612735", -2147483647}, std::pair{"2147483647", 1}}) {
    // -1610612736 scales to -2147483648, whose negation does not fit, so it is held at INT32_MAX.
    // The next value rounds to 2147483647 and can be negated. The last is too large even when
    // scaled and gives 1, not a limit.
    const std::string xml = std::string("<font><height>") + points + "</height></font>";
    Doc d(xml.c_str());
    XmlGetLogFont(d.root(), &f);
    EXPECT_EQ(f.lfHeight, pixels) << points;
  }

  Doc full(
      "<font escapement='900' orientation='10' weight='fw_bold' italic='true' underline='1' strikeout='false'"
      " charset='easteurope_charset' outprecision='out_tt_precis' clipprecision='clip_lh_angles'"
      " quality='antialiased_quality' pitch='variable_pitch' family='ff_swiss' other='x'>"
      "<width>5</width><height>10</height><facename>Times New Roman</facename><height>9</height></font>");
  XmlGetLogFont(full.root(), &f);
  EXPECT_EQ(f.lfEscapement, 900);
  EXPECT_EQ(f.lfOrientation, 10);
  EXPECT_EQ(f.lfWeight, 700);
  EXPECT_EQ(f.lfItalic, 1);
  EXPECT_EQ(f.lfUnderline, 1);
  EXPECT_EQ(f.lfStrikeOut, 0);
  EXPECT_EQ(f.lfCharSet, 238);
  EXPECT_EQ(f.lfOutPrecision, 4);
  EXPECT_EQ(f.lfClipPrecision, 16);
  EXPECT_EQ(f.lfQuality, 4);
  // Pitch and family share one byte: variable pitch is 2 and the Swiss family 0x20.
  EXPECT_EQ(f.lfPitchAndFamily, 0x22);
  EXPECT_EQ(f.lfWidth, 5);
  EXPECT_EQ(f.lfHeight, -12);  // the later height wins; 9 pt rounds to 12 px
  EXPECT_EQ(std::u16string(f.lfFaceName), u"Times New Roman");

  Doc longface("<font><facename>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789</facename></font>");
  XmlGetLogFont(longface.root(), &f);
  // The field holds 32 characters with the closing NUL, so 31 of the 36 remain.
  EXPECT_EQ(std::u16string(f.lfFaceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST(XmlReaders, Geometry) {
  Doc d(
      "<g><point><x>3</x><y>-4</y><z>9</z></point><size><cx>10</cx></size>"
      "<r><left>1</left><top>2</top><right>3</right><bottom>4</bottom><left>7</left></r></g>");
  POINT pt{99, 99};
  SIZE sz{99, 99};
  XmlGetPointSize(d.root(), &pt, &sz);
  EXPECT_EQ(pt, (POINT{3, -4}));
  // A size element that is present sets both fields: the missing cy becomes 0 and does not keep
  // its 99.
  EXPECT_EQ(sz, (SIZE{10, 0}));
  RECT rc;
  XmlGetRect(d.root()->FirstChildElement("r"), &rc);
  // The second left element overrides the first, so 7 replaces 1.
  EXPECT_EQ(rc, (RECT{7, 2, 3, 4}));

  Doc none("<g><other/></g>");
  pt = {5, 6};
  sz = {7, 8};
  // Without point and size elements, both outputs keep what the caller put there, so callers can
  // preset defaults.
  XmlGetPointSize(none.root(), &pt, &sz);
  EXPECT_EQ(pt, (POINT{5, 6}));
  EXPECT_EQ(sz, (SIZE{7, 8}));
}

}  // namespace
