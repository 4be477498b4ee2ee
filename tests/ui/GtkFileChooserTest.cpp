// The GTK host's open-file dialog on a real display (Xvfb in the test run):
// a chosen file comes back as its full path, a cancel as false, and the
// program's timers run while the dialog is open.
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "UiTestSupport.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/sys/TempFolder.h"

namespace uitest {
namespace {

TEST(GtkFileChooser, AnswersTheChosenFileOrCancel) {
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);  // the chooser's settings stay in memory
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  TempFolder folder("VenduleChooser-");
  const std::string file = folder.GetPath() + "/lesson.qzt";
  std::ofstream(file) << "x";
  Ticker owner;
  ASSERT_TRUE(owner.CreateEx(0, u"", u"owner", WS_POPUP | WS_VISIBLE, RECT{40, 40, 240, 140}, nullptr, 0));
  owner.SetTimer(1, 50);
  host::OpenFileRequest request{u"Open", u"Vendule Files (*.qzt)", u"*.qzt", u".qzt"};

  struct Case {
    WString answer;  // empty: cancel
    bool chosen;
  };
  for (const Case& c : {Case{WString::FromUtf8(file), true}, Case{WString(), false}}) {
    owner.ticks = 0;
    // Answered from a timer of the program: the dialog's loop runs them.
    owner.onTick = [&](int tick) {
      if (tick == 3) host->RespondToFileChooser(c.answer);
      if (tick > 200) host->RespondToFileChooser(WString());
    };
    WString path;
    EXPECT_EQ(host->ChooseOpenFile(owner.GetSafeHwnd(), request, &path), c.chosen);
    EXPECT_GE(owner.ticks, 3);
    if (c.chosen) {
      EXPECT_EQ(path.ToUtf8(), file);
    }
  }
  owner.DestroyWindow();
}

}  // namespace
}  // namespace uitest
