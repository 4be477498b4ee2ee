// The last key or mouse button press the GTK host took in: a menu opened in
// answer to it names it as the menu's trigger, as GTK asks (its grab takes
// the event's device and time).
#pragma once
#include <gtk/gtk.h>

namespace hostgtk {

// A copy of the last press kept by the host (UI thread); null before any
// and after the host is gone.
GdkEvent* LastInputEvent();
// Keeps a copy of `event` (null: forgets the one kept).
void KeepInputEvent(const GdkEvent* event);

}  // namespace hostgtk
