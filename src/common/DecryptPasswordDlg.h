// The modal dialog that asks for the password of a protected title and
// accepts it only when it deciphers the title's password verifier to the
// verifier word.
#pragma once
#include <cstddef>

#include "platform/text/WString.h"
#include "platform/types/Types.h"
#include "platform/ui/Dialog.h"

class CDecryptPasswordDlg : public ui::Dialog {
 public:
  static constexpr UINT IDD = 32374;
  static constexpr UINT IDC_PASSWORD = 32375;
  static constexpr int kIconId = 128;

  // `verifier` (not owned) holds `verifierLength` enciphered bytes; the
  // accepted password is written to `passwordOut`, which is left alone
  // otherwise. DoModal answers IDOK for an accepted password, IDCANCEL when
  // the learner cancelled.
  CDecryptPasswordDlg(const BYTE* verifier, int verifierLength, WString* passwordOut, ui::Window* parent = nullptr);

  // Whether `password` deciphers the verifier to the verifier word.
  static bool IsPasswordCorrect(const WString& password, const BYTE* verifier, int verifierLength);

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int m_hIcon;
  const BYTE* m_pVerifier;
  int m_nVerifierLength;
  WString* m_pPassword;
};
