// The GTK host's login prompt on a real display (Xvfb in the test run),
// asked from another thread as the sender's worker does, answered by
// typing into its fields.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/MessageLoop.h"

namespace {

void CollectEntries(GtkWidget* widget, gpointer data) {
  auto* entries = static_cast<std::vector<GtkWidget*>*>(data);
  if (GTK_IS_ENTRY(widget)) entries->push_back(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), CollectEntries, data);
}

// Fills the first dialog's two fields and presses OK; runs inside the
// dialog's own loop.
gboolean AnswerDialog(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  bool answered = false;
  for (GList* l = windows; l && !answered; l = l->next) {
    if (!GTK_IS_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    std::vector<GtkWidget*> entries;
    CollectEntries(GTK_WIDGET(l->data), &entries);
    if (entries.size() != 2) continue;
    for (GtkWidget* e : entries)  // the password field hides its text
      gtk_entry_set_text(GTK_ENTRY(e), gtk_entry_get_visibility(GTK_ENTRY(e)) ? "user" : "s\xC3\xA9" "cret");
    gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    answered = true;
  }
  g_list_free(windows);
  return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(GtkCredentials, AskedFromAWorkerThread) {
  setenv("NO_AT_BRIDGE", "1", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  g_timeout_add(100, AnswerDialog, nullptr);
  std::atomic<bool> done{false};
  bool given = false;
  WString user, password;
  std::thread worker([&] {
    host::CredentialRequest request;
    request.server = u"127.0.0.1:443";
    request.realm = u"Results";
    given = host->AskCredentials(nullptr, request, &user, &password);
    done = true;
  });
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < end) {
    host->ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(done.load());
  worker.join();
  EXPECT_TRUE(given);
  EXPECT_EQ(user, u"user");
  EXPECT_EQ(password, u"s\u00E9cret");
}

// The sender's worker shows its message boxes the same way.
gboolean AnswerMessageBox(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  bool answered = false;
  for (GList* l = windows; l && !answered; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    gtk_dialog_response(GTK_DIALOG(l->data), IDCANCEL);
    answered = true;
  }
  g_list_free(windows);
  return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(GtkCredentials, MessageBoxFromAWorkerThread) {
  setenv("NO_AT_BRIDGE", "1", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  g_timeout_add(100, AnswerMessageBox, nullptr);
  std::atomic<bool> done{false};
  int answer = 0;
  std::thread worker([&] {
    answer = host->MessageBox(nullptr, u"Could not contact host", u"Submit Results", MB_OKCANCEL | MB_ICONERROR);
    done = true;
  });
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < end) {
    host->ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(done.load());
  worker.join();
  EXPECT_EQ(answer, IDCANCEL);
}

}  // namespace
