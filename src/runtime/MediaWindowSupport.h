// What the audio, video and animation windows and the page's background
// sound share: packaged media written out to a file before a player opens
// it, the firing of media events, the folder of the media player movie, and
// the making of and the commands to the Flash-based media player.
#pragma once
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CFlashMediaPlayer;
class CMediaObject;
class CMediaEvent;
class CRes;
class CWndObject;
class CWndPage;
struct MediaPlayerParams;

// A packaged resource is handed to the main frame, which writes it to the
// private folder and points the resource at the file; false when that
// failed (the resource stays packaged). True for a file resource.
bool WriteOutPackagedMedia(CWndPage* page, CRes* res);

// Posts a copy of the event's action item, with the media object as its
// source, to the page's view.
void FireMediaEvent(CWndPage* page, CMediaObject* object, CMediaEvent& event);
// Fires every event not fired yet whose time is at or below `positionMs`.
void FireMediaEventsUpTo(CWndPage* page, CMediaObject* object, long positionMs);
void ClearMediaEventsFired(CMediaObject* object);

// One call of the Flash-based media player to a media window: when ready,
// listen to its state, metadata and (for `timed` media) time; a state of
// "COMPLETED" in any case fires doneplaying once per end; named events and
// timed events up to the reported position fire their actions.
void HandleFlashPlayerCall(CWndObject* window, CFlashMediaPlayer* flash, CMediaObject* media, const WString& request,
                           bool timed);

// The folder of "player.swf": the private folder of a packaged title, else
// "media" in the title's folder.
WString MediaPlayerMovieFolder(CWndPage* page);

// The steps of making a Flash-based player that the audio and video windows
// share, after their own settings: the object's skin and captions into
// `params` (a packaged captions file written out first), the settings text
// built and handed to the player (followed by `extraVars`), the ready and
// done flags cleared and the player movie loaded.
void StartFlashMediaPlayer(CWndPage* page, CFlashMediaPlayer* flash, CMediaObject* media, MediaPlayerParams& params,
                           const WString& extraVars);

// The commands of the audio and video windows to their Flash-based player.
// Play: 0 when it plays already; before the player is ready the retry timer
// of `window` starts and the answer is `notReadyResult`; else "PLAY" is sent.
int FlashPlayerPlay(CWndObject* window, CFlashMediaPlayer* flash, int notReadyResult);
int FlashPlayerStop(CFlashMediaPlayer* flash);
// Pauses a playing player ("PLAY" toggles it); 0 otherwise.
int FlashPlayerPause(CFlashMediaPlayer* flash);
int FlashPlayerIsPlaying(const CFlashMediaPlayer* flash);
// Mutes or unmutes a ready player, else starts the retry timer of `window`.
void FlashPlayerSetMute(CWndObject* window, CFlashMediaPlayer* flash, bool mute);
// The retry timers: once the player is ready, the window's Play or SetMute
// (with `muted`) runs again and the timer stops. False for another timer.
bool OnFlashRetryTimer(CWndObject* window, CFlashMediaPlayer* flash, UINT id, bool muted);
