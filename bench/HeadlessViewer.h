// The viewer run in the headless host on a title written for a benchmark,
// with the thread CPU clock that the scaling benchmarks time it by.
#pragma once
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "model/Plate.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace bench_viewer {

inline std::string Possize(int x, int y, int cx, int cy) {
  char b[160];
  std::snprintf(b, sizeof b, "<possize><point><x>%d</x><y>%d</y></point><size><cx>%d</cx><cy>%d</cy></size></possize>",
                x, y, cx, cy);
  return b;
}

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Starts the viewer on `xml`, written into a folder of its own (or into
// `folder`, beside the files it names), with a profile folder of its own;
// closes it at the end.
class Viewer {
 public:
  explicit Viewer(const std::string& xml, const std::string& folder = "") {
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    const std::string path = (folder.empty() ? titles_.GetPath() : folder) + "/bench.xml";
    std::ofstream(path) << xml;
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    started_ = app_.InitInstance({path});
    host_.RunUntilIdle();
    started_ = started_ && g_pMainView;
  }
  ~Viewer() {
    if (!started_) return;
    app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
  }
  bool Started() const { return started_; }
  CPlate* Page(int32_t id) { return dynamic_cast<CPlate*>(app_.g_TitleData.FindObjectById(id)); }
  CBaseObject* Object(int32_t id) { return app_.g_TitleData.FindObjectById(id); }
  CPlate* Current() { return g_pMainView->GetCurrentPage(); }
  void Show(CPlate* page) {
    g_pMainView->GoToPage(page, {.force = true});
    host_.RunUntilIdle();
  }
  // A click at a point of the page, then everything it set off.
  void Click(int x, int y) {
    RECT r{};
    g_pMainView->GetActivePageWindow()->GetWindowRect(&r);
    host_.Click(POINT{r.left + x, r.top + y});
    host_.RunUntilIdle();
  }
  host::HeadlessHost& Host() { return host_; }

 private:
  host::HeadlessHost host_;
  TempFolder config_{"VenduleBenchConfig-"};
  TempFolder titles_{"VenduleBenchTitles-"};
  CApp app_;
  bool started_ = false;
};

}  // namespace bench_viewer
