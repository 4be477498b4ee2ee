// VenduleViewer: plays a packaged e-learning title.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/ui/MessageLoop.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

bool WantsHeadless() {
  const char* choice = std::getenv("VENDULE_HOST");
  return choice && std::strcmp(choice, "headless") == 0;
}

// Messages that the headless host answered go to the terminal as well.
void ReportMessageBoxes(host::IHost* h) {
  auto* headless = dynamic_cast<host::HeadlessHost*>(h);
  if (!headless) return;
  for (const auto& box : headless->MessageBoxes())
    std::fprintf(stderr, "VenduleViewer: %s\n", box.text.ToUtf8().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CApp::TuneHeapForPages();
  std::unique_ptr<host::IHost> host;
  if (!WantsHeadless()) {
    host = hostgtk::GtkHost::Create();
    if (!host) {
      std::fprintf(stderr,
                   "VenduleViewer: no display to show the title on (DISPLAY is %s).\n"
                   "Start it under a display, under xvfb-run, or with VENDULE_HOST=headless.\n",
                   std::getenv("DISPLAY") ? "not usable" : "not set");
      return 2;
    }
  } else {
    host::HeadlessHost::Options options;
    options.stallSeconds = 0;
    host = std::make_unique<host::HeadlessHost>(options);
  }

  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 1;
  {
    CApp app;
    const bool started = app.InitInstance(args);
    if (started) {
      // VENDULE_CLOSE_AFTER_START: show the first page, report it, then
      // close as the learner would (headless runs and checks).
      if (std::getenv("VENDULE_CLOSE_AFTER_START")) {
        ui::RunPending();
        CPlate* page = g_pMainView ? g_pMainView->GetCurrentPage() : nullptr;
        std::printf("first page: %s\n", page ? page->m_strName.ToUtf8().c_str() : "");
        if (const char* shot = std::getenv("VENDULE_SCREENSHOT")) {
          if (auto* headless = dynamic_cast<host::HeadlessHost*>(host.get()))
            headless->SaveScreenshot(app.GetMainFrame()->GetSafeHwnd(), shot);
        }
        std::fflush(stdout);
        app.GetMainFrame()->PostMessage(WM_CLOSE);
      }
      ui::RunMessageLoop();
    }
    const int exitStatus = app.ExitInstance();
    status = started ? exitStatus : 1;
  }
  ReportMessageBoxes(host.get());
  // The players closed with the window let go of mpv on threads of their
  // own, which a loaded machine may keep for seconds (the audio output winds
  // down). The run is saved and its files removed by now: the program ends
  // without waiting for them.
  if (!mediaplayer::MediaPlayer::WaitForClosedPlayers(std::chrono::milliseconds(0))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
