// Drop-down list (CBS_DROPDOWNLIST): a selection field with a drop button;
// clicking it, F4 or Alt+Down drops the list in a pop-up window below the
// field (the height asked at creation, less the field's, bounds it), where
// the pointer follows the rows and a click or Enter takes one (CBN_SELENDOK,
// CBN_SELCHANGE when it differs, CBN_CLOSEUP) and Escape, a click elsewhere
// or the focus leaving closes it (CBN_SELENDCANCEL, CBN_CLOSEUP). With the
// list closed the arrow keys, Home/End and characters change the selection
// at once (CBN_SELCHANGE and CBN_SELENDOK). Programs' own changes
// (CB_SETCURSEL) notify nothing. CB_SETITEMHEIGHT with index -1 sets the
// height of the selection field.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ListBox.h"

namespace ui {

class ComboBox : public Control {
 public:
  ComboBox();
  ~ComboBox() override;

  int GetCount() const { return int(Entries().size()); }
  int GetCurSel() const { return cur_; }
  bool IsDropped() const { return list_ != nullptr; }
  // The dropped list while it shows (tests).
  ListBox* DroppedList() const;
  void ShowDropDown(bool show);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void Draw(DC* dc) override;
  UINT OnGetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void OnSetFocus(Window* oldFocus) override;
  void OnKillFocus(Window* newFocus) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnSysKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnDestroy() override;

 private:
  class DropList;
  friend class DropList;
  const std::vector<ListItem>& Entries() const;
  int FieldHeight() const;
  void FitField();
  // Closes the list; `take` takes the list's selection.
  void CloseUp(bool take);
  // A user's choice with the list closed.
  void Choose(int index);

  std::vector<ListItem> items_;
  int cur_ = -1;
  int fieldItemHeight_ = 0;  // 0: from the font
  int droppedHeight_ = 0;
  std::unique_ptr<DropList> list_;
};

}  // namespace ui
