// The background sound of the page a page window shows: played in a loop
// while the page (or the next page with the same sound) is shown, stopped
// when the page is left.
#pragma once
#include <memory>

#include "media/MediaFace.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CAudioForWindows;
class CFlashMediaPlayer;
class CPlate;
class CRes;
class CWndPage;

class PageBackgroundSound final : public MediaListener {
 public:
  // The players belong to `page`'s window and notify it.
  explicit PageBackgroundSound(CWndPage& page);
  ~PageBackgroundSound();
  PageBackgroundSound(const PageBackgroundSound&) = delete;
  PageBackgroundSound& operator=(const PageBackgroundSound&) = delete;

  // Plays the sound of `page`; none (or a page without one) stops it.
  void Play(CPlate* page);
  void Stop();
  // The page is on screen: a sound held until then starts.
  void StartHeld();
  // A player's mode notice, posted to the page window.
  void OnPlayerMode(MediaToken player, mediaplayer::Mode mode) override;

  CRes* Resource() const { return res_; }
  // The players (none while there is no sound).
  CAudioForWindows* Player() const { return player_.get(); }
  CFlashMediaPlayer* Movie() const { return movie_.get(); }

 private:
  void CreateMoviePlayer(const WString& path);

  CWndPage& page_;
  CRes* res_ = nullptr;
  std::unique_ptr<CAudioForWindows> player_;
  std::unique_ptr<CFlashMediaPlayer> movie_;
};
