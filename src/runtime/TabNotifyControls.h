// The standard controls of the form element windows. Each reports Tab and
// Shift+Tab to its parent (a posted IFormControlOwner::OnFormTab) instead of
// handling the key, so that the page can move the
// focus through its form elements, and colours itself when its parent asks
// (the edit, drop-down and list in the colours given to SetColors, else black
// on white; the button black on a transparent background). The button also
// takes Return as a click, as Space is.
#pragma once
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/WindowClass.h"

// The form element window that holds a control: told of Tab keys and of
// the edit losing the focus.
class IFormControlOwner {
 public:
  // Tab (Shift+Tab: `backwards`) pressed in the control; posted.
  virtual void OnFormTab(bool backwards) = 0;
  // The edit lost the focus; sent.
  virtual void OnFormKillFocus() {}

 protected:
  ~IFormControlOwner() = default;
};

// Answers whether `msg` is a Tab key that `control` reported to its parent.
bool ReportFormTab(ui::Window* control, MSG* msg);

// Colours given to a control: text, background and the brush of the
// background (owned by whoever passed it).
struct FormControlColors {
  COLORREF text = COLORREF(-1);
  COLORREF back = COLORREF(-1);
  std::shared_ptr<Brush> brush;
  Brush* Apply(DC* dc) const;
};

// What the edit, the drop-down and the list share: the control id their Tab
// reports carry and the colours their parent asks for.
template <class Control>
class CTabNotifyColored : public Control {
 public:
  void SetColors(COLORREF text, COLORREF back, std::shared_ptr<Brush> brush) {
    colors_ = FormControlColors{text, back, std::move(brush)};
  }
  Brush* CtlColor(DC* dc, UINT) override { return colors_.Apply(dc); }

 protected:
  bool CreateControl(const char16_t* className, DWORD style, const RECT& rect, ui::Window* parent, UINT id) {
    return this->ui::Window::Create(className, u"", style, rect, parent, id);
  }
  // Answers whether `msg` was a Tab key, now reported to the parent.
  bool ReportedTab(MSG* msg) { return ReportFormTab(this, msg); }

 private:
  FormControlColors colors_;
};

class CTabNotifyEdit : public CTabNotifyColored<ui::Edit> {
 public:
  bool Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id) {
    return CreateControl(ui::kEditClass, style, rect, parent, id);
  }
  // The window told when the edit loses the focus (OnFormKillFocus).
  void SetOwnerWindow(ui::Window* owner) { owner_ = owner; }
  // Characters that typing may add; empty: any.
  void SetAllowedChars(const WString& chars) { allowed_ = chars; }

  bool PreTranslateMessage(MSG* msg) override;

 protected:
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnKillFocus(ui::Window* newFocus) override;

 private:
  ui::Window* owner_ = nullptr;
  WString allowed_;
};

class CTabNotifyCombo : public CTabNotifyColored<ui::ComboBox> {
 public:
  bool Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id) {
    return CreateControl(ui::kComboBoxClass, style, rect, parent, id);
  }
  bool PreTranslateMessage(MSG* msg) override;
};

class CTabNotifyListbox : public CTabNotifyColored<ui::ListBox> {
 public:
  bool Create(DWORD style, const RECT& rect, ui::Window* parent, UINT id) {
    return CreateControl(ui::kListBoxClass, style, rect, parent, id);
  }
  bool PreTranslateMessage(MSG* msg) override;
};

class CTabNotifyButton : public ui::Button {
 public:
  bool Create(const WString& caption, DWORD style, const RECT& rect, ui::Window* parent, UINT id);
  bool PreTranslateMessage(MSG* msg) override;
  Brush* CtlColor(DC* dc, UINT ctlColorMessage) override;
};
