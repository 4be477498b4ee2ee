// Whether a window manager draws the frames of the display's windows.
#pragma once

namespace hostgtk {

// True when a window manager runs on the display (always off X11).
bool WindowManagerRunning();

}  // namespace hostgtk
