#include "shell/SplashDlg.h"

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowDC.h"
#include "shell/ProgramResources.h"

namespace {

constexpr UINT kTimerDone = 99;
// The dialog's size before it takes the picture's (186 by 95 dialog units).
constexpr int kTemplateWidth = 279;
constexpr int kTemplateHeight = 154;

}  // namespace

CSplashDlg::CSplashDlg(UINT bitmapId, ui::Window* owner) : bitmapId_(bitmapId), owner_(owner) {}
CSplashDlg::CSplashDlg(const WString& path, ui::Window* owner) : path_(path), owner_(owner) {}

CSplashDlg::~CSplashDlg() {
  DestroyWindow();
  picture_.Free(0);
}

bool CSplashDlg::Create() {
  if (!CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, kTemplateWidth, kTemplateHeight}, owner_, 0)) return false;
  InitDialog();
  return true;
}

bool CSplashDlg::ShowModeless(UINT ms, IDialogDoneListener* listener) {
  time_ = ms;
  modal_ = false;
  listener_ = listener;
  if (!Create()) {
    host::MessageBox(nullptr, LoadResString(IDS_DIALOG_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return false;
  }
  return true;
}

int CSplashDlg::DoModal() {
  modal_ = true;
  if (!Create()) return -1;
  if (owner_) owner_->EnableWindow(false);
  // The keys come to the picture while its owner is off.
  SetActiveWindow();
  SetFocus();
  const int result = RunModalLoop();
  if (owner_) owner_->EnableWindow(true);
  DestroyWindow();
  return result;
}

bool CSplashDlg::InitDialog() {
  if (!LoadPicture()) return false;
  if (picture_.m_cx > 0) {
    // Over the owner; on the screen without one, and while the owner is
    // hidden (the main frame has no place of its own before it is shown).
    RECT over{0, 0, ui::GetSystemMetrics(SM_CXSCREEN), ui::GetSystemMetrics(SM_CYSCREEN)};
    if (owner_ && owner_->IsWindowVisible()) owner_->GetWindowRect(&over);
    const int left = over.left + over.Width() / 2 - picture_.m_cx / 2;
    const int top = over.top + over.Height() / 2 - picture_.m_cy / 2;
    SetWindowPos(HWND_TOPMOST, left, top, picture_.m_cx, picture_.m_cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  if (ui::GetCapture()) ui::ReleaseCapture();
  if (time_) SetTimer(kTimerDone, time_);
  return true;
}

bool CSplashDlg::LoadPicture() {
  const bool ok = path_.IsEmpty() ? (picture_.m_cx > 0 || picture_.LoadBitmapResource(bitmapId_) != 0)
                                  : picture_.LoadBitmapFile(path_.c_str()) != 0;
  if (!ok) {
    picture_.Free(0);
    host::MessageBox(nullptr, LoadResString(IDS_SPLASH_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return false;
  }
  if (path_.IsEmpty()) DrawVersion();
  return true;
}

void CSplashDlg::DrawVersion() {
  DC* dc = picture_.m_pDC.get();
  if (!dc) return;
  LOGFONTW lf{};
  lf.lfHeight = -8 * dc->GetDeviceCaps(LOGPIXELSY) / 72;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = FF_ROMAN;
  const std::u16string_view face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  std::shared_ptr<Font> old = dc->SelectFont(Font::Create(lf));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
  const WString text = WString(u"\r\nv") + kProgramVersion + u" (" + kProgramBuild + u")";
  RECT r{0, 0, 400, 400};
  dc->DrawText(text.view(), &r, DT_CALCRECT);
  // Left-aligned in a box whose right edge is 10 pixels and whose bottom
  // edge is 25 pixels inside the picture's.
  const RECT box{picture_.m_cx - 10 - r.Width(), picture_.m_cy - 25 - r.Height(), picture_.m_cx - 10,
                 picture_.m_cy - 25};
  RECT at = box;
  dc->DrawText(text.view(), &at, DT_LEFT);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
  dc->SelectFont(old);
}

void CSplashDlg::OnPaint() {
  ui::PaintDC dc(this);
  if (picture_.m_cx > 0) picture_.Draw(dc.get(), 0, 0);
}

void CSplashDlg::OnLButtonDown(UINT, POINT) { Finish(); }

void CSplashDlg::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_RETURN || key == VK_ESCAPE) Finish();
}

void CSplashDlg::OnTimer(UINT id) {
  if (id == kTimerDone) Finish();
}

bool CSplashDlg::OnSetCursor(ui::Window*, UINT, UINT) {
  ui::SetCursor(ui::Cursor::Standard(IDC_HAND));
  return true;
}

void CSplashDlg::Finish() {
  if (finished_) return;
  finished_ = true;
  KillTimer(kTimerDone);
  if (!modal_ && listener_) {
    // Told from the queue, as the click or timer is done with; dropped
    // unrun when the dialog was deleted before its turn.
    PostTask([listener = listener_, this] { listener->OnDialogDone(this); });
    return;
  }
  if (IsInModalLoop()) EndModalLoop(IDOK);
  else DestroyWindow();
}
