// The standard controls of the form element windows. Each reports Tab and
// Shift+Tab to its parent (WM_FORM_TAB, wParam 1 backwards, lParam its
// control id) instead of handling the key, so that the page can move the
// focus through its form elements, and colours itself when its parent asks
// (the edit, drop-down and list in the colours given to SetColors, else black
// on white; the button black on a transparent background).
#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"

// Answers whether `msg` is a Tab key that `control` reported to its parent.
bool ReportFormTab(ui::Window* control, UINT id, MSG* msg);

// Colours given to a control: text, background and the brush of the
// background (owned by whoever passed it).
struct FormControlColors {
  COLORREF text = COLORREF(-1);
  COLORREF back = COLORREF(-1);
  std::shared_ptr<Brush> brush;
  Brush* Apply(DC* dc) const;
};

class CTabNotifyEdit : public ui::Edit {
 public:
  BOOL Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id);
  void SetColors(COLORREF text, COLORREF back, std::shared_ptr<Brush> brush);
  // The window told when the edit loses the focus (WM_FORM_KILLFOCUS).
  void SetOwnerWindow(ui::Window* owner) { owner_ = owner; }
  // Characters that typing may add; empty: any.
  void SetAllowedChars(const WString& chars) { allowed_ = chars; }

  BOOL PreTranslateMessage(MSG* msg) override;
  Brush* CtlColor(DC* dc, UINT ctlColorMessage) override { return colors_.Apply(dc); }

 protected:
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnKillFocus(ui::Window* newFocus) override;

 private:
  UINT id_ = 0;
  FormControlColors colors_;
  ui::Window* owner_ = nullptr;
  WString allowed_;
};

class CTabNotifyCombo : public ui::ComboBox {
 public:
  BOOL Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id);
  void SetColors(COLORREF text, COLORREF back, std::shared_ptr<Brush> brush);
  BOOL PreTranslateMessage(MSG* msg) override;
  Brush* CtlColor(DC* dc, UINT ctlColorMessage) override { return colors_.Apply(dc); }

 private:
  UINT id_ = 0;
  FormControlColors colors_;
};

class CTabNotifyListbox : public ui::ListBox {
 public:
  BOOL Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id);
  void SetColors(COLORREF text, COLORREF back, std::shared_ptr<Brush> brush);
  BOOL PreTranslateMessage(MSG* msg) override;
  Brush* CtlColor(DC* dc, UINT ctlColorMessage) override { return colors_.Apply(dc); }

 private:
  UINT id_ = 0;
  FormControlColors colors_;
};

class CTabNotifyButton : public ui::Button {
 public:
  BOOL Create(const WString& caption, DWORD style, const RECT& rect, ui::Window* parent, UINT id);
  BOOL PreTranslateMessage(MSG* msg) override;
  Brush* CtlColor(DC* dc, UINT ctlColorMessage) override;

 private:
  UINT id_ = 0;
};
