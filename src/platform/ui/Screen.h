// The screen as the top-level windows make it up.
#pragma once
#include <memory>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Window.h"

namespace ui {

// The surface a top-level window and its descendants draw into (null for a
// window of zero size or a child window).
std::shared_ptr<Bitmap> GetWindowSurface(const Window* topLevel);
// The visible top-level windows drawn bottom to top over the desktop colour,
// `width` x `height` pixels from the screen's corner.
std::shared_ptr<Bitmap> ComposeScreen(int width, int height);
// A copy of what the window's rectangle shows in its top-level window's
// surface (frame included). Null for a window that is not live.
std::shared_ptr<Bitmap> CaptureWindow(const Window* window);

}  // namespace ui
