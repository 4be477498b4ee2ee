// Text objects: both readers, hyperlink repair, the links of early titles,
// plain text through the rich-text reader, and the geometry the page uses.
#include "objects/ObjText.h"

#include "ObjectsFixture.h"
#include "objects/ObjDocument.h"
#include "objects/ObjGroup.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

namespace {

// Exercises CObjText from reading to page layout. Texts come in three ways: an XML snippet or a
// legacy record read through the fixture, a text placed on page 2 with MakeText, or a bare object
// without a title for checks that need no tree. The tests then call one operation and compare the
// stored bytes, the ids of the action and reference records, or rectangles. Links in the content
// name those records by number, so content and record lists are checked together. Ids for new
// actions come from the title's counter, which makes the title's state part of several
// expectations.
class ObjTextTest : public ObjectsTest {
 protected:
  static std::string Link(const std::string& instruction, const std::string& text = "go") {
    return "{\\field{\\*\\fldinst HYPERLINK \"" + instruction + "\"}{\\fldrslt" + (text[0] == '\\' ? "" : " ") + text +
           "}}";
  }

  // Puts a text on page 2 with one record for each given id. The records carry nothing but their
  // ids; a test that needs targets sets them afterwards. The page owns the text, so callers don't
  // delete it.
  CObjText* MakeText(const std::string& content, const std::vector<int32_t>& actions = {},
                     const std::vector<int32_t>& references = {}) {
    if (!title_.m_pRoot) MakeTitle();
    // Made as the loader makes it: the title's ids stay for the repair.
    title_.m_bLoading = 1;
    auto* text = new CObjText(&title_);
    title_.m_bLoading = 0;
    Page(2)->AppendChild(text);
    text->m_strText = CUString(content.data(), int(content.size()));
    for (int32_t id : actions) {
      text->m_actions.push_back(std::make_unique<CActionItem>());
      text->m_actions.back()->m_nItemId = id;
    }
    for (int32_t number : references) {
      text->m_references.push_back(std::make_unique<CReference>());
      text->m_references.back()->m_nId = number;
    }
    return text;
  }

  // Copies by length, so the comparison covers the stored bytes exactly, including bytes outside
  // ASCII.
  static std::string Content(const CObjText* text) {
    return std::string(text->m_strText.GetBytes(), size_t(text->m_strText.GetLength()));
  }
  static std::vector<int32_t> ActionIds(const CObjText* text) {
    std::vector<int32_t> ids;
    for (const auto& item : text->m_actions) ids.push_back(item->m_nItemId);
    return ids;
  }
  static std::vector<int32_t> ReferenceIds(const CObjText* text) {
    std::vector<int32_t> ids;
    for (const auto& reference : text->m_references) ids.push_back(reference->m_nId);
    return ids;
  }
  static std::u16string Plain(const CObjText* text) {
    // The preset value shows up in the result if GetPlainText leaves its output untouched, which
    // matters most for the case with empty content.
    WString out(u"stale");
    text->GetPlainText(out);
    return out.str();
  }
};

TEST_F(ObjTextTest, XmlDefaults) {
  auto* text = LoadOne<CObjText>(R"(<o><text id="10" parent="2"/></o>)");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetKind(), uint32_t(CONTENT_TEXT));
  EXPECT_TRUE(text->m_strText.IsEmpty());
  // All bits set lies outside the 24-bit colour range, so the default background can't be confused
  // with a colour, while the default border is plain black.
  EXPECT_EQ(text->m_crBackground, COLORREF(-1));
  EXPECT_EQ(text->m_crBorder, COLORREF(0));
  EXPECT_EQ(text->m_nTextFlags, 0u);
  EXPECT_EQ(text->m_strPublishLang, u"Inherit");
  EXPECT_EQ(text->m_pLabelObject, nullptr);
  EXPECT_EQ(text->m_bProportional, 0);
}

TEST_F(ObjTextTest, XmlValues) {
  auto* text = LoadOne<CObjText>(R"(<o><text id="10" parent="2" publishasimage="true" outline="1"
      dynamictext="true" labelobject="3" wrapobjects="true" verticalscroll="false" defaulttext="BULLET"
      bordertype="Ridge" textblocktype="heading3" visible="false">
      <rtf>{\rtf1 line</rtf><bgcolor>FF0000</bgcolor><bordercolor>00FF00</bordercolor>
      <outlinecolor>0000FF</outlinecolor><bordersize>2</bordersize><marginsize>3</marginsize>
      <textpublishlang>de</textpublishlang>
      <reference id="4"><refauthor>Ann</refauthor></reference>
      <actionitem actiontaken="goto" id="7" targetobject="3"/>
    </text></o>)");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->m_bVisible, 0);  // the content-object part is read too
  EXPECT_EQ(text->m_bPublishAsImage, 1);
  EXPECT_EQ(text->m_bOutline, 1);
  EXPECT_EQ(text->m_bDynamicText, 1);
  // Reading stores the label as an id. The pointer m_pLabelObject is filled later by
  // ResolveReferences, because the object may not have been read yet.
  EXPECT_EQ(text->m_nLabelObjectId, 3);
  // One word collects flags from several attributes: wrapping, default text, border type, and
  // 0x40000 for heading3. verticalscroll="false" adds nothing. "BULLET" and "Ridge" show that
  // letter case doesn't matter.
  EXPECT_EQ(text->m_nTextFlags, TEXTFLAG_WRAPOBJECTS | TEXTFLAG_BULLET | TEXTFLAG_BORDERRIDGE | 0x40000u);
  // The group is left unclosed on purpose: the XML reader keeps it as it stands and adds no brace.
  EXPECT_EQ(Content(text), "{\\rtf1 line");
  // The element text is in the order red, green, blue, whereas a COLORREF holds red in its lowest
  // byte, so the digits can't be taken over as one number.
  EXPECT_EQ(text->m_crBackground, RGB(0xFF, 0, 0));
  EXPECT_EQ(text->m_crBorder, RGB(0, 0xFF, 0));
  EXPECT_EQ(text->m_crOutline, RGB(0, 0, 0xFF));
  EXPECT_EQ(text->m_nBorderSize, 2);
  EXPECT_EQ(text->m_nMarginSize, 3);
  EXPECT_EQ(text->m_strPublishLang, u"de");
  EXPECT_EQ(ReferenceIds(text), std::vector<int32_t>{4});
  EXPECT_EQ(text->m_references[0]->m_strAuthor, u"Ann");
  EXPECT_EQ(ActionIds(text), std::vector<int32_t>{7});
  EXPECT_EQ(text->m_actions[0]->m_nTargetObjectId, 3);
}

// Each case sets one enumerated attribute and compares the whole flag word, so a stray extra flag
// fails too. Names match in any letter case. Unknown names give 0, and so does heading7, one past
// the last level; heading6 is the heading1 bit moved up by five.
TEST_F(ObjTextTest, XmlEnumeratedFlags) {
  struct Case {
    const char* attributes;
    uint32_t flags;
  };
  const Case cases[] = {
      {R"(defaulttext="normal")", TEXTFLAG_NORMAL},
      {R"(defaulttext="Title")", TEXTFLAG_TITLE},
      {R"(defaulttext="subtitle")", TEXTFLAG_SUBTITLE},
      {R"(defaulttext="fancy")", 0},
      {R"(bordertype="CUTOUT")", TEXTFLAG_BORDERCUTOUT},
      {R"(bordertype="plain")", 0},
      {R"(textblocktype="heading1")", TEXTFLAG_HEADING1},
      {R"(textblocktype="Heading6")", TEXTFLAG_HEADING1 << 5},
      {R"(textblocktype="heading7")", 0},
      {R"(wrapobjects="true" wrapobjects2="x")", TEXTFLAG_WRAPOBJECTS},
  };
  // The title isn't cleared between cases, so earlier texts with id 10 remain in it. The check
  // therefore uses the object that LoadOne returns, not a search by id.
  for (const Case& c : cases) {
    const std::string xml = std::string(R"(<o><text id="10" parent="2" )") + c.attributes + "/></o>";
    auto* text = LoadOne<CObjText>(xml.c_str());
    ASSERT_TRUE(text) << c.attributes;
    EXPECT_EQ(text->m_nTextFlags, c.flags) << c.attributes;
  }
}

TEST_F(ObjTextTest, XmlLineBreaksBecomeCrLf) {
  // The cases fit one rule, applied from left to right: a line feed followed by another becomes
  // CR, a line feed after a CR stays, and any other gets a CR before it. Three line feeds thus
  // give CR, CR, LF. A lone CR is kept. The breaks are written as character references because XML
  // normalises raw line ends.
  const std::pair<const char*, const char*> cases[] = {
      {"a&#10;b", "a\r\nb"},
      {"a&#13;&#10;b", "a\r\nb"},
      // The first of two line feeds reads as CR.
      {"a&#10;&#10;b", "a\r\nb"},
      {"a&#10;&#10;&#10;b", "a\r\r\nb"},
      {"a&#13;&#10;&#10;b", "a\r\r\nb"},
      {"a&#10;&#13;&#10;b", "a\r\n\r\nb"},
      {"a&#13;b", "a\rb"},
      {"a&#13;&#13;&#10;b", "a\r\r\nb"},
      {"a&#10;", "a\r\n"},
      {"", ""},
      // Line ends past the first eight bytes, and none at all.
      {"{\\rtf1 abcdefgh&#10;ij", "{\\rtf1 abcdefgh\r\nij"},
      {"{\\rtf1 abcdefghijklmn&#13;", "{\\rtf1 abcdefghijklmn\r"},
      {"{\\rtf1 abcdefghijklmnop}", "{\\rtf1 abcdefghijklmnop}"},
      // Not ASCII: the same line ends, the text kept.
      {"\xC3\xA9&#10;&#10;b&#10;", "\xC3\xA9\r\nb\r\n"},
      {"{\\rtf1 abcdefgh\xC3\xA9ij&#10;&#10;", "{\\rtf1 abcdefgh\xC3\xA9ij\r\n"},
  };
  for (const auto& [xmlText, stored] : cases) {
    const std::string xml = std::string(R"(<o><text id="10" parent="2"><rtf>)") + xmlText + "</rtf></text></o>";
    auto* text = LoadOne<CObjText>(xml.c_str());
    ASSERT_TRUE(text);
    EXPECT_EQ(Content(text), stored) << xmlText;
  }
}

// Builds a record field by field in file order; the reader has no names to go by, so the order of
// the calls is the format. The expectations from the publish-as-image flag on follow that same
// order.
TEST_F(ObjTextTest, LegacyRecord) {
  Bytes reference;
  // The leading 16 counts itself: four words of 4 bytes. The second word is the reference's id.
  reference.U32(16).I32(3).I32(1).U32(0);
  Bytes item;
  // Eight words make the 32 bytes announced at the front, and the item's id is the last of them.
  item.U32(32).I32(ACTION_GOTO).I32(TARGET_NEXTPAGE).I32(0).U32(0).U32(0).U32(0).I32(9);
  Bytes record = ContentPart(10, 2, 5, 6, 100, 50);
  // After the content come the background colour and the two lists, each preceded by its number of
  // entries, here 1.
  record.Str("plain text").U32(0x123456).U32(1).Append(reference).U32(1).Append(item);
  record.I32(1).U32(0x00FF00).U32(TEXTFLAG_WRAPOBJECTS).I32(2).U32(0x0000FF).I32(1).I32(4).I32(3).I32(1);
  // ReadRecord puts a marker word behind the record and checks that the reader consumed exactly
  // the record's size, so reading a field too many or too few fails here.
  auto* text = ReadRecord<CObjText>(record);
  EXPECT_EQ(text->m_nX, 5);
  EXPECT_EQ(text->m_nWidth, 100);
  EXPECT_EQ(Content(text), "plain text");
  EXPECT_EQ(text->m_crBackground, COLORREF(0x123456));
  EXPECT_EQ(ReferenceIds(text), std::vector<int32_t>{3});
  EXPECT_EQ(ActionIds(text), std::vector<int32_t>{9});
  EXPECT_EQ(text->m_actions[0]->m_nKind, ACTION_GOTO);
  EXPECT_EQ(text->m_bPublishAsImage, 1);
  EXPECT_EQ(text->m_crBorder, COLORREF(0x00FF00));
  EXPECT_EQ(text->m_nTextFlags, TEXTFLAG_WRAPOBJECTS);
  EXPECT_EQ(text->m_nBorderSize, 2);
  EXPECT_EQ(text->m_crOutline, COLORREF(0x0000FF));
  EXPECT_EQ(text->m_bOutline, 1);
  EXPECT_EQ(text->m_nMarginSize, 4);
  EXPECT_EQ(text->m_nLabelObjectId, 3);
  EXPECT_EQ(text->m_bDynamicText, 1);

  // A record that ends after its content keeps the later defaults.
  Bytes shorter = ContentPart(11, 2, 0, 0, 1, 1);
  shorter.Str("x");
  auto* brief = ReadRecord<CObjText>(shorter);
  EXPECT_EQ(Content(brief), "x");
  EXPECT_EQ(brief->m_crBackground, COLORREF(-1));
  EXPECT_EQ(brief->m_strPublishLang, u"Inherit");
}

// The legacy reader keeps content up to the brace that closes the first group, plus a line break
// directly after it. In the first case the depth runs 1, 2, 1, 0, and the cut falls after the CR
// LF. Escaped braces don't count. A group that stays open, or content that doesn't start as RTF,
// is kept whole.
TEST_F(ObjTextTest, LegacyRtfIsCutAfterItsOutermostGroup) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\\rtf1 a{b}c}\r\ngarbage", "{\\rtf1 a{b}c}\r\n"},
      {"{\\rtf1 a\\}b\\{c}\ntail", "{\\rtf1 a\\}b\\{c}\n"},
      {"{\\rtf1 a}zz", "{\\rtf1 a}"},
      {"{\\rtf1 never closed", "{\\rtf1 never closed"},
      {"{\\rtX not rtf}zz", "{\\rtX not rtf}zz"},
  };
  for (const auto& [stored, kept] : cases) {
    Bytes record = ContentPart(10, 2, 0, 0, 1, 1);
    record.Str(stored);
    EXPECT_EQ(Content(ReadRecord<CObjText>(record)), kept) << stored;
  }
}

// RepairLinks makes the links in the content and the record lists agree in both directions. A link
// without a record gets a new action and its number, a record that no link names is removed, and a
// field that can't be kept is cut. Two links with the same missing number get separate actions,
// 500 and 501.
TEST_F(ObjTextTest, RepairLinks) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<int32_t> actions, references;
    std::string repaired;
    std::vector<int32_t> actionsAfter, referencesAfter;
    // The expected answer of RepairLinks. It is true as well when the content stays the same but
    // records were dropped, as in the case with records 8 and 4.
    bool changed;
  };
  const std::string rtf = "{\\rtf1 ";
  const Case cases[] = {
      {"in agreement",
       rtf + Link("##Action 7") + Link("##Reference 3") + "}",
       {7},
       {3},
       rtf + Link("##Action 7") + Link("##Reference 3") + "}",
       {7},
       {3},
       false},
      {"a link without its action gets a new one",
       rtf + Link("##Action 7") + "}",
       {},
       {},
       rtf + Link("##Action 500") + "}",
       {500},
       {},
       true},
      {"two links without actions",
       rtf + Link("##Action 7") + Link("##Action 7") + "}",
       {},
       {},
       rtf + Link("##Action 500") + Link("##Action 501") + "}",
       {500, 501},
       {},
       true},
      {"a number that is no number",
       rtf + Link("##Action abc") + "}",
       {},
       {},
       rtf + Link("##Action 500") + "}",
       {500},
       {},
       true},
      {"records that no link names go",
       rtf + Link("##Action 7") + Link("##Reference 3") + "}",
       {8, 7},
       {4, 3},
       rtf + Link("##Action 7") + Link("##Reference 3") + "}",
       {7},
       {3},
       true},
      {"a merge field without a result group is cut alone",
       rtf + "Hello {\\field{\\*\\fldinst MERGEFIELD name}} there}",
       {},
       {},
       rtf + "Hello  there}",
       {},
       {},
       true},
      {"a cut field takes its reference along",
       rtf + "x {\\field{\\*\\fldinst HYPERLINK \"##Reference 3\"}}}",
       {},
       {3},
       rtf + "x }",
       {},
       {},
       true},
      {"a link that cannot be renumbered is cut, the text after it stays",
       rtf + "A {\\field{\\*\\fldinst HYPERLINK \"##Action 7}{\\fldrslt go \\{x\\}}} B " + Link("##Action 8") + "}",
       {8},
       {},
       rtf + "A  B " + Link("##Action 8") + "}",
       {8},
       {},
       true},
      {"a field that never closes is cut to the end",
       rtf + "C {\\field{\\*\\fldinst MERGEFIELD name",
       {},
       {},
       rtf + "C ",
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    // A fresh title for each case sets the id counter back to 500. Without it, the ids expected
    // for new actions would depend on the cases run before.
    title_.Clear();
    MakeTitle();
    CObjText* text = MakeText(c.content, c.actions, c.references);
    EXPECT_EQ(text->RepairLinks(&title_), c.changed) << c.what;
    EXPECT_EQ(Content(text), c.repaired) << c.what;
    EXPECT_EQ(ActionIds(text), c.actionsAfter) << c.what;
    EXPECT_EQ(ReferenceIds(text), c.referencesAfter) << c.what;
  }
}

// RenumberLink compares the whole number, so looking for 7 passes over 17, and it keeps extra
// spaces before the number. The number must be followed by its own closing quote; otherwise the
// answer is false and the content stays as it was. Equal old and new numbers count as success even
// when no such link exists.
TEST_F(ObjTextTest, RenumberLink) {
  struct Case {
    const char* prefix;
    int32_t from, to;
    std::string content;
    bool found;
    std::string after;
  };
  const Case cases[] = {
      {"##Action ", 7, 9, "x \"##Action 17\" \"##Action  7\" y", true, "x \"##Action 17\" \"##Action  9\" y"},
      {"##Reference ", 3, 4, "\"##Reference 3\"", true, "\"##Reference 4\""},
      // The quote of another field is not the end of this one's number.
      {"##Action ", 7, 9, "{\"##Action 7}{\"##Action 8\"}", false, "{\"##Action 7}{\"##Action 8\"}"},
      {"##Action ", 5, 5, "nothing", true, "nothing"},
      {"##Action ", 5, 6, "\"##Action 7\"", false, "\"##Action 7\""},
      {"##Action ", 5, 6, "\"##Action 5 no quote", false, "\"##Action 5 no quote"},
  };
  for (const Case& c : cases) {
    CObjText text(nullptr);
    text.m_strText = CUString(c.content.data(), int(c.content.size()));
    EXPECT_EQ(text.RenumberLink(c.prefix, c.from, c.to), c.found) << c.content;
    EXPECT_EQ(Content(&text), c.after) << c.content;
  }
}

TEST_F(ObjTextTest, LinksOfEarlyTitles) {
  struct Case {
    std::string instruction;
    int32_t kind, target;
    std::u16string text;
    int32_t newWindow;
    CBaseObject* object;
  };
  // The tree must exist before the table below, which stores a pointer to page 3. For the same
  // reason the loop keeps this title instead of making a new one for each case.
  MakeTitle();
  // Every old instruction gives an action item, even "##Custom Message", whose kind is
  // ACTION_NONE. Prefixes such as "MailTo:" and "##NewWindow:" are removed from the target string,
  // the latter setting the new-window flag. The byte E9 becomes the character U+00E9.
  const Case cases[] = {
      {"##Next Page", ACTION_GOTO, TARGET_NEXTPAGE, u"", 0, nullptr},
      {"##Previous Section", ACTION_GOTO, TARGET_PREVSECTION, u"", 0, nullptr},
      {"##ChapSectPage 3", ACTION_GOTO, TARGET_CHAPSECTPAGE, u"", 0, Page(3)},
      {"##Title other.xml", ACTION_GOTO, TARGET_TITLE, u"other.xml", 0, nullptr},
      {"MailTo:ann@example.org", ACTION_MAILTO, TARGET_NONE, u"ann@example.org", 0, nullptr},
      {"##NewWindow:http://example.org/a", ACTION_GOTO, TARGET_URL, u"http://example.org/a", 1, nullptr},
      {"##Custom Message", ACTION_NONE, TARGET_NONE, u"", 0, nullptr},
      {"##Current Page", ACTION_GOTO, TARGET_CURRPAGE, u"", 0, nullptr},
      {"http://example.org/\xe9", ACTION_GOTO, TARGET_URL, u"http://example.org/\u00e9", 0, nullptr},
  };
  for (const Case& c : cases) {
    CObjText* text = MakeText("{\\rtf1 " + Link(c.instruction, "\\ul go") + "}");
    title_.m_nVersion = 2;
    // Taken before the conversion, which uses up this id for the new action. MakeText leaves the
    // counter alone, and the counter keeps growing from case to case.
    const int32_t id = title_.m_nNextId;
    text->ResolveReferences(&title_);
    // Two things change in the content: the instruction now names the new action, and \sshlink is
    // added after the formatting in front of the link text.
    EXPECT_EQ(Content(text), "{\\rtf1 " + Link("##Action " + std::to_string(id), "\\ul\\sshlink go") + "}")
        << c.instruction;
    // Stops the test if there isn't exactly one action, since the next line takes the first
    // element.
    ASSERT_EQ(ActionIds(text), std::vector<int32_t>{id}) << c.instruction;
    const CActionItem& item = *text->m_actions[0];
    EXPECT_EQ(item.m_nKind, c.kind) << c.instruction;
    EXPECT_EQ(item.m_nTarget, c.target) << c.instruction;
    EXPECT_EQ(item.m_strTargetString, c.text) << c.instruction;
    EXPECT_EQ(item.m_bNewWindow, c.newWindow) << c.instruction;
    EXPECT_EQ(item.m_pTargetObject, c.object) << c.instruction;
  }

  // Reference links and unknown "##" links stay; a later title converts
  // nothing.
  for (const auto& [instruction, version] :
       std::vector<std::pair<std::string, int32_t>>{{"##Reference 3", 2}, {"##Unknown", 2}, {"##Next Page", 3}}) {
    const std::string content = "{\\rtf1 " + Link(instruction) + "}";
    CObjText* text = MakeText(content, {}, {3});
    title_.m_nVersion = version;
    text->ResolveReferences(&title_);
    EXPECT_EQ(Content(text), content) << instruction;
    EXPECT_TRUE(text->m_actions.empty()) << instruction;
  }
}

TEST_F(ObjTextTest, ResolveAndDropReferences) {
  MakeTitle();
  CObjText* text = MakeText("{\\rtf1 " + Link("##Action 7") + "}", {7});
  text->m_nLabelObjectId = 3;
  text->m_actions[0]->m_nTargetObjectId = 2;
  text->m_actions[0]->m_nSubTargetId = 3;
  // At this version the label id is turned into a pointer along with the action's targets; compare
  // version 5 at the end of the test.
  title_.m_nVersion = 12;
  text->ResolveReferences(&title_);
  EXPECT_EQ(text->m_pLabelObject, Page(3));
  EXPECT_EQ(text->m_actions[0]->m_pTargetObject, Page(2));
  EXPECT_EQ(text->m_actions[0]->m_pSubTarget, Page(3));

  // Page 2 is the action's target, page 3 its sub-target and the text's label. The second call
  // brings the older stamp 10, and the later one, 1000, stays.
  text->PropagateLastUpdated(1000, Page(2));
  EXPECT_EQ(text->m_nLastUpdated, 1000u);
  text->PropagateLastUpdated(10, Page(3));
  EXPECT_EQ(text->m_nLastUpdated, 1000u);

  // Pointers to objects in the set are cleared and the others stay; a pointer left behind would
  // dangle once its object is deleted. Page 3 is just named here, not removed from the tree, so
  // its id can serve again below.
  text->DropReferences(RemovedObjectSet{Page(3)});
  EXPECT_EQ(text->m_pLabelObject, nullptr);
  EXPECT_EQ(text->m_actions[0]->m_pTargetObject, Page(2));
  EXPECT_EQ(text->m_actions[0]->m_pSubTarget, nullptr);

  // Titles of versions 1 to 8 keep the label as an id.
  CObjText* older = MakeText("", {});
  older->m_nLabelObjectId = 3;
  title_.m_nVersion = 5;
  older->ResolveReferences(&title_);
  EXPECT_EQ(older->m_pLabelObject, nullptr);
}

TEST_F(ObjTextTest, PlainText) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b Bold} and {\\i it{\\ul al}}: \\u8364? " + Link("##Action 7", "link") +
           " end\\par}",
       u"Bold and ital: \u20ac link end"},
      {"{\\rtf1\\ansi caf\\'e9 {\\field{\\*\\fldinst MERGEFIELD x}{\\fldrslt 42}}\\par second\\par\r\n}",
       u"caf\u00e9 42\r\nsecond"},
      {"Plain\r\ntext\r\n", u"Plain\r\ntext"},
      {"a {##Action 7} b", u"a  b"},
      {"x ##Action 7} y", u"x  y"},
      {"a {##Action 7 b", u"a "},
      {"a\x18"
       "b",
       u"ab"},
      {"", u""},
  };
  for (const auto& [content, plain] : cases) {
    CObjText text(nullptr);
    text.m_strText = CUString(content.data(), int(content.size()));
    EXPECT_EQ(Plain(&text), plain) << content;
  }

  // The product reads the text itself: no page runtime is needed.
  SetPageRuntimeServices(nullptr);
  CObjText text(nullptr);
  text.m_strText = CUString("{\\rtf1\\ansi Seven \\b eleven\\b0\\par}");
  EXPECT_EQ(Plain(&text), u"Seven eleven");
  text.m_strText = CUString("words");
  EXPECT_EQ(Plain(&text), u"words");
}

// The inset is border plus margin plus one for an outline: 2 + 3 + 1 = 6. The inner rectangle is
// in the text's own coordinates, so 100 by 50 leaves 6 to 94 across and 6 to 44 down.
TEST_F(ObjTextTest, FrameInsetAndInnerRect) {
  CObjText text(nullptr);
  text.m_nBorderSize = 2;
  text.m_nMarginSize = 3;
  text.m_bOutline = 1;
  text.m_nWidth = 100;
  text.m_nHeight = 50;
  EXPECT_EQ(text.GetFrameInset(), 6);
  RECT rc;
  text.GetInnerRect(&rc);
  EXPECT_EQ((std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<LONG>{6, 6, 94, 44}));
  text.m_bOutline = 0;
  EXPECT_EQ(text.GetFrameInset(), 5);
}

TEST_F(ObjTextTest, ClipToVisiblePart) {
  CObjText text(nullptr);
  text.m_nWidth = 100;
  text.m_nHeight = 50;
  text.m_nBorderSize = 5;
  auto dc = DC::CreateMemory();
  // The bitmap must be large enough to hold the expected clip box, which reaches to (195, 145).
  dc->SelectBitmap(dc->CreateCompatibleBitmap(200, 200));

  CObjDocument inside(nullptr);
  inside.m_nX = 10;
  inside.m_nY = 10;
  inside.m_nWidth = 20;
  inside.m_nHeight = 20;
  // The object covers 10 to 30 both ways, within the area 5 to 95 by 5 to 45 that the border
  // leaves. Nothing needs clipping, and the answer is false.
  EXPECT_FALSE(text.ClipToVisiblePart(*dc, 110, 60, &inside));

  CObjDocument across(nullptr);
  across.m_nX = 80;
  across.m_nY = 30;
  across.m_nWidth = 40;
  across.m_nHeight = 40;
  // Drawn at (180, 130): the visible part is (80..95, 30..45) of the text,
  // moved by (100, 100).
  EXPECT_TRUE(text.ClipToVisiblePart(*dc, 180, 130, &across));
  RECT box;
  dc->GetClipBox(&box);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{180, 130, 195, 145}));
}

TEST_F(ObjTextTest, WrapAroundObjects) {
  MakeTitle();
  // Places a 20 by 20 object on page 2, whose tree then owns it. The id is set by hand because the
  // callback reports objects by id.
  auto make = [&](int32_t id, int32_t x, int32_t y, int32_t onTop) {
    auto* o = new CObjDocument(&title_);
    o->m_nId = id;
    o->m_nX = x;
    o->m_nY = y;
    o->m_nWidth = 20;
    o->m_nHeight = 20;
    o->m_bOnTop = onTop;
    Page(2)->AppendChild(o);
    return o;
  };
  auto* text = new CObjText(&title_);
  text->m_nId = 50;
  text->m_nX = 100;
  text->m_nY = 100;
  text->m_nWidth = 100;
  text->m_nHeight = 100;
  text->m_nMarginSize = 2;
  text->m_nTextFlags = TEXTFLAG_WRAPOBJECTS;
  Page(2)->AppendChild(text);

  // Covers 90 to 110 both ways, so 102 to 110 overlaps the wrap area: 8 by 8 at offset 0, less the
  // inset of 2, gives -2. It comes before the text but is on top, so it counts.
  CBaseObject* beforeOnTop = make(60, 90, 90, 1);
  // Overlaps the area, but comes before the text and isn't on top, so the text doesn't wrap around
  // it.
  CBaseObject* beforeBelow = make(61, 150, 150, 0);
  // Covers 190 to 210 across, cut at 198 to a width of 8. Its position is 190 - 102 - 2 = 86
  // across and 110 - 102 - 2 = 6 down; the height stays 20.
  CBaseObject* after = make(62, 190, 110, 0);
  CBaseObject* afterOutside = make(63, 300, 300, 0);
  auto* group = new CObjGroup(&title_);
  Page(2)->AppendChild(group);

  // The order in this list decides what counts as before or after the text.
  const std::vector<CBaseObject*> page{beforeOnTop, beforeBelow, text, after, afterOutside, group};
  std::vector<std::vector<int>> frames;
  std::vector<CBaseObject*> placed;
  CObjText::CollectWrapRects(
      text,
      [&](int32_t id, int x, int y, int w, int h) {
        frames.push_back({id, x, y, w, h});
      },
      &page, &placed);
  // Wrap area (102, 102, 198, 198); positions relative to it, less the inset.
  EXPECT_EQ(frames, (std::vector<std::vector<int>>{{60, -2, -2, 8, 8}, {62, 86, 6, 8, 20}}));
  EXPECT_EQ(placed, (std::vector<CBaseObject*>{beforeOnTop, after}));

  // A text on top has only objects after it and on top placed.
  text->m_bOnTop = 1;
  frames.clear();
  CObjText::CollectWrapRects(
      text, [&](int32_t id, int, int, int, int) { frames.push_back({id}); }, &page, nullptr);
  // Object 60 is on top but comes before the text, and 62 comes after it but isn't on top, so
  // neither meets both conditions. The list of placed objects may be null.
  EXPECT_TRUE(frames.empty());

  // Without the wrap flag, or without the page's objects, nothing.
  text->m_bOnTop = 0;
  text->m_nTextFlags = 0;
  CObjText::CollectWrapRects(
      text, [&](int32_t id, int, int, int, int) { frames.push_back({id}); }, &page, nullptr);
  // With the flag back, the missing page list is the sole reason for an empty result in the next
  // call.
  text->m_nTextFlags = TEXTFLAG_WRAPOBJECTS;
  CObjText::CollectWrapRects(
      text, [&](int32_t id, int, int, int, int) { frames.push_back({id}); }, nullptr, nullptr);
  EXPECT_TRUE(frames.empty());
}

// The number after \sscharaux is compared as a whole, so 171 stays although it starts with 17. The
// answer is 0 even though one number was replaced, so it must not be read as a count.
TEST_F(ObjTextTest, ReplaceEmbeddedObjectId) {
  CObjText text(nullptr);
  text.m_strText = CUString("a \\sscharaux17{\\pict\\sswindow x} \\sscharaux171{\\pict\\sswindow y}");
  EXPECT_EQ(text.ReplaceEmbeddedObjectId(17, 40), 0);
  EXPECT_EQ(Content(&text), "a \\sscharaux40{\\pict\\sswindow x} \\sscharaux171{\\pict\\sswindow y}");
}

}  // namespace
