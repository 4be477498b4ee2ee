// The frame set of a title laid out in frames: a static splitter inside the
// main view with one page window per frame, as the title's layout places
// them; two layouts nest a second splitter in one pane. The frames are
// checked before any pane is made: a frame that would take a pane already
// taken gets none, and a pane that no frame takes shows an empty window.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/Splitter.h"

class CPlate;
class CWndPage;
class CWndTitle;

// The nested splitter of layouts 2 and 8; its active pane is the frame
// set's when that one is nested.
class CPaneSplitter : public ui::Splitter {
 public:
  explicit CPaneSplitter(CWndTitle* frameSet) : frameSet_(frameSet) {}
  ui::Window* GetActivePane(int* row = nullptr, int* column = nullptr) override;
  void SetActivePane(int row, int column, ui::Window* window = nullptr) override;

 private:
  CWndTitle* frameSet_;
};

// The window in the outer splitter's pane that holds the nested splitter.
class CKestraPaneContainer : public ui::Window {
 public:
  explicit CKestraPaneContainer(CWndTitle* frameSet) : splitter(frameSet) {}
  ~CKestraPaneContainer() override { DestroyWindow(); }
  CPaneSplitter splitter;
};

class CWndTitle : public ui::Splitter {
 public:
  struct PaneEntry {
    std::unique_ptr<CWndPage> window;
    CPlate* frame = nullptr;
    int row = 0;
    int column = 0;
    int nested = 0;
  };

  CWndTitle();
  ~CWndTitle() override;

  // Builds the frame set of `title` in `view`; false when the title has no
  // frame layout or the splitter cannot be made.
  bool CreateFrames(ui::Window* view, CPlate* title);
  // Centres the frame set in the view's client area (scrolled by the view's
  // scroll position).
  void CenterInView(int clientWidth, int clientHeight);

  ui::Window* GetActivePane(int* row = nullptr, int* column = nullptr) override;
  void SetActivePane(int row, int column, ui::Window* window = nullptr) override;

  const std::vector<std::unique_ptr<PaneEntry>>& Panes() const { return panes_; }
  // The page window of the pane whose frame is `frame`, or none.
  CWndPage* PaneOfFrame(const CPlate* frame) const;
  CWndPage* ActivePageWindow();
  int GetFrameSetWidth() const { return width_; }
  int GetFrameSetHeight() const { return height_; }
  CPlate* GetTitle() const { return title_; }
  CKestraPaneContainer* GetPaneContainer() const { return container_.get(); }

 protected:
  void OnDestroy() override;

 private:
  friend class CPaneSplitter;
  CWndPage* MakePane(ui::Splitter& splitter, int row, int column, CPlate* frame, int nested);
  void Place();

  ui::Window* view_ = nullptr;
  CPlate* title_ = nullptr;
  int xOffset_ = 0;
  int yOffset_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::unique_ptr<PaneEntry>> panes_;
  int active_ = -1;
  std::unique_ptr<CKestraPaneContainer> container_;
};
