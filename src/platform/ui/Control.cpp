/*
 * Handles what the controls share: the font, painting and messages to the parent. WindowProc keeps
 * the font pair and leaves other messages to Window, while OnPaint hands a paint DC to the derived
 * Draw, which can call PrepareColors first. Messages to the parent are sent, not posted, so its
 * handlers finish before the call returns.
 */
#include "platform/ui/Control.h"

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowDC.h"

namespace ui {

Control::Control() : font_(GetDialogFont()) {}
Control::~Control() = default;

LRESULT Control::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT: {
      // wParam points to a shared_ptr, which is copied; null or an empty one selects the dialog
      // font.
      auto* f = reinterpret_cast<const std::shared_ptr<Font>*>(wp);
      font_ = (f && *f) ? *f : GetDialogFont();
      if (lp) Invalidate();
      return 0;
    }
    case WM_GETFONT:
      // The answer points at the member, so it is valid only while the control lives.
      return reinterpret_cast<LRESULT>(&font_);
    default:
      return Window::WindowProc(msg, wp, lp);
  }
}

void Control::OnPaint() {
  PaintDC dc(this);
  if (dc.get()) Draw(dc.get());
}

void Control::Notify(UINT code) {
  if (Window* p = GetParent())
    p->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(code)), LPARAM(GetSafeHwnd()));
}

bool Control::DrawItem(DRAWITEMSTRUCT& item) {
  item.CtlID = GetDlgCtrlID();
  item.hwndItem = GetSafeHwnd();
  Window* p = GetParent();
  return p && p->SendMessage(WM_DRAWITEM, WPARAM(GetDlgCtrlID()), LPARAM(&item)) != 0;
}

Brush* Control::PrepareColors(DC* dc, UINT ctlColorMessage) {
  dc->SelectFont(font_);
  bool window = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
  // Defaults are set before asking, so the parent's handler can override them.
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc->SetBkColor(GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  Brush* brush = nullptr;
  if (Window* p = GetParent())
    brush = reinterpret_cast<Brush*>(p->SendMessage(ctlColorMessage, WPARAM(dc), LPARAM(GetSafeHwnd())));
  if (!brush) brush = GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
  return brush;
}

}  // namespace ui
