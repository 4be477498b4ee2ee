// RTF files written by pandoc, by a word processor and by hand in the list
// forms of word processors and plain editors, laid out by us and
// compared with the word processor's own layout of the same files (made by
// tests/fixtures/richtext/fidelity/make.sh): the left edge of every line,
// list numbers and tab-aligned text within 2 px, and the distance from each
// line to the next within 2 px.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/richtext/RichLayout.h"
#include "platform/richtext/RtfReader.h"
#include "platform/text/Codec.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Place {
  TextPos pos;
  char16_t c;
};

// `lateSpacing`: the file sets a paragraph's space after behind its text
// (pandoc does so for the last item of a list). The word processor drops such
// spacing; the paragraph's format holds for the whole paragraph, and we keep
// it: the line after such a paragraph may lie that space lower.
void CheckAgainstTheWordProcessor(const std::string& name, bool lateSpacing = false) {
  const std::string dir = std::string(VENDULE_FIXTURES) + "/richtext/fidelity/";
  const std::string rtf = Slurp(dir + name + ".rtf");
  std::istringstream expected(Slurp(dir + name + ".layout"));
  ASSERT_FALSE(rtf.empty());
  RichDocument doc = RtfReader::Read(rtf);
  std::vector<Place> text;
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    int col = 0;
    for (const Run& r : doc.paragraphs[p].runs) {
      for (char16_t c : r.text) text.push_back(Place{TextPos{int(p), col++}, r.format.hidden ? u'\0' : c});
    }
    text.push_back(Place{TextPos{int(p), col}, u'\n'});
  }
  std::string key;
  int width = 0;
  expected >> key >> width;
  ASSERT_EQ(key, "width");
  RichLayout layout;
  RichLayout::Options o;
  o.width = width;
  layout.Build(doc, o);

  size_t cursor = 0;
  double theirTop = 0, theirPrevious = 0;
  int ourPrevious = 0, lines = 0, checked = 0;
  bool lineStart = false;
  int previousPara = -1;
  std::string line;
  std::getline(expected, line);
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    fields >> key;
    if (key == "line") {
      fields >> theirTop;
      lineStart = true;
      continue;
    }
    double x = 0;
    std::string word;
    fields >> x;
    std::getline(fields >> std::ws, word);
    const std::u16string w = Utf8ToUtf16(word);
    // The word in our text, from where the last one was found.
    size_t at = cursor;
    for (; at + w.size() <= text.size(); ++at) {
      size_t k = 0;
      while (k < w.size() && text[at + k].c == w[k]) ++k;
      if (k == w.size()) break;
    }
    ASSERT_LE(at + w.size(), text.size()) << name << ": \"" << word << "\" not found";
    cursor = at + w.size();
    RECT first{}, last{};
    ASSERT_TRUE(layout.CharRect(text[at].pos, &first));
    ASSERT_TRUE(layout.CharRect(text[at + w.size() - 1].pos, &last));
    const bool afterTab = at > 0 && text[at - 1].c == u'\t';
    SCOPED_TRACE(name + ": " + line);
    if (key == "end") {
      EXPECT_NEAR(last.right, x, 2);
      ++checked;
    } else if (lineStart || afterTab) {
      EXPECT_NEAR(first.left, x, 2);
      ++checked;
    }
    if (lineStart) {
      if (lines > 0) {
        double late = 0;
        const int para = text[at].pos.para;
        if (lateSpacing && para > 0 && para != previousPara)
          late = doc.paragraphs[size_t(para) - 1].format.spaceAfter * 96 / 1440;
        const double difference = first.top - ourPrevious - (theirTop - theirPrevious);
        if (std::abs(difference - late) > 2) {
          EXPECT_NEAR(difference, 0, 2);
        }
      }
      previousPara = text[at].pos.para;
      ourPrevious = first.top;
      theirPrevious = theirTop;
      ++lines;
      lineStart = false;
    }
  }
  EXPECT_GT(lines, 8);
  EXPECT_GT(checked, lines);
}

}  // namespace

TEST(Fidelity, ListsAndLinksWrittenByPandoc) { CheckAgainstTheWordProcessor("pandoc-lists", true); }

TEST(Fidelity, TabStopsListsAndBlankLinesWrittenByAWordProcessor) {
  CheckAgainstTheWordProcessor("word-processor-tabs");
}

TEST(Fidelity, ListsWithTheirMarkersInListTextGroups) { CheckAgainstTheWordProcessor("word-lists"); }

TEST(Fidelity, ListsInTheOlderNumberingWords) { CheckAgainstTheWordProcessor("pn-lists"); }

TEST(Fidelity, ListsAsTheWordProcessorWritesThem) { CheckAgainstTheWordProcessor("lo-lists"); }
