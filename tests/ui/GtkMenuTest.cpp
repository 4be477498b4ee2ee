// The GTK host's popup menu on a real display (Xvfb in the test run), driven
// by real input: the item clicked or chosen with the keyboard (in a submenu
// too) comes back as its command, a menu dismissed with Escape answers 0.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "UiTestSupport.h"
#include "platform/hostgtk/GtkHost.h"

namespace uitest {
namespace {

TEST(GtkMenu, AnswersTheChosenCommand) {
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  Ticker owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"owner", WS_POPUP | WS_VISIBLE, RECT{40, 40, 340, 240}, nullptr, 0));
  for (int i = 0; i < 20 && !host->GtkWindowOf(owner.GetSafeHwnd()); ++i) host->ProcessEvents();
  owner.SetTimer(1, 50);
  host::MenuItem sub{u"&Marks", 0, true, false, false, {host::MenuItem{u"Add", 2000, true, false, false, {}}}};
  const std::vector<host::MenuItem> items = {host::MenuItem{u"&About", 57664, true, false, false, {}},
                                             host::MenuItem{{}, 0, true, false, true, {}}, sub};
  struct Case {
    const char* input;  // what the learner does once the menu is up
    UINT answer;
  };
  const Case cases[] = {
      {"xdotool mousemove 75 68 click 1", 57664},  // a click on the first item
      {"xdotool key Up Right Return", 2000},       // the last item's submenu, by keyboard
      {"xdotool key Escape", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    owner.ticks = 0;
    std::thread input;
    owner.onTick = [&](int tick) {
      if (tick == 6) input = std::thread([&] { (void)std::system((std::string("sleep 0.3; ") + c.input).c_str()); });
      if (tick == 300) host->RespondToMenu(9999);  // never hang: a stuck menu answers what no case expects
    };
    EXPECT_EQ(host->TrackPopupMenu(owner.GetSafeHwnd(), items, POINT{60, 60}), c.answer);
    if (input.joinable()) input.join();
    EXPECT_GE(owner.ticks, 6);
  }
  owner.DestroyWindow();
}

}  // namespace
}  // namespace uitest
