/*
 * Makes a borderless popup the size of the screen and passes on what reaches it: the focus goes to
 * the main view, and in full-screen mode a close command is posted to the main frame as WM_CLOSE
 * instead of being handled here.
 */
#include "shell/PreviewWnd.h"

#include "common/StringIds.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

CPreviewWnd::~CPreviewWnd() { DestroyWindow(); }

bool CPreviewWnd::Create() {
  const RECT screen{0, 0, ui::GetSystemMetrics(SM_CXSCREEN), ui::GetSystemMetrics(SM_CYSCREEN)};
  if (!CreateEx(0, u"", u"", WS_POPUP, screen, nullptr, 0)) {
    host::MessageBox(nullptr, LoadResString(IDS_WINDOW_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return false;
  }
  CApp* app = CApp::Get();
  if (app && app->GetMainFrame()) SetWindowText(app->GetMainFrame()->GetWindowText());
  // The host shows it full-screen, above the desktop's panels.
  SetFullScreen(true);
  ShowWindow(SW_SHOW);
  return true;
}

void CPreviewWnd::OnSysCommand(UINT id, UINT key) {
  // Closing the full-screen window (Alt+F4) closes the program.
  CApp* app = CApp::Get();
  // The low four bits of a system command id belong to the system, so they are masked off: 0xF063
  // still matches SC_CLOSE (0xF060).
  if ((id & 0xFFF0) == SC_CLOSE && app && app->g_bFullScreenMode && app->GetMainFrame()) {
    app->GetMainFrame()->PostMessage(WM_CLOSE);
    return;
  }
  Window::OnSysCommand(id, key);
}

void CPreviewWnd::OnSetFocus(ui::Window*) {
  if (g_pMainView && g_pMainView->IsWindow()) g_pMainView->SetFocus();
}
