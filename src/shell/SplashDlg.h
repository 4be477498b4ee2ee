// The picture dialog: one picture in a borderless window of the picture's
// size, centred over its owner, until it is clicked (shown modal, also
// until Return or Escape) or, shown modeless, until its time is up (the
// about box, the intro and outro pictures).
#pragma once
#include "media/Bmp.h"
#include "platform/ui/Window.h"

class CSplashDlg;

// Hears that a modeless picture dialog has finished, and deletes it.
class IDialogDoneListener {
 public:
  virtual void OnDialogDone(CSplashDlg* dialog) = 0;

 protected:
  ~IDialogDoneListener() = default;
};

class CSplashDlg : public ui::Window {
 public:
  CSplashDlg(UINT bitmapId, ui::Window* owner);
  CSplashDlg(const WString& path, ui::Window* owner);
  ~CSplashDlg() override;

  // Shows the dialog modeless for `ms` milliseconds (0: until clicked); when
  // it finishes it posts a task that tells `listener` (which outlives it),
  // or without one it ends itself. False with "Error creating dialog" when
  // it cannot be made.
  bool ShowModeless(UINT ms, IDialogDoneListener* listener);
  // Shows the dialog, active, until it is clicked or Return or Escape is
  // pressed; IDOK.
  int DoModal();
  // Whether the picture loaded (a dialog without one shows nothing).
  bool HasPicture() const { return picture_.m_cx > 0; }

 protected:
  void OnPaint() override;
  bool OnEraseBkgnd(DC*) override { return true; }
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT id) override;
  bool OnSetCursor(ui::Window* window, UINT hitTest, UINT message) override;

 private:
  bool Create();
  bool InitDialog();
  bool LoadPicture();
  // Draws "v<version> (<build>)" in white into the about picture's lower
  // right corner.
  void DrawVersion();
  void Finish();

  CBmp picture_;
  UINT bitmapId_ = 0;
  WString path_;
  UINT time_ = 0;
  ui::Window* owner_ = nullptr;
  IDialogDoneListener* listener_ = nullptr;
  bool modal_ = true;
  bool finished_ = false;
};
