// Whether a window manager draws the frames of the display's windows.
#pragma once
#include <gtk/gtk.h>

namespace hostgtk {

// True when a window manager runs on the display (always off X11).
bool WindowManagerRunning();

// Gives the display's keyboard to a shown top-level GTK window where no
// window manager runs (one focuses the windows it maps and those the user
// picks: its choice stands).
void FocusWithoutWindowManager(GtkWidget* window);

}  // namespace hostgtk
