// The window of a radio button or check box: one owner-drawn button (id 99)
// drawn in the standard look or with the title's own on and off pictures,
// over a copy of the page picture behind it, with a focus mark while it has
// the focus. A check box stores "on" or
// nothing in its variable; a radio button of a group stores its name in the
// group's variable and unchecks the others; inside a question the boxes make
// up the answer. A real change of the check fires "selectchange".
#pragma once
#include <memory>

#include "media/Bmp.h"
#include "platform/ui/Control.h"
#include "runtime/FormFieldSupport.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndObject.h"

class CObjFormRadio;
class CTabNotifyButton;

constexpr UINT kBoxControlId = 99;

class CWndFormRadio : public CWndObject, public IFormControlOwner {
 public:
  CWndFormRadio();
  ~CWndFormRadio() override;

  int CreateForObject(CWndPage* page, CObjFormRadio* field);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  int GetCheck() const { return checked_; }
  void SetCheck(int state);
  bool HasCustomPictures() const { return custom_; }

  int IsTransparent() override { return 1; }
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void SetValueText(const WString& text) override;
  void SetValueFromVariable(CVariable* variable) override;
  void ResetForm() override;
  void Moved(int x, int y) override;

  bool OnDrawItem(UINT id, const ui::DRAWITEMSTRUCT* item) override;
  void OnFormTab(bool backwards) override;
  void OnPaint() override;
  void OnSetFocus(ui::Window* oldFocus) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  CObjFormRadio* Field() const;
  bool IsRadio() const;
  void Clicked();
  void SetButtonCheck(int state);
  void DrawItem(const ui::DRAWITEMSTRUCT& item);
  void WriteVariable(bool on);

  std::unique_ptr<CTabNotifyButton> button_;
  FormFieldFont font_;
  CBmp back_;
  int checked_ = 0;
  bool focusing_ = false;
  bool printing_ = false;
  bool custom_ = false;
};
