// Stand-in for the main view until the action executor exists: a top-level
// window that takes over every action record posted to it and keeps it
// for the test to look at, and counts page-shown notices. As
// the page's host it has a zoom, scroll sizes and position, and answers the
// learner-name prompt as the test says.
#pragma once
#include <memory>
#include <vector>

#include "actions/RunActionRecord.h"
#include "platform/ui/Window.h"
#include "runtime/PageHost.h"

class RecordingView : public ui::Window, public IPageHost, public RunActionReceiver {
 public:
  int GetZoomPercent() const override { return zoom; }
  void SetScrollSizes(int cx, int cy) override { scrollSize = SIZE{cx, cy}; }
  POINT GetScrollPosition() const override { return scroll; }
  void ScrollToPosition(POINT position) override { scroll = position; }
  bool AskLearnerName(ui::Window*) override {
    ++namePrompts;
    return nameAnswer;
  }

  ~RecordingView() override { DestroyWindow(); }

  void OnPageShown(CBaseObject*, CBaseObject*) override { ++pagesShown; }
  void ReceiveRunAction(std::unique_ptr<RunActionRecord> record, const ui::Window*) override {
    records.push_back(std::move(record));
  }

  std::vector<std::unique_ptr<RunActionRecord>> records;
  int pagesShown = 0;
  int zoom = 100;
  SIZE scrollSize{-1, -1};
  POINT scroll{0, 0};
  int namePrompts = 0;
  bool nameAnswer = true;
};
