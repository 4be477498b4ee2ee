/*
 * Runs push, check, radio and owner-drawn buttons from one window class. Mouse, keyboard and
 * messages change check_ and pushed_, and painting reads them back. A mouse press lives in
 * tracking_ and a space bar press in spaceDown_; a completed press of either sort ends in Click,
 * which updates the check and notifies. Handlers called on the way may destroy the button, so the
 * handle is looked up again before its members are used.
 */
#include "platform/ui/Button.h"

#include "platform/ui/FrameControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

// The top and left lines stop one pixel short, so the top-right and bottom-left corner pixels take
// the bottomRight colour.
void Edge(DC* dc, const RECT& r, int topLeft, int bottomRight) {
  dc->FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(topLeft));
  dc->FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(topLeft));
  dc->FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(bottomRight));
  dc->FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(bottomRight));
}

void Shrink(RECT* r, int n) {
  r->left += n;
  r->top += n;
  r->right -= n;
  r->bottom -= n;
}

}  // namespace

LRESULT Button::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case BM_CLICK:
      Click();
      return 0;
    case BM_GETCHECK:
      return check_;
    case BM_SETCHECK:
      check_ = UINT(wp);
      Invalidate();
      return 0;
    case BM_GETSTATE:
      return check_ | (pushed_ ? BST_PUSHED : 0) | (GetFocus() == this ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(wp != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD type = DWORD(wp) & BS_TYPEMASK;
      // Replaces the type bits only; other style bits such as BS_NOTIFY stay.
      ModifyStyle(BS_TYPEMASK, type);
      if (lp) Invalidate();
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = Control::WindowProc(msg, wp, lp);
      Invalidate();
      return r;
    }
    default:
      return Control::WindowProc(msg, wp, lp);
  }
}

UINT Button::OnGetDlgCode() {
  switch (GetStyle() & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    default:
      return DLGC_BUTTON;
  }
}

void Button::SetPushed(bool pushed) {
  // Mouse moves call this repeatedly, so an unchanged state must not cause a repaint.
  if (pushed_ == pushed) return;
  pushed_ = pushed;
  Invalidate();
}

void Button::Click() {
  HWND h = GetSafeHwnd();
  DWORD type = GetStyle() & BS_TYPEMASK;
  // Changed before the notification, so a handler that asks for the check state gets the new one.
  // The types without AUTO leave check_ to their owner.
  if (type == BS_AUTOCHECKBOX) check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (type == BS_AUTORADIOBUTTON) check_ = BST_CHECKED;
  Notify(BN_CLICKED);
  // The handler may have destroyed the button, so only a handle that still resolves is repainted.
  if (Window::FromHandle(h)) Invalidate();
}

void Button::OnLButtonDown(UINT, POINT) {
  SetFocus();
  // Capture keeps moves and the release coming when the pointer leaves the button.
  SetCapture();
  tracking_ = true;
  SetPushed(true);
}

void Button::OnMouseMove(UINT, POINT point) {
  if (!tracking_) return;
  RECT rc;
  GetClientRect(&rc);
  // Dragging out lifts the button and dragging back presses it again, as the press is still
  // tracked.
  SetPushed(rc.Contains(point));
}

void Button::OnLButtonUp(UINT, POINT point) {
  if (!tracking_) return;
  // Cleared before ReleaseCapture, so that an OnCaptureChanged raised by it finds nothing to
  // cancel.
  tracking_ = false;
  RECT rc;
  GetClientRect(&rc);
  bool inside = rc.Contains(point);
  HWND h = GetSafeHwnd();
  ReleaseCapture();
  if (!Window::FromHandle(h)) return;
  SetPushed(false);
  if (inside) Click();
}

// Capture taken away during a press cancels it: the button lifts and no click follows.
void Button::OnCaptureChanged(Window*) {
  if (tracking_) {
    tracking_ = false;
    SetPushed(false);
  }
}

void Button::OnKeyDown(UINT key, UINT, UINT) {
  // spaceDown_ filters the repeated key-down messages of a held key.
  if (key == VK_SPACE && !spaceDown_) {
    spaceDown_ = true;
    SetPushed(true);
  }
}

void Button::OnKeyUp(UINT key, UINT, UINT) {
  if (key == VK_SPACE && spaceDown_) {
    spaceDown_ = false;
    SetPushed(false);
    // Comes last because the button may no longer exist when it returns.
    Click();
  }
}

void Button::OnSetFocus(Window*) {
  Invalidate();
  if (GetStyle() & BS_NOTIFY) Notify(BN_SETFOCUS);
}

void Button::OnKillFocus(Window*) {
  // Forgetting the held space bar here means that a later key-up does not click.
  spaceDown_ = false;
  SetPushed(false);
  Invalidate();
  if (GetStyle() & BS_NOTIFY) Notify(BN_KILLFOCUS);
}

void Button::Draw(DC* dc) {
  RECT rc;
  GetClientRect(&rc);
  const DWORD type = GetStyle() & BS_TYPEMASK;
  // Owner drawing gets the state and rectangle and does all the painting, so nothing below runs
  // for it.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.itemState = (pushed_ ? ODS_SELECTED : 0) | (GetFocus() == this ? ODS_FOCUS : 0) |
                     (IsWindowEnabled() ? 0 : ODS_DISABLED) | (check_ == BST_CHECKED ? ODS_CHECKED : 0);
    item.hDC = dc;
    item.rcItem = rc;
    dc->SelectFont(font_);
    DrawItem(item);
    return;
  }
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
      type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    DrawCheck(dc, rc);
    return;
  }
  Brush* brush = PrepareColors(dc, WM_CTLCOLORBTN);
  dc->FillRect(rc, brush);
  RECT face = rc;
  bool focused = GetFocus() == this;
  if (IsDefault() || focused) {
    dc->FrameRect(face, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The outer frame takes one pixel on each side, so the bevel and caption move inwards.
    Shrink(&face, 1);
  }
  // A pressed button shows one flat frame instead of the two-layer bevel, and its caption moves
  // one pixel right and down.
  if (pushed_) {
    dc->FrameRect(face, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    Edge(dc, face, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    RECT inner = face;
    Shrink(&inner, 1);
    Edge(dc, inner, COLOR_3DLIGHT, COLOR_BTNSHADOW);
  }
  RECT text = face;
  Shrink(&text, 2);
  if (pushed_) text.Offset(1, 1);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  WString caption = GetWindowText();
  dc->DrawText(caption.view(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (focused) {
    RECT f = face;
    Shrink(&f, 3);
    DrawFocusRect(dc, f, GetSysColor(COLOR_BTNTEXT));
  }
}

void Button::DrawCheck(DC* dc, const RECT& rc) {
  Brush* brush = PrepareColors(dc, WM_CTLCOLORBTN);
  if (brush) dc->FillRect(rc, brush);
  const DWORD type = GetStyle() & BS_TYPEMASK;
  const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  const bool left = (GetStyle() & BS_LEFTTEXT) != 0;
  constexpr int kBox = 13, kGap = 4;
  // Centres the 13-pixel box vertically: a height of 21 puts it 4 pixels down.
  const int top = rc.top + (rc.Height() - kBox) / 2;
  const RECT box =
      left ? RECT{rc.right - kBox, top, rc.right, top + kBox} : RECT{rc.left, top, rc.left + kBox, top + kBox};
  UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (check_ == BST_CHECKED) state |= DFCS_CHECKED;
  if (pushed_) state |= DFCS_PUSHED;
  if (!IsWindowEnabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, box, DFC_BUTTON, state);
  RECT text =
      left ? RECT{rc.left, rc.top, box.left - kGap, rc.bottom} : RECT{box.right + kGap, rc.top, rc.right, rc.bottom};
  dc->SetBkMode(TRANSPARENT);
  if (!IsWindowEnabled()) dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  const WString caption = GetWindowText();
  dc->DrawText(caption.view(), &text, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
  if (GetFocus() == this) {
    // DT_CALCRECT overwrites the rectangle with the measured size, so it works on a copy and text
    // keeps its place.
    RECT measure = text;
    dc->DrawText(caption.view(), &measure, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    const int w = measure.Width();
    // The focus rectangle hugs the caption, not the whole text area. With right-aligned text it is
    // measured back from the right edge: right 80 and width 30 give 49 to 81.
    DrawFocusRect(dc,
                  RECT{left ? text.right - w - 1 : text.left - 1, text.top + 1,
                       left ? text.right + 1 : text.left + w + 1, text.bottom - 1},
                  GetSysColor(COLOR_BTNTEXT));
  }
}

}  // namespace ui
