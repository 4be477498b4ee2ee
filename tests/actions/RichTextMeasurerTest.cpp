// The results pages' measurer over the rich-text control.
#include <gtest/gtest.h>

#include "actions/RichTextMeasurer.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/TerKit.h"

namespace {

// Height of an RTF text laid out by a control of that width.
int ControlHeight(const std::string& rtf, int width) {
  // Gives the height the control itself reports, as a yardstick for the measurer; -1 means that no
  // control could be created. The buffer is lent from rtf together with its length, and the height
  // is read before the control is closed.
  TerCreateParams p;
  p.width = width;
  p.height = 50;
  p.style = TER_STYLE_HIDDEN;
  p.buffer = rtf.data();
  p.bufferLength = int(rtf.size());
  if (!CreateTerWindow(&p)) return -1;
  const int h = TerGetTextHeight(p.control);
  CloseTer(p.control);
  return h;
}

// The first word is bold, red, 14 point (fs28 counts half points) Times New Roman; the rest is
// plain and 10 point. The change of format shows whether a new text takes the first character's
// format or a later one.
const std::string kScore =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f1\\fs28\\b\\cf1 Score\\b0\\cf0\\fs20  of the test\\par}";

TEST(RichTextMeasurer, NewTextTakesTheFirstCharactersFormatAndTheControlsHeight) {
  IRichTextMeasurer* m = GetRichTextMeasurer();
  ASSERT_NE(m, nullptr);
  // The rectangle does not start at zero, so a mix-up of position and size would show. Its width
  // is 210 - 10 = 200.
  RECT rect{10, 20, 210, 40};
  WString text(u"You scored 87 of 100 points in this test, well done");
  const std::string out = m->MeasureRtfText(kScore, &text, rect, LOGFONTW{});
  RichDocument doc = RtfReader::Read(out);
  // Reading the result back adds the line end of the closing paragraph, hence the extra \r\n.
  EXPECT_EQ(doc.GetPlainText(), text.c_str() + std::u16string(u"\r\n"));
  for (const Paragraph& p : doc.paragraphs)
    for (const ::Run& r : p.runs) {
      EXPECT_TRUE(r.format.bold);
      EXPECT_FALSE(r.format.italic);
      EXPECT_EQ(r.format.color, RGB(255, 0, 0));
      EXPECT_EQ(r.format.halfPoints, 28);
      EXPECT_EQ(doc.FontOf(r.format)->face, u"Times New Roman");
    }
  // Two lines or more at 200 pixels: as high as the control lays it out.
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.bottom - rect.top, ControlHeight(out, 200));
  EXPECT_GT(rect.bottom - rect.top, ControlHeight(kScore, 200));
}

// The height of the original text is a lower limit: a single character in its place must not give
// a smaller rectangle.
TEST(RichTextMeasurer, AShorterTextNeverShrinksTheFirstMeasurement) {
  IRichTextMeasurer* m = GetRichTextMeasurer();
  RECT measured{0, 0, 200, 10};
  const std::string same = m->MeasureRtfText(kScore, nullptr, measured, LOGFONTW{});
  EXPECT_EQ(same, kScore);  // no text: only measured
  EXPECT_EQ(measured.bottom, ControlHeight(kScore, 200));
  RECT rect{0, 0, 200, 10};
  WString tiny(u"1");
  // The returned text does not matter here, only the rectangle.
  m->MeasureRtfText(kScore, &tiny, rect, LOGFONTW{});
  EXPECT_EQ(rect.bottom, measured.bottom);
  EXPECT_GE(rect.right, measured.right);
}

TEST(RichTextMeasurer, AnEmptyTextTakesThePageFont) {
  LOGFONTW font{};
  font.lfHeight = -32;
  font.lfWeight = 700;
  std::u16string face = u"Arial";
  // The copy brings no terminator; the zeros from the initialisation end the name.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  RECT rect{0, 0, 300, 10};
  WString text(u"Ada");
  const std::string out = GetRichTextMeasurer()->MeasureRtfText("", &text, rect, font);
  RichDocument doc = RtfReader::Read(out);
  ASSERT_FALSE(doc.paragraphs.empty());
  ASSERT_FALSE(doc.paragraphs[0].runs.empty());
  EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);
  // 32 pixels at 96 per inch are 24 points, or 48 half points.
  EXPECT_EQ(doc.paragraphs[0].runs[0].format.halfPoints, 48);
  EXPECT_GE(rect.bottom, 30);
}

TEST(RichTextMeasurer, AnEmptyTextTakesThePageFontAtTheSizeTheTextWindowShows) {
  // Pixels at 96 per inch to the nearest point; a height of 0 is the usual
  // 13 pixels.
  const struct {
    LONG height;
    int halfPoints;
  } cases[] = {{-13, 20}, {-14, 22}, {0, 20}, {-15, 22}, {-16, 24}, {-32, 48}};
  // For example, 14 pixels are 10.5 points, rounded to 11 and so 22 half points, while 15 pixels
  // are 11.25 points and give 22 as well.
  for (const auto& c : cases) {
    LOGFONTW font{};
    font.lfHeight = c.height;
    RECT rect{0, 0, 300, 10};
    WString text(u"Ada");
    const std::string out = GetRichTextMeasurer()->MeasureRtfText("", &text, rect, font);
    RichDocument doc = RtfReader::Read(out);
    ASSERT_FALSE(doc.paragraphs.empty());
    ASSERT_FALSE(doc.paragraphs[0].runs.empty());
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.halfPoints, c.halfPoints) << c.height;
    EXPECT_EQ(doc.FontOf(doc.paragraphs[0].runs[0].format)->face, u"Arial") << "no face: Arial";
  }
}

}  // namespace
