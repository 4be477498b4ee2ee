/*
 * Lays a title's frames out as page windows in a splitter, with a second splitter inside one pane
 * for some layouts. CreateFrames first gives each frame a cell, then makes the outer splitter, the
 * panes and, where a frame calls for it, the container with the nested splitter. Outer and nested
 * panes share the one list panes_ and the one index active_, so both splitters answer for the
 * active pane from the same state. The entries own the page windows while the splitters hold plain
 * pointers to them, which fixes the order in OnDestroy.
 */
#include "runtime/WndTitle.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "model/Plate.h"
#include "runtime/PageHost.h"
#include "runtime/WndPage.h"

namespace {

constexpr int kTitleWidth = 1009;
constexpr int kTitleHeight = 662;
constexpr int kThickBar = 6;

// A frame must have every bit of `sides`; sharing just some of them is no match.
bool Has(const CPlate* frame, uint32_t sides) { return (frame->m_nFrameSides & sides) == sides; }

// The product is taken in 64 bits so that a large size cannot overflow. 1009 at 150 percent gives
// 1513; a negative result becomes 0.
int Zoomed(int value, int zoom) { return int(std::clamp<int64_t>(int64_t(value) * zoom / 100, 0, 1 << 20)); }

// Where one frame goes: the outer splitter or the nested one, and the cell.
struct Placement {
  CPlate* frame = nullptr;
  int nested = 0;
  int row = 0;
  int column = 0;
};

// The first cell of the layout whose sides the frame has decides where it
// goes; false when it has none.
bool PlaceFrame(const FrameStyleLayout& layout, const CPlate* frame, Placement* out) {
  for (const FramePaneCell& cell : layout) {
    if (!Has(frame, cell.sides)) continue;
    out->nested = cell.nested ? 1 : 0;
    out->row = cell.row;
    out->column = cell.column;
    return true;
  }
  return false;
}

}  // namespace

// ---- Nested splitter ----

ui::Window* CPaneSplitter::GetActivePane(int* row, int* column) {
  // The index counts in the frame set's whole list, so it may point at an outer pane; then this
  // splitter has no active pane and answers null.
  const int a = frameSet_->active_;
  if (a < 0 || size_t(a) >= frameSet_->panes_.size() || !frameSet_->panes_[size_t(a)]->nested) return nullptr;
  const auto& e = frameSet_->panes_[size_t(a)];
  if (row) *row = e->row;
  if (column) *column = e->column;
  return e->window.get();
}

void CPaneSplitter::SetActivePane(int row, int column, ui::Window* window) {
  // The window is looked for first. When it is null or not a nested pane, the row and column
  // decide, and if they match nothing the active pane stays as it was.
  auto& panes = frameSet_->panes_;
  for (size_t i = 0; window && i < panes.size(); ++i)
    if (panes[i]->nested && panes[i]->window.get() == window) {
      frameSet_->active_ = int(i);
      return;
    }
  for (size_t i = 0; i < panes.size(); ++i)
    if (panes[i]->nested && panes[i]->row == row && panes[i]->column == column) {
      frameSet_->active_ = int(i);
      return;
    }
}

// ---- Frame set ----

CWndTitle::CWndTitle() = default;

CWndTitle::~CWndTitle() {
  // Called while the overrides of this class still apply, so that OnDestroy can detach the panes;
  // the two lines after it cover a frame set that never had a window.
  if (IsWindow()) DestroyWindow();
  panes_.clear();
  container_.reset();
}

// Makes one page window in a splitter cell and records it. The entry takes ownership after the
// splitter has been given the raw pointer. When the window cannot be made, null comes back,
// nothing is recorded and the cell stays empty.
CWndPage* CWndTitle::MakePane(ui::Splitter& splitter, int row, int column, CPlate* frame, int nested) {
  auto page = std::make_unique<CWndPage>();
  page->SetMainView(view_);
  page->SetFrame(frame);
  const int zoom = dynamic_cast<IPageHost*>(view_) ? dynamic_cast<IPageHost*>(view_)->GetZoomPercent() : 100;
  if (!page->CreatePageWindow(view_, nullptr, &splitter)) return nullptr;
  splitter.SetPane(row, column, page.get(), SIZE{Zoomed(frame->m_nWidth, zoom), Zoomed(frame->m_nHeight, zoom)});
  auto entry = std::make_unique<PaneEntry>();
  entry->window = std::move(page);
  entry->frame = frame;
  entry->row = row;
  entry->column = column;
  entry->nested = nested;
  CWndPage* raw = entry->window.get();
  panes_.push_back(std::move(entry));
  return raw;
}

bool CWndTitle::CreateFrames(ui::Window* view, CPlate* title) {
  if (!view || !title || title->GetType() != TAG_TITL) return false;
  const FrameStyleLayout* layout = FrameStyleLayoutOf(title->m_nFrameStyle);
  if (!layout) return false;
  view_ = view;
  title_ = title;
  auto* host = dynamic_cast<IPageHost*>(view);
  const int zoom = host ? host->GetZoomPercent() : 100;
  // A size of -1 means not set and takes the default: at 50 percent zoom the width is then 504 and
  // the height 331.
  width_ = Zoomed(title->m_nWidth == -1 ? kTitleWidth : title->m_nWidth, zoom);
  height_ = Zoomed(title->m_nHeight == -1 ? kTitleHeight : title->m_nHeight, zoom);

  // Check every frame first: each cell goes to the first frame that claims
  // it; the others get no pane.
  std::vector<Placement> placed;
  std::set<std::tuple<int, int, int>> taken;
  for (CBaseObject* child : title->GetChildren()) {
    if (child->GetType() != TAG_FRAM) continue;
    Placement p;
    p.frame = static_cast<CPlate*>(child);
    // The cell is claimed only after PlaceFrame has filled it in. If two frames both match outer
    // cell (0, 0), the second insert fails and that frame is dropped.
    if (!PlaceFrame(*layout, p.frame, &p) || !taken.insert({p.nested, p.row, p.column}).second) continue;
    placed.push_back(p);
  }
  // The nested panes exist only with the frame that makes their container.
  const auto makesContainer = [&](const Placement& p) { return p.nested && p.row == 0 && p.column == 0; };
  const bool hasContainer = std::any_of(placed.begin(), placed.end(), makesContainer);

  if (!CreateStatic(view, layout->rows, layout->columns, WS_CHILD | WS_VISIBLE)) return false;
  SetBarSizes(title->m_bThickFrame ? kThickBar : 0, 0);

  for (const Placement& p : placed) {
    if (!p.nested) {
      MakePane(*this, p.row, p.column, p.frame, 0);
      continue;
    }
    // The nested frame at (0, 0) builds the container and the inner loop then makes all nested
    // panes, its own included, so the other nested frames are passed over here.
    if (!makesContainer(p) || !hasContainer) continue;
    // The container: its pane in the outer splitter, its own splitter with
    // every nested frame, appended to the list together. Beside the first
    // pane it is as high as the title, below it as wide.
    const bool beside = layout->containerColumn > 0;
    const SIZE ideal =
        beside ? SIZE{Zoomed(p.frame->m_nWidth, zoom), height_} : SIZE{width_, Zoomed(p.frame->m_nHeight, zoom)};
    auto container = std::make_unique<CKestraPaneContainer>(this);
    if (!container->CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, ideal.cx, ideal.cy}, this,
                             0))
      continue;
    CPaneSplitter& nested = container->splitter;
    // Leaving at this point destroys the container, and no nested frame gets a pane.
    if (!nested.CreateStatic(container.get(), layout->nestedRows, layout->nestedColumns, WS_CHILD | WS_VISIBLE))
      continue;
    nested.SetBarSizes(title->m_bThickFrame ? kThickBar : 0, 0);
    nested.SetWindowPos(static_cast<const ui::Window*>(nullptr), 0, 0, ideal.cx, ideal.cy, SWP_NOZORDER);
    for (const Placement& q : placed)
      if (q.nested) MakePane(nested, q.row, q.column, q.frame, 1);
    nested.RecalcLayout();
    SetPane(layout->containerRow, layout->containerColumn, container.get(), ideal);
    // The outer splitter has only a pointer to the container; this member keeps it alive until
    // OnDestroy.
    container_ = std::move(container);
  }
  RecalcLayout();
  if (host) host->SetScrollSizes(width_, height_);
  RECT client{};
  view->GetClientRect(&client);
  // A client 1200 wide and a frame set 1009 wide give an offset of 95. A frame set larger than the
  // view starts at 0 and is shifted by the scroll position alone.
  xOffset_ = client.Width() > width_ ? (client.Width() - width_) / 2 : 0;
  yOffset_ = client.Height() > height_ ? (client.Height() - height_) / 2 : 0;
  const POINT scroll = host ? host->GetScrollPosition() : POINT{0, 0};
  SetWindowPos(HWND_TOP, xOffset_ - scroll.x, yOffset_ - scroll.y, width_, height_, SWP_SHOWWINDOW);
  return true;
}

// Repeats the centring of CreateFrames for a new client size. The zero width and height are
// ignored because of SWP_NOSIZE.
void CWndTitle::CenterInView(int clientWidth, int clientHeight) {
  if (!IsWindow()) return;
  xOffset_ = clientWidth > width_ ? (clientWidth - width_) / 2 : 0;
  yOffset_ = clientHeight > height_ ? (clientHeight - height_) / 2 : 0;
  auto* host = dynamic_cast<IPageHost*>(view_);
  const POINT scroll = host ? host->GetScrollPosition() : POINT{0, 0};
  SetWindowPos(static_cast<const ui::Window*>(nullptr), xOffset_ - scroll.x, yOffset_ - scroll.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ui::Window* CWndTitle::GetActivePane(int* row, int* column) {
  if (active_ < 0 || size_t(active_) >= panes_.size()) return nullptr;
  const auto& e = panes_[size_t(active_)];
  // The nested splitter resolves the same index and fills in the row and column, which count in
  // its own grid.
  if (e->nested) return container_ ? container_->splitter.GetActivePane(row, column) : nullptr;
  if (row) *row = e->row;
  if (column) *column = e->column;
  return e->window.get();
}

void CWndTitle::SetActivePane(int row, int column, ui::Window* window) {
  for (size_t i = 0; window && i < panes_.size(); ++i)
    if (panes_[i]->window.get() == window) {
      active_ = int(i);
      return;
    }
  // A window that is not in the list changes nothing; the row and column count only when no window
  // was given.
  if (window) return;
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i]->row == row && panes_[i]->column == column) {
      active_ = int(i);
      return;
    }
}

CWndPage* CWndTitle::PaneOfFrame(const CPlate* frame) const {
  for (const auto& e : panes_)
    if (e->frame == frame) return e->window.get();
  return nullptr;
}

CWndPage* CWndTitle::ActivePageWindow() { return dynamic_cast<CWndPage*>(GetActivePane()); }

void CWndTitle::OnDestroy() {
  while (!panes_.empty()) {
    auto& e = panes_.front();
    // The splitter that holds the pane must drop its pointer before the window is freed. The
    // container goes last, since the nested splitter used here is part of it.
    ui::Splitter& owner = e->nested && container_ ? static_cast<ui::Splitter&>(container_->splitter) : *this;
    owner.DeletePane(e->row, e->column);
    e->window.reset();
    panes_.erase(panes_.begin());
  }
  container_.reset();
  active_ = -1;
}
