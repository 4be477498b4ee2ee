#include "model/DialogPasswordPrompt.h"

#include <climits>

#include "common/DecryptPasswordDlg.h"

int CDialogPasswordPrompt::AskTitlePassword(const BYTE* verifier, size_t length, WString& password) {
  // A verifier longer than the dialog can be told is no verifier: no
  // password deciphers it.
  if (length > size_t(INT_MAX)) return IDCANCEL;
  CDecryptPasswordDlg dialog(verifier, int(length), &password);
  return dialog.DoModal() == IDOK ? IDOK : IDCANCEL;
}
