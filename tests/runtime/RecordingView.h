// Stand-in for the main view until the action executor exists: a top-level
// window that takes over every WM_RUNACTION record posted to it and keeps it
// for the test to look at, and counts WM_PAGE_SHOWN and WM_PAGE_LOADED.
#pragma once
#include <memory>
#include <vector>

#include "actions/RunActionRecord.h"
#include "platform/ui/Window.h"

class RecordingView : public ui::Window {
 public:
  ~RecordingView() override { DestroyWindow(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RUNACTION) {
      records.push_back(TakeRunActionRecord(wParam));
      return 0;
    }
    if (message == WM_PAGE_SHOWN) ++pagesShown;
    if (message == WM_PAGE_LOADED) ++pagesLoaded;
    return ui::Window::WindowProc(message, wParam, lParam);
  }

  std::vector<std::unique_ptr<RunActionRecord>> records;
  int pagesShown = 0;
  int pagesLoaded = 0;
};
