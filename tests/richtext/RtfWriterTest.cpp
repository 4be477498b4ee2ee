#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

namespace {

std::string ReadWriterFixture(const char* name) {
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/rtf/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RoundTripCase {
  const char* name;
  std::string rtf;
};

class WriterRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Reading what the writer wrote gives the same model, and writing that again
// the same bytes.
TEST_P(WriterRoundTrip, KeepsTheModel) {
  RichDocument first = RtfReader::Read(GetParam().rtf);
  std::string written = RtfWriter::Write(first);
  RichDocument second = RtfReader::Read(written);
  EXPECT_EQ(first, second) << written;
  EXPECT_EQ(RtfWriter::Write(second), written);
  EXPECT_EQ(first.GetPlainText(), second.GetPlainText());
  for (char c : written) ASSERT_LT(uint8_t(c), 0x80) << written;
}

const RoundTripCase kRoundTrips[] = {
    {"AuthoredText", ReadWriterFixture("model.rtf")},
    {"Unicode", R"({\rtf1\ansi\ansicpg1252 \u8364?\u233\'e9 \u20013?\u-10179?\u-8704? \u1055?})"},
    {"CodePages",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 \'c0\'f0;}{\f1\fcharset238 X\'3bY;}{\f2\cpg1253 G;}})"
     R"(\f0 \'cf\f1 \'b9\f2 \'e1})"},
    {"DoubleByte", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83A})"},
    {"NestedFields",
     R"({\rtf1 {\field{\*\fldinst HYPERLINK "##Action 1"}{\fldrslt a{\field{\*\fldinst MERGEFIELD v}{\fldrslt b}}c}}})"},
    {"FieldAcrossParagraphs",
     R"({\rtf1\pard\qc {\field{\*\fldinst HYPERLINK "x"}{\fldrslt one\par\pard\qr two}} three\par\pard\qj four})"},
    {"EmptyFieldResults",
     R"({\rtf1 A{\b{\field{\*\fldinst HYPERLINK "##Action 4"}}}{\field{\*\fldinst MERGEFIELD m}{\fldrslt }}B})"},
    {"SpecialText", R"({\rtf1 a\tab b\line c\~d\-e\_f \{braces\} back\\slash {\v hidden}{\super 2}{\sub 3}})"},
    {"Table", R"({\rtf1{\colortbl;\red1\green2\blue3;}\trowd\trgaph50\trleft-10\clcbpat1\cellx1000\cellx2000)"
              R"(\intbl A\par B\cell C\cell\row\trowd\cellx3000\intbl D\cell\row\pard E})"},
    {"Objects",
     R"({\rtf1 \sscharaux5{\pict\sswindow\picw10\pich20}{\pict\jpegblip\picscalex50\picscaley200 ffd8}{\pict\wmetafile8 0102})"
     R"({\object\objemb\objw300\objh200{\*\objdata 00}}{\pict\dibitmap0 00}{\pict\wbitmap0 00}{\pict\emfblip 00}{\pict\macpict 00}})"},
    // A picture whose metafile mapping mode is followed by another format.
    {"MappingModeBeforeOtherBlip", R"({\rtf1 {\pict\wmetafile8\pngblip 00}{\pict\wmetafile3\sswindow\jpegblip 01}})"},
    {"Tabs",
     R"({\rtf1\pard\tqc\tlhyph\tx100\tqdec\tlul\tx200\tlth\tx300\tleq\tx400\tlmdot\tx500\tb600\sl240\slmult1 x\par})"},
    {"FieldsLeftOpen",
     R"({\rtf1 a{\field{\*\fldinst HYPERLINK "x" }{\fldrslt {\i b{\field{\*\fldinst MERGEFIELD y}{\fldrslt)"},
    {"FieldsWithoutOuterGroup", R"(a \field{\*\fldinst  X }\fldrslt\i\field{x}y)"},
    {"SecondResultGroup", R"({\rtf1 {\field{\*\fldinst X}{\fldrslt\b }{\fldrslt 42}}})"},
    {"LineMultipleWithoutSpacing", R"({\rtf1\slmult1 a\par})"},
    {"NoFonts", R"({\rtf1 plain words})"},
    {"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriterRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& i) { return i.param.name; });

// The forms that other code edits as bytes and that other readers expect.
TEST(RtfWriter, WritesFieldsObjectsAndUnicodeInTheirByteForms) {
  RichDocument doc = RtfReader::Read(ReadWriterFixture("model.rtf"));
  doc.paragraphs[0].runs[0].text = u"\u00e9\u4e2d\U0001F600\u041f";
  std::string rtf = RtfWriter::Write(doc);
  for (const char* part : {
           R"({\field{\*\fldinst HYPERLINK "##Action 12"}{\fldrslt{)",
           R"({\field{\*\fldinst MERGEFIELD score}{\fldrslt{)",
           R"(\sscharaux17{\pict\sswindow)",
           R"(\u233\'e9\u20013?\u-10179?\u-8704?\u1055?)",
           R"({\colortbl;\red255\green0\blue0;)",
           R"(\fcharset238\fprq2 Times New Roman CE;)",
           R"({\f1\fs20  \u261\'b9})",
       })
    EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
  EXPECT_TRUE(RtfReader::IsRtf(rtf));
}

TEST(RtfWriter, PlainTextDocumentRoundTrips) {
  RichFont font{u"Liberation Sans", 0, 2, 0, 0};
  CharFormat format;
  format.halfPoints = 28;
  format.bold = true;
  format.color = RGB(255, 0, 0);
  RichDocument doc = RichDocument::FromPlainText(u"Line one\r\nLine\ttwo {x}\u2028\u00e9", font, format);
  RichDocument back = RtfReader::Read(RtfWriter::Write(doc));
  EXPECT_EQ(back, doc);
}

// What the reader makes of table borders, padding, blank lines' marks and
// object ids, the writer gives back, and the reader reads again the same.
TEST(RtfWriter, CellSidesPaddingMarksAndObjectIdsRoundTrip) {
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
      "\\trowd\\trgaph60\\trpaddl100\\trpaddfl3\\trpaddb40\\trpaddfb3\\clbrdrt\\brdrs\\clbrdrr\\brdrnone"
      "\\clpadl30\\clpadfl3\\clpadt50\\clpadft3\\cellx1000\\clbrdrb\\brdrs\\brdrw45\\cellx2000"
      "\\pard\\intbl a\\cell\\fs48\\cf1\\cell\\row\\pard\\fs72\\par\\fs20 "
      "b\\sscharaux-7{\\pict\\sswindow\\picw10\\pich10}\\par}";
  const RichDocument doc = RtfReader::Read(rtf);
  ASSERT_EQ(doc.rows.size(), 1u);
  const TableRow& row = doc.rows[0];
  EXPECT_EQ(row.padding[kCellLeft], 100);
  EXPECT_EQ(row.padding[kCellBottom], 40);
  EXPECT_EQ(row.padding[kCellTop], -1);
  ASSERT_EQ(row.cells.size(), 2u);
  EXPECT_EQ(row.cells[0].borders, 1 << kCellTop);  // the right side was taken away again
  EXPECT_EQ(row.cells[0].padding[kCellTop], 30);   // written as "left"
  EXPECT_EQ(row.cells[0].padding[kCellLeft], 50);  // written as "top"
  EXPECT_EQ(row.cells[1].borders, 1 << kCellBottom);
  EXPECT_EQ(row.cells[1].borderWidth[kCellBottom], 45);
  EXPECT_EQ(row.cells[0].borderWidth[kCellTop], 0);
  ASSERT_GE(doc.paragraphs.size(), 4u);
  ASSERT_TRUE(doc.paragraphs[1].mark);  // the empty second cell
  EXPECT_EQ(doc.paragraphs[1].mark->halfPoints, 48);
  EXPECT_EQ(doc.paragraphs[1].mark->color, RGB(0, 0, 255));
  ASSERT_TRUE(doc.paragraphs[2].mark);  // the blank line
  EXPECT_EQ(doc.paragraphs[2].mark->halfPoints, 72);
  EXPECT_FALSE(doc.paragraphs[3].mark);  // a paragraph with text has none
  ASSERT_EQ(doc.objects.size(), 1u);
  EXPECT_EQ(doc.objects[0].id, -1);  // a negative id names no object
  const std::string written = RtfWriter::Write(doc);
  EXPECT_EQ(written.find("sscharaux"), std::string::npos);
  EXPECT_EQ(RtfReader::Read(written), doc);
}

}  // namespace

// The format of the last, unended empty paragraph's mark survives writing:
// a document that is only "\b" (found by the reader's fuzz harness) and one
// whose text ends in a bold blank line read back as they were.
TEST(RtfWriter, TheLastEmptyParagraphsMarkRoundTrips) {
  for (const char* rtf : {"\\b", "{\\rtf1 A\\par\\fs48\\b}", "{\\rtf1 A\\par}"}) {
    const RichDocument doc = RtfReader::Read(rtf);
    EXPECT_TRUE(RtfReader::Read(RtfWriter::Write(doc)) == doc) << rtf;
  }
}
