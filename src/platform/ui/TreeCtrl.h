// A tree control: items with text and a value, nested under
// one another and shown as rows of one height, with expand buttons and
// connecting lines. The learner selects with the mouse or the keyboard
// (arrows, Home, End, Page Up and Down, + and - to expand and collapse);
// the parent hears of a changed selection and of an expanded or collapsed
// item through WM_NOTIFY, with the cause of a selection change. Only the
// rows in view are drawn, so a tree of many thousand items scrolls and
// selects at once. A subclass may draw over each row after it was painted
// (OnItemPostPaint) or draw rows itself (DrawRow).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// Styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;

// Notifications (WM_NOTIFY, lParam a TreeNotify).
constexpr UINT TVN_SELCHANGED = UINT(-402);
constexpr UINT TVN_ITEMEXPANDED = UINT(-406);
// The control got the focus.
constexpr UINT NM_SETFOCUS = UINT(-7);
// Causes of a selection change.
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;
// Expand codes.
constexpr UINT TVE_COLLAPSE = 1;
constexpr UINT TVE_EXPAND = 2;
constexpr UINT TVE_TOGGLE = 3;

// One item; its fields belong to the control.
struct TreeItem {
  WString text;
  TreeItem* parent = nullptr;
  std::vector<TreeItem*> children;
  size_t indexInParent = 0;
  int stateImage = 0;
  void* data = nullptr;
  int depth = 0;
  bool expanded = false;
  mutable int row = -1;  // index among the rows shown, -1 when hidden
};
using HTREEITEM = TreeItem*;

struct TreeNotify {
  NMHDR hdr;
  UINT action;  // cause (selection) or expand code (expansion)
  HTREEITEM itemOld;
  HTREEITEM itemNew;
};

class TreeCtrl : public ScrollView {
 public:
  TreeCtrl();
  ~TreeCtrl() override;

  // ---- Items ----
  // Appends an item as the last child of `parent` (none: the top level).
  HTREEITEM InsertItem(const WString& text, HTREEITEM parent, void* data = nullptr, int stateImage = 0);
  void DeleteAllItems();
  size_t GetCount() const { return count_; }
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  void* GetItemData(HTREEITEM item) const;
  WString GetItemText(HTREEITEM item) const;
  // Number of ancestors.
  int GetItemDepth(HTREEITEM item) const;
  bool IsExpanded(HTREEITEM item) const;

  // ---- Selection and expansion ----
  HTREEITEM GetSelectedItem() const { return selected_; }
  // Selects `item` (none: clears the selection), expanding its parents and
  // scrolling it into view; the parent is told with cause TVC_UNKNOWN.
  bool SelectItem(HTREEITEM item) { return Select(item, TVC_UNKNOWN); }
  bool Expand(HTREEITEM item, UINT code);
  // Opens every item that has children, without notifying the parent (a
  // tree filled open).
  void ExpandAll();
  void EnsureVisible(HTREEITEM item);

  // ---- Look ----
  void SetTextColor(COLORREF colour);
  void SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const { return background_; }
  COLORREF GetTextColor() const { return text_; }
  int GetIndent() const { return indent_; }
  // Row height: that of the font.
  int GetItemHeight() const;
  const std::shared_ptr<Font>& font() const { return font_; }

  // ---- Geometry ----
  // The row of a visible item in client coordinates (`textOnly`: the text's
  // part); false when a collapsed parent hides it.
  bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const;
  // The item at a client point, or none.
  HTREEITEM HitTest(POINT client, bool* onButton = nullptr) const;
  // The index of the first row in view and the number of rows shown.
  int GetFirstVisibleRow() const;
  size_t GetVisibleRowCount() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnPrintClient(DC* dc, UINT flags) override { Draw(dc); }
  bool OnEraseBkgnd(DC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }
  bool OnMouseWheel(UINT flags, short delta, POINT point) override;
  void OnSetFocus(Window* oldFocus) override;
  void OnKillFocus(Window* newFocus) override { InvalidateSelection(); }
  void OnScrolled(POINT oldPos, POINT newPos) override { Invalidate(false); }

  // Draws one row: `row` is the full row, `selected` its state. The default
  // draws lines, the button and the text.
  virtual void DrawRow(DC* dc, HTREEITEM item, const RECT& row, bool selected);
  // After a row was drawn.
  virtual void OnItemPostPaint(DC* dc, HTREEITEM item, const RECT& row) {}
  // Left edge of the item's text part (after indent and state column).
  int TextLeft(HTREEITEM item) const;
  void Draw(DC* dc);

 private:
  bool Select(HTREEITEM item, UINT cause);
  void Notify(UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem);
  // Rows of the expanded items, rebuilt when expansion changes.
  void RebuildRows() const;
  int RowOf(HTREEITEM item) const;
  void UpdateScroll();
  void InvalidateSelection();
  void MoveSelectionBy(int rows);

  std::deque<TreeItem> items_;  // every item, in insertion order (stable addresses)
  std::vector<TreeItem*> roots_;
  size_t count_ = 0;
  mutable std::vector<TreeItem*> rows_;
  mutable bool rowsDirty_ = true;
  bool scrollStale_ = true;
  HTREEITEM selected_ = nullptr;
  COLORREF background_ = RGB(255, 255, 255);
  COLORREF text_ = RGB(0, 0, 0);
  int indent_ = 19;
  mutable int fontHeight_ = 0;
  std::shared_ptr<Font> font_;
};

}  // namespace ui
