/*
 * Keeps a vector of text items and shows the part that starts at top_, turning list messages,
 * mouse input and keys into changes of selection, caret and scroll position. Clicks and selecting
 * keys meet in UserSelect, which updates the state, scrolls the item into view and reports a
 * change last. Scrolling goes through SetTop, which holds top_ between 0 and Limit(). The scroll
 * bar is drawn by hand beside the client area: BarRect and ThumbRect give its geometry for
 * painting, hit testing and dragging alike. A single list keeps its selection in cur_, a multiple
 * one in the items' selected flags.
 */
#include "platform/ui/ListBox.h"

#include <algorithm>
#include <cstring>

#include "platform/text/WString.h"
#include "platform/ui/FrameControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

// Compares code unit by code unit, so texts of different length are unequal at once. Lowercasing
// is done only where the raw units differ.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ToLowerChar(a[i]) != ToLowerChar(b[i])) return false;
  return true;
}

// A null pointer counts as empty text; anything else must end in a zero, since the view's length
// is found by scanning for it.
std::u16string_view ItemTextOf(LPARAM lp) {
  const auto* p = reinterpret_cast<const char16_t*>(lp);
  return p ? std::u16string_view(p) : std::u16string_view();
}

// Copies an item's text with its terminator; answers its length.
LRESULT CopyText(const std::u16string& text, LPARAM lp) {
  // The buffer needs room for the length plus one, while LB_GETTEXTLEN answers the length without
  // the terminator. With a null buffer only the length is answered.
  if (auto* out = reinterpret_cast<char16_t*>(lp)) {
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    out[text.size()] = 0;
  }
  return LRESULT(text.size());
}

}  // namespace

int FindStringExact(const std::vector<ListItem>& items, int start, std::u16string_view text) {
  const int n = int(items.size());
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  // Counting k from 1 to n visits the start item last. With 3 items and start 1 the order is 2, 0,
  // 1; with start -1 it is 0, 1, 2.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    if (EqualNoCase(items[size_t(i)].text, text)) return i;
  }
  return -1;
}

int FindStartingWith(const std::vector<ListItem>& items, int start, char16_t ch) {
  const int n = int(items.size());
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  const char16_t lower = ToLowerChar(ch);
  // Because the current item comes last, typing the same letter again steps through the matches
  // and comes back to the current item only when no other fits.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    const std::u16string& t = items[size_t(i)].text;
    if (!t.empty() && ToLowerChar(t[0]) == lower) return i;
  }
  return -1;
}

int ListBox::GetItemHeight() const {
  if (itemHeight_ > 0) return itemHeight_;
  // The two extra pixels are spacing: a font 16 high gives rows of 18, and no font gives 15. The
  // result is at least 1, so callers can divide by it.
  return std::max(1, int(font_ ? font_->Metrics().tmHeight : 13) + 2);
}

int ListBox::VisibleRows() const {
  RECT rc;
  GetClientRect(&rc);
  // Counts whole rows only: a client height of 100 with rows of 15 gives 6, although part of a
  // seventh shows.
  return std::max(1, int(rc.Height()) / GetItemHeight());
}

// The highest top_ that still fills the view: 100 items with 10 rows visible give 90, and a list
// that fits gives 0.
int ListBox::Limit() const { return std::max(0, GetCount() - VisibleRows()); }

void ListBox::SetItems(std::vector<ListItem> items) {
  items_ = std::move(items);
  cur_ = -1;
  caret_ = 0;
  anchor_ = 0;
  top_ = 0;
  Invalidate();
  DrawBar();
}

std::vector<ListItem> ListBox::TakeItems() {
  std::vector<ListItem> out = std::move(items_);
  // Makes the emptiness explicit after the move, in step with the indexes reset below.
  items_.clear();
  cur_ = -1;
  caret_ = top_ = anchor_ = 0;
  return out;
}

int ListBox::ItemFromPoint(POINT point) const {
  // Needed because integer division rounds toward zero: a y of -5 with rows of 15 would otherwise
  // hit the top row.
  if (point.y < 0) return -1;
  const int i = top_ + point.y / GetItemHeight();
  return i < GetCount() ? i : -1;
}

// Callers may pass a position outside the range, such as top_ - 1 at the very top; it is clamped
// here. An unchanged position returns before any repaint.
void ListBox::SetTop(int top) {
  top = std::clamp(top, 0, Limit());
  if (top == top_) return;
  top_ = top;
  Invalidate();
  DrawBar();
}

// Scrolls by the least amount that shows the whole row. With top_ 0 and 10 visible rows, index 12
// moves the top to 3, so rows 3 to 12 show.
void ListBox::EnsureVisible(int index) {
  if (index < 0 || index >= GetCount()) return;
  if (index < top_) SetTop(index);
  else if (index >= top_ + VisibleRows()) SetTop(index - VisibleRows() + 1);
}

// Answers whether the flag really changed, which callers use to decide on a notification. It does
// not repaint; that is left to the caller.
bool ListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= GetCount()) return false;
  ListItem& item = items_[size_t(index)];
  if (item.selected == selected) return false;
  item.selected = selected;
  return true;
}

// Sets the flag of items inside the range and clears it outside. The ends may come in either
// order: anchor 5 and index 2 select 2 to 5.
void ListBox::SelectRange(int from, int to) {
  if (from > to) std::swap(from, to);
  for (int i = 0; i < GetCount(); ++i) SetSelected(i, i >= from && i <= to);
}

void ListBox::SelectionChanged() {
  if (GetStyle() & LBS_NOTIFY) Notify(LBN_SELCHANGE);
}

// In an extended list Shift takes precedence over Ctrl and leaves anchor_ in place, so successive
// Shift selections grow or shrink from the same item. A plain multiple list ignores both keys and
// toggles.
void ListBox::UserSelect(int index, bool shift, bool ctrl) {
  if (index < 0 || index >= GetCount()) return;
  bool changed = false;
  if (!IsMultiple()) {
    changed = cur_ != index;
    cur_ = index;
  } else if (IsExtended()) {
    if (shift) {
      // SelectRange reports no changes, so the old flags are kept and compared afterwards.
      // Selecting the same range again then notifies nobody.
      std::vector<bool> before;
      for (const auto& item : items_) before.push_back(item.selected);
      SelectRange(anchor_, index);
      for (size_t i = 0; i < items_.size() && !changed; ++i) changed = before[i] != items_[i].selected;
    } else if (ctrl) {
      changed = SetSelected(index, !items_[size_t(index)].selected);
      anchor_ = index;
    } else {
      // The |= evaluates SetSelected for each row; a short-circuiting || would stop clearing rows
      // after the first change.
      for (int i = 0; i < GetCount(); ++i) changed |= SetSelected(i, i == index);
      anchor_ = index;
    }
  } else {
    changed = SetSelected(index, !items_[size_t(index)].selected);
  }
  caret_ = index;
  EnsureVisible(index);
  Invalidate();
  // Comes last so that a parent asking for the selection from its handler sees the caret, scroll
  // position and flags already updated.
  if (changed) SelectionChanged();
}

LRESULT ListBox::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  const int n = GetCount();
  // The cast turns WPARAM(-1) into -1, so it is refused like an index past the end. The count n
  // was taken before the message changes anything.
  auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
  switch (msg) {
    case LB_ADDSTRING:
      items_.push_back(ListItem{std::u16string(ItemTextOf(lp))});
      // Rows below the view change nothing on the screen but the bar.
      if (int(items_.size()) - 1 < top_ + VisibleRows() + 1) Invalidate();
      FitBar();
      // Only marks the bar for redrawing; OnPaint draws it once, so filling a list with many items
      // does not redraw the bar per item.
      barStale_ = true;
      return LRESULT(items_.size() - 1);
    case LB_INSERTSTRING: {
      const int at = (int(wp) < 0 || int(wp) > n) ? n : int(wp);
      items_.insert(items_.begin() + at, ListItem{std::u16string(ItemTextOf(lp))});
      // Keeps the selection on the same item: with cur_ 2, an insertion at 2 pushes that item to
      // 3.
      if (cur_ >= at) ++cur_;
      Invalidate();
      DrawBar();
      return at;
    }
    case LB_DELETESTRING:
      if (!valid(wp)) return LB_ERR;
      items_.erase(items_.begin() + int(wp));
      // Deleting the selected item leaves no selection, and a deletion above it moves the index
      // down by one. The parent is not notified.
      if (cur_ == int(wp)) cur_ = -1;
      else if (cur_ > int(wp)) --cur_;
      caret_ = std::clamp(caret_, 0, std::max(0, GetCount() - 1));
      // A shorter list has a lower Limit(), so a view scrolled to the end must move back with it.
      top_ = std::clamp(top_, 0, Limit());
      Invalidate();
      DrawBar();
      return GetCount();
    case LB_RESETCONTENT:
      SetItems({});
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETTEXT:
      return valid(wp) ? CopyText(items_[wp].text, lp) : LB_ERR;
    case LB_GETTEXTLEN:
      return valid(wp) ? LRESULT(items_[wp].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return valid(wp) ? LRESULT(items_[wp].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(wp)) return LB_ERR;
      items_[wp].data = uintptr_t(lp);
      return 0;
    case LB_SETCURSEL:
      if (IsMultiple()) return LB_ERR;
      // An invalid index, -1 included, clears the selection and answers LB_ERR even though the
      // clearing took place.
      cur_ = valid(wp) ? int(wp) : -1;
      if (cur_ >= 0) {
        caret_ = cur_;
        EnsureVisible(cur_);
      }
      Invalidate();
      return cur_ >= 0 ? cur_ : LB_ERR;
    case LB_GETCURSEL:
      if (IsMultiple()) return n ? caret_ : LB_ERR;
      return cur_ >= 0 ? cur_ : LB_ERR;
    case LB_SETSEL: {
      if (!IsMultiple()) return LB_ERR;
      // The parameters are swapped compared with most list messages: the index travels in lp and
      // the new state in wp.
      const int index = int(lp);
      if (index == -1) {
        for (int i = 0; i < n; ++i) SetSelected(i, wp != 0);
      } else {
        if (index < 0 || index >= n) return LB_ERR;
        SetSelected(index, wp != 0);
        if (wp) caret_ = index;
      }
      Invalidate();
      return 0;
    }
    case LB_GETSEL:
      if (!valid(wp)) return LB_ERR;
      return IsMultiple() ? (items_[wp].selected ? 1 : 0) : (cur_ == int(wp) ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!IsMultiple()) return LB_ERR;
      return std::count_if(items_.begin(), items_.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!IsMultiple()) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int count = 0;
      // wp is the capacity of the caller's array, and the search stops when it is reached. With a
      // null array the items are counted up to that same bound.
      for (int i = 0; i < n && count < int(wp); ++i)
        if (items_[size_t(i)].selected) {
          if (out) out[count] = i;
          ++count;
        }
      return count;
    }
    case LB_FINDSTRINGEXACT:
      return ui::FindStringExact(items_, int(wp), ItemTextOf(lp));
    case LB_GETTOPINDEX:
      return top_;
    case LB_SETTOPINDEX:
      // An empty list accepts any index here, and SetTop then clamps it to 0.
      if (n && !valid(wp)) return LB_ERR;
      SetTop(int(wp));
      return 0;
    case LB_GETCARETINDEX:
      return caret_;
    case LB_SETCARETINDEX:
      if (!valid(wp)) return LB_ERR;
      caret_ = int(wp);
      EnsureVisible(caret_);
      Invalidate();
      return 0;
    case LB_GETITEMHEIGHT:
      return GetItemHeight();
    case LB_SETITEMHEIGHT:
      if (int(lp) <= 0 || int(lp) > 255) return LB_ERR;
      itemHeight_ = int(lp);
      // Changing the row height changes how many rows fit and so the limit for top_.
      top_ = std::clamp(top_, 0, Limit());
      Invalidate();
      DrawBar();
      return 0;
    case WM_NCPAINT: {
      // The base class handles the frame first, so the bar is drawn after it.
      const LRESULT r = Control::WindowProc(msg, wp, lp);
      DrawBar();
      return r;
    }
    case WM_NCLBUTTONDOWN: {
      if (int(wp) != HTVSCROLL) break;
      RECT bar{}, thumb{}, window{};
      if (!BarRect(&bar)) return 0;
      GetWindowRect(&window);
      const POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The mouse position arrives in screen coordinates while BarRect works in window
      // coordinates.
      const POINT p{screen.x - window.left, screen.y - window.top};
      // Arrow buttons are as high as the bar is wide, but at most half its height, so on a short
      // bar the two do not overlap. ThumbRect and DragThumb must use the same formula.
      const int arrow = std::min(int(bar.Width()), int(bar.Height()) / 2);
      if (GetFocus() != this) SetFocus();
      if (p.y < bar.top + arrow) {
        SendMessage(WM_VSCROLL, SB_LINEUP);
      } else if (p.y >= bar.bottom - arrow) {
        SendMessage(WM_VSCROLL, SB_LINEDOWN);
      } else if (ThumbRect(&thumb)) {
        if (p.y < thumb.top) {
          SendMessage(WM_VSCROLL, SB_PAGEUP);
        } else if (p.y >= thumb.bottom) {
          SendMessage(WM_VSCROLL, SB_PAGEDOWN);
        } else {
          dragging_ = true;
          // Remembers where in the thumb it was gripped, so the thumb does not jump to the pointer
          // on the first move.
          dragOffset_ = p.y - thumb.top;
          SetCapture();
        }
      }
      return 0;
    }
    default:
      break;
  }
  return Control::WindowProc(msg, wp, lp);
}

// The bar is the strip just right of the client area. Moving the client rectangle to screen
// coordinates and subtracting the window origin includes the border: a client starting 2 pixels in
// and 180 wide puts the bar at x 182.
bool ListBox::BarRect(RECT* bar) const {
  if (!(GetStyle() & WS_VSCROLL)) return false;
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  ClientToScreen(&client);
  client.Offset(-window.left, -window.top);
  *bar = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  return bar->Height() > 0;
}

bool ListBox::ThumbRect(RECT* thumb) const {
  RECT bar{};
  if (!BarRect(&bar) || GetCount() <= VisibleRows()) return false;
  const int arrow = std::min(int(bar.Width()), int(bar.Height()) / 2);
  const int length = int(bar.Height()) - 2 * arrow;
  if (length <= 0) return false;
  // The thumb's share of the track equals the visible share of the items, but at least 8 pixels
  // where the track allows. A track of 168 with 10 of 100 items visible gives 16; the 64-bit
  // product avoids overflow on long lists.
  const int size = std::clamp(int(int64_t(length) * VisibleRows() / GetCount()), std::min(length, 8), length);
  const int limit = Limit();
  // Spreads top_ over the space the thumb leaves free: with a track of 168, thumb 16, limit 90 and
  // top_ 45 the offset is 152 * 45 / 90 = 76.
  const int offset = limit > 0 ? int(int64_t(length - size) * top_ / limit) : 0;
  *thumb = RECT{bar.left, bar.top + arrow + offset, bar.right, bar.top + arrow + offset + size};
  return true;
}

int ListBox::OnCreate(CREATESTRUCT* cs) {
  // The wish for a bar must be saved first, because FitBar removes WS_VSCROLL from the window
  // while the items fit.
  barWanted_ = (cs->style & WS_VSCROLL) != 0;
  FitBar();
  return Control::OnCreate(cs);
}

// Row capacity depends on the client height alone, so the width gained or lost with the bar does
// not alter the decision.
void ListBox::FitBar() {
  if (!barWanted_ || !IsWindow()) return;
  const bool need = GetCount() > VisibleRows();
  if (need != ((GetStyle() & WS_VSCROLL) != 0))
    ModifyStyle(need ? 0 : WS_VSCROLL, need ? WS_VSCROLL : 0, SWP_FRAMECHANGED);
}

void ListBox::DrawBar() {
  // Must precede BarRect, which answers by the current WS_VSCROLL style.
  FitBar();
  RECT bar{};
  // A hidden list draws its bar with its frame when it shows.
  if (!IsWindow() || !IsWindowVisible() || !BarRect(&bar)) return;
  std::unique_ptr<DC> dc = GetDCEx(DCX_WINDOW);
  if (!dc) return;
  // Cleared only once a DC is in hand, so an attempt that returned earlier leaves a pending redraw
  // pending.
  barStale_ = false;
  RECT thumb{};
  const bool hasThumb = ThumbRect(&thumb);
  DrawScrollBar(dc.get(), bar, true, hasThumb ? &thumb : nullptr, IsWindowEnabled() && hasThumb);
  ++barsDrawn_;
  ReleaseDC(std::move(dc));
}

void ListBox::DragThumb(POINT p) {
  RECT bar{}, thumb{};
  if (!BarRect(&bar) || !ThumbRect(&thumb)) return;
  const int arrow = std::min(int(bar.Width()), int(bar.Height()) / 2);
  const int free = int(bar.Height()) - 2 * arrow - int(thumb.Height());
  if (free <= 0) return;
  // The inverse of the offset in ThumbRect: a thumb 76 pixels down a free space of 152 with limit
  // 90 gives row 45. Positions beyond the track are clamped by SetTop.
  SetTop(int(int64_t(p.y - dragOffset_ - bar.top - arrow) * Limit() / free));
}

void ListBox::OnVScroll(UINT code, UINT pos, Window*) {
  switch (code) {
    case SB_LINEUP:
      SetTop(top_ - 1);
      break;
    case SB_LINEDOWN:
      SetTop(top_ + 1);
      break;
    case SB_PAGEUP:
      SetTop(top_ - VisibleRows());
      break;
    case SB_PAGEDOWN:
      SetTop(top_ + VisibleRows());
      break;
    case SB_TOP:
      SetTop(0);
      break;
    case SB_BOTTOM:
      SetTop(Limit());
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      SetTop(int(pos));
      break;
    default:
      break;
  }
}

void ListBox::OnPaint() {
  Control::OnPaint();
  if (barStale_) DrawBar();
}

void ListBox::OnSize(UINT, int, int) {
  // A taller view lowers Limit(). top_ is set directly because the bar must be redrawn for its new
  // size even when the position stays the same.
  top_ = std::clamp(top_, 0, Limit());
  DrawBar();
}

void ListBox::OnSetFocus(Window*) {
  Invalidate();
  if (GetStyle() & LBS_NOTIFY) Notify(LBN_SETFOCUS);
}

void ListBox::OnKillFocus(Window*) {
  Invalidate();
  if (GetStyle() & LBS_NOTIFY) Notify(LBN_KILLFOCUS);
}

void ListBox::OnLButtonDown(UINT flags, POINT point) {
  // Taking the focus notifies the parent, whose handler may destroy this list. The handle is saved
  // beforehand and looked up again before any member is touched.
  HWND h = GetSafeHwnd();
  if (GetFocus() != this) SetFocus();
  if (!Window::FromHandle(h)) return;
  const int i = ItemFromPoint(point);
  // Tracking starts even when the press is below the last item, so dragging up from there still
  // selects.
  tracking_ = true;
  SetCapture();
  if (i >= 0) UserSelect(i, (flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0);
}

void ListBox::OnLButtonDblClk(UINT flags, POINT point) {
  // The second press is treated as a normal press first, so the selection is settled before the
  // parent hears LBN_DBLCLK.
  OnLButtonDown(flags, point);
  if (ItemFromPoint(point) >= 0 && (GetStyle() & LBS_NOTIFY)) Notify(LBN_DBLCLK);
}

void ListBox::OnMouseMove(UINT flags, POINT point) {
  if (dragging_) {
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // The move arrives in client coordinates, but the bar lies outside the client area and is
    // measured from the window's corner.
    DragThumb(POINT{point.x + client.left - window.left, point.y + client.top - window.top});
    return;
  }
  if (!tracking_ || IsMultiple()) return;
  // Dragging through a single list moves its selection, scrolling at the
  // edges.
  int i = point.y < 0 ? top_ - 1 : ItemFromPoint(point);
  RECT rc;
  GetClientRect(&rc);
  // Below the view the target is the first row past the full ones: with top_ 5 and 10 rows it is
  // 15, and UserSelect scrolls the top to 6. Above the view at the very top the target is -1,
  // which is ignored below.
  if (point.y >= rc.bottom) i = std::min(GetCount() - 1, top_ + VisibleRows());
  if (i >= 0 && i != cur_) UserSelect(i, false, false);
}

void ListBox::OnLButtonUp(UINT, POINT) {
  if (!tracking_ && !dragging_) return;
  tracking_ = dragging_ = false;
  ReleaseCapture();
}

void ListBox::OnCaptureChanged(Window*) { tracking_ = dragging_ = false; }

bool ListBox::OnMouseWheel(UINT, short delta, POINT) {
  // Three rows per notch, fewer in a short view so that one row stays in sight: 3 visible rows
  // move by 2. A view of one row still moves by 1.
  const int rows = std::max(1, std::min(3, VisibleRows() - 1));
  SetTop(top_ - delta / WHEEL_DELTA * rows);
  return TRUE;
}

void ListBox::OnKeyDown(UINT key, UINT, UINT) {
  const int n = GetCount();
  if (n == 0) return;
  // Movement starts at the caret in a multiple list, and at the selection in a single one, falling
  // back to the caret when nothing is selected.
  const int from = IsMultiple() ? caret_ : (cur_ >= 0 ? cur_ : caret_);
  int to = from;
  switch (key) {
    case VK_UP:
      to = from - 1;
      break;
    case VK_DOWN:
      to = (cur_ < 0 && !IsMultiple()) ? 0 : from + 1;
      break;
    case VK_PRIOR:
      // A page is one row less than the view, so with 10 visible rows it moves 9 and one row
      // carries over; the step is at least 1.
      to = from - (VisibleRows() - 1 > 0 ? VisibleRows() - 1 : 1);
      break;
    case VK_NEXT:
      to = from + (VisibleRows() - 1 > 0 ? VisibleRows() - 1 : 1);
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = n - 1;
      break;
    case VK_SPACE:
      if (IsMultiple() && (!IsExtended() || GetKeyState(VK_CONTROL) < 0)) {
        if (SetSelected(caret_, !items_[size_t(caret_)].selected)) {
          anchor_ = caret_;
          Invalidate();
          SelectionChanged();
        }
      }
      return;
    default:
      return;
  }
  to = std::clamp(to, 0, n - 1);
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Here the caret moves without touching the selection, so nothing is notified.
  if (IsMultiple() && (!IsExtended() || ctrl)) {
    caret_ = to;
    EnsureVisible(to);
    Invalidate();
    return;
  }
  UserSelect(to, shift, false);
}

void ListBox::OnChar(UINT ch, UINT, UINT) {
  // Skips control characters, DEL and the space, which OnKeyDown handles as the toggle key.
  if (ch < 0x21 || ch == 0x7F) return;
  const int start = IsMultiple() ? caret_ : cur_;
  const int i = FindStartingWith(items_, start, char16_t(ch));
  if (i < 0) return;
  if (IsMultiple() && !IsExtended()) {
    caret_ = i;
    EnsureVisible(i);
    Invalidate();
  } else {
    UserSelect(i, false, false);
  }
}

void ListBox::Draw(DC* dc) {
  RECT rc;
  GetClientRect(&rc);
  Brush* brush = PrepareColors(dc, WM_CTLCOLORLISTBOX);
  if (brush) dc->FillRect(rc, brush);
  // The colours set up by PrepareColors are saved because the rows change them; they are put back
  // at the end.
  const COLORREF text = dc->GetTextColor(), back = dc->GetBkColor();
  const int h = GetItemHeight();
  const bool focused = GetFocus() == this;
  const bool owner = (GetStyle() & LBS_OWNERDRAWFIXED) != 0;
  RECT clip{};
  dc->GetClipBox(&clip);
  rowsDrawn_ = 0;
  // Only the rows in view (and in the clip) are drawn.
  const int first = top_ + std::max(0, int(clip.top) / h);
  // Rounds up so that a partly visible last row is drawn: a bottom of 100 with rows of 15 gives 7
  // rows.
  const int last = std::min(GetCount(), top_ + (std::min(rc.bottom, clip.bottom) + h - 1) / h);
  for (int i = first; i < last; ++i) {
    const ListItem& item = items_[size_t(i)];
    const RECT row{rc.left, rc.top + (i - top_) * h, rc.right, rc.top + (i - top_ + 1) * h};
    const bool selected = IsMultiple() ? item.selected : i == cur_;
    ++rowsDrawn_;
    // An owner-drawn row is left entirely to the handler of DrawItem, including highlight and
    // focus mark.
    if (owner) {
      DRAWITEMSTRUCT d;
      d.CtlType = ODT_LISTBOX;
      d.itemID = UINT(i);
      d.itemState = (selected ? ODS_SELECTED : 0) | (focused && i == caret_ ? ODS_FOCUS : 0) |
                    (IsWindowEnabled() ? 0 : ODS_DISABLED);
      d.hDC = dc;
      d.rcItem = row;
      d.itemData = reinterpret_cast<void*>(item.data);
      DrawItem(d);
      continue;
    }
    if (selected) dc->FillSolidRect(row, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(selected            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                     : IsWindowEnabled() ? text
                                         : GetSysColor(COLOR_GRAYTEXT));
    // Lets the highlight already filled in show behind the letters.
    dc->SetBkMode(TRANSPARENT);
    RECT t{row.left + 2, row.top, row.right - 1, row.bottom};
    dc->DrawText(item.text, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (focused && i == caret_) {
      // Marks the caret with dotted lines along the top and bottom of the row, one pixel in two.
      for (int x = row.left; x < row.right; x += 2) {
        dc->SetPixel(x, row.top, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        dc->SetPixel(x, row.bottom - 1, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      }
    }
  }
  dc->SetTextColor(text);
  dc->SetBkColor(back);
}

}  // namespace ui
