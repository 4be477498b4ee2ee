#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/XmlReaders.h"
#include "common/XmlShape.h"

namespace {

using namespace std::string_literals;

constexpr int kNoLimit = 1 << 30;

// Deepest element and most attributes in what the parser built, also when it
// stopped with an error (what it read so far stays in the document).
XmlShape ParsedShape(const std::string& text) {
  TiXmlDocument document;
  TiXmlBase::SetCondenseWhiteSpace(false);
  XmlParseText(document, text);
  XmlShape shape;
  std::vector<std::pair<const TiXmlNode*, int>> todo{{&document, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (const TiXmlElement* e = node->ToElement()) {
      int attributes = 0;
      for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++attributes;
      shape.attributes = std::max(shape.attributes, attributes);
      shape.depth = std::max(shape.depth, depth);
    }
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
      todo.push_back({c, depth + (c->ToElement() ? 1 : 0)});
  }
  return shape;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ShapeCase {
  const char* what;
  std::string text;
  int depth;
  int attributes;
};

TEST(XmlShape, FollowsWhatTheParserNests) {
  const ShapeCase cases[] = {
      {"plain", "<a><b/><c x='1' y=\"2\"><d>t</d></c></a>", 3, 2},
      {"markup that hides tags", "<a><!-- <b><b> --><![CDATA[<b><b>]]><?pi <b> ?><c x='<b>'/></a>", 2, 1},
      // The parser reads "<1 x=\">" as unknown markup up to the first '>'.
      {"odd node then tags", "<r>< x=\"><1 x=\"><a><a><a>", 4, 0},
      {"end tag of another element stops", "<a></b><a><a>", 1, 0},
      // A numeric entity runs to the next ';' and is checked backwards only.
      {"entity over tags", "<r>&#x<a><a>x1;<b/></r>", 2, 0},
      {"entity over tags, decimal", "<r>&#<a><a>#1;<b/></r>", 2, 0},
      {"entity that stops the parser", "<r>&#x<a>1;<b/></r>", 1, 0},
      // Once the declaration asks for UTF-8 a lead byte takes the next ones.
      {"UTF-8 lead byte over a tag", "<?xml version='1.0'?><r>\xE0<a<b></b></r>", 2, 0},
      {"same bytes in another encoding", "<?xml version='1.0' encoding='latin1'?><r>\xE0<a><b></b></a></r>", 3, 0},
      {"lead byte in a value", "<?xml version='1.0'?><r x='\xE0'/><a>'><b/></r>", 2, 1},
      {"byte order mark", "\xEF\xBB\xBF<r>\xE0<a<b/></r>", 2, 0},
      // A NUL ends the text, unless a UTF-8 sequence takes it along.
      {"NUL inside a UTF-8 sequence", "<?xml version='1.0'?><r>\xD5\0<a><b></b></a></r>"s, 3, 0},
      {"NUL ends the text", "<?xml version='1.0'?><r>\0<a><b></b></a></r>"s, 1, 0},
      {"unquoted values", "<r a=1 b=2><c d=3/></r>", 2, 2},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const XmlShape measured = MeasureXmlShape(c.text, kNoLimit, kNoLimit);
    EXPECT_EQ(measured.depth, c.depth);
    EXPECT_EQ(measured.attributes, c.attributes);
    const XmlShape parsed = ParsedShape(c.text);
    EXPECT_EQ(parsed.depth, c.depth);
    EXPECT_EQ(parsed.attributes, c.attributes);
  }
}

TEST(XmlShape, StopsAtItsLimits) {
  const std::string hostile[] = {
      "<1 x=\">" + Repeat("<a>", 200000),
      "< x=\"" + Repeat("<a>", 200000),
      "<r><!-- -->" + Repeat("<a x='>'>", 200000),
  };
  for (const std::string& text : hostile) {
    EXPECT_GT(MeasureXmlShape(text, 256, 256).depth, 256);
  }
  EXPECT_EQ(MeasureXmlShape(Repeat("<a>", 256) + Repeat("</a>", 256), 256, 256).depth, 256);
  std::string wide = "<r";
  for (int i = 0; i < 50000; ++i) wide += " a" + std::to_string(i) + "='1'";
  wide += "/>";
  EXPECT_GT(MeasureXmlShape(wide, 256, 256).attributes, 256);
}

// Random mixtures of the pieces that decide how the parser reads on: the
// measure never says less than what the parser built, and says the same for
// text that parses.
TEST(XmlShape, NeverBelowTheParserOnMixedPieces) {
  const std::vector<std::string> pieces = {"<a>",
                                           "</a>",
                                           "<b x='",
                                           "'",
                                           "\"",
                                           " y=\"",
                                           "<!--",
                                           "-->",
                                           "<![CDATA[",
                                           "]]>",
                                           "&#x",
                                           "&#",
                                           ";",
                                           "x",
                                           "#",
                                           "1",
                                           "\xE0",
                                           "\xC3",
                                           std::string(1, '\0'),
                                           "<1 x=\">",
                                           "<?xml version='1.0'?>",
                                           "<?xml version='1.0' encoding='latin1'?>",
                                           " ",
                                           "/>",
                                           ">",
                                           "<",
                                           "&amp;",
                                           "<c/>",
                                           "</b>",
                                           "<b>",
                                           "\xEF\xBB\xBF",
                                           "=",
                                           "z"};
  std::mt19937 random(20261216);
  int parsedCleanly = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = int(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const XmlShape measured = MeasureXmlShape(text, kNoLimit, kNoLimit);
    TiXmlDocument document;
    XmlParseText(document, text);
    const XmlShape parsed = ParsedShape(text);
    ASSERT_LE(parsed.depth, measured.depth) << text;
    ASSERT_LE(parsed.attributes, measured.attributes) << text;
    if (!document.Error()) {
      ++parsedCleanly;
      ASSERT_EQ(parsed.depth, measured.depth) << text;
    }
  }
  EXPECT_GT(parsedCleanly, 100);
}

// The text node the parser makes the first child of the first `child`
// element in the first top-level `parent` element; "-" when there is none.
std::string ParsedFirstText(const std::string& text, const char* parent, const char* child) {
  TiXmlDocument document;
  TiXmlBase::SetCondenseWhiteSpace(false);
  XmlParseText(document, text);
  const TiXmlElement* p = document.FirstChildElement(parent);
  const TiXmlElement* c = p ? p->FirstChildElement(child) : nullptr;
  const TiXmlText* t = c && c->FirstChild() ? c->FirstChild()->ToText() : nullptr;
  return t ? t->ValueStr() : "-";
}

std::string Probed(const std::string& text) {
  XmlTextProbe probe{"r", "v", {}};
  MeasureXmlShape(text, kNoLimit, kNoLimit, probe);
  if (probe.text.empty()) return "-";
  EXPECT_GE(probe.text.data(), text.data());
  EXPECT_LE(probe.text.data() + probe.text.size(), text.data() + text.size());
  return std::string(probe.text);
}

TEST(XmlShape, ProbeFindsTheTextTheParserMakesTheFirstChild) {
  struct Case {
    std::string text;
    std::string found;  // "-": none
  };
  const Case cases[] = {
      {"<r><v>0A0Bxx08</v></r>", "0A0Bxx08"},
      {"<?xml version=\"1.0\"?>\n<!-- c --><r a=\"1\">\n<t/><v k='x'>AB</v><v>CD</v>\n</r>", "AB"},
      {"<q><v>AB</v></q><r><v>CD</v></r>", "CD"},
      {"<r><v>AB</v><w/></r>", "AB"},
      // Only plain text that the parser keeps byte for byte.
      {"<r><v>A&#x42;</v></r>", "-"},
      {"<r><v> AB</v></r>", "-"},
      {"<r><v>A B</v></r>", "-"},
      {"<r><v>\xC3\x84</v></r>", "-"},
      {"<r><v><!--c-->AB</v></r>", "-"},
      {"<r><v><![CDATA[AB]]></v></r>", "-"},
      {"<r><v/></r>", "-"},
      {"<r><v>AB", "-"},
      // Only the first such element, directly in the first such parent.
      {"<r><v>&amp;</v><v>AB</v></r>", "-"},
      {"<r><v/><v>AB</v></r>", "-"},
      {"<r><x><v>AB</v></x></r>", "-"},
      {"<r/><r><v>AB</v></r>", "-"},
      {"<r></r><r><v>AB</v></r>", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Probed(c.text), c.found);
    if (c.found != "-") {
      EXPECT_EQ(ParsedFirstText(c.text, "r", "v"), c.found);
    }
  }
}

// Random mixtures: whatever the probe finds is the parser's text node there.
TEST(XmlShape, ProbeAgreesWithTheParserOnMixedPieces) {
  const std::vector<std::string> pieces = {"<r>",
                                           "</r>",
                                           "<v>",
                                           "</v>",
                                           "<r/>",
                                           "<v/>",
                                           "AB",
                                           "0F",
                                           "xx08",
                                           " ",
                                           "&amp;",
                                           "<!--c-->",
                                           "<x>",
                                           "</x>",
                                           "\xC3",
                                           "<v a='>'>",
                                           "<?xml version='1.0'?>",
                                           "<![CDATA[",
                                           "]]>",
                                           ">",
                                           "<"};
  std::mt19937 random(34);
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = random() % 2 ? "<r>" : "";
    const int count = int(random() % 16);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const std::string probed = Probed(text);
    if (probed == "-") continue;
    ++found;
    TiXmlDocument document;
    XmlParseText(document, text);
    if (!document.Error()) {
      ASSERT_EQ(ParsedFirstText(text, "r", "v"), probed) << text;
    }
  }
  EXPECT_GT(found, 100);
}

// A long block is read eight bytes a step: one byte that is not printable
// ASCII, or is '&', anywhere in it means no block; '>' and the rest of ASCII
// keep it. Elements after the block are still measured.
TEST(XmlShape, ProbeReadsLongBlocksWhole) {
  const std::string run = "0123456789abcdefABCDEFxx";
  EXPECT_EQ(Probed("<r><v>" + run + run + "</v></r>"), run + run);
  for (const char breaker : {' ', '\t', '&', '\x1F', '\x7F', '\x80', '\xFF', '>', '~', '!'}) {
    for (size_t at = 0; at < run.size(); ++at) {
      std::string block = run + run;
      block[at + 8] = breaker;
      const bool kept = breaker == '>' || breaker == '~' || breaker == '!';
      EXPECT_EQ(Probed("<r><v>" + block + "</v></r>"), kept ? block : "-") << int(breaker) << " at " << at;
    }
  }
  XmlTextProbe probe{"r", "v", {}};
  const std::string text = "<r><v>" + run + run + "<a><b><c/></b></a></v></r>";
  EXPECT_EQ(MeasureXmlShape(text, kNoLimit, kNoLimit, probe).depth, 5);
  EXPECT_EQ(probe.text, run + run);
}

}  // namespace

namespace {

class SpansOfO : public XmlSpans {
 public:
  SpansOfO() : XmlSpans("r", "d") {}
  bool Wanted(std::string_view name) override { return name == "o"; }
};

std::string Printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

// The "o" elements the parser built inside the "d" children of the first
// top-level "r", in document order, with their group and depth.
void ParsedOs(const TiXmlElement* element, uint32_t group, uint32_t depth, std::vector<const TiXmlElement*>& found,
              std::vector<std::pair<uint32_t, uint32_t>>& where) {
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (c->ValueStr() == "o") {
      found.push_back(c);
      where.push_back({group, depth});
    }
    ParsedOs(c, group, depth + 1, found, where);
  }
}

}  // namespace

TEST(XmlShape, SpansFindTheElementsInTheirContainers) {
  SpansOfO spans;
  XmlTextProbe probe{"r", "v", {}};
  const std::string text =
      "<?xml version=\"1.0\"?><o/><r><o/><d>\n<o a='>'><v><o/></v><o>t</o></o><x/></d><d></d><d><p><o/></p></d></r>"
      "<r><d><o/></d></r>";
  MeasureXmlShape(text, kNoLimit, kNoLimit, probe, spans);
  ASSERT_TRUE(spans.complete);
  struct Expected {
    const char* text;
    uint32_t skip, group, depth;
  };
  const Expected expected[] = {
      {"<o a='>'><v><o/></v><o>t</o></o>", 3, 0, 2}, {"<o/>", 2, 0, 4}, {"<o>t</o>", 3, 0, 3}, {"<o/>", 4, 2, 3}};
  ASSERT_EQ(spans.spans.size(), std::size(expected));
  for (size_t i = 0; i < spans.spans.size(); ++i) {
    SCOPED_TRACE(i);
    const XmlSpan& s = spans.spans[i];
    EXPECT_EQ(text.substr(s.begin, s.end - s.begin), expected[i].text);
    EXPECT_EQ(text.substr(s.begin, s.tag), "<o");
    EXPECT_EQ(s.skip, expected[i].skip);
    EXPECT_EQ(s.group, expected[i].group);
    EXPECT_EQ(s.depth, expected[i].depth);
  }
  // A walk that stops where the parser does, or past a limit, gives no
  // spans to use.
  for (const std::string& broken : {"<r><d><o></d></r>"s, "<r><d><o>"s, "<r><d><o a='1' b='2' c='3'/></d></r>"s}) {
    MeasureXmlShape(broken, kNoLimit, 2, probe, spans);
    EXPECT_FALSE(spans.complete) << broken;
  }
}

// A random tree of "d", "o", "v" and "x" elements with text, entities,
// comments and CDATA that hide tags, UTF-8, attributes holding '>'.
void RandomElements(std::mt19937& random, int depth, std::string& out) {
  static const char* const kNames[] = {"d", "o", "o", "v", "x"};
  static const char* const kOther[] = {
      "AB", " ", "\n", "&amp;", "&#x41;", "<!--<o>-->", "<![CDATA[<o>]]>", "\xC3\x84", "<?pi <o>?>"};
  const int children = depth > 6 ? 0 : int(random() % 4);
  for (int i = 0; i < children; ++i) {
    if (random() % 3 == 0) {
      out += kOther[random() % std::size(kOther)];
      continue;
    }
    const std::string name = kNames[random() % std::size(kNames)];
    out += "<" + name;
    if (random() % 3 == 0) out += " a='>'";
    if (random() % 4 == 0) out += " b=\"&lt;o&gt;\"";
    if (random() % 4 == 0) {
      out += "/>";
      continue;
    }
    out += ">";
    RandomElements(random, depth + 1, out);
    out += "</" + name + ">";
  }
}

// Random trees, some with a piece spliced in at random: where the walk is
// complete and the parser reads the text without error, each span parsed on
// its own is the element the parser built there, and the spans are all of
// them.
TEST(XmlShape, SpansAgreeWithTheParserOnRandomTrees) {
  const std::vector<std::string> splices = {"<",
                                            ">",
                                            "</o>",
                                            "<o>",
                                            "'",
                                            "\"",
                                            "\xE2\x82",
                                            "\xC3",
                                            "&",
                                            "]]>",
                                            "-->",
                                            std::string(1, '\0'),
                                            "<?xml version='1.0' encoding='latin1'?>"};
  std::mt19937 random(1217);
  int checked = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    switch (random() % 4) {
      case 0:
        text = "\xEF\xBB\xBF";
        break;
      case 1:
        text = "<?xml version='1.0'?>\n";
        break;
      case 2:
        text = "<?xml version='1.0' encoding='latin1'?>";
        break;
      default:
        break;
    }
    if (random() % 4 == 0) text += "<o/>";
    text += "<r>";
    for (int d = int(random() % 4); d >= 0; --d) {
      if (random() % 4 == 0) {
        RandomElements(random, 1, text);
        continue;
      }
      text += "<d>";
      RandomElements(random, 2, text);
      text += "</d>";
    }
    text += "</r>";
    if (random() % 4 == 0) text += "<r><d><o/></d></r>";
    if (random() % 5 == 0) text.insert(random() % (text.size() + 1), splices[random() % splices.size()]);
    SpansOfO spans;
    XmlTextProbe probe{"r", "v", {}};
    MeasureXmlShape(text, kNoLimit, kNoLimit, probe, spans);
    TiXmlDocument document;
    TiXmlBase::SetCondenseWhiteSpace(false);
    XmlParseText(document, text);
    if (!spans.complete || document.Error()) continue;
    std::vector<const TiXmlElement*> found;
    std::vector<std::pair<uint32_t, uint32_t>> where;
    if (const TiXmlElement* root = document.FirstChildElement("r")) {
      uint32_t group = 0;
      for (const TiXmlElement* d = root->FirstChildElement(); d; d = d->NextSiblingElement())
        if (d->ValueStr() == "d") ParsedOs(d, group++, 2, found, where);
    }
    ASSERT_EQ(spans.spans.size(), found.size()) << text;
    for (size_t i = 0; i < found.size(); ++i) {
      const XmlSpan& s = spans.spans[i];
      TiXmlDocument alone;
      XmlParseText(alone, std::string_view(text).substr(s.begin, s.end - s.begin), spans.encoding);
      ASSERT_FALSE(alone.Error()) << text;
      ASSERT_EQ(Printed(*alone.RootElement()), Printed(*found[i])) << text;
      ASSERT_EQ(std::make_pair(s.group, s.depth), where[i]) << text;
      // The name ends where the tag says: an emptied copy of the element,
      // "<o/>", is made from it.
      ASSERT_EQ(text[s.begin + s.tag - 1], 'o') << text;
      ASSERT_NE(std::string_view(" \t\r\n/>").find(text[s.begin + s.tag]), std::string_view::npos) << text;
      size_t inside = 0;
      for (size_t j = i + 1; j < found.size() && spans.spans[j].begin < s.end; ++j) ++inside;
      ASSERT_EQ(s.skip, i + 1 + inside) << text;
    }
    if (!found.empty()) ++checked;
  }
  EXPECT_GT(checked, 1000);
}
