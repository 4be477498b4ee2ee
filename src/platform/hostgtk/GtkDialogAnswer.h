// How a GTK dialog run inside the program's own loop ended. Every host
// dialog (message boxes, the open-file chooser, the login prompt) runs
// through ModalDialog: one modal loop, its owner disabled while it is open,
// and a dialog that is never touched after GTK destroyed it.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "platform/hostgtk/GtkWindowManager.h"
#include "platform/types/Types.h"
#include "platform/ui/MessageLoop.h"

namespace hostgtk {

class ModalDialog {
 public:
  // Holds a reference on `dialog`, so that its object outlives a destroy
  // by GTK (or anyone) until this runner is done with it.
  // `showAll`: the dialog's children are shown with it (a dialog built here);
  // else only the dialog itself is, as GTK's own dialogs keep some children
  // hidden on purpose.
  explicit ModalDialog(GtkWidget* dialog, bool showAll = true) : dialog_(dialog), showAll_(showAll) {
    g_object_ref(dialog_);
    g_signal_connect(dialog_, "response",
                     G_CALLBACK(+[](GtkDialog*, gint id, gpointer p) { static_cast<ModalDialog*>(p)->End(id); }), this);
    // Escape and the window's close button end the dialog as "closed";
    // the window itself stays until this runner destroys it.
    g_signal_connect(dialog_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                       static_cast<ModalDialog*>(p)->End(GTK_RESPONSE_DELETE_EVENT);
                       return TRUE;
                     }),
                     this);
    g_signal_connect(dialog_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                       auto* self = static_cast<ModalDialog*>(p);
                       self->destroyed_ = true;
                       self->End(GTK_RESPONSE_DELETE_EVENT);
                     }),
                     this);
  }
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;
  ~ModalDialog() {
    g_signal_handlers_disconnect_by_data(dialog_, this);
    // The keyboard goes back to the window the dialog stood over: without a
    // window manager it would fall to whatever window the pointer is over.
    GtkWindow* back = !destroyed_ && gtk_window_is_active(GTK_WINDOW(dialog_)) ? parent_ : nullptr;
    if (!destroyed_) gtk_widget_destroy(dialog_);
    g_object_unref(dialog_);
    if (back) FocusWithoutWindowManager(GTK_WIDGET(back));
    if (parent_) g_object_unref(parent_);
    // Off the screen now, not at the loop's next turn: what follows a
    // dialog (a print job, say) may keep the loop from turning for long.
    gdk_display_flush(gdk_display_get_default());
  }

  // Shows the dialog above `parent`, centred over it (none: above nothing,
  // centred on the screen), and runs the
  // program's loop, `owner`'s top-level disabled, until the dialog answers,
  // is closed or destroyed, or `also` answers true. Answers the response
  // (GTK_RESPONSE_DELETE_EVENT when closed).
  int Run(HWND owner, GtkWindow* parent, const std::function<bool()>& also = {}) {
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent);
    // Without a window manager nobody else places it.
    gtk_window_set_position(GTK_WINDOW(dialog_), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    if (showAll_) gtk_widget_show_all(dialog_);
    else gtk_widget_show(dialog_);
    // It takes the keyboard, also where no window manager gives it.
    FocusWithoutWindowManager(dialog_);
    if (parent) parent_ = GTK_WINDOW(g_object_ref(parent));
    ui::RunHostModal(owner, [&] { return done_ || (also && also()); });
    return response_;
  }

  // Ends the loop with `response` (a program's own answer).
  void End(int response) {
    if (done_) return;
    response_ = response;
    done_ = true;
  }

  // Whether the widget is still usable (GTK has not destroyed it).
  bool Alive() const { return !destroyed_; }
  bool Done() const { return done_; }

 private:
  GtkWidget* dialog_;
  GtkWindow* parent_ = nullptr;
  bool showAll_;
  int response_ = GTK_RESPONSE_NONE;
  bool done_ = false;
  bool destroyed_ = false;
};

}  // namespace hostgtk
