/*
 * Shows a nested set of items as a flat list of rows of equal height. Changes to the tree mark
 * that list stale, and RebuildRows writes it anew when a row is next asked for; painting, hit
 * testing and scrolling then need just a division or multiplication by the row height. Clicks and
 * keys end in Select or Expand, which change the state, bring the scroll range up to date and tell
 * the parent through a synchronous WM_NOTIFY. Item pointers serve as the handles and stay valid
 * until DeleteAllItems.
 */
#include "platform/ui/TreeCtrl.h"

#include <algorithm>

#include "platform/gfx/Brush.h"
#include "platform/gfx/Pen.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowDC.h"

namespace ui {

namespace {

constexpr int kButtonSide = 9;
// Width kept free left of the text under TVS_CHECKBOXES; TextLeft and DrawRow both add it, so the
// rectangle reported for the text matches the text drawn.
constexpr int kStateColumn = 16;

void DottedLine(DC* dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  // Every other pixel, as tree lines are drawn.
  if (x0 == x1) {
    for (int y = std::min(y0, y1); y < std::max(y0, y1); y += 2) dc->SetPixel(x0, y, colour);
  } else {
    for (int x = std::min(x0, x1); x < std::max(x0, x1); x += 2) dc->SetPixel(x, y0, colour);
  }
}

}  // namespace

TreeCtrl::TreeCtrl() : font_(GetDialogFont()) {}
// The window goes while the object is still a TreeCtrl: once the base destructor runs, virtual
// calls such as WindowProc no longer reach this class.
TreeCtrl::~TreeCtrl() { DestroyWindow(); }

HTREEITEM TreeCtrl::InsertItem(const WString& text, HTREEITEM parent, void* data, int stateImage) {
  // Appending to a deque does not move the elements already there, so handles given out earlier
  // and the pointers in children and roots_ stay good.
  TreeItem* item = &items_.emplace_back();
  item->text = text;
  item->parent = parent;
  item->data = data;
  item->stateImage = stateImage;
  item->depth = parent ? parent->depth + 1 : 0;
  std::vector<TreeItem*>& siblings = parent ? parent->children : roots_;
  // Taken before the push, the size is the new item's position; GetNextSiblingItem relies on it to
  // find the neighbour without a search.
  item->indexInParent = siblings.size();
  siblings.push_back(item);
  TreeItem* raw = item;
  ++count_;
  // The rows and the scroll range follow at the next paint or query, so
  // that filling a large tree stays linear.
  if (!parent || parent->expanded) {
    rowsDirty_ = true;
    scrollStale_ = true;
  }
  if (IsWindow()) Invalidate(false);
  return raw;
}

void TreeCtrl::DeleteAllItems() {
  const HTREEITEM old = selected_;
  // Cleared before the items go, so that a handler of the notification below that asks for the
  // selection gets none.
  selected_ = nullptr;
  roots_.clear();
  items_.clear();
  // RebuildRows writes -1 into each item of the old list, so the list must not outlive the items.
  rows_.clear();
  count_ = 0;
  rowsDirty_ = true;
  if (old) Notify(TVN_SELCHANGED, TVC_UNKNOWN, old, nullptr);
  if (IsWindow()) {
    UpdateScroll();
    Invalidate(false);
  }
}

HTREEITEM TreeCtrl::GetRootItem() const { return roots_.empty() ? nullptr : roots_.front(); }
HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const {
  const std::vector<TreeItem*>& children = item ? item->children : roots_;
  return children.empty() ? nullptr : children.front();
}
HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  if (!item) return nullptr;
  const std::vector<TreeItem*>& siblings = item->parent ? item->parent->children : roots_;
  return item->indexInParent + 1 < siblings.size() ? siblings[item->indexInParent + 1] : nullptr;
}
void* TreeCtrl::GetItemData(HTREEITEM item) const { return item ? item->data : nullptr; }
WString TreeCtrl::GetItemText(HTREEITEM item) const { return item ? item->text : WString(); }
int TreeCtrl::GetItemDepth(HTREEITEM item) const { return item ? item->depth : 0; }
bool TreeCtrl::IsExpanded(HTREEITEM item) const { return item && item->expanded; }

// ---- Rows ----

void TreeCtrl::RebuildRows() const {
  if (!rowsDirty_) return;
  for (TreeItem* r : rows_) r->row = -1;
  rows_.clear();
  // Depth first without recursion: deep trees cannot exhaust the stack.
  std::vector<std::pair<const std::vector<TreeItem*>*, size_t>> stack{{&roots_, 0}};
  // An entry holds a list and the next position in it. Roots A and D, with A open over B and C,
  // give A 0, B 1, C 2, D 3: A's children go on the stack before D is reached.
  while (!stack.empty()) {
    // These references are used up to the increment below; emplace_back may move the entries, so
    // the item is fetched and the position advanced before it.
    auto& [list, at] = stack.back();
    if (at >= list->size()) {
      stack.pop_back();
      continue;
    }
    TreeItem* item = (*list)[at++];
    item->row = int(rows_.size());
    rows_.push_back(item);
    if (item->expanded && !item->children.empty()) stack.emplace_back(&item->children, 0);
  }
  rowsDirty_ = false;
}

int TreeCtrl::RowOf(HTREEITEM item) const {
  RebuildRows();
  return item ? item->row : -1;
}

size_t TreeCtrl::GetVisibleRowCount() const {
  RebuildRows();
  return rows_.size();
}

int TreeCtrl::GetItemHeight() const {
  // Measured once and kept until WM_SETFONT sets the height back to 0. Two pixels are added and 16
  // is the least: a font 13 high gives 15, so rows of 16.
  if (fontHeight_ == 0) {
    auto dc = DC::CreateMemory();
    dc->SelectFont(font_);
    TEXTMETRICW tm{};
    dc->GetTextMetrics(&tm);
    fontHeight_ = std::max<int>(tm.tmHeight + tm.tmExternalLeading + 2, 16);
  }
  return fontHeight_;
}

int TreeCtrl::GetFirstVisibleRow() const { return GetScrollPosition().y / std::max(GetItemHeight(), 1); }

void TreeCtrl::UpdateScroll() {
  if (!IsWindow()) return;
  scrollStale_ = false;
  RebuildRows();
  RECT client{};
  GetClientRect(&client);
  const int h = GetItemHeight();
  // Counted in 64 bits, since rows times height may pass the range of LONG, then cut to half of
  // INT32_MAX. A page is the client height less one row, so that a row stays in view across it.
  const int64_t total = int64_t(rows_.size()) * h;
  SetScrollSizes(MM_TEXT, SIZE{0, LONG(std::min<int64_t>(total, INT32_MAX / 2))},
                 SIZE{0, std::max<LONG>(client.Height() - h, h)}, SIZE{0, h});
}

void TreeCtrl::SetTextColor(COLORREF colour) {
  text_ = colour;
  Invalidate(false);
}
void TreeCtrl::SetBkColor(COLORREF colour) {
  background_ = colour;
  Invalidate(false);
}
int TreeCtrl::TextLeft(HTREEITEM item) const {
  const bool rootLines = (GetStyle() & TVS_LINESATROOT) != 0;
  int x = (item ? item->depth : 0) * indent_ + (rootLines ? indent_ : 0);
  if (GetStyle() & TVS_CHECKBOXES) x += kStateColumn;
  return x + 2;
}

bool TreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const {
  const int row = RowOf(item);
  if (row < 0 || !rect) return false;
  RECT client{};
  GetClientRect(&client);
  const int h = GetItemHeight();
  const int64_t top = int64_t(row) * h - GetScrollPosition().y;
  // A row too far from the view for LONG coordinates counts as having no rectangle.
  if (top > INT32_MAX / 2 || top < INT32_MIN / 2) return false;
  *rect = RECT{0, LONG(top), client.right, LONG(top + h)};
  if (textOnly) {
    auto dc = DC::CreateMemory();
    dc->SelectFont(font_);
    const SIZE extent = dc->GetTextExtent(item->text.view());
    rect->left = TextLeft(item);
    rect->right = rect->left + extent.cx + 4;
  }
  return true;
}

HTREEITEM TreeCtrl::HitTest(POINT client, bool* onButton) const {
  if (onButton) *onButton = false;
  RebuildRows();
  const int h = GetItemHeight();
  if (client.y < 0 || h <= 0) return nullptr;
  // With rows of 16 and a scroll position of 40, a click at y 10 gives 50 / 16, row 3.
  const int64_t row = (int64_t(client.y) + GetScrollPosition().y) / h;
  if (row >= int64_t(rows_.size())) return nullptr;
  TreeItem* item = rows_[size_t(row)];
  if (onButton && (GetStyle() & TVS_HASBUTTONS) && !item->children.empty()) {
    const bool rootLines = (GetStyle() & TVS_LINESATROOT) != 0;
    if (item->depth > 0 || rootLines) {
      // The centre DrawRow uses, with two pixels of slack on each side: at depth 0 with root lines
      // and an indent of 19 the centre is 9, and x from 3 to 15 hits the button.
      const int centre = (item->depth + (rootLines ? 0 : -1)) * indent_ + indent_ / 2;
      *onButton = client.x >= centre - kButtonSide / 2 - 2 && client.x <= centre + kButtonSide / 2 + 2;
    }
  }
  return item;
}

// ---- Selection and expansion ----

void TreeCtrl::Notify(UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
  Window* parent = GetParent();
  if (!parent) return;
  // The struct lives on this stack frame, so the parent must copy what it wants to keep before its
  // handler returns.
  TreeNotify n{NMHDR{GetSafeHwnd(), GetDlgCtrlID(), code}, action, oldItem, newItem};
  parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), LPARAM(&n));
}

// Opens closed ancestors first, since a hidden item has no row to scroll to. These openings are
// not notified. Selecting the selected item again sends nothing either, though it is still
// scrolled into view.
bool TreeCtrl::Select(HTREEITEM item, UINT cause) {
  bool opened = false;
  if (item)
    for (TreeItem* p = item->parent; p; p = p->parent)
      if (!p->expanded) {
        p->expanded = true;
        rowsDirty_ = true;
        opened = true;
      }
  if (rowsDirty_ || scrollStale_) UpdateScroll();
  // Rows below an opened parent moved: all of them are painted again.
  if (opened && IsWindow()) Invalidate(false);
  if (item) EnsureVisible(item);
  if (item == selected_) return true;
  const HTREEITEM old = selected_;
  // Called on both sides of the change: first for the row losing the selection, then for the row
  // gaining it.
  InvalidateSelection();
  selected_ = item;
  InvalidateSelection();
  Notify(TVN_SELCHANGED, cause, old, item);
  return true;
}

bool TreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (!item || item->children.empty()) return false;
  const bool open = code == TVE_TOGGLE ? !item->expanded : code == TVE_EXPAND;
  // Also keeps a key that arrives both as VK_ADD and as the character '+' from notifying twice.
  if (open == item->expanded) return true;
  item->expanded = open;
  // A hidden item changes no shown row, so the list is kept. A row number from a stale list does
  // no harm, as the flag is then set already.
  if (item->row >= 0 || !item->parent) rowsDirty_ = true;
  // A selection hidden by the collapse moves to the collapsed item.
  if (!open && selected_)
    for (TreeItem* p = selected_->parent; p; p = p->parent)
      if (p == item) {
        Select(item, TVC_UNKNOWN);
        break;
      }
  UpdateScroll();
  Invalidate(false);
  Notify(TVN_ITEMEXPANDED, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item);
  return true;
}

void TreeCtrl::ExpandAll() {
  for (TreeItem& item : items_)
    if (!item.children.empty()) item.expanded = true;
  rowsDirty_ = true;
  scrollStale_ = true;
  if (IsWindow()) Invalidate(false);
}

void TreeCtrl::EnsureVisible(HTREEITEM item) {
  const int row = RowOf(item);
  if (row < 0 || !IsWindow()) return;
  if (scrollStale_) UpdateScroll();
  RECT client{};
  GetClientRect(&client);
  const int h = GetItemHeight();
  // With rows of 16 and a client height of 200, row 20 spans 320 to 336; from position 0 the view
  // moves to 336 - 200 = 136, which puts the row at the bottom edge.
  const int64_t top = int64_t(row) * h;
  const int pos = GetScrollPosition().y;
  if (top < pos) ScrollToPosition(POINT{0, LONG(top)});
  else if (top + h > int64_t(pos) + client.Height())
    ScrollToPosition(POINT{0, LONG(std::max<int64_t>(top + h - client.Height(), 0))});
}

void TreeCtrl::InvalidateSelection() {
  RECT r;
  if (selected_ && IsWindow() && GetItemRect(selected_, &r, false)) InvalidateRect(&r, false);
}

void TreeCtrl::MoveSelectionBy(int rows) {
  RebuildRows();
  if (rows_.empty()) return;
  const int at = selected_ ? selected_->row : -1;
  // Without a selected row the first one is taken, whatever the direction. The sum is made in 64
  // bits and clamped, which lets Home and End pass half the int range as a step.
  const int64_t next = std::clamp<int64_t>(at < 0 ? 0 : int64_t(at) + rows, 0, int64_t(rows_.size()) - 1);
  Select(rows_[size_t(next)], TVC_BYKEYBOARD);
}

// ---- Input ----

void TreeCtrl::OnSetFocus(Window*) {
  InvalidateSelection();
  Notify(NM_SETFOCUS, 0, nullptr, nullptr);
}

LRESULT TreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT: {
      // wParam points to the sender's shared_ptr, so the font is copied; a null pointer or an
      // empty font brings back the dialog font. The height must be dropped before UpdateScroll,
      // which measures again.
      auto* f = reinterpret_cast<const std::shared_ptr<Font>*>(wParam);
      font_ = (f && *f) ? *f : GetDialogFont();
      fontHeight_ = 0;
      UpdateScroll();
      if (lParam) Invalidate();
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(&font_);
    default:
      return ScrollView::WindowProc(message, wParam, lParam);
  }
}

void TreeCtrl::OnSize(UINT, int, int) {
  UpdateScroll();
  Invalidate(false);
}

void TreeCtrl::OnLButtonDown(UINT, POINT point) {
  SetFocus();
  bool onButton = false;
  HTREEITEM item = HitTest(point, &onButton);
  if (!item) return;
  if (onButton) Expand(item, TVE_TOGGLE);
  else Select(item, TVC_BYMOUSE);
}

void TreeCtrl::OnLButtonDblClk(UINT flags, POINT point) {
  bool onButton = false;
  HTREEITEM item = HitTest(point, &onButton);
  // The first click of the pair has selected the item already. On a button the second click counts
  // as another press, so quick clicks toggle each time.
  if (item && !onButton) Expand(item, TVE_TOGGLE);
  else OnLButtonDown(flags, point);
}

void TreeCtrl::OnKeyDown(UINT key, UINT, UINT) {
  RECT client{};
  GetClientRect(&client);
  const int page = std::max(client.Height() / std::max(GetItemHeight(), 1) - 1, 1);
  switch (key) {
    case VK_UP:
      MoveSelectionBy(-1);
      break;
    case VK_DOWN:
      MoveSelectionBy(1);
      break;
    case VK_PRIOR:
      MoveSelectionBy(-page);
      break;
    case VK_NEXT:
      MoveSelectionBy(page);
      break;
    case VK_HOME:
      MoveSelectionBy(INT32_MIN / 2);
      break;
    case VK_END:
      MoveSelectionBy(INT32_MAX / 2);
      break;
    case VK_LEFT:
      if (selected_ && selected_->expanded) Expand(selected_, TVE_COLLAPSE);
      else if (selected_ && selected_->parent) Select(selected_->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (selected_ && !selected_->children.empty()) {
        if (!selected_->expanded) Expand(selected_, TVE_EXPAND);
        else Select(selected_->children.front(), TVC_BYKEYBOARD);
      }
      break;
    case VK_ADD:
      if (selected_) Expand(selected_, TVE_EXPAND);
      break;
    case VK_SUBTRACT:
      if (selected_) Expand(selected_, TVE_COLLAPSE);
      break;
    default:
      break;
  }
}

void TreeCtrl::OnChar(UINT ch, UINT, UINT) {
  if (!selected_) return;
  if (ch == '+') Expand(selected_, TVE_EXPAND);
  else if (ch == '-') Expand(selected_, TVE_COLLAPSE);
}

bool TreeCtrl::OnMouseWheel(UINT, short delta, POINT) {
  const int h = GetItemHeight();
  const POINT pos = GetScrollPosition();
  ScrollToPosition(POINT{0, LONG(std::max<int64_t>(int64_t(pos.y) - int64_t(delta) / 120 * 3 * h, 0))});
  return TRUE;
}

// ---- Drawing ----

void TreeCtrl::OnPaint() {
  if (scrollStale_) UpdateScroll();
  PaintDC dc(this);
  if (dc.get()) Draw(dc.get());
}

void TreeCtrl::Draw(DC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(client, background_ & 0xFFFFFF);
  RebuildRows();
  const int h = GetItemHeight();
  if (h <= 0) return;
  const int pos = GetScrollPosition().y;
  const size_t first = size_t(pos / h);
  // Position 40, rows of 16 and a client height of 100 give first 2 and last 140 / 16 + 1 = 9, so
  // rows 2 to 8 are drawn, including those partly in view.
  const size_t last = std::min(rows_.size(), size_t((int64_t(pos) + client.Height()) / h + 1));
  auto old = dc->SelectFont(font_);
  for (size_t i = first; i < last; ++i) {
    TreeItem* item = rows_[i];
    const int top = int(int64_t(i) * h - pos);
    const RECT row{0, top, client.right, top + h};
    const bool selected = item == selected_ && (GetFocus() == this || (GetStyle() & TVS_SHOWSELALWAYS));
    DrawRow(dc, item, row, selected);
    OnItemPostPaint(dc, item, row);
  }
  dc->SelectFont(old);
}

void TreeCtrl::DrawRow(DC* dc, HTREEITEM item, const RECT& row, bool selected) {
  const DWORD style = GetStyle();
  const bool rootLines = (style & TVS_LINESATROOT) != 0;
  // Counts the line columns left of the text. At level 0, a top item without TVS_LINESATROOT,
  // there is room for neither lines nor a button.
  const int level = item->depth + (rootLines ? 1 : 0);
  const int mid = (row.top + row.bottom) / 2;
  const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
  if ((style & TVS_HASLINES) && level > 0) {
    const int x = (level - 1) * indent_ + indent_ / 2;
    const bool last = !GetNextSiblingItem(item);
    // The last child's line stops at the middle, forming a corner; otherwise it runs on to meet
    // the next sibling's line.
    DottedLine(dc, x, row.top, x, last ? mid : row.bottom, lineColour);
    DottedLine(dc, x, mid, x + indent_ / 2 + 2, mid, lineColour);
    // Lines of the ancestors that have siblings below.
    int ax = x - indent_;
    for (TreeItem* p = item->parent; p && ax >= 0; p = p->parent, ax -= indent_)
      if (GetNextSiblingItem(p) && (p->parent || rootLines)) DottedLine(dc, ax, row.top, ax, row.bottom, lineColour);
  }
  if ((style & TVS_HASBUTTONS) && level > 0 && !item->children.empty()) {
    const int cx = (level - 1) * indent_ + indent_ / 2;
    const RECT box{cx - kButtonSide / 2, mid - kButtonSide / 2, cx + kButtonSide / 2 + 1, mid + kButtonSide / 2 + 1};
    dc->FillSolidRect(box, background_ & 0xFFFFFF);
    auto frame = Brush::CreateSolid(lineColour);
    dc->FrameRect(box, frame.get());
    auto pen = Pen::Create(PS_SOLID, 1, text_ & 0xFFFFFF);
    auto oldPen = dc->SelectPen(pen);
    dc->MoveTo(box.left + 2, mid);
    dc->LineTo(box.right - 2, mid);
    if (!item->expanded) {
      dc->MoveTo(cx, box.top + 2);
      dc->LineTo(cx, box.bottom - 2);
    }
    dc->SelectPen(oldPen);
  }
  int x = level * indent_;
  if (style & TVS_CHECKBOXES) x += kStateColumn;
  x += 2;
  const SIZE extent = dc->GetTextExtent(item->text.view());
  RECT text{x, row.top, x + extent.cx + 4, row.bottom};
  const bool focused = GetFocus() == this;
  // A selection kept visible without the focus gets the button colour and the normal text colour.
  if (selected) dc->FillSolidRect(text, focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_ & 0xFFFFFF);
  RECT inner{text.left + 2, text.top, text.right, text.bottom};
  dc->DrawText(item->text.view(), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

}  // namespace ui
