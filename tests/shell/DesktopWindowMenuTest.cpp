// The viewer on a real display with the GTK host, bare and under a window
// manager (openbox), driven by real keys (xdotool): the window's own menu
// (About, Bookmarks) opens by F10, Shift+F10 and the Menu key, which the
// window manager leaves to the program, unless a key action of the page
// takes the key; the outro picture stands centred over the frame. Tests
// instantiated as "Managers" start a window manager on the display: they
// run alone (cmake/Tests.cmake).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "model/Plate.h"
#include "platform/sys/TempFolder.h"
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

class DesktopWindowMenu : public ::testing::TestWithParam<Manager> {};

TEST_P(DesktopWindowMenu, OpensByTheKeysTheManagerLeavesUnlessThePageTakesThem) {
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
        (void)std::system(("id=$(xdotool search --sync --name '^Intro$' | head -n1) && "
                           "xdotool windowfocus --sync \"$id\" && sleep 0.3 && xdotool key " + keys)
                              .c_str());
        sent = true;
      });
      gtktest::PumpUntil(*host, [&] { return sent && (!watch.seen.empty() || (done && done())); }, 10);
      input.join();
      gtktest::PumpUntil(*host, [] { return false; }, 1);
      return watch.seen;
    };
    auto on = [](const std::vector<std::string>& labels, const std::string& label) {
      return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    for (const char* keys : {"F10", "shift+F10", "Menu"}) {
      SCOPED_TRACE(keys);
      const std::vector<std::string> menu = press(keys);
      EXPECT_TRUE(on(menu, "About Vendule...")) << menu.size();
      EXPECT_TRUE(on(menu, "Bookmarks")) << menu.size();
    }
    // On the page that takes F10 the key is the title's; the Menu key still
    // opens the menu there.
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), 0, 0, 1);
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] { return g_pMainView->GetCurrentPage()->GetId() == 20; }));
    EXPECT_TRUE(press("F10", [&] { return g_pMainView->GetCurrentPage()->GetId() == 12; }).empty());
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 12);
    g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(20)), 0, 0, 1);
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

TEST_P(DesktopWindowMenu, TheOutroStandsCentredOverTheFrame) {
  gtktest::WindowManager wm(GetParam());
  if (!wm.Ready()) GTEST_SKIP() << "the display cannot run as asked";
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("convert")) GTEST_SKIP() << "no ImageMagick";
  TempFolder folder("VenduleOutro-");
  setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
  ASSERT_EQ(std::system(("convert -size 120x80 xc:#20A040 -type TrueColor BMP3:" + folder.GetPath() + "/outro.bmp")
                            .c_str()),
            0);
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml.replace(xml.find("<width>300</width>"), 18, "<width>500</width>");
  xml.replace(xml.find("<height>200</height>"), 20, "<height>400</height>");
  std::ofstream(folder.GetPath() + "/course.qzt") << xml;
  {
    CApp app;
    app.m_programPath = folder.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({folder.GetPath() + "/course.qzt"}));
    CMainFrame* frame = app.GetMainFrame();
    GdkRectangle shown{};
    ASSERT_TRUE(gtktest::PumpUntil(*host, [&] {
      shown = FrameOnDisplay(*host, frame->GetSafeHwnd());
      return host->DrawCount(frame->GetSafeHwnd()) > 0 && shown.width > 0;
    }));
    gtktest::PumpUntil(*host, [] { return false; }, 1);
    shown = FrameOnDisplay(*host, frame->GetSafeHwnd());
    frame->PostMessage(WM_CLOSE);
    GdkRectangle outro{};
    EXPECT_TRUE(gtktest::PumpUntil(*host, [&] {
      CSplashDlg* picture = frame->GetPictureDlg();
      outro = picture ? FrameOnDisplay(*host, picture->GetSafeHwnd()) : GdkRectangle{};
      return outro.width > 0;
    }));
    EXPECT_EQ(outro.width, 120);
    EXPECT_NEAR(outro.x + outro.width / 2, shown.x + shown.width / 2, 8);
    EXPECT_NEAR(outro.y + outro.height / 2, shown.y + shown.height / 2, 8);
    gtktest::PumpUntil(*host, [&] { return !frame->IsWindow(); }, 10);
    app.ExitInstance();
    host->ProcessEvents();
  }
  unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Managers, DesktopWindowMenu, ::testing::Values(Manager::kNone, Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
