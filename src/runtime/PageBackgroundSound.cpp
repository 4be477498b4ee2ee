// The page window's background sound: played in a loop while the page (or
// the next page with the same sound) is shown, stopped when the page is left.
#include "media/MciPlayers.h"
#include "media/ShockwaveFlash.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "objects/MediaFileRules.h"
#include "runtime/MediaWindowSupport.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"

void CWndPage::PlayBackgroundSound(CPlate* page) {
  CRes* res = page ? page->GetBackgroundSound() : nullptr;
  if (!IsValidResource(res)) {
    StopBackgroundSound();
    return;
  }
  if (res == soundRes_ && (soundPlayer_ || soundMovie_)) return;  // the same sound keeps playing
  StopBackgroundSound();
  soundRes_ = res;
  WriteOutPackagedMedia(this, res);
  const WString path = res->m_strFullPath;
  if (IsFlashPlayableFile(path.str(), res)) {
    CreateBackgroundSoundPlayer(path);
    return;
  }
  soundPlayer_ = std::make_unique<CAudioForWindows>();
  soundPlayer_->SetOwner(GetSafeHwnd(), 0);
  soundPlayer_->Open(path);
  soundPlayer_->Play(1);
}

void CWndPage::CreateBackgroundSoundPlayer(const WString& path) {
  soundMovie_ = std::make_unique<CFlashMediaPlayer>(GetSafeHwnd(), false, nullptr);
  MediaPlayerParams params;
  WString file = path;
  file.Replace(u"&", u"%26");
  params.fileName = file;
  params.mediaPath = file;
  params.right = 100;
  params.bottom = 10;
  params.autostart = 1;
  params.repeat = 1;
  params.controlBar = 0;
  WString vars;
  BuildVideoPlayerFlashVars(soundMovie_.get(), vars, params);
  soundMovie_->SetMovie(MediaPlayerMovieFolder(this) + u"player.swf");
}

void CWndPage::StopBackgroundSound() {
  soundPlayer_.reset();
  soundMovie_.reset();
  soundRes_ = nullptr;
}

void CWndPage::OnSoundNotify(WPARAM token) {
  if (soundPlayer_) soundPlayer_->OnNotifyMode(token, 0);
  if (soundMovie_) soundMovie_->OnNotifyMode(token);
}
