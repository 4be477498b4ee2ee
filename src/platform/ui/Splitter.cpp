/*
 * Lays out a fixed grid of child windows and paints the gaps between them. SetPane attaches a
 * window, and RecalcLayout then positions every pane from GetPaneRect, creating placeholders for
 * panes without a window. Layout runs again on each size change and whenever the bar sizes change.
 * Pane windows are plain pointers owned elsewhere, while placeholders belong to the splitter.
 */
#include "platform/ui/Splitter.h"

#include <algorithm>

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowDC.h"

namespace ui {

Splitter::Splitter() = default;

// Placeholders are children of this window, so they go before it does.
Splitter::~Splitter() {
  for (Pane& p : panes_) p.placeholder.reset();
  DestroyWindow();
}

bool Splitter::CreateStatic(Window* parent, int rows, int columns, DWORD style, UINT id) {
  // PaneId reserves 16 ids per row; a column 16 in row 0 would get the same id as row 1, column 0.
  if (!parent || rows < 1 || rows > 16 || columns < 1 || columns > 16) return false;
  rows_ = rows;
  columns_ = columns;
  panes_.clear();
  // The grid must exist before CreateEx, because a size message during creation can reach
  // RecalcLayout.
  panes_.resize(size_t(rows) * size_t(columns));
  RECT client{};
  parent->GetClientRect(&client);
  return CreateEx(0, u"", u"", style | WS_CHILD | WS_CLIPCHILDREN, client, parent, id);
}

void Splitter::SetBarSizes(int bar, int border) {
  bar_ = std::max(bar, 0);
  border_ = std::max(border, 0);
  RecalcLayout();
}

// Panes are stored row by row: in a grid of 3 columns, row 1, column 2 is index 5. Returns null
// outside the grid.
Splitter::Pane* Splitter::At(int row, int column) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
  return &panes_[size_t(row) * size_t(columns_) + size_t(column)];
}

const Splitter::Pane* Splitter::At(int row, int column) const { return const_cast<Splitter*>(this)->At(row, column); }

bool Splitter::SetPane(int row, int column, Window* window, SIZE ideal) {
  Pane* p = At(row, column);
  if (!p || p->window || !window) return false;
  // Removed before the new window takes over the same control id.
  p->placeholder.reset();
  p->window = window;
  p->ideal = SIZE{std::max<LONG>(ideal.cx, 0), std::max<LONG>(ideal.cy, 0)};
  window->SetDlgCtrlID(PaneId(row, column));
  RecalcLayout();
  return true;
}

void Splitter::DeletePane(int row, int column) {
  // The ideal size stays, so the grid keeps its shape; the next layout puts a placeholder here.
  if (Pane* p = At(row, column)) p->window = nullptr;
}

RECT Splitter::GetPaneRect(int row, int column) const {
  RECT client{};
  GetClientRect(&client);
  // Each column its ideal width (the widest pane's), the last the rest.
  auto edges = [&](int count, bool across, int total) {
    // Holds count + 1 edges. Ideal widths 100 and 50 plus a last column, in 400 pixels with bars
    // of 6 and no border, give 0, 106, 162 and 400, so the columns are 100, 50 and 238 wide.
    std::vector<int> starts(size_t(count) + 1);
    int at = border_;
    for (int i = 0; i < count; ++i) {
      starts[size_t(i)] = at;
      LONG ideal = 0;
      for (int j = 0; j < (across ? rows_ : columns_); ++j) {
        const Pane* p = across ? At(j, i) : At(i, j);
        if (p) ideal = std::max(ideal, across ? p->ideal.cx : p->ideal.cy);
      }
      // When the window is too small, the last pane shrinks to zero rather than to a negative
      // size.
      at = i + 1 < count ? at + int(ideal) + bar_ : std::max(total - border_, at);
    }
    starts[size_t(count)] = std::max(total - border_, at);
    return starts;
  };
  const std::vector<int> xs = edges(columns_, true, client.right);
  const std::vector<int> ys = edges(rows_, false, client.bottom);
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return RECT{};
  const int right = column + 1 < columns_ ? xs[size_t(column) + 1] - bar_ : xs[size_t(columns_)];
  const int bottom = row + 1 < rows_ ? ys[size_t(row) + 1] - bar_ : ys[size_t(rows_)];
  return RECT{xs[size_t(column)], ys[size_t(row)], std::max(right, xs[size_t(column)]),
              std::max(bottom, ys[size_t(row)])};
}

void Splitter::RecalcLayout() {
  // Lets panes and bar sizes be set before the window is created.
  if (!IsWindow()) return;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      Pane* p = At(r, c);
      if (!p->window && !p->placeholder) {
        auto empty = std::make_unique<Window>();
        // On failure the pane stays empty and is tried again at the next layout.
        if (!empty->CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, RECT{}, this, PaneId(r, c))) continue;
        p->placeholder = std::move(empty);
      }
      Window* w = p->window ? p->window : p->placeholder.get();
      const RECT rect = GetPaneRect(r, c);
      if (w && w->IsWindow())
        w->SetWindowPos(static_cast<const Window*>(nullptr), rect.left, rect.top, rect.Width(), rect.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
    }
  Invalidate(true);
}

// Gives null, with row and column left untouched, when the active pane has lost its window.
Window* Splitter::GetActivePane(int* row, int* column) {
  Pane* p = At(activeRow_, activeColumn_);
  if (!p || !p->window) return nullptr;
  if (row) *row = activeRow_;
  if (column) *column = activeColumn_;
  return p->window;
}

// A window found in the grid takes precedence over row and column. Otherwise they are used, and a
// pane without a window leaves the active one unchanged.
void Splitter::SetActivePane(int row, int column, Window* window) {
  if (window)
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < columns_; ++c)
        if (At(r, c)->window == window) {
          activeRow_ = r;
          activeColumn_ = c;
          return;
        }
  if (At(row, column) && At(row, column)->window) {
    activeRow_ = row;
    activeColumn_ = column;
  }
}

void Splitter::OnSize(UINT, int, int) { RecalcLayout(); }

void Splitter::OnPaint() {
  // The bars and borders: what the panes leave uncovered.
  PaintDC dc(this);
  if (!dc.get()) return;
  RECT client{};
  GetClientRect(&client);
  // Fills the entire client area; WS_CLIPCHILDREN, added in CreateStatic, keeps this from painting
  // over the panes.
  dc.get()->FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
}

}  // namespace ui
