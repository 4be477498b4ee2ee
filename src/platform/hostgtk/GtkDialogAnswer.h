// How a GTK dialog run inside the program's own loop ended: its response
// signal fills this in, and the loop runs until `done`.
#pragma once
#include <gtk/gtk.h>

namespace hostgtk {

struct DialogAnswer {
  int response = GTK_RESPONSE_NONE;
  bool done = false;

  void Connect(GtkWidget* dialog) {
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint id, gpointer p) {
                       auto* a = static_cast<DialogAnswer*>(p);
                       a->response = id;
                       a->done = true;
                     }),
                     this);
  }
};

}  // namespace hostgtk
