/*
 * Plays a page's background sound through one of two players: a Flash-based movie when the file
 * suits it, otherwise the Windows audio player. Play stops the previous sound before it makes a
 * player, so at most one of the two pointers is set. Notices and the held start are passed to
 * whichever exists.
 */
#include "runtime/PageBackgroundSound.h"

#include "media/MciPlayers.h"
#include "media/ShockwaveFlash.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "objects/MediaFileRules.h"
#include "runtime/MediaWindowSupport.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"

PageBackgroundSound::PageBackgroundSound(CWndPage& page) : page_(page) {}

PageBackgroundSound::~PageBackgroundSound() = default;

void PageBackgroundSound::Play(CPlate* page) {
  CRes* res = page ? page->GetBackgroundSound() : nullptr;
  if (!IsValidResource(res)) {
    Stop();
    return;
  }
  if (res == res_ && (player_ || movie_)) return;  // the same sound keeps playing
  Stop();
  res_ = res;
  // Has to run before the path is read, because writing out a packaged resource points it at its
  // new file.
  WriteOutPackagedMedia(&page_, res);
  const WString path = res->m_strFullPath;
  if (IsFlashPlayableFile(path.str(), res)) {
    CreateMoviePlayer(path);
    return;
  }
  player_ = std::make_unique<CAudioForWindows>();
  player_->SetOwner(&page_, this, 0);
  player_->Open(path);
  player_->Play(1);
}

void PageBackgroundSound::CreateMoviePlayer(const WString& path) {
  movie_ = std::make_unique<CFlashMediaPlayer>(&page_, this, false, nullptr);
  MediaPlayerParams params;
  WString file = path;
  // The path becomes a value in a settings text whose entries are separated by &, so "a&b.mp3" is
  // passed as "a%26b.mp3" to stay whole.
  file.Replace(u"&", u"%26");
  params.fileName = file;
  params.mediaPath = file;
  params.right = 100;
  params.bottom = 10;
  params.autostart = 1;
  params.repeat = 1;
  params.controlBar = 0;
  WString vars;
  BuildVideoPlayerFlashVars(movie_.get(), vars, params);
  movie_->SetMovie(MediaPlayerMovieFolder(&page_) + u"player.swf");
}

void PageBackgroundSound::Stop() {
  player_.reset();
  movie_.reset();
  res_ = nullptr;
}

void PageBackgroundSound::StartHeld() {
  if (player_) player_->StartHeld();
  if (movie_) movie_->StartHeld();
}

void PageBackgroundSound::OnPlayerMode(MediaToken player, mediaplayer::Mode mode) {
  if (player_) player_->OnNotifyMode(player, mode);
  if (movie_) movie_->OnNotifyMode(player);
}
