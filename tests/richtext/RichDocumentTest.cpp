/*
 * Checks how plain text is cut into paragraphs and written back, which run gives a document its
 * first character's format, and how the target is taken out of a hyperlink instruction. The first
 * and last checks run tables of input and expected result; the second reads one small RTF
 * document.
 */
#include <gtest/gtest.h>

#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

namespace {

struct PlainInCase {
  std::u16string text;
  std::u16string plain;
  size_t paragraphs;
};

TEST(RichDocument, FromPlainTextSplitsParagraphsAndLines) {
  // CR LF counts as one break, and a trailing one opens no further paragraph: "A\r\n" stays at 1.
  // Vertical tab and U+2028 break a line inside a paragraph, so their case has three lines but one
  // paragraph.
  const PlainInCase cases[] = {
      {u"A\r\nB", u"A\r\nB", 2},
      {u"A\nB\rC", u"A\r\nB\r\nC", 3},
      {u"A\u0015B\u2029C", u"A\r\nB\r\nC", 3},
      {u"A\vB\u2028C", u"A\r\nB\r\nC", 1},
      {u"A\r\n", u"A\r\n", 1},
      {u"\r\n\r\n", u"\r\n\r\n", 2},
      {u"", u"", 1},
      {u"x\x01y\tz\x1f", u"xy\tz", 1},
  };
  for (const auto& c : cases) {
    RichDocument doc = RichDocument::FromPlainText(c.text);
    EXPECT_EQ(doc.GetPlainText(), c.plain);
    EXPECT_EQ(doc.paragraphs.size(), c.paragraphs);
  }
}

TEST(RichDocument, FirstCharacterFormatSkipsPicturesAndEmptyRuns) {
  RichDocument doc = RtfReader::Read(
      R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Times;}}{\colortbl;\red255\green0\blue0;})"
      R"(\pard\qc{\pict\pngblip 00}\f1\fs28\b\cf1 Old {\field{\*\fldinst HYPERLINK "##Action 1"}{\fldrslt link}})"
      R"(\plain more\par\pard\qr second\par})");
  // The picture stands before \f1\fs28\b\cf1, so its format in place of that of "Old" would miss
  // the values expected here.
  CharFormat first = doc.FirstCharFormat();
  EXPECT_EQ(first.font, 1);
  EXPECT_TRUE(first.bold);
  EXPECT_EQ(first.halfPoints, 28);
  EXPECT_EQ(first.color, RGB(255, 0, 0));
}

TEST(RichDocument, LinkCodeOfHyperlinkInstructions) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"HYPERLINK \"##Action 12\"", u"##Action 12"},
      {u"HYPERLINK \"##Reference 3\"", u"##Reference 3"},
      {u"hyperlink  http://example.org/a", u"http://example.org/a"},
      {u"HYPERLINK \"a b\" \\o \"tip\"", u"a b"},
      {u"HYPERLINK \\l \"anchor\"", u""},
      {u"HYPERLINK \"unterminated", u"unterminated"},
      {u"HYPERLINK", u""},
      {u"MERGEFIELD \"x\"", u""},
  };
  for (const auto& [instruction, code] : cases) {
    RichField field{instruction, -1};
    EXPECT_EQ(field.LinkCode(), code);
  }
}

}  // namespace
