/*
 * Puts up a modal box over a string that the caller owns. The string is copied into the edit when
 * the box opens and is written only when OK finds text there, so Cancel leaves it as it was. The
 * pointer is kept for the dialog's whole life, so the string has to outlive it. With a null
 * pointer the edit starts empty and nothing is written back.
 */
#include "shell/EditBookmarkNameDlg.h"

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/WindowClass.h"

namespace {

const ui::DialogTemplate& NameTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    d.cx = 234;
    d.cy = 49;
    d.caption = u"Rename Bookmark";
    d.items = {
        {ui::kEditClass, u"", CEditBookmarkNameDlg::IDC_NAME, 7, 7, 220, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {ui::kButtonClass, u"&OK", IDOK, 60, 28, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {ui::kButtonClass, u"&Cancel", IDCANCEL, 124, 28, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
    return d;
  }();
  return t;
}

}  // namespace

CEditBookmarkNameDlg::CEditBookmarkNameDlg(WString* name, ui::Window* parent)
    : ui::Dialog(NameTemplate(), parent), m_pName(name) {}

bool CEditBookmarkNameDlg::OnInitDialog() {
  SetIcon(kIconId, true);
  SetIcon(kIconId, false);
  ui::Dialog::OnInitDialog();
  SetDlgItemText(IDC_NAME, m_pName ? *m_pName : WString());
  SetDlgItemText(IDOK, CAppCommon::TitleText(IDS_BUTTON_OK));
  SetDlgItemText(IDCANCEL, CAppCommon::TitleText(IDS_BUTTON_CANCEL));
  return true;
}

void CEditBookmarkNameDlg::OnOK() {
  const WString typed = GetDlgItemText(IDC_NAME);
  if (!typed.IsEmpty()) {
    if (m_pName) *m_pName = typed;
    EndDialog(IDOK);
    return;
  }
  // An empty entry does not reach EndDialog, so the dialog stays open. The old name can be put
  // back because *m_pName is written only on the accepted path above.
  host::MessageBeep(MB_ICONWARNING);
  ui::Window* edit = GetDlgItem(IDC_NAME);
  if (!edit) return;
  edit->SetWindowText(m_pName ? *m_pName : WString());
  // GotoDlgCtrl selects the whole text and gives the edit the focus.
  GotoDlgCtrl(edit);
  edit->SendMessage(EM_SCROLLCARET, 0, 0);
}
