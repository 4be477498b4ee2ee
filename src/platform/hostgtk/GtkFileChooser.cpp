// The open-file dialog of the GTK host: a GtkFileChooserDialog with one
// filter, run inside the program's own loop so that timers and painting go
// on while it is open.
#include <gtk/gtk.h>

#include <string>

#include "platform/hostgtk/GtkDialogAnswer.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/MessageLoop.h"

namespace hostgtk {

namespace {

// The chooser that is open now and the file a program answered it with (UI
// thread only). The chooser takes a file name set on it only once it has
// read the folder, and ignores an accept without a selection, so a
// program's answer ends the loop here.
ModalDialog* g_openChooser = nullptr;
std::string* g_openAnswer = nullptr;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (end.empty() || text.size() < end.size()) return false;
  return g_ascii_strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// "*.qzt" as a pattern that matches the extension in any case ("*.[qQ][zZ][tT]").
std::string CaseFreePattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    if (g_ascii_isalpha(c)) {
      out += '[';
      out += g_ascii_tolower(c);
      out += g_ascii_toupper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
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
    gtk_file_filter_add_pattern(filter, CaseFreePattern(request.pattern.ToUtf8()).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  ModalDialog modal(dialog);
  std::string answered;
  g_openChooser = &modal;
  g_openAnswer = &answered;
  const int response = modal.Run(owner, static_cast<GtkWindow*>(DialogParentOf(owner)));
  g_openChooser = nullptr;
  g_openAnswer = nullptr;
  if (response != GTK_RESPONSE_ACCEPT) return false;
  std::string file = answered;
  if (file.empty() && modal.Alive()) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) file = chosen;
    g_free(chosen);
  }
  if (file.empty()) return false;
  // A typed name without the extension gets it, as the filter shows.
  const std::string ext = request.defaultExtension.ToUtf8();
  if (!ext.empty() && !g_file_test(file.c_str(), G_FILE_TEST_EXISTS) && !EndsWithNoCase(file, ext)) file += ext;
  *path = WString::FromUtf8(file);
  return true;
}

bool GtkHost::RespondToFileChooser(const WString& path) {
  if (!g_openChooser || !g_openAnswer) return false;
  *g_openAnswer = path.ToUtf8();
  g_openChooser->End(path.IsEmpty() ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
  return true;
}

}  // namespace hostgtk
