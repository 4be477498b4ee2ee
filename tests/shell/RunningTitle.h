// A test that runs the viewer on one title in the headless host: started on
// a copy of the title (with the folders it names beside it), closed at the
// end, with helpers for clicks in page coordinates, pixels of the page and
// the message boxes shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/Plate.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

class RunningTitle : public ::testing::Test {
 protected:
  // Copies `file` (and the folders `with`) from `folder` and starts the
  // viewer on the copy. `edit`, when given, changes the copy's text first
  // and answers whether it could.
  void Start(const std::string& folder, const std::string& file, const std::vector<std::string>& with = {},
             const std::function<bool(std::string& text)>& edit = {}) {
    ASSERT_TRUE(config_.IsValid());
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    std::string copy = "cp -r '" + folder + "/" + file + "'";
    for (const std::string& name : with) copy += " '" + folder + "/" + name + "'";
    ASSERT_EQ(std::system((copy + " '" + titles_.GetPath() + "/'").c_str()), 0);
    if (edit) {
      const std::string path = titles_.GetPath() + "/" + file;
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      ASSERT_TRUE(edit(text)) << "the copy of " << file << " could not be changed";
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      ASSERT_TRUE(out.good()) << path;
    }
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({titles_.GetPath() + "/" + file}));
    host_.RunUntilIdle();
    ASSERT_NE(g_pMainView, nullptr);
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      app_.GetMainFrame()->SendMessage(WM_CLOSE);
      app_.ExitInstance();
    }
    unsetenv("XDG_CONFIG_HOME");
  }

  // A point of the page (page coordinates) on the screen.
  POINT Screen(int x, int y) {
    RECT r{};
    g_pMainView->GetActivePageWindow()->GetWindowRect(&r);
    return POINT{r.left + x, r.top + y};
  }
  // A click at a point of the page, then everything it set off.
  void Click(int x, int y) {
    host_.Click(Screen(x, y));
    host_.RunUntilIdle();
  }
  // Presses at one point of the page, moves in steps to another and lets go.
  void Drag(int x0, int y0, int x1, int y1) {
    host_.MouseDown(Screen(x0, y0));
    host_.RunUntilIdle();
    for (int step = 1; step <= 4; ++step) {
      host_.MouseMove(Screen(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4));
      host_.RunUntilIdle();
    }
    host_.MouseUp(Screen(x1, y1));
    host_.RunUntilIdle();
  }
  COLORREF At(int x, int y) {
    auto shot = host_.Screenshot(g_pMainView->GetActivePageWindow()->GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }
  WString PageName() {
    CPlate* page = g_pMainView->GetCurrentPage();
    return page ? page->m_strName : WString(u"<none>");
  }
  // The texts of the message boxes shown since the last call.
  std::vector<WString> BoxTexts() {
    std::vector<WString> texts;
    for (const auto& box : host_.MessageBoxes()) texts.push_back(box.text);
    host_.ClearMessageBoxes();
    return texts;
  }

  host::HeadlessHost host_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  CApp app_;
  bool started_ = false;
};
