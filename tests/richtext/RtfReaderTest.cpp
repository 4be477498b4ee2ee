/*
 * Feeds RTF to RtfReader::Read and checks the RichDocument that comes back. Two tables of named
 * cases, one of regular and one of malformed input, compare only the plain text, while the single
 * tests look into paragraphs, runs, fields, objects and rows. In that model runs point to fields
 * and objects, and paragraphs to table rows, by index with -1 for none, so the tests check the
 * indexes together with the lists they lead into. Each test reads its own document, and none
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/richtext/RtfReader.h"
#include "platform/text/Codec.h"

namespace {

// Binary mode keeps line ends and other bytes as they are in the file. A file that cannot be
// opened gives an empty string, so it shows up as failed checks on the document and not as an
// error of its own.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/rtf/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Both sides of a comparison go through this, so a failure prints as UTF-8 text.
std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

struct PlainCase {
  // Becomes part of the test's name, so it must be unique in its table and made of characters that
  // GoogleTest accepts there, such as letters and digits.
  const char* name;
  std::string rtf;
  std::u16string plain;
};

// Holds nothing; it ties the case type to the TEST_P below.
class ReaderPlainText : public testing::TestWithParam<PlainCase> {};

TEST_P(ReaderPlainText, GivesTheWords) {
  const PlainCase& c = GetParam();
  EXPECT_EQ(Narrow(RtfReader::Read(c.rtf).GetPlainText()), Narrow(c.plain)) << c.name;
}

const PlainCase kPlainCases[] = {
    {"Paragraphs", R"({\rtf1\ansi Hello\par World})", u"Hello\r\nWorld"},
    {"FinalParagraphMark", R"({\rtf1\ansi A\par})", u"A\r\n"},
    {"HyperlinkResult", R"({\rtf1 Go {\field{\*\fldinst HYPERLINK "##Action 12"}{\fldrslt{\ul next page}}} now.})",
     u"Go next page now."},
    {"MergeFieldResult", R"({\rtf1 Score {\field{\*\fldinst MERGEFIELD score}{\fldrslt 42}}!})", u"Score 42!"},
    {"FieldResultWithParagraph", R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt one\par two}} three})",
     u"one\r\ntwo three"},
    {"NestedFieldInInstruction",
     R"({\rtf1 {\field{\*\fldinst {HYPERLINK "}{\field{\*\fldinst MERGEFIELD u}{\fldrslt a}}{"}}{\fldrslt link}}})",
     u"link"},
    {"UnicodeWithFallback", R"({\rtf1 \u8364?\u233\'e9 x})", u"\u20ac\u00e9 x"},
    {"UnicodeNegativeSurrogatePair", R"({\rtf1 \u-10179?\u-8704?!})", u"\U0001F600!"},
    {"UnpairedSurrogatesMended", R"({\rtf1 \u-10179?x\u-8704?\u-10179?})", u"\uFFFDx\uFFFD\uFFFD"},
    {"UnicodeNegativeBmp", R"({\rtf1 \u-4064?})", u"\uF020"},
    {"Uc0SkipsNothing", R"({\rtf1\uc0 \u8364 x})", u"\u20acx"},
    {"Uc2SkipsTwoBytes", R"({\rtf1\uc2 \u20013\'d6\'d0!})", u"\u4e2d!"},
    {"UcIsGroupScoped", R"({\rtf1 {\uc2 \u20013\'d6\'d0}\u8364?})", u"\u4e2d\u20ac"},
    {"FallbackStopsAtGroupEnd", R"({\rtf1\uc3 {\u233}ab})", u"\u00e9ab"},
    {"FallbackControlWordCountsOnce", R"({\rtf1\uc1 \u233\emdash x})", u"\u00e9x"},
    {"CodePage1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", u"caf\u00e9 \u20ac"},
    {"CodePage1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041f\u0440\u0438"},
    {"FontCharsetWins",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial CE;}}\f1 \'b9\f0 \'b9})",
     u"\u0105\u00b9"},
    {"FontWithoutCharsetUsesDocument", R"({\rtf1\ansicpg1253{\fonttbl{\f0 Arial;}}\f0 \'e1})", u"\u03b1"},
    {"DoubleByteCodePage", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83A})", u"\u3042\u30a2"},
    {"UnknownCodePageUsesAnsi", R"({\rtf1\ansicpg4242 caf\'e9})", u"caf\u00e9"},
    {"FontCodePageOverride", R"({\rtf1{\fonttbl{\f0\fcharset0\cpg1251 X;}}\f0 \'e0})", u"\u0430"},
    {"LiteralUtf8", "{\\rtf1 caf\xc3\xa9}", u"caf\u00e9"},
    {"Literal8Bit", "{\\rtf1\\ansi caf\xe9}", u"caf\u00e9"},
    {"NestedGroupsAndSkippedDestinations",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}{\*\generator G;}{\info{\title T}})"
     R"({\*\unknowndest secret{\b more}}{\stylesheet{\s0 Normal;}}A{\b B{\i C{\ul}}}D{\*\bkmkstart x}E})",
     u"ABCDE"},
    {"SkippedGroupKeepsFieldsOut", R"({\rtf1 A{\*\mystery{\field{\*\fldinst X}{\fldrslt hidden}}}B})", u"AB"},
    {"BinaryDataIsNotRtf", R"({\rtf1 A{\*\blob\bin3 }}}}B})", u"AB"},
    {"SpecialCharacters", R"({\rtf1 a\tab b\line c\~d\emdash\{\}\\\lquote\rquote})",
     u"a\tb\r\nc\u00a0d\u2014{}\\\u2018\u2019"},
    {"Table", R"({\rtf1\trowd\cellx1000\cellx2000\intbl A\cell B\cell\row\pard C\par})", u"A\tB\r\nC\r\n"},
    {"HiddenTextLeftOut", R"({\rtf1 A{\v secret}B})", u"AB"},
    {"PicturesLeftOut", R"({\rtf1 A{\pict\pngblip\picw10\pich10 89504e47}B})", u"AB"},
    {"ObjectResultPicture", R"({\rtf1 A{\object\objemb{\*\objdata 0102}{\result{\pict\wmetafile8 01}}}B})", u"AB"},
    {"ShapePictureOnce", R"({\rtf1 A{\*\shppict{\pict\pngblip 00}}{\nonshppict{\pict\wmetafile8 00}}B})", u"AB"},
    {"UnicodeDestination", R"({\rtf1 {\upr{bad}{\*\ud{good}}}})", u"good"},
    {"ListText", R"({\rtf1 {\pntext\'b7\tab}Item\par})", u"\u00b7\tItem\r\n"},
    {"ListTextLeadingBlanksDropped", R"({\rtf1 {\listtext\pard\plain  1.\tab}A\par{\listtext   {\b  2.}\tab}B\par})",
     u"1.\tA\r\n2.\tB\r\n"},
    {"BlanksElsewhereKept", R"({\rtf1 {\b  x}{\i  y}})", u" x y"},
    {"BackslashNewlineIsParagraph", "{\\rtf1 A\\\nB}", u"A\r\nB"},
};

// Naming the tests after their cases keeps a test's name the same when another case is put in
// before it.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderPlainText, testing::ValuesIn(kPlainCases),
                         [](const testing::TestParamInfo<PlainCase>& i) { return i.param.name; });

// The expected values belong to model.rtf and change with it. Sizes are checked with ASSERT before
// elements are used, because indexing past the end of a vector is undefined.
TEST(RtfReader, ModelOfAnAuthoredText) {
  RichDocument doc = RtfReader::Read(ReadFixture("model.rtf"));

  EXPECT_EQ(doc.codePage, 1252u);
  ASSERT_EQ(doc.fonts.size(), 3u);
  EXPECT_EQ(doc.fonts[0], (RichFont{u"Arial", 0, 2, 0, 0}));
  EXPECT_EQ(doc.fonts[1], (RichFont{u"Times New Roman CE", 238, 1, 2, 0}));
  EXPECT_EQ(doc.fonts[2].charset, 2);

  // Objects are not part of the words.
  EXPECT_EQ(Narrow(doc.GetPlainText()),
            Narrow(u"Title\r\nText itulstredhi \u0105\r\nSee next page and [3].\r\nScore: 42 of \r\n"
                   u"Pic  and \r\nA1\tB1\r\nLast"));
  // Eight paragraphs make seven lines of text: the cells A1 and B1 are paragraphs of their own,
  // joined by a tab.
  ASSERT_EQ(doc.paragraphs.size(), 8u);

  // Paragraph format, taken at the paragraph mark.
  const Paragraph& title = doc.paragraphs[0];
  // Starts from the defaults and is compared as a whole, so a property that the reader sets
  // without cause fails too.
  ParaFormat pf;
  pf.align = ParaAlign::Center;
  pf.leftIndent = 720;
  pf.rightIndent = 360;
  pf.firstIndent = -360;
  pf.spaceBefore = 120;
  pf.spaceAfter = 240;
  // The sign has to survive: in RTF it tells an exact line height from a minimum one.
  pf.lineSpacing = -300;
  pf.tabs = {{5000, TabStop::Kind::Right, TabStop::Leader::Dots}, {7000, TabStop::Kind::Left, TabStop::Leader::None}};
  EXPECT_EQ(title.format, pf);
  EXPECT_EQ(title.end, ParaEnd::Paragraph);
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_TRUE(title.runs[0].format.bold);
  // Sizes are in half points, so this is 14 points.
  EXPECT_EQ(title.runs[0].format.halfPoints, 28);
  EXPECT_EQ(title.runs[0].format.font, 0);

  // Character formats and colours from the colour table.
  const auto& runs = doc.paragraphs[1].runs;
  // A run ends where the format changes: "Text ", "it", "ul", "st", "red", "hi" and the rest make
  // seven.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].text, u"Text ");
  EXPECT_EQ(runs[0].format.font, 1);
  EXPECT_EQ(runs[0].format.halfPoints, 20);
  EXPECT_FALSE(runs[0].format.bold);
  EXPECT_TRUE(runs[1].format.italic);
  EXPECT_TRUE(runs[2].format.underline);
  EXPECT_TRUE(runs[3].format.strike);
  EXPECT_EQ(runs[4].format.color, RGB(255, 0, 0));
  EXPECT_EQ(runs[5].format.background, RGB(255, 255, 0));
  EXPECT_EQ(runs[6].text, u" \u0105");
  // The title's indents, spacing and tabs must not carry over to the next paragraph.
  EXPECT_EQ(doc.paragraphs[1].format, ParaFormat());

  // Fields keep instruction and result; hyperlinks give their code.
  ASSERT_EQ(doc.fields.size(), 4u);
  EXPECT_EQ(doc.fields[0].instruction, u"HYPERLINK \"##Action 12\"");
  // The link code is the target without its quotes. A field of another kind, such as the
  // MERGEFIELD below, gives an empty one.
  EXPECT_EQ(doc.fields[0].LinkCode(), u"##Action 12");
  EXPECT_EQ(doc.fields[1].LinkCode(), u"##Reference 3");
  EXPECT_EQ(doc.fields[2].instruction, u"MERGEFIELD score");
  EXPECT_EQ(doc.fields[2].Kind(), u"MERGEFIELD");
  EXPECT_EQ(doc.fields[2].LinkCode(), u"");
  // These are indexes into doc.fields, in order, not the fields themselves.
  EXPECT_EQ(doc.Hyperlinks(), (std::vector<int>{0, 1}));
  const auto& links = doc.paragraphs[2].runs;
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[1].text, u"next page");
  EXPECT_EQ(links[1].field, 0);
  EXPECT_TRUE(links[1].format.linkStyle);
  EXPECT_EQ(links[1].format.color, RGB(0, 0, 255));
  // The text between two links belongs to no field.
  EXPECT_EQ(links[2].field, -1);
  EXPECT_EQ(links[3].text, u"[3]");
  EXPECT_EQ(links[3].field, 1);
  // A field with an empty result keeps its place as an empty run.
  const auto& score = doc.paragraphs[3].runs;
  ASSERT_EQ(score.size(), 4u);
  EXPECT_EQ(score[3].text, u"");
  EXPECT_EQ(score[3].field, 3);

  // Objects: a window placeholder with the title object's id and a picture.
  ASSERT_EQ(doc.objects.size(), 2u);
  EXPECT_EQ(doc.objects[0].kind, ObjectKind::Window);
  EXPECT_EQ(doc.objects[0].id, 17);
  EXPECT_EQ(doc.objects[0].width, 100);
  EXPECT_EQ(doc.objects[0].goalHeight, 750);
  EXPECT_EQ(doc.objects[1].kind, ObjectKind::Picture);
  EXPECT_EQ(doc.objects[1].format, PictureFormat::Png);
  // A picture has no id, unlike the window placeholder before it.
  EXPECT_EQ(doc.objects[1].id, -1);
  // The \x89 escape ends at the P, which is no hex digit; a letter from A to F there would be
  // taken into it.
  EXPECT_EQ(doc.objects[1].data, std::string("\x89PNG\r\n"));
  const auto& pic = doc.paragraphs[4];
  EXPECT_EQ(pic.format.align, ParaAlign::Right);
  ASSERT_EQ(pic.runs.size(), 4u);
  EXPECT_EQ(pic.runs[1].object, 0);
  // An object takes one placeholder character in its run. GetPlainText leaves that out, which is
  // why "Pic  and " above has two blanks in a row.
  EXPECT_EQ(pic.runs[1].text, std::u16string(1, kObjectChar));
  EXPECT_EQ(pic.runs[3].object, 1);

  // A table row with its cells.
  ASSERT_EQ(doc.rows.size(), 1u);
  // Cells are given by their right edges, not their widths. A cell without shading holds kNoColor.
  EXPECT_EQ(doc.rows[0], (TableRow{0, 108, {{2000, RGB(255, 255, 0)}, {4000, kNoColor}}}));
  EXPECT_EQ(doc.paragraphs[5].end, ParaEnd::Cell);
  // The last cell of a row ends with Row in place of Cell; the row mark adds no paragraph of its
  // own.
  EXPECT_EQ(doc.paragraphs[6].end, ParaEnd::Row);
  EXPECT_EQ(doc.paragraphs[5].row, 0);
  EXPECT_EQ(doc.paragraphs[6].row, 0);
  EXPECT_TRUE(doc.paragraphs[6].format.inTable);
  EXPECT_EQ(doc.paragraphs[4].row, -1);
  // Nothing closes the last paragraph in the file, so it has no end mark.
  EXPECT_EQ(doc.paragraphs[7].end, ParaEnd::None);
  EXPECT_EQ(doc.paragraphs[7].row, -1);
}

// The field has nothing to show, yet an empty run stands between "A" and "B" to hold its position.
// That run takes its bold from the group around the field.
TEST(RtfReader, FieldWithoutResultKeepsFormatAndPlace) {
  RichDocument doc = RtfReader::Read(R"({\rtf1 A{\b{\field{\*\fldinst HYPERLINK "##Action 4"}}}B})");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].field, 0);
  EXPECT_TRUE(runs[1].text.empty());
  EXPECT_TRUE(runs[1].format.bold);
  EXPECT_EQ(doc.fields[0].LinkCode(), u"##Action 4");
}

// A run names the innermost field it lies in, and the parent index leads outwards. The three
// letters share one format but stay three runs, as the field goes from 0 to 1 and back to 0.
TEST(RtfReader, NestedFieldResults) {
  RichDocument doc = RtfReader::Read(
      R"({\rtf1 {\field{\*\fldinst HYPERLINK "##Action 1"}{\fldrslt a{\field{\*\fldinst MERGEFIELD v}{\fldrslt b}}c}}})");
  ASSERT_EQ(doc.fields.size(), 2u);
  EXPECT_EQ(doc.fields[1].parent, 0);
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].field, 0);
  EXPECT_EQ(runs[1].field, 1);
  EXPECT_EQ(runs[2].field, 0);
  EXPECT_EQ(doc.Hyperlinks(), std::vector<int>{0});
}

// Only eight of the twenty nested fields are recorded, but the text of all twenty results is kept.
// Each level opens two groups, the field and its result, hence two closing braces per level.
TEST(RtfReader, DeeplyNestedFieldsAreBounded) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 20; ++i) rtf += "{\\field{\\*\\fldinst MERGEFIELD f}{\\fldrslt r";
  for (int i = 0; i < 20; ++i) rtf += "}}";
  rtf += "}";
  RichDocument doc = RtfReader::Read(rtf);
  EXPECT_EQ(doc.fields.size(), 8u);
  EXPECT_EQ(doc.GetPlainText(), std::u16string(20, u'r'));
}

// Three rows need two definitions, as the first two both have a single cell ending at 100. Rows
// with the same index are thus not necessarily one row; the paragraph end tells where each one
// stops.
TEST(RtfReader, RowsRepeatingTheirDefinitionShareIt) {
  RichDocument doc = RtfReader::Read(
      R"({\rtf1\trowd\cellx100\intbl a\cell\row\trowd\cellx100\intbl b\cell\row\trowd\cellx200\intbl c\cell\row})");
  ASSERT_EQ(doc.rows.size(), 2u);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].row, 0);
  EXPECT_EQ(doc.paragraphs[1].row, 0);
  EXPECT_EQ(doc.paragraphs[2].row, 1);
}

// \plain returns to the font named by \deff, here 1, and \f9 is not in the font table, so it gives
// font 1 too. "b" and "c" then have equal formats and merge.
TEST(RtfReader, PlainAndUnknownFontsFallBackToTheDefault) {
  RichDocument doc = RtfReader::Read(R"({\rtf1\deff1{\fonttbl{\f0 Courier;}{\f1 Arial;}}\f0\b\fs40 a\plain b\f9 c})");
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 2u);  // "b" and "c" share the default format
  EXPECT_EQ(runs[0].format.font, 0);
  EXPECT_TRUE(runs[0].format.bold);
  EXPECT_EQ(runs[1].text, u"bc");
  // The fields not named keep their defaults, so this also proves that \plain cleared the bold and
  // the size of 40.
  EXPECT_EQ(runs[1].format, CharFormat{.font = 1});
  EXPECT_EQ(doc.defaultFont, 1);
}

// The signature has to start at the first byte, so a leading blank is refused, and "{\rtf" with
// nothing after it is not enough.
TEST(RtfReader, IsRtf) {
  EXPECT_TRUE(RtfReader::IsRtf("{\\rtf1}"));
  EXPECT_FALSE(RtfReader::IsRtf("{\\rtf"));
  EXPECT_FALSE(RtfReader::IsRtf(" {\\rtf1}"));
  EXPECT_FALSE(RtfReader::IsRtf("plain"));
}

// Malformed input never crashes and reads as far as it goes.
struct MalformedCase {
  const char* name;
  // A std::string carries its length, so a case can hold NUL bytes or be put together from parts.
  std::string rtf;
  std::u16string plain;
};

class ReaderMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(ReaderMalformed, ReadsTheReadablePrefix) {
  const MalformedCase& c = GetParam();
  RichDocument doc = RtfReader::Read(c.rtf);
  EXPECT_EQ(Narrow(doc.GetPlainText()), Narrow(c.plain)) << c.name;
  // Even empty input gives one paragraph, so the first can be used without a check.
  EXPECT_FALSE(doc.paragraphs.empty());
}

const MalformedCase kMalformedCases[] = {
    {"Empty", "", u""},
    {"NotRtf", "just text", u"just text"},
    {"UnclosedGroups", R"({\rtf1 Hello {\b world)", u"Hello world"},
    {"TextAfterTheLastBrace", R"({\rtf1 A}}}B)", u"A"},
    {"StrayCloseBeforeText", "}A", u""},
    {"GroupsInTextWithoutOuterGroup", "a {b} c} d", u"a b c"},
    {"TruncatedControlWord", R"({\rtf1 A\)", u"A"},
    {"TruncatedHexEscape", R"({\rtf1 A\'4)", u"A"},
    {"BadHexEscape", R"({\rtf1 A\'zzB})", u"AzzB"},
    {"TruncatedUnicode", R"({\rtf1 A\u)", u"A"},
    {"UnicodeWithoutNumber", R"({\rtf1 A\u-B})", u"A-B"},
    {"HugeNumbers", R"({\rtf1\fs99999999999999999999 A\li-99999999999999 B\cf4294967297 C})", u"ABC"},
    {"HugeUnicode", R"({\rtf1 \u99999999999 xY})", u"\uFFFFY"},
    {"HugeUc", R"({\rtf1\uc99999 \u65 ABCDEFGHIJKLMNOPQRSTUVWXYZ})", u"AQRSTUVWXYZ"},
    {"BinPastTheEnd", R"({\rtf1 A{\pict\bin999999 abc)", u"A"},
    {"BinNegative", R"({\rtf1 A\bin-5 B})", u"AB"},
    {"BinInsideFallback", "{\\rtf1 \\u233\\bin2 }}x}", u"\u00e9x"},
    {"StarAtTheEnd", R"({\rtf1 A{\*)", u"A"},
    {"FieldCutShort", R"({\rtf1 A{\field{\*\fldinst HYPERLINK "##Action 1")", u"A"},
    {"ResultCutShort", R"({\rtf1 A{\field{\*\fldinst HYPERLINK "x"}{\fldrslt li)", u"Ali"},
    {"LoneSurrogate", R"({\rtf1 \u-10179?x\u-8704?})", u"\uFFFDx\uFFFD"},
    {"ColourOutOfRange", R"({\rtf1{\colortbl;\red1;}\cf99\highlight-3 A})", u"A"},
    {"FontTableWithoutEntries", R"({\rtf1{\fonttbl Arial;}\f0 A})", u"A"},
    {"NulAndControlBytes",
     std::string("{\\rtf1 A\0\x01\x7f"
                 "B}",
                 13),
     u"A\u007fB"},
    {"OddHexInPicture", R"({\rtf1 {\pict 123}A})", u"A"},
    {"LongControlWord", "{\\rtf1 A\\" + std::string(5000, 'x') + "123 B}", u"AB"},
    {"HighBytesInvalidUtf8", "{\\rtf1 \xff\xfe}", u"\u00ff\u00fe"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReaderMalformed, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& i) { return i.param.name; });

// The closing braces of levels beyond the limit must still be matched. Otherwise the document
// would end early, as in TextAfterTheLastBrace, and " after" would be lost. The blank before
// "deep" only ends the \b, while the one before "after" is text.
TEST(RtfReader, DeepNestingIsBoundedButBalanced) {
  std::string deep = "{\\rtf1 a";
  for (int i = 0; i < 100000; ++i) deep += "{\\b";
  deep += " deep";
  for (int i = 0; i < 100000; ++i) deep += "}";
  deep += " after}";
  RichDocument doc = RtfReader::Read(deep);
  EXPECT_EQ(doc.GetPlainText(), u"adeep after");
  ASSERT_EQ(doc.paragraphs[0].runs.size(), 3u);
  // Bold was set inside the nested groups, so it must be gone once they have all closed.
  EXPECT_FALSE(doc.paragraphs[0].runs[2].format.bold);
}

}  // namespace
