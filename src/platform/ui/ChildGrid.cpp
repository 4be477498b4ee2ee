/*
 * Divides the common bounds of a set of rectangles into equal cells and finds those that meet a
 * box from a given z upward. Build sorts by z and lists entry indexes per cell in one flat array;
 * CollectFrom needs that ascending order to skip lower entries by binary search. Both turn
 * coordinates into cells through CellX and CellY, so an entry and a query touching the same point
 * reach the same cell.
 */
#include "platform/ui/ChildGrid.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// An entry covering more cells than this is kept apart and met by every
// query: a background under the whole page would otherwise be filed in
// every cell.
constexpr int64_t kMostCellsPerEntry = 16;

}  // namespace

// Coordinates outside the bounds land in the border cells, so a box may hang over the edge. There
// must be at least one column, or the clamp range is invalid.
int ChildGrid::CellX(int x) const {
  const int64_t c = (int64_t(x) - bounds_.left) / cellWidth_;
  return int(std::clamp<int64_t>(c, 0, columns_ - 1));
}

int ChildGrid::CellY(int y) const {
  const int64_t c = (int64_t(y) - bounds_.top) / cellHeight_;
  return int(std::clamp<int64_t>(c, 0, rows_ - 1));
}

void ChildGrid::Build(std::vector<Child> children) {
  entries_.clear();
  cellStart_.clear();
  cellEntries_.clear();
  wide_.clear();
  columns_ = rows_ = 0;
  std::erase_if(children, [](const Child& c) { return c.rect.IsEmpty(); });
  if (children.empty()) return;
  // Entries are stored in this order, so a smaller index never has a larger z.
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.z < b.z; });
  bounds_ = children.front().rect;
  for (const Child& c : children) {
    bounds_.left = std::min(bounds_.left, c.rect.left);
    bounds_.top = std::min(bounds_.top, c.rect.top);
    bounds_.right = std::max(bounds_.right, c.rect.right);
    bounds_.bottom = std::max(bounds_.bottom, c.rect.bottom);
  }
  // About one cell per child, the cells as near square as the bounds allow.
  const double n = double(children.size());
  const double width = double(int64_t(bounds_.right) - bounds_.left);
  const double height = double(int64_t(bounds_.bottom) - bounds_.top);
  // For example 100 children in 400 by 100 give sqrt(100 * 4) = 20 columns and 5 rows of 20 by 20
  // cells.
  columns_ = int(std::clamp(std::lround(std::sqrt(n * width / height)), 1L, long(children.size())));
  rows_ = int(std::clamp(std::lround(n / columns_), 1L, long(children.size())));
  cellWidth_ = std::max<int64_t>(1, int64_t(std::ceil(width / columns_)));
  cellHeight_ = std::max<int64_t>(1, int64_t(std::ceil(height / rows_)));

  entries_.reserve(children.size());
  // Each count goes one slot past its cell, so the running sum below yields start offsets: cells
  // holding 2, 0 and 3 entries become 0, 2, 2, 5.
  std::vector<uint32_t> counts(size_t(columns_) * size_t(rows_) + 1, 0);
  for (const Child& c : children) {
    Entry e{c.rect, c.z, CellX(c.rect.left), CellY(c.rect.top), false};
    const int x1 = CellX(c.rect.right - 1), y1 = CellY(c.rect.bottom - 1);
    e.wide = int64_t(x1 - e.cellX + 1) * (y1 - e.cellY + 1) > kMostCellsPerEntry;
    if (e.wide) wide_.push_back(uint32_t(entries_.size()));
    entries_.push_back(e);
    if (e.wide) continue;
    for (int y = e.cellY; y <= y1; ++y)
      for (int x = e.cellX; x <= x1; ++x) ++counts[size_t(y) * size_t(columns_) + size_t(x) + 1];
  }
  for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  // Copied before the second pass, which advances counts as write positions.
  cellStart_ = counts;
  cellEntries_.resize(counts.back());
  for (uint32_t index = 0; index < entries_.size(); ++index) {
    const Entry& e = entries_[index];
    if (e.wide) continue;
    const int x1 = CellX(e.rect.right - 1), y1 = CellY(e.rect.bottom - 1);
    for (int y = e.cellY; y <= y1; ++y)
      for (int x = e.cellX; x <= x1; ++x) cellEntries_[counts[size_t(y) * size_t(columns_) + size_t(x)]++] = index;
  }
}

bool ChildGrid::CollectFrom(uint32_t firstZ, const RECT& box, std::vector<RECT>& out) const {
  if (entries_.empty() || box.IsEmpty() || !RectsMeet(box, bounds_)) return false;
  auto holdsBox = [&](const RECT& r) {
    return r.left <= box.left && r.top <= box.top && box.right <= r.right && box.bottom <= r.bottom;
  };
  auto fromFirstZ = [&](const uint32_t* begin, const uint32_t* end) {
    return std::partition_point(begin, end, [&](uint32_t index) { return entries_[index].z < firstZ; });
  };
  const uint32_t* wideEnd = wide_.data() + wide_.size();
  for (const uint32_t* k = fromFirstZ(wide_.data(), wideEnd); k != wideEnd; ++k) {
    const Entry& e = entries_[*k];
    if (!RectsMeet(e.rect, box)) continue;
    if (holdsBox(e.rect)) return true;
    out.push_back(e.rect);
  }
  // Right and bottom edges are exclusive; without the - 1 a box ending on a cell border would also
  // visit the next cell.
  const int x0 = CellX(box.left), x1 = CellX(box.right - 1);
  const int y0 = CellY(box.top), y1 = CellY(box.bottom - 1);
  for (int y = y0; y <= y1; ++y) {
    const size_t row = size_t(y) * size_t(columns_);
    for (int x = x0; x <= x1; ++x) {
      const uint32_t* end = cellEntries_.data() + cellStart_[row + size_t(x) + 1];
      // For an entry over columns 1 to 3 and a box over 2 to 4, max(1, 2) = 2, so only column 2
      // takes it.
      for (const uint32_t* k = fromFirstZ(cellEntries_.data() + cellStart_[row + size_t(x)], end); k != end; ++k) {
        const Entry& e = entries_[*k];
        // An entry filed in several cells the box covers is taken in the
        // first of them only.
        if (std::max(e.cellX, x0) != x || std::max(e.cellY, y0) != y || !RectsMeet(e.rect, box)) continue;
        if (holdsBox(e.rect)) return true;
        out.push_back(e.rect);
      }
    }
  }
  // No single rectangle holds the box, though those collected may still cover it together.
  return false;
}

}  // namespace ui
