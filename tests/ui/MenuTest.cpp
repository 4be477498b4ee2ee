// Menus: items, submenus and enabling; a window's system menu with the
// standard items its styles allow; Alt+Space shows it and the chosen command
// arrives as WM_SYSCOMMAND; a popup's command as WM_COMMAND.
#include "UiTestSupport.h"
#include "platform/ui/Menu.h"

namespace uitest {
namespace {

class MenuTest : public UiTest {};

TEST_F(MenuTest, ItemsSubmenusAndEnabling) {
  ui::Menu popup, menu;
  popup.AppendMenu(ui::MF_STRING, 2000, u"Add");
  menu.AppendMenu(ui::MF_STRING, 57664, u"About");
  menu.AppendMenu(ui::MF_SEPARATOR, 5, u"ignored");
  menu.AppendMenu(ui::MF_POPUP, 0, u"Marks", &popup);
  EXPECT_FALSE(menu.AppendMenu(ui::MF_POPUP, 0, u"none", nullptr));
  ASSERT_EQ(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.GetMenuItemID(0), 57664u);
  EXPECT_EQ(menu.GetMenuItemID(1), 0u);
  EXPECT_EQ(menu.GetMenuItemID(2), UINT(-1));
  EXPECT_EQ(menu.GetMenuItemID(9), UINT(-1));
  // By command reaches into submenus.
  EXPECT_EQ(menu.EnableMenuItem(2000, ui::MF_GRAYED), int(ui::MF_ENABLED));
  EXPECT_EQ(menu.EnableMenuItem(2000, ui::MF_ENABLED), int(ui::MF_GRAYED));
  EXPECT_EQ(menu.EnableMenuItem(4242, ui::MF_GRAYED), -1);
  const std::vector<host::MenuItem> shown = menu.ToHost();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[1].separator);
  ASSERT_EQ(shown[2].children.size(), 1u);
  EXPECT_EQ(shown[2].children[0].id, 2000u);
  EXPECT_TRUE(menu.RemoveMenu(2000, ui::MF_BYCOMMAND));
  EXPECT_EQ(popup.GetMenuItemCount(), 0);
  EXPECT_TRUE(menu.RemoveMenu(0, ui::MF_BYPOSITION));
  EXPECT_FALSE(menu.RemoveMenu(7, ui::MF_BYPOSITION));
  EXPECT_EQ(menu.GetMenuItemCount(), 2);
}

TEST_F(MenuTest, AltSpaceShowsTheSystemMenuAndOnlyEnabledCommandsArrive) {
  LogWindow w(&log, "w");
  const DWORD style = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
  ASSERT_TRUE(w.CreateEx(0, u"", u"frame", style | WS_VISIBLE, Rc(10, 10, 300, 200), nullptr, 0));
  std::vector<UINT> commands;
  w.handler = [&](UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
    if (msg != WM_SYSCOMMAND || (wp & 0xFFF0) == SC_KEYMENU) return false;
    commands.push_back(UINT(wp));
    *r = 0;
    return true;
  };
  ui::Menu* menu = ui::GetSystemMenu(&w);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ui::GetSystemMenu(&w), menu);
  const int standard = menu->GetMenuItemCount();
  menu->AppendMenu(ui::MF_STRING, 57664, u"About");
  w.SetFocus();
  struct Case {
    UINT choose;
    UINT arrives;  // 0: nothing
  };
  // Maximize is greyed for a frame without a maximize box.
  for (const Case c : {Case{57664, 57664}, Case{SC_MAXIMIZE, 0}, Case{SC_CLOSE + 1, 0}}) {
    commands.clear();
    host.QueueMenuChoice(c.choose);
    host.KeyDown(VK_MENU);
    host.PressKey(VK_SPACE);
    host.KeyUp(VK_MENU);
    host.RunUntilIdle();
    if (c.arrives) {
      EXPECT_EQ(commands, std::vector<UINT>{c.arrives});
    } else EXPECT_TRUE(commands.empty());
  }
  const auto shown = host.MenusShown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(int(shown[0].size()), standard + 1);
  // Reverting drops the added item.
  EXPECT_EQ(ui::GetSystemMenu(&w, true)->GetMenuItemCount(), standard);
  // A popup's command goes to its owner as WM_COMMAND.
  ui::Menu popup;
  popup.AppendMenu(ui::MF_STRING, 77, u"Go");
  host.QueueMenuChoice(77);
  EXPECT_EQ(ui::TrackPopupMenu(popup, POINT{20, 20}, &w), 77u);
  log.clear();
  host.RunUntilIdle();
  EXPECT_NE(std::find(log.begin(), log.end(), "w:command"), log.end());
}

}  // namespace
}  // namespace uitest
