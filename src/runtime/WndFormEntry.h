// The window of an entry field: one edit control (id 99) that stores what the
// learner types in the field's variable, or in its question's answer, on
// every change, fires "selectchange" when the text really changed, and hands
// Tab and Shift+Tab to the page.
#pragma once
#include <memory>

#include "runtime/FormFieldSupport.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndObject.h"

class CObjFormEntry;
class CTabNotifyEdit;

constexpr UINT kEntryControlId = 99;

class CWndFormEntry : public CWndObject, public IFormControlOwner {
 public:
  CWndFormEntry();
  ~CWndFormEntry() override;

  int CreateForObject(CWndPage* page, CObjFormEntry* field);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  void Draw(DC* dc, int x, int y, int flag) override;
  void SetValueText(const WString& text) override;
  void SetValueFromVariable(CVariable* variable) override;
  void ResetForm() override;

  CTabNotifyEdit* GetEdit() const { return edit_.get(); }

  void OnFormTab(bool backwards) override;
  void OnFormKillFocus() override;
  void OnPaint() override;
  void OnSetFocus(ui::Window* oldFocus) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  CObjFormEntry* Field() const;
  void TextChanged();

  std::unique_ptr<CTabNotifyEdit> edit_;
  FormFieldFont font_;
  COLORREF back_ = 0xFFFFFF;
  std::shared_ptr<Brush> brush_;
  bool filling_ = false;
};

// The single-line look of an entry field: the frame, and `text` in one line
// centred in the formatting rectangle.
void DrawEntryLine(DC* dc, int width, int height, const RECT& format, const WString& text, const FormFieldFont& font,
                   COLORREF back, const Brush* brush);
