// The GTK host's login prompt on a real display (Xvfb in the test run),
// asked from another thread as the sender's worker does, answered by
// typing into its fields.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "support/GtkTestHost.h"

namespace {

void CollectEntries(GtkWidget* widget, gpointer data) {
  auto* entries = static_cast<std::vector<GtkWidget*>*>(data);
  if (GTK_IS_ENTRY(widget)) entries->push_back(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), CollectEntries, data);
}

// Offers each visible dialog to `answer` until one is answered; whether one
// was.
bool AnswerFirstDialog(const std::function<bool(GtkDialog*)>& answer) {
  GList* windows = gtk_window_list_toplevels();
  bool answered = false;
  for (GList* l = windows; l && !answered; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) answered = answer(GTK_DIALOG(l->data));
  g_list_free(windows);
  return answered;
}

// Fills the first dialog's two fields and presses OK; runs inside the
// dialog's own loop.
gboolean AnswerDialog(gpointer) {
  const bool answered = AnswerFirstDialog([](GtkDialog* dialog) {
    std::vector<GtkWidget*> entries;
    CollectEntries(GTK_WIDGET(dialog), &entries);
    if (entries.size() != 2) return false;
    for (GtkWidget* e : entries)  // the password field hides its text
      gtk_entry_set_text(GTK_ENTRY(e), gtk_entry_get_visibility(GTK_ENTRY(e)) ? "user"
                                                                              : "s\xC3\xA9"
                                                                                "cret");
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    return true;
  });
  return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The sender's worker shows its message boxes the same way.
gboolean AnswerMessageBox(gpointer) {
  const bool answered = AnswerFirstDialog([](GtkDialog* dialog) {
    if (!GTK_IS_MESSAGE_DIALOG(dialog)) return false;
    gtk_dialog_response(dialog, IDCANCEL);
    return true;
  });
  return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Runs `ask` on a worker thread while the host runs, as the sender's UI
// thread does, until it returns or 20 real seconds pass.
void AskFromWorker(hostgtk::GtkHost& host, const std::function<void()>& ask) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ask();
    done = true;
  });
  gtktest::PumpUntil(
      host, [&] { return done.load(); }, 20);
  ASSERT_TRUE(done.load());
  worker.join();
}

TEST(GtkCredentials, AskedFromAWorkerThread) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  g_timeout_add(100, AnswerDialog, nullptr);
  bool given = false;
  WString user, password;
  AskFromWorker(*host, [&] {
    host::CredentialRequest request;
    request.server = u"127.0.0.1:443";
    request.realm = u"Results";
    given = host->AskCredentials(nullptr, request, &user, &password);
  });
  EXPECT_TRUE(given);
  EXPECT_EQ(user, u"user");
  EXPECT_EQ(password, u"s\u00E9cret");
}

TEST(GtkCredentials, MessageBoxFromAWorkerThread) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  g_timeout_add(100, AnswerMessageBox, nullptr);
  int answer = 0;
  AskFromWorker(*host, [&] {
    answer = host->MessageBox(nullptr, u"Could not contact host", u"Submit Results", MB_OKCANCEL | MB_ICONERROR);
  });
  EXPECT_EQ(answer, IDCANCEL);
}

}  // namespace
