// Menus: popup menus of command items, separators and submenus, a window's
// system menu, and showing a menu through the host (the chosen command
// comes back as WM_COMMAND, or WM_SYSCOMMAND for the system menu).
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Host.h"
#include "platform/ui/Window.h"

namespace ui {

constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_ENABLED = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_POPUP = 0x10;
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_BYPOSITION = 0x400;
constexpr UINT MF_SEPARATOR = 0x800;

// System-menu commands of the standard items.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;

class Menu {
 public:
  struct Item {
    UINT flags = MF_STRING;
    UINT id = 0;
    WString text;
    Menu* popup = nullptr;  // not owned
  };

  // Appends an item; with MF_POPUP `popup` is the submenu (not owned: the
  // caller keeps it alive as long as this menu shows it).
  bool AppendMenu(UINT flags, UINT id, const WString& text, Menu* popup = nullptr);
  // Removes one item (MF_BYCOMMAND: the first with that id, searched in
  // submenus too; MF_BYPOSITION: at that index).
  bool RemoveMenu(UINT position, UINT flags);
  void RemoveAll() { items_.clear(); }
  // Sets MF_GRAYED / MF_DISABLED of an item; answers its previous state, or
  // -1 when there is no such item.
  int EnableMenuItem(UINT position, UINT flags);
  int GetMenuItemCount() const { return int(items_.size()); }
  // The item's command id; 0 for a separator, -1 for a submenu or a position
  // outside the menu.
  UINT GetMenuItemID(int position) const;
  const std::vector<Item>& Items() const { return items_; }

  // What the host shows.
  std::vector<host::MenuItem> ToHost() const;

 private:
  Item* Find(UINT position, UINT flags);
  std::vector<Item> items_;
};

// The window's own system menu, made with the standard items (Restore, Move,
// Size, Minimize, Maximize, a separator and Close, as its styles allow) at
// the first call; `revert` drops changes and makes it afresh. Null for a
// window without WS_SYSMENU.
Menu* GetSystemMenu(Window* window, bool revert = false);
// Frees the window's system menu (when it is destroyed).
void DestroySystemMenu(Window* window);

// Shows `menu` at `screen` for `owner`; the chosen command is posted to the
// owner (WM_COMMAND) and answered; 0 when nothing was chosen.
UINT TrackPopupMenu(const Menu& menu, POINT screen, Window* owner);
// Shows the window's system menu below its top left corner; the chosen
// command is posted as WM_SYSCOMMAND.
UINT ShowSystemMenu(Window* window);
// Whether `msg` presses a key that opens a window's own menu besides
// Alt+Space, which desktops keep for their window manager: F10, Shift+F10
// or the Menu key, with Ctrl and Alt up.
bool IsWindowMenuKey(const MSG& msg);

}  // namespace ui
