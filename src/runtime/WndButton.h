// The object window of a button: three state images (normal, pressed, mouse
// over) or the frames of one GIF strip, a capture-based mouse state machine
// that fires "mouseenter", "mouseexit" and "mouseclick" itself (the click on
// release inside), invisible click areas ("transparent") and status
// indicators that show the visited state of a tracked container.
#pragma once
#include <memory>

#include "media/GifAnimator.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndObject.h"

class CObjButton;

// One state image of a button: a GIF animation, or a still picture.
struct CButtonState {
  CButtonState();
  ~CButtonState();
  std::unique_ptr<CGifAnim> animation;
  CBmp picture;
};

class CWndButton : public CWndObject, public GifAnimListener {
 public:
  ~CWndButton() override;

  int CreateForObject(CWndPage* page, CObjButton* object);
  // Status indicators: visited state 0 shows the over image, 1 the pressed
  // image, 2 the normal image.
  void SetStatusImage(int visitedState);
  void GetImageSize(int* width, int* height);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  int Show() override;
  int IsTransparent() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  int CopyToClipboard() override;
  void Moved(int x, int y) override;

  void OnGifAnimFrame(const RECT& changed) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(ui::Window* newCapture) override;
  void OnShowWindow(bool show, UINT status) override;

  int GetImageIndex() const;
  int GetPressState() const { return pressState_; }
  // The state animation playing in the window, or none.
  CGifAnim* GetRunningAnimation() const { return running_; }

 private:
  CObjButton* Button() const;
  bool IsStatus() const;
  // A hot area: no picture (none named, or an invisible click area).
  bool DrawsNoPicture() const;
  void Refresh();
  // The animation the image index shows, or none (a still picture).
  CGifAnim* ChosenAnimation();

  CBmp strip_;
  CButtonState normal_, pressed_, over_;
  ScaledPicture scaled_;
  int frameCount_ = 1;
  int pressState_ = 0;
  int imageIndex_ = 0;
  int captured_ = 0;
  int buttonDown_ = 0;
  ui::Window* previousFocus_ = nullptr;
  int focusTaken_ = 0;
  CGifAnim* running_ = nullptr;
};
