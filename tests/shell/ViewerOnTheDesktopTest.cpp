// The viewer on a real display with the GTK host, bare and under a window
// manager (openbox), driven by real keys (xdotool): the window's own menu
// (About, Bookmarks) opens by F10, Shift+F10 and the Menu key, which the
// window manager leaves to the program (with no GTK warning), unless a key
// action of the page takes the key; the outro picture stands centred over the frame; the
// drop-downs of a page (a form's, the contents') take a click and a press,
// drag and release on an entry. Tests
// instantiated as "Managers" start a window manager on the display: they
// run alone (cmake/Tests.cmake).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../net/LoopbackServer.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageLoop.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/SplashDlg.h"
#include "support/GtkTestHost.h"

namespace {

using gtktest::Manager;

// The labels of the popup menu that shows now; empty when none does.
std::vector<std::string> ShownMenu() {
  std::vector<std::string> labels;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWidget* top = GTK_WIDGET(l->data);
    GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
    if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(top)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* i = items; i; i = i->next)
      if (const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(i->data))) labels.push_back(label);
    g_list_free(items);
  }
  g_list_free(all);
  return labels;
}

// What the learner saw of menus while a key was handled.
struct MenuWatch {
  hostgtk::GtkHost* host = nullptr;
  std::vector<std::string> seen;
  guint source = 0;

  void Start() {
    // Runs inside the menu's own loop too: looks, then closes the menu.
    source = g_timeout_add(
        50,
        [](gpointer p) -> gboolean {
          auto* self = static_cast<MenuWatch*>(p);
          std::vector<std::string> labels = ShownMenu();
          if (!labels.empty() && self->seen.empty()) {
            self->seen = labels;
            self->host->RespondToMenu(0);
          }
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~MenuWatch() {
    if (source) g_source_remove(source);
  }
};

class ViewerOnTheDesktop : public ::testing::TestWithParam<Manager> {};

TEST_P(ViewerOnTheDesktop, TheWindowMenuOpensByTheKeysTheManagerLeavesUnlessThePageTakesThem) {
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleWindowMenu-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  // The second page takes F10 for itself: back to the first page.
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "key=\"left\"";
  xml.replace(xml.find(key), key.size(), "key=\"f10\"");
  std::ofstream(folder.GetPath() + "/course.qzt") << xml;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return host->DrawCount(frame->GetSafeHwnd()) > 0; }));
    // Presses `keys` and waits for a menu, or for `done`, then a second.
    auto press = [&](const std::string& keys, const std::function<bool()>& done = {}) {
      MenuWatch watch;
      watch.host = host.get();
      watch.Start();
      std::atomic<bool> sent{false};
      std::thread input([&] {
        (void)std::system(("id=$(timeout 20 xdotool search --sync --name '^Intro$' | head -n1) && "
                           "timeout 20 xdotool windowfocus --sync \"$id\" && sleep 0.3 && xdotool key " +
                           keys)
                              .c_str());
        sent = true;
      });
      gtktest::PumpUntil(
          *host, [&] { return sent && (!watch.seen.empty() || (done && done())); }, 10);
      input.join();
      gtktest::PumpUntil(
          *host, [] { return false; }, 1);
      return watch.seen;
    };
    auto on = [](const std::vector<std::string>& labels, const std::string& label) {
      return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    // What the program writes on standard error meanwhile.
    const std::string errors = folder.GetPath() + "/stderr";
    fflush(stderr);
    const int savedError = dup(2), errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errorFile, 0);
    dup2(errorFile, 2);
    for (const char* keys : {"F10", "shift+F10", "Menu"}) {
      SCOPED_TRACE(keys);
      const std::vector<std::string> menu = press(keys);
      EXPECT_TRUE(on(menu, "About Vendule...")) << menu.size();
      EXPECT_TRUE(on(menu, "Bookmarks")) << menu.size();
    }
    fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    close(errorFile);
    std::ifstream written(errors);
    const std::string said((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said.find("no trigger event"), std::string::npos) << said;
    // On the page that takes F10 the key is the title's; the Menu key still
    // opens the menu there.
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), {.pushHistory = true});
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return g_pMainView->GetCurrentPage()->GetId() == 20; }));
    EXPECT_TRUE(press("F10", [&] { return g_pMainView->GetCurrentPage()->GetId() == 12; }).empty());
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 12);
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), {.pushHistory = true});
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return g_pMainView->GetCurrentPage()->GetId() == 20; }));
    EXPECT_TRUE(on(press("Menu"), "About Vendule..."));
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 20);
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

// A window's place on the display with the window manager's frame around
// it; empty when it does not show.
GdkRectangle FrameOnDisplay(hostgtk::GtkHost& host, HWND h) {
  GdkRectangle r{0, 0, 0, 0};
  auto* gw = static_cast<GtkWidget*>(host.GtkWindowOf(h));
  if (gw && gtk_widget_get_mapped(gw)) gdk_window_get_frame_extents(gtk_widget_get_window(gw), &r);
  return r;
}

// The About picture, opened from the window's menu while the frame waits
// for it, closes by Return and by Escape as by a click. Where a key did not
// close it, a click does, so that the test goes on.
TEST_P(ViewerOnTheDesktop, TheAboutPictureClosesByReturnAndEscape) {
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleAbout-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({std::string(VENDULE_FIXTURES) + "/shell/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return host->DrawCount(frame->GetSafeHwnd()) > 0; }));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    for (const char* key : {"Return", "Escape"}) {
      SCOPED_TRACE(key);
      const std::string result = folder.GetPath() + "/" + key;
      // The picture is the one window of its size (the About picture's).
      const std::string shown =
          "xdotool search --onlyvisible --name '.*' 2>/dev/null | while read w; do "
          "xdotool getwindowgeometry \"$w\" | grep -q 'Geometry: 360x220' && echo \"$w\" 2>/dev/null; "
          "done | head -n1";
      std::atomic<bool> done{false};
      std::thread input([&] {
        (void)std::system(("for i in $(seq 100); do w=$(" + shown + "); [ -n \"$w\" ] && break; sleep 0.1; done; " +
                           "sleep 0.3; xdotool key " + key + "; sleep 1; w=$(" + shown + "); if [ -z \"$w\" ]; then " +
                           "echo closed > '" + result + "'; else echo open > '" + result +
                           "'; xdotool mousemove --window \"$w\" 10 10 click 1; fi")
                              .c_str());
        done = true;
      });
      frame->PostMessage(WM_COMMAND, CMainFrame::kAboutCommand, 0);
      gtktest::PumpUntil(
          *host, [&] { return done.load(); }, 30);
      input.join();
      std::ifstream in(result);
      std::string said;
      in >> said;
      EXPECT_EQ(said, "closed");
    }
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

TEST_P(ViewerOnTheDesktop, TheOutroStandsCentredOverTheFrame) {
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
  TempFolder folder("VenduleOutro-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  ASSERT_EQ(
      std::system(("convert -size 120x80 xc:#20A040 -type TrueColor BMP3:" + folder.GetPath() + "/outro.bmp").c_str()),
      0);
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({std::string(VENDULE_FIXTURES) + "/shell/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    GdkRectangle shown{};
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] {
      shown = FrameOnDisplay(*host, frame->GetSafeHwnd());
      return host->DrawCount(frame->GetSafeHwnd()) > 0 && shown.width > 0;
    }));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    shown = FrameOnDisplay(*host, frame->GetSafeHwnd());
    frame->PostMessage(WM_CLOSE);
    // Its place once the window manager has taken it (before, the display
    // reports where the unframed window was made): the same for a while.
    GdkRectangle outro{}, last{};
    int same = 0;
    EXPECT_TRUE(gtktest::PumpUntil(*host, [&] {
      CSplashDlg* picture = frame->GetPictureDlg();
      outro = picture ? FrameOnDisplay(*host, picture->GetSafeHwnd()) : GdkRectangle{};
      same = outro.width == 120 && outro.x == last.x && outro.y == last.y ? same + 1 : 0;
      last = outro;
      return same >= 20;
    }));
    EXPECT_EQ(outro.width, 120);
    const int outroX = outro.x + outro.width / 2, outroY = outro.y + outro.height / 2;
    const int windowX = shown.x + shown.width / 2, windowY = shown.y + shown.height / 2;
    EXPECT_NEAR(outroX, windowX, 8);
    EXPECT_NEAR(outroY, windowY, 8);
    gtktest::PumpUntil(
        *host, [&] { return !frame->IsWindow(); }, 10);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

// A page with a form's drop-down over a button that leads away, and the
// chapter's contents as a drop-down.
constexpr const char* kDropDownTitle = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>100</currentid></titledata>
  <variabledata><variable id="61"><name>Colour</name><initialvalue>Red</initialvalue></variable></variabledata>
  <objectdata>
    <title id="10">
      <name>Drop Course</name>
      <chapter id="11" parent="10">
        <name>Chapter</name>
        <page id="12" parent="11">
          <name>One</name>
          <width>400</width><height>300</height><bgcolor>FFFFFF</bgcolor>
          <button id="30" parent="12">
            <name>Under</name>
            <possize><point><x>20</x><y>44</y></point><size><cx>150</cx><cy>150</cy></size></possize>
            <actionitem actiontaken="goto" target="nextpage"/>
          </button>
          <form id="20" parent="12">
            <name>Form</name>
            <droplist id="24" parent="20" formvar="61">
              <name>Colour</name>
              <possize><point><x>20</x><y>20</y></point><size><cx>150</cx><cy>22</cy></size></possize>
              <listitem selected="true"><itemtext>Red</itemtext></listitem>
              <listitem><itemtext>Green</itemtext></listitem>
              <listitem><itemtext>Blue</itemtext></listitem>
              <listitem><itemtext>Black</itemtext></listitem>
            </droplist>
          </form>
          <toc id="40" parent="12" scope="chapter" appearance="dropdownlist" showpages="true">
            <possize><point><x>220</x><y>20</y></point><size><cx>150</cx><cy>22</cy></size></possize>
          </toc>
        </page>
        <page id="13" parent="11"><name>Two</name><width>400</width><height>300</height></page>
        <page id="14" parent="11"><name>Three</name><width>400</width><height>300</height></page>
      </chapter>
    </title>
  </objectdata>
</venduletitle>
)";

// The drop-down windows under `w`, from the left.
void FindDropDowns(ui::Window* w, std::vector<ui::ComboBox*>* out) {
  for (ui::Window* child : w->GetChildren()) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(child)) out->push_back(combo);
    FindDropDowns(child, out);
  }
}

TEST_P(ViewerOnTheDesktop, DropDownsOnAPageAreChosenByTheMouse) {
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleDropDowns-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  std::ofstream(folder.GetPath() + "/drop.qzt") << kDropDownTitle;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/drop.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return host->DrawCount(frame->GetSafeHwnd()) > 0; }));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    std::vector<ui::ComboBox*> drops;
    FindDropDowns(frame, &drops);
    ASSERT_EQ(drops.size(), 2u);
    std::sort(drops.begin(), drops.end(), [](ui::ComboBox* a, ui::ComboBox* b) {
      RECT ra, rb;
      a->GetWindowRect(&ra);
      b->GetWindowRect(&rb);
      return ra.left < rb.left;
    });
    // Points of the frame as xdotool names them: in the window the display
    // shows.
    const POINT shown = gtktest::DisplayOrigin(*host, frame->GetSafeHwnd());
    struct Spot {
      ui::ComboBox* combo;
      RECT field;  // screen, as the window system has it
      int row;
    };
    auto spot = [&](ui::ComboBox* c) {
      Spot s{c, {}, int(c->SendMessage(CB_GETITEMHEIGHT, 0))};
      c->GetWindowRect(&s.field);
      return s;
    };
    auto at = [&](int x, int y) {
      return "mousemove --window \"$id\" " + std::to_string(x - shown.x) + " " + std::to_string(y - shown.y);
    };
    auto fieldAt = [&](const Spot& s) { return at(s.field.left + 40, (s.field.top + s.field.bottom) / 2); };
    auto rowAt = [&](const Spot& s, int i) {
      return at(s.field.left + 40, s.field.bottom + 1 + s.row * i + s.row / 2);
    };
    auto run = [&](const std::string& input, const std::function<bool()>& done) {
      std::atomic<bool> sent{false};
      std::thread t([&] {
        (void)std::system(
            ("id=$(timeout 20 xdotool search --sync --name '^Drop Course$' | head -n1) && xdotool " + input).c_str());
        sent = true;
      });
      gtktest::PumpUntil(
          *host, [&] { return sent && done(); }, 15);
      t.join();
      gtktest::PumpUntil(
          *host, [] { return false; }, 1);
    };
    CVariable* colour = app.g_TitleData.FindVariableByName(u"Colour");
    ASSERT_NE(colour, nullptr);
    const Spot form = spot(drops[0]), contents = spot(drops[1]);
    // A click on the field, then on an entry; the button under the list
    // gets nothing.
    run(fieldAt(form) + " click 1 sleep 0.5 " + rowAt(form, 2) + " sleep 0.3 click 1",
        [&] { return colour->GetValue() == u"Blue"; });
    // (A click that fell through led to the next page, which the
    // drop-downs did not outlive.)
    ASSERT_EQ(g_pMainView->GetCurrentPage()->GetId(), 12);
    EXPECT_EQ(colour->GetValue().ToUtf8(), "Blue");
    EXPECT_FALSE(form.combo->IsDropped());
    // Press on the field, drag to an entry, release.
    run(fieldAt(form) + " mousedown 1 sleep 0.5 " + rowAt(form, 3) + " sleep 0.3 mouseup 1",
        [&] { return colour->GetValue() == u"Black"; });
    ASSERT_EQ(g_pMainView->GetCurrentPage()->GetId(), 12);
    EXPECT_EQ(colour->GetValue().ToUtf8(), "Black");
    // The contents: the last page, chosen by a click.
    const int three = int(contents.combo->SendMessage(CB_GETCOUNT)) - 1;
    run(fieldAt(contents) + " click 1 sleep 0.5 " + rowAt(contents, three) + " sleep 0.3 click 1",
        [&] { return g_pMainView->GetCurrentPage()->GetId() == 14; });
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 14);
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

// Closing the window (Alt+F4: the window manager's close under one, the
// program's own key without) while a submission waits for a server that
// never answers: the close is honoured at once rather than after the
// request's time-out, the results stay stored for the sender, and the server
// got the request once.
TEST_P(ViewerOnTheDesktop, ClosingDuringASubmissionEndsItAndKeepsTheResults) {
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleCloseSubmit-");
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    if (const char* value = getenv(name)) saved.emplace_back(name, value);
    setenv(name, (folder.GetPath() + "/" + name).c_str(), 1);
  }
  loopback::Server::Options silentOptions;
  silentOptions.hangAt = 1;  // takes the request, never answers
  std::filesystem::create_directories(folder.GetPath() + "/server");
  loopback::Server silent(folder.GetPath() + "/server", silentOptions);
  ASSERT_TRUE(silent.Start());
  // F5 on the first page submits the variables to it.
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string button = "<button id=\"13\"";
  xml.replace(xml.find(button), 0,
              "<action id=\"14\" parent=\"12\" on=\"keystroke\" key=\"f5\"><actionitem actiontaken=\"submit\">"
              "<targetstring>" +
                  silent.Base() + "/results</targetstring></actionitem></action>\n        ");
  std::ofstream(folder.GetPath() + "/course.qzt") << xml;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return host->DrawCount(frame->GetSafeHwnd()) > 0; }));
    // The keys come from another thread: the submission holds this one in
    // its wait until it ends.
    std::atomic<bool> closeSent{false};
    std::chrono::steady_clock::time_point asked;
    std::thread input([&] {
      const std::string focus =
          "id=$(timeout 20 xdotool search --sync --name '^Intro$' | head -n1) && timeout 20 xdotool windowfocus --sync "
          "\"$id\" && sleep 0.3 "
          "&& ";
      (void)std::system((focus + "xdotool key F5").c_str());
      // Once the server holds the request, the learner closes the window.
      for (int i = 0; i < 2000 && silent.Log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      asked = std::chrono::steady_clock::now();
      (void)std::system("xdotool key alt+F4");
      closeSent = true;
    });
    EXPECT_TRUE(gtktest::PumpUntil(
        *host, [&] { return closeSent && !frame->IsWindow(); }, 40));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    input.join();
    EXPECT_EQ(silent.Log().size(), 1u);
    EXPECT_LT(took, 10.0) << "the close waited for the request";
    app.ExitInstance();
    host->ProcessEvents();
  }
  EXPECT_TRUE(
      std::filesystem::exists(folder.GetPath() + "/XDG_DATA_HOME/Ostrabyte/Vendule/results/Intro_Variables.qzr"));
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Managers, ViewerOnTheDesktop, ::testing::Values(Manager::kNone, Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
