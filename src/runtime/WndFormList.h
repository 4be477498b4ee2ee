// The window of a list field: a list box (id 99) or a drop-down list (id 100)
// that keeps the field's variable equal to the selection (the selected
// entries joined by commas for a multiple list), or, inside a question, makes
// up the question's answer; a real change fires "selectchange".
#pragma once
#include <memory>

#include "runtime/FormFieldSupport.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndObject.h"

class CObjFormList;
class CTabNotifyCombo;
class CTabNotifyListbox;

constexpr UINT kListControlId = 99;
constexpr UINT kDropControlId = 100;

class CWndFormList : public CWndObject, public IFormControlOwner {
 public:
  CWndFormList();
  ~CWndFormList() override;

  int CreateForObject(CWndPage* page, CObjFormList* field);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  void Draw(DC* dc, int x, int y, int flag) override;
  void SetValueText(const WString& text) override;
  void SetValueFromVariable(CVariable* variable) override;
  void ResetForm() override;

  CTabNotifyListbox* GetList() const { return list_.get(); }
  CTabNotifyCombo* GetDrop() const { return drop_.get(); }

  void OnFormTab(bool backwards) override;
  void OnPaint() override;
  void OnSetFocus(ui::Window* oldFocus) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  CObjFormList* Field() const;
  // Makes the control over `rect` with `parent` and selects its start; with
  // `store` the variable takes the entries found.
  bool MakeControl(ui::Window* parent, const RECT& rect, bool store);
  void FillItems();
  // Selects the entries the text names; with `store` (outside a question) the
  // variable becomes the entries found.
  void SelectFromText(const WString& text, bool store);
  void ListChanged();
  void DropChanged();
  ui::Window* Control() const;

  std::unique_ptr<CTabNotifyListbox> list_;
  std::unique_ptr<CTabNotifyCombo> drop_;
  FormFieldFont font_;
  COLORREF back_ = 0xFFFFFF;
  std::shared_ptr<Brush> brush_;
};
