// List box, drop-down list, check boxes, radio buttons and owner drawing in
// the headless host: input injected as a user makes it, notifications logged
// by the parent, pixels of the drawing looked at.
#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FrameControls.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace uitest {
namespace {

// Injects mouse and keyboard input into list boxes, drop-down lists and buttons under one popup
// parent, then checks the controls' state, the notifications the parent recorded and the pixels of
// a screenshot. The fixture creates the parent, and tests build lists on it through MakeList,
// which replaces the previous list and empties the notes. A derived fixture adds a long drop-down
// list for the opening, picking and cancelling tests. Injected input waits in the host's queue, so
// RunUntilIdle has to run before its results are checked.
class ListParent : public LogWindow {
 public:
  using LogWindow::LogWindow;
  // One "id:code" string per WM_COMMAND, in order of arrival. Both fixtures clear it after setup,
  // so a test sees just what its own input caused.
  std::vector<std::string> notes;
  std::vector<UINT> drawn;  // items drawn by the owner-draw handler
  // Runs parallel to drawn: entry i of both comes from the same call, so clear both before
  // comparing both.
  std::vector<void*> drawnData;  // their item data

 protected:
  bool OnCommand(UINT id, UINT code, ui::Window*) override {
    notes.push_back(std::to_string(id) + ":" + std::to_string(code));
    return true;
  }
  // Ignores the control id, so it serves list rows and owner-drawn buttons alike. The two flat
  // colours let a test tell from one pixel whether an item was drawn as selected.
  bool OnDrawItem(UINT, const ui::DRAWITEMSTRUCT* item) override {
    drawn.push_back(item->itemID);
    drawnData.push_back(item->itemData);
    item->hDC->FillSolidRect(item->rcItem, (item->itemState & ui::ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 255, 0));
    return true;
  }
};

class ListControls : public UiTest {
 protected:
  void SetUp() override {
    // The parent is a borderless popup at the screen's origin, so its client, screen and
    // screenshot coordinates are the same numbers. Tests rely on this when they click at child
    // positions directly.
    ASSERT_TRUE(parent.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, Rc(0, 0, 400, 300), nullptr, 0));
  }
  // May be called repeatedly in a test: assigning the new object destroys the old list box before
  // the next one is created with the same id 5 and rectangle. Pointers to the earlier list are
  // then dead.
  ui::ListBox* MakeList(DWORD style, int count) {
    list = std::make_unique<ui::ListBox>();
    EXPECT_TRUE(list->Create(ui::kListBoxClass, u"",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | style, Rc(10, 10, 160, 110),
                             &parent, 5));
    for (int i = 0; i < count; ++i) {
      const WString text = WString::Format(u"Item %d", i);
      list->SendMessage(LB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    // Keys go to the focused window, so PressKey and TypeText need this. The queue is drained
    // before the notes are cleared, or setup's own notifications could land in the test's record.
    list->SetFocus();
    host.RunUntilIdle();
    parent.notes.clear();
    return list.get();
  }
  // Screen point in the middle of a row, counted from the top visible row and not from item 0; the
  // two agree only while the list is unscrolled. With a height of 16, row 2 gives y = 2 * 16 + 8 =
  // 40 in the client area.
  POINT OnRow(int row) {
    POINT p{40, row * list->GetItemHeight() + list->GetItemHeight() / 2};
    list->ClientToScreen(&p);
    return p;
  }
  int Selected() { return int(list->SendMessage(LB_GETCURSEL)); }

  // Declared before the list so that it is destroyed after it; the children go first.
  ListParent parent{&log, "P"};
  std::unique_ptr<ui::ListBox> list;
};

TEST_F(ListControls, AHundredThousandEntriesDrawOnlyTheRowsInViewAndScroll) {
  MakeList(0, 100000);
  list->UpdateWindow();
  const int rows = list->VisibleRows();
  // The extra row allows for one cut off at the bottom edge.
  EXPECT_LE(list->RowsDrawn(), rows + 1);
  // End, then the wheel and the scroll bar's up arrow.
  host.PressKey(VK_END);
  host.RunUntilIdle();
  list->UpdateWindow();
  EXPECT_EQ(Selected(), 99999);
  // The last item sits on the last full row, so the top index is the count less the rows in view.
  EXPECT_EQ(list->GetTopIndex(), 100000 - rows);
  EXPECT_LE(list->RowsDrawn(), rows + 1);
  POINT centre{50, 50};
  list->ClientToScreen(&centre);
  host.Wheel(WHEEL_DELTA, centre);
  host.RunUntilIdle();
  // One wheel notch upwards moves the view three rows.
  EXPECT_EQ(list->GetTopIndex(), 100000 - rows - 3);
  RECT w;
  list->GetWindowRect(&w);
  // Three pixels in from the right edge lies past the border and on the bar, and four down is on
  // its up arrow. One line up makes four rows in all.
  host.Click(POINT{w.right - 3, w.top + 4});
  host.RunUntilIdle();
  EXPECT_EQ(list->GetTopIndex(), 100000 - rows - 4);
  // The up arrow is drawn: dark pixels of its glyph in the button.
  auto shot = host.Screenshot(parent.GetSafeHwnd());
  // The list spans x 10 to 160 from y 10 with a one-pixel border, so the arrow button starts at y
  // 11 and ends before x 159.
  const int bar = ui::GetSystemMetrics(SM_CXVSCROLL);
  int dark = 0;
  for (int y = 11; y < 11 + bar; ++y)
    for (int x = 159 - bar; x < 159; ++x)
      if (ColorFromPixel(shot->PixelAt(x, y)) == ui::GetSysColor(COLOR_BTNTEXT)) ++dark;
  EXPECT_GT(dark, 3);
  // Only user changes notify.
  EXPECT_EQ(parent.notes, (std::vector<std::string>{"5:1"}));
}

TEST_F(ListControls, SelectionByMouseAndKeyboardInEachMode) {
  MakeList(0, 5);
  host.Click(OnRow(2));
  host.PressKey(VK_DOWN);
  host.RunUntilIdle();
  EXPECT_EQ(Selected(), 3);
  // Every entry starts with "Item", so moving from 3 to 4 shows that the search begins after the
  // selection and ignores case.
  host.TypeText(u"i");  // the next item starting with "i"
  host.RunUntilIdle();
  EXPECT_EQ(Selected(), 4);
  // One note each for the click, the Down key and the typed letter.
  EXPECT_EQ(parent.notes.size(), 3u);

  MakeList(LBS_MULTIPLESEL | LBS_EXTENDEDSEL, 6);
  // Extended mode, step by step: the click gives {1}, Shift extends it to {1, 2, 3}, Ctrl adds 5,
  // and Ctrl on the selected row 2 takes it out, leaving {1, 3, 5}.
  host.Click(OnRow(1));
  host.KeyDown(VK_SHIFT);
  host.Click(OnRow(3));
  host.KeyUp(VK_SHIFT);
  host.KeyDown(VK_CONTROL);
  host.Click(OnRow(5));
  host.Click(OnRow(2));
  host.KeyUp(VK_CONTROL);
  host.RunUntilIdle();
  int items[6] = {};
  // WPARAM is the buffer's capacity and the result is how many indexes were written, so only the
  // first n are compared.
  const int n = int(list->SendMessage(LB_GETSELITEMS, 6, LPARAM(items)));
  EXPECT_EQ(std::vector<int>(items, items + n), (std::vector<int>{1, 3, 5}));

  MakeList(LBS_MULTIPLESEL, 4);
  // In plain multiple selection each click toggles its row: 0 on, 2 on, 0 off. Down moves the
  // caret to 1 without selecting, and Space toggles that row, leaving {1, 2}.
  host.Click(OnRow(0));
  host.Click(OnRow(2));
  host.Click(OnRow(0));
  host.PressKey(VK_DOWN);
  host.PressKey(VK_SPACE);
  host.RunUntilIdle();
  EXPECT_EQ(list->SendMessage(LB_GETSELCOUNT), 2);
  EXPECT_EQ(list->SendMessage(LB_GETSEL, 1), 1);
  EXPECT_EQ(list->SendMessage(LB_GETSEL, 2), 1);
}

TEST_F(ListControls, ExactSearchIgnoresCaseAndTriesTheStartLast) {
  MakeList(0, 0);
  for (const char16_t* t : {u"\u00C9t\u00E9", u"b", u"\u00E9t\u00E9", u"B"})
    list->SendMessage(LB_ADDSTRING, 0, LPARAM(t));
  // The search starts after the given index, wraps at the end and tries that index last; -1 starts
  // at item 0. So "b" from 1 finds the "B" at 3, and from 3 it wraps round to 1.
  EXPECT_EQ(list->SendMessage(LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"\u00E9T\u00C9")), 0);
  EXPECT_EQ(list->SendMessage(LB_FINDSTRINGEXACT, 0, LPARAM(u"\u00E9T\u00C9")), 2);
  EXPECT_EQ(list->SendMessage(LB_FINDSTRINGEXACT, 1, LPARAM(u"b")), 3);
  EXPECT_EQ(list->SendMessage(LB_FINDSTRINGEXACT, 3, LPARAM(u"b")), 1);
  EXPECT_EQ(list->SendMessage(LB_FINDSTRINGEXACT, 0, LPARAM(u"bb")), LB_ERR);
  EXPECT_EQ(list->SendMessage(LB_SETCURSEL, 9), LB_ERR);
  // Index 4 is the first one past the four entries.
  EXPECT_EQ(list->SendMessage(LB_GETTEXTLEN, 4), LB_ERR);
}

TEST_F(ListControls, OwnerDrawnListAsksOnlyForVisibleRows) {
  MakeList(LBS_OWNERDRAWFIXED, 1000);
  // Creating the list already painted rows, so the record is emptied to count this one repaint.
  parent.drawn.clear();
  list->SendMessage(LB_SETCURSEL, 500);
  list->Invalidate();
  list->UpdateWindow();
  // Without this the upper bound below would also hold for a list that drew nothing.
  ASSERT_FALSE(parent.drawn.empty());
  EXPECT_LE(parent.drawn.size(), size_t(list->VisibleRows() + 1));
  EXPECT_TRUE(std::find(parent.drawn.begin(), parent.drawn.end(), 500u) != parent.drawn.end());
  auto shot = host.Screenshot(parent.GetSafeHwnd());
  // The row's place depends on how far selecting item 500 scrolled the list, so it is worked out
  // from the top index. Two pixels down is inside the row's fill.
  POINT p{20, (500 - list->GetTopIndex()) * list->GetItemHeight() + 2};
  list->ClientToScreen(&p);
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(p.x, p.y)), RGB(0, 0, 255));
}

// Item data set through the typed methods stays with its item as others
// are inserted and deleted, reaches the owner-draw handler, and indexes out
// of range answer -1 or null and change nothing.
TEST_F(ListControls, ItemDataPointersFollowTheirItems) {
  MakeList(LBS_OWNERDRAWFIXED, 0);
  int values[3] = {};
  for (int& v : values) EXPECT_TRUE(list->SetItemDataPtr(list->AddString(u"row"), &v));
  // The rows are now first, values[0], values[1], values[2], so index 2 below is the row holding
  // values[1]. DeleteString returns the number of items left.
  EXPECT_EQ(list->InsertString(0, u"first"), 0);
  EXPECT_EQ(list->DeleteString(2), 3);  // values[1] goes
  EXPECT_EQ(list->GetItemDataPtr(0), nullptr);
  EXPECT_EQ(list->GetItemDataPtr(1), &values[0]);
  EXPECT_EQ(list->GetItemDataPtr(2), &values[2]);
  EXPECT_EQ(list->SetCurSel(2), 2);
  EXPECT_EQ(list->GetCurSel(), 2);
  parent.drawn.clear();
  parent.drawnData.clear();
  list->Invalidate();
  list->UpdateWindow();
  // Three rows all fit, so each is drawn once, from top to bottom.
  ASSERT_EQ(parent.drawn, (std::vector<UINT>{0, 1, 2}));
  EXPECT_EQ(parent.drawnData, (std::vector<void*>{nullptr, &values[0], &values[2]}));
  // Just below the range, the first index past the end, and one far beyond it.
  for (int bad : {-1, 3, 1 << 30}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(list->GetItemDataPtr(bad), nullptr);
    EXPECT_FALSE(list->SetItemDataPtr(bad, &values[1]));
    EXPECT_EQ(list->DeleteString(bad), -1);
    EXPECT_EQ(list->GetText(bad), u"");
  }
  EXPECT_EQ(list->GetCount(), 3);

  ui::ComboBox combo;
  ASSERT_TRUE(combo.Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST,
                           Rc(200, 10, 340, 210), &parent, 7));
  for (int& v : values) EXPECT_TRUE(combo.SetItemDataPtr(combo.AddString(u"entry"), &v));
  EXPECT_EQ(combo.GetItemDataPtr(1), &values[1]);
  // All three entries match when case is ignored; a search from -1 returns the first.
  EXPECT_EQ(combo.FindStringExact(-1, u"ENTRY"), 0);
  for (int bad : {-1, 3}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(combo.GetItemDataPtr(bad), nullptr);
    EXPECT_FALSE(combo.SetItemDataPtr(bad, &values[0]));
    EXPECT_EQ(combo.GetLBText(bad), u"");
  }
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetItemDataPtr(0), nullptr);
}

// A list box made with a vertical bar paints it only while its items do
// not fit, as a closed drop-down paints none: the columns just inside the
// right border are the list's white, or the bar's face. Each case: items,
// whether the bar shows.
TEST_F(ListControls, BarsArePaintedOnlyWhenTheItemsDoNotFit) {
  // Samples one pixel inside the right border and just above where a bar's down arrow would be, so
  // an arrow's glyph cannot be mistaken for the list or the bar.
  auto rightColumn = [&](ui::Window* w) {
    auto shot = host.Screenshot(parent.GetSafeHwnd());
    RECT r{};
    w->GetWindowRect(&r);
    return ColorFromPixel(shot->PixelAt(r.right - 3, r.bottom - ui::GetSystemMetrics(SM_CYVSCROLL) - 4));
  };
  // This list only measures how many rows fit; the cases then test both sides of that limit, fit
  // and fit + 1.
  MakeList(0, 3);
  const int fit = list->VisibleRows();
  struct Case {
    int count;
    bool bar;
  };
  for (const Case c : {Case{0, false}, Case{3, false}, Case{fit, false}, Case{fit + 1, true}, Case{500, true}}) {
    MakeList(0, c.count);
    list->UpdateWindow();
    RECT client{}, window{};
    list->GetClientRect(&client);
    list->GetWindowRect(&window);
    // The 2 is the left and right border. A window 150 wide has a client width of 148, less the
    // bar's width when the bar shows.
    EXPECT_EQ(window.Width() - client.Width() - 2, c.bar ? ui::GetSystemMetrics(SM_CXVSCROLL) : 0) << c.count;
    EXPECT_EQ(rightColumn(list.get()) == RGB(255, 255, 255), !c.bar) << c.count;
  }
  // Items taken away again: the bar goes.
  while (list->GetCount() > 2) list->SendMessage(LB_DELETESTRING, 0);
  host.RunUntilIdle();
  EXPECT_EQ(rightColumn(list.get()), RGB(255, 255, 255));

  // A drop-down list made with a vertical bar: none on the closed field,
  // whose arrow button stands at its right edge.
  ui::ComboBox combo;
  ASSERT_TRUE(combo.Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST,
                           Rc(200, 10, 340, 210), &parent, 7));
  for (const char16_t* t : {u"One", u"Two"}) combo.SendMessage(CB_ADDSTRING, 0, LPARAM(t));
  host.RunUntilIdle();
  // The style asked for at creation is taken off the field itself.
  EXPECT_EQ(combo.GetStyle() & WS_VSCROLL, 0u);
  RECT client{}, window{};
  combo.GetClientRect(&client);
  combo.GetWindowRect(&window);
  // Only the borders separate the two widths, so the arrow button lies within the client area.
  EXPECT_EQ(window.Width() - client.Width(), 2);
}

class DropDown : public ListControls {
 protected:
  // The base runs first because the combo box needs the parent's window. Focus then moves from
  // whatever had it to the combo box, and the notes are cleared last.
  void SetUp() override {
    ListControls::SetUp();
    combo = std::make_unique<ui::ComboBox>();
    ASSERT_TRUE(combo->Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST,
                              Rc(200, 10, 340, 210), &parent, 6));
    for (int i = 0; i < 10000; ++i) {
      const WString text = WString::Format(u"Entry %d", i);
      combo->SendMessage(CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    combo->SetFocus();
    host.RunUntilIdle();
    parent.notes.clear();
  }
  std::unique_ptr<ui::ComboBox> combo;
};

TEST_F(DropDown, ClickDropsTheListAPickClosesItAndNotifies) {
  // The field keeps its own height; the rest bounds the dropped list.
  EXPECT_LT(combo->GetRectInParent().Height(), 40);
  RECT r;
  combo->GetWindowRect(&r);
  host.Click(POINT{r.left + 10, r.top + 5});
  host.RunUntilIdle();
  ASSERT_TRUE(combo->IsDropped());
  // Focus stays with the field while its list is open, so keys still go to the combo box.
  EXPECT_EQ(ui::GetFocus(), combo.get());
  ui::ListBox* dropped = combo->DroppedList();
  RECT d;
  dropped->GetWindowRect(&d);
  EXPECT_EQ(d.top, r.bottom);
  // The creation rectangle runs from y 10 to 210, and those 200 pixels limit the dropped list.
  EXPECT_LE(d.Height(), 200);
  const int h = dropped->GetItemHeight();
  host.MouseMove(POINT{d.left + 10, d.top + 1 + h / 2});
  // Skips the one-pixel border and three whole rows to reach the middle of the row at index 3.
  // Hovering over row 0 beforehand must not decide the pick.
  host.Click(POINT{d.left + 10, d.top + 1 + 3 * h + h / 2});
  host.RunUntilIdle();
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 3);
  // In order: the list drops (7), the pick is accepted (9), the selection changes (1), the list
  // closes (8).
  EXPECT_EQ(parent.notes, (std::vector<std::string>{"6:7", "6:9", "6:1", "6:8"}));
}

// The list drops hidden and draws its bar once, as it shows, with the thumb
// where the selection in the middle of 10,000 entries puts it.
TEST_F(DropDown, OpeningDrawsTheBarOnceWithItsThumb) {
  combo->SendMessage(CB_SETCURSEL, 5000);
  host.PressKey(VK_F4);
  host.RunUntilIdle();
  ASSERT_TRUE(combo->IsDropped());
  ui::ListBox* dropped = combo->DroppedList();
  EXPECT_EQ(dropped->BarsDrawn(), 1);
  RECT d;
  dropped->GetWindowRect(&d);
  auto shot = host.Screenshot();
  const int bar = ui::GetSystemMetrics(SM_CXVSCROLL);
  const int x = d.right - 1 - bar / 2;
  // Arrow buttons are as tall as the bar is wide, but never more than half the inner height. The
  // scan below covers only what lies between them.
  const int arrow = std::min(bar, (int(d.Height()) - 2) / 2);
  // Stays -1 if no pixel of the thumb's colour is found, which then fails the lower bound below.
  int thumbTop = -1, track = 0;
  for (int y = d.top + 1 + arrow; y < d.bottom - 1 - arrow; ++y) {
    const COLORREF c = ColorFromPixel(shot->PixelAt(x, y));
    if (c == ui::GetSysColor(COLOR_SCROLLBAR)) ++track;
    else if (c == ui::GetSysColor(COLOR_BTNFACE) && thumbTop < 0) thumbTop = y;
  }
  EXPECT_GT(track, 0);
  const int middle = (d.top + d.bottom) / 2;
  // Entry 5000 of 10,000 is halfway, so the thumb must start within one bar width of the middle.
  EXPECT_GT(thumbTop, middle - bar);
  EXPECT_LT(thumbTop, middle + bar);
}

TEST_F(DropDown, KeysChangeAClosedListAtOnceAndEscapeCancelsAnOpenOne) {
  // Nothing is selected at first, so the first Down selects entry 0 and the second entry 1.
  host.PressKey(VK_DOWN);
  host.PressKey(VK_DOWN);
  host.RunUntilIdle();
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(parent.notes, (std::vector<std::string>{"6:1", "6:9", "6:1", "6:9"}));
  parent.notes.clear();
  // Alt+Down opens the list. End moves the selection only within the open list, and Escape brings
  // back entry 1.
  host.KeyDown(VK_MENU);
  host.PressKey(VK_DOWN);
  host.KeyUp(VK_MENU);
  host.PressKey(VK_END);
  host.PressKey(VK_ESCAPE);
  host.RunUntilIdle();
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 1);
  // The same End is kept this time, because Return accepts it.
  host.PressKey(VK_F4);
  host.PressKey(VK_END);
  host.PressKey(VK_RETURN);
  host.RunUntilIdle();
  EXPECT_EQ(combo->GetCurSel(), 9999);
  // A click elsewhere closes the list without a choice.
  host.PressKey(VK_F4);
  // A bare spot on the parent, clear of the field and its list.
  host.Click(POINT{20, 250});
  host.RunUntilIdle();
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 9999);
}

TEST_F(ListControls, CheckBoxesRadioButtonsAndOwnerDrawnButtons) {
  ui::Button check, radio, owner;
  ASSERT_TRUE(check.Create(ui::kButtonClass, u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, Rc(10, 150, 110, 170),
                           &parent, 8));
  ASSERT_TRUE(radio.Create(ui::kButtonClass, u"Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_LEFTTEXT,
                           Rc(10, 180, 110, 200), &parent, 9));
  ASSERT_TRUE(
      owner.Create(ui::kButtonClass, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, Rc(10, 210, 110, 230), &parent, 10));
  host.Click(POINT{15, 160});
  // BS_LEFTTEXT puts the radio's box at the right end, so the click goes there.
  host.Click(POINT{105, 190});
  radio.SetFocus();
  // Space on a radio button that is already set leaves it set, where a check box would toggle.
  host.PressKey(VK_SPACE);
  host.RunUntilIdle();
  EXPECT_EQ(check.GetCheck(), UINT(BST_CHECKED));
  EXPECT_EQ(radio.GetCheck(), UINT(BST_CHECKED));
  parent.drawn.clear();
  owner.Invalidate();
  owner.UpdateWindow();
  EXPECT_EQ(parent.drawn.size(), 1u);
  auto shot = host.Screenshot(parent.GetSafeHwnd());
  // The check mark in the box at the left, the radio's dot in the box at
  // the right; the owner-drawn button as its parent drew it.
  int checkDark = 0, radioDark = 0;
  // Each scan covers a strip 13 pixels wide at the box's end of the button, which keeps the label
  // out of the count.
  for (int y = 150; y < 170; ++y)
    for (int x = 10; x < 23; ++x) checkDark += ColorFromPixel(shot->PixelAt(x, y)) == ui::GetSysColor(COLOR_WINDOWTEXT);
  for (int y = 180; y < 200; ++y)
    for (int x = 97; x < 110; ++x)
      radioDark += ColorFromPixel(shot->PixelAt(x, y)) == ui::GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(checkDark, 5);
  EXPECT_GT(radioDark, 3);
  // Green is the handler's colour for an item that is not selected.
  EXPECT_EQ(ColorFromPixel(shot->PixelAt(50, 220)), RGB(0, 255, 0));
}

}  // namespace
}  // namespace uitest
