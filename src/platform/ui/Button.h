// Push button (BS_PUSHBUTTON, BS_DEFPUSHBUTTON): pressed while the left
// button or Space is held over it, BN_CLICKED to the parent on release;
// BM_CLICK clicks it. Check and radio styles keep a check state for
// BM_GETCHECK / BM_SETCHECK and draw their box (the caption beside it, left
// of it with BS_LEFTTEXT); BS_OWNERDRAW asks the parent with WM_DRAWITEM.
#pragma once
#include "platform/ui/Control.h"

namespace ui {

class Button : public Control {
 public:
  bool IsDefault() const { return (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
  bool IsPushed() const { return pushed_; }
  UINT GetCheck() const { return check_; }
  // BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
  void SetCheck(UINT state) { SendMessage(BM_SETCHECK, WPARAM(state)); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(DC* dc) override;
  UINT OnGetDlgCode() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override { OnLButtonDown(flags, point); }
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(Window* newCapture) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
  void OnSetFocus(Window* oldFocus) override;
  void OnKillFocus(Window* newFocus) override;

 private:
  void SetPushed(bool pushed);
  // Check boxes and radio buttons: the box and the caption beside it.
  void DrawCheck(DC* dc, const RECT& rc);
  void Click();

  bool pushed_ = false;
  bool tracking_ = false;
  bool spaceDown_ = false;
  UINT check_ = BST_UNCHECKED;
};

}  // namespace ui
