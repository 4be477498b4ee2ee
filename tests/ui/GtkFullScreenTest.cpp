// A full-screen window in the GTK host on a real display (Xvfb in the test
// run): the display's own picture of the whole screen, taken with
// ImageMagick's import, shows the window's drawing from edge to edge.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/WindowDC.h"

namespace uitest {
namespace {

constexpr COLORREF kGround = RGB(20, 160, 60);
constexpr COLORREF kMark = RGB(220, 40, 30);

// Green all over, a red square in the middle.
class FullWindow : public ui::Window {
 protected:
  void OnPaint() override {
    ui::PaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, kGround);
    dc->FillSolidRect(RECT{r.right / 2 - 20, r.bottom / 2 - 20, r.right / 2 + 20, r.bottom / 2 + 20}, kMark);
  }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// The whole screen as the display server has it (binary PPM from import).
bool GrabScreen(const std::string& path, Picture* out) {
  const char* display = std::getenv("DISPLAY");
  if (!display) return false;
  const std::string command =
      std::string("import -display '") + display + "' -window root -depth 8 'ppm:" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> out->width >> out->height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || out->width <= 0 || out->height <= 0) return false;
  out->rgb.resize(size_t(out->width) * out->height * 3);
  in.read(reinterpret_cast<char*>(out->rgb.data()), std::streamsize(out->rgb.size()));
  return bool(in);
}

TEST(GtkFullScreen, AFullScreenWindowCoversTheWholeDisplay) {
  setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus in the test run
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display";
  ASSERT_EQ(std::system("command -v import >/dev/null"), 0) << "ImageMagick's import is missing (scripts/deps.sh)";
  TempFolder folder("VenduleFullScreen-");
  const std::string path = folder.GetPath() + "/screen.ppm";

  FullWindow w;
  ASSERT_TRUE(w.CreateEx(0, u"", u"Full", WS_POPUP, RECT{100, 100, 300, 200}, nullptr, 0));
  ASSERT_TRUE(w.SetFullScreen(true));
  EXPECT_TRUE(w.IsFullScreen());
  w.ShowWindow(SW_SHOW);
  const RECT screen = host->ScreenRect();
  RECT rect{};
  w.GetWindowRect(&rect);
  EXPECT_EQ(rect, screen);

  // Drawn, mapped and on the display: every corner is the window's.
  Picture shot;
  bool covered = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!covered && std::chrono::steady_clock::now() < end) {
    ui::RunPending();
    host->ProcessEvents();
    if (host->DrawCount(w.GetSafeHwnd()) > 0 && GrabScreen(path, &shot) && shot.width == screen.Width() &&
        shot.height == screen.Height()) {
      const int r = shot.width - 1, b = shot.height - 1;
      covered = shot.At(0, 0) == kGround && shot.At(r, 0) == kGround && shot.At(0, b) == kGround &&
                shot.At(r, b) == kGround && shot.At(shot.width / 2, shot.height / 2) == kMark;
    }
    if (!covered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(shot.width, screen.Width());
  ASSERT_EQ(shot.height, screen.Height());
  EXPECT_TRUE(covered);
  int ground = 0;
  for (int y = 0; y < shot.height; y += 8)
    for (int x = 0; x < shot.width; x += 8) ground += shot.At(x, y) == kGround ? 1 : 0;
  // All but the red square (40 x 40 of 1280 x 1024 at most).
  EXPECT_GE(ground, (shot.width / 8) * (shot.height / 8) - 36);

  // A child window cannot be full-screen.
  FullWindow child;
  ASSERT_TRUE(child.CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &w, 1));
  EXPECT_FALSE(child.SetFullScreen(true));
  w.DestroyWindow();
  host->ProcessEvents();
}

}  // namespace
}  // namespace uitest
