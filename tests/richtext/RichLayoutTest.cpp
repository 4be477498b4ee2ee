// Where the layout puts lists, tab-aligned text, blank lines and table cells,
// checked by the laid-out geometry and by the pixels drawn.
#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <mutex>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/FontSet.h"
#include "platform/richtext/RichLayout.h"
#include "platform/richtext/RtfReader.h"

namespace {

const char* const kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24 ";

struct Laid {
  RichDocument doc;
  RichLayout layout;
  explicit Laid(const std::string& body, int width = 400) {
    doc = RtfReader::Read(std::string(kHead) + body + "}");
    RichLayout::Options o;
    o.width = width;
    layout.Build(doc, o);
  }
  RECT Char(int para, int col) {
    RECT r{};
    EXPECT_TRUE(layout.CharRect(TextPos{para, col}, &r)) << para << "," << col;
    return r;
  }
  // Column of the first character of the paragraph's text `word`.
  int Col(int para, const std::u16string& word) {
    std::u16string text;
    for (const Run& r : doc.paragraphs[size_t(para)].runs) text += r.text;
    return int(text.find(word));
  }
};

// Dark pixels in a column range of a drawn layout.
int DarkIn(const Bitmap& b, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, b.Height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, b.Width()); ++x) {
      const COLORREF c = ColorFromPixel(b.PixelAt(x, y));
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) ++n;
    }
  return n;
}

std::shared_ptr<Bitmap> Draw(const RichLayout& layout, int w, int h) {
  auto bitmap = Bitmap::CreateColor(w, h);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(bitmap);
  dc->FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  layout.Draw(*dc, 0, 0, RECT{0, 0, w, h});
  return bitmap;
}

}  // namespace

TEST(RichLayoutLists, HangingIndentPutsTheNumberLeftAndTheTextAndWrappedLinesAtTheIndent) {
  // 720 twips = 48 px, -360 = -24 px at 96 DPI.
  Laid l(
      "\\pard\\li720\\fi-360 1.\\tab Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
      "tempor incididunt ut labore et dolore magna aliqua.\\par",
      300);
  EXPECT_EQ(l.Char(0, 0).left, 24);                   // the number at the first-line indent
  EXPECT_EQ(l.Char(0, l.Col(0, u"Lorem")).left, 48);  // the tab reaches the hanging indent
  const RECT first = l.Char(0, 0);
  const int wrapped = l.Col(0, u"aliqua");
  const RECT w = l.Char(0, wrapped);
  ASSERT_GT(w.top, first.top);  // on a later line
  // Every later line starts at the left indent.
  RECT start{};
  for (int c = wrapped; c >= 0; --c) {
    RECT r = l.Char(0, c);
    if (r.top != w.top) break;
    start = r;
  }
  EXPECT_EQ(start.left, 48);
  // A bullet list item drawn: ink at the bullet and at the text, none between.
  Laid b("\\pard\\li720\\fi-360 \\'95\\tab Item\\par", 300);
  auto shot = Draw(b.layout, 300, 40);
  EXPECT_GT(DarkIn(*shot, 24, 32, 0, 30), 0);
  EXPECT_EQ(DarkIn(*shot, 34, 47, 0, 30), 0);
  EXPECT_GT(DarkIn(*shot, 48, 60, 0, 30), 0);
}

TEST(RichLayoutLists, FirstLineIndentAndStopsMeasuredFromTheMargin) {
  // A first-line indent moves only the first line; a set stop counts from the
  // margin, not from the indent.
  Laid l("\\pard\\li480\\fi480\\tx2160 a\\tab b\\par", 400);
  EXPECT_EQ(l.Char(0, 0).left, 64);
  EXPECT_EQ(l.Char(0, 2).left, 144);
  // A hanging indent further left than the margin starts at the margin.
  Laid m("\\pard\\li240\\fi-720 x\\tab y\\par", 400);
  EXPECT_EQ(m.Char(0, 0).left, 0);
  EXPECT_EQ(m.Char(0, 2).left, 16);
}

TEST(RichLayoutTabs, RightCentreAndDecimalStopsAlignTheirText) {
  // Stops at 2 inches (192 px) of every kind.
  struct Case {
    const char* kind;
    const char16_t* text;
  } cases[] = {{"\\tqr", u"12.5"}, {"\\tqc", u"12.5"}, {"\\tqdec", u"123.45"}, {"", u"12.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string body = std::string("\\pard") + c.kind + "\\tx2880 A\\tab ";
    for (const char16_t* p = c.text; *p; ++p) body += char(*p);
    Laid l(body + "\\par", 400);
    const int from = 2, to = 2 + int(std::u16string(c.text).size());
    const int left = l.Char(0, from).left, right = l.Char(0, to - 1).right;
    const std::u16string text(c.text);
    const int dot = 2 + int(text.find(u'.'));
    if (std::string(c.kind) == "\\tqr") EXPECT_NEAR(right, 192, 1);
    else if (std::string(c.kind) == "\\tqc") EXPECT_NEAR((left + right) / 2.0, 192, 1);
    else if (std::string(c.kind) == "\\tqdec") EXPECT_NEAR(l.Char(0, dot).left, 192, 1);
    else EXPECT_EQ(left, 192);
  }
}

TEST(RichLayoutTabs, LeadersFillTheTabsSpaceAndNothingElse) {
  // A dotted leader to a right stop, then the same line without leader.
  Laid dotted("\\pard\\tqr\\tldot\\tx4320 Chapter\\tab 7\\par", 400);
  Laid plain("\\pard\\tqr\\tx4320 Chapter\\tab 7\\par", 400);
  const RECT tab = dotted.Char(0, 7);
  ASSERT_GT(tab.right - tab.left, 100);
  auto withDots = Draw(dotted.layout, 400, 40);
  auto without = Draw(plain.layout, 400, 40);
  EXPECT_GT(DarkIn(*withDots, tab.left + 2, tab.right - 2, 0, 40), 20);
  EXPECT_EQ(DarkIn(*without, tab.left + 2, tab.right - 2, 0, 40), 0);
  // Every leader kind draws something, an underline as one long line.
  for (const char* kind : {"\\tlhyph", "\\tlul", "\\tlth", "\\tleq", "\\tlmdot"}) {
    SCOPED_TRACE(kind);
    Laid l(std::string("\\pard\\tqr") + kind + "\\tx4320 Chapter\\tab 7\\par", 400);
    auto shot = Draw(l.layout, 400, 40);
    EXPECT_GT(DarkIn(*shot, tab.left + 2, tab.right - 2, 0, 40), 20);
  }
}

TEST(RichLayoutBlankLines, AnEmptyParagraphIsAsHighAsItsMark) {
  Laid big("\\fs72 A\\par\\par B\\par");
  Laid small("\\fs72 A\\par\\fs24\\par\\fs72 B\\par");
  const int gapBig = big.Char(2, 0).top - big.Char(0, 0).bottom;
  const int gapSmall = small.Char(2, 0).top - small.Char(0, 0).bottom;
  // A 36-point line is about 55 px high, a 12-point one about 18 px.
  EXPECT_GT(gapBig, 50);
  EXPECT_LT(gapSmall, 25);
  EXPECT_NEAR(big.Char(1, 0).bottom - big.Char(1, 0).top, big.Char(0, 0).bottom - big.Char(0, 0).top, 1);
}

TEST(RichLayoutTables, BordersPerSideAndPaddingPlaceLinesAndText) {
  // Only the bottom line of the first cell and the left line of the second;
  // 144 twips (9 px) of padding in the row, the second cell 288 (19 px) left.
  Laid l(
      "\\trowd\\trgaph0\\trpaddl144\\trpaddfl3\\trpaddt144\\trpaddft3"
      "\\clbrdrb\\brdrs\\cellx1440\\clbrdrl\\brdrs\\clpadt288\\clpadft3\\cellx2880"
      "\\pard\\intbl X\\cell Y\\cell\\row");
  auto shot = Draw(l.layout, 400, 60);
  const RECT x = l.Char(0, 0), y = l.Char(1, 0);
  EXPECT_EQ(x.left, 9 + 1);
  EXPECT_EQ(y.left, 96 + 19 + 1);
  EXPECT_GE(x.top, 9);
  const int bottom = x.bottom;
  // A line under the first cell, none over it, none right of the second.
  EXPECT_GT(DarkIn(*shot, 20, 90, bottom, bottom + 4), 60);
  EXPECT_EQ(DarkIn(*shot, 20, 90, 0, 2), 0);
  EXPECT_GT(DarkIn(*shot, 96, 97, 1, bottom), bottom - 3);
  EXPECT_EQ(DarkIn(*shot, 190, 194, 0, 60), 0);
}

// A cell side's line is as wide as "\\brdrw" says, in twips (15 a pixel),
// at least one pixel; sides without a width stay one pixel wide. Each case:
// the width word, the line's pixels across.
TEST(RichLayoutTables, BorderLinesAreAsWideAsTheirWidthSays) {
  struct Case {
    const char* width;
    int pixels;
  };
  for (const Case c :
       {Case{"", 1}, Case{"\\brdrw1", 1}, Case{"\\brdrw15", 1}, Case{"\\brdrw45", 3}, Case{"\\brdrw75", 5}}) {
    Laid l(std::string("\\trowd\\trgaph108\\clbrdrl\\brdrs") + c.width +
           "\\clbrdrt\\brdrs\\cellx1500\\pard\\intbl X\\cell\\row");
    auto shot = Draw(l.layout, 200, 60);
    const int middle = (l.Char(0, 0).top + l.Char(0, 0).bottom) / 2;
    int across = 0;
    for (int x = 0; x < 8; ++x) across += DarkIn(*shot, x, x + 1, middle, middle + 1);
    EXPECT_EQ(across, c.pixels) << c.width;
    // The top side, without a width of its own, stays a hairline.
    int down = 0;
    for (int y = 0; y < 8; ++y) down += DarkIn(*shot, 50, 51, y, y + 1);
    EXPECT_EQ(down, 1) << c.width;
  }
}

// A cell's text starts after the width of the line on its left (its own,
// or the one right of the cell before it, which lies over its edge) and its
// padding, and below its top line; what follows the row starts below the
// row's bottom lines. Each case: the row's cells, the first letter's left
// and top in the cell named, the top of the paragraph after the row.
TEST(RichLayoutTables, TextStartsInsideTheLinesAndThePadding) {
  struct Case {
    const char* cells;
    int cell;
    int left, top;
  };
  // 90 twips: 6 px; 144: 9 px.
  for (const Case c : {
           Case{"\\clbrdrl\\brdrs\\brdrw90\\cellx1440", 0, 6 + 9, 1 + 9},
           Case{"\\clbrdrl\\brdrs\\cellx1440", 0, 1 + 9, 1 + 9},
           Case{"\\clbrdrt\\brdrs\\brdrw90\\cellx1440", 0, 1 + 9, 6 + 9},
           Case{"\\clbrdrr\\brdrs\\brdrw90\\cellx1440\\cellx2880", 1, 96 + 6 + 9, 1 + 9},
           Case{"\\clbrdrr\\brdrs\\brdrw45\\cellx1440\\clbrdrl\\brdrs\\brdrw90\\cellx2880", 1, 96 + 6 + 9, 1 + 9},
       }) {
    const std::string words = c.cell == 0 ? "W\\cell\\row" : "V\\cell W\\cell\\row";
    Laid l(std::string("\\trowd\\trgaph0\\trpaddl144\\trpaddfl3\\trpaddt144\\trpaddft3") + c.cells + "\\pard\\intbl " +
           words + "\\pard After\\par");
    const RECT w = l.Char(c.cell, 0);
    EXPECT_EQ(w.left, c.left) << c.cells;
    EXPECT_GE(w.top, c.top) << c.cells;
    EXPECT_LT(w.top, c.top + 4) << c.cells;
  }
  // Under a 6-px bottom line: 5 px lower than under a hairline.
  Laid thick("\\trowd\\clbrdrb\\brdrs\\brdrw90\\cellx1440\\pard\\intbl W\\cell\\row\\pard After\\par");
  Laid thin("\\trowd\\clbrdrb\\brdrs\\cellx1440\\pard\\intbl W\\cell\\row\\pard After\\par");
  EXPECT_EQ(thick.Char(1, 0).top, thin.Char(1, 0).top + 5);
}

TEST(RichLayoutHits, FarPointsAndLongRowsStayInRange) {
  std::string row = "\\trowd";
  std::string cells;
  for (int i = 0; i < 2000; ++i) cells += "x\\cell ";
  Laid l(row + "\\pard\\intbl " + cells + "\\row", 200);
  bool on = false;
  TextPos under;
  for (int x : {INT32_MIN, -5, 2400000, INT32_MAX}) {
    TextPos p = l.layout.HitTest(POINT{x, 5}, &on, &under);
    EXPECT_GE(p.para, 0);
    EXPECT_LE(under, p);
  }
  // A link's half letter: the place rounds, the character under does not.
  Laid w("\\pard AB\\par");
  const RECT b = w.Char(0, 1);
  TextPos p = w.layout.HitTest(POINT{b.right - 1, (b.top + b.bottom) / 2}, &on, &under);
  EXPECT_TRUE(on);
  EXPECT_EQ(p.col, 2);
  EXPECT_EQ(under.col, 1);
}

TEST(RichLayoutLongWords, AnUnbreakableWordWrapsByCharacterInSlices) {
  // Long enough for several slices; every line full but the last.
  std::string word(5000, 'm');
  Laid l("\\pard " + word + "\\par", 200);
  int lines = 0, lastTop = -1, narrowest = 1 << 20, widest = 0;
  RECT prev{};
  for (int c = 0; c < 5000; ++c) {
    RECT r = l.Char(0, c);
    if (r.top != lastTop) {
      if (lastTop >= 0 && c < 4990) {
        narrowest = std::min<int>(narrowest, prev.right);
        widest = std::max<int>(widest, prev.right);
      }
      ++lines;
      lastTop = r.top;
      EXPECT_EQ(r.left, 0) << c;
    }
    prev = r;
  }
  EXPECT_LE(widest, 200);
  EXPECT_GT(narrowest, 200 - 20);  // no short line where a slice ended
  EXPECT_NEAR(l.layout.Height(), lines * (prev.bottom - prev.top), lines);
}

// What Pango makes of a word too long for a line, laid out whole in one
// layout: where each character lies, what is drawn, and the character that
// a point hits. The layout must show the word alike at every width: the same
// lines, the same pixels, the same places.
struct PangoWord {
  PangoLayout* layout;
  std::string text;
  PangoWord(const std::string& word, const char* font, int width, int indent, PangoAlignment align, bool justify)
      : text(word) {
    std::lock_guard<std::mutex> lock(FontSet::Get().Lock());
    layout = pango_layout_new(FontSet::Get().Context(true));
    PangoFontDescription* d = pango_font_description_from_string(font);
    pango_font_description_set_absolute_size(d, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(layout, indent * PANGO_SCALE);
    pango_layout_set_alignment(layout, align);
    pango_layout_set_justify(layout, justify);
  }
  ~PangoWord() { g_object_unref(layout); }
  RECT Char(int col) const {
    PangoRectangle r;
    pango_layout_index_to_pos(layout, col, &r);  // one byte a character
    return RECT{PANGO_PIXELS(r.x), PANGO_PIXELS(r.y), PANGO_PIXELS(r.x + r.width), PANGO_PIXELS(r.y + r.height)};
  }
  int Under(POINT p) const {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, p.x * PANGO_SCALE, p.y * PANGO_SCALE, &index, &trailing);
    return index;
  }
  std::shared_ptr<Bitmap> Draw(int w, int h) const {
    auto bitmap = Bitmap::CreateColor(w, h);
    auto dc = DC::CreateMemory();
    dc->SelectBitmap(bitmap);
    dc->FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(bitmap->Data(), CAIRO_FORMAT_RGB24, w, h, int(bitmap->Stride()));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return bitmap;
  }
};

// A word of letters, capitals (pairs that kern) and digits (after which no
// hyphen is drawn), long enough for several slices of the layout.
std::string LongWord() {
  std::string word;
  const char* parts[] = {"Wavy", "To", "AVAT", "fluffy", "LTyr", "1987", "P.", "xyz", "0", "Lj"};
  for (int i = 0; word.size() < 3000; ++i) word += parts[i % 10];
  // No break opportunity inside: "P." and a digit followed by a letter keep it one word.
  return word;
}

// UTF-8 text as RTF Unicode escapes.
std::string RtfOf(const std::string& utf8) {
  std::string rtf;
  for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    rtf += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(int(c));
  }
  return rtf;
}

TEST(RichLayoutLongWords, AWordTooLongForALineLiesAndDrawsAsPangoWrapsItAtEveryWidth) {
  const std::string word = LongWord();
  struct Case {
    int width;
    const char* font;
    const char* format;
    int indent;
    PangoAlignment align;
    bool justify;
  };
  const Case cases[] = {
      {37, "Liberation Sans", "\\pard ", 0, PANGO_ALIGN_LEFT, false},
      {120, "Liberation Sans", "\\pard ", 0, PANGO_ALIGN_LEFT, false},
      {333, "Liberation Sans", "\\pard ", 0, PANGO_ALIGN_LEFT, false},
      {600, "Liberation Sans", "\\pard ", 0, PANGO_ALIGN_LEFT, false},
      {201, "Liberation Sans", "\\pard\\fi600 ", 40, PANGO_ALIGN_LEFT, false},
      {250, "Liberation Sans", "\\pard\\qr ", 0, PANGO_ALIGN_RIGHT, false},
      {250, "Liberation Sans", "\\pard\\qc ", 0, PANGO_ALIGN_CENTER, false},
      {250, "Liberation Sans", "\\pard\\qj ", 0, PANGO_ALIGN_LEFT, true},
      {177, "DejaVu Serif", "\\pard ", 0, PANGO_ALIGN_LEFT, false},
      {289, "Liberation Serif", "\\pard\\li300\\fi-300 ", -20, PANGO_ALIGN_LEFT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.format + std::to_string(c.width));
    const std::string head = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss ") + c.font + ";}}\\fs24 ";
    RichDocument doc = RtfReader::Read(head + c.format + word + "\\par}");
    RichLayout layout;
    RichLayout::Options o;
    o.width = c.width;
    layout.Build(doc, o);
    const PangoWord pango(word, c.font, c.width, c.indent, c.align, c.justify);
    int lines = 0;
    for (int col = 0; col < int(word.size()); ++col) {
      RECT ours{}, theirs = pango.Char(col);
      ASSERT_TRUE(layout.CharRect(TextPos{0, col}, &ours)) << col;
      ASSERT_EQ(ours.top, theirs.top) << col;
      ASSERT_EQ(ours.left, theirs.left) << col;
      lines += col == 0 || theirs.top != pango.Char(col - 1).top;
      // The character under a point a quarter into it.
      const POINT p{ours.left + std::max<int>((ours.right - ours.left) / 4, 0), (ours.top + ours.bottom) / 2};
      TextPos under;
      layout.HitTest(p, nullptr, &under);
      ASSERT_EQ(under.col, pango.Under(p)) << col;
    }
    EXPECT_GT(lines, 3000 * 8 / c.width);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(pango.layout, &w, &h);
    EXPECT_EQ(layout.Height(), h);
    // Drawn alike, hyphens at the line ends included.
    const int dw = c.width + 40, dh = std::min(h + 8, 4000);
    auto a = Draw(layout, dw, dh), b = pango.Draw(dw, dh);
    int differ = 0;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) differ += a->PixelAt(x, y) != b->PixelAt(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Words that Pango must wrap itself, or that leave no room for a character,
// are laid out as Pango lays them out: as tall, with the same lines.
TEST(RichLayoutLongWords, HostileWordsAreLaidOutAsPangoLaysThemOut) {
  std::string marks = "e", scripts, narrow(300, 'm');
  for (int i = 0; i < 2000; ++i) marks += "\xcc\x81";  // one character of 2,001 code points
  marks += std::string(200, 'k');
  for (int i = 0; i < 400; ++i) scripts += i % 3 == 0 ? "\xd0\xb6" : i % 3 == 1 ? "\xce\xbb" : "q";
  std::string joined;
  for (int i = 0; i < 300; ++i) joined += "a\xe2\x80\x8d";  // joiners between the letters
  const struct {
    const std::string* word;
    int width;
  } cases[] = {{&narrow, 1}, {&narrow, 9}, {&marks, 60}, {&scripts, 90}, {&joined, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    RichDocument doc =
        RtfReader::Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\fs24 \\pard\\uc0 " +
                        RtfOf(*c.word) + "\\par}");
    RichLayout layout;
    RichLayout::Options o;
    o.width = c.width;
    layout.Build(doc, o);
    const PangoWord pango(*c.word, "Liberation Sans", c.width, 0, PANGO_ALIGN_LEFT, false);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(pango.layout, &w, &h);
    EXPECT_EQ(layout.Height(), h);
    RECT last{};
    ASSERT_TRUE(layout.CharRect(TextPos{0, int(doc.paragraphs[0].runs[0].text.size()) - 1}, &last));
    EXPECT_EQ(last.bottom, h);
  }
}

// Past a line's end, on its hyphen, a point is at the end of the line's last
// character, which it is on; the start of the next line is where a caret
// after that character goes.
TEST(RichLayoutLongWords, TheHyphenOfAWrappedWordBelongsToTheCharacterBeforeIt) {
  const std::string word(400, 'm');
  Laid l("\\pard " + word + "\\par", 150);
  const RECT first = l.Char(0, 0);
  int last = 0;
  while (l.Char(0, last + 1).top == first.top) ++last;
  const RECT end = l.Char(0, last), next = l.Char(0, last + 1);
  ASSERT_GT(next.top, end.top);
  bool on = false;
  TextPos under;
  // Just right of the last "m", on the hyphen Pango draws after it.
  const TextPos p = l.layout.HitTest(POINT{end.right + 2, (end.top + end.bottom) / 2}, &on, &under);
  EXPECT_EQ(under.col, last);
  EXPECT_EQ(p.col, last + 1);
  EXPECT_EQ(l.layout.LineUpDown(TextPos{0, 2}, 1).col, last + 3);
}

// A layout made again at another width (the same text, as a control that
// is resized does) is the layout made at that width from the start.
TEST(RichLayoutLongWords, AWordLaidOutAgainAtAnotherWidthIsLaidOutAsAtThatWidthFirst) {
  const std::string word = LongWord();
  RichDocument doc = RtfReader::Read(std::string(kHead) + "\\pard " + word + "\\par}");
  RichLayout resized;
  RichLayout::Options o;
  o.generation = 7;
  for (int width : {300, 170, 455, 300}) {
    SCOPED_TRACE(width);
    o.width = width;
    resized.Build(doc, o);
    RichLayout fresh;
    RichLayout::Options f;
    f.width = width;
    fresh.Build(doc, f);
    ASSERT_EQ(resized.Height(), fresh.Height());
    for (int col = 0; col < int(word.size()); col += 7) {
      RECT a{}, b{};
      ASSERT_TRUE(resized.CharRect(TextPos{0, col}, &a));
      ASSERT_TRUE(fresh.CharRect(TextPos{0, col}, &b));
      ASSERT_EQ(a.left, b.left) << col;
      ASSERT_EQ(a.top, b.top) << col;
    }
    auto x = Draw(resized, width + 20, 1500), y = Draw(fresh, width + 20, 1500);
    int differ = 0;
    for (int py = 0; py < 1500; ++py)
      for (int px = 0; px < width + 20; ++px) differ += x->PixelAt(px, py) != y->PixelAt(px, py);
    EXPECT_EQ(differ, 0);
  }
}

// A long text holds the Pango layouts of a bounded part of it at a time; the
// parts let go are made again as they were when drawn or hit, so a screen
// drawn from a remade layout is the screen drawn from the first one.
TEST(RichLayoutLongTexts, HoldABoundedPartOfTheirLayoutsAndRemakeTheRestAlike) {
  std::string body;
  for (int p = 0; p < 3000; ++p)
    body += "\\pard\\tx2000\\tqr\\tldot\\tx5000 {\\b Paragraph " + std::to_string(p) +
            "}\\tab item\\tab 12.50 and a sentence long enough to wrap onto a second line of the text "
            "{\\i in another style} {\\cf0\\ul with a link} and more words after it.\\par ";
  Laid kept(body, 500), remade(body, 500);
  ASSERT_GT(kept.layout.Height(), 100000);
  EXPECT_LE(kept.layout.LiveLayoutBytes(), 256u * 1024);
  // Drawn end to end, a screen at a time: the held part stays bounded.
  auto screen = Bitmap::CreateColor(500, 2000);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(screen);
  for (int y = 0; y < remade.layout.Height(); y += 2000) {
    remade.layout.Draw(*dc, 0, -y, RECT{0, y, 500, y + 2000});
    ASSERT_LE(remade.layout.LiveLayoutBytes(), 256u * 1024 + 4096) << y;
  }
  const int last = int(kept.doc.paragraphs.size()) - 2;
  const RECT end = remade.Char(last, 5);
  EXPECT_GT(end.top, 100000);
  EXPECT_EQ(remade.layout.HitTest(POINT{end.left + 1, end.top + 1}).col, 5);
  // The first screen, made again after the rest pushed it out, is drawn alike.
  auto a = Draw(kept.layout, 500, 600), b = Draw(remade.layout, 500, 600);
  for (int y = 0; y < 600; y += 3)
    for (int x = 0; x < 500; x += 3) ASSERT_EQ(a->PixelAt(x, y), b->PixelAt(x, y)) << x << "," << y;
  const RECT first = kept.Char(10, 12), again = remade.Char(10, 12);
  EXPECT_EQ(first.left, again.left);
  EXPECT_EQ(first.top, again.top);
}
