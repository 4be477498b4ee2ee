/*
 * Plays a video object through one of three players, movie_, mci_ or flash_; opening a file drops
 * the other two, and the operations go to the one that is held. CreateVideoWindow makes the window
 * and OpenVideo picks the player from the file. From then on a poll timer watches the playback,
 * fires timed media events for mci_ and notices the end, which restarts a looping video or fires
 * the doneplaying trigger. Notices from the players arrive in OnPlayerMode and OnPlayerFrame and
 * lead to a repaint.
 */
#include "runtime/WndVideo.h"

#include <charconv>

#include "common/Escaping.h"
#include "media/MciPlayers.h"
#include "media/MediaControllerBar.h"
#include "media/QuickTime.h"
#include "media/ShockwaveFlash.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "objects/Action.h"
#include "objects/MediaFileRules.h"
#include "objects/ObjMedia.h"
#include "runtime/MediaWindowSupport.h"
#include "runtime/ResourcePicture.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndPage.h"

namespace {

// Size of an object whose place or width is not set.
constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;
// Resource flag of an .mp4 file meant for the Flash-based player.
constexpr uint32_t kFlashMp4Flag = 0x8;

// An .mp4 file counts only when its resource carries the flag, so the same file without a resource
// goes to another player. The other three kinds count by their path alone.
bool IsFlashVideoFile(const WString& path, const CRes* res) {
  const std::u16string& p = path.str();
  return IsFlvFile(p) || IsM4vFile(p) || IsF4vFile(p) ||
         (IsMp4File(p) && IsRealPointer(res) && (res->m_nFlags & kFlashMp4Flag));
}

}  // namespace

CWndVideo::CWndVideo() = default;

CWndVideo::~CWndVideo() {
  // With a window, OnDestroy has already released the players; the second call serves an object
  // that never got one, and finds nothing to do otherwise.
  DestroyWindow();
  ReleasePlayers();
}

CObjVideo* CWndVideo::Video() const { return dynamic_cast<CObjVideo*>(object_); }

// The player in use, or null before one is opened.
const CMediaFace* CWndVideo::Face() const {
  if (movie_) return movie_.get();
  if (mci_) return mci_.get();
  return flash_.get();
}

void CWndVideo::ReleasePlayers() {
  // Killing the timer needs a window, while the players can be freed without one. The movie player
  // is detached from this window before it goes.
  if (IsWindow()) KillTimer(kTimerMediaPoll);
  if (movie_) movie_->Detach();
  movie_.reset();
  mci_.reset();
  flash_.reset();
}

int CWndVideo::CheckTitleMediaSupport(uint32_t mediaFlags) {
  // The movie player, the system player and the Flash-based media player are
  // the program's own.
  (void)mediaFlags;
  return 1;
}

// False for the Flash player, which gets its bar through the controlBar parameter; no bar is drawn
// or hit-tested here for it.
bool CWndVideo::ControlsShown() const {
  if (movie_) return movie_->ControllerShown();
  if (mci_) return mci_->ControlsShown();
  return false;
}

int CWndVideo::CreateVideoWindow(CWndPage* page, CCWObject* object) {
  auto* video = dynamic_cast<CObjVideo*>(object);
  if (!page || !video) return 0;
  page_ = page;
  object_ = object;
  CPlate* plate = page->GetPage();
  bool defaulted = false;
  // -1 means not set. Without an x the default rectangle is centred; with an x but no width it
  // keeps the object's left and top. The result is stored in the object before its window is made.
  if (video->m_nX == -1 || video->m_nWidth == -1) {
    RECT r;
    const bool centred = video->m_nX == -1;
    PlaceDefaultRect(kVideoWidth, kVideoHeight, &r, centred, centred ? 0 : video->GetLeft(plate),
                     centred ? 0 : video->GetTop(plate));
    video->SetRect(r, plate);
    defaulted = true;
  }
  if (!CreateObjectWnd(page, object)) return 0;
  int ok = 1;
  // A stream of this type has no file to examine, so it goes straight to the system player without
  // OpenVideo.
  if (video->m_nStreamType == VIDEOTYPE_REAL && !video->m_strUrl.IsEmpty()) {
    mci_ = std::make_unique<CVideoForWindows>();
    mci_->SetOwner(this, this);
    int w = video->m_nWidth, h = video->m_nHeight;
    mci_->Open(video->m_strUrl, video->m_bDisplayController, w, h);
  } else if (video->HasResource() && IsFlashVideoFile(video->ResourcePath(), video->m_pRes)) {
    ok = OpenVideo(video->m_pRes, video->m_bDisplayController);
  } else if (video->IsVideoSiteLink() || video->IsStreamingFlv()) {
    ok = OpenVideo(nullptr, video->m_bDisplayController);
  } else {
    // Set before OpenVideo, which then passes -1 as the width; OnPlayerMode clears it once the
    // movie's own size is known.
    naturalSizePending_ = defaulted ? 1 : 0;
    ok = OpenVideo(video->m_pRes, video->m_bDisplayController);
  }
  if (!ok) return 0;
  ClearMediaEventsFired(video);
  // The Flash player is left out because it was given its autostart when it was created.
  if ((movie_ || mci_) && video->m_bAutoStart) Play();
  return 1;
}

int CWndVideo::OpenVideo(CRes* resource, int showControls) {
  CObjVideo* video = Video();
  if (!video) return 0;
  // Without a usable resource just a web video gets a player. The answer is 1 all the same, so an
  // empty object still keeps its window.
  if (!IsValidResource(resource)) {
    ReleasePlayers();
    if (video->IsVideoSiteLink() || video->IsStreamingFlv()) CreateFlashVideoPlayer(video, nullptr);
    return 1;
  }
  // Done before the path is read, since the players below open the resource by its file path.
  WriteOutPackagedMedia(page_, resource);
  const WString path = resource->m_strFullPath;
  // Despite its name this is the place of the last dot: clip.mov gives .mov, and a path without a
  // dot gives an empty extension.
  const int slash = path.ReverseFind(u'.');
  const WString extension = slash >= 0 ? path.Mid(slash) : WString();
  playerKind_ = GetVideoPlayerKind(extension.c_str(), resource);
  // The movie player needs its bit in the player kind and a file that is neither real video nor
  // Flash video. What is refused here goes to the Flash player or, failing that, to the system
  // player.
  if (!IsRealVideoFile(path.str()) && (playerKind_ & VIDEOPLAYER_MOVIE_BIT) && !IsFlashVideoFile(path, resource)) {
    mci_.reset();
    flash_.reset();
    if (!movie_) movie_ = std::make_unique<mac::CQuickTime>();
    movie_->Attach(this, this);
    RECT client;
    GetClientRect(&client);
    const int barHeight = showControls ? CMediaControllerBar::kHeight : 0;
    movie_->Open(path, showControls, video->m_bLoop, client.right > 0 ? client.right : 0,
                 std::max<int>(0, client.bottom - barHeight));
    // muted_ outlives the players, so a mute set earlier is applied again to the one just opened.
    movie_->SetMute(muted_ != 0);
    return 1;
  }
  if (IsFlashVideoFile(path, resource)) {
    // This also kills the poll timer, which CreateFlashVideoPlayer starts again.
    ReleasePlayers();
    CreateFlashVideoPlayer(video, resource);
    return 1;
  }
  if (movie_) movie_->Detach();
  movie_.reset();
  flash_.reset();
  if (!mci_) mci_ = std::make_unique<CVideoForWindows>();
  mci_->SetOwner(this, this);
  int w = naturalSizePending_ ? -1 : video->m_nWidth, h = video->m_nHeight;
  mci_->Open(path, showControls, w, h);
  mci_->SetMute(muted_ != 0);
  return 1;
}

int CWndVideo::CreateFlashVideoPlayer(CObjVideo* video, CRes* resource) {
  if (!video || !CheckTitleMediaSupport(0x80)) return 0;
  // Freed first, or the old player would still hold this window while the new one is built.
  flash_.reset();
  flash_ = std::make_unique<CFlashMediaPlayer>(this, this, true, [this](const WString& r) { OnFlashCall(r); });
  RECT client;
  GetClientRect(&client);
  MediaPlayerParams params;
  params.right = client.right;
  params.bottom = client.bottom;
  WString file;
  if (video->IsVideoSiteLink() || video->IsStreamingFlv()) {
    file = video->m_strUrl;
    if (video->IsVideoSiteLink()) NormalizeVideoSiteUrl(file);
  } else if (IsValidResource(resource)) {
    file = resource->m_strFullPath;
  } else {
    file = video->ResourcePath();
  }
  // Keeps an & in the address from reading as a separator between parameters: clip?a=1&b=2 becomes
  // clip?a=1%26b=2.
  file.Replace(u"&", u"%26");
  params.fileName = file;
  params.mediaPath = file;
  // Looks for an action that plays this same video as soon as it is shown. A delayed action, or
  // one aimed at another object, does not count.
  bool showPlays = false;
  for (CBaseObject* child : video->GetChildren()) {
    auto* action = dynamic_cast<CAction*>(child);
    if (action && action->m_nTrigger == TRIGGER_SHOW && action->m_nDelay == 0 &&
        action->m_thenItem.m_nKind == ACTION_PLAY && action->m_thenItem.m_pTargetObject == video)
      showPlays = true;
  }
  // The video starts by itself if it is set to, or if it is visible now and such a show action
  // exists.
  params.autostart = video->m_bAutoStart || (GetVisibleFlag() && showPlays) ? 1 : 0;
  params.repeat = video->m_bLoop ? 1 : 0;
  params.events = video->HasMediaEvents() ? 1 : 0;
  params.controlBar = video->m_bDisplayController ? 1 : 0;
  params.controlBarOver = video->m_bOverlayController ? 1 : 0;
  params.fullScreen = 1;
  params.mute = muted_;
  StartFlashMediaPlayer(page_, flash_.get(), video, params, WString());
  if (flash_ && flash_->Engine()) flash_->Engine()->SetSurfaceSize(client.right, client.bottom);
  SetTimer(kTimerMediaPoll, 500);
  return 1;
}

int CWndVideo::ShowControls(int shown) {
  if (movie_) movie_->ShowController(shown);
  else if (mci_) mci_->ShowControls(shown);
  Invalidate();
  return 0;
}

// ---- Operations ----

int CWndVideo::Play() {
  playRequested_ = 1;
  if (movie_) {
    // Poll kills this timer at the end of playing, so each start has to set it again.
    SetTimer(kTimerMediaPoll, 500);
    return movie_->Play();
  }
  if (mci_) {
    SetTimer(kTimerMediaPoll, 500);
    return mci_->Play();
  }
  if (flash_) return FlashPlayerPlay(this, flash_.get(), 0);
  return 0;
}

int CWndVideo::Stop() {
  playRequested_ = 0;
  if (movie_) return movie_->Stop();
  if (mci_) return mci_->Stop();
  if (flash_) return FlashPlayerStop(flash_.get());
  return 0;
}

int CWndVideo::Pause() {
  playRequested_ = 0;
  if (movie_) return movie_->Pause();
  if (mci_) return mci_->Pause();
  if (flash_) return FlashPlayerPause(flash_.get());
  return 0;
}

int CWndVideo::IsPlaying() {
  if (movie_) return movie_->IsPlaying();
  if (mci_) return mci_->IsPlaying();
  if (flash_) return FlashPlayerIsPlaying(flash_.get());
  return 0;
}

// Answers 1 only for the Flash player. Without a player the wish is kept in muted_ for the next
// one opened.
int CWndVideo::SetMute(bool mute) {
  muted_ = mute ? 1 : 0;
  if (flash_) {
    FlashPlayerSetMute(this, flash_.get(), mute);
    return 1;
  }
  if (movie_) movie_->SetMute(mute);
  if (mci_) mci_->SetMute(mute);
  return 0;
}

void CWndVideo::StartHeldMedia() {
  if (movie_) movie_->StartHeld();
  if (mci_) mci_->StartHeld();
  if (flash_) flash_->StartHeld();
}

int CWndVideo::Show() {
  const int shown = CWndObject::Show();
  CObjVideo* video = Video();
  if (video && !video->HasResource() && video->m_strUrl.IsEmpty()) Invalidate();
  return shown;
}

void CWndVideo::ChangeContents(CRes* resource) {
  CObjVideo* video = Video();
  if (!video || !IsValidResource(resource) || resource->m_nType != RESTYPE_VIDEO) return;
  OpenVideo(resource, video->m_bDisplayController);
  // The Flash player received its bar setting in OpenVideo; the other two are told here.
  if (!flash_) ShowControls(video->m_bDisplayController);
}

void CWndVideo::ResizeContents() {
  CObjVideo* video = Video();
  if (!video) return;
  RECT client;
  GetClientRect(&client);
  // The Flash player is built again for the new client size. The others need just a repaint,
  // because Draw reads the client area each time.
  if (flash_) {
    CreateFlashVideoPlayer(video, nullptr);
    return;
  }
  Invalidate();
}

// ---- End of playing and events ----

void CWndVideo::Poll() {
  CObjVideo* video = Video();
  // The end test below is for the other two players; here the Flash player is only asked to report
  // its time.
  if (flash_) {
    flash_->ReportTime();
    return;
  }
  const CMediaFace* face = Face();
  if (!face || !face->Engine()) return;
  const int playing = IsPlaying();
  if (movie_) {
    // Media events do not fire from the movie player.
    if (playing) {
      wasPlaying_ = 1;
    } else if (wasPlaying_ && face->Engine()->Current() != mediaplayer::Mode::kOpening &&
               face->Engine()->Current() != mediaplayer::Mode::kPaused) {
      // Opening and paused are also states of not playing, so the end counts only after the movie
      // was seen playing and is in neither of them.
      KillTimer(kTimerMediaPoll);
      OnPlaybackEnded();
    }
    return;
  }
  const long position = face->GetPosition();
  // Events fire from the poll, so one can come up to a timer interval after its position was
  // reached.
  if ((position || playing) && playing) FireMediaEventsUpTo(page_, video, position);
  if (playing) {
    wasPlaying_ = 1;
  } else if (wasPlaying_ && face->Engine()->Current() != mediaplayer::Mode::kPaused) {
    // A paused movie has not ended: only a stop or the end fires doneplaying.
    KillTimer(kTimerMediaPoll);
    // Read before OnPlaybackEnded, where a looping video calls Play and leaves the end. The timer
    // is killed before that call for the same reason, as Play sets it again.
    const bool atEnd = face->IsAtEnd();
    // Events between the last position seen and the end fire before it.
    if (atEnd) FireMediaEventsUpTo(page_, video, face->GetLength());
    OnPlaybackEnded();
    // Lets the events fire again the next time the video runs. A video stopped midway keeps its
    // record.
    if (atEnd) ClearMediaEventsFired(video);
  }
}

void CWndVideo::OnPlaybackEnded() {
  CObjVideo* video = Video();
  if (!video) return;
  // A looping video never fires doneplaying. The movie player was given the loop setting when it
  // opened, so only the system player is restarted here, and only from the end: one that was
  // stopped stays stopped.
  if (video->m_bLoop) {
    if (mci_ && mci_->IsAtEnd()) Play();
    return;
  }
  if (triggerMask_ & TriggerBit(TRIGGER_DONEPLAYING)) FireEvent(TRIGGER_DONEPLAYING);
  wasPlaying_ = 0;
}

void CWndVideo::OnFlashCall(const WString& request) {
  CObjVideo* video = Video();
  if (!flash_ || !video) return;
  const bool timed =
      video->HasResource() && IsMp4File(video->ResourcePath().str()) && (video->m_pRes->m_nFlags & kFlashMp4Flag);
  HandleFlashPlayerCall(this, flash_.get(), video, request, timed);
}

// ---- Player notices ----

void CWndVideo::OnPlayerMode(MediaToken player, mediaplayer::Mode) {
  if (movie_ && movie_->OnNotifyMode(player)) {
    // The movie player is polled from Play on.
  } else if (mci_ && mci_->IsMine(player)) {
    // Setting a timer under the same id replaces it, so from this notice on the poll runs every
    // 200 milliseconds instead of 500.
    SetTimer(kTimerMediaPoll, 200);
    int w = 0, h = 0;
    // While the size is not known yet the flag stays set and the next notice tries again.
    if (naturalSizePending_ && mci_->NaturalSize(w, h)) {
      // The movie's own size, placed on the page; the model keeps its size.
      naturalSizePending_ = 0;
      // Draw takes the bar's height off the window, so it is added here to leave the picture its
      // full height: 240 becomes 240 plus the bar.
      if (ControlsShown()) h += CMediaControllerBar::kHeight;
      RECT r;
      PlaceDefaultRect(w, h, &r, true, 0, 0);
      SetWindowPos(static_cast<const ui::Window*>(nullptr), r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else if (flash_) {
    flash_->OnNotifyMode(player);
  }
  Invalidate();
}

void CWndVideo::OnPlayerFrame(MediaToken) { Invalidate(false); }

void CWndVideo::OnTimer(UINT id) {
  if (id == kTimerMediaPoll) {
    Poll();
    return;
  }
  // The Flash retry timer is offered the id first; what it does not take goes to the base class.
  if (OnFlashRetryTimer(this, flash_.get(), id, muted_ != 0)) return;
  CWndObject::OnTimer(id);
}

void CWndVideo::OnLButtonDown(UINT flags, POINT point) {
  if (ControlsShown()) {
    RECT client;
    GetClientRect(&client);
    // The same strip at the bottom in which Draw paints the bar; the two must agree for the button
    // to be hit.
    const RECT bar{0, client.bottom - CMediaControllerBar::kHeight, client.right, client.bottom};
    if (CMediaControllerBar::HitsButton(bar, point)) {
      if (IsPlaying()) Pause();
      else Play();
      Invalidate();
      // A click on the button ends here and does not reach the object's own click handling, unlike
      // one elsewhere on the video.
      return;
    }
  } else if (!flash_ && (movie_ || mci_)) {
    // Without a controller a click stops a playing movie and plays it again.
    if (IsPlaying()) Stop();
    else Play();
  }
  BaseLButtonDown(flags, point);
}

void CWndVideo::OnDestroy() {
  // Done while the window still exists, so that the poll timer can be killed.
  ReleasePlayers();
  CWndObject::OnDestroy();
}

// ---- Drawing ----

void CWndVideo::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // BeginPaint and EndPaint run even when nothing is drawn, or Windows would keep sending the
  // paint message.
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndVideo::Draw(DC* dc, int x, int y, int flag) {
  CObjVideo* video = Video();
  if (!dc || !video || (!video->HasResource() && video->m_strUrl.IsEmpty())) return;
  if (!MayDraw(flag)) return;
  // The object's own size serves when there is no window.
  RECT client{0, 0, video->m_nWidth, video->m_nHeight};
  if (IsWindow()) GetClientRect(&client);
  const int w = client.right, h = client.bottom;
  const bool bar = ControlsShown();
  // The bar takes the bottom of the area; a window lower than the bar leaves a picture height of 0
  // instead of a negative one.
  const int pictureH = bar ? std::max(0, h - CMediaControllerBar::kHeight) : h;
  const CMediaFace* face = Face();
  const mediaplayer::MediaPlayer* engine = face ? face->Engine() : nullptr;
  // Until the player has a surface the picture area is filled with black.
  if (engine && engine->Surface()) engine->DrawSurface(dc, x, y, w, pictureH);
  else dc->FillSolidRect(RECT{x, y, x + w, y + pictureH}, RGB(0, 0, 0));
  if (bar)
    CMediaControllerBar::Draw(dc, RECT{x, y + pictureH, x + w, y + h}, IsPlaying() != 0, face ? face->GetPosition() : 0,
                              face ? face->GetLength() : 0);
}
