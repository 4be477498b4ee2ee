// The window of a video object: the movie's picture, drawn from its player's
// surface, with the play bar under it when the object shows a controller.
// The movie player takes .mov files (and .mp4 files not meant for the
// Flash-based player), the Flash-based media player takes Flash video, the
// .mp4 files meant for it and streams, and the system player the rest.
#pragma once
#include <memory>

#include "media/MediaFace.h"
#include "runtime/WndObject.h"

class CVideoForWindows;
class CFlashMediaPlayer;
class CObjVideo;
namespace mac {
class CQuickTime;
}

class CWndVideo : public CWndObject, public MediaListener {
 public:
  CWndVideo();
  ~CWndVideo() override;

  int CreateVideoWindow(CWndPage* page, CCWObject* object);
  // Chooses and opens the player; 0 on failure.
  int OpenVideo(CRes* resource, int showControls);
  int CreateFlashVideoPlayer(CObjVideo* object, CRes* resource);
  virtual int ShowControls(int shown);
  static int CheckTitleMediaSupport(uint32_t mediaFlags);

  int Play() override;
  int Stop() override;
  int Pause() override;
  int IsPlaying() override;
  int SetMute(bool mute) override;
  void StartHeldMedia() override;
  int Show() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  void ChangeContents(CRes* resource) override;
  void ResizeContents() override;

  // The players' notices: a mode change passed to the player it came from,
  // a new frame drawn.
  void OnPlayerMode(MediaToken player, mediaplayer::Mode mode) override;
  void OnPlayerFrame(MediaToken player) override;
  void OnPaint() override;
  void OnTimer(UINT id) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnDestroy() override;
  void OnFlashCall(const WString& request);

  mac::CQuickTime* GetMoviePlayer() const { return movie_.get(); }
  CVideoForWindows* GetSystemPlayer() const { return mci_.get(); }
  CFlashMediaPlayer* GetFlashPlayer() const { return flash_.get(); }

 private:
  CObjVideo* Video() const;
  void ReleasePlayers();
  void OnPlaybackEnded();
  void Poll();
  bool ControlsShown() const;
  // The engine of whichever player there is.
  const CMediaFace* Face() const;

  std::unique_ptr<mac::CQuickTime> movie_;
  std::unique_ptr<CVideoForWindows> mci_;
  std::unique_ptr<CFlashMediaPlayer> flash_;
  int wasPlaying_ = 0;
  int playerKind_ = 0;
  int playRequested_ = 0;
  int naturalSizePending_ = 0;
  int loopsSeen_ = 0;
  int muted_ = 0;
};
