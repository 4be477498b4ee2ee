/*
 * Builds a dialog window and its controls from a template, then drives it by keyboard and
 * commands. DoModal and CreateModeless both go through CreateFromTemplate, and a modal run then
 * loops until EndDialog records a result. Keys reach IsDialogMessage first, which turns Enter and
 * Escape into WM_COMMAND messages that OnCommand passes to OnOK or OnCancel. Handlers may destroy
 * windows, so code that sends messages keeps the HWND and looks it up again with FromHandle before
 * going on.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace ui {

std::unique_ptr<Window> CreateStandardControl(const WString& className) {
  if (className.EqualsNoCase(kStaticClass)) return std::make_unique<Static>();
  if (className.EqualsNoCase(kButtonClass)) return std::make_unique<Button>();
  if (className.EqualsNoCase(kEditClass)) return std::make_unique<Edit>();
  if (className.EqualsNoCase(kListBoxClass)) return std::make_unique<ListBox>();
  if (className.EqualsNoCase(kComboBoxClass)) return std::make_unique<ComboBox>();
  return std::make_unique<Window>();
}

Dialog::Dialog(const DialogTemplate& dialogTemplate, Window* parent) : template_(dialogTemplate), parentArg_(parent) {}

// Member destructors run after this body, so the window is gone before controls_ and font_ are
// released.
Dialog::~Dialog() { DestroyWindow(); }

SIZE Dialog::BaseUnitsFor(const WString& face, int points, const Font& font) {
  if (face.EqualsNoCase(u"MS Sans Serif") && points == 8) return SIZE{6, 13};
  // Measures 52 letters, so cx / 26 is twice the average width, and adding 1 before halving rounds
  // up. With cx = 338 that is 13, then (13 + 1) / 2 = 7. Both units are kept at 1 or more.
  SIZE sz = font.MeasureText(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return SIZE{std::max<LONG>((sz.cx / 26 + 1) / 2, 1), std::max<LONG>(font.Metrics().tmHeight, 1)};
}

// MulDiv rounds to the nearest pixel. With base units 6 x 13, a corner at 50, 14 lands on 50 * 6 /
// 4 = 75 and 14 * 13 / 8 = 22.75, so 23.
void Dialog::MapDialogRect(RECT* r) const {
  r->left = MulDiv(r->left, baseUnits_.cx, 4);
  r->right = MulDiv(r->right, baseUnits_.cx, 4);
  r->top = MulDiv(r->top, baseUnits_.cy, 8);
  r->bottom = MulDiv(r->bottom, baseUnits_.cy, 8);
}

std::unique_ptr<Window> Dialog::CreateControl(const DialogItem& item) { return CreateStandardControl(item.className); }

BOOL Dialog::CreateFromTemplate(Window* owner) {
  // Points become pixels at 96 per inch, so 8 points give 11. The minus sign asks for character
  // height rather than cell height.
  font_ = Font::Create(template_.fontFace.view(), -MulDiv(template_.fontPoints, 96, 72));
  if (!font_) font_ = GetDialogFont();
  baseUnits_ = BaseUnitsFor(template_.fontFace, template_.fontPoints, *font_);
  // The window is created hidden so it does not appear before its controls are in place; the
  // callers show it afterwards.
  DWORD style = template_.style & ~WS_VISIBLE;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  RECT client{0, 0, template_.cx, template_.cy};
  MapDialogRect(&client);
  RECT rect = client;
  AdjustWindowRectEx(&rect, style, template_.exStyle);
  // An empty rectangle lets MapDialogRect convert a single point.
  RECT pos{template_.x, template_.y, template_.x, template_.y};
  MapDialogRect(&pos);
  POINT origin{pos.left, pos.top};
  if (owner) owner->ClientToScreen(&origin);
  // AdjustWindowRectEx moves the left and top edges outwards, often below zero. The offset puts
  // the outer frame's corner, not the client corner, at the origin.
  rect.Offset(origin.x - rect.left, origin.y - rect.top);
  if (!CreateEx(template_.exStyle, kDialogClass, template_.caption, style, rect, owner, 0)) return FALSE;
  HWND self = GetSafeHwnd();
  controls_.clear();
  defId_ = IDOK;
  bool defFound = false;
  for (const DialogItem& item : template_.items) {
    std::unique_ptr<Window> control = CreateControl(item);
    // An override of CreateControl may answer null to leave an item out.
    if (!control) continue;
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(&r);
    if (!control->CreateEx(item.exStyle, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, r, this,
                           item.id))
      continue;
    // Each new control goes behind the earlier ones, so the stacking order follows the template
    // order. TabStops depends on this.
    control->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    control->SetFont(font_, FALSE);
    // The first default push button in the template wins; without one, defId_ stays IDOK.
    if (!defFound && item.className.EqualsNoCase(kButtonClass) && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      defId_ = item.id;
      defFound = true;
    }
    controls_.push_back(std::move(control));
    // Creating a control can run handlers that destroy the dialog, so this is checked before the
    // next item is attached to it.
    if (!FromHandle(self)) return FALSE;
  }
  if (template_.style & DS_CENTER) CenterWindow();
  std::vector<Window*> stops = TabStops();
  Window* first = stops.empty() ? nullptr : stops.front();
  // A nonzero answer asks for the default focus. If the handler has not already focused a control,
  // the first tab stop is remembered here and OnSetFocus moves to it later.
  if (SendMessage(WM_INITDIALOG, WPARAM(HandleOf(first)), 0) && FromHandle(self)) {
    Window* f = GetFocus();
    if (!f || !IsChild(f)) lastFocus_ = HandleOf(first);
  }
  return FromHandle(self) != nullptr;
}

bool Dialog::OnInitDialog() { return TRUE; }

int Dialog::DoModal() {
  Window* owner = parentArg_ ? parentArg_->GetTopLevel() : GetActiveWindow();
  if (owner == this) owner = nullptr;
  // Kept as a handle because the owner may be destroyed while the dialog runs.
  HWND ownerHandle = HandleOf(owner);
  bool disabledOwner = false;
  // Only an owner that was enabled is disabled, so a nested dialog does not enable a window that
  // an outer one had disabled.
  if (owner && owner->IsWindowEnabled()) {
    owner->EnableWindow(FALSE);
    disabledOwner = true;
  }
  modal_ = true;
  ended_ = false;
  result_ = -1;
  if (CreateFromTemplate(owner)) {
    HWND self = GetSafeHwnd();
    // EndDialog inside OnInitDialog ends the run before it starts.
    if (!ended_) {
      ShowWindow(SW_SHOWNORMAL);
      if (FromHandle(self) && !ended_) RunModalLoop();
    }
    if (Window* me = FromHandle(self)) {
      // The owner is enabled before the dialog hides. Otherwise the system could find it disabled
      // and activate some other window instead.
      if (Window* o = FromHandle(ownerHandle); o && disabledOwner) o->EnableWindow(TRUE);
      disabledOwner = false;
      me->ShowWindow(SW_HIDE);
      me->DestroyWindow();
    }
  }
  modal_ = false;
  if (Window* o = FromHandle(ownerHandle)) {
    // Reached with the flag still set when creation failed or the dialog window was destroyed
    // during the run.
    if (disabledOwner) o->EnableWindow(TRUE);
    o->SetActiveWindow();
  }
  // A run that finishes without EndDialog answers -1.
  return ended_ ? result_ : -1;
}

BOOL Dialog::CreateModeless(Window* parent) {
  modal_ = false;
  if (parent) parentArg_ = parent;
  if (!CreateFromTemplate(parentArg_ ? parentArg_->GetTopLevel() : nullptr)) return FALSE;
  if (template_.style & WS_VISIBLE) ShowWindow(SW_SHOWNORMAL);
  return TRUE;
}

void Dialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (modal_) {
    // During OnInitDialog no loop is running yet, so only the result and ended_ are stored, and
    // DoModal then skips the loop.
    if (IsInModalLoop()) EndModalLoop(result);
  } else if (IsWindow()) {
    ShowWindow(SW_HIDE);
  }
}

void Dialog::SetDefID(UINT id) {
  defId_ = id;
  UpdateDefaultLook(GetFocus());
}

void Dialog::SetDlgItemText(UINT id, const WString& text) {
  if (Window* c = GetDlgItem(id)) c->SetWindowText(text);
}

WString Dialog::GetDlgItemText(UINT id) const {
  Window* c = GetDlgItem(id);
  return c ? c->GetWindowText() : WString();
}

void Dialog::SetIcon(int resourceId, BOOL big) {
  (big ? bigIcon_ : smallIcon_) = resourceId;
  if (big) SendMessage(WM_SETICON, 1, resourceId);
}

// Walks the children backwards to get tab order, and leaves out hidden and disabled ones.
std::vector<Window*> Dialog::TabStops() const {
  std::vector<Window*> stops;
  const auto& kids = GetChildren();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Window* c = *it;
    if ((c->GetStyle() & WS_TABSTOP) && (c->GetStyle() & WS_VISIBLE) && c->IsWindowEnabled()) stops.push_back(c);
  }
  return stops;
}

// A focused push button takes the default look; with focus elsewhere, the button with defId_ gets
// it back. Handles are collected first because a message may destroy a child during the loop.
void Dialog::UpdateDefaultLook(Window* focus) {
  auto isPush = [](Window* w) {
    return w && (w->SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  };
  bool focusIsPush = focus && IsChild(focus) && isPush(focus);
  std::vector<HWND> kids;
  for (Window* c : GetChildren()) kids.push_back(c->GetSafeHwnd());
  for (HWND h : kids) {
    Window* c = FromHandle(h);
    if (!c) continue;
    UINT code = UINT(c->SendMessage(WM_GETDLGCODE));
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    // BM_SETSTYLE would replace the owner-draw type, so these buttons are left alone.
    if ((c->GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) continue;
    bool def = focusIsPush ? c == focus : c->GetDlgCtrlID() == defId_;
    bool isDef = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (def != isDef) c->SendMessage(BM_SETSTYLE, def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void Dialog::GotoDlgCtrl(Window* control) {
  if (!control) return;
  HWND h = HandleOf(control);
  control->SetFocus();
  // Losing or gaining focus runs handlers that may have destroyed the control.
  control = FromHandle(h);
  if (!control) return;
  if (control->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL) control->SendMessage(EM_SETSEL, 0, -1);
  lastFocus_ = h;
  UpdateDefaultLook(control);
}

void Dialog::NextDlgCtrl(bool previous) {
  std::vector<Window*> stops = TabStops();
  if (stops.empty()) return;
  // Focus may sit in a window nested inside a control, so the loop climbs to the dialog's direct
  // child.
  Window* f = GetFocus();
  while (f && f->GetParent() && f->GetParent() != this) f = f->GetParent();
  auto it = std::find(stops.begin(), stops.end(), f);
  size_t n = stops.size();
  size_t index;
  // Steps wrap around: with 3 stops, going back from index 0 gives (0 + 2) % 3 = 2. If the focus
  // is on no stop, the walk starts at the first or last one.
  if (it == stops.end()) index = previous ? n - 1 : 0;
  else index = (size_t(it - stops.begin()) + (previous ? n - 1 : 1)) % n;
  GotoDlgCtrl(stops[index]);
}

BOOL Dialog::IsDialogMessage(MSG* msg) {
  Window* target = FromHandle(msg->hwnd);
  if (!target || !(target == this || IsChild(target))) return FALSE;
  if (msg->message != WM_KEYDOWN) return FALSE;
  // The key message is passed along so a control can claim just certain keys.
  UINT code = UINT(target->SendMessage(WM_GETDLGCODE, msg->wParam, LPARAM(msg)));
  switch (msg->wParam) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return FALSE;
      if (GetKeyState(VK_CONTROL) < 0) return FALSE;
      NextDlgCtrl(GetKeyState(VK_SHIFT) < 0);
      return TRUE;
    case VK_RETURN: {
      // DLGC_WANTALLKEYS and DLGC_WANTMESSAGE are the same bit, so an edit that claims Enter
      // receives it here.
      if (code & DLGC_WANTALLKEYS) return FALSE;
      UINT id = defId_;
      Window* control = nullptr;
      Window* f = GetFocus();
      if (f && IsChild(f) && (f->SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        control = f;
        id = f->GetDlgCtrlID();
      } else {
        control = GetDlgItem(id);
      }
      if (control && !control->IsWindowEnabled()) {
        host::MessageBeep(0);
        return TRUE;
      }
      // Sent even when no control has the id, so Enter still reaches OnOK in a dialog without an
      // OK button.
      SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(HandleOf(control)));
      return TRUE;
    }
    case VK_ESCAPE: {
      if (code & DLGC_WANTALLKEYS) return FALSE;
      Window* cancel = GetDlgItem(IDCANCEL);
      if (cancel && !cancel->IsWindowEnabled()) return TRUE;
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(HandleOf(cancel)));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool Dialog::PreTranslateMessage(MSG* msg) { return IsDialogMessage(msg); }

LRESULT Dialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case DM_GETDEFID:
      return LRESULT(MAKELONG(WORD(defId_), WORD(DC_HASDEFID)));
    case DM_SETDEFID:
      SetDefID(UINT(wp));
      return TRUE;
    default:
      return Window::WindowProc(msg, wp, lp);
  }
}

bool Dialog::OnCommand(UINT id, UINT code, Window*) {
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void Dialog::OnSysCommand(UINT id, UINT key) {
  // The system uses the low four bits of the command itself, so they are masked off before
  // comparing.
  if ((id & 0xFFF0) == SC_CLOSE) {
    OnCancel();
    return;
  }
  Window::OnSysCommand(id, key);
}

bool Dialog::OnEraseBkgnd(DC* dc) {
  RECT r;
  GetClientRect(&r);
  auto* brush = reinterpret_cast<Brush*>(SendMessage(WM_CTLCOLORDLG, WPARAM(dc), LPARAM(GetSafeHwnd())));
  dc->FillRect(r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

void Dialog::OnActivate(UINT state, Window* other, bool minimized) {
  if (state == WA_INACTIVE) {
    Window* f = GetFocus();
    // Remembers the focused control so that OnSetFocus can return to it when the dialog gets the
    // focus again.
    if (f && IsChild(f)) lastFocus_ = f->GetSafeHwnd();
    return;
  }
  Window::OnActivate(state, other, minimized);
}

void Dialog::OnSetFocus(Window*) {
  Window* target = FromHandle(lastFocus_);
  // A control that is gone or was never set is replaced by the first tab stop.
  if (!target || !IsChild(target)) {
    std::vector<Window*> stops = TabStops();
    target = stops.empty() ? nullptr : stops.front();
  }
  if (target) GotoDlgCtrl(target);
}

}  // namespace ui
