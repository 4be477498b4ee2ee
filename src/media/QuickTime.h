// The movie player of .mov files (and of .mp4 files not meant for the
// Flash-based player): a movie with its controller bar under the picture,
// in the window it is attached to.
#pragma once
#include "media/MediaFace.h"
#include "platform/types/Types.h"

namespace mac {

class CQuickTime : public CMediaFace {
 public:
  // The window the movie shows in (none: nothing) and the listener of the
  // player's notices.
  int Attach(ui::Window* window, MediaListener* listener);
  int Detach();
  // Starts opening the movie. 0 without a window or when the file does not
  // exist (no message); a movie that turns out not to open shows "Quicktime
  // could not open the movie specified!" when the player reports it
  // (OnNotifyMode). `width` > 0 asks for that size.
  int Open(const WString& path, int showController, int loop, int width, int height);
  void Close();
  // The owner passes the player's mode notices on; true when it was this
  // player's.
  bool OnNotifyMode(MediaToken token);
  // 0 when not open or already playing.
  int Play();
  int Stop();
  int Pause();
  int IsPlaying() const;
  int ShowController(int show);
  bool ControllerShown() const { return controller_ != 0; }
  int SetMute(bool mute);
  // The bar's rectangle under the movie (window coordinates); 0 for null.
  int GetControllerBarRect(RECT* rect) const;
  bool IsOpen() const { return open_ != 0; }
  // The movie's size as it is shown (asked for, else natural once known).
  bool MovieSize(int& width, int& height) const;

 private:
  int open_ = 0;
  int controller_ = 0;
  int loop_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool reported_ = false;
  WString path_;  // as opened (held as a string: any length)
};

}  // namespace mac
