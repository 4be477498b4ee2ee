/*
 * Shows the outcome of a sender run in a small modal dialog and, on request, deletes the title's
 * launchers from the user's desktop. The template is built in code, then OnInitDialog picks the
 * message and button layout from the application object's flags and the submitted count. OnCommand
 * diverts the remove button to OnRemoveIcon and leaves other commands to the base dialog. The
 * application object is borrowed, so it must outlive the dialog.
 */
#include "sender/SubmitResultsDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "actions/SubmitFile.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowClass.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"

namespace {

ui::DialogTemplate DoneTemplate() {
  ui::DialogTemplate d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.cx = 204;
  d.cy = 110;
  d.caption = u"Submitted!";
  // The two buttons are centred as a pair: the left margin is 36, and the right one is 204 - (106
  // + 62) = 36.
  d.items = {
      {ui::kButtonClass, u"Done", IDOK, 36, 89, 63, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {ui::kButtonClass, u"Remove Icon", IDC_REMOVE_ICON, 106, 89, 62, 14, BS_PUSHBUTTON | WS_TABSTOP},
      // The text takes the whole width: there is no picture beside it.
      {ui::kStaticClass, u"", IDC_RESULT_TEXT, 7, 7, 190, 75, SS_LEFT | SS_NOPREFIX},
  };
  return d;
}

}  // namespace

CSubmitResultsDlg::CSubmitResultsDlg(CSenderApp* app, int submitted)
    : ui::Dialog(WithLanguageTexts(IDD, DoneTemplate())), m_pApp(app), m_nSubmitted(submitted) {}

bool CSubmitResultsDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WString text;
  const bool disconn = m_pApp->m_bDisconn;
  // A disconn run gets the course text whatever the count; otherwise 1 takes the singular text and
  // any other count, 0 included, is formatted into the plural one.
  if (m_pApp->m_bShowRemoveIcon) {
    text = disconn ? LoadSenderString(IDS_SENDER_COURSE_SUBMITTED_REMOVE_ICON)
           : m_nSubmitted == 1
               ? LoadSenderString(IDS_SENDER_TEST_SUBMITTED_REMOVE_ICON)
               : WString::Format(LoadSenderString(IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON).view(), m_nSubmitted);
  } else {
    if (ui::Window* remove = GetDlgItem(IDC_REMOVE_ICON)) remove->ShowWindow(SW_HIDE);
    if (ui::Window* done = GetDlgItem(IDOK)) {
      RECT client, r;
      GetClientRect(&client);
      done->GetWindowRect(&r);
      // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its
      // parent's client area.
      ScreenToClient(&r);
      // Centres the remaining button: a client width of 400 and a button width of 120 give x = 200
      // - 60 = 140.
      done->MoveWindow(client.Width() / 2 - r.Width() / 2, r.top, r.Width(), r.Height());
    }
    text = disconn             ? LoadSenderString(IDS_SENDER_COURSE_SUBMITTED)
           : m_nSubmitted == 1 ? LoadSenderString(IDS_SENDER_TEST_SUBMITTED)
                               : WString::Format(LoadSenderString(IDS_SENDER_TESTS_SUBMITTED).view(), m_nSubmitted);
  }
  SetDlgItemText(IDC_RESULT_TEXT, text);
  // Nobody can press Done in an unattended run.
  if (m_pApp->m_bUnattended) ui::PostMessage(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  return true;
}

bool CSubmitResultsDlg::OnCommand(UINT id, UINT code, ui::Window* control) {
  if (id == IDC_REMOVE_ICON) {
    OnRemoveIcon();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void CSubmitResultsDlg::OnRemoveIcon() {
  const std::string desktop = UserDesktopFolder().ToUtf8();
  if (!desktop.empty()) {
    // Every launcher this title wrote (results, tests, variables), exactly:
    // one whose name only begins the same belongs to another title. A
    // launcher that cannot be removed is reported and the dialog stays open.
    std::vector<std::string> names;
    for (const WString& ending :
         {LoadResString(IDS_TESTS_SUFFIX), LoadResString(IDS_VARIABLES_SUFFIX), u" " + LoadResString(IDS_RESULTS)})
      names.push_back(ResultLauncherName(m_pApp->m_strTitle, ending).ToUtf8() + ".desktop");
    std::sort(names.begin(), names.end());
    std::string failures;
    for (const std::string& name : names) {
      const std::string path = desktop + "/" + name;
      struct stat st {};
      // An absent launcher is no failure. lstat looks at the entry itself, so a symbolic link
      // whose target has gone is still found and unlinked.
      if (lstat(path.c_str(), &st) != 0) continue;
      if (unlink(path.c_str()) != 0) failures += (failures.empty() ? "" : "\n") + path + ": " + std::strerror(errno);
    }
    if (!failures.empty()) {
      host::MessageBox(GetSafeHwnd(), WString::FromUtf8(failures), m_pApp->m_strAppName, MB_OK | MB_ICONERROR);
      // Launchers already deleted stay deleted; another press skips them and tries only those
      // still there.
      return;
    }
  }
  EndDialog(IDOK);
}
