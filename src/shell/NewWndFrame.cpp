#include "shell/NewWndFrame.h"

#include <algorithm>
#include <vector>

#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

CNewWndFrame::CNewWndFrame() = default;

CNewWndFrame::~CNewWndFrame() {
  m_bClosed = true;
  if (IsWindow()) DestroyWindow();
}

bool CNewWndFrame::Create(const WString& name, int reqWidth, int reqHeight, int reqX, int reqY) {
  m_strWindowName = name;
  m_nReqWidth = reqWidth;
  m_nReqHeight = reqHeight;
  m_nReqX = reqX;
  m_nReqY = reqY;
  CApp* app = CApp::Get();
  const WString className = app ? app->m_strPopupWndClass : WString();
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  return CreateEx(0, className, name, style, RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT}, nullptr, 0);
}

void CNewWndFrame::SetView(CKestraView* view) {
  if (m_pView.get() != view) m_pView.reset(view);
  // In full-screen mode the frame stays topmost, above the full-screen
  // window.
  CApp* app = CApp::Get();
  if (!(app && app->g_bFullScreenMode))
    SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool CNewWndFrame::RunModalLoop() {
  if (m_bClosed || !IsWindow()) return true;
  // The main frame, and in full-screen mode the window that holds the main
  // view, take no input while the loop runs; each is enabled again at its
  // end, however the frame went.
  std::vector<HWND> disabled;
  const auto disable = [&](ui::Window* w) {
    if (!w || !w->IsWindow() || !w->IsWindowEnabled()) return;
    w->EnableWindow(false);
    disabled.push_back(w->GetSafeHwnd());
  };
  CApp* app = CApp::Get();
  disable(app ? app->GetMainFrame() : nullptr);
  if (app && app->g_bFullScreenMode && g_pMainView) disable(g_pMainView->GetParent());
  const HWND self = GetSafeHwnd();
  ++m_nModalDepth;
  const bool ended = ui::RunModalUntil([&] { return m_bClosed || !ui::Window::FromHandle(self); });
  --m_nModalDepth;
  for (HWND h : disabled)
    if (ui::Window* w = ui::Window::FromHandle(h)) w->EnableWindow(true);
  return ended;
}


SIZE CNewWndFrame::WindowSizeFor(int w, int h) const {
  RECT r{0, 0, w, h};
  CalcWindowRect(&r);
  return SIZE{r.Width(), r.Height()};
}

void CNewWndFrame::OnPageLoaded(bool fitWholePage, bool) {
  if (!m_pView || !m_pView->IsWindow()) return;
  m_pView->UpdateScrollSizes(false);
  const int pageW = m_pView->GetPageWidth(), pageH = m_pView->GetPageHeight();
  // No page shown (it did not load): the frame keeps its size.
  if (pageW == 0 || pageH == 0) return;
  int w = pageW, h = pageH;
  const SIZE edge = ViewEdgeAllowance(*m_pView);
  const RECT work = FrameWorkArea();
  const bool centre = m_nReqX == -1 || m_nReqY == -1;
  if (!fitWholePage) {
    // Larger than the page: back to the page's size, unless the size was
    // asked for.
    RECT frameClient{}, viewClient{};
    GetClientRect(&frameClient);
    m_pView->GetClientRect(&viewClient);
    bool changed = false;
    if (viewClient.Width() > w && m_nReqWidth == -1) changed = true;
    if (viewClient.Height() > h && m_nReqHeight == -1) changed = true;
    if (h > viewClient.Height() && frameClient.Width() == w + edge.cx) {
      w += ui::GetSystemMetrics(SM_CXVSCROLL);
      h = frameClient.Height() - edge.cy;
      changed = true;
    }
    if (!changed) return;
    const SIZE size = WindowSizeFor(w + edge.cx, h + edge.cy);
    SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (m_nReqWidth != -1) w = m_nReqWidth;
  if (m_nReqHeight != -1) h = m_nReqHeight;
  const SIZE whole = WindowSizeFor(w, h);
  if (whole.cx + 50 > work.Width()) w = work.Width() - 50;
  if (whole.cy + 50 > work.Height()) h = work.Height() - 50;
  if (h < pageH && w < work.Width()) w += ui::GetSystemMetrics(SM_CXVSCROLL);
  if (w < pageW && h < work.Height()) h += ui::GetSystemMetrics(SM_CYHSCROLL);
  const SIZE size = WindowSizeFor(w + edge.cx, h + edge.cy);
  if (!centre) {
    SetWindowPos(static_cast<const ui::Window*>(nullptr), m_nReqX, m_nReqY, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Centred by the size the frame took: its limits may have made it smaller
  // than asked.
  SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT took{};
  GetWindowRect(&took);
  SetWindowPos(static_cast<const ui::Window*>(nullptr), work.left + work.Width() / 2 - took.Width() / 2,
               work.top + work.Height() / 2 - took.Height() / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CNewWndFrame::OnSize(UINT, int cx, int cy) {
  if (m_pView && m_pView->IsWindow())
    m_pView->SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  OnPageLoaded(false, false);
}

void CNewWndFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (m_pView && m_pView->IsWindow()) LimitTrackSizeToPage(*this, *m_pView, ViewEdgeAllowance(*m_pView), info);
}

void CNewWndFrame::OnClose() {
  m_bClosed = true;
  Window::OnClose();
}

void CNewWndFrame::OnDestroy() {
  m_bClosed = true;
  // Page windows go first, while the frame and the title are still there.
  if (m_pView && m_pView->IsWindow()) m_pView->DestroyWindow();
}
