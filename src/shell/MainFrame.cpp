#include "shell/MainFrame.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/FileRoutines.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/App.h"
#include "shell/Bookmark.h"
#include "shell/KestraView.h"
#include "shell/PreviewWnd.h"
#include "shell/SplashDlg.h"

namespace {

// The extension of a resource's link for its temporary file: letters and
// digits only, 1 to 8 of them; empty for anything else (the file then keeps
// ".tmp").
WString SafeExtension(const WString& link) {
  const int dot = link.ReverseFind(u'.');
  if (dot < 0) return WString();
  const WString ext = link.Mid(dot + 1);
  if (ext.IsEmpty() || ext.GetLength() > 8) return WString();
  for (int i = 0; i < ext.GetLength(); ++i) {
    const char16_t c = ext.GetAt(i);
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return WString();
  }
  return u"." + ext;
}

}  // namespace

RECT FrameWorkArea() {
  host::IHost* h = host::Current();
  return h ? h->WorkArea() : RECT{0, 0, 1024, 768};
}

SIZE ViewEdgeAllowance(const ui::Window& view) {
  if (!(view.GetExStyle() & WS_EX_CLIENTEDGE)) return SIZE{0, 0};
  return SIZE{2 * ui::GetSystemMetrics(SM_CXEDGE), 2 * ui::GetSystemMetrics(SM_CYEDGE)};
}

void LimitTrackSizeToPage(const ui::Window& frame, CKestraView& view, SIZE edge, MINMAXINFO* info) {
  const int w = view.GetPageWidth(), h = view.GetPageHeight();
  if (w == 0 || h == 0) return;
  const RECT work = FrameWorkArea();
  RECT r{0, 0, w + edge.cx, h + edge.cy};
  frame.CalcWindowRect(&r);
  SIZE size{std::min<int>(r.Width(), work.Width()), std::min<int>(r.Height(), work.Height())};
  RECT viewClient{};
  view.GetClientRect(&viewClient);
  if (viewClient.Height() < h) size.cx += ui::GetSystemMetrics(SM_CXVSCROLL);
  if (viewClient.Width() < w) size.cy += ui::GetSystemMetrics(SM_CYHSCROLL);
  info->ptMaxTrackSize = POINT{size.cx, size.cy};
  info->ptMinTrackSize.x = ui::GetSystemMetrics(SM_CXMIN);
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  m_pPictureDlg.reset();
  m_pView.reset();
  m_pFullScreenWnd.reset();
  if (IsWindow()) DestroyWindow();
}

bool CMainFrame::CreateFrame() {
  const DWORD style = WS_OVERLAPPEDWINDOW & ~(WS_MAXIMIZEBOX | WS_VISIBLE);
  if (!CreateEx(0, u"", u"Vendule", style, RECT{0, 0, 640, 480}, nullptr, 0)) return false;
  m_pView = std::make_unique<CKestraView>(true);
  if (!m_pView->CreateView(this)) return false;
  // The frame has no menu bar: its commands live in the system menu, behind
  // the standard items.
  if (ui::Menu* system = ui::GetSystemMenu(this)) m_nSysMenuItems = system->GetMenuItemCount();
  OnUpdateFrameTitle();
  ShowPicture("intro.bmp");
  return true;
}

bool CMainFrame::ShowPicture(const char* file) {
  CApp* app = CApp::Get();
  if (!app) return false;
  const std::string path = app->m_strProgramFolder.ToUtf8() + "/" + file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto dialog = std::make_unique<CSplashDlg>(WString::FromUtf8(path), this);
  if (!dialog->ShowModeless(3000, this)) return false;
  // A picture that did not load shows nothing: nothing to wait for.
  if (!dialog->HasPicture()) return false;
  dialog->UpdateWindow();
  m_pPictureDlg = std::move(dialog);
  return true;
}

void CMainFrame::OnDialogDone(CSplashDlg* dialog) {
  // Only the picture this frame showed is deleted here.
  if (!m_pPictureDlg || m_pPictureDlg.get() != dialog) return;
  m_pPictureDlg.reset();
  if (m_bClosePending) CompleteClose();
}

void CMainFrame::CompleteClose() {
  m_bClosePending = false;
  if (CApp* app = CApp::Get()) app->ClosingSave();
  LeaveFullScreen();
  DestroyWindow();
}

namespace {

constexpr UINT kFileNew = 57600;
constexpr UINT kFileOpen = 57601;
constexpr UINT kFileSave = 57603;

}  // namespace

void CMainFrame::OnSysCommand(UINT id, UINT key) {
  if (OnBookmarkCommand(id)) return;
  if (id == kAboutCommand) {
    PostMessage(WM_COMMAND, kAboutCommand, 0);
    return;
  }
  Window::OnSysCommand(id, key);
}

bool CMainFrame::OnCommand(UINT id, UINT, ui::Window*) {
  CApp* app = CApp::Get();
  if (!app) return false;
  if (OnBookmarkCommand(id)) return true;
  switch (id) {
    case kFileNew:
      app->OnFileNew();
      return true;
    case kFileOpen:
      app->OnFileOpen();
      return true;
    case kFileSave:
      return true;
    case kAboutCommand:
      app->OnAppAbout();
      return true;
    default:
      return false;
  }
}

bool CMainFrame::PreTranslateMessage(MSG* msg) {
  // Ctrl+N, Ctrl+O and Ctrl+S: New, Open and Save; also as system keys,
  // which is how keys come when no window has the focus (after a failed
  // open, say). Alt must be up.
  const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  if (keyDown && (ui::GetKeyState(VK_CONTROL) & 0x8000) && !(ui::GetKeyState(VK_MENU) & 0x8000)) {
    const UINT command = msg->wParam == 'N'   ? kFileNew
                         : msg->wParam == 'O' ? kFileOpen
                         : msg->wParam == 'S' ? kFileSave
                                              : 0;
    if (command) {
      PostMessage(WM_COMMAND, command, 0);
      return true;
    }
  }
  // The window's own menu (About, Bookmarks) also opens by the keys a
  // window manager leaves to the program; a page whose actions take the key
  // kept it before it came here.
  if (ui::IsWindowMenuKey(*msg)) {
    PostMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');
    return true;
  }
  return Window::PreTranslateMessage(msg);
}

void CMainFrame::OnUpdateFrameTitle() {
  CApp* app = CApp::Get();
  if (app && app->g_TitleData.m_pRoot) SetWindowText(app->g_TitleData.m_pRoot->m_strName);
  else if (app) SetWindowText(app->m_strAppTitle);
}

void CMainFrame::OnTitleOpened() {
  LoadBookmarks();
  OnUpdateFrameTitle();
}

bool CMainFrame::GetMediaFolder(WString* folder) {
  CApp* app = CApp::Get();
  if (!app || !app->m_bPackaged || app->GetExtractFolder().empty() || !folder) return false;
  *folder = WString::FromUtf8(app->GetExtractFolder() + "/");
  return true;
}

bool CMainFrame::WriteEmbeddedData(const uint8_t* bytes, CRes* res) {
  CApp* app = CApp::Get();
  if (!app || !res || (!bytes && res->m_nUncompressedLength)) return false;
  const std::string folder = app->EnsureExtractFolder();
  if (folder.empty()) return false;
  const WString link = res->m_strRelativeLink.IsEmpty() ? res->m_strFullPath : res->m_strRelativeLink;
  const WString ext = SafeExtension(link);
  WString name = WString::Format(u"QZT%04X%s", unsigned((ui::GetTickCount() + m_nEmbeddedCount++) & 0xFFFF),
                                 ext.IsEmpty() ? WString(u".tmp") : ext);
  const WString wfolder = WString::FromUtf8(folder);
  MakeUniqueNumberedName(name, wfolder);
  if (name.IsEmpty()) return false;
  const std::string path = folder + "/" + name.ToUtf8();
  // The resource names the file only once it is there in full, so that a
  // failed write leaves the resource as it was.
  if (!WriteNewPrivateFile(path, bytes, res->m_nUncompressedLength)) return false;
  app->m_arrExtractedFiles.push_back(path);
  res->m_strFullPath = WString::FromUtf8(path);
  return true;
}

SIZE CMainFrame::WindowSizeFor(int w, int h) const {
  RECT r{0, 0, w, h};
  CalcWindowRect(&r);
  return SIZE{r.Width(), r.Height()};
}

void CMainFrame::OnPageLoaded(bool fitWholePage, bool centre) {
  if (!m_pView) return;
  // The view's scroll bars for the page now shown, before the fit reads
  // the view's client area.
  m_pView->UpdateScrollSizes(false);
  int w = m_pView->GetPageWidth(), h = m_pView->GetPageHeight();
  if (w == 0 || h == 0) return;
  const RECT work = FrameWorkArea();
  const SIZE edge = ViewEdgeAllowance(*m_pView);
  SIZE size{};
  if (fitWholePage) {
    const SIZE whole = WindowSizeFor(w, h);
    if (whole.cx + 50 > work.Width()) w = work.Width() - 50;
    if (whole.cy + 50 > work.Height()) h = work.Height() - 50;
    if (h < m_pView->GetPageHeight() && w < work.Width()) w += ui::GetSystemMetrics(SM_CXVSCROLL);
    if (w < m_pView->GetPageWidth() && h < work.Height()) h += ui::GetSystemMetrics(SM_CYHSCROLL);
    size = WindowSizeFor(w + edge.cx, h + edge.cy);
  } else {
    RECT frameClient{}, viewClient{};
    GetClientRect(&frameClient);
    m_pView->GetClientRect(&viewClient);
    bool changed = false;
    if (viewClient.Width() > w) {
      w = viewClient.Width();
      changed = true;
    }
    if (viewClient.Height() > h) {
      h = viewClient.Height();
      changed = true;
    } else if (h > viewClient.Height() && frameClient.Width() == w + edge.cx) {
      w += ui::GetSystemMetrics(SM_CXVSCROLL);
      h = frameClient.Height() - edge.cy;
      changed = true;
    }
    if (!changed) return;
    size = WindowSizeFor(w + edge.cx, h + edge.cy);
  }
  if (centre) {
    const int left = work.left + work.Width() / 2 - size.cx / 2;
    const int top = work.top + work.Height() / 2 - size.cy / 2;
    SetWindowPos(static_cast<const ui::Window*>(nullptr), left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool CMainFrame::EnterFullScreen() {
  CApp* app = CApp::Get();
  if (!app || !m_pView || app->g_bFullScreenMode) return false;
  auto window = std::make_unique<CPreviewWnd>();
  // Without the window the title shows in the frame as usual.
  if (!window->Create()) return false;
  m_rcViewPlacement = m_pView->GetRectInParent();
  m_pViewParent = m_pView->GetParent();
  app->g_bFullScreenMode = 1;
  m_pView->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  m_pFullScreenWnd = std::move(window);
  m_pView->SetParent(m_pFullScreenWnd.get());
  m_pView->SetWindowPos(HWND_TOP, 0, 0, ui::GetSystemMetrics(SM_CXSCREEN), ui::GetSystemMetrics(SM_CYSCREEN),
                        SWP_SHOWWINDOW);
  m_pView->SetFocus();
  return true;
}

void CMainFrame::LeaveFullScreen() {
  CApp* app = CApp::Get();
  if (!app || !app->g_bFullScreenMode) return;
  if (m_pView && m_pView->IsWindow()) {
    m_pView->SetParent(m_pViewParent);
    m_pView->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_pView->MoveWindow(m_rcViewPlacement);
  }
  app->g_bFullScreenMode = 0;
  m_pFullScreenWnd.reset();
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  // In full-screen mode the view lives in the full-screen window.
  if (m_pView && m_pView->IsWindow() && m_pView->GetParent() == this) m_pView->MoveWindow(0, 0, cx, cy);
  OnPageLoaded(false, false);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (m_pView) LimitTrackSizeToPage(*this, *m_pView, ViewEdgeAllowance(*m_pView), info);
}

void CMainFrame::OnClose() {
  // A close while one is under way (the outro showing, the closing save
  // waiting for the sender) is ignored.
  CApp* app = CApp::Get();
  if (m_bClosing || (app && app->IsClosingSave())) return;
  // A close from another window (the full-screen window's Alt+F4) while a
  // wait holds this one disabled goes to the wait, which asks again later.
  if (!IsWindowEnabled() && ui::AskCloseWhileDisabled(GetSafeHwnd())) return;
  m_bClosing = true;
  m_pPictureDlg.reset();
  if (ShowPicture("outro.bmp")) {
    m_bClosePending = true;
    ShowWindow(SW_HIDE);
    return;
  }
  CompleteClose();
}

void CMainFrame::OnDestroy() {
  // Page windows go first, while the title is still there.
  if (m_pView && m_pView->IsWindow()) m_pView->DestroyWindow();
  ui::PostQuitMessage(0);
}
