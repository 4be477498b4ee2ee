// List box: a column of text items, one or (LBS_MULTIPLESEL, or
// LBS_EXTENDEDSEL with Shift and Ctrl) several selected, with a vertical
// scroll bar (WS_VSCROLL: arrows, track and a thumb that can be dragged).
// Only the rows in view are drawn, so a list of any length scrolls at the
// same speed. LBS_OWNERDRAWFIXED asks the parent to draw each visible row
// (WM_DRAWITEM). With LBS_NOTIFY the parent hears LBN_SELCHANGE when the
// user changes the selection and LBN_DBLCLK on a double click; programs'
// own changes (LB_SETSEL, LB_SETCURSEL) notify nothing.
//
// Keyboard: arrows, Page Up/Down, Home/End move the caret (and the selection
// of a single or extended list; Shift extends, Ctrl moves the caret alone);
// Space toggles the caret's item of a multiple list (with Ctrl, of an
// extended one); a character goes to the next item that starts with it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

struct ListItem {
  std::u16string text;
  uintptr_t data = 0;
  bool selected = false;
};

// The index of the item whose whole text equals `text` without regard to
// case, searched from the item after `start` (-1: from the first) round to
// `start` itself; -1 when none.
int FindStringExact(const std::vector<ListItem>& items, int start, std::u16string_view text);
// The first item after `start`, round, whose text starts with `ch` without
// regard to case; -1 when none.
int FindStartingWith(const std::vector<ListItem>& items, int start, char16_t ch);

class ListBox : public Control {
 public:
  int GetCount() const { return int(items_.size()); }
  int GetTopIndex() const { return top_; }
  int GetItemHeight() const;
  // Rows that fit in the client area (at least 1).
  int VisibleRows() const;
  const std::vector<ListItem>& Items() const { return items_; }
  // Typed forms of the list's messages; indexes out of range answer -1
  // (null for item data) and change nothing.
  int AddString(const char16_t* text) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(text))); }
  // At `index`, or at the end when it is -1 or past the last item.
  int InsertString(int index, const char16_t* text) {
    return int(SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(text)));
  }
  // The count left, or -1.
  int DeleteString(int index) { return int(SendMessage(LB_DELETESTRING, WPARAM(index))); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  // A single list's selection, a multiple one's caret; -1 when none.
  int GetCurSel() { return int(SendMessage(LB_GETCURSEL)); }
  // A single list's selection (-1 clears it).
  int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  // A multiple list's item, or every item when `index` is -1.
  int SetSel(int index, bool selected) { return int(SendMessage(LB_SETSEL, WPARAM(selected), LPARAM(index))); }
  bool GetSel(int index) { return SendMessage(LB_GETSEL, WPARAM(index)) > 0; }
  // The item's text; empty when out of range.
  std::u16string GetText(int index) const {
    return index >= 0 && index < GetCount() ? items_[size_t(index)].text : std::u16string();
  }
  // From the item after `start` (-1: the first), round; -1 when none.
  int FindStringExact(int start, const char16_t* text) {
    return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), LPARAM(text)));
  }
  void SetItemHeight(int height) { SendMessage(LB_SETITEMHEIGHT, 0, LPARAM(height)); }
  void* GetItemDataPtr(int index) const {
    return index >= 0 && index < GetCount() ? reinterpret_cast<void*>(items_[size_t(index)].data) : nullptr;
  }
  bool SetItemDataPtr(int index, void* data) {
    return SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(reinterpret_cast<uintptr_t>(data))) != LB_ERR;
  }
  // Replaces every item at once (scrolling starts afresh; a multiple list
  // keeps the items' selected flags, a single one ignores them).
  void SetItems(std::vector<ListItem> items);
  // Gives the items back to whoever lent them with SetItems; the list is
  // empty afterwards.
  std::vector<ListItem> TakeItems();
  bool IsMultiple() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool IsExtended() const { return (GetStyle() & LBS_EXTENDEDSEL) != 0; }
  // The item at a client point, -1 below the last one.
  int ItemFromPoint(POINT point) const;
  // Rows painted by the last paint (tests of the drawing cost).
  int RowsDrawn() const { return rowsDrawn_; }
  // Times the scroll bar was drawn with its thumb (tests of the drawing cost).
  int BarsDrawn() const { return barsDrawn_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(DC* dc) override;
  UINT OnGetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  // A list made with WS_VSCROLL shows its bar only while its items do not
  // fit.
  int OnCreate(CREATESTRUCT* cs) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(Window* oldFocus) override;
  void OnKillFocus(Window* newFocus) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(Window* newCapture) override;
  bool OnMouseWheel(UINT flags, short delta, POINT point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnVScroll(UINT code, UINT pos, Window* scrollBar) override;

  // A user's change of the selection: tells the parent (LBN_SELCHANGE).
  virtual void SelectionChanged();
  // The selection that a click or a key on item `index` makes.
  void UserSelect(int index, bool shift, bool ctrl);
  void SetTop(int top);
  void EnsureVisible(int index);
  int cur_ = -1;   // single selection
  int caret_ = 0;  // the item with the focus rectangle
  int top_ = 0;

 private:
  bool SetSelected(int index, bool selected);
  void SelectRange(int from, int to);
  int Limit() const;
  bool BarRect(RECT* bar) const;  // window coordinates
  bool ThumbRect(RECT* thumb) const;
  void FitBar();
  void DrawBar();
  void DragThumb(POINT windowPoint);

  std::vector<ListItem> items_;
  int anchor_ = 0;
  int itemHeight_ = 0;  // 0: from the font
  bool tracking_ = false;
  bool dragging_ = false;
  int dragOffset_ = 0;
  int rowsDrawn_ = 0;
  int barsDrawn_ = 0;
  bool barStale_ = false;
  bool barWanted_ = false;
};

}  // namespace ui
