/*
 * Sends Tab key presses from form controls to their parent window and supplies the colours the
 * controls paint with. Each PreTranslateMessage offers the message to ReportFormTab first; a Tab
 * stops there, and other keys go on to the control's own handling and then to the base class. The
 * edit also filters typed characters and tells its owner window when the focus leaves.
 */
#include "runtime/TabNotifyControls.h"

#include <cwctype>

#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"

namespace {
constexpr UINT kBeepAsterisk = 0x40;  // the information beep
}  // namespace

bool ReportFormTab(ui::Window* control, MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_TAB) return false;
  ui::Window* parent = control->GetParent();
  if (!parent) return false;
  // Shift is read now, at the key press, since it may be up again when the posted task runs. A
  // parent that is no IFormControlOwner ignores the task, yet the Tab still counts as handled.
  parent->PostTask([parent, backwards = ui::GetKeyState(VK_SHIFT) < 0] {
    if (auto* owner = dynamic_cast<IFormControlOwner*>(parent)) owner->OnFormTab(backwards);
  });
  return true;
}

Brush* FormControlColors::Apply(DC* dc) const {
  // The brush decides: without one, text and back are ignored even if set.
  if (brush) {
    if (dc) {
      dc->SetTextColor(text);
      dc->SetBkColor(back);
    }
    return brush.get();
  }
  if (dc) {
    dc->SetTextColor(0);
    dc->SetBkColor(0xFFFFFF);
  }
  return Brush::Stock(WHITE_BRUSH).get();
}

// ---- Edit ----

bool CTabNotifyEdit::PreTranslateMessage(MSG* msg) {
  if (ReportedTab(msg)) return true;
  // Ctrl+C, Ctrl+X and Ctrl+V go to the clipboard (not with AltGr, which
  // holds Ctrl and Alt together and types a character).
  if (msg->message == WM_KEYDOWN && ui::GetKeyState(VK_CONTROL) < 0 && ui::GetKeyState(VK_MENU) >= 0) {
    // Key-down messages carry virtual key codes, which for letters are the capitals, so 'C'
    // matches with or without Shift.
    const UINT command = msg->wParam == 'C' ? WM_COPY : msg->wParam == 'X' ? WM_CUT : msg->wParam == 'V' ? WM_PASTE : 0;
    if (command) {
      SendMessage(command);
      return true;
    }
  }
  return ui::Edit::PreTranslateMessage(msg);
}

void CTabNotifyEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  // Control characters such as Backspace pass the filter, so editing keeps working.
  const bool allowed = allowed_.IsEmpty() || std::iswcntrl(wint_t(ch)) ||
                       allowed_.view().find(char16_t(ch)) != std::u16string_view::npos;
  if (!allowed) {
    host::MessageBeep(kBeepAsterisk);
    return;
  }
  ui::Edit::OnChar(ch, repeat, flags);
}

void CTabNotifyEdit::OnKillFocus(ui::Window* newFocus) {
  ui::Edit::OnKillFocus(newFocus);
  if (auto* owner = dynamic_cast<IFormControlOwner*>(owner_); owner && owner_->IsWindow()) owner->OnFormKillFocus();
}

// ---- Drop-down and list ----

bool CTabNotifyCombo::PreTranslateMessage(MSG* msg) {
  if (ReportedTab(msg)) {
    // The task is only posted so far, so the list closes before the focus moves.
    ShowDropDown(false);
    return true;
  }
  return ui::ComboBox::PreTranslateMessage(msg);
}

bool CTabNotifyListbox::PreTranslateMessage(MSG* msg) {
  if (ReportedTab(msg)) return true;
  return ui::ListBox::PreTranslateMessage(msg);
}

// ---- Button ----

bool CTabNotifyButton::Create(const WString& caption, DWORD style, const RECT& rect, ui::Window* parent, UINT id) {
  return ui::Window::Create(ui::kButtonClass, caption, style, rect, parent, id);
}

bool CTabNotifyButton::PreTranslateMessage(MSG* msg) {
  if (ReportFormTab(this, msg)) return true;
  // Return acts on the box as Space does.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // A disabled button swallows Return without a click.
    if (IsWindowEnabled()) SendMessage(BM_CLICK);
    return true;
  }
  return ui::Button::PreTranslateMessage(msg);
}

Brush* CTabNotifyButton::CtlColor(DC* dc, UINT) {
  if (dc) {
    dc->SetTextColor(0);
    dc->SetBkColor(0xFFFFFF);
    dc->SetBkMode(TRANSPARENT);
  }
  return Brush::Stock(NULL_BRUSH).get();
}
