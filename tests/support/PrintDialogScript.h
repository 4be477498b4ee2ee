// Driving the system's print dialog on a real display by real keys (xdotool).
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace gtktest {

// The visible top-level GTK window with that title, or null.
inline GtkWidget* GtkWindowTitled(const char* title) {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const gchar* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && std::string(t) == title && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// xdotool commands that choose "Print to File" into `base`.pdf in the open
// print dialog, then run `keys` and press Print.
inline std::string PrintToFileScript(const std::string& base, const std::string& keys) {
  // Each window is waited for and given the focus before keys go to it.
  return "id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Print$' | head -n1) && xdotool windowfocus "
         "--sync \"$id\" && sleep 2 && "
         "xdotool key Down; sleep 1; xdotool key Tab space; "
         "chooser=$(timeout 60 xdotool search --sync --onlyvisible --name '^Select a filename$' | head -n1) && "
         "timeout 20 xdotool windowfocus --sync \"$chooser\" && sleep 0.5 && xdotool key ctrl+a && "
         "xdotool type --delay 20 '" +
         base +
         ".pdf' && xdotool key Return; "
         "for i in $(seq 50); do xdotool search --onlyvisible --name '^Select a filename$' >/dev/null || break; sleep "
         "0.2; done; "
         "timeout 20 xdotool windowfocus --sync \"$id\"; sleep 0.5; " +
         keys + "sleep 0.3; xdotool key alt+p";
}

}  // namespace gtktest
