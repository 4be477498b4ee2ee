// The GTK host's dialogs and keyboard on a real display (Xvfb in the test
// run), driven by real input: every host dialog closed with Escape, with
// the window's close (what a window manager's close button asks for) or
// destroyed under the program answers "closed" without GTK complaining of
// a freed widget, each (the login prompt too) in the program's loop with its
// owner disabled; modifier keys released elsewhere are not stuck, and AltGr
// types characters rather than system keys; the login prompt is filled and
// confirmed by keys alone, bare and under a window manager.
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/WindowDC.h"
#include "support/GtkTestHost.h"

namespace uitest {
namespace {

using gtktest::HaveTool;
using gtktest::PumpUntil;

std::unique_ptr<hostgtk::GtkHost> OpenGtk() { return gtktest::OpenGtkHost(true); }

// A few real seconds for the keyboard tests' input to arrive.
constexpr int kInputSeconds = 10;

// GLib and GTK warnings and criticals (a freed widget shows as "invalid
// (NULL) class pointer" or "GTK_IS_WIDGET failed").
std::atomic<int> g_complaints{0};
void CountComplaints(const gchar* domain, GLogLevelFlags level, const gchar* text, gpointer) {
  if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
    ++g_complaints;
    std::fprintf(stderr, "%s: %s\n", domain ? domain : "", text);
  }
}

// The top-level GTK window with that title, or null.
GtkWindow* GtkWindowTitled(const std::string& title) {
  GtkWindow* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const gchar* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WINDOW(l->data);
  }
  g_list_free(all);
  return found;
}

class Owner : public Ticker {
 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, RGB(240, 240, 240));
  }
};

enum class Close { kEscape, kWindowClose, kDestroyed };

TEST(GtkDialogs, EveryDialogClosedEveryWayAnswersClosed) {
  auto host = OpenGtk();
  if (!host) GTEST_SKIP() << "no display";
  if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  g_log_set_default_handler(CountComplaints, nullptr);
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"dialog owner", WS_POPUP | WS_VISIBLE, RECT{40, 40, 240, 140}, nullptr, 0));
  for (int i = 0; i < 50 && !host->GtkWindowOf(owner.GetSafeHwnd()); ++i) host->ProcessEvents();
  owner.SetTimer(1, 30);

  enum class Dialog { kMessageBox, kFileChooser, kLogin };
  for (Dialog dialog : {Dialog::kMessageBox, Dialog::kFileChooser, Dialog::kLogin}) {
    for (Close way : {Close::kEscape, Close::kWindowClose, Close::kDestroyed}) {
      const std::string caption = dialog == Dialog::kMessageBox    ? "Vendule box"
                                  : dialog == Dialog::kFileChooser ? "Vendule open"
                                                                   : "Login";
      SCOPED_TRACE(caption + " closed by way " + std::to_string(int(way)));
      g_complaints = 0;
      owner.ticks = 0;
      bool enabledInside = true;
      std::thread input;
      std::atomic<bool> sent{false};
      owner.onTick = [&](int tick) {
        GtkWindow* shown = GtkWindowTitled(caption);
        if (tick == 2) enabledInside = owner.IsWindowEnabled();
        if (!shown || tick < 5) return;
        if (way == Close::kEscape && !input.joinable()) {
          input = std::thread([&, caption] {
            (void)std::system(("id=$(timeout 20 xdotool search --sync --onlyvisible --name '^" + caption +
                               "$' | head -n1) && timeout 20 xdotool windowfocus --sync \"$id\" && xdotool key Escape")
                                  .c_str());
            sent = true;
          });
        } else if (way == Close::kWindowClose && tick == 5) {
          gtk_window_close(shown);
        } else if (way == Close::kDestroyed && tick == 5) {
          gtk_widget_destroy(GTK_WIDGET(shown));
        }
        // Never hangs the run: a dialog still open much later is a failure.
        if (tick == 400) gtk_widget_destroy(GTK_WIDGET(shown));
      };
      int ticksAtEnd = 0;
      if (dialog == Dialog::kMessageBox) {
        EXPECT_EQ(host->MessageBox(owner.GetSafeHwnd(), u"Close me", WString::FromUtf8(caption), MB_OKCANCEL),
                  IDCANCEL);
      } else if (dialog == Dialog::kFileChooser) {
        host::OpenFileRequest request{WString::FromUtf8(caption), u"Vendule Files (*.qzt)", u"*.qzt", u".qzt"};
        WString path;
        EXPECT_FALSE(host->ChooseOpenFile(owner.GetSafeHwnd(), request, &path));
      } else {
        host::CredentialRequest request;
        request.server = u"127.0.0.1";
        WString user, password;
        EXPECT_FALSE(host->AskCredentials(owner.GetSafeHwnd(), request, &user, &password));
      }
      ticksAtEnd = owner.ticks;
      if (input.joinable()) input.join();
      // Off the display at once, before the program's loop turns again.
      EXPECT_NE(std::system(("xdotool search --onlyvisible --name '^" + caption + "$' >/dev/null 2>&1").c_str()), 0);
      for (int i = 0; i < 20; ++i) host->ProcessEvents();
      EXPECT_LT(ticksAtEnd, 400);
      EXPECT_GE(ticksAtEnd, 5);
      EXPECT_FALSE(enabledInside);
      EXPECT_TRUE(owner.IsWindowEnabled());
      EXPECT_EQ(g_complaints.load(), 0);
      EXPECT_EQ(GtkWindowTitled(caption), nullptr);
    }
  }
  owner.KillTimer(1);
  owner.DestroyWindow();
  host->ProcessEvents();
  g_log_set_default_handler(g_log_default_handler, nullptr);
}

TEST(GtkDialogs, ModifiersReleasedElsewhereAreNotStuckAndAltGrTypes) {
  auto host = OpenGtk();
  if (!host) GTEST_SKIP() << "no display";
  if (!HaveTool("xdotool") || !HaveTool("setxkbmap")) GTEST_SKIP() << "no xdotool or setxkbmap";
  class Typed : public Owner {
   public:
    std::u16string chars, sysChars;
    std::vector<bool> ctrlAtKey;

   protected:
    void OnKeyDown(UINT key, UINT, UINT) override { ctrlAtKey.push_back(ui::GetKeyState(VK_CONTROL) < 0); }
    void OnChar(UINT ch, UINT, UINT) override { chars += char16_t(ch); }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_SYSCHAR) sysChars += char16_t(wp);
      return Owner::WindowProc(msg, wp, lp);
    }
  } w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"vendule keys test", WS_POPUP | WS_VISIBLE, RECT{100, 300, 300, 400}, nullptr, 0));
  w.SetFocus();
  // Another program's window, which takes the key releases.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "vendule other window");
  gtk_window_move(GTK_WINDOW(other), 700, 300);
  gtk_widget_show_all(other);
  auto run = [&](const std::string& command) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      (void)std::system(command.c_str());
      done = true;
    });
    PumpUntil(
        *host, [&] { return done.load(); }, kInputSeconds);
    t.join();
    PumpUntil(
        *host, [] { return false; }, kInputSeconds);  // let the events arrive
  };
  const std::string ours =
      "timeout 20 xdotool windowfocus --sync $(timeout 20 xdotool search --sync --name 'vendule keys test' | head -n1)";
  const std::string theirs =
      "timeout 20 xdotool windowfocus --sync $(timeout 20 xdotool search --sync --name 'vendule other window' | head "
      "-n1)";
  // Ctrl and Alt go down here and come up while the other window has the
  // keyboard; back here, "a" is a plain character.
  run(ours + " && xdotool keydown ctrl keydown alt && sleep 0.2 && " + theirs +
      " && xdotool keyup alt keyup ctrl && sleep 0.2 && " + ours + " && sleep 0.2 && xdotool key a");
  EXPECT_EQ(w.chars, u"a");
  EXPECT_TRUE(w.sysChars.empty());
  ASSERT_FALSE(w.ctrlAtKey.empty());
  EXPECT_FALSE(w.ctrlAtKey.back());
  EXPECT_GE(ui::GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(ui::GetKeyState(VK_MENU), 0);
  // AltGr+Q on a German keyboard types "@".
  w.chars.clear();
  run("setxkbmap -layout de && sleep 0.3 && " + ours +
      " && xdotool keydown ISO_Level3_Shift key q keyup ISO_Level3_Shift && sleep 0.3; setxkbmap -layout us");
  EXPECT_EQ(w.chars, u"@");
  EXPECT_TRUE(w.sysChars.empty());
  gtk_widget_destroy(other);
  w.DestroyWindow();
  host->ProcessEvents();
}

// The login prompt by keyboard alone: Tab goes from the user name to the
// password, and Enter in either field confirms.
class GtkLogin : public ::testing::TestWithParam<gtktest::Manager> {};

TEST_P(GtkLogin, FilledAndConfirmedByKeys) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  auto host = OpenGtk();
  if (!host) GTEST_SKIP() << "no display";
  Owner owner;
  ASSERT_TRUE(
      owner.CreateEx(0, u"", u"login owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 40, 440, 340}, nullptr, 0));
  ASSERT_TRUE(PumpUntil(*host, [&] { return host->DrawCount(owner.GetSafeHwnd()) > 0; }));
  struct Case {
    const char* keys;  // typed once the prompt shows
    const char* user;
    const char* password;
  };
  const Case cases[] = {
      {"type ada; xdotool key Tab; xdotool type 's3cret'; xdotool key Return", "ada", "s3cret"},
      {"type bob; xdotool key Tab; xdotool type 'pw'; xdotool key shift+Tab; xdotool key Return", "bob", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    owner.ticks = 0;
    std::thread input;
    owner.onTick = [&](int tick) {
      GtkWindow* shown = GtkWindowTitled("Login");
      if (shown && !input.joinable())
        input = std::thread([&] {
          (void)std::system(
              (std::string("id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Login$' | head -n1) && "
                           "timeout 20 xdotool windowfocus --sync \"$id\" && sleep 0.3 && xdotool ") +
               c.keys)
                  .c_str());
        });
      if (shown && tick == 400) gtk_widget_destroy(GTK_WIDGET(shown));  // never hangs the run
    };
    owner.SetTimer(1, 30);
    host::CredentialRequest request;
    request.server = u"127.0.0.1";
    WString user, password;
    EXPECT_TRUE(host->AskCredentials(owner.GetSafeHwnd(), request, &user, &password));
    owner.KillTimer(1);
    if (input.joinable()) input.join();
    EXPECT_EQ(user.ToUtf8(), c.user);
    EXPECT_EQ(password.ToUtf8(), c.password);
    EXPECT_LT(owner.ticks, 400);
  }
  owner.DestroyWindow();
  host->ProcessEvents();
}

INSTANTIATE_TEST_SUITE_P(Managers, GtkLogin, ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
}  // namespace uitest
