// The window of an animation object: a GIF animation played by its animator,
// or a Flash movie, which has no runtime here: the window then says once per
// run that Flash is missing and shows nothing.
#pragma once
#include <memory>

#include "media/GifAnimator.h"
#include "runtime/WndObject.h"

class CObjAnimImage;

class CWndAnimImage : public CWndObject, public GifAnimListener {
 public:
  CWndAnimImage();
  ~CWndAnimImage() override;

  int CreateForObject(CWndPage* page, CCWObject* object);
  // 1 when Flash animations can be shown; never here (the first call of a
  // run with Flash in the title says so).
  static int CheckFlashAvailable(uint32_t* mediaFlags);

  int Play() override;
  int Stop() override;
  int Pause() override;
  int IsPlaying() override;
  int IsTransparent() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void ChangeContents(CRes* resource) override;

  void OnGifAnimFrame(const RECT& changed) override;
  // Fires doneplaying.
  void OnGifAnimDone() override;
  void OnPaint() override;
  void OnDestroy() override;

  CGifAnim* GetAnimator() const { return anim_.get(); }
  bool ShowsMovie() const { return movie_ != nullptr; }

 private:
  CObjAnimImage* Anim() const;
  // Loads the GIF of `res` (none: a blank animator); false when it fails.
  bool LoadAnimation(CRes* res, int cx, int cy);

  std::unique_ptr<CGifAnim> anim_;
  CRes* movie_ = nullptr;  // a Flash movie's resource (nothing plays it)
  int paused_ = 0;
};
