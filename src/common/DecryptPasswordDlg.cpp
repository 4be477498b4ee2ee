/*
 * Builds a modal password prompt and checks what is typed by trial decryption. Each OK press
 * deciphers the stored verifier under a key made from the entry, and only a result equal to the
 * default key's eight bytes closes the dialog with IDOK. A wrong entry keeps it open for another
 * try.
 */
#include "common/DecryptPasswordDlg.h"

#include <vector>

#include "common/Crypto.h"
#include "common/StringIds.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/WindowClass.h"

namespace {

const ui::DialogTemplate& PasswordTemplate() {
  // Built once, on the first call; being static, the template outlives every dialog that refers to
  // it.
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    d.cx = 129;
    d.cy = 111;
    d.caption = u"Title Password Protected";
    d.fontFace = u"MS Sans Serif";
    d.fontPoints = 8;
    d.items = {
        {ui::kStaticClass,
         u"The title you are trying to access has been password protected.\n\n"
         u"Please enter the password required to access this title.",
         0xFFFF, 7, 7, 115, 40, SS_LEFT},
        {ui::kStaticClass, u"Password", 0xFFFF, 15, 55, 100, 8, SS_CENTER},
        {ui::kEditClass, u"", CDecryptPasswordDlg::IDC_PASSWORD, 15, 68, 100, 14,
         WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL},
        {ui::kButtonClass, u"OK", IDOK, 11, 93, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {ui::kButtonClass, u"Cancel", IDCANCEL, 68, 93, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

}  // namespace

// The verifier pointer is kept, not its bytes, so the buffer must stay alive while OK can still be
// pressed.
CDecryptPasswordDlg::CDecryptPasswordDlg(const BYTE* verifier, int verifierLength, WString* passwordOut,
                                         ui::Window* parent)
    : ui::Dialog(PasswordTemplate(), parent),
      m_hIcon(kIconId),
      m_pVerifier(verifier),
      m_nVerifierLength(verifierLength),
      m_pPassword(passwordOut) {}

bool CDecryptPasswordDlg::IsPasswordCorrect(const WString& password, const BYTE* verifier, int verifierLength) {
  // Rejects negative lengths before the cast to size_t below would turn them into huge ones.
  if (!verifier || verifierLength <= 0) return false;
  CCrypto crypto;
  crypto.SetKey(password);
  std::vector<BYTE> plain;
  // Decrypt also succeeds under a wrong key, yielding garbage, so the comparison that follows is
  // what decides.
  if (!crypto.Decrypt(verifier, size_t(verifierLength), plain)) return false;
  return CCrypto::IsVerifier(plain.data(), plain.size());
}

bool CDecryptPasswordDlg::OnInitDialog() {
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  ui::Dialog::OnInitDialog();
  return true;
}

void CDecryptPasswordDlg::OnOK() {
  WString typed = GetDlgItemText(IDC_PASSWORD);
  if (typed.IsEmpty()) {
    host::MessageBeep(MB_ICONWARNING);
    return;
  }
  if (IsPasswordCorrect(typed, m_pVerifier, m_nVerifierLength)) {
    // Stored before the dialog ends, so a caller that sees IDOK finds the password in place.
    if (m_pPassword) *m_pPassword = typed;
    EndDialog(IDOK);
    return;
  }
  host::MessageBeep(MB_ICONWARNING);
  host::MessageBox(GetSafeHwnd(), LoadResString(IDS_WRONG_PASSWORD), LoadResString(IDS_APP_TITLE),
                   MB_OK | MB_ICONWARNING | MB_TOPMOST);
  // EndDialog was not called, so the prompt stays up, emptied and focused for the next try.
  if (ui::Window* edit = GetDlgItem(IDC_PASSWORD)) {
    edit->SetWindowText(WString());
    GotoDlgCtrl(edit);
  }
}
