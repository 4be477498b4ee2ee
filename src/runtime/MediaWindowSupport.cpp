/*
 * Connects media objects to their events and to a Flash-based player movie. Packaged files are
 * written out through the page's frame, and media events become posted run-action records. The
 * player's state lives in the CFlashMediaPlayer: StartFlashMediaPlayer clears its flags and loads
 * the movie, and HandleFlashPlayerCall then follows the movie's calls, setting m_bReady, m_bDone
 * and m_strState. Play and mute requests made before m_bReady is set start a timer, and
 * OnFlashRetryTimer repeats them later.
 */
#include "runtime/MediaWindowSupport.h"

#include <charconv>
#include <memory>
#include <vector>

#include "actions/PageFrame.h"
#include "actions/RunActionRecord.h"
#include "common/Escaping.h"
#include "media/ShockwaveFlash.h"
#include "model/AppCommon.h"
#include "model/Res.h"
#include "model/ResourceData.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ObjMedia.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

// Climbs the parent chain to the window that has no parent; null in gives null out.
ui::Window* TopLevelOf(ui::Window* w) {
  while (w && w->GetParent()) w = w->GetParent();
  return w;
}

}  // namespace

// True means no further writing is needed, which includes a resource that was not packaged. Any
// failure to read the data, find the frame or write returns false.
bool WriteOutPackagedMedia(CWndPage* page, CRes* res) {
  if (!IsRealPointer(res)) return false;
  if (!res->IsPackaged()) return true;
  std::vector<uint8_t> bytes;
  if (!ReadResourceData(res, bytes)) return false;
  ui::Window* frame = page ? TopLevelOf(page->GetMainView()) : nullptr;
  if (!frame) return false;
  IPageFrame* pageFrame = PageFrameOf(frame);
  if (!pageFrame || !pageFrame->WriteEmbeddedData(bytes.data(), res)) return false;
  // Reset only once the write has succeeded; the failure returns above leave the offset alone.
  res->m_nFileOffset = 0;
  return true;
}

// The record owns a new action item built from the event's action, while the source object is only
// pointed to. Marking the event as fired is left to the callers.
void FireMediaEvent(CWndPage* page, CMediaObject* object, CMediaEvent& event) {
  if (!page || !page->GetMainView() || !object) return;
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>(event.m_action);
  record->source = object;
  PostRunAction(page->GetMainView(), std::move(record), page);
}

// With events at 1000, 2000 and 5000 ms, a position of 2500 fires the first two. A later call
// skips them until ClearMediaEventsFired resets their flags.
void FireMediaEventsUpTo(CWndPage* page, CMediaObject* object, long positionMs) {
  if (!object) return;
  for (auto& event : object->m_events) {
    if (!event || event->m_bFired || event->m_nTime > positionMs) continue;
    // Marked before firing, so the event already counts as fired if this is entered again
    // meanwhile.
    event->m_bFired = 1;
    FireMediaEvent(page, object, *event);
  }
}

void ClearMediaEventsFired(CMediaObject* object) {
  if (!object) return;
  for (auto& event : object->m_events)
    if (event) event->m_bFired = 0;
}

// The frame's own media folder wins; otherwise it is the media folder under the title's folder, or
// an empty string when there is no application object.
WString MediaPlayerMovieFolder(CWndPage* page) {
  WString folder;
  ui::Window* frame = page ? TopLevelOf(page->GetMainView()) : nullptr;
  if (IPageFrame* pageFrame = PageFrameOf(frame); pageFrame && pageFrame->GetMediaFolder(&folder)) return folder;
  CAppCommon* app = CAppCommon::Instance();
  if (!app) return WString();
  return app->g_TitleData.m_strTitleFolder + u"media/";
}

// The request is matched by substring and the blocks are not exclusive, so one request can pass
// through several of them.
void HandleFlashPlayerCall(CWndObject* window, CFlashMediaPlayer* flash, CMediaObject* media, const WString& request,
                           bool timed) {
  if (!window || !flash || !media) return;
  auto contains = [&](const char16_t* part) { return request.str().find(part) != std::u16string::npos; };
  const bool doneWanted = (window->GetTriggerMask() & TriggerBit(TRIGGER_DONEPLAYING)) != 0;
  CWndPage* page = window->GetPageWindow();
  // The player is ready: listen to it.
  if (contains(u"playerReady") && (IsRealPointer(media->m_pSkin) || !flash->m_bReady)) {
    // With a skin this runs on every playerReady; without one, only while the player is not yet
    // marked ready.
    flash->CallFunction(WString(u"addModelListener"), WString(u"STATE"), WString(u"OnStateChange"));
    flash->CallFunction(WString(u"addModelListener"), WString(u"META"), WString(u"onEvent"));
    if (timed) flash->CallFunction(WString(u"addModelListener"), WString(u"TIME"), WString(u"OnTimeChange"));
    flash->m_bDone = 0;
    flash->m_bReady = 1;
  }
  // A state change; the end fires doneplaying once per end. The state is
  // taken in any case, and so is the end.
  if (doneWanted || contains(u"OnStateChange")) {
    const WString state = ExtractXmlProperty(request.str(), u"newstate", u"string");
    if (IsMediaPlayerState(state)) {
      // Any change of state re-arms the end. COMPLETED reported twice in a row fires once;
      // COMPLETED, PLAYING, COMPLETED fires twice.
      if (!state.EqualsNoCase(flash->m_strState.str())) flash->m_bDone = 0;
      flash->m_strState = state;
    }
    if (flash->m_strState.EqualsNoCase(u"COMPLETED") && !flash->m_bDone) {
      // Set even when the window has no doneplaying trigger, so the end is used up either way.
      flash->m_bDone = 1;
      if (doneWanted) window->FireEvent(TRIGGER_DONEPLAYING);
    }
  }
  // A named event fires the media events of that name.
  if (contains(u"onEvent")) {
    const WString name = ExtractXmlProperty(request.str(), u"name", u"string");
    for (auto& event : media->m_events)
      if (event && event->m_strName == name.str()) {
        // The flag is not tested here, so a name reported again fires again; setting it keeps the
        // timed pass below from firing the same event.
        event->m_bFired = 1;
        FireMediaEvent(page, media, *event);
      }
  }
  // The play position fires the timed events it has passed.
  if (timed && contains(u"OnTimeChange")) {
    const std::string text = ExtractXmlProperty(request.str(), u"position", u"number").ToUtf8();
    double position = -1;
    // Text that does not parse gives -1, which fires nothing.
    if (std::from_chars(text.data(), text.data() + text.size(), position).ec != std::errc()) position = -1;
    if (position >= 0)
      for (auto& event : media->m_events)
        if (event && !event->m_bFired && event->m_nTime / 1000.0 <= position) {
          // Positions are in seconds and event times in milliseconds: an event at 2500 fires once
          // the position reaches 2.5.
          event->m_bFired = 1;
          FireMediaEvent(page, media, *event);
        }
  }
}

void StartFlashMediaPlayer(CWndPage* page, CFlashMediaPlayer* flash, CMediaObject* media, MediaPlayerParams& params,
                           const WString& extraVars) {
  if (IsRealPointer(media->m_pSkin)) params.skin = media->m_pSkin->m_strFullPath;
  if (IsRealPointer(media->m_pCaption)) {
    // The captions resource is written out before its path is handed to the player.
    WriteOutPackagedMedia(page, media->m_pCaption);
    params.captionsFile = media->m_pCaption->m_strFullPath;
    params.plugins = MediaPlayerMovieFolder(page) + u"captions.swf";
  }
  WString vars;
  BuildVideoPlayerFlashVars(flash, vars, params);
  if (!extraVars.IsEmpty()) flash->SetFlashVars(vars + extraVars);
  // Cleared before the movie is set, so a ready call from the new movie cannot be wiped out by
  // this reset.
  flash->m_bReady = 0;
  flash->m_bDone = 0;
  flash->SetMovie(MediaPlayerMovieFolder(page) + u"player.swf");
}

// Returns 0 when already playing. Before the player is ready it starts the retry timer and returns
// the caller's notReadyResult.
int FlashPlayerPlay(CWndObject* window, CFlashMediaPlayer* flash, int notReadyResult) {
  if (flash->m_strState == u"PLAYING") return 0;
  if (!flash->m_bReady) {
    window->SetTimer(kTimerFlashPlayRetry, 500);
    return notReadyResult;
  }
  // Recorded without waiting for the player's report, so a second call straight after returns 0
  // and sends nothing.
  flash->m_strState = WString(u"PLAYING");
  return flash->CallFunction(WString(u"sendEvent"), WString(u"PLAY"), WString());
}

int FlashPlayerStop(CFlashMediaPlayer* flash) {
  return flash->CallFunction(WString(u"sendEvent"), WString(u"STOP"), WString());
}

// Sends the same PLAY event as FlashPlayerPlay, but only while the recorded state is PLAYING.
int FlashPlayerPause(CFlashMediaPlayer* flash) {
  if (flash->m_strState != u"PLAYING") return 0;
  return flash->CallFunction(WString(u"sendEvent"), WString(u"PLAY"), WString());
}

int FlashPlayerIsPlaying(const CFlashMediaPlayer* flash) { return flash->m_strState == u"PLAYING" ? 1 : 0; }

void FlashPlayerSetMute(CWndObject* window, CFlashMediaPlayer* flash, bool mute) {
  if (flash->m_bReady) flash->CallFunction(WString(u"sendEvent"), WString(u"MUTE"), WString(mute ? u"true" : u"false"));
  else window->SetTimer(kTimerFlashMuteRetry, 500);
}

// True means the timer id was one of the two handled here, even if the player is still not ready;
// the timer then keeps running for another try.
bool OnFlashRetryTimer(CWndObject* window, CFlashMediaPlayer* flash, UINT id, bool muted) {
  if (id != kTimerFlashPlayRetry && id != kTimerFlashMuteRetry) return false;
  if (flash && flash->m_bReady) {
    // Stopped before the retry, because Play or SetMute may start the same timer again and a later
    // kill would cancel it.
    window->KillTimer(id);
    if (id == kTimerFlashPlayRetry) window->Play();
    else window->SetMute(muted);
  }
  return true;
}
