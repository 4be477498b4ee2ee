/*
 * Lays out and runs a small modal dialog that puts a person's name into the shared CAppCommon
 * object. On opening, the edit field gets the name already stored there, or else a proposal from
 * the account. OK stores the field's text and closes the dialog only if it isn't empty.
 */
#include "shell/NameDialog.h"

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/UserAccount.h"
#include "platform/ui/Host.h"
#include "platform/ui/WindowClass.h"

namespace {

const ui::DialogTemplate& NameDialogTemplate() {
  // Built on the first call and kept for the program's life, so the returned reference stays valid
  // for later dialogs.
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 218;
    d.cy = 93;
    d.caption = u"Name";
    d.items = {
        {ui::kStaticClass, u"", CNameDialog::IDC_PROMPT, 7, 7, 204, 28, SS_LEFT},
        {ui::kEditClass, u"", CNameDialog::IDC_NAME, 40, 39, 136, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {ui::kButtonClass, u"&OK", IDOK, 51, 72, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {ui::kButtonClass, u"&Cancel", IDCANCEL, 117, 72, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

// The registered owner's text was read into 80 bytes: 39 characters at most.
constexpr int kMaxProposedLength = 39;

}  // namespace

CNameDialog::CNameDialog(ui::Window* parent) : ui::Dialog(NameDialogTemplate(), parent), m_pParentWnd(parent) {}

WString CNameDialog::ProposedName() {
  WString name = AccountFullName();
  // Cut before the comparison below, so a longer name is compared in its shortened form.
  if (name.GetLength() > kMaxProposedLength) name = name.Left(kMaxProposedLength);
  if (name == u"Microsoft") return WString();
  return name;
}

bool CNameDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetDlgItemText(IDC_PROMPT, CAppCommon::TitleText(IDS_NAME_PROMPT));
  CAppCommon* app = CAppCommon::Instance();
  const WString known = app ? app->m_strStudentName : WString();
  SetDlgItemText(IDC_NAME, known.IsEmpty() ? ProposedName() : known);
  // Over the page window that asked, or over itself without one.
  CenterWindow(m_pParentWnd ? m_pParentWnd : this);
  if (ui::Window* edit = GetDlgItem(IDC_NAME)) GotoDlgCtrl(edit);
  // The focus was placed here.
  return false;
}

// The text is stored before the check, so confirming an empty field clears the stored name, beeps
// and leaves the dialog open.
void CNameDialog::OnOK() {
  CAppCommon* app = CAppCommon::Instance();
  const WString name = GetDlgItemText(IDC_NAME);
  if (app) app->m_strStudentName = name;
  if (!name.IsEmpty()) {
    EndDialog(IDOK);
    return;
  }
  host::MessageBeep(MB_ICONERROR);
}
