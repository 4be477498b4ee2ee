// Static text control: left, centred or right-aligned text, wrapped at words
// unless SS_LEFTNOWORDWRAP or SS_SIMPLE; "&" marks a mnemonic unless
// SS_NOPREFIX. Clicks pass through to the parent unless SS_NOTIFY, which
// reports them as STN_CLICKED.
#pragma once
#include "platform/ui/Control.h"

namespace ui {

class Static : public Control {
 protected:
  void Draw(DC* dc) override;
  LRESULT OnNcHitTest(POINT screenPoint) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  UINT OnGetDlgCode() override { return DLGC_STATIC; }
};

}  // namespace ui
