// The rich-text control as a child window in the headless host: layout
// checked by geometry and pixels, links, embedded windows, wrap frames,
// scrolling, selection, the clipboard and programmatic editing.
#include <array>
#include <cstring>
#include <functional>

#include "TerTestSupport.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/TerControl.h"
#include "platform/text/Codec.h"
#include "platform/ui/Cursor.h"

namespace tertest {
namespace {

// The result of Find is dereferenced unchecked, so the handle must belong to a control that is
// still alive; a closed or foreign handle would crash the test instead of failing it.
const RichLayout& LayoutOf(HWND control) { return TerControl::Find(control)->Layout(); }

// Takes a paragraph index and a column within that paragraph, both from 0. The rectangle is in
// layout coordinates, which equal client coordinates while the control is unscrolled; after
// scrolling, callers subtract TerGetScrollPos. A position the layout doesn't know is recorded as a
// failure, but the test goes on with whatever r holds.
RECT CharAt(HWND control, int para, int col) {
  RECT r{};
  EXPECT_TRUE(LayoutOf(control).CharRect(TextPos{para, col}, &r)) << para << ":" << col;
  return r;
}

// One paragraph long enough to wrap at the widths the tests use. With a single paragraph, an index
// into the plain text is also the column within paragraph 0.
const std::string kWords =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 "
    "The quick brown fox jumps over the lazy dog and keeps running through the long grass of the meadow "
    "until the evening comes.\\par}";

// Tests address this text by column: "Before " fills 0 to 6, the link "click me" 7 to 14, and "
// after." starts at 15. Changing the words shifts the columns 1, 6, 8, 9 and 14 used below.
const std::string kLinks =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs24 Before "
    "{\\field{\\*\\fldinst HYPERLINK \"##Action 12\"}{\\fldrslt {\\ul\\cf1 click me}}} after.\\par}";

// The layout is checked twice, by character rectangles and by painted pixels, so a painter that
// disagrees with the geometry is caught as well as a wrong break.
TEST_F(TerTest, LinesBreakAtTheControlsWidth) {
  int previous = 0;
  for (int width : {600, 300, 150}) {
    HWND c = Make(kWords, width, 300);
    const int height = TerGetTextHeight(c);
    // Every character stays inside the width; narrower gives more lines.
    const std::u16string text = TerControl::Find(c)->doc.GetPlainText();
    // The plain text ends in "\r\n", which has no glyph to measure, so the loop stops two
    // characters early.
    for (int i = 0; i + 2 < int(text.size()); ++i) EXPECT_LE(CharAt(c, 0, i).right, width) << width << " " << i;
    EXPECT_GT(height, previous) << width;
    previous = height;
    // Pixels: dark text in every line band, nothing below the last.
    std::vector<RECT> lines;
    // A character whose top is lower than that of the last line found starts a new line, so the
    // vector ends up holding the first character of each line, from top to bottom.
    for (int i = 0; i + 2 < int(text.size()); ++i) {
      RECT r = CharAt(c, 0, i);
      if (lines.empty() || r.top > lines.back().top) lines.push_back(r);
    }
    EXPECT_EQ(lines.back().bottom, height);
    auto shot = Shot(c);
    for (const RECT& l : lines) EXPECT_GT(CountDark(*shot, RECT{0, l.top, width, l.bottom}), 20) << width;
    EXPECT_EQ(CountDark(*shot, RECT{0, height, width, 300}), 0);
    // These exact counts depend on the font's widths at 12 points as well as on the break rule, so
    // a change to either can move them.
    EXPECT_EQ(lines.size(), width == 600 ? 2u : width == 300 ? 4u : 7u);
    CloseTer(c);
  }
}

TEST_F(TerTest, AResizedControlLaysOutAsANewOneOfThatSize) {
  HWND resized = Make(kWords, 500, 300);
  // Asking for the height gets the text laid out at 500 pixels first. The resizes below then have
  // to replace an existing layout, which is the case under test.
  ASSERT_GT(TerGetTextHeight(resized), 0);
  for (int width : {220, 340}) {
    ui::Window::FromHandle(resized)->MoveWindow(10, 10, width, 300);
    HWND fresh = Make(kWords, width, 300);
    EXPECT_EQ(TerGetTextHeight(resized), TerGetTextHeight(fresh)) << width;
    // Sampling columns 0, 7, 14 up to 98 covers several lines at both widths, so a break in a
    // different place shows up as a different left or top.
    for (int i = 0; i < 100; i += 7) {
      RECT a = CharAt(resized, 0, i), b = CharAt(fresh, 0, i);
      EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right}), std::vector<LONG>({b.left, b.top, b.right})) << i;
    }
    CloseTer(fresh);
  }
}

TEST_F(TerTest, ZoomScalesTheLayout) {
  HWND c = Make("{\\rtf1\\fs24 One line\\par}", 600, 300);
  const int normal = TerGetTextHeight(c), wide = CharAt(c, 0, 7).right;
  ASSERT_TRUE(TerSetZoom(c, 200));
  // The zoom is a percentage, so 200 should double both height and position. The few pixels of
  // tolerance allow for rounding at each size.
  EXPECT_NEAR(TerGetTextHeight(c), 2 * normal, 3);
  EXPECT_NEAR(CharAt(c, 0, 7).right, 2 * wide, 4);
}

TEST_F(TerTest, PassThroughSendsMouseMessagesToTheParent) {
  HWND c = Make(kLinks);
  // With pass-through on, even a press on the link must reach the parent as a plain button press
  // and must not be reported as a link.
  TerSetPassThru(c, 1);
  const RECT link = CharAt(c, 0, 8);
  host.Click(Screen(c, POINT{link.left + 2, link.top + 3}));
  host.RunUntilIdle();
  EXPECT_EQ(parent.Count(Note::Link), 0);
  ASSERT_EQ(parent.Count(Note::LButtonDown), 1);
  // The point in the parent's coordinates.
  const Note& n = *std::find_if(parent.notes.begin(), parent.notes.end(),
                                [](const Note& x) { return x.kind == Note::LButtonDown; });
  // The control's left edge is at 10 in the parent and the click was 2 pixels into the character,
  // so a point left in the control's own coordinates would be 10 too small.
  EXPECT_EQ(n.at.x, 10 + link.left + 2);
}

// Alignment, indents, spacing and tab stops (twips: 1440 to the inch, 15 to
// the pixel at 96 DPI).
TEST_F(TerTest, ParagraphFormatsPlaceTheText) {
  // Six paragraphs, addressed below as 0 to 5. The \pard before each of the last three takes off
  // the alignment, indent or spacing set earlier, so each shows one property alone.
  HWND c = Make(
      "{\\rtf1\\fs24 \\ql left\\par\\qc centre\\par\\qr right\\par\\pard\\li1500 indented\\par"
      "\\pard\\sb600 spaced\\par\\pard\\tx2880 a\\tab b\\par}",
      400, 300);
  const RECT left = CharAt(c, 0, 0), centre = CharAt(c, 1, 0), right = CharAt(c, 2, 4);
  EXPECT_EQ(left.left, 0);
  // Column 5 is the last letter of "centre", so this is the midpoint of the whole word; in a
  // control 400 wide it should lie at 200.
  const int middle = (centre.left + CharAt(c, 1, 5).right) / 2;
  EXPECT_NEAR(middle, 200, 2);
  EXPECT_NEAR(right.right, 400, 1);
  // 1500 twips / 15 = 100 pixels of indent. In the same way \sb600 gives the gap of 40 below, and
  // \tx2880 puts "b", which is column 2 after "a" and the tab, at 192.
  EXPECT_EQ(CharAt(c, 3, 0).left, 100);
  EXPECT_EQ(CharAt(c, 4, 0).top - CharAt(c, 3, 0).bottom, 40);
  EXPECT_EQ(CharAt(c, 5, 2).left, 192);
}

TEST_F(TerTest, BoldRunIsWiderThanTheSameRunPlain) {
  HWND c = Make("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs24 {\\b Hello world}\\par Hello world\\par}");
  // Column 10 is the last letter of "Hello world". Both lines start at the same left edge, so
  // comparing right edges compares the widths of the whole text.
  const RECT bold = CharAt(c, 0, 10), plain = CharAt(c, 1, 10);
  EXPECT_GT(bold.right, plain.right);
  EXPECT_EQ(CharAt(c, 0, 0).left, CharAt(c, 1, 0).left);
}

TEST_F(TerTest, ColouredRunsAndTableCellsShowTheirColours) {
  // Each table cell is a paragraph of its own, so "one" is paragraph 1 and "two" is paragraph 2.
  // Colour indexes count from the empty first entry of the colour table: \cf1 is the red and
  // \clcbpat2 the green.
  HWND c = Make(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;\\red0\\green160\\blue0;}"
      "\\fs48 {\\cf1 MMMM}\\par"
      "\\trowd\\trgaph60\\clcbpat2\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2000"
      "\\cellx4000 \\intbl one\\cell two\\cell\\row}",
      400, 300);
  auto shot = Shot(c);
  const RECT red = CharAt(c, 0, 0);
  EXPECT_GT(CountColor(*shot, RECT{red.left, red.top, CharAt(c, 0, 3).right, red.bottom}, RGB(200, 0, 0)), 40);
  EXPECT_EQ(CountColor(*shot, RECT{0, 0, 400, 300}, RGB(0, 160, 0)) > 0, true);
  // The first cell is green behind its text, the second is not shaded.
  const RECT one = CharAt(c, 1, 0), two = CharAt(c, 2, 0);
  // Two pixels left of the first letter is still inside the cell, in the gap before its text, so
  // this reads the shading and not a glyph.
  EXPECT_EQ(At(*shot, one.left - 2, one.bottom - 1), RGB(0, 160, 0));
  EXPECT_EQ(At(*shot, two.right + 30, two.bottom - 1), RGB(255, 255, 255));
  // A 1-pixel black border at the first cell's left edge.
  EXPECT_EQ(At(*shot, 0, one.top + 2), RGB(0, 0, 0));
  EXPECT_GT(one.left, 2);
  EXPECT_GT(two.left, 133 - 5);  // 2000 twips
}

TEST_F(TerTest, AClickOnALinkSendsItsCodeAndAClickElsewhereDoesNot) {
  // A null handle changes the defaults, and a control copies them when it is created, so this has
  // to come before Make.
  TerSetFlags7(nullptr, 1, TER_FLAG7_CLICK_TO_PARENT);
  HWND c = Make(kLinks);
  const RECT link = CharAt(c, 0, 8);
  const RECT plain = CharAt(c, 0, 1);

  host.MouseMove(Screen(c, POINT{link.left + 2, (link.top + link.bottom) / 2}));
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_HAND);
  host.MouseMove(Screen(c, POINT{plain.left + 1, (plain.top + plain.bottom) / 2}));
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_ARROW);

  // Three presses follow in all. This one is reported as a link and not as a button press; the
  // other two reach the parent as button presses. Before and after events are counted for all
  // three.
  host.Click(Screen(c, POINT{link.left + 2, (link.top + link.bottom) / 2}));
  host.RunUntilIdle();
  ASSERT_EQ(parent.Count(Note::Link), 1);
  const Note& n = *std::find_if(parent.notes.begin(), parent.notes.end(),
                                [](const Note& x) { return x.kind == Note::Link; });
  EXPECT_EQ(n.a, long(reinterpret_cast<intptr_t>(c)));
  EXPECT_EQ(n.code, "\"##Action 12\"");
  EXPECT_EQ(n.text, "click me");
  EXPECT_EQ(parent.Count(Note::LButtonDown), 0);

  host.Click(Screen(c, POINT{plain.left + 1, (plain.top + plain.bottom) / 2}));
  host.Click(Screen(c, POINT{250, 150}));  // below the text
  host.RunUntilIdle();
  EXPECT_EQ(parent.Count(Note::Link), 1);
  EXPECT_EQ(parent.Count(Note::LButtonDown), 2);  // passed on to the parent
  // Before and after events of every press.
  EXPECT_EQ(parent.Count(Note::Before, TER_EVENT_LBUTTONDOWN), 3);
  EXPECT_EQ(parent.Count(Note::After, TER_EVENT_LBUTTONDOWN), 3);

  char text[kTerLinkBufferSize], code[kTerLinkBufferSize];
  // With -1 as the third argument the second is a character offset into the text. Offset 9 lies
  // inside the link and offset 2 in "Before"; the -1, -1 of the lookup then ask about the caret's
  // position.
  SetTerCursorPos(c, 9, -1, 0);
  ASSERT_TRUE(TerGetHypertextFullLink(c, -1, -1, text, code, 1));
  EXPECT_STREQ(code, "\"##Action 12\"");
  SetTerCursorPos(c, 2, -1, 0);
  EXPECT_FALSE(TerGetHypertextFullLink(c, -1, -1, text, code, 1));
}

// A rectangle's right side is exclusive, so right - 1 is the last pixel column of a character. The
// two points lie on either end of the link's text and catch a hit test that rounds to the nearest
// caret position instead of the character under the pointer.
TEST_F(TerTest, ALinkIsHitWhereItsGlyphsAreToTheLastPixel) {
  TerSetFlags7(nullptr, 1, TER_FLAG7_CLICK_TO_PARENT);
  HWND c = Make(kLinks);
  const RECT last = CharAt(c, 0, 14);   // "e" of "click me"
  const RECT before = CharAt(c, 0, 6);  // the space before the link
  const POINT onLast = Screen(c, POINT{last.right - 1, (last.top + last.bottom) / 2});
  const POINT onBefore = Screen(c, POINT{before.right - 1, (before.top + before.bottom) / 2});
  host.MouseMove(onLast);
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_HAND);
  host.MouseMove(onBefore);
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_ARROW);
  host.Click(onBefore);
  host.RunUntilIdle();
  EXPECT_EQ(parent.Count(Note::Link), 0);
  host.Click(onLast);
  host.RunUntilIdle();
  EXPECT_EQ(parent.Count(Note::Link), 1);
}

TEST_F(TerTest, TheWheelScrollsTheTextUnderThePointerWithoutFocus) {
  std::string tall = "{\\rtf1\\fs24 ";
  for (int i = 0; i < 30; ++i) tall += "line " + std::to_string(i) + "\\par ";
  tall += "}";
  HWND scrolling = Make(tall, 300, 100, 1);
  // The second control lies beside the first with the same tall text but no scroll bar, so each
  // wheel turn has to be routed by where the pointer is.
  HWND still = Make(tall, 200, 100, 0, 320, 10);
  // Giving the focus to the parent rules out that the wheel reaches the control through keyboard
  // focus.
  parent.SetFocus();
  host.RunUntilIdle();
  host.Wheel(-120, Screen(scrolling, POINT{100, 50}));
  host.RunUntilIdle();
  EXPECT_EQ(TerGetScrollPos(scrolling), 48);  // three lines of 16 px
  host.Wheel(120, Screen(scrolling, POINT{100, 50}));
  host.RunUntilIdle();
  EXPECT_EQ(TerGetScrollPos(scrolling), 0);
  // A block without a scroll bar leaves its text where it is.
  host.Wheel(-120, Screen(still, POINT{100, 50}));
  host.RunUntilIdle();
  EXPECT_EQ(TerGetScrollPos(still), 0);
  EXPECT_EQ(TerGetScrollPos(scrolling), 0);
}

// The parent may close the control from inside a notification (a link that
// leaves the page).
TEST_F(TerTest, AParentMayCloseTheControlFromANotification) {
  // One click on the link brings about all three kinds of notification, so each round closes the
  // control at a different point of the same click handling. Whatever the control does after
  // notifying must cope with being gone.
  for (Note::Kind closeOn : {Note::Link, Note::Before, Note::Caret}) {
    HWND c = Make(kLinks);
    const RECT link = CharAt(c, 0, 8);
    parent.onNote = [&](const Note& n) {
      if (n.kind == closeOn) CloseTer(c);
    };
    host.Click(Screen(c, POINT{link.left + 2, link.top + 3}));
    host.RunUntilIdle();
    EXPECT_FALSE(IsTerControl(c)) << closeOn;
    // The callback refers to this round's c, which goes out of scope at the end of the body, so it
    // has to be removed before the next round.
    parent.onNote = nullptr;
  }
  HWND c = Make(kLinks);
  parent.onNote = [&](const Note& n) {
    if (n.kind == Note::Before && n.a == TER_EVENT_COMMAND) CloseTer(c);
  };
  // SendMessage handles the key before it returns, so the control is closed inside its own key
  // handling and no message loop needs to run before the check.
  ui::Window::FromHandle(c)->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(IsTerControl(c));
  parent.onNote = nullptr;
}

TEST_F(TerTest, HandCursorOverTheWholeTextWhenAsked) {
  // Column 1 is ordinary text, where the link test above sees the arrow; with this default set
  // before Make, the hand appears there too.
  TerSetFlags7(nullptr, 1, TER_FLAG7_HAND_CURSOR);
  HWND c = Make(kLinks);
  const RECT plain = CharAt(c, 0, 1);
  host.MouseMove(Screen(c, POINT{plain.left + 1, plain.top + 2}));
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_HAND);
}

TEST_F(TerTest, ATextBlocksFlagWordsDoNotKeepWhatTheBlockBeforeSet) {
  // Setting with an empty mask adds no bits and returns the current word, so this only reads. The
  // words are those numbered 1, 2, 3, 4, 5 and 7, so the last index, 5, stands for word 7.
  auto words = [](HWND c) {
    return std::array<DWORD, 6>{TerSetFlags(c, 1, 0),  TerSetFlags2(c, 1, 0), TerSetFlags3(c, 1, 0),
                                TerSetFlags4(c, 1, 0), TerSetFlags5(c, 1, 0), TerSetFlags7(c, 1, 0)};
  };
  // Clears words 1 to 5 of the defaults. They belong to no control, so bits left there would pass
  // into controls made later. Word 7 is not in the list.
  auto clear = [] {
    for (auto set : {TerSetFlags, TerSetFlags2, TerSetFlags3, TerSetFlags4, TerSetFlags5}) set(nullptr, 0, ~DWORD(0));
  };
  clear();
  TerTextBlock busy;
  busy.window = busy.verticalScroll = busy.matchingItem = busy.handCursor = true;
  // Sets a bit that contradicts a window block on purpose; the exact comparison of w[5] below
  // shows that the block's flags take it away again.
  TerSetFlags7(nullptr, 1, TER_FLAG7_NOT_TEXT_WINDOW);
  TerSetTextBlockFlags(nullptr, busy);
  auto w = words(nullptr);
  EXPECT_EQ(w[0], TER_FLAG1_TEXT_BLOCK | TER_FLAG1_SCROLL_BAR);
  EXPECT_EQ(w[1], TER_FLAG2_TEXT_BLOCK | TER_FLAG2_SCROLL_BAR);
  EXPECT_EQ(w[2], TER_FLAG3_TEXT_BLOCK | TER_FLAG3_TEXT_WINDOW | TER_FLAG3_MATCHING_ITEM);
  EXPECT_EQ(w[5], TER_FLAG7_BACKGROUND_DC | TER_FLAG7_CLICK_TO_PARENT | TER_FLAG7_HAND_CURSOR | TER_FLAG7_TEXT_WINDOW);

  // The next window: no scroll bar, no matching item, no hand cursor.
  TerTextBlock window;
  // Compared with the busy block, both scroll bar bits go, and word 3 says explicitly that there
  // is no bar. A missing property therefore has to be written as well as dropped.
  window.window = true;
  TerSetTextBlockFlags(nullptr, window);
  w = words(nullptr);
  EXPECT_EQ(w[0], TER_FLAG1_TEXT_BLOCK);
  EXPECT_EQ(w[1], TER_FLAG2_TEXT_BLOCK);
  EXPECT_EQ(w[2], TER_FLAG3_TEXT_BLOCK | TER_FLAG3_NO_SCROLL_BAR | TER_FLAG3_TEXT_WINDOW);
  EXPECT_EQ(w[5], TER_FLAG7_BACKGROUND_DC | TER_FLAG7_CLICK_TO_PARENT | TER_FLAG7_TEXT_WINDOW);
  HWND c = Make(kLinks);
  EXPECT_EQ(words(c), words(nullptr)) << "a control starts with a copy of the defaults";

  // A converter's block leaves the window bits; an exact block on a control
  // keeps nothing else.
  TerSetTextBlockFlags(nullptr, busy);
  // A default block is not a window: it rewrites the scroll bar bits but leaves the window,
  // matching-item and hand-cursor bits of the busy block before it.
  TerSetTextBlockFlags(nullptr, TerTextBlock());
  w = words(nullptr);
  EXPECT_EQ(w[0], TER_FLAG1_TEXT_BLOCK);
  EXPECT_EQ(w[2], TER_FLAG3_TEXT_BLOCK | TER_FLAG3_NO_SCROLL_BAR | TER_FLAG3_TEXT_WINDOW | TER_FLAG3_MATCHING_ITEM);
  EXPECT_EQ(w[5], TER_FLAG7_BACKGROUND_DC | TER_FLAG7_CLICK_TO_PARENT | TER_FLAG7_HAND_CURSOR | TER_FLAG7_TEXT_WINDOW);
  TerTextBlock exact;
  // An exact block replaces all six words, so even the background and click bits of word 7, which
  // the control copied from the defaults, end up as 0.
  exact.exact = true;
  ASSERT_TRUE(TerSetTextBlockFlags(c, exact));
  EXPECT_EQ(words(c), (std::array<DWORD, 6>{TER_FLAG1_TEXT_BLOCK, TER_FLAG2_TEXT_BLOCK,
                                            TER_FLAG3_TEXT_BLOCK | TER_FLAG3_NO_SCROLL_BAR, 0, 0, 0}));
  clear();
}

TEST_F(TerTest, EmbeddedWindowSitsWhereTheTextPutsItAndMovesWithTheText) {
  // The placeholder of object 7 in the middle of the text.
  HWND c = Make(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs24 Some words before the picture "
      "\\sscharaux7{\\pict\\sswindow\\picw10\\pich10} and words after it.\\par}",
      400, 200);
  ui::Window child;
  ASSERT_TRUE(child.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 40}, &parent, 0));
  parent.children.push_back({7, child.GetSafeHwnd()});
  // The last two arguments are height and then width: the child is 60 wide and 40 high. Swapping
  // them would reserve the wrong room in the line.
  ASSERT_TRUE(TerInsertWindow(c, child.GetSafeHwnd(), 7, 0, 0, 1, 40, 60));
  host.RunUntilIdle();
  POINT pos{};
  ASSERT_TRUE(TerGetWindowPos(c, 7, &pos));
  // After "Some words before the picture " on the first line, its bottom on
  // the line's baseline.
  const RECT before = CharAt(c, 0, 29);
  // Column 29 is the space after "picture", the placeholder itself takes column 30, and the text
  // behind it starts at column 31.
  EXPECT_GE(pos.x, before.right - 1);
  EXPECT_LE(pos.x, before.right + 8);
  EXPECT_GT(parent.Count(Note::WindowMoved, 7), 0);
  ASSERT_EQ(parent.Count(Note::WindowShown, 7), 1);
  EXPECT_EQ(std::find_if(parent.notes.begin(), parent.notes.end(),
                         [](const Note& n) { return n.kind == Note::WindowShown; })
                ->b,
            TER_WINDOW_SHOWN);
  RECT placed = child.GetRectInParent();
  // The child's parent is the outer window, not the control, so its place is the position in the
  // control plus the control's own offset of 10 in each direction.
  EXPECT_EQ(placed.left, 10 + pos.x);
  EXPECT_EQ(placed.top, 10 + pos.y);
  // The text after the window moves right of it.
  EXPECT_GE(CharAt(c, 0, 31).left, pos.x + 60);

  // Narrower: the object goes to a later line; the parent hears of it.
  ui::Window::FromHandle(c)->MoveWindow(10, 10, 150, 300);
  host.RunUntilIdle();
  POINT moved{};
  ASSERT_TRUE(TerGetWindowPos(c, 7, &moved));
  EXPECT_GT(moved.y, pos.y);
  EXPECT_EQ(child.GetRectInParent().top, 10 + moved.y);
  // Bigger window, more room.
  ASSERT_TRUE(TerSetWindowSize(c, 7, 60, 80, 1));
  // No window was inserted with id 8, so both calls must refuse it instead of falling back to the
  // one that exists.
  EXPECT_FALSE(TerSetWindowSize(c, 8, 60, 80, 1));
  EXPECT_FALSE(TerGetWindowPos(c, 8, &moved));
}

TEST_F(TerTest, AWindowWithoutPlaceholderGoesAtTheCaret) {
  HWND c = Make("{\\rtf1 abc\\par}");
  ui::Window child;
  ASSERT_TRUE(child.CreateEx(0, u"", u"", WS_CHILD, RECT{0, 0, 20, 20}, &parent, 0));
  // Offset 1 puts the caret between "a" and "b". Inserting there splits the single run, giving
  // "a", the placeholder and "bc", which are the three runs expected below.
  SetTerCursorPos(c, 1, -1, 0);
  ASSERT_TRUE(TerInsertWindow(c, child.GetSafeHwnd(), 3, 0, 0, 1, 20, 20));
  POINT pos{};
  ASSERT_TRUE(TerGetWindowPos(c, 3, &pos));
  EXPECT_GE(pos.x, CharAt(c, 0, 0).right - 1);
  EXPECT_EQ(TerControl::Find(c)->doc.paragraphs[0].runs.size(), 3u);
  // The placeholder survives a round trip through the RTF buffer.
  auto rtf = GetTerBuffer(c);
  ASSERT_TRUE(rtf);
  EXPECT_NE(rtf->find("\\sscharaux3{\\pict\\sswindow"), std::string::npos);
}

TEST_F(TerTest, TextFlowsAroundAWrapFrame) {
  HWND c = Make(kWords, 300, 300);
  // The frame covers x 0 to 120 and y 0 to 50, so lines that overlap those 50 pixels start at 120
  // or beyond, and lines under it return to the left edge.
  ASSERT_TRUE(TerPlaceObjFrame(c, 5, 0, 0, 120, 50));
  auto shot = Shot(c);
  // Text beside the frame starts right of it; below it at the left edge.
  EXPECT_GE(CharAt(c, 0, 0).left, 120);
  EXPECT_EQ(CountDark(*shot, RECT{0, 0, 120, 50}), 0);
  const RichLayout& layout = LayoutOf(c);
  bool below = false;
  // Calls CharRect directly and not CharAt, so a column without a rectangle is skipped and doesn't
  // fail the test.
  for (int i = 0; i < 100; ++i) {
    RECT r;
    if (layout.CharRect(TextPos{0, i}, &r) && r.top >= 50 && r.left < 20) below = true;
  }
  EXPECT_TRUE(below);
  // Frames not placed again go away.
  TerInvalidatetObjFrames(c);
  TerRemoveUnusedObjFrames(c);
  EXPECT_EQ(CharAt(c, 0, 0).left, 0);
}

TEST_F(TerTest, RenderStampChangesOnlyWhenTheRenderingMay) {
  // Only 60 pixels high with a scroll bar, so the text overflows and the wheel step at the end of
  // the list has something to scroll.
  HWND c = Make(kWords, 300, 60, 1);
  const uint64_t first = TerGetRenderStamp(c);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(TerGetRenderStamp(c), first);
  // Frames dropped when none was left unplaced: nothing to lay out again.
  TerInvalidatetObjFrames(c);
  TerRemoveUnusedObjFrames(c);
  EXPECT_EQ(TerGetRenderStamp(c), first);
  uint64_t last = first;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"frame placed", [&] { TerPlaceObjFrame(c, 5, 0, 0, 50, 20); }},
      {"frame dropped",
       [&] {
         // The order matters: the first call marks the frames as not placed, and the second drops
         // those that nobody has placed again since.
         TerInvalidatetObjFrames(c);
         TerRemoveUnusedObjFrames(c);
       }},
      {"selection", [&] { SelectTerText(c, 0, 0, 0, 3, 0); }},
      {"no selection", [&] { DeselectTerText(c, 0); }},
      {"text", [&] { TerInsertTextU(c, u"more ", 0, 0, 0); }},
      {"size", [&] { ui::Window::FromHandle(c)->MoveWindow(10, 10, 200, 60); }},
      {"scroll", [&] { ui::Window::FromHandle(c)->SendMessage(WM_MOUSEWHEEL, WPARAM(uint32_t(uint32_t(-120) << 16)), 0); }},
  };
  // The steps build on each other: a frame must be placed before it can be dropped, and text
  // selected before it can be deselected. Each stamp is compared with the one before it and read
  // twice, because reading must not change it.
  for (const auto& [what, change] : changes) {
    change();
    const uint64_t now = TerGetRenderStamp(c);
    EXPECT_NE(now, last) << what;
    EXPECT_EQ(TerGetRenderStamp(c), now) << what;
    last = now;
  }
  // Zero stands for no control, which is why a living control's first stamp was checked to be
  // different from 0.
  EXPECT_EQ(TerGetRenderStamp(nullptr), 0u);
}

TEST_F(TerTest, ScrollBarAppearsWhenTheTextIsTallerThanTheControl) {
  HWND c = Make("{\\rtf1 one line\\par}", 300, 100, 1);
  EXPECT_FALSE(TerIsScrollBarShown(c));
  std::string tall = "{\\rtf1\\fs24 ";
  for (int i = 0; i < 30; ++i) tall += "line " + std::to_string(i) + "\\par ";
  tall += "}";
  SetTerBuffer(c, tall.data(), int(tall.size()));
  EXPECT_TRUE(TerIsScrollBarShown(c));
  auto shot = Shot(c);
  // The bar takes the rightmost 16 pixels. The two greys are its track and its thumb, and the
  // check for dark pixels shows that no text runs underneath it.
  EXPECT_GT(CountColor(*shot, RECT{300 - 16, 0, 300, 100}, RGB(240, 240, 240)), 100);
  EXPECT_GT(CountColor(*shot, RECT{300 - 16, 0, 300, 100}, RGB(192, 192, 192)), 50);
  EXPECT_EQ(CountDark(*shot, RECT{300 - 16, 0, 300, 100}), 0);
  // A click below the thumb pages down; so does the scroll message.
  host.Click(Screen(c, POINT{300 - 8, 95}));
  host.RunUntilIdle();
  // A page is the control's height, 100 pixels.
  EXPECT_EQ(TerGetScrollPos(c), 100);
  ui::Window::FromHandle(c)->SendMessage(WM_VSCROLL, 6, 0);  // top
  EXPECT_EQ(TerGetScrollPos(c), 0);
  // Printed like painted.
  auto printed = Bitmap::CreateColor(300, 100);
  std::unique_ptr<DC> pdc = DC::CreateMemory();
  pdc->SelectBitmap(printed);
  ui::Window::FromHandle(c)->Print(pdc.get(), PRF_CLIENT);
  EXPECT_GT(CountColor(*printed, RECT{300 - 16, 0, 300, 100}, RGB(192, 192, 192)), 50);
  EXPECT_GT(CountDark(*printed, RECT{0, 0, 284, 100}), 50);
  // Page down scrolls; the same control without a bar never shows one.
  ui::Window::FromHandle(c)->SendMessage(WM_VSCROLL, 3, 0);
  // Code 3 is page down, which moves by the same 100 pixels as the click below the thumb.
  EXPECT_EQ(TerGetScrollPos(c), 100);
  // The two WM_VSCROLL messages are counted here; the click on the bar, which also paged, is not.
  EXPECT_EQ(parent.Count(Note::Before, TER_EVENT_VSCROLL), 2);
  TerSetScroll(c, 0);
  EXPECT_FALSE(TerIsScrollBarShown(c));
}

// A long text is laid out to its end (here past 2^20 pixels and 100,000
// paragraphs, where layout used to stop): dragging the thumb to the bottom
// shows the last line, and the thumb sits at the bottom of the bar.
TEST_F(TerTest, DraggingTheThumbToTheBottomShowsTheLastLineOfAVeryLongText) {
  constexpr int kParagraphs = 110000;
  std::string tall = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ";
  tall.reserve(size_t(kParagraphs) * 16);
  for (int i = 0; i < kParagraphs; ++i) tall += "line " + std::to_string(i) + "\\par ";
  tall += "WWWWWWWWWWWW\\par}";
  HWND c = Make(tall, 300, 100, 1);
  const RichLayout& layout = LayoutOf(c);
  // The limit is 1,148,576 pixels. With 110,001 lines, a little over 10 pixels a line is enough to
  // pass it.
  ASSERT_GT(layout.Height(), (1 << 20) + 100000);
  // The numbered lines are paragraphs 0 to kParagraphs - 1, so the index of the final line of W's
  // is kParagraphs itself.
  const RECT last = CharAt(c, kParagraphs, 0);
  EXPECT_GT(last.top, 1 << 20);
  EXPECT_LE(last.bottom, layout.Height());
  host.MouseDown(Screen(c, POINT{300 - 8, 8}));
  host.RunUntilIdle();
  host.MouseMove(Screen(c, POINT{300 - 8, 60}));
  // The pointer ends 50 pixels below the control's bottom edge, so the scroll position must stop
  // at the last full view, Height() - 100, and not run on.
  host.MouseMove(Screen(c, POINT{300 - 8, 150}));
  host.MouseUp(Screen(c, POINT{300 - 8, 150}));
  host.RunUntilIdle();
  const int at = TerGetScrollPos(c);
  EXPECT_EQ(at, layout.Height() - 100);
  ASSERT_GE(last.top - at, 0);
  ASSERT_LE(last.bottom - at, 100);
  auto shot = Shot(c);
  EXPECT_GT(CountDark(*shot, RECT{0, last.top - at, 200, last.bottom - at}), 100);
  EXPECT_GT(CountColor(*shot, RECT{300 - 16, 100 - 16, 300, 100}, RGB(192, 192, 192)), 50);
  // Together with the line above this also limits the thumb's size: however long the text is, it
  // stays visible but fits in the bottom 20 pixels.
  EXPECT_EQ(CountColor(*shot, RECT{300 - 16, 0, 300, 100 - 20}, RGB(192, 192, 192)), 0);
}

TEST_F(TerTest, SelectionByMouseAndKeysAndCopyToTheClipboard) {
  TerSetFlags7(nullptr, 1, TER_FLAG7_CLICK_TO_PARENT);
  HWND c = Make("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs24 {\\b Hello} world\\par second\\par}");
  const RECT h = CharAt(c, 0, 0), w = CharAt(c, 0, 6);
  host.MouseDown(Screen(c, POINT{h.left + 1, h.top + 3}));
  host.MouseMove(Screen(c, POINT{w.left + 1, w.top + 3}));
  host.MouseUp(Screen(c, POINT{w.left + 1, w.top + 3}));
  host.RunUntilIdle();
  int l1, c1, l2, c2;
  ASSERT_TRUE(TerGetSelection(c, &l1, &c1, &l2, &c2));
  // The end of a selection is exclusive. The release just inside the left edge of "w" gives column
  // 6, so "Hello " is selected without the "w".
  EXPECT_EQ(std::vector<int>({l1, c1, l2, c2}), std::vector<int>({0, 0, 0, 6}));
  ASSERT_TRUE(TerGetTextSelU(c));
  EXPECT_EQ(*TerGetTextSelU(c), u"Hello ");

  // Shift+Right extends by one; the caret command is reported as type 1.
  host.KeyDown(VK_SHIFT);
  // The host has to process the Shift press first, because the key message below is sent straight
  // to the window and finds Shift held only if the host already knows of it.
  host.RunUntilIdle();
  ui::Window::FromHandle(c)->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  host.KeyUp(VK_SHIFT);
  host.RunUntilIdle();
  ASSERT_TRUE(TerGetTextSelU(c));
  EXPECT_EQ(*TerGetTextSelU(c), u"Hello w");
  for (UINT vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_DELETE})
    ui::Window::FromHandle(c)->SendMessage(WM_KEYDOWN, vk, 0);
  for (LPARAM id : {602, 603, 604, 605, 606}) {
    int before = 0, after = 0;
    for (const Note& n : parent.notes) {
      if (n.kind == Note::Before && n.a == TER_EVENT_COMMAND && n.b == id) ++before;
      if (n.kind == Note::After && n.a == TER_EVENT_COMMAND && n.b == id) ++after;
    }
    // Right was pressed twice, once with Shift and once in the loop, so its command, 605, counts 2
    // and the others 1.
    EXPECT_EQ(before, id == 605 ? 2 : 1) << id;
    EXPECT_EQ(after, before) << id;
  }
  // Delete does nothing to a read-only text.
  EXPECT_EQ(TerControl::Find(c)->doc.GetPlainText(), u"Hello world\r\nsecond\r\n");

  SelectTerText(c, 0, 0, 1, 3, 1);
  ui::Window::FromHandle(c)->SendMessage(WM_COMMAND, TER_CMD_COPY, 0);
  std::string rtf, text;
  ASSERT_TRUE(host.GetClipboard("Rich Text Format", &rtf));
  ASSERT_TRUE(host.GetClipboard("text", &text));
  EXPECT_EQ(text, "Hello world\r\nsec");
  RichDocument copied = RtfReader::Read(rtf);
  ASSERT_EQ(copied.paragraphs.size(), 2u);
  EXPECT_TRUE(copied.paragraphs[0].runs[0].format.bold);
  // Six key commands, with Right counted twice, and the copy command make 7.
  EXPECT_EQ(parent.Count(Note::After, TER_EVENT_COMMAND), 7);

  TerCopyAllToClipboard(c);
  ASSERT_TRUE(host.GetClipboard("text", &text));
  EXPECT_EQ(text, "Hello world\r\nsecond\r\n");
  // Part of the text was still selected from the copy above, so copying everything must also leave
  // the control without a selection.
  EXPECT_FALSE(TerGetSelection(c));
}

TEST_F(TerTest, EveryFunctionAnswersZeroForAnUnknownControl) {
  // A real window that is no control, tried alongside a null handle: the functions have to look
  // the handle up as a control, and checking that the window exists is not enough.
  HWND bogus = parent.GetSafeHwnd();  // a window, but no control
  POINT pt;
  int ids[4];
  char buf[kTerLinkBufferSize];
  const char16_t* t = u"x";
  std::unique_ptr<DC> dc = DC::CreateMemory();
  for (HWND h : {bogus, HWND(nullptr)}) {
    EXPECT_FALSE(TerSetZoom(h, 100));
    EXPECT_FALSE(SetTerBuffer(h, "abc", 3));
    EXPECT_FALSE(SetTerDefaultFont(h, "Arial", 10, 0, 0, 0, 1));
    EXPECT_FALSE(TerInsertTextU(h, t, 0, -1, 1));
    EXPECT_FALSE(TerReplaceSelU(h, t));
    EXPECT_FALSE(TerSetModify(h, 1));
    EXPECT_FALSE(TerSetReadOnly(h, 1));
    EXPECT_FALSE(TerSetPassThru(h, 1));
    EXPECT_FALSE(GetTerBuffer(h));
    EXPECT_FALSE(TerUpdateBackground(h, dc.get(), 0, 0, 0));
    EXPECT_FALSE(TerRenderToBackground(h, dc.get(), 0));
    EXPECT_FALSE(TerQuickRepaint(h));
    EXPECT_FALSE(TerPlaceObjFrame(h, 1, 0, 0, 5, 5));
    EXPECT_FALSE(TerInvalidatetObjFrames(h));
    EXPECT_FALSE(TerRemoveUnusedObjFrames(h));
    EXPECT_FALSE(TerInsertWindow(h, bogus, 1, 0, 0, 1, 5, 5));
    EXPECT_FALSE(TerGetWindowPos(h, 1, &pt));
    EXPECT_FALSE(TerSetWindowSize(h, 1, 5, 5, 1));
    EXPECT_FALSE(TerGetSelection(h));
    EXPECT_FALSE(SelectTerText(h, 0, 0, 0, 1, 1));
    EXPECT_FALSE(DeselectTerText(h, 1));
    EXPECT_FALSE(SetTerCursorPos(h, 0, -1, 1));
    EXPECT_FALSE(TerGetTextSelU(h));
    EXPECT_EQ(TerGetLine(h, 0, nullptr, ids), 0);
    EXPECT_FALSE(TerGetFontInfo(h, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(TerGetTextColor(h, 1, nullptr, nullptr));
    EXPECT_FALSE(SetTerFont(h, "Arial", 0));
    EXPECT_FALSE(SetTerPointSize(h, 10, 0));
    EXPECT_FALSE(SetTerColor(h, 0, 0));
    EXPECT_FALSE(SetTerBkColor(h, 0, 0));
    EXPECT_FALSE(SetTerCharStyle(h, 7, 1, 0));
    EXPECT_FALSE(TerGetHypertextFullLink(h, -1, -1, buf, buf, 1));
    EXPECT_FALSE(TerDeleteHypertext(h, -1, -1, 1));
    EXPECT_FALSE(TerDeleteBlock(h, 0));
    EXPECT_FALSE(TerCopyAllToClipboard(h));
    EXPECT_FALSE(TerSetScroll(h, 1));
    EXPECT_FALSE(TerGetOptimalWindowRect(h, nullptr));
    EXPECT_FALSE(CloseTer(h));
  }
  // Tried with the foreign window alone, because for the flag functions a null handle is valid and
  // means the defaults.
  EXPECT_EQ(TerSetFlags7(bogus, 1, 1), 0u);
  EXPECT_FALSE(TerSetTextBlockFlags(bogus, TerTextBlock()));
  // A child control without a parent window is not made.
  TerCreateParams p;
  p.style = WS_CHILD;
  EXPECT_FALSE(CreateTerWindow(&p));
  EXPECT_EQ(p.control, nullptr);
}

TEST_F(TerTest, GetTextIsAlwaysTerminatedInsideTheBuffer) {
  HWND c = Make("{\\rtf1 Hello\\par}");
  ui::Window* w = ui::Window::FromHandle(c);
  struct Case {
    size_t size;
    std::u16string text;
  };
  // The size counts characters including the terminator: 4 leaves room for "Hel", 1 for the
  // terminator alone, and 64 holds all 7 characters. The returned length leaves the terminator
  // out.
  for (const Case& k : {Case{4, u"Hel"}, Case{1, u""}, Case{64, u"Hello\r\n"}}) {
    char16_t buffer[80];
    // Filling with a character that is not in the text makes a write past the given size visible
    // at buffer[k.size].
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const LRESULT n = w->SendMessage(WM_GETTEXT, k.size, LPARAM(buffer));
    EXPECT_EQ(size_t(n), k.text.size());
    EXPECT_EQ(std::u16string(buffer), k.text);
    EXPECT_EQ(buffer[k.size], u'#');  // nothing written past the buffer
  }
  EXPECT_EQ(w->SendMessage(WM_GETTEXTLENGTH), 7);
  w->SendMessage(EM_SETSEL, 0, -1);
  EXPECT_EQ(*TerGetTextSelU(c), u"Hello\r\n");
}

TEST_F(TerTest, ReplacingTheSelectionKeepsTheFormatOfItsFirstCharacter) {
  HWND c = Make(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red200\\green0\\blue0;}"
      "\\f1\\fs28\\b\\cf1 Score\\b0\\cf0  plain\\par}");
  // Without this the control would still be read-only and the replacement below could not change
  // the text.
  TerSetReadOnly(c, 0);
  ui::Window::FromHandle(c)->SendMessage(EM_SETSEL, 0, -1);
  int ids[64];
  const int n = TerGetLine(c, 0, nullptr, ids);
  // "Score plain" has 11 characters, with one font id each. The first space after \cf0 ends the
  // control word, so just the second one is text.
  ASSERT_EQ(n, 11);
  std::string face;
  int points = 0;
  UINT style = 0;
  ASSERT_TRUE(TerGetFontInfo(c, ids[0], &face, &points, &style));
  EXPECT_EQ(face, "Times New Roman");
  // The RTF gives sizes in half points, so \fs28 is 14 here, while the model read back below holds
  // 28 again.
  EXPECT_EQ(points, 14);
  EXPECT_EQ(style, TER_STYLE_BOLD);
  COLORREF fg = 0, bg = 0;
  ASSERT_TRUE(TerGetTextColor(c, ids[0], &fg, &bg));
  EXPECT_EQ(fg, RGB(200, 0, 0));
  EXPECT_FALSE(TerGetFontInfo(c, 999, &face, &points, &style));

  SetTerFont(c, face.c_str(), 0);
  SetTerPointSize(c, points, 0);
  SetTerColor(c, fg, 0);
  // Clears the style bits over the whole selection before setting those of the first character, so
  // a style found only further on cannot survive.
  SetTerCharStyle(c, 7, 0, 0);
  SetTerCharStyle(c, style, 1, 0);
  // The character U+0015 becomes a paragraph break, so the new text makes two paragraphs, "A" and
  // "B ", and both must carry the format.
  ASSERT_TRUE(TerReplaceSelU(c, u"A\u0015B "));
  DeselectTerText(c, 1);
  // The five format calls, the replacement and the deselection together tell the parent of a
  // change just once.
  EXPECT_EQ(parent.Count(Note::Modified), 1);
  RichDocument doc = RtfReader::Read(*GetTerBuffer(c));
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.GetPlainText(), u"A\r\nB \r\n");
  for (const Paragraph& p : doc.paragraphs)
    for (const ::Run& r : p.runs) {
      EXPECT_TRUE(r.format.bold);
      EXPECT_EQ(r.format.color, RGB(200, 0, 0));
      EXPECT_EQ(r.format.halfPoints, 28);
      EXPECT_EQ(doc.FontOf(r.format)->face, u"Times New Roman");
    }
}

TEST_F(TerTest, PlainTextTakesTheDefaultFontAndTranslateGivesTheWords) {
  HWND c = Make("");
  SetTerDefaultFont(c, "Times New Roman", 20, TER_STYLE_ITALIC, 0, RGB(0, 0, 255), 1);
  TerInsertTextU(c, u"first\r\nsecond", 0, -1, 1);
  TerSetModify(c, 0);
  EXPECT_EQ(parent.Count(Note::Modified), 0);  // read-only controls never report it
  const ::Run& r = TerControl::Find(c)->doc.paragraphs[1].runs[0];
  EXPECT_TRUE(r.format.italic);
  // The default font was given as 20 points, and the model stores half points. Paragraph 1 is
  // checked, so the defaults must reach past the line break in the inserted text.
  EXPECT_EQ(r.format.halfPoints, 40);
  EXPECT_EQ(r.format.color, RGB(0, 0, 255));

  TerCreateParams shared;
  shared.outputFormat = TER_OUTPUT_WIDE;
  shared.style = TER_STYLE_HIDDEN;
  const std::string rtf = "{\\rtf1 A\\par B\\par}";
  shared.buffer = rtf.data();
  shared.bufferLength = int(rtf.size());
  // The first call creates the control and leaves its handle in shared.control. Later calls with
  // the same parameters use that control again, so the caller has to close it at the end.
  auto first = TerTranslateRTF(&shared, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, std::u16string(1, kTerWideMarker) + u"A\rB\r");  // the line delimiter
  HWND made = shared.control;
  ASSERT_TRUE(IsTerControl(made));
  EXPECT_TRUE(TerIsModified(made));
  const std::string plain = "caf\xC3\xA9";  // UTF-8 plain text
  shared.buffer = plain.data();
  shared.bufferLength = int(plain.size());
  // This buffer is not RTF, so it is read as UTF-8: the bytes C3 A9 become U+00E9. No delimiter
  // follows, since the text has no paragraph end.
  EXPECT_EQ(*TerTranslateRTF(&shared, 0), std::u16string(1, kTerWideMarker) + u"caf\u00E9");
  EXPECT_EQ(shared.control, made);  // the same control serves again
  auto wide = GetTerBuffer(made);
  // For a control with wide output the buffer is a byte string holding UTF-16 in little-endian
  // order, marker included, so it has to be decoded before comparing.
  EXPECT_EQ(Utf16LeToText(*wide), std::u16string(1, kTerWideMarker) + u"caf\u00E9");
  CloseTer(made);
  EXPECT_FALSE(IsTerControl(made));
}

TEST_F(TerTest, TextIsDrawnOverTheBackgroundPictureOrTransparently) {
  TerSetFlags7(nullptr, 1, TER_FLAG7_BACKGROUND_DC);
  HWND c = Make("{\\rtf1\\fs24 Text\\par}", 200, 100);
  auto bg = Bitmap::CreateColor(300, 200);
  std::unique_ptr<DC> bgdc = DC::CreateMemory();
  bgdc->SelectBitmap(bg);
  bgdc->FillSolidRect(RECT{0, 0, 300, 200}, RGB(10, 20, 200));
  bgdc->FillSolidRect(RECT{0, 0, 5, 5}, RGB(250, 250, 0));
  // The offset of 5, 5 makes the control's corner show the picture's pixel (5, 5), just past the
  // yellow square. Ignoring the offset would turn that corner yellow.
  ASSERT_TRUE(TerUpdateBackground(c, bgdc.get(), 5, 5, RGB(255, 255, 255)));
  auto shot = Shot(c);
  EXPECT_EQ(At(*shot, 150, 80), RGB(10, 20, 200));
  EXPECT_EQ(At(*shot, 0, 0), RGB(10, 20, 200));  // offset past the yellow corner
  EXPECT_GT(CountDark(*shot, RECT{0, 0, 60, 30}), 20);

  // Rendering into another picture adds only the text.
  auto pic = Bitmap::CreateColor(200, 100);
  std::unique_ptr<DC> pdc = DC::CreateMemory();
  pdc->SelectBitmap(pic);
  pdc->FillSolidRect(RECT{0, 0, 200, 100}, RGB(0, 200, 0));
  ASSERT_TRUE(TerRenderToBackground(c, pdc.get(), 0));
  // A point away from the text keeps the target's green, so neither the control's stored blue
  // picture nor a plain background was painted over it.
  EXPECT_EQ(At(*pic, 150, 80), RGB(0, 200, 0));
  EXPECT_GT(CountDark(*pic, RECT{0, 0, 60, 30}), 20);
  int clear = 0;  // drawing keeps pixels opaque
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((pic->PixelAt(x, y) >> 24) != 0xFF) ++clear;
  EXPECT_EQ(clear, 0);
}

TEST_F(TerTest, BadInputShowsWhatItCanAndNothingRuns) {
  std::string deep = "{\\rtf1 ";
  // The 5000 groups are opened and never closed, so the reader meets both extreme nesting and an
  // end of input inside a group.
  for (int i = 0; i < 5000; ++i) deep += "{\\b ";
  deep += "deep";
  std::string cells = "{\\rtf1\\trowd";
  for (int i = 0; i < 300; ++i) cells += "\\cellx" + std::to_string(100 * (i + 1));
  for (int i = 0; i < 300; ++i) cells += "\\intbl x\\cell";
  cells += "\\row}";
  const std::string cases[] = {
      "{\\rtf1\\fs24 cut in the mid",
      deep,
      cells,
      "{\\rtf1 a{\\pict\\pngblip\\picw100\\pich100 0123456789abcdef}b\\par}",
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt dead}}\\par}",
      "{\\rtf1\\fs2147483647 huge\\fs-5 neg\\li2147483647 x\\par\\fi-2147483648 y\\par}",
      "{\\rtf1\\trowd\\cellx-5\\cellx2147483647\\intbl a\\cell b\\cell\\row}",
      "{\\rtf1 \\sscharaux-1{\\pict\\sswindow\\picwgoal2147483647\\pichgoal2147483647}\\par}",
  };
  for (const std::string& rtf : cases) {
    HWND c = Make(rtf, 300, 200, 1);
    ASSERT_TRUE(IsTerControl(c)) << rtf.substr(0, 40);
    // Every case keeps some text, laid out within the layout's coordinates.
    EXPECT_GT(TerGetTextHeight(c), 0) << rtf.substr(0, 40);
    // None of these texts is long, so a greater height could only come from the extreme sizes and
    // indents in the input, which the layout has to limit.
    EXPECT_LE(TerGetTextHeight(c), (1 << 20) + 4096) << rtf.substr(0, 40);
    auto shot = Shot(c);
    ASSERT_TRUE(shot);
    // Clicks on the text run nothing but the events.
    host.Click(Screen(c, POINT{5, 5}));
    host.RunUntilIdle();
    CloseTer(c);
  }
  // Across all the cases one click lands on a link, the one around "dead". It is still reported to
  // the parent, although its target is empty.
  EXPECT_EQ(parent.Count(Note::Link), 1);  // only the empty link, which names nothing
}

}  // namespace
}  // namespace tertest
