// The dialog that renames a bookmark: an edit with the name; an empty name
// is refused with a beep and the old name comes back.
#pragma once
#include "platform/text/WString.h"
#include "platform/ui/Dialog.h"

class CEditBookmarkNameDlg : public ui::Dialog {
 public:
  static constexpr UINT IDD = 148;
  static constexpr UINT IDC_NAME = 1009;
  static constexpr int kIconId = 128;

  // `name` is the name to edit; it takes the new name when the dialog ends
  // with OK.
  CEditBookmarkNameDlg(WString* name, ui::Window* parent);

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  WString* m_pName;
};
