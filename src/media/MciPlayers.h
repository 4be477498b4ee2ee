// The system players of sounds and movies that no other player takes: a
// sound player with an optional play bar and a movie player whose picture
// fills its owner window. Both report every mode change to the owner's
// listener; the play bar is drawn by the owner (CMediaControllerBar).
#pragma once
#include "media/MediaFace.h"

class CAudioForWindows : public CMediaFace {
 public:
  // The parent window, the listener of the player's notices and whether the
  // player shows its play bar.
  int SetOwner(ui::Window* owner, MediaListener* listener, int visible);
  // Starts opening the file; 1 when the player exists afterwards.
  int Open(const WString& path);
  int CloseMedia();
  // Plays; with `loop` the sound starts again each time it ends.
  int Play(int loop);
  // Stops and goes back to the start.
  int Stop();
  int Pause();
  // The owner passes the player's mode notices on; 0.
  int OnNotifyMode(MediaToken token, mediaplayer::Mode mode);
  int ShowControls(int show);
  bool ControlsShown() const { return visible_ != 0; }
  int SetTimeFormat(const WString& format) { return 0; }
  int SetMute(bool mute);

 private:
  int visible_ = 0;
  int loop_ = 0;
};

class CVideoForWindows : public CMediaFace {
 public:
  int SetOwner(ui::Window* owner, MediaListener* listener);
  // Starts opening the movie. The natural size is known once the movie is
  // ready (NaturalSize answers it then; the owner hears of it through the
  // mode notification); a width of 0 or less leaves both sizes as given.
  int Open(const WString& path, int showControls, int& width, int& height);
  void Close();
  int CloseMedia();
  int Play();
  int Stop();
  int Pause();
  int ShowControls(int show);
  bool ControlsShown() const { return controls_ != 0; }
  int SetTimeFormat(const WString& format) { return 0; }
  int SetMute(bool mute);
  // The movie's own size once known; false before.
  bool NaturalSize(int& width, int& height) const;

 private:
  int controls_ = 0;
};
