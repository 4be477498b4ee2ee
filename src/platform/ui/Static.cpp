/*
 * Draws a text label by translating its SS_ style bits into DrawText flags, and uses SS_NOTIFY to
 * decide whether the mouse sees the control at all.
 */
#include "platform/ui/Static.h"

#include "platform/ui/SystemMetrics.h"

namespace ui {

LRESULT Static::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The base class handles the message first, so the repaint shows the new text.
  LRESULT r = Control::WindowProc(msg, wp, lp);
  if (msg == WM_SETTEXT) Invalidate();
  return r;
}

void Static::Draw(DC* dc) {
  RECT rc;
  GetClientRect(&rc);
  Brush* brush = PrepareColors(dc, WM_CTLCOLORSTATIC);
  dc->FillRect(rc, brush);
  DWORD type = GetStyle() & SS_TYPEMASK;
  UINT format = 0;
  switch (type) {
    case SS_CENTER:
      format = DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      format = DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      format = DT_LEFT | DT_SINGLELINE;
      break;
    default:
      format = DT_LEFT | DT_WORDBREAK;
      break;
  }
  if (GetStyle() & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so wrapping is dropped.
  if (GetStyle() & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // Set after PrepareColors, so grey replaces whatever text colour that chose.
  if (!IsWindowEnabled()) dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  dc->SetBkMode(TRANSPARENT);
  WString text = GetWindowText();
  dc->DrawText(text.view(), &rc, format);
}

LRESULT Static::OnNcHitTest(POINT screenPoint) {
  // HTTRANSPARENT hands the mouse to the window beneath, so OnLButtonDown normally runs only with
  // SS_NOTIFY.
  if (!(GetStyle() & SS_NOTIFY)) return HTTRANSPARENT;
  return Control::OnNcHitTest(screenPoint);
}

void Static::OnLButtonDown(UINT, POINT) {
  if (GetStyle() & SS_NOTIFY) Notify(STN_CLICKED);
}

}  // namespace ui
