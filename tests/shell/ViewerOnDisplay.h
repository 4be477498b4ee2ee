// A test that runs the viewer on a title written by the test, on a real
// display (Xvfb) with the GTK host, bare and under openbox, driven by the
// display's own mouse and keyboard (xdotool) and read back from the display
// by ImageMagick's import, as a learner would see it.
#pragma once
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace viewertest {

// Pixels read from the display, 0xRRGGBB, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Shot&) const = default;
};

// Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
inline Shot ReadPpm(const std::string& data) {
  Shot shot;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && (isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') ++pos;
      else ++pos;
    }
    const size_t start = pos;
    while (pos < data.size() && !isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return shot;
  const int w = std::stoi(token()), h = std::stoi(token());
  if (token() != "255") return shot;
  ++pos;
  if (w <= 0 || h <= 0 || data.size() < pos + size_t(w) * size_t(h) * 3) return shot;
  shot.width = w;
  shot.height = h;
  shot.pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < shot.pixels.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + pos + i * 3);
    shot.pixels[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  return shot;
}

// The shell command that writes a rectangle of X window `xWindow` as a PPM
// to standard output.
inline std::string ImportCommand(const std::string& xWindow, const RECT& r) {
  return "timeout 20 import -window " + xWindow + " -crop " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" + std::to_string(r.top) +
         " +repage -depth 8 ppm:-";
}

inline std::string ReadCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// Where two shots differ: "" when they are the same, else the first pixel
// that differs and how many do.
inline std::string Difference(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height)
    return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " + std::to_string(b.width) +
           "x" + std::to_string(b.height);
  size_t count = 0, first = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i] && count++ == 0) first = i;
  if (count == 0) return "";
  char text[160];
  snprintf(text, sizeof text, "%zu pixels differ, first at (%zu, %zu): %06X, expected %06X", count,
           first % size_t(a.width), first / size_t(a.width), a.pixels[first], b.pixels[first]);
  return text;
}

// The parameter: whether a window manager (openbox) runs on the display.
class ViewerOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {
 protected:
  // Writes `xml` as the title `<caption>.qzt` (its title object named
  // `caption`) and starts the viewer on it, on screen and, under a window
  // manager, the active window.
  void Start(const std::string& caption, const std::string& xml) {
    host_ = gtktest::OpenGtkHost(true);
    if (!host_) GTEST_SKIP() << "no display";
    if (!gtktest::HaveTool("xdotool") || !gtktest::HaveTool("import")) GTEST_SKIP() << "no xdotool or ImageMagick";
    manager_ = std::make_unique<gtktest::WindowManager>(GetParam());
    if (!manager_->Ready()) GTEST_SKIP() << "the display is not as the case asks";
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
    const std::string title = folder_.GetPath() + "/" + caption + ".qzt";
    std::ofstream(title) << xml;
    app_.m_programPath = folder_.GetPath() + "/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({title}));
    started_ = true;
    HWND frame = app_.GetMainFrame()->GetSafeHwnd();
    ASSERT_TRUE(gtktest::PumpUntil(
        *host_, [&] { return gtktest::DisplayOrigin(*host_, frame).x >= 0 && host_->DrawCount(frame) > 0; }, 10));
    Settle(1000);  // placed by a window manager, where one runs
    origin_ = gtktest::DisplayOrigin(*host_, frame);
    std::atomic<bool> found{false};
    std::thread search([&] {
      const std::string id =
          ReadCommand("timeout 10 xdotool search --sync --onlyvisible --name '^" + caption + "$' | head -n1");
      xWindow_ = id.substr(0, id.find('\n'));
      found = true;
    });
    gtktest::PumpUntil(
        *host_, [&] { return found.load(); }, 20);
    search.join();
    ASSERT_FALSE(xWindow_.empty());
    if (GetParam() == gtktest::Manager::kOpenbox) Xdo("windowactivate --sync " + xWindow_);
  }
  void TearDown() override {
    if (started_) {
      app_.GetMainFrame()->SendMessage(WM_CLOSE);
      app_.ExitInstance();
      host_->ProcessEvents();
    }
    manager_.reset();
    unsetenv("XDG_CONFIG_HOME");
  }

  CWndPage* Page() { return g_pMainView ? g_pMainView->GetActivePageWindow() : nullptr; }
  CWndObject* Window(int32_t id) {
    CWndPage* page = Page();
    return page ? page->FindWindowByObjectId(id) : nullptr;
  }
  // Runs the viewer for `ms` milliseconds of real time as its own loop
  // does: waiting in the host between turns, so that the windows go to rest
  // (their pictures given back) once nothing is drawn for a while.
  void Settle(int ms) {
    const uint64_t end = host_->Now() + uint64_t(ms);
    for (uint64_t now = host_->Now(); now < end; now = host_->Now()) {
      ui::RunPending();
      host_->Wait(std::min(end, now + 50));
    }
    ui::RunPending();
  }
  // Runs a shell command while the viewer runs (it may hold the viewer in
  // a dialog's loop meanwhile), then lets the viewer take in what arrived.
  void Shell(const std::string& command) {
    std::atomic<bool> done{false};
    std::thread input([&] {
      (void)std::system(command.c_str());
      done = true;
    });
    gtktest::PumpUntil(
        *host_, [&] { return done.load(); }, 30);
    input.join();
    Settle(250);
  }
  void Xdo(const std::string& arguments) { Shell("timeout 10 xdotool " + arguments + " >/dev/null 2>&1"); }
  // The page's rectangle in the X window's coordinates.
  RECT PageInWindow() {
    RECT r{};
    Page()->GetWindowRect(&r);
    return RECT{r.left - origin_.x, r.top - origin_.y, r.right - origin_.x, r.bottom - origin_.y};
  }
  // A point of the page in the X window's coordinates, as xdotool's
  // "mousemove --window" takes it.
  std::string At(int x, int y) {
    const RECT page = PageInWindow();
    return xWindow_ + " " + std::to_string(page.left + x) + " " + std::to_string(page.top + y);
  }
  // The page as the display shows it now.
  Shot PageShot() {
    std::string ppm;
    const std::string command = ImportCommand(xWindow_, PageInWindow());
    std::atomic<bool> done{false};
    std::thread read([&] {
      ppm = ReadCommand(command);
      done = true;
    });
    gtktest::PumpUntil(
        *host_, [&] { return done.load(); }, 30);
    read.join();
    return ReadPpm(ppm);
  }
  // The page once it shows `expected` or 3 s have passed: what it shows.
  Shot PageShotWhen(const Shot& expected) {
    Shot shot;
    for (int i = 0; i < 15; ++i) {
      shot = PageShot();
      if (shot == expected) break;
      Settle(200);
    }
    return shot;
  }

  std::unique_ptr<hostgtk::GtkHost> host_;
  std::unique_ptr<gtktest::WindowManager> manager_;
  TempFolder folder_{"VenduleViewerOnDisplay-"};
  CApp app_;
  bool started_ = false;
  std::string xWindow_;
  POINT origin_{0, 0};
};

}  // namespace viewertest
