// Flash content. Flash movies (.swf) have no runtime here: the movie control
// cannot be created, and the windows take their "Flash missing" paths. What
// is kept: the reading of a movie's stage size from its header, the
// ExternalInterface request texts, and the media player that titles expect
// as a Flash movie ("player.swf"), which CFlashMediaPlayer plays itself with
// the same settings text, commands and callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/MediaFace.h"
#include "platform/types/Types.h"

// The movie control. Creation always fails: there is no Flash runtime.
class CShockwaveFlash {
 public:
  bool Create(const WString& windowName, DWORD style, const RECT& rect, HWND parent, UINT id) { return false; }
};

// An ExternalInterface request: no arguments when `first` is empty, one
// string when only `first` is given, else two strings.
WString BuildExternalInterfaceRequest(const WString& function, const WString& first, const WString& second);
// The value of an answer: the text after the first ">" up to the next "</"
// (empty without one).
WString ReadExternalInterfaceAnswer(const WString& answer);

// The stage size of a plain ("FWS") or compressed ("CWS") movie in pixels;
// 320 x 240 when implausible. False with both sizes 0 for a file that cannot be
// read or is no movie.
bool GetSwfFrameSize(const WString& path, int& width, int& height);
// The same over bytes in memory.
bool GetSwfFrameSizeFromBytes(const uint8_t* data, size_t size, int& width, int& height);

// True for the media player's state names (any case): PAUSED, BUFFERING, IDLE,
// PLAYING, COMPLETED.
bool IsMediaPlayerState(const WString& text);

// The settings of the Flash-based media player.
struct MediaPlayerParams {
  WString fileName;   // the media file name
  WString mediaPath;  // the media path or URL ("rtmp..." is a stream)
  WString unused;
  WString captionsFile;
  WString plugins;  // the captions plug-in movie
  WString skin;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t autostart = 0;
  int32_t repeat = 0;
  int32_t events = 0;
  int32_t controlBar = 0;
  int32_t controlBarOver = 0;
  int32_t fullScreen = 0;
  int32_t mute = 0;
};

class CFlashMediaPlayer;
// Builds the player's settings text, hands it to the player and answers it.
WString BuildVideoPlayerFlashVars(CFlashMediaPlayer* player, WString& result, const MediaPlayerParams& params);

// The Flash-based media player, played by the program: it takes the settings
// text, answers "sendEvent" and "addModelListener", and reports to its
// window through the requests the movie would send ("playerReady",
// "OnStateChange" with "newstate", "OnTimeChange" with "position").
class CFlashMediaPlayer : public CMediaFace {
 public:
  using RequestSink = std::function<void(const WString& request)>;
  // The player's notices go to `listener` through `owner`'s queue.
  CFlashMediaPlayer(ui::Window* owner, MediaListener* listener, bool video, RequestSink sink);

  void SetFlashVars(const WString& vars);
  const WString& GetFlashVars() const { return vars_; }
  // Loads the player: opens the medium named by the settings.
  void SetMovie(const WString& playerPath);
  // "sendEvent" (PLAY, PLAYPAUSE, STOP, MUTE with "true" or "false", VOLUME
  // with a number) and "addModelListener" (STATE, TIME, META with the
  // callback's name); true when understood.
  bool CallFunction(const WString& function, const WString& first, const WString& second);
  // The owner passes the player's mode notices on; true when it was this
  // player's.
  bool OnNotifyMode(MediaToken token);
  // Reports the position to a TIME listener (the owner's poll).
  void ReportTime();
  const std::vector<WString>& Calls() const { return calls_; }

  // Kept for the window, as the player's host keeps them.
  WString m_strState;
  bool m_bDone = false;
  bool m_bReady = false;

 private:
  void Send(const WString& request);
  WString StateName() const;
  RequestSink sink_;
  WString vars_;
  WString file_;
  bool autostart_ = false;
  bool repeat_ = false;
  bool controlBar_ = true;
  bool started_ = false;
  bool readySent_ = false;
  WString stateCallback_;
  WString timeCallback_;
  WString lastState_;
  std::vector<WString> calls_;
};
