// A static splitter: a window divided into a fixed grid of panes, each holding
// one child window, separated by bars that the learner cannot drag. Each
// column takes its ideal width and each row its ideal height, the last ones
// whatever is left. A pane that never got a window shows an empty one, so a
// grid with missing panes still lays out.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

// Control id of the pane in row 0, column 0; the pane in row r, column c
// has this id + r * 16 + c.
constexpr UINT kFirstPaneId = 0xE900;

class Splitter : public Window {
 public:
  Splitter();
  ~Splitter() override;

  // Creates the splitter as a child of `parent` with `rows` x `columns`
  // panes (1 to 16 each). false when the window cannot be made.
  bool CreateStatic(Window* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = kFirstPaneId);
  // Width of the bars between panes and of the border around them; 0 makes
  // panes touch.
  void SetBarSizes(int bar, int border);
  // Makes `window` (already a child of the splitter) the pane's window with
  // its ideal size; an empty placeholder there is destroyed. False when the
  // pane is outside the grid or already has a window.
  bool SetPane(int row, int column, Window* window, SIZE ideal);
  // Detaches the pane's window (the caller deletes it).
  void DeletePane(int row, int column);
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return columns_; }
  UINT PaneId(int row, int column) const { return kFirstPaneId + UINT(row) * 16 + UINT(column); }
  // The pane's rectangle in the splitter's client area.
  RECT GetPaneRect(int row, int column) const;
  // Places every pane; missing ones get an empty window.
  void RecalcLayout();

  // The pane that is active; none before any was made active.
  virtual Window* GetActivePane(int* row = nullptr, int* column = nullptr);
  virtual void SetActivePane(int row, int column, Window* window = nullptr);

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  bool OnEraseBkgnd(DC*) override { return TRUE; }

 private:
  struct Pane {
    Window* window = nullptr;
    std::unique_ptr<Window> placeholder;
    SIZE ideal{0, 0};
  };
  Pane* At(int row, int column);
  const Pane* At(int row, int column) const;

  int rows_ = 0;
  int columns_ = 0;
  std::vector<Pane> panes_;
  int bar_ = 6;
  int border_ = 0;
  int activeRow_ = -1;
  int activeColumn_ = -1;
};

}  // namespace ui
