// Whether a window manager runs on the display, and the keyboard given to a
// window where none does. Apart from the rest of the host: the X headers'
// names (None, Status, ...) stay out of its files.
#include "platform/hostgtk/GtkWindowManager.h"

#include <X11/Xatom.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace hostgtk {

bool WindowManagerRunning() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  // Only X11 runs without one.
  if (!GDK_IS_X11_DISPLAY(display)) return true;
  // A manager names its check window on the root window; the name of one
  // that has gone stays behind, so the window itself must be there.
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool running = false;
  gdk_x11_display_error_trap_push(display);
  if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1) {
    XWindowAttributes attributes;
    running = XGetWindowAttributes(x, *reinterpret_cast<const Window*>(data), &attributes) != 0;
  }
  if (data) XFree(data);
  gdk_x11_display_error_trap_pop_ignored(display);
  return running;
}

void FocusWithoutWindowManager(GtkWidget* window) {
  GdkWindow* gw = window && gtk_widget_get_mapped(window) ? gtk_widget_get_window(window) : nullptr;
  if (!gw || !GDK_IS_X11_WINDOW(gw) || WindowManagerRunning()) return;
  // Straight to the server: GDK keeps asking for a manager that was there a
  // while ago.
  GdkDisplay* display = gdk_window_get_display(gw);
  gdk_x11_display_error_trap_push(display);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace hostgtk
