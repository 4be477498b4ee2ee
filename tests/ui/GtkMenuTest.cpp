// The GTK host's popup menu on a real display (Xvfb in the test run): the
// chosen item's command comes back, a dismissed menu answers 0.
#include <cstdlib>
#include <functional>

#include "UiTestSupport.h"
#include "platform/hostgtk/GtkHost.h"

namespace uitest {
namespace {

TEST(GtkMenu, AnswersTheChosenCommand) {
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  Ticker owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"owner", WS_POPUP | WS_VISIBLE, RECT{40, 40, 340, 240}, nullptr, 0));
  for (int i = 0; i < 20 && !host->GtkWindowOf(owner.GetSafeHwnd()); ++i) host->ProcessEvents();
  owner.SetTimer(1, 50);
  host::MenuItem sub{u"&Marks", 0, true, false, false, {host::MenuItem{u"Add", 2000}}};
  const std::vector<host::MenuItem> items = {host::MenuItem{u"&About", 57664}, host::MenuItem{{}, 0, true, false, true},
                                             sub};
  for (UINT answer : {57664u, 0u}) {
    owner.ticks = 0;
    owner.onTick = [&](int tick) {
      if (tick == 3) host->RespondToMenu(answer);
      if (tick > 200) host->RespondToMenu(0);
    };
    EXPECT_EQ(host->TrackPopupMenu(owner.GetSafeHwnd(), items, POINT{60, 60}), answer);
    EXPECT_GE(owner.ticks, 3);
  }
  owner.DestroyWindow();
}

}  // namespace
}  // namespace uitest
