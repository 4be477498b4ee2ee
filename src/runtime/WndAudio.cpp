/*
 * Plays the sound of an audio object and paints its speaker, picture or controller bar. OpenMedia
 * chooses the player by file type: FLV, M4A and MP3 files go to flash_, other files to mci_, and
 * it lets go of the one not chosen. The operations ask mci_ first and then flash_. For mci_ a
 * timer drives Poll, which fires the timed events, notices the end by comparing with wasPlaying_
 * and calls OnPlaybackEnded; the Flash player sends its requests to OnFlashCall instead.
 */
#include "runtime/WndAudio.h"

#include <algorithm>
#include <charconv>

#include "common/Escaping.h"
#include "media/MciPlayers.h"
#include "media/MediaControllerBar.h"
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
#include "runtime/WndText.h"

namespace {

constexpr int kControllerWidth = 300;
constexpr int kFlashBarHeight = 20;
constexpr int kCaptionsHeight = 90;
constexpr int kSpeakerSide = 40;

}  // namespace

void DrawSpeakerPicture(DC* dc, int x, int y, int cx, int cy) {
  if (!dc || cx <= 0 || cy <= 0) return;
  dc->FillSolidRect(RECT{x, y, x + cx, y + cy}, CMediaControllerBar::kFace);
  // The speaker is drawn in tenths of the largest centred square. An area of 60 by 40 gives box =
  // 40 and a margin of 10 at the left and right.
  const int box = std::min(cx, cy);
  const int ox = x + (cx - box) / 2, oy = y + (cy - box) / 2;
  // The speaker's magnet and cone.
  dc->FillSolidRect(RECT{ox + box * 2 / 10, oy + box * 4 / 10, ox + box * 4 / 10, oy + box * 6 / 10},
                    CMediaControllerBar::kGlyph);
  // One column per pixel, each a pixel taller at both ends than the one before. With box = 40, i
  // runs from 0 to 8 and half from 4 to 12, so the cone widens from 8 to 24 pixels.
  for (int i = 0; i <= box * 2 / 10; ++i) {
    const int half = box / 10 + i;
    dc->FillSolidRect(RECT{ox + box * 4 / 10 + i, oy + box / 2 - half, ox + box * 4 / 10 + i + 1, oy + box / 2 + half},
                      CMediaControllerBar::kGlyph);
  }
  // Sound waves.
  dc->FillSolidRect(RECT{ox + box * 7 / 10, oy + box * 4 / 10, ox + box * 7 / 10 + 2, oy + box * 6 / 10},
                    CMediaControllerBar::kGlyph);
  dc->FillSolidRect(RECT{ox + box * 8 / 10, oy + box * 3 / 10, ox + box * 8 / 10 + 2, oy + box * 7 / 10},
                    CMediaControllerBar::kGlyph);
}

CWndAudio::CWndAudio() = default;

CWndAudio::~CWndAudio() {
  // Destroyed while this class is still whole, so that OnDestroy reaches the override here.
  // ReleasePlayers then runs without a window, which is why it tests IsWindow before it kills the
  // timer.
  DestroyWindow();
  ReleasePlayers();
}

CObjAudio* CWndAudio::Audio() const { return dynamic_cast<CObjAudio*>(object_); }

bool CWndAudio::ShowsPicture() const {
  CObjAudio* a = Audio();
  return a && (a->m_nDisplay == AUDIODISPLAY_SPEAKER || a->m_nDisplay == AUDIODISPLAY_NEWIMAGE);
}

// Ends the polling along with both players. Opening a new sound through CreateFlashPlayer also
// starts here, so the timer has to be set again afterwards.
void CWndAudio::ReleasePlayers() {
  if (IsWindow()) KillTimer(kTimerMediaPoll);
  mci_.reset();
  flash_.reset();
}

int CWndAudio::CheckAudioMediaSupport(uint32_t mediaFlags) {
  // The sound player and the Flash-based media player are the program's own;
  // RealMedia is played by the same player.
  (void)mediaFlags;
  return 1;
}

// Settles the object's rectangle, makes the window, then opens the sound. The picture is loaded
// first because its size may become the object's; from then on picture_.m_cx > 0 means that there
// is a picture.
int CWndAudio::CreateForObject(CWndPage* page, CCWObject* object) {
  auto* audio = dynamic_cast<CObjAudio*>(object);
  if (!page || !audio) return 0;
  page_ = page;
  object_ = object;
  eventsSuppressed_ = 0;
  CPlate* plate = page->GetPage();
  if (audio->m_nDisplay == AUDIODISPLAY_NEWIMAGE && IsValidResource(audio->m_pImage) &&
      LoadResourcePicture(audio->m_pImage, picture_, 0))
    ScalePictureToZoom(picture_, page->GetZoomPercent());

  const bool playable = audio->HasResource() || audio->UsesFlashStream();
  const bool flashPlayed = audio->IsFlashPlayable() || audio->UsesFlashStream();
  if (audio->m_nX == -1 || audio->m_nWidth == -1) {
    int w = kControllerWidth, h = CMediaControllerBar::kHeight;
    if (picture_.m_cx > 0) {
      // The object's own size counts only if both sides are set: a width of 120 with a height of
      // -1 takes both sides from the picture.
      w = audio->m_nWidth > 0 && audio->m_nHeight > 0 ? audio->m_nWidth : picture_.m_cx;
      h = audio->m_nWidth > 0 && audio->m_nHeight > 0 ? audio->m_nHeight : picture_.m_cy;
    }
    RECT r;
    const bool centred = audio->m_nX == -1;
    PlaceDefaultRect(w, h, &r, centred, centred ? 0 : audio->GetLeft(plate), centred ? 0 : audio->GetTop(plate));
    audio->SetRect(r, plate);
  }
  if (playable) {
    // A w of -1 means no fixed size, so the rectangle stays as it is; the bar and the speaker
    // replace the object's size even when it was placed.
    int w = -1, h = -1;
    if (audio->m_nDisplay == AUDIODISPLAY_CONTROLLER) {
      w = kControllerWidth;
      // A Flash-played sound with no bar height of its own and with captions gets 20 + 90 = 110
      // pixels, at a width of 300.
      h = flashPlayed ? (audio->m_nControlBarHeight > 0 ? audio->m_nControlBarHeight : kFlashBarHeight)
                      : CMediaControllerBar::kHeight;
      if (flashPlayed && IsRealPointer(audio->m_pCaption)) h += kCaptionsHeight;
    } else if (audio->m_nDisplay == AUDIODISPLAY_SPEAKER) {
      w = h = kSpeakerSide;
    }
    if (w > 0) {
      const int left = audio->GetLeft(plate), top = audio->GetTop(plate);
      audio->SetRect(RECT{left, top, left + w, top + h}, plate);
    }
  }
  if (!CreateObjectWnd(page, object)) return 0;
  UpdateBackground();

  if (audio->m_nStreamType == AUDIOTYPE_REAL && !audio->m_strUrl.IsEmpty()) {
    // Opened directly on the address, without OpenMedia, so no poll timer runs until Play or a
    // mode notice from the player sets one.
    mci_ = std::make_unique<CAudioForWindows>();
    mci_->SetOwner(this, this, audio->m_nDisplay == AUDIODISPLAY_CONTROLLER);
    mci_->Open(audio->m_strUrl);
  } else if (flashPlayed) {
    // The result is not looked at: the window stays even when no player could be made.
    OpenMedia(audio->m_pRes);
  } else if (!OpenMedia(audio->m_pRes)) {
    return 0;
  }
  ClearMediaEventsFired(audio);
  // Nothing to show: no display, or nothing to play and no picture.
  if (audio->m_nDisplay == AUDIODISPLAY_NONE ||
      (!audio->HasResource() && !audio->UsesFlashStream() && picture_.m_cx <= 0))
    SetVisibleFlag(false);
  // Only mci_ is started here; the Flash player has already been given autostart in its
  // parameters.
  if (mci_ && audio->m_bAutoStart) Play();
  return 1;
}

// Answers 0 only when the window has no audio object. A file that does not open still gives 1, so
// the window remains.
int CWndAudio::OpenMedia(CRes* resource) {
  CObjAudio* audio = Audio();
  if (!audio) return 0;
  if (!IsValidResource(resource)) {
    // Without a resource there is nothing for mci_ to play; a streamed object gets a Flash player,
    // which takes its name from m_strUrl.
    ReleasePlayers();
    if (audio->UsesFlashStream()) CreateFlashPlayer(audio, WString());
    return 1;
  }
  // Both players open the sound by its path, so packaged data has to be written out before they
  // do.
  WriteOutPackagedMedia(page_, resource);
  const WString path = resource->m_strFullPath;
  if (IsFlvFile(path.str()) || IsM4aFile(path.str()) || IsMp3File(path.str())) {
    ReleasePlayers();
    CreateFlashPlayer(audio, path);
    return 1;
  }
  flash_.reset();
  // An existing player is reused for the new file; owner, time format and mute are set again each
  // time.
  if (!mci_) mci_ = std::make_unique<CAudioForWindows>();
  mci_->SetOwner(this, this, audio->m_nDisplay == AUDIODISPLAY_CONTROLLER);
  mci_->Open(path);
  // Positions and lengths are then in milliseconds.
  mci_->SetTimeFormat(WString(u"ms"));
  // A mute chosen earlier, even before there was a player, carries over to the new sound.
  mci_->SetMute(muted_ != 0);
  SetTimer(kTimerMediaPoll, 500);
  return 1;
}

int CWndAudio::CreateFlashPlayer(CObjAudio* audio, const WString& file) {
  if (!audio || !CheckAudioMediaSupport(0x80)) return 0;
  ReleasePlayers();
  // The callback holds a raw pointer to this object. That works because flash_ belongs to the
  // object and is released with it.
  flash_ = std::make_unique<CFlashMediaPlayer>(this, this, false, [this](const WString& r) { OnFlashCall(r); });
  const int barHeight = audio->m_nControlBarHeight > 0 ? audio->m_nControlBarHeight : kFlashBarHeight;
  MediaPlayerParams params;
  params.right = audio->m_nWidth;
  // The player gets the bar's height alone, even where the window is taller to make room for
  // captions.
  params.bottom = barHeight;
  params.autostart = audio->m_bAutoStart ? 1 : 0;
  params.repeat = audio->m_bLoop ? 1 : 0;
  params.events = audio->HasMediaEvents() ? 1 : 0;
  params.controlBar = 1;
  params.mute = muted_;
  // A streamed object plays its address whatever file was passed; otherwise the passed file comes
  // before the object's own resource.
  WString name = audio->UsesFlashStream() ? audio->m_strUrl : (!file.IsEmpty() ? file : audio->ResourcePath());
  // The parameters travel as a string split at each &, as in "&icons=false", so a bare & would cut
  // the name short: "a&b.mp3" becomes "a%26b.mp3".
  name.Replace(u"&", u"%26");
  params.fileName = name;
  params.mediaPath = name;
  StartFlashMediaPlayer(page_, flash_.get(), audio, params, WString(u"&icons=false"));
  // Marked as playing at once, because no call to Play follows an automatic start.
  if (audio->m_bAutoStart && flash_) flash_->m_strState = WString(u"PLAYING");
  SetTimer(kTimerMediaPoll, 500);
  return 1;
}

// ---- Operations ----

int CWndAudio::Play() {
  if (mci_) {
    // Poll kills the timer when a sound ends, so playing again has to set it, or the next end
    // would go unnoticed.
    SetTimer(kTimerMediaPoll, 500);
    CObjAudio* audio = Audio();
    return mci_->Play(audio && audio->m_bLoop);
  }
  if (flash_) return FlashPlayerPlay(this, flash_.get(), 1);
  return 0;
}

void CWndAudio::StartHeldMedia() {
  if (mci_) mci_->StartHeld();
  if (flash_) flash_->StartHeld();
}

int CWndAudio::Stop() {
  // wasPlaying_ is left set here, so that the next Poll sees the sound has stopped and runs
  // OnPlaybackEnded.
  if (mci_) return mci_->Stop();
  if (flash_) return FlashPlayerStop(flash_.get());
  wasPlaying_ = 0;
  return 0;
}

int CWndAudio::Pause() {
  // wasPlaying_ stays set here too; Poll recognises the pause by the player's mode and does not
  // take it for the end.
  if (mci_) return mci_->Pause();
  if (flash_ && FlashPlayerIsPlaying(flash_.get())) return FlashPlayerPause(flash_.get());
  wasPlaying_ = 0;
  return 0;
}

int CWndAudio::IsPlaying() {
  if (mci_) return mci_->IsPlaying();
  if (flash_) return FlashPlayerIsPlaying(flash_.get());
  return 0;
}

int CWndAudio::SetMute(bool mute) {
  // Kept even when there is no player yet, for the next one to start with. The answer is 1 only
  // for the Flash player; mci_ is muted as well but gives 0.
  muted_ = mute ? 1 : 0;
  if (flash_) {
    FlashPlayerSetMute(this, flash_.get(), mute);
    return 1;
  }
  // The system player is silenced too: the learner asked for quiet.
  if (mci_) mci_->SetMute(mute);
  return 0;
}

void CWndAudio::ChangeContents(CRes* resource) {
  if (!IsValidResource(resource) || resource->m_nType != RESTYPE_AUDIO) return;
  // Poll then fires no timed events for the replacement sound; the end of playing is still
  // handled.
  eventsSuppressed_ = 1;
  OpenMedia(resource);
  Invalidate();
}

// ---- End of playing and events ----

void CWndAudio::Poll() {
  CObjAudio* audio = Audio();
  // For the Flash player a poll only passes on the time and repaints the bar; the end detection
  // below is for mci_.
  if (flash_) {
    flash_->ReportTime();
    if (audio && audio->m_nDisplay == AUDIODISPLAY_CONTROLLER) Invalidate();
    return;
  }
  if (!mci_) return;
  const long position = mci_->GetPosition();
  const int playing = mci_->IsPlaying();
  if (mci_->Engine() && mci_->Engine()->LoopCount() != loopsSeen_) {
    // A looping sound started again: its events fire again on this pass.
    loopsSeen_ = mci_->Engine()->LoopCount();
    ClearMediaEventsFired(audio);
  }
  // Events fire at the first poll at or after their time: with polls at 1200 and 1700 ms, an event
  // at 1500 fires at 1700.
  if ((position || playing) && playing && !eventsSuppressed_) FireMediaEventsUpTo(page_, audio, position);
  if (audio && audio->m_nDisplay == AUDIODISPLAY_CONTROLLER) Invalidate();
  if (playing) {
    wasPlaying_ = 1;
  } else if (wasPlaying_ && mci_->GetMode() != MCI_MODE_PAUSE) {
    // A paused sound has not ended: only a stop or the end fires doneplaying.
    wasPlaying_ = 0;
    // Must come before OnPlaybackEnded: for a looping sound that calls Play, which sets the timer
    // again, and a later kill would end the polling of the new pass.
    KillTimer(kTimerMediaPoll);
    // Read before OnPlaybackEnded, since a restart there moves the position away from the end.
    const bool atEnd = mci_->IsAtEnd();
    // Events between the last position seen and the end fire before it.
    if (atEnd && !eventsSuppressed_) FireMediaEventsUpTo(page_, audio, mci_->GetLength());
    OnPlaybackEnded();
    // After a complete pass the marks are cleared, so that the next one fires its events again.
    if (atEnd) ClearMediaEventsFired(audio);
  }
}

void CWndAudio::OnPlaybackEnded() {
  CObjAudio* audio = Audio();
  if (!audio) return;
  // A looping object starts over and does not fire doneplaying.
  if (audio->m_bLoop) {
    Play();
    return;
  }
  if (triggerMask_ & TriggerBit(TRIGGER_DONEPLAYING)) FireEvent(TRIGGER_DONEPLAYING);
}

void CWndAudio::OnFlashCall(const WString& request) {
  CObjAudio* audio = Audio();
  if (!flash_ || !audio) return;
  // True only for an object with an MP3 resource of its own; a stream without a resource gives
  // false.
  const bool timed = audio->HasResource() && IsMp3File(audio->ResourcePath().str());
  HandleFlashPlayerCall(this, flash_.get(), audio, request, timed);
}

// ---- Player notices ----

void CWndAudio::OnPlayerMode(MediaToken player, mediaplayer::Mode mode) {
  // The token tells whose notice it is: one that mci_ does not recognise goes to the Flash player,
  // if there is one.
  if (mci_ && mci_->IsMine(player)) {
    mci_->OnNotifyMode(player, mode);
    // The same timer id, so this replaces the 500 ms interval; after a change of mode the sound is
    // polled every 200 ms.
    SetTimer(kTimerMediaPoll, 200);
    Invalidate();
  } else if (flash_) {
    flash_->OnNotifyMode(player);
    Invalidate();
  }
}

void CWndAudio::OnTimer(UINT id) {
  if (id == kTimerMediaPoll) {
    Poll();
    return;
  }
  // Other timers are offered to the Flash retry first, and those it does not take go to the base
  // class.
  if (OnFlashRetryTimer(this, flash_.get(), id, muted_ != 0)) return;
  CWndObject::OnTimer(id);
}

void CWndAudio::OnLButtonDown(UINT flags, POINT point) {
  // The base handling comes first and the object and window are tested after it, so a click that
  // closed the window goes no further.
  BaseLButtonDown(flags, point);
  CObjAudio* audio = Audio();
  if (!audio || !IsWindow()) return;
  RECT client;
  GetClientRect(&client);
  // A speaker or picture reacts anywhere on its area, the controller bar only on its button.
  const bool toggles = ShowsPicture() ||
                       (audio->m_nDisplay == AUDIODISPLAY_CONTROLLER && CMediaControllerBar::HitsButton(client, point));
  if (!toggles) return;
  if (IsPlaying()) Pause();
  else Play();
  Invalidate();
}

void CWndAudio::OnDestroy() {
  // Released before the base class handles the destruction, while the poll timer can still be
  // killed.
  ReleasePlayers();
  CWndObject::OnDestroy();
}

// ---- Drawing ----

void CWndAudio::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

int CWndAudio::UpdateBackground() { return 0; }

void CWndAudio::Draw(DC* dc, int x, int y, int flag) {
  CObjAudio* audio = Audio();
  // An object with nothing to play draws nothing; one whose sound does not
  // open keeps its bar or picture.
  if (!dc || !audio || (!audio->HasResource() && !audio->UsesFlashStream())) return;
  if (!MayDraw(flag)) return;
  const TextChildClip clip(this, dc, x, y);
  // Without a window the object's own size is used; with one, its client area decides.
  RECT client{0, 0, audio->m_nWidth, audio->m_nHeight};
  if (IsWindow()) GetClientRect(&client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  switch (audio->m_nDisplay) {
    case AUDIODISPLAY_SPEAKER:
      DrawSpeakerPicture(dc, x, y, w, h);
      break;
    case AUDIODISPLAY_NEWIMAGE:
      if (picture_.m_cx <= 0) break;
      // A picture of exactly the window's size is copied as it is; only other sizes are stretched.
      if (picture_.m_cx == w && picture_.m_cy == h) picture_.Draw(dc, x, y);
      else picture_.StretchDraw(dc, x, y, w, h, 0, 0, picture_.m_cx, picture_.m_cy);
      break;
    case AUDIODISPLAY_CONTROLLER: {
      // With no player at all the bar is still drawn, with position and length 0.
      const long position = mci_ ? mci_->GetPosition() : flash_ ? flash_->GetPosition() : 0;
      const long length = mci_ ? mci_->GetLength() : flash_ ? flash_->GetLength() : 0;
      CMediaControllerBar::Draw(dc, RECT{x, y, x + w, y + h}, IsPlaying() != 0, position, length);
      break;
    }
    default:
      break;
  }
}
