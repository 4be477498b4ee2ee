/*
 * Holds menus as lists of items that may point to submenus, and shows them by handing the host a
 * copied tree and posting the chosen id to the window. System menus live in one map keyed by
 * window handle, are built on first request and stay there until DestroySystemMenu. Lookup by
 * command descends into submenus, while lookup by position stays within the one menu.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"

namespace ui {

namespace {

// System menus by window.
std::map<HWND, std::unique_ptr<Menu>>& SystemMenus() {
  // Created on the first call and shared by the functions below; it owns the menus.
  static std::map<HWND, std::unique_ptr<Menu>> menus;
  return menus;
}

}  // namespace

bool Menu::AppendMenu(UINT flags, UINT id, const WString& text, Menu* popup) {
  if ((flags & MF_POPUP) && !popup) return false;
  Item item;
  item.flags = flags;
  // Separators and submenus store id 0, so they carry no command of their own.
  item.id = (flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : id;
  item.text = (flags & MF_SEPARATOR) ? WString() : text;
  item.popup = (flags & MF_POPUP) ? popup : nullptr;
  items_.push_back(std::move(item));
  return true;
}

// By command the search is depth first, and a submenu entry itself does not match. The pointer
// refers into the vector, so it holds only until items are added or removed.
Menu::Item* Menu::Find(UINT position, UINT flags) {
  if (flags & MF_BYPOSITION) return position < items_.size() ? &items_[position] : nullptr;
  for (Item& item : items_) {
    if (item.popup) {
      if (Item* inner = item.popup->Find(position, flags)) return inner;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == position) {
      return &item;
    }
  }
  return nullptr;
}

bool Menu::RemoveMenu(UINT position, UINT flags) {
  if (flags & MF_BYPOSITION) {
    if (position >= items_.size()) return false;
    items_.erase(items_.begin() + position);
    return true;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    if (item.popup && item.popup->RemoveMenu(position, flags)) return true;
    if (!item.popup && !(item.flags & MF_SEPARATOR) && item.id == position) {
      // Returns straight after erasing, since the later items have shifted. Removing a submenu
      // entry by position does not free the submenu, which is not owned.
      items_.erase(items_.begin() + i);
      return true;
    }
  }
  return false;
}

int Menu::EnableMenuItem(UINT position, UINT flags) {
  Item* item = Find(position, flags);
  if (!item) return -1;
  const int old = int(item->flags & (MF_GRAYED | MF_DISABLED));
  // Replaces both state bits together, so passing MF_ENABLED, which is 0, clears them.
  // MF_BYPOSITION is masked out and does not end up in the item.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT Menu::GetMenuItemID(int position) const {
  if (position < 0 || position >= int(items_.size()) || items_[position].popup) return UINT(-1);
  return items_[position].id;
}

// Builds a separate copy, submenus included, by recursion.
std::vector<host::MenuItem> Menu::ToHost() const {
  std::vector<host::MenuItem> out;
  for (const Item& item : items_) {
    host::MenuItem m;
    m.text = item.text;
    m.id = item.id;
    m.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    m.checked = (item.flags & MF_CHECKED) != 0;
    m.separator = (item.flags & MF_SEPARATOR) != 0;
    if (item.popup) m.children = item.popup->ToHost();
    out.push_back(std::move(m));
  }
  return out;
}

Menu* GetSystemMenu(Window* window, bool revert) {
  if (!window || !window->IsWindow() || !(window->GetStyle() & WS_SYSMENU)) return nullptr;
  auto& menus = SystemMenus();
  std::unique_ptr<Menu>& menu = menus[window->GetSafeHwnd()];
  if (menu && !revert) return menu.get();
  // With `revert` this frees the earlier menu, so pointers from previous calls become invalid. The
  // window's styles are read only here; later style changes show after a revert.
  menu = std::make_unique<Menu>();
  const DWORD style = window->GetStyle();
  const bool sizable = (style & WS_THICKFRAME) != 0;
  menu->AppendMenu(MF_STRING | MF_GRAYED, SC_RESTORE, u"&Restore");
  menu->AppendMenu(MF_STRING, SC_MOVE, u"&Move");
  menu->AppendMenu(MF_STRING | (sizable ? 0 : MF_GRAYED), SC_SIZE, u"&Size");
  menu->AppendMenu(MF_STRING | ((style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE, u"Mi&nimize");
  menu->AppendMenu(MF_STRING | ((style & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED), SC_MAXIMIZE, u"Ma&ximize");
  menu->AppendMenu(MF_SEPARATOR, 0, WString());
  menu->AppendMenu(MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
  return menu.get();
}

void DestroySystemMenu(Window* window) {
  if (window) SystemMenus().erase(window->GetSafeHwnd());
}

UINT TrackPopupMenu(const Menu& menu, POINT screen, Window* owner) {
  const UINT id = host::Current() ? host::Current()->TrackPopupMenu(HandleOf(owner), menu.ToHost(), screen) : 0;
  // Posted rather than sent, so the owner handles the command from its queue after this call. An
  // id of 0 means no choice or no host, and posts nothing.
  if (id && owner) owner->PostMessage(WM_COMMAND, id, 0);
  return id;
}

UINT ShowSystemMenu(Window* window) {
  Menu* menu = GetSystemMenu(window);
  if (!menu) return 0;
  RECT r{};
  window->GetWindowRect(&r);
  const UINT id =
      host::Current() ? host::Current()->TrackPopupMenu(HandleOf(window), menu->ToHost(), POINT{r.left, r.top}) : 0;
  if (id) window->PostMessage(WM_SYSCOMMAND, id, 0);
  return id;
}

bool IsWindowMenuKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if (msg.wParam != VK_F10 && msg.wParam != VK_APPS) return false;
  // GetKeyState is negative while a key is down, so both tests require the key to be up.
  return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

}  // namespace ui
