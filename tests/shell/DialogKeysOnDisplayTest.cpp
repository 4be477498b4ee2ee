// The viewer's dialogs on a real display (Xvfb) with the GTK host, bare and
// under openbox, by real keys alone (xdotool, sent wherever the display's
// keyboard focus is): each opens with the focus on its first field or
// default button, Tab and Shift+Tab go round its controls in order and the
// focused one looks otherwise than when another has the focus, Return does
// the default action, Escape cancels, and after it closes the page takes
// the keys again.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ViewerOnDisplay.h"
#include "actions/ResultsDialog.h"
#include "common/Crypto.h"
#include "common/DecryptPasswordDlg.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "platform/ui/ListBox.h"
#include "shell/Bookmark.h"
#include "shell/EditBookmarkNameDlg.h"
#include "shell/EditBookmarksDlg.h"
#include "shell/NameDialog.h"
#include "support/DialogKeys.h"
#include "support/PrintDialogScript.h"

namespace {

using gtktest::BackTabKey;
using gtktest::DialogKeys;
using gtktest::KeyStep;
using gtktest::TabKey;

// Two pages; F2 on either goes to the other.
constexpr const char* kTitle = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>100</currentid></titledata>
  <objectdata>
    <title id="10">
      <name>Dialog Keys</name>
      <page id="12" parent="10">
        <name>One</name><width>500</width><height>400</height><bgcolor>FFFFFF</bgcolor>
        <action id="13" parent="12" on="keystroke" key="f2"><actionitem actiontaken="goto" target="nextpage"/></action>
      </page>
      <page id="20" parent="10">
        <name>Two</name><width>500</width><height>400</height><bgcolor>C0C0FF</bgcolor>
        <action id="21" parent="20" on="keystroke" key="f2"><actionitem actiontaken="goto" target="prevpage"/></action>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";

// Asked after a key until true: the text of control `id` is `text`.
std::function<bool(ui::Dialog&, HWND)> TextIs(UINT id, const char* text) {
  return [id, text](ui::Dialog& d, HWND) { return d.GetDlgItemText(id).ToUtf8() == text; };
}

std::vector<BYTE> VerifierFor(const WString& password) {
  const std::string& word = CurrentCipherSettings().defaultKey;
  CCrypto crypto;
  crypto.SetKey(password);
  std::vector<BYTE> out;
  crypto.Encrypt(reinterpret_cast<const BYTE*>(word.data()), word.size(), out);
  return out;
}

class DialogKeysOnDisplay : public viewertest::ViewerOnDisplay {
 protected:
  // The learner works in the window, the mouse aside: the keys go there.
  void LearnerAtTheWindow() {
    Xdo("mousemove 0 0");
    Xdo("windowfocus --sync " + xWindow_);
  }
  // F2 on the page after a dialog closed: the other page shows, as the
  // keys reach the page again.
  bool PageTakesKeys() {
    const int32_t before = g_pMainView->GetCurrentPage()->GetId();
    Xdo("key F2");
    return gtktest::PumpUntil(
        *host_, [&] { return g_pMainView->GetCurrentPage()->GetId() != before; }, 10);
  }
};

// What one dialog is, how it opens, what its keys do.
struct DialogCase {
  const char* name;
  // The tab stops in Tab order, from the one that has the focus when the
  // dialog opens.
  std::vector<UINT> order;
  // Keys after the round of Tabs (which ends on the first stop) and before
  // Return.
  std::vector<KeyStep> beforeReturn;
  int confirmed;  // what the dialog answers on Return
  int cancelled;  // on Escape
};

TEST_P(DialogKeysOnDisplay, EveryDialogIsWorkedByTabReturnAndEscape) {
  Start("Dialog Keys", kTitle);
  if (HasFatalFailure() || IsSkipped()) return;
  CMainFrame* frame = app_.GetMainFrame();
  const HWND main = frame->GetSafeHwnd();
  LearnerAtTheWindow();
  ASSERT_TRUE(PageTakesKeys());

  std::vector<std::unique_ptr<CBookmark>> bookmarks;
  WString bookmarkName, password;
  const std::vector<BYTE> verifier = VerifierFor(u"secret");
  auto resetState = [&] {
    bookmarks.clear();
    for (const char16_t* n : {u"Alpha", u"Beta", u"Gamma"}) {
      bookmarks.push_back(std::make_unique<CBookmark>());
      bookmarks.back()->m_strName = n;
    }
    bookmarkName = u"First";
    password = u"unchanged";
    app_.m_strStudentName = u"Ada";
  };
  using B = CEditBookmarksDlg;
  auto selected = [](ui::Dialog& d, HWND) {
    return d.GetDlgItem(B::IDC_LIST)->SendMessage(LB_GETCURSEL, 0, 0) == 0;
  };
  // Alpha moved down to `to`; at the bottom Move Down is disabled and the
  // focus it had goes to the list.
  auto movedDown = [](int to) {
    return [to](ui::Dialog& d, HWND) {
      auto* list = dynamic_cast<CEditBookmarksDragList*>(d.GetDlgItem(B::IDC_LIST));
      const UINT focused = to == 2 ? B::IDC_LIST : B::IDC_MOVE_DOWN;
      return list && list->GetCount() == 3 && list->ItemText(to) == u"Alpha" && ui::GetFocus() &&
             ui::GetFocus()->GetDlgCtrlID() == focused;
    };
  };
  const DialogCase cases[] = {
      {"name", {CNameDialog::IDC_NAME, IDOK, IDCANCEL}, {{"type Bea", TextIs(CNameDialog::IDC_NAME, "Bea")}}, IDOK,
       IDCANCEL},
      {"rename bookmark",
       {CEditBookmarkNameDlg::IDC_NAME, IDOK, IDCANCEL},
       {{"type Renamed", TextIs(CEditBookmarkNameDlg::IDC_NAME, "Renamed")}},
       IDOK,
       IDCANCEL},
      // OK is disabled until the list changed: an item moved down by the
      // keyboard enables it; at the bottom Move Down is disabled and the
      // focus goes to the list, where Return is OK's.
      {"edit bookmarks",
       {B::IDC_LIST, IDCANCEL},
       {{"key Down", selected}, TabKey(), {"key space", movedDown(1)}, {"key space", movedDown(2)}},
       IDOK,
       IDCANCEL},
      {"title password",
       {CDecryptPasswordDlg::IDC_PASSWORD, IDOK, IDCANCEL},
       {{"type secret", TextIs(CDecryptPasswordDlg::IDC_PASSWORD, "secret")}},
       IDOK,
       IDCANCEL},
      // The report takes Return itself (a read-only text): Return is OK's
      // once the focus is on OK.
      {"results", {IDC_RESULTS_TEXT, IDOK, IDC_RESULTS_PRINT}, {TabKey()}, IDOK, IDCANCEL},
  };
  auto open = [&](const DialogCase& c) -> int {
    const std::string name = c.name;
    if (name == "name") {
      CNameDialog d(Page());
      return d.DoModal();
    }
    if (name == "rename bookmark") {
      CEditBookmarkNameDlg d(&bookmarkName, frame);
      return d.DoModal();
    }
    if (name == "edit bookmarks") {
      CEditBookmarksDlg d(&bookmarks, frame);
      return d.DoModal();
    }
    if (name == "title password") {
      CDecryptPasswordDlg d(verifier.data(), int(verifier.size()), &password);
      return d.DoModal();
    }
    CResultsDialog d(u"Score: 3 of 4\r\nPassed", nullptr, g_pMainView);
    return d.DoModal();
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = c.order.size();
    // A round of Tabs back to the first stop, Shift+Tab to the last, Tab to
    // the first again; then the case's keys and Return.
    std::vector<KeyStep> steps;
    for (size_t i = 0; i < n; ++i) steps.push_back(TabKey());
    steps.push_back(BackTabKey());
    steps.push_back(TabKey());
    steps.insert(steps.end(), c.beforeReturn.begin(), c.beforeReturn.end());
    steps.push_back({"key Return", nullptr});
    resetState();
    {
      DialogKeys keys(*host_, main, steps);
      EXPECT_EQ(keys.Run([&] { return open(c); }), c.confirmed) << keys.Failure();
      std::vector<UINT> expected;
      for (size_t i = 0; i <= n; ++i) expected.push_back(c.order[i % n]);
      expected.push_back(c.order[n - 1]);
      expected.push_back(c.order[0]);
      std::vector<UINT> seen = keys.FocusOrder();
      seen.resize(std::min(seen.size(), expected.size()));
      EXPECT_EQ(seen, expected);
      EXPECT_TRUE(keys.WithoutFocusMark().empty()) << "first control without a focus mark: "
                                                   << (keys.WithoutFocusMark().empty() ? 0 : keys.WithoutFocusMark()[0]);
    }
    EXPECT_TRUE(PageTakesKeys()) << "after Return";
    const std::string name = c.name;
    if (name == "name") {
      EXPECT_EQ(app_.m_strStudentName.ToUtf8(), "Bea");
    }
    if (name == "rename bookmark") {
      EXPECT_EQ(bookmarkName.ToUtf8(), "Renamed");
    }
    if (name == "edit bookmarks") {
      ASSERT_EQ(bookmarks.size(), 3u);
      EXPECT_EQ(bookmarks[0]->m_strName.ToUtf8(), "Beta");
      EXPECT_EQ(bookmarks[2]->m_strName.ToUtf8(), "Alpha");
    }
    if (name == "title password") {
      EXPECT_EQ(password.ToUtf8(), "secret");
    }

    resetState();
    {
      DialogKeys keys(*host_, main, {{"key Escape", nullptr}});
      EXPECT_EQ(keys.Run([&] { return open(c); }), c.cancelled) << keys.Failure();
      ASSERT_FALSE(keys.FocusOrder().empty());
      EXPECT_EQ(keys.FocusOrder()[0], c.order[0]);
    }
    EXPECT_TRUE(PageTakesKeys()) << "after Escape";
    EXPECT_EQ(app_.m_strStudentName.ToUtf8(), "Ada");
    EXPECT_EQ(bookmarkName.ToUtf8(), "First");
    EXPECT_EQ(bookmarks[0]->m_strName.ToUtf8(), "Alpha");
    EXPECT_EQ(password.ToUtf8(), "unchanged");
  }
}


// The label of the widget that has the keyboard focus in a GTK dialog
// (a button's label, else the widget's type name); "" for none.
std::string GtkFocusName(GtkWindow* w) {
  GtkWidget* f = w ? gtk_window_get_focus(w) : nullptr;
  if (!f) return "";
  if (GTK_IS_BUTTON(f) && gtk_button_get_label(GTK_BUTTON(f))) return gtk_button_get_label(GTK_BUTTON(f));
  return G_OBJECT_TYPE_NAME(f);
}

// The pixels of a GTK window's own area as the display shows them,
// row by row.
std::vector<uint32_t> GtkShot(GtkWindow* w, int* width) {
  std::vector<uint32_t> pixels;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
  if (!gw) return pixels;
  gdk_display_sync(gdk_display_get_default());
  const int cx = gdk_window_get_width(gw), cy = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, cx, cy);
  if (!pb) return pixels;
  const int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      const guchar* p = px + y * stride + x * channels;
      pixels.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
  g_object_unref(pb);
  *width = cx;
  return pixels;
}

// A host box driven as DialogKeys drives the window system's dialogs: the
// box with `title` is awaited, then each step's keys are sent wherever
// the display's focus is and its focus change awaited (the last step
// closes the box). Keeps the focused widget's name, and whether it looked
// otherwise than before, after each step.
struct GtkBoxKeys {
  struct Seen {
    std::string focus;
    bool markShown = false;  // the focused widget's pixels changed with the focus
  };
  std::string title;
  std::vector<std::string> keys;
  std::vector<Seen> seen;
  std::string failure;
  size_t next = 0;
  bool awaiting = false;
  std::string before;
  std::vector<uint32_t> lastShot;
  int width = 0;
  std::thread input;
  std::atomic<bool> sent{false};
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

  static gboolean Tick(gpointer p) {
    static_cast<GtkBoxKeys*>(p)->Turn();
    return G_SOURCE_CONTINUE;
  }
  void Turn() {
    GtkWindow* box = GTK_WINDOW(gtktest::GtkWindowTitled(title.c_str()));
    if (!box || !gtk_widget_get_mapped(GTK_WIDGET(box))) {
      if (std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) failure = "no box";
      return;
    }
    if (!failure.empty() || std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) {
      if (failure.empty()) failure = "step " + std::to_string(next) + " (" + keys[next] + ") did nothing";
      gtk_widget_destroy(GTK_WIDGET(box));
      return;
    }
    if (awaiting) {
      const std::string now = GtkFocusName(box);
      if (!sent || now == before) return;
      input.join();
      awaiting = false;
      ++next;
      since = std::chrono::steady_clock::now();
    }
    if (seen.size() <= next) {
      // The display shows the box as it now is: the same in two shots.
      int w = 0;
      std::vector<uint32_t> shot = GtkShot(box, &w);
      if (shot.empty() || shot != lastShot) {
        lastShot = std::move(shot);
        width = w;
        return;
      }
      GtkWidget* f = gtk_window_get_focus(box);
      bool changed = false;
      if (f && !seen.empty() && !shown.empty() && shown.size() == lastShot.size()) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(f, GTK_WIDGET(box), 0, 0, &x, &y);
        const int cx = gtk_widget_get_allocated_width(f), cy = gtk_widget_get_allocated_height(f);
        for (int row = std::max(y, 0); row < y + cy && !changed; ++row)
          for (int col = std::max(x, 0); col < std::min(x + cx, width); ++col)
            if (size_t(row) * size_t(width) + size_t(col) < lastShot.size() &&
                lastShot[size_t(row) * size_t(width) + size_t(col)] != shown[size_t(row) * size_t(width) + size_t(col)])
              changed = true;
      }
      seen.push_back({GtkFocusName(box), changed});
      shown = lastShot;
    }
    if (next >= keys.size() || input.joinable()) return;
    before = GtkFocusName(box);
    sent = false;
    const std::string command = "timeout 10 xdotool key " + keys[next] + " >/dev/null 2>&1";
    input = std::thread([this, command] {
      (void)std::system(command.c_str());
      sent = true;
    });
    // The last key closes the box: nothing to await here.
    awaiting = next + 1 < keys.size();
    since = std::chrono::steady_clock::now();
  }
  std::vector<uint32_t> shown;
};

TEST_P(DialogKeysOnDisplay, MessageBoxesAreWorkedByTabReturnAndEscape) {
  Start("Dialog Keys", kTitle);
  if (HasFatalFailure() || IsSkipped()) return;
  CMainFrame* frame = app_.GetMainFrame();
  LearnerAtTheWindow();
  ASSERT_TRUE(PageTakesKeys());
  struct BoxCase {
    UINT flags;
    std::vector<std::string> order;  // the buttons in Tab order, from the default one
    int confirmed;                   // Return on the default button
    int cancelled;                   // Escape
  };
  // A box without Cancel answers Escape with its one button or with No.
  const BoxCase cases[] = {
      {MB_OK, {"OK"}, IDOK, IDOK},
      {MB_OKCANCEL, {"OK", "Cancel"}, IDOK, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, IDYES, IDNO},
      {MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, IDYES, IDCANCEL},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.order.size() == 1 ? "OK box" : c.order[1] + " box");
    const size_t n = c.order.size();
    std::vector<std::string> keys;
    if (n > 1) {
      for (size_t i = 0; i < n; ++i) keys.push_back("Tab");
      keys.push_back("shift+Tab");
      keys.push_back("Tab");
    }
    keys.push_back("Return");
    for (const bool escape : {false, true}) {
      GtkBoxKeys box;
      box.title = "Vendule box";
      box.keys = escape ? std::vector<std::string>{"Escape"} : keys;
      const guint source = g_timeout_add(30, &GtkBoxKeys::Tick, &box);
      const int answer = host_->MessageBox(frame->GetSafeHwnd(), u"Go on?", u"Vendule box", c.flags);
      g_source_remove(source);
      if (box.input.joinable()) box.input.join();
      EXPECT_EQ(box.failure, "");
      EXPECT_EQ(answer, escape ? c.cancelled : c.confirmed);
      std::vector<std::string> expected{c.order[0]};
      if (!escape && n > 1) {
        for (size_t i = 1; i <= n; ++i) expected.push_back(c.order[i % n]);
        expected.push_back(c.order[n - 1]);
        expected.push_back(c.order[0]);
      }
      std::vector<std::string> names;
      for (const auto& s : box.seen) names.push_back(s.focus);
      EXPECT_EQ(names, expected);
      for (size_t i = 1; i < box.seen.size(); ++i)
        EXPECT_TRUE(box.seen[i].markShown) << "no focus mark on " << box.seen[i].focus << " after key " << i;
      EXPECT_TRUE(PageTakesKeys()) << (escape ? "after Escape" : "after Return");
    }
  }
}

// The host's other dialogs (their Tab and Return are GTK's own): each
// opens with the keyboard's focus inside, so that Escape, sent wherever the
// display's focus is, cancels it, and the page takes the keys again.
TEST_P(DialogKeysOnDisplay, HostDialogsTakeTheKeysAndGiveThemBack) {
  Start("Dialog Keys", kTitle);
  if (HasFatalFailure() || IsSkipped()) return;
  const HWND main = app_.GetMainFrame()->GetSafeHwnd();
  LearnerAtTheWindow();
  ASSERT_TRUE(PageTakesKeys());
  const struct {
    const char* title;
    std::function<bool()> open;  // whether the dialog answered something
  } cases[] = {
      {"Vendule open",
       [&] {
         WString path;
         return host_->ChooseOpenFile(main, {u"Vendule open", u"Vendule Files (*.qzt)", u"*.qzt", u".qzt"}, &path);
       }},
      {"Print", [&] { return host_->ChoosePrinter(main, host::PrintRequest{}, nullptr) != nullptr; }},
      {"Login",
       [&] {
         host::CredentialRequest request;
         request.server = u"127.0.0.1";
         WString user, password;
         return host_->AskCredentials(main, request, &user, &password);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    GtkBoxKeys box;
    box.title = c.title;
    box.keys = {"Escape"};
    const guint source = g_timeout_add(30, &GtkBoxKeys::Tick, &box);
    EXPECT_FALSE(c.open());
    g_source_remove(source);
    if (box.input.joinable()) box.input.join();
    EXPECT_EQ(box.failure, "");
    ASSERT_EQ(box.seen.size(), 1u);
    EXPECT_NE(box.seen[0].focus, "");
    EXPECT_TRUE(PageTakesKeys());
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, DialogKeysOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
