/*
 * Runs a selection field that lends its entries to a pop-up list while the list is dropped.
 * ShowDropDown moves items_ into the list and CloseUp takes them back, so code that changes items_
 * has to close the list first; Entries() reads whichever side holds them. cur_ is the committed
 * selection, while the list moves a highlight of its own that reaches cur_ only through
 * CloseUp(true). Notifications run parent code at once, which may destroy this window, so a saved
 * handle is looked up again before work continues after them.
 */
#include "platform/ui/ComboBox.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/FrameControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace ui {

namespace {

// A null pointer reads as empty text; any other must point to zero-terminated text.
std::u16string_view TextOf(LPARAM lp) {
  const auto* p = reinterpret_cast<const char16_t*>(lp);
  return p ? std::u16string_view(p) : std::u16string_view();
}

constexpr int kEdge = 3;

}  // namespace

// The dropped list: a pop-up list box that holds the capture while it shows.
class ComboBox::DropList : public ListBox {
 public:
  explicit DropList(ComboBox* combo) : combo_(combo) {}
  // Destroyed here, while the object is still a DropList, so that messages sent during the
  // teardown still find its overrides.
  ~DropList() override { DestroyWindow(); }

 protected:
  void SelectionChanged() override {}
  // A click must not activate the pop-up: the combo box would lose the focus and close the list.
  int OnMouseActivate(Window*, UINT, UINT) override { return MA_NOACTIVATE; }
  // The capture brings moves from outside the list too; those leave the highlight where it was.
  void OnMouseMove(UINT, POINT point) override {
    RECT rc;
    GetClientRect(&rc);
    if (!rc.Contains(point)) return;
    entered_ = true;
    const int i = ItemFromPoint(point);
    if (i >= 0 && i != cur_) {
      cur_ = caret_ = i;
      Invalidate();
    }
  }
  // A press on a row only marks the pointer as having entered; the row is taken on release.
  void OnLButtonDown(UINT flags, POINT point) override {
    RECT rc;
    GetClientRect(&rc);
    if (rc.Contains(point)) {
      entered_ = true;
      return;
    }
    // The scroll bar of the list scrolls it.
    POINT screen = point;
    ClientToScreen(&screen);
    RECT window;
    GetWindowRect(&window);
    if (window.Contains(screen)) {
      // Under the capture a press on the scroll bar arrives as a client message, so it is passed
      // on as a non-client one in screen coordinates. The capture is then taken again so that
      // clicks elsewhere still come here.
      SendMessage(WM_NCLBUTTONDOWN, HTVSCROLL, MakePointLParam(screen.x, screen.y));
      SetCapture();
      return;
    }
    // CloseUp destroys this object, so nothing may touch members after it.
    combo_->CloseUp(false);
  }
  void OnLButtonUp(UINT flags, POINT point) override {
    ListBox::OnLButtonUp(flags, point);
    if (GetCapture() != this && combo_->IsDropped()) SetCapture();
    RECT rc;
    GetClientRect(&rc);
    // Without entered_, a release over the list would take a row even if no earlier move or press
    // had been inside it. The call comes last because it destroys this object.
    if (entered_ && rc.Contains(point) && ItemFromPoint(point) >= 0) combo_->CloseUp(true);
  }
  void OnCaptureChanged(Window* newCapture) override {
    ListBox::OnCaptureChanged(newCapture);
    // Another window took the mouse: the list closes.
    if (newCapture && newCapture != this && combo_->IsDropped()) combo_->CloseUp(false);
  }

 public:
  void Move(int delta) {
    const int n = GetCount();
    if (!n) return;
    // With nothing highlighted, moving down starts at the first entry and moving up at the last,
    // whatever the distance. Otherwise the step stops at the ends: from 7 of 10 entries, a delta
    // of 5 gives 9.
    cur_ = caret_ = std::clamp(cur_ < 0 ? (delta > 0 ? 0 : n - 1) : cur_ + delta, 0, n - 1);
    EnsureVisible(cur_);
    Invalidate();
  }
  // An index out of range leaves the highlight alone, as when End asks for n - 1 = -1 in an empty
  // list.
  void Select(int index) {
    if (index < 0 || index >= GetCount()) return;
    cur_ = caret_ = index;
    EnsureVisible(index);
    Invalidate();
  }
  int Current() const { return cur_; }

 private:
  ComboBox* combo_;
  bool entered_ = false;
};

// Constructor and destructor are defined here because deleting through the unique_ptr needs the
// complete DropList.
ComboBox::ComboBox() = default;
ComboBox::~ComboBox() { list_.reset(); }

ListBox* ComboBox::DroppedList() const { return list_.get(); }

const std::vector<ListItem>& ComboBox::Entries() const { return list_ ? list_->Items() : items_; }

// With a font 13 high and no height set, the item is 15 and the field 15 + 6 = 21.
int ComboBox::FieldHeight() const {
  const int item = fieldItemHeight_ > 0 ? fieldItemHeight_ : int(font_ ? font_->Metrics().tmHeight : 13) + 2;
  return item + 2 * kEdge;
}

void ComboBox::FitField() {
  RECT r = GetRectInParent();
  if (r.Height() != FieldHeight())
    SetWindowPos(HWND(nullptr), 0, 0, r.Width(), FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int ComboBox::OnCreate(CREATESTRUCT* cs) {
  // The height asked for covers field and dropped list together. It is kept here because FitField
  // later shrinks the window to the field alone.
  droppedHeight_ = cs->cy;
  // Scroll bars belong to the dropped list, which has one when its entries
  // do not fit; the closed field shows none.
  if (cs->style & (WS_VSCROLL | WS_HSCROLL)) ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0, SWP_FRAMECHANGED);
  return 0;
}

LRESULT ComboBox::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The entries the combo box holds: a dropped list holds them meanwhile.
  switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_SETITEMDATA:
      CloseUp(false);
      break;
    default:
      break;
  }
  const int n = GetCount();
  // The cast turns a WPARAM made from -1 back into a negative number, which is refused.
  auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = Control::WindowProc(msg, wp, lp);
      if (r != -1) FitField();
      return r;
    }
    case WM_SETFONT: {
      const LRESULT r = Control::WindowProc(msg, wp, lp);
      FitField();
      return r;
    }
    case CB_ADDSTRING:
      items_.push_back(ListItem{std::u16string(TextOf(lp))});
      // n was counted before the entry was added, so it is the new entry's index.
      return n;
    case CB_INSERTSTRING: {
      // A negative index or one past the end appends.
      const int at = (int(wp) < 0 || int(wp) > n) ? n : int(wp);
      items_.insert(items_.begin() + at, ListItem{std::u16string(TextOf(lp))});
      // Keeps the same entry selected: inserting at 2 while 2 is selected moves the selection to
      // 3.
      if (cur_ >= at) ++cur_;
      return at;
    }
    case CB_DELETESTRING:
      if (!valid(wp)) return CB_ERR;
      items_.erase(items_.begin() + int(wp));
      // Deleting the selected entry clears the selection; deleting one before it shifts it down,
      // so 3 becomes 2.
      if (cur_ == int(wp)) cur_ = -1;
      else if (cur_ > int(wp)) --cur_;
      Invalidate();
      return GetCount();
    case CB_RESETCONTENT:
      CloseUp(false);
      items_.clear();
      cur_ = -1;
      Invalidate();
      return 0;
    case CB_GETCOUNT:
      return n;
    case CB_GETCURSEL:
      return cur_;
    case CB_SETCURSEL:
      cur_ = valid(wp) ? int(wp) : -1;
      if (list_) list_->Select(cur_);
      Invalidate();
      return cur_ >= 0 ? cur_ : CB_ERR;
    case CB_GETLBTEXT: {
      if (!valid(wp)) return CB_ERR;
      const std::u16string& t = Entries()[wp].text;
      // The buffer needs room for the text and a terminating zero, which the answered length
      // leaves out. A null buffer just gets the length.
      if (auto* out = reinterpret_cast<char16_t*>(lp)) {
        std::memcpy(out, t.data(), t.size() * sizeof(char16_t));
        out[t.size()] = 0;
      }
      return LRESULT(t.size());
    }
    case CB_GETLBTEXTLEN:
      return valid(wp) ? LRESULT(Entries()[wp].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return valid(wp) ? LRESULT(Entries()[wp].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(wp)) return CB_ERR;
      items_[wp].data = uintptr_t(lp);
      return 0;
    case CB_FINDSTRINGEXACT:
      return ui::FindStringExact(Entries(), int(wp), TextOf(lp));
    case CB_SETITEMHEIGHT:
      if (int(lp) <= 0 || int(lp) > 255) return CB_ERR;
      if (int(wp) == -1) {
        fieldItemHeight_ = int(lp);
        FitField();
      }
      return 0;
    case CB_GETITEMHEIGHT:
      return int(wp) == -1 ? FieldHeight() - 2 * kEdge : int(font_ ? font_->Metrics().tmHeight : 13) + 2;
    case CB_SHOWDROPDOWN:
      ShowDropDown(wp != 0);
      return 1;
    case CB_GETDROPPEDSTATE:
      return IsDropped() ? 1 : 0;
    default:
      break;
  }
  return Control::WindowProc(msg, wp, lp);
}

void ComboBox::ShowDropDown(bool show) {
  if (show == IsDropped()) return;
  if (!show) {
    CloseUp(false);
    return;
  }
  HWND h = GetSafeHwnd();
  // Sent before the entries are counted, so the parent can still fill the box in its handler and
  // the list is sized for the result.
  Notify(CBN_DROPDOWN);
  if (!Window::FromHandle(h)) return;
  RECT r;
  GetWindowRect(&r);
  auto list = std::make_unique<DropList>(this);
  const int rowHeight = int(font_ ? font_->Metrics().tmHeight : 13) + 2;
  const int wanted = std::max(1, GetCount()) * rowHeight + 2;
  const int room = std::max(rowHeight + 2, droppedHeight_ - r.Height());
  // With rows of 15, a creation height of 200 and a field of 21, the room is 179: 4 entries want
  // 62 and get it, 20 want 302 and get 179 with a scroll bar. There is room for one row at least.
  const int height = std::min(wanted, room);
  DWORD style = WS_POPUP | WS_BORDER | LBS_NOTIFY;
  if (GetCount() * rowHeight + 2 > height) style |= WS_VSCROLL;
  // A failed creation returns before the entries move, so they stay in items_.
  if (!list->CreateEx(WS_EX_TOOLWINDOW, kListBoxClass, u"", style, RECT{r.left, r.bottom, r.right, r.bottom + height},
                      this, 0))
    return;
  list->SetFont(font_, false);
  // The entries move to the list while it shows (however many there are).
  list->SetItems(std::move(items_));
  items_.clear();
  list->Select(cur_);
  // The list shows without taking the activation: the focus stays here.
  list->ShowWindow(SW_SHOWNOACTIVATE);
  // From here on IsDropped() answers true and Entries() reads the list. The capture then lets the
  // list see clicks outside itself, which close it.
  list_ = std::move(list);
  list_->SetCapture();
  Invalidate();
}

void ComboBox::CloseUp(bool take) {
  if (!list_) return;
  const int chosen = list_->Current();
  items_ = list_->TakeItems();
  // list_ is emptied before the capture is released or the parent told, so a nested CloseUp finds
  // nothing to close and returns.
  std::unique_ptr<DropList> list = std::move(list_);
  HWND h = GetSafeHwnd();
  if (GetCapture() == list.get()) ReleaseCapture();
  list.reset();
  Invalidate();
  if (take && chosen >= 0) {
    const bool changed = chosen != cur_;
    // Set before the notifications, so a parent that asks for the selection in its handler gets
    // the new one.
    cur_ = chosen;
    Notify(CBN_SELENDOK);
    if (!Window::FromHandle(h)) return;
    if (changed) Notify(CBN_SELCHANGE);
  } else {
    Notify(CBN_SELENDCANCEL);
  }
  if (Window::FromHandle(h)) Notify(CBN_CLOSEUP);
}

void ComboBox::Choose(int index) {
  // Choosing the current entry again reports nothing, as when Up is pressed on the first one.
  if (index < 0 || index >= GetCount() || index == cur_) return;
  cur_ = index;
  Invalidate();
  HWND h = GetSafeHwnd();
  Notify(CBN_SELCHANGE);
  if (Window::FromHandle(h)) Notify(CBN_SELENDOK);
}

void ComboBox::OnSetFocus(Window*) {
  Invalidate();
  Notify(CBN_SETFOCUS);
}

void ComboBox::OnKillFocus(Window*) {
  // Closing first means the parent hears of the cancelled list before CBN_KILLFOCUS.
  CloseUp(false);
  Invalidate();
  Notify(CBN_KILLFOCUS);
}

void ComboBox::OnLButtonDown(UINT, POINT) {
  HWND h = GetSafeHwnd();
  // Taking the focus notifies the parent, hence the check that the window still exists.
  if (GetFocus() != this) SetFocus();
  if (!Window::FromHandle(h)) return;
  ShowDropDown(!IsDropped());
}

// Arrow keys arrive here when Alt is held; other system keys go on to the base class.
void ComboBox::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_DOWN || key == VK_UP) {
    ShowDropDown(!IsDropped());
    return;
  }
  Control::OnSysKeyDown(key, repeat, flags);
}

void ComboBox::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_F4) {
    ShowDropDown(!IsDropped());
    return;
  }
  const int n = GetCount();
  // While the list is dropped these keys move only its highlight; cur_ waits for Enter.
  if (list_) {
    switch (key) {
      case VK_UP:
        list_->Move(-1);
        break;
      case VK_DOWN:
        list_->Move(1);
        break;
      case VK_PRIOR:
        // A page is one row less than is visible, so one row stays in view: 8 visible rows move by
        // 7. It is never less than 1.
        list_->Move(-std::max(1, list_->VisibleRows() - 1));
        break;
      case VK_NEXT:
        list_->Move(std::max(1, list_->VisibleRows() - 1));
        break;
      case VK_HOME:
        list_->Select(0);
        break;
      case VK_END:
        list_->Select(n - 1);
        break;
      case VK_RETURN:
        CloseUp(true);
        break;
      case VK_ESCAPE:
        CloseUp(false);
        break;
      default:
        break;
    }
    return;
  }
  if (!n) return;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      Choose(cur_ < 0 ? 0 : std::max(0, cur_ - 1));
      break;
    case VK_DOWN:
    case VK_RIGHT:
      Choose(cur_ < 0 ? 0 : std::min(n - 1, cur_ + 1));
      break;
    case VK_PRIOR:
      Choose(std::max(0, cur_ - 8));
      break;
    case VK_NEXT:
      // With nothing selected, -1 + 8 gives 7, cut to the last entry in a shorter list.
      Choose(std::min(n - 1, std::max(0, cur_ + 8)));
      break;
    case VK_HOME:
      Choose(0);
      break;
    case VK_END:
      Choose(n - 1);
      break;
    default:
      break;
  }
}

void ComboBox::OnChar(UINT ch, UINT, UINT) {
  // Control characters, space and delete start no search.
  if (ch < 0x21 || ch == 0x7F) return;
  if (list_) {
    list_->Select(FindStartingWith(Entries(), list_->Current(), char16_t(ch)));
    return;
  }
  Choose(FindStartingWith(Entries(), cur_, char16_t(ch)));
}

// The list goes without CloseUp, so no notifications are sent and the entries it holds go with it.
void ComboBox::OnDestroy() { list_.reset(); }

void ComboBox::Draw(DC* dc) {
  RECT rc;
  GetClientRect(&rc);
  Brush* brush = PrepareColors(dc, WM_CTLCOLORLISTBOX);
  if (brush) dc->FillRect(rc, brush);
  const int button = std::min(int(rc.Width()), GetSystemMetrics(SM_CXVSCROLL));
  const RECT drop{rc.right - button, rc.top, rc.right, rc.bottom};
  DrawFrameControl(dc, drop, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (IsDropped() ? DFCS_PUSHED : 0) | (IsWindowEnabled() ? 0 : DFCS_INACTIVE));
  RECT field{rc.left + 1, rc.top + 1, drop.left - 1, rc.bottom - 1};
  // While the list is dropped its own highlight shows the choice, so the field is drawn plain.
  const bool focused = GetFocus() == this && !IsDropped();
  if (focused) dc->FillSolidRect(field, GetSysColor(COLOR_HIGHLIGHT));
  if (cur_ >= 0 && cur_ < GetCount()) {
    // An enabled field without focus keeps the text colour that PrepareColors or the parent left
    // in dc.
    const COLORREF old = dc->SetTextColor(focused             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                          : IsWindowEnabled() ? dc->GetTextColor()
                                                              : GetSysColor(COLOR_GRAYTEXT));
    dc->SetBkMode(TRANSPARENT);
    RECT t{field.left + 2, field.top, field.right, field.bottom};
    dc->DrawText(Entries()[size_t(cur_)].text, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetTextColor(old);
  }
}

}  // namespace ui
