// The open-file dialog of the GTK host: a GtkFileChooserDialog with one
// filter, run inside the program's own loop so that timers and painting go
// on while it is open.
#include <gtk/gtk.h>

#include <string>

#include "platform/hostgtk/GtkHost.h"
#include "platform/hostgtk/GtkDialogAnswer.h"
#include "platform/ui/MessageLoop.h"

namespace hostgtk {

namespace {

struct Answer : DialogAnswer {
  std::string file;  // answered by the program rather than chosen
};

// The chooser that is open now and its answer (UI thread only). The chooser
// takes a file name set on it only once it has read the folder, and ignores
// an accept without a selection, so a program's answer ends the loop here.
GtkWidget* g_openChooser = nullptr;
Answer* g_openAnswer = nullptr;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (end.empty() || text.size() < end.size()) return false;
  return g_ascii_strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

}  // namespace

bool GtkHost::ChooseOpenFile(HWND owner, const host::OpenFileRequest& request, WString* path) {
  if (!ui::IsUiThread() || g_openChooser) return false;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(request.caption.ToUtf8().c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  if (!request.pattern.IsEmpty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterName.ToUtf8().c_str());
    gtk_file_filter_add_pattern(filter, request.pattern.ToUtf8().c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  Answer answer;
  answer.Connect(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_openChooser = dialog;
  g_openAnswer = &answer;
  gtk_widget_show_all(dialog);
  ui::RunHostModal(owner, [&] { return answer.done; });
  g_openChooser = nullptr;
  g_openAnswer = nullptr;
  g_signal_handlers_disconnect_by_data(dialog, &answer);
  bool ok = false;
  if (answer.response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = answer.file.empty() ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (chosen || !answer.file.empty()) {
      std::string file = chosen ? std::string(chosen) : answer.file;
      g_free(chosen);
      // A typed name without the extension gets it, as the filter shows.
      const std::string ext = request.defaultExtension.ToUtf8();
      if (!ext.empty() && !g_file_test(file.c_str(), G_FILE_TEST_EXISTS) && !EndsWithNoCase(file, ext)) file += ext;
      *path = WString::FromUtf8(file);
      ok = true;
    }
  }
  gtk_widget_destroy(dialog);
  return ok;
}

bool GtkHost::RespondToFileChooser(const WString& path) {
  if (!g_openChooser || !g_openAnswer) return false;
  g_openAnswer->file = path.ToUtf8();
  g_openAnswer->response = path.IsEmpty() ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT;
  g_openAnswer->done = true;
  return true;
}

}  // namespace hostgtk
