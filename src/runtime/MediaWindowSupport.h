// What the audio, video and animation windows and the page's background
// sound share: packaged media written out to a file before a player opens
// it, the firing of media events, the folder of the media player movie, and
// the settings record of the Flash-based media player.
#pragma once
#include "platform/text/WString.h"

class CFlashMediaPlayer;
class CMediaObject;
class CMediaEvent;
class CRes;
class CWndObject;
class CWndPage;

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
