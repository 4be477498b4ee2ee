// What the layout makes of a table of paragraphs that take every way through
// its line building (wrapping, words longer than a line, tabs and stops,
// pictures, indents, alignment, mixed sizes and baselines, hidden text, line
// spacing, empty paragraphs, long paragraphs laid out in slices, values at
// the limits the layout clamps), written out as text — the place of every
// character, the objects' rectangles and a digest of the pixels drawn — and
// compared with what the layout gave when the table was made
// (fixtures/richtext/layout_lines.txt; VENDULE_WRITE_FIXTURE=1 writes it anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/richtext/RichLayout.h"
#include "platform/richtext/RtfReader.h"
#include "support/RecordedFixture.h"

namespace {
namespace layout_lines {

// Opens the document that Describe closes with "}" after a case's body. The colour table starts
// with an empty entry, so \cf1 is red, \cf2 blue and \highlight3 yellow, colours that the ink
// counts in Describe tell apart. \fs24 is 12 points, 16 px at 96 DPI.
const char* const kHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}"
    "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\\fs24 ";

// A 6 x 4 PNG made by ImageMagick.
const char* const kPng =
    "89504e470d0a1a0a0000000d494844520000000600000004010300000097cadc0000000003504c54453060c07d88715d0000000b4944"
    "415408d76360800000000800012f20dd310000000049454e44ae426082";

// Ordinary words, `chars` characters of them.
std::string Words(size_t chars) {
  // 67 characters, with a blank after the last word so that copies join without merging two words.
  static const std::string kWords = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
  std::string s;
  while (s.size() < chars) s += kWords;
  // Cut to the exact length, inside a word if need be. Words(150) is two copies, 134 characters,
  // and "alpha beta gamma". Cases that put a run change at a certain column rely on this.
  s.resize(chars);
  return s;
}

// A word without a break point.
std::string Word(size_t chars) {
  // 34 letters: Word(40) is one copy and "Superc", with no blank where the copies meet.
  static const std::string kLetters = "Supercalifragilisticexpialidocious";
  std::string s;
  while (s.size() < chars) s += kLetters;
  s.resize(chars);
  return s;
}

// Stops at uneven distances (Pango repeats the last distance past its last
// stop).
std::vector<TabStop> Stops(int count) {
  std::vector<TabStop> stops;
  // In twips: 190, 380, 450, 640, 830, 900 and so on, so the steps are 190 or 70 and the positions
  // still rise. Stops(80) ends at 12080, which is 805 px at 15 twips a pixel, inside the 1200 px
  // of the case that uses it.
  for (int i = 1; i <= count; ++i) stops.push_back(TabStop{i * 150 + i % 3 * 40, TabStop::Kind::Left, {}});
  return stops;
}

// A paragraph's text made of `tabs` tabs with a letter after every other one.
std::u16string Tabs(int tabs) {
  std::u16string t = u"y";
  // Even passes add a bare tab, odd ones a tab and the letter: Tabs(4) is "y\t\ty\t\ty".
  for (int i = 0; i < tabs; ++i) t += i % 2 ? u"\ty" : u"\t";
  return t;
}

// One row of the table. Rows fill the fields by position, so a field put in between would shift
// the values of the rows below.
struct Case {
  std::string name;
  std::string body;  // RTF after the head
  int width = 300;
  // Either function may be left empty; Describe tests it before the call. An edit makes documents
  // that are awkward to write as RTF, such as ones with empty runs or lone surrogates.
  std::function<void(RichDocument&)> edit;            // changes to the document read
  std::function<void(RichLayout::Options&)> options;  // changes to the options
};

// Names, order and contents of the rows all end up in the recorded table, which is compared line
// by line. A row added, renamed or moved therefore needs the table written anew; one put in the
// middle also shifts the lines after it.
std::vector<Case> Cases() {
  // This picture states only its size of 6 x 4 pixels; the next one asks for 600 x 450 twips,
  // which is 40 x 30 px at 15 twips a pixel.
  const std::string png = std::string("{\\pict\\pngblip\\picw6\\pich4 ") + kPng + "}";
  const std::string pngGoal = std::string("{\\pict\\pngblip\\picw6\\pich4\\picwgoal600\\pichgoal450 ") + kPng + "}";
  return {
      {"wrapped words", "\\pard " + Words(150) + "\\par", 200, {}, {}},
      {"one line", "\\pard short line\\par", 300, {}, {}},
      {"line breaks", "\\pard one\\line two\\line\\line four\\par", 300, {}, {}},
      {"word longer than the line", "\\pard " + Word(120) + "\\par", 150, {}, {}},
      {"long word after a blank", "\\pard a " + Word(120) + " b\\par", 150, {}, {}},
      {"long word short of 64", "\\pard " + Word(60) + "\\par", 100, {}, {}},
      {"long word centred", "\\pard\\qc " + Word(100) + "\\par", 170, {}, {}},
      {"long word right", "\\pard\\qr " + Word(100) + "\\par", 170, {}, {}},
      {"long word justified", "\\pard\\qj " + Word(100) + "\\par", 170, {}, {}},
      {"long word first-line indent", "\\pard\\li300\\fi600 " + Word(100) + "\\par", 200, {}, {}},
      {"long word hanging", "\\pard\\li900\\fi-600 " + Word(100) + "\\par", 200, {}, {}},
      {"long word two fonts", "\\pard " + Word(40) + "{\\b " + Word(40) + "}\\par", 150, {}, {}},
      {"long word with a picture", "\\pard " + Word(40) + png + Word(40) + "\\par", 150, {}, {}},
      {"long word beyond a slice", "\\pard " + Word(2600) + "\\par", 400, {}, {}},
      {"default stops", "\\pard a\\tab b\\tab\\tab c\\tab d\\par", 300, {}, {}},
      {"stops of every kind",
       "\\pard\\tqr\\tldot\\tx1400\\tqc\\tlhyph\\tx2600\\tqdec\\tlul\\tx3600\\tb4000\\tx4400\\tlth\\tx4800 "
       "A\\tab right\\tab centre\\tab 12.345\\tab left\\tab\\tab end\\par",
       400,
       {},
       {}},
      {"stops repeated and left of the indent",
       "\\pard\\li1440\\tx720\\tx2000\\tx2000\\tx2001 a\\tab b\\tab c\\par",
       400,
       {},
       {}},
      {"stops past 64",
       "\\pard x\\par",
       1200,
       [](RichDocument& d) {
         // 80 stops are more than the 64 of the case's name, and 90 tabs are more than the stops,
         // so the text also runs past the last stop. The new run replaces the "x" of the body,
         // which only provides a paragraph to edit.
         d.paragraphs[0].format.tabs = Stops(80);
         d.paragraphs[0].runs = {Run{Tabs(90), {}, -1, -1}};
       },
       {}},
      {"stops given twice",
       "\\pard x\\par",
       1200,
       [](RichDocument& d) {
         // Puts two equal stops side by side: 80 entries at 40 positions, which is above 64 only
         // if duplicates are counted.
         for (const TabStop& t : Stops(40)) d.paragraphs[0].format.tabs.insert(d.paragraphs[0].format.tabs.end(), 2, t);
         d.paragraphs[0].runs = {Run{Tabs(60), {}, -1, -1}};
       },
       {}},
      {"bar stop", "\\pard\\tb1000\\tx2000 a\\tab b\\par", 300, {}, {}},
      {"tabs wrapping",
       "\\pard " +
           [] {
             // Builds "w0\tab w1\tab " and so on up to w11, the lambda being called where the row
             // is made. The blank after \tab ends the control word and is not text.
             std::string s;
             for (int i = 0; i < 12; ++i) s += "w" + std::to_string(i) + "\\tab ";
             return s;
           }() +
           "\\par",
       250,
       {},
       {}},
      {"tab at a hanging indent", "\\pard\\li720\\fi-360 1.\\tab " + Words(120) + "\\par", 250, {}, {}},
      {"decimal stop bold first", "\\pard\\tqdec\\tx2000 {\\b A}\\tab 3.25\\par", 300, {}, {}},
      {"pictures", "\\pard a " + pngGoal + " b " + png + " c\\par", 300, {}, {}},
      {"pictures wrapping", "\\pard " + Words(30) + pngGoal + Words(30) + pngGoal + Words(30) + "\\par", 150, {}, {}},
      {"picture sized by the host",
       "\\pard x" + png + "y" + pngGoal + "z\\par",
       300,
       {},
       [](RichLayout::Options& o) {
         // Gives a size for the first picture only, 40 x 30 px in place of its 6 x 4. For the
         // second it returns false and leaves the size unset, so the row takes both ways through
         // the callback.
         o.objectSize = [](int index, SIZE* s) {
           if (index != 0) return false;
           *s = SIZE{40, 30};
           return true;
         };
       }},
      {"picture alone", "\\pard " + pngGoal + "\\par", 300, {}, {}},
      {"first-line indent", "\\pard\\li600\\fi900 " + Words(160) + "\\par", 250, {}, {}},
      {"hanging indent", "\\pard\\li1440\\fi-720 " + Words(160) + "\\par", 250, {}, {}},
      {"hanging past the margin", "\\pard\\li240\\fi-1200 x\\tab " + Words(80) + "\\par", 250, {}, {}},
      {"right indent", "\\pard\\ri1500\\li300 " + Words(120) + "\\par", 300, {}, {}},
      {"right aligned", "\\pard\\qr " + Words(160) + "\\par", 250, {}, {}},
      {"centred", "\\pard\\qc " + Words(160) + "\\par", 250, {}, {}},
      {"justified", "\\pard\\qj " + Words(160) + "\\par", 250, {}, {}},
      {"justified with an indent", "\\pard\\qj\\li400\\fi400 " + Words(160) + "\\par", 250, {}, {}},
      {"sizes and baselines",
       "\\pard normal {\\fs56 big} {\\fs14 small} x{\\super sup} y{\\sub sub} {\\f1 Times} {\\f2\\b\\i Courier} "
       "{\\fs40\\super big sup} end\\par",
       300,
       {},
       {}},
      {"formats",
       "\\pard {\\b bold} {\\i italic} {\\ul under} {\\strike struck} {\\cf1 red} {\\cf2\\ul blue} "
       "{\\highlight3 marked} {\\cf0 auto}\\par",
       300,
       {},
       {}},
      {"bold first", "\\pard {\\b\\i Bold} plain {\\b bold} {\\fs36 big}\\par", 300, {}, {}},
      {"text colour",
       "\\pard auto {\\cf1 red} {\\cf0 auto}\\par",
       300,
       {},
       [](RichLayout::Options& o) { o.textColor = RGB(0, 128, 0); }},
      {"hidden text", "\\pard {\\v hidden first }visible {\\v\\fs72 tall hidden}end {\\v tail}\\par", 300, {}, {}},
      {"only hidden", "\\pard {\\v\\fs48 nothing shown}\\par", 300, {}, {}},
      {"empty", "\\pard\\par", 300, {}, {}},
      {"empty with a tall mark", "\\pard{\\fs64\\par}", 300, {}, {}},
      {"empty runs",
       "\\pard x\\par",
       300,
       [](RichDocument& d) {
         // The 30-point format stands only on runs without text, before and after the "a", so the
         // row records what such runs do to the height of a line.
         CharFormat big;
         big.halfPoints = 60;
         d.paragraphs[0].runs = {Run{u"", big, -1, -1}, Run{u"a", {}, -1, -1}, Run{u"", big, -1, -1}};
         // Two kinds of blank paragraph follow: one with no run at all, and one whose single run
         // is empty but carries the large format.
         d.paragraphs.push_back(Paragraph{});
         Paragraph blank;
         blank.runs = {Run{u"", big, -1, -1}};
         d.paragraphs.push_back(blank);
       },
       {}},
      {"controls and surrogates",
       "\\pard x\\par",
       300,
       [](RichDocument& d) {
         // The literal is split after \x01 and \x1f because "b" and "c" are hex digits and would
         // be read as part of the escape. The second run holds a surrogate pair, which takes two
         // columns, then a high and a low surrogate each without its partner.
         d.paragraphs[0].runs = {Run{u"a\x01"
                                     u"b\x1f"
                                     u"c\u2028d",
                                     {},
                                     -1,
                                     -1},
                                 Run{u"\U0001F600 e \xD800 f\xDC00g", {}, -1, -1}};
       },
       {}},
      {"double spacing", "\\pard\\sl480\\slmult1 " + Words(140) + "\\par", 250, {}, {}},
      {"spacing at least", "\\pard\\sl480 " + Words(100) + " {\\fs72 tall}\\par", 250, {}, {}},
      {"spacing exactly", "\\pard\\sl-200 " + Words(100) + " {\\fs72 tall}\\par", 250, {}, {}},
      {"spacing multiple past the limit", "\\pard\\sl9999\\slmult1 " + Words(1500) + "\\par", 400, {}, {}},
      {"spacing exactly past the limit", "\\pard\\sl-30000 " + Words(1500) + "\\par", 400, {}, {}},
      {"multiple spacing of a tall line", "\\pard\\sl2400\\slmult1 {\\fs600 A} " + Words(1500) + "\\par", 400, {}, {}},
      {"runs that start slices, decimal stop",
       "\\pard x\\par",
       400,
       [](RichDocument& d) {
         // Every word a run, every other one larger: a slice starts where
         // a line does, at the start of a run.
         Paragraph& p = d.paragraphs[0];
         p.format.tabs = {TabStop{1440, TabStop::Kind::Decimal, {}}};
         p.runs.clear();
         for (int i = 0; i < 500; ++i) {
           CharFormat f;
           // Odd runs are 24 points, even ones 10. A run with a tab needs i % 4 == 0, so it is
           // always a small one. That makes 125 tabs in 500 runs, and at 5 characters a run the
           // paragraph is 2,500 long.
           f.halfPoints = i % 2 ? 48 : 20;
           p.runs.push_back(Run{i % 4 ? u"word " : u"\t1.5 ", f, -1, -1});
         }
       },
       {}},
      {"spacing at the 32-bit limit", "\\pard\\sl-2147483648 ab\\par\\pard\\sl2147483647 cd\\par", 300, {}, {}},
      {"slices", "\\pard " + Words(2600) + "\\par", 400, {}, {}},
      {"slices in one line", "\\pard " + Words(2600) + "\\par", 100000, {}, {}},
      {"run ending at a slice",
       "\\pard x\\par",
       300,
       [](RichDocument& d) {
         // The lengths fix where the runs change: red starts at column 1024, the hidden text at
         // 1324 and the last run, with its tab, at 1329. Words gives plain ASCII, so copying it
         // char by char is enough.
         std::u16string a, b;
         for (char c : Words(1024)) a += char16_t(c);
         for (char c : Words(300)) b += char16_t(c);
         CharFormat red;
         red.color = RGB(200, 0, 0);
         CharFormat hidden;
         hidden.hidden = true;
         d.paragraphs[0].runs = {Run{a, {}, -1, -1}, Run{b, red, -1, -1}, Run{u"gone ", hidden, -1, -1},
                                 Run{u"\tlast", {}, -1, -1}};
       },
       {}},
      {"run across slices",
       "\\pard x\\par",
       400,
       [](RichDocument& d) {
         // The hidden text takes columns 700 to 705, the bold run 706 to 2205 and the two tabs
         // 2206 and 2207; the text ends at 2608.
         std::u16string a, b, c;
         for (char ch : Words(700)) a += char16_t(ch);
         for (char ch : Words(1500)) b += char16_t(ch);
         for (char ch : Words(400)) c += char16_t(ch);
         CharFormat bold;
         bold.bold = true;
         CharFormat hidden;
         hidden.hidden = true;
         d.paragraphs[0].runs = {Run{a, {}, -1, -1}, Run{u"hidden", hidden, -1, -1}, Run{b, bold, -1, -1},
                                 Run{u"\t\t", {}, -1, -1}, Run{c, {}, -1, -1}};
       },
       {}},
      {"32-bit indents",
       "\\pard\\li2147483647\\fi-2147483647\\ri-2147483647 a b\\par\\pard\\fi2147483647 c\\par",
       300,
       {},
       {}},
      {"32-bit stops and sizes",
       "\\pard\\tx2147483647\\tqr\\tx-2147483647 a\\tab {\\fs2147483647 b}\\tab c\\par",
       300,
       {},
       {}},
      {"32-bit picture",
       "\\pard a{\\pict\\pngblip\\picw2147483647\\pich2147483647\\picwgoal2147483647"
       "\\pichgoal2147483647\\picscalex2147483647 " +
           std::string(kPng) + "}b\\par",
       300,
       {},
       {}},
      {"zoomed",
       "\\pard\\li360\\fi-360\\tx1000 a\\tab " + Words(100) + "{\\fs48 big}" + png + "\\par",
       400,
       {},
       [](RichLayout::Options& o) { o.zoom = 250; }},
      {"around a frame",
       "\\pard\\li200\\fi400 " + Words(500) + "\\par",
       300,
       {},
       [](RichLayout::Options& o) {
         // At a width of 300, lines beside the first frame have 180 px to its left and lines
         // beside the second 180 px to its right, before indents. From y 90 to 130 neither frame
         // is in the way.
         o.frames = {RECT{180, 20, 300, 90}, RECT{0, 130, 120, 180}};
       }},
      {"several paragraphs",
       "\\pard\\sb120\\sa240 first " + Words(40) + "\\par\\pard\\qc second\\par\\pard\\qr third\\par",
       200,
       {},
       {}},
  };
}

// Text of a paragraph (hidden runs included), one UTF-16 unit a column.
int Columns(const Paragraph& p) {
  // The sum is also the column behind the last character, which Describe asks for as well. A
  // paragraph without runs gives 0.
  int n = 0;
  for (const Run& r : p.runs) n += int(r.text.size());
  return n;
}

// Every character's place, by lines (columns of one top and bottom), the
// objects' rectangles, and what the drawn picture holds.
std::string Describe(const Case& c) {
  RichDocument doc = RtfReader::Read(std::string(kHead) + c.body + "}");
  // Comes after reading and before Build, so that what is laid out is the edited document.
  if (c.edit) c.edit(doc);
  RichLayout layout;
  RichLayout::Options o;
  o.width = c.width;
  // Runs after the row's width is set, so it can change that too.
  if (c.options) c.options(o);
  layout.Build(doc, o);
  std::ostringstream out;
  out << "== " << c.name << "\n";
  out << "size " << layout.Width() << " x " << layout.Height() << "\n";
  for (size_t para = 0; para < doc.paragraphs.size(); ++para) {
    out << "para " << para << "\n";
    const int columns = Columns(doc.paragraphs[para]);
    RECT line{};
    bool open = false;
    // One column more than the text has: the place behind the last character, which gives an empty
    // paragraph its one entry.
    for (int col = 0; col <= columns; ++col) {
      RECT r{};
      // A column without a place closes the open line, so the next column that has one starts a
      // new line with its own top, bottom and number.
      if (!layout.CharRect(TextPos{int(para), col}, &r)) {
        if (open) out << "\n";
        open = false;
        out << "  " << col << " not laid out\n";
        continue;
      }
      // A line goes on while top and bottom both match its first character. With column 0 at left
      // 24, 9 px wide, on a line from 0 to 18, the output is "  0-18 @0: 24+9".
      if (!open || r.top != line.top || r.bottom != line.bottom) {
        if (open) out << "\n";
        out << "  " << r.top << "-" << r.bottom << " @" << col << ":";
        line = r;
        open = true;
      }
      out << " " << r.left;
      // A place without width is written as its left edge alone.
      if (r.right != r.left) out << "+" << (r.right - r.left);
    }
    if (open) out << "\n";
  }
  for (size_t i = 0; i < doc.objects.size(); ++i) {
    RECT r{};
    if (layout.ObjectRect(int(i), &r))
      out << "object " << i << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom << "\n";
    else out << "object " << i << " not laid out\n";
  }
  // The picture: pixels by kind of ink (dark, red, blue, green, yellow
  // highlight, other) and a digest of all of them.
  const int w = std::clamp(layout.Width() + 8, 1, 1200), h = std::clamp(layout.Height() + 8, 1, 1600);
  // The 8 px added to the layout's size catch ink just past its right and bottom edges. The bitmap
  // is held between 1 px and 1200 x 1600; of a larger layout, what lies beyond is checked only by
  // the places written above.
  auto bitmap = Bitmap::CreateColor(w, h);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(bitmap);
  // The ground must be white before drawing, since the loop below takes pure white for bare paper
  // and puts every pixel into the digest.
  dc->FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  layout.Draw(*dc, 0, 0, RECT{0, 0, w, h});
  int dark = 0, red = 0, blue = 0, green = 0, yellow = 0, other = 0;
  uint64_t digest = 1469598103934665603ULL;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF px = ColorFromPixel(bitmap->PixelAt(x, y));
      const int r = GetRValue(px), g = GetGValue(px), b = GetBValue(px);
      // Stands before the test for white so that bare pixels go in too. Multiplying after each XOR
      // makes the order count: ink moved by one pixel can leave the counts as they were, but not,
      // collisions aside, the digest. The unsigned product wraps on overflow.
      digest = (digest ^ px) * 1099511628211ULL;
      if (r == 255 && g == 255 && b == 255) continue;
      // The first test that fits wins. The head's red, 200,0,0, sums to exactly 200, so it is not
      // dark and reaches the red test. Yellow, 255,255,0, fails the red test by its green and the
      // green test by its red.
      if (r + g + b < 200) ++dark;
      else if (r > 150 && g < 100 && b < 100) ++red;
      else if (b > 150 && r < 100 && g < 150) ++blue;
      else if (g > 90 && r < 100 && b < 100) ++green;
      else if (r > 200 && g > 200 && b < 100) ++yellow;
      else ++other;
    }
  // The digest shows that pixels differ, the counts hint at how: less red and more dark suggests a
  // lost colour.
  out << "ink dark " << dark << " red " << red << " blue " << blue << " green " << green << " yellow " << yellow
      << " other " << other << " digest " << std::hex << digest << std::dec << "\n";
  return out.str();
}

TEST(RichLayoutLines, EveryParagraphLiesAndDrawsAsBefore) {
  const std::string path = std::string(VENDULE_FIXTURES) + "/richtext/layout_lines.txt";
  std::string table;
  for (const Case& c : Cases()) table += Describe(c);
  // The fresh table goes along because a recording run writes it to the path.
  const testsupport::Recorded expected = testsupport::ReadRecorded(path, table);
  // A run that wrote the table has compared nothing, so it ends as skipped and not as passed.
  if (expected.written) GTEST_SKIP() << "wrote " << path;
  ASSERT_TRUE(expected.found) << path;
  std::istringstream want(expected.text), got(table);
  std::string a, b, name;
  int failures = 0;
  for (int line = 1; std::getline(want, a); ++line) {
    // Keeps the last heading seen, so that a failure can name its case: "== centred" gives
    // "centred".
    if (a.rfind("== ", 0) == 0) name = a.substr(3);
    // Ends the test when the fresh table is the shorter one, as nothing is left to compare.
    ASSERT_TRUE(std::getline(got, b)) << "line " << line << " missing: " << a;
    // Each differing line is counted but only the first 20 are printed, since one line too many in
    // a case makes those after it differ as well. The first one printed is the one to look at.
    if (b != a && ++failures <= 20)
      ADD_FAILURE() << "case \"" << name << "\", line " << line << "\n  want: " << a << "\n  got:  " << b;
  }
  EXPECT_EQ(failures, 0) << "lines that differ";
  // The loop ends with the recorded lines, so lines that the fresh table has beyond them are found
  // only here.
  EXPECT_FALSE(std::getline(got, b)) << "line not in the table: " << b;
}

}  // namespace layout_lines
}  // namespace
