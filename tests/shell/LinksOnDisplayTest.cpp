// Links on a real display (Xvfb, GTK host) with the distribution's
// xdg-open: a browser that takes its time never holds the viewer, so a
// click made while it runs is handled at once.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/Plate.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/GtkTestHost.h"

namespace {

bool LinkFileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(LinksOnDisplay, AClickWhileTheBrowserStartsIsHandledAtOnce) {
  std::unique_ptr<hostgtk::GtkHost> host = gtktest::OpenGtkHost(true);
  if (!host) GTEST_SKIP() << "no display";
  if (!gtktest::HaveTool("xdotool")) GTEST_SKIP() << "no xdotool";
  if (FindProgram("xdg-open").empty()) GTEST_SKIP() << "no xdg-open";
  TempFolder folder("VenduleLinksOnDisplay-");
  const std::string& d = folder.GetPath();
  // The browser stays up to 10 s, while "hold" is there.
  const std::string browser = d + "/browser.sh";
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << d << "/url'\ni=0\nwhile [ -e '" << d
                         << "/hold' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n: > '" << d << "/ended'\n";
  chmod(browser.c_str(), 0755);
  std::ofstream(d + "/hold") << "";
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"BROWSER", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "XDG_DATA_HOME"}) {
    if (const char* value = getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  // No desktop handler of the machine answers: xdg-open starts BROWSER.
  setenv("BROWSER", browser.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (d + "/data").c_str(), 1);

  // The first page has a link button on the left and Next on the right.
  std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string next = "        <button id=\"13\"";
  xml.replace(xml.find(next), next.size(),
              "        <button id=\"14\" parent=\"12\"><name>Link</name>"
              "<possize><point><x>20</x><y>150</y></point><size><cx>80</cx><cy>30</cy></size></possize>"
              "<actionitem actiontaken=\"goto\" target=\"url\"><targetstring>https://example.org/slow"
              "</targetstring></actionitem></button>\n" +
                  next);
  std::ofstream(d + "/course.qzt") << xml;
  {
    CApp app;
    app.m_programPath = d + "/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({d + "/course.qzt"}));
    CWndPage* page = g_pMainView->GetActivePageWindow();
    ASSERT_NE(page, nullptr);
    ui::Window* link = page->FindWindowByObjectId(14);
    ui::Window* nextButton = page->FindWindowByObjectId(13);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(nextButton, nullptr);
    // Wait until the frame is on the display.
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    // Points of the two buttons in what the frame's window on the display
    // shows.
    ui::Window* frame = app.GetMainFrame();
    const POINT origin = gtktest::DisplayOrigin(*host, frame->GetSafeHwnd());
    auto centre = [&](ui::Window* w) {
      RECT r{};
      w->GetWindowRect(&r);
      return std::to_string((r.left + r.right) / 2 - origin.x) + " " +
             std::to_string((r.top + r.bottom) / 2 - origin.y);
    };
    const std::string window =
        "$(xdotool search --onlyvisible --name '^" + frame->GetWindowText().ToUtf8() + "$' | head -n1)";
    std::atomic<bool> clicked{false};
    const std::string clicks = "w=" + window + " && xdotool mousemove --window \"$w\" " + centre(link) +
                               " click 1 && sleep 0.5 && xdotool mousemove --window \"$w\" " + centre(nextButton) +
                               " click 1";
    std::thread input([&] {
      (void)std::system(clicks.c_str());
      clicked = true;
    });
    EXPECT_TRUE(gtktest::PumpUntil(
        *host, [&] { return clicked.load() && g_pMainView->GetCurrentPage()->GetId() == 20; }, 8));
    input.join();
    // The page changed while the browser was still up, with the address it
    // was given.
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 20);
    EXPECT_FALSE(LinkFileExists(d + "/ended"));
    // The stand-in browser writes the address once the desktop's opener has
    // started it, which a loaded machine may not have done yet.
    auto address = [&] {
      std::ifstream url(d + "/url");
      return std::string((std::istreambuf_iterator<char>(url)), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(gtktest::PumpUntil(
        *host, [&] { return !address().empty(); }, 10));
    EXPECT_EQ(address(), "https://example.org/slow");
    unlink((d + "/hold").c_str());
    EXPECT_TRUE(gtktest::PumpUntil(
        *host, [&] { return LinkFileExists(d + "/ended"); }, 10));
    gtktest::PumpUntil(
        *host, [] { return false; }, 1);
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
    host->ProcessEvents();
  }
  for (const char* name : {"BROWSER", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "XDG_DATA_HOME"}) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
