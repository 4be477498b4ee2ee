// The window of an audio object: a play bar, a speaker, the object's own
// picture or nothing, and the sound played by the system player or by the
// Flash-based media player. The end of the sound fires doneplaying, and the
// object's media events fire at their times.
#pragma once
#include <memory>

#include "media/MediaFace.h"
#include "runtime/WndObject.h"

class CAudioForWindows;
class CFlashMediaPlayer;
class CObjAudio;

class CWndAudio : public CWndObject, public MediaListener {
 public:
  CWndAudio();
  ~CWndAudio() override;

  int CreateForObject(CWndPage* page, CCWObject* object);
  // Picks the player for the resource and opens it; 0 on failure.
  int OpenMedia(CRes* resource);
  int CreateFlashPlayer(CObjAudio* object, const WString& file);
  // The player check of audio windows; 1 when the needed players exist.
  static int CheckAudioMediaSupport(uint32_t mediaFlags);

  int Play() override;
  int Stop() override;
  int Pause() override;
  int IsPlaying() override;
  int SetMute(bool mute) override;
  void StartHeldMedia() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void ChangeContents(CRes* resource) override;

  // A player's mode change, passed to the player it came from.
  void OnPlayerMode(MediaToken player, mediaplayer::Mode mode) override;
  void OnPaint() override;
  void OnTimer(UINT id) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnDestroy() override;

  // Called by the Flash-based player with its requests.
  void OnFlashCall(const WString& request);

  CAudioForWindows* GetSoundPlayer() const { return mci_.get(); }
  CFlashMediaPlayer* GetFlashPlayer() const { return flash_.get(); }

 private:
  CObjAudio* Audio() const;
  void ReleasePlayers();
  void OnPlaybackEnded();
  void Poll();
  bool ShowsPicture() const;

  std::unique_ptr<CFlashMediaPlayer> flash_;
  std::unique_ptr<CAudioForWindows> mci_;
  int wasPlaying_ = 0;
  CBmp picture_;
  CBmp compose_;
  int eventsSuppressed_ = 0;
  int muted_ = 0;
  int loopsSeen_ = 0;
};

// Draws the speaker the speaker display shows (40 x 40) at (x, y).
void DrawSpeakerPicture(DC* dc, int x, int y, int cx, int cy);
