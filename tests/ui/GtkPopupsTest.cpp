// Pop-ups of the GTK host on a real display (Xvfb in the test run), driven
// by real input (xdotool), once bare and once under a window manager
// (openbox): a framed window shows its caption when no manager draws one; a
// drop-down's entry is chosen by a click and by press, drag
// and release, without the click reaching the control under the list; the
// list and a popup menu sit at their anchor on the display; a message box
// stands centred over the program's window, with an owner and without.
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowDC.h"
#include "support/GtkTestHost.h"

namespace uitest {
namespace {

using gtktest::HaveTool;
using gtktest::Manager;
using gtktest::PumpUntil;

// A white window that records its controls' notifications.
class Form : public Filled {
 public:
  std::vector<UINT> notes;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_COMMAND && LOWORD(wp) == 3) notes.push_back(HIWORD(wp));
    return Filled::WindowProc(msg, wp, lp);
  }
};

// Calls `f` with each top-level GTK window the display shows.
template <class F>
void EachShownGtkWindow(F f) {
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) f(GTK_WIDGET(l->data));
  g_list_free(all);
}

// Runs a shell command (xdotool) while the host runs; then lets its events
// arrive.
void RunInput(hostgtk::GtkHost& host, const std::string& command) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    (void)std::system(command.c_str());
    done = true;
  });
  PumpUntil(
      host, [&] { return done.load(); }, 20);
  t.join();
  PumpUntil(
      host, [] { return false; }, 1);
}

class GtkPopups : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (!HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
    wm_ = std::make_unique<gtktest::WindowManager>(GetParam());
    if (!wm_->Ready()) GTEST_SKIP() << "the display cannot run as asked";
    host_ = gtktest::OpenGtkHost(true);
    if (!host_) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    if (host_) host_->ProcessEvents();
    host_.reset();
    wm_.reset();
  }

  // A framed window as the viewer's: its content shown and settled. The
  // display shows its client inside the window manager's frame, or without
  // one the whole window with the caption the window system draws.
  void Open(ui::Window& w, const char16_t* title, RECT at) {
    ASSERT_TRUE(w.CreateEx(0, u"", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, 0));
    ASSERT_TRUE(PumpUntil(*host_, [&] { return host_->DrawCount(w.GetSafeHwnd()) > 0; }));
    PumpUntil(
        *host_, [] { return false; }, 1);
    RECT client, whole;
    w.GetClientRect(&client);
    w.GetWindowRect(&whole);
    std::shared_ptr<Bitmap> shot = host_->CaptureFromDisplay(w.GetSafeHwnd());
    ASSERT_TRUE(shot);
    const bool bare = GetParam() == Manager::kNone;
    EXPECT_EQ(shot->Width(), bare ? whole.Width() : client.Width());
    EXPECT_EQ(shot->Height(), bare ? whole.Height() : client.Height());
    const COLORREF caption = ColorFromPixel(shot->PixelAt(whole.Width() / 2, 10));
    if (bare)
      EXPECT_TRUE(caption == ui::GetSysColor(COLOR_ACTIVECAPTION) || caption == ui::GetSysColor(COLOR_INACTIVECAPTION));
    else EXPECT_EQ(caption, RGB(255, 255, 255));
  }

  // Where the display shows the window's client area: inside the window
  // the display shows, below the caption when no window manager draws it.
  POINT ClientOnDisplay(ui::Window& w) {
    POINT p = gtktest::DisplayOrigin(*host_, w.GetSafeHwnd());
    if (GetParam() == Manager::kNone) {
      POINT client{0, 0};
      w.ClientToScreen(&client);
      RECT whole;
      w.GetWindowRect(&whole);
      p.x += client.x - whole.left;
      p.y += client.y - whole.top;
    }
    return p;
  }

  std::unique_ptr<gtktest::WindowManager> wm_;
  std::unique_ptr<hostgtk::GtkHost> host_;
};

TEST_P(GtkPopups, ADropDownEntryIsChosenByTheMouse) {
  Form w;
  Open(w, u"vendule drop-down test", RECT{100, 100, 500, 400});
  // A control under the dropped list.
  Filled under;
  under.fill = RGB(200, 220, 255);
  ASSERT_TRUE(under.Create(u"", u"", WS_CHILD | WS_VISIBLE, Rc(20, 42, 200, 140), &w, 4));
  ui::ComboBox combo;
  ASSERT_TRUE(combo.Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST,
                           Rc(20, 20, 200, 150), &w, 3));
  for (const char16_t* t : {u"Red", u"Green", u"Blue", u"Black"}) combo.SendMessage(CB_ADDSTRING, 0, LPARAM(t));
  combo.SendMessage(CB_SETCURSEL, 0);
  combo.SetFocus();
  PumpUntil(
      *host_, [] { return false; }, 1);
  const RECT field = combo.GetRectInParent();
  const int row = int(combo.SendMessage(CB_GETITEMHEIGHT, 0));
  // Client points as xdotool names them: in the window the display shows.
  const POINT client = ClientOnDisplay(w);
  const POINT shown = gtktest::DisplayOrigin(*host_, w.GetSafeHwnd());
  auto at = [&](int x, int y) {
    return "mousemove --window \"$id\" " + std::to_string(x + client.x - shown.x) + " " +
           std::to_string(y + client.y - shown.y);
  };
  // The middle of row `i` of the list dropped below the field.
  auto rowY = [&](int i) { return field.bottom + 1 + row * i + row / 2; };
  const std::string win =
      "id=$(timeout 20 xdotool search --sync --name 'vendule drop-down test' | head -n1) && xdotool ";
  const std::string fieldAt = at(100, (field.top + field.bottom) / 2);

  struct Case {
    const char* how;
    std::string input;
    int chosen;
  };
  const Case cases[] = {
      {"click, then a click on the entry", fieldAt + " click 1 sleep 0.5 " + at(100, rowY(2)) + " sleep 0.3 click 1",
       2},
      {"press, drag to the entry, release",
       fieldAt + " mousedown 1 sleep 0.5 " + at(90, rowY(1)) + " sleep 0.2 " + at(100, rowY(1)) +
           " sleep 0.3 mouseup 1",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    w.notes.clear();
    // Where the list stands on the display, seen while it is dropped.
    POINT listAt{-1, -1};
    w.onTick = [&](int) {
      if (combo.IsDropped()) listAt = gtktest::DisplayOrigin(*host_, combo.DroppedList()->GetSafeHwnd());
    };
    w.SetTimer(1, 20);
    RunInput(*host_, win + c.input);
    w.KillTimer(1);
    EXPECT_FALSE(combo.IsDropped());
    EXPECT_EQ(combo.GetCurSel(), c.chosen);
    EXPECT_EQ(std::count(w.notes.begin(), w.notes.end(), CBN_SELCHANGE), 1);
    EXPECT_EQ(under.clicks, 0);
    // The list stood right below the field.
    EXPECT_EQ(listAt.x, client.x + field.left);
    EXPECT_EQ(listAt.y, client.y + field.bottom);
  }
  w.DestroyWindow();
}

TEST_P(GtkPopups, AMenuStandsAtItsAnchor) {
  Form w;
  Open(w, u"vendule menu anchor test", RECT{150, 120, 550, 420});
  const POINT anchor{60, 80};  // in the window's content
  POINT screen = anchor;
  w.ClientToScreen(&screen);
  const std::vector<host::MenuItem> items = {host::MenuItem{u"&About", 57664, true, false, false, {}},
                                             host::MenuItem{u"&Close", 2, true, false, false, {}}};
  // The menu's place on the display, once it shows.
  POINT menuAt{-1, -1};
  w.onTick = [&](int tick) {
    EachShownGtkWindow([&](GtkWidget* top) {
      if (gtk_window_get_window_type(GTK_WINDOW(top)) != GTK_WINDOW_POPUP) return;
      int x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
      menuAt = POINT{x, y};
    });
    if ((menuAt.x >= 0 && tick > 10) || tick > 300) host_->RespondToMenu(0);
  };
  w.SetTimer(1, 20);
  host_->TrackPopupMenu(w.GetSafeHwnd(), items, screen);
  w.KillTimer(1);
  const POINT client = ClientOnDisplay(w);
  EXPECT_EQ(menuAt.x, client.x + anchor.x);
  EXPECT_EQ(menuAt.y, client.y + anchor.y);
  w.DestroyWindow();
}

TEST_P(GtkPopups, AMessageBoxStandsCentredOverTheWindow) {
  Form w;
  Open(w, u"vendule box owner", RECT{420, 300, 1020, 800});
  w.SetFocus();
  PumpUntil(
      *host_, [] { return false; }, 1);
  for (HWND owner : {w.GetSafeHwnd(), HWND(nullptr)}) {
    SCOPED_TRACE(owner ? "owned" : "no owner");
    GdkRectangle box{-1, -1, 0, 0};
    // The box is read once it has stood still for ten ticks: a loaded window
    // manager may place it some time after it shows.
    int still = 0;
    w.onTick = [&](int tick) {
      const GdkRectangle before = box;
      EachShownGtkWindow([&](GtkWidget* top) {
        if (!GTK_IS_MESSAGE_DIALOG(top)) return;
        gdk_window_get_origin(gtk_widget_get_window(top), &box.x, &box.y);
        box.width = gtk_widget_get_allocated_width(top);
        box.height = gtk_widget_get_allocated_height(top);
      });
      still = (box.x >= 0 && box.x == before.x && box.y == before.y && box.width == before.width) ? still + 1 : 0;
      if ((still >= 10 && tick > 15) || tick > 300) host_->RespondToMessageBox(IDOK);
    };
    w.SetTimer(1, 20);
    host_->MessageBox(owner, u"You must answer all of the questions", u"Vendule", MB_OK | MB_ICONERROR);
    w.KillTimer(1);
    // The window as the display shows it: without a manager's frame, all of it.
    const POINT shown = gtktest::DisplayOrigin(*host_, w.GetSafeHwnd());
    std::shared_ptr<Bitmap> look = host_->CaptureFromDisplay(w.GetSafeHwnd());
    ASSERT_TRUE(look);
    ASSERT_GT(box.width, 0);
    // Centred over the window (a window manager's frame may move it by a
    // few pixels).
    const int boxX = box.x + box.width / 2, boxY = box.y + box.height / 2;
    const int windowX = shown.x + look->Width() / 2, windowY = shown.y + look->Height() / 2;
    EXPECT_NEAR(boxX, windowX, 20);
    EXPECT_NEAR(boxY, windowY, 40);
  }
  w.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Managers, GtkPopups, ::testing::Values(Manager::kNone, Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
}  // namespace uitest
