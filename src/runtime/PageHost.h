// What the page window needs of the scrolling view that holds it: the zoom,
// the scroll sizes and position, deselecting every object window and the
// learner-name prompt. The main view implements it; a view without it
// counts as zoom 100 that never scrolls and has no name dialog (a test that
// would ask for the name goes on without one).
#pragma once
#include "platform/types/Types.h"

class CBaseObject;

namespace ui {
class Window;
}

class IPageHost {
 public:
  virtual ~IPageHost() = default;
  virtual int GetZoomPercent() const = 0;
  // The scrollable extent (the page size, or the client size without a page).
  virtual void SetScrollSizes(int cx, int cy) = 0;
  virtual POINT GetScrollPosition() const = 0;
  virtual void ScrollToPosition(POINT position) = 0;
  // Shows the learner-name dialog modally over `page`; true when it ended
  // with OK.
  virtual bool AskLearnerName(ui::Window* page) = 0;
  // A page window shown in a pane of a frame set leaves scrolling and
  // centring to the frame set.
  virtual bool IsFrameSet() const { return false; }
  // A page window finished showing `page` (posted after the load, in order
  // with the learner's input); `frame`: its frame, none outside a frame set.
  // The main view passes it to its page windows.
  virtual void OnPageShown(CBaseObject* page, CBaseObject* frame) {}
};
