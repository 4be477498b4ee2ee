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
  // Typed forms of the combo box's messages; indexes out of range answer -1
  // (null for item data) and change nothing.
  int AddString(const char16_t* text) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  // -1 clears the selection.
  int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  // The entry's text; empty when out of range.
  std::u16string GetLBText(int index) const {
    return index >= 0 && index < GetCount() ? Entries()[size_t(index)].text : std::u16string();
  }
  // From the entry after `start` (-1: the first), round; -1 when none.
  int FindStringExact(int start, const char16_t* text) {
    return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), LPARAM(text)));
  }
  // The closed field's item height (-1) or the rows'.
  void SetItemHeight(int index, int height) { SendMessage(CB_SETITEMHEIGHT, WPARAM(index), LPARAM(height)); }
  void* GetItemDataPtr(int index) const {
    return index >= 0 && index < GetCount() ? reinterpret_cast<void*>(Entries()[size_t(index)].data) : nullptr;
  }
  bool SetItemDataPtr(int index, void* data) {
    return SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(reinterpret_cast<uintptr_t>(data))) != CB_ERR;
  }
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
