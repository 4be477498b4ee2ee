// Popup menus of the GTK host: a GtkMenu built from the items, popped up at
// a point of the owner's window and run inside the program's own loop until
// an item is chosen or the menu goes away.
#include <gtk/gtk.h>

#include "platform/hostgtk/GtkHost.h"
#include "platform/hostgtk/GtkInputEvent.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace hostgtk {

namespace {

struct MenuRun {
  UINT chosen = 0;
  bool done = false;
};

// The menu that is open now (UI thread only).
GtkWidget* g_openMenu = nullptr;
MenuRun* g_openRun = nullptr;

// GTK takes "_" as the mnemonic mark where the items use "&"; a tab starts
// the shortcut text, which GTK does not show in the label.
std::string Label(const WString& text) {
  std::string out;
  const std::string utf8 = text.ToUtf8();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\t') break;
    if (c == '_') out += "__";
    else if (c == '&' && i + 1 < utf8.size() && utf8[i + 1] == '&') out += '&', ++i;
    else if (c == '&') out += '_';
    else out += c;
  }
  return out;
}

// A press on the menu is the learner's first click of what may be a
// double-click: the window system hears of it, so that a second press,
// landing on the program's window once the menu has closed, is not a
// click there.
gboolean OnMenuPress(GtkWidget* menu, GdkEventButton* e, gpointer) {
  const int button = e->button == 1 ? 0 : e->button == 3 ? 1 : e->button == 2 ? 2 : -1;
  GdkWindow* shown = gtk_widget_get_window(gtk_widget_get_toplevel(menu));
  if (e->type != GDK_BUTTON_PRESS || button < 0 || !shown) return FALSE;
  int x = 0, y = 0;
  gdk_window_get_origin(shown, &x, &y);
  const POINT at{int(e->x_root), int(e->y_root)};
  if (at.x >= x && at.y >= y && at.x < x + gdk_window_get_width(shown) && at.y < y + gdk_window_get_height(shown))
    ui::input::PressTakenByHost(button, at);
  return FALSE;
}

GtkWidget* Build(const std::vector<host::MenuItem>& items, MenuRun* run) {
  GtkWidget* menu = gtk_menu_new();
  g_signal_connect(menu, "button-press-event", G_CALLBACK(OnMenuPress), nullptr);
  for (const host::MenuItem& item : items) {
    GtkWidget* widget = nullptr;
    if (item.separator) {
      widget = gtk_separator_menu_item_new();
    } else if (item.checked) {
      widget = gtk_check_menu_item_new_with_mnemonic(Label(item.text).c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    } else {
      widget = gtk_menu_item_new_with_mnemonic(Label(item.text).c_str());
    }
    gtk_widget_set_sensitive(widget, item.enabled);
    if (!item.children.empty()) {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), Build(item.children, run));
    } else if (!item.separator && item.id) {
      g_object_set_data(G_OBJECT(widget), "vendule-id", GUINT_TO_POINTER(item.id));
      g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer p) {
                         static_cast<MenuRun*>(p)->chosen =
                             GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(w), "vendule-id"));
                       }),
                       run);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

}  // namespace

UINT GtkHost::TrackPopupMenu(HWND owner, const std::vector<host::MenuItem>& items, POINT screen) {
  if (!ui::IsUiThread() || g_openMenu || items.empty()) return 0;
  ui::Window* w = ui::Window::FromHandle(owner);
  auto* window = w ? static_cast<GtkWidget*>(GtkWindowOf(w->GetTopLevel()->GetSafeHwnd())) : nullptr;
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdk) return 0;
  MenuRun run;
  GtkWidget* menu = Build(items, &run);
  g_signal_connect(menu, "deactivate",
                   G_CALLBACK(+[](GtkMenuShell*, gpointer p) { static_cast<MenuRun*>(p)->done = true; }), &run);
  gtk_widget_show_all(menu);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gdk, &ox, &oy);
  const GdkRectangle at{screen.x - ox, screen.y - oy, 1, 1};
  g_openMenu = menu;
  g_openRun = &run;
  // Opened in answer to the last press (a key or a click), already handled.
  gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, LastInputEvent());
  // The chosen item's "activate" comes after "deactivate": let GTK run once
  // more so that it arrives.
  ui::RunHostModal(owner, [&] { return run.done; });
  ProcessEvents();
  g_openMenu = nullptr;
  g_openRun = nullptr;
  g_signal_handlers_disconnect_by_data(menu, &run);
  gtk_widget_destroy(menu);
  return run.chosen;
}

bool GtkHost::RespondToMenu(UINT id) {
  if (!g_openMenu || !g_openRun) return false;
  g_openRun->chosen = id;
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(g_openMenu));
  g_openRun->done = true;
  return true;
}

}  // namespace hostgtk
