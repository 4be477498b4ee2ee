// The completion dialog: how many files were submitted, and (unless the
// viewer started the sender) a button that removes the desktop launcher.
#pragma once
#include "platform/ui/Dialog.h"

class CSenderApp;

constexpr UINT IDC_REMOVE_ICON = 1002;
constexpr UINT IDC_RESULT_TEXT = 1001;

class CSubmitResultsDlg : public ui::Dialog {
 public:
  static constexpr UINT IDD = 132;
  CSubmitResultsDlg(CSenderApp* app, int submitted);
  bool OnInitDialog() override;
  // Deletes the first "Submit <title>*.desktop" launcher on the desktop.
  void OnRemoveIcon();

 protected:
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  CSenderApp* m_pApp;
  int m_nSubmitted;
};
