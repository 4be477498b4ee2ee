// The standard controls on a real display (Xvfb in the test run): an edit,
// a list with its scroll bar, a drop-down whose list a real click drops, a
// check box and a radio button, each looked at in what the display shows.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowDC.h"
#include "support/GtkTestHost.h"

namespace uitest {
namespace {

using gtktest::PumpUntil;

// Builds a window with five standard controls, puts each in a state that leaves a visible mark,
// then checks captures taken from the display by counting pixels. Count matches one exact colour,
// which suits flat fills such as the selection, while Dark accepts a range for text and glyphs.
// The test pumps the host until every region passes, then has a helper thread send a real click
// and captures the dropped list as a window of its own.
int Count(const Bitmap& shot, const RECT& r, COLORREF colour) {
  int n = 0;
  // Clipped to the bitmap, so a rectangle partly or wholly outside it counts fewer pixels or none
  // instead of reading out of range.
  for (int y = std::max<int>(0, r.top); y < std::min<int>(shot.Height(), r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(shot.Width(), r.right); ++x)
      if (ColorFromPixel(shot.PixelAt(x, y)) == colour) ++n;
  return n;
}

// Pixels of text and glyphs: dark, whatever the antialiasing made of them.
int Dark(const Bitmap& shot, const RECT& r) {
  int n = 0;
  for (int y = std::max<int>(0, r.top); y < std::min<int>(shot.Height(), r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(shot.Width(), r.right); ++x) {
      const COLORREF c = ColorFromPixel(shot.PixelAt(x, y));
      // All three channels must be low, so a saturated colour such as RGB(200, 0, 0) does not
      // count as dark.
      if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) ++n;
    }
  return n;
}

TEST(GtkControls, EachControlShowsOnTheDisplay) {
  // Declared before the windows, so it outlives them when the test returns early.
  auto host = gtktest::OpenGtkHost();
  if (!host) GTEST_SKIP() << "no display";
  Filled w;
  ASSERT_TRUE(
      w.CreateEx(0, u"", u"vendule controls test", WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 360}, nullptr, 0));
  ui::Edit edit;
  ui::ListBox list;
  ui::ComboBox combo;
  ui::Button check, radio;
  ASSERT_TRUE(
      edit.Create(ui::kEditClass, u"Zo\u00EB \u20AC", WS_CHILD | WS_VISIBLE | WS_BORDER, Rc(10, 10, 190, 34), &w, 1));
  ASSERT_TRUE(
      list.Create(ui::kListBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, Rc(10, 50, 190, 150), &w, 2));
  // The formatted temporary lives until the end of the full expression, so its pointer stays valid
  // throughout the synchronous send.
  for (int i = 0; i < 500; ++i) list.SendMessage(LB_ADDSTRING, 0, LPARAM(WString::Format(u"Row %d", i).c_str()));
  list.SendMessage(LB_SETCURSEL, 1);
  ASSERT_TRUE(combo.Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST,
                           Rc(210, 10, 390, 160), &w, 3));
  for (const char16_t* t : {u"Red", u"Green", u"Blue"}) combo.SendMessage(CB_ADDSTRING, 0, LPARAM(t));
  combo.SendMessage(CB_SETCURSEL, 1);
  ASSERT_TRUE(
      check.Create(ui::kButtonClass, u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, Rc(10, 170, 190, 190), &w, 4));
  ASSERT_TRUE(radio.Create(ui::kButtonClass, u"Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
                           Rc(10, 200, 190, 220), &w, 5));
  check.SendMessage(BM_SETCHECK, BST_CHECKED);
  radio.SendMessage(BM_SETCHECK, BST_CHECKED);
  HWND h = w.GetSafeHwnd();
  const COLORREF highlight = ui::GetSysColor(COLOR_HIGHLIGHT);
  const int bar = ui::GetSystemMetrics(SM_CXVSCROLL);
  const RECT field = combo.GetRectInParent();
  // Edit text, the selected row, the bar's arrows, the drop button's arrow,
  // the check mark and the radio dot.
  auto seen = [&](const Bitmap& shot) {
    // Coordinates are the parent's. The list spans 10 to 190, so inside a one-pixel border its bar
    // ends at 189 and starts at 189 - bar; the arrows are the squares at its top and bottom.
    return std::vector<bool>{Dark(shot, Rc(12, 12, 188, 32)) > 20,
                             Count(shot, Rc(12, 52, 188 - bar, 148), highlight) > 100,
                             Dark(shot, Rc(189 - bar, 51, 189, 51 + bar)) > 3,
                             Dark(shot, Rc(189 - bar, 149 - bar, 189, 149)) > 3,
                             Dark(shot, Rc(field.right - bar, field.top, field.right, field.bottom)) > 3,
                             Dark(shot, Rc(10, 170, 24, 190)) > 5,
                             Dark(shot, Rc(10, 200, 24, 220)) > 3};
  };
  const std::vector<bool> all(7, true);
  std::shared_ptr<Bitmap> shot;
  // The result is not checked here: after a timeout the last capture remains, and the comparison
  // below shows which entries failed.
  PumpUntil(*host, [&] {
    shot = host->CaptureFromDisplay(h);
    return shot && seen(*shot) == all;
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(seen(*shot), all);

  // A real click drops the list below the field.
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  std::atomic<bool> sent{false};
  // The window's origin is (100, 100), so the click at (330, 118) lands at (230, 18) in the client
  // area, inside the combo's field. The tool runs on its own thread because this one must keep
  // pumping events meanwhile.
  std::thread input([&] {
    (void)std::system(
        "id=$(timeout 20 xdotool search --sync --name 'vendule controls test' | head -n1) && "
        "timeout 20 xdotool windowactivate --sync \"$id\" >/dev/null 2>&1; xdotool mousemove 330 118 click 1");
    sent = true;
  });
  const bool dropped = PumpUntil(*host, [&] { return sent && combo.IsDropped(); });
  // Joined before the assertion, which returns on failure: destroying a joinable thread would
  // terminate the program.
  input.join();
  ASSERT_TRUE(dropped);
  HWND popup = combo.DroppedList()->GetSafeHwnd();
  std::shared_ptr<Bitmap> listShot;
  EXPECT_TRUE(PumpUntil(*host, [&] {
    listShot = host->CaptureFromDisplay(popup);
    return listShot && Count(*listShot, Rc(0, 0, listShot->Width(), listShot->Height()), highlight) > 50 &&
           Dark(*listShot, Rc(0, 0, listShot->Width(), listShot->Height())) > 20;
  }));
  combo.ShowDropDown(false);
  w.DestroyWindow();
  host->ProcessEvents();
}

}  // namespace
}  // namespace uitest
