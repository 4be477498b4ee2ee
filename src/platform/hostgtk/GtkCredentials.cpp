// The login prompt of the GTK host: a modal dialog with a user name and a
// hidden password field. Calls from other threads are run on the UI thread.
#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/hostgtk/GtkDialogAnswer.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/MessageLoop.h"

namespace hostgtk {

namespace {

struct CredentialCall {
  GtkHost* host = nullptr;
  HWND owner = nullptr;
  host::CredentialRequest request;
  WString* user = nullptr;
  WString* password = nullptr;
  bool answer = false;
  bool done = false;
  std::mutex mutex;
  std::condition_variable cv;
};

// Overwrites the entry's text before the widget goes.
void ClearEntry(GtkWidget* entry) {
  GtkEntryBuffer* buffer = gtk_entry_get_buffer(GTK_ENTRY(entry));
  guint n = gtk_entry_buffer_get_length(buffer);
  if (n) gtk_entry_buffer_delete_text(buffer, 0, int(n));
}

}  // namespace

bool GtkHost::AskCredentials(HWND owner, const host::CredentialRequest& request, WString* user, WString* password) {
  if (!ui::IsUiThread()) {
    CredentialCall call;
    call.host = this;
    call.owner = owner;
    call.request = request;
    call.user = user;
    call.password = password;
    // An idle source runs on the thread that iterates the default context
    // (the UI thread); invoking would run it right here when no one holds it.
    g_idle_add(
        [](gpointer p) -> gboolean {
          auto* c = static_cast<CredentialCall*>(p);
          bool a = c->host->AskCredentials(c->owner, c->request, c->user, c->password);
          std::lock_guard lock(c->mutex);
          c->answer = a;
          c->done = true;
          c->cv.notify_all();
          return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock lock(call.mutex);
    call.cv.wait(lock, [&] { return call.done; });
    return call.answer;
  }

  GtkWidget* dialog = gtk_dialog_new_with_buttons(request.proxy ? "Proxy Login" : "Login", nullptr, GTK_DIALOG_MODAL,
                                                  "Cancel", GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  std::string text = (request.proxy ? "The proxy " : "The server ") + request.server.ToUtf8() + " asks for a login.";
  if (!request.realm.IsEmpty()) text += "\n" + request.realm.ToUtf8();
  GtkWidget* label = gtk_label_new(text.c_str());
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  GtkWidget* userEntry = gtk_entry_new();
  GtkWidget* passEntry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(passEntry), FALSE);
  // Enter in either field confirms.
  gtk_entry_set_activates_default(GTK_ENTRY(userEntry), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(passEntry), TRUE);
  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("User name:"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), userEntry, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Password:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), passEntry, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(area), grid, FALSE, FALSE, 6);
  // In the program's one modal loop, like every host dialog: timers,
  // painting and other threads' messages go on, and the owner is disabled.
  // The user name takes the keys once the dialog shows; Tab goes on to the
  // password.
  g_signal_connect_object(dialog, "map",
                          G_CALLBACK(+[](GtkWidget*, gpointer entry) { gtk_widget_grab_focus(GTK_WIDGET(entry)); }),
                          userEntry, GConnectFlags(0));
  ModalDialog modal(dialog);
  bool ok = modal.Run(owner, static_cast<GtkWindow*>(DialogParentOf(owner))) == GTK_RESPONSE_OK;
  ok = ok && modal.Alive();
  if (ok) {
    *user = WString::FromUtf8(gtk_entry_get_text(GTK_ENTRY(userEntry)));
    *password = WString::FromUtf8(gtk_entry_get_text(GTK_ENTRY(passEntry)));
  }
  if (modal.Alive()) ClearEntry(passEntry);
  return ok;
}

}  // namespace hostgtk
