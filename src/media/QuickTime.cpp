/*
 * Plays one movie at a time through the engine held by the base class. Attach has to supply a
 * window before Open does anything, and Detach closes the movie before it drops the engine. A
 * movie can fail at once in Open or later through OnNotifyMode; both paths share reported_, so one
 * Open shows at most one error box.
 */
#include "media/QuickTime.h"

#include "common/StringIds.h"
#include "media/MediaControllerBar.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

namespace mac {

int CQuickTime::Attach(ui::Window* window, MediaListener* listener) {
  owner_ = window;
  listener_ = listener;
  return 0;
}

int CQuickTime::Detach() {
  Close();
  engine_.reset();
  owner_ = nullptr;
  listener_ = nullptr;
  return 0;
}

int CQuickTime::Open(const WString& path, int showController, int loop, int width, int height) {
  if (!owner_) return 0;
  Close();
  if (!PathExists(path.str())) return 0;
  controller_ = showController ? 1 : 0;
  loop_ = loop ? 1 : 0;
  width_ = width > 0 ? width : 0;
  // The height counts only together with a width: 0 x 240 becomes 0 x 0, and MovieSize then falls
  // back to the natural size.
  height_ = width > 0 ? height : 0;
  reported_ = false;
  if (!OpenEngine(owner_, listener_, path, true)) {
    // Set before the box is shown, so a mode notice for the same failure does not open a second
    // one.
    reported_ = true;
    host::MessageBox(nullptr, LoadResString(IDS_MOVIE_OPEN_ERROR), LoadResString(IDS_APP_TITLE),
                     MB_OK | MB_ICONERROR | MB_TOPMOST);
    return 0;
  }
  if (width_ > 0 && height_ > 0) engine_->SetSurfaceSize(width_, height_);
  path_ = path;
  open_ = 1;
  return 1;
}

void CQuickTime::Close() {
  if (engine_) engine_->Close();
  open_ = 0;
  path_ = WString();
}

bool CQuickTime::OnNotifyMode(MediaToken token) {
  if (!IsMine(token)) return false;
  if (engine_->Failed() && !reported_) {
    reported_ = true;
    open_ = 0;
    host::MessageBox(nullptr, LoadResString(IDS_MOVIE_OPEN_ERROR), LoadResString(IDS_APP_TITLE),
                     MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  return true;
}

int CQuickTime::Play() {
  if (!open_ || !engine_ || engine_->Failed() || engine_->IsPlaying()) return 0;
  return engine_->Play(loop_ != 0) ? 1 : 0;
}

int CQuickTime::Stop() {
  if (!engine_) return 0;
  engine_->Stop();
  return 1;
}

int CQuickTime::Pause() {
  if (!engine_) return 0;
  if (engine_->IsPlaying()) engine_->Pause();
  return 1;
}

int CQuickTime::IsPlaying() const { return engine_ && engine_->IsPlaying() ? 1 : 0; }

int CQuickTime::ShowController(int show) {
  controller_ = show ? 1 : 0;
  return 1;
}

int CQuickTime::SetMute(bool mute) {
  if (!engine_) return 0;
  // Unmuting sets the fixed level 90; the level from before the mute is not kept.
  engine_->SetVolume(mute ? 0 : 90);
  return 1;
}

bool CQuickTime::MovieSize(int& width, int& height) const {
  if (width_ > 0 && height_ > 0) {
    width = width_;
    height = height_;
    return true;
  }
  if (!engine_ || !engine_->HasVideo()) return false;
  width = engine_->NaturalWidth();
  height = engine_->NaturalHeight();
  return true;
}

int CQuickTime::GetControllerBarRect(RECT* rect) const {
  if (!rect) return 0;
  int w = 0, h = 0;
  // While no size is known, w and h stay 0 and the bar lies at the top with no width; a 320 x 240
  // movie puts its top edge at 240.
  MovieSize(w, h);
  *rect = RECT{0, h, w, h + CMediaControllerBar::kHeight};
  return 1;
}

}  // namespace mac
