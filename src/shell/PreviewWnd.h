// The full-screen window: a borderless popup over the whole screen that
// holds the main view while a title runs in full-screen mode.
#pragma once
#include "platform/ui/Window.h"

class CPreviewWnd : public ui::Window {
 public:
  ~CPreviewWnd() override;
  // Creates the visible popup at (0, 0) with the screen's size and the main
  // frame's caption; "Could not create window!" and false on failure.
  bool Create();

 protected:
  void OnSysCommand(UINT id, UINT key) override;
  void OnSetFocus(ui::Window* oldFocus) override;
};
