// The rectangles of a window's children filed in the cells of a grid, so that
// the children from some place in the z-order up that meet an area are found
// without walking them all: on a page of thousands of windows each window's
// visible area then costs about what its neighbours make it cost.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types/Types.h"

namespace ui {

class ChildGrid {
 public:
  struct Child {
    RECT rect;  // in the parent's client area
    uint32_t z;  // place among the siblings, the bottom one 0
  };
  // The shown children, in any order; empty rectangles are left out.
  void Build(std::vector<Child> children);
  // Adds the rectangle of every child at place `firstZ` or above that meets
  // `box`, each once, in no particular order. Answers true, at once and with
  // `out` holding only some of them, when one of them holds the whole box.
  bool CollectFrom(uint32_t firstZ, const RECT& box, std::vector<RECT>& out) const;

 private:
  struct Entry {
    RECT rect;
    uint32_t z;
    int cellX, cellY;  // first cell it covers
    bool wide;
  };
  int CellX(int x) const;
  int CellY(int y) const;

  // Bottom to top, as are the lists below, so that a query skips the
  // children under `firstZ` by a search.
  std::vector<Entry> entries_;
  // The entries of cell (x, y) are cellEntries_[cellStart_[y * columns_ + x]
  // ..cellStart_[y * columns_ + x + 1]).
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellEntries_;
  // Entries that cover too many cells to file: met by every query.
  std::vector<uint32_t> wide_;
  RECT bounds_{};
  int columns_ = 0, rows_ = 0;
  int64_t cellWidth_ = 1, cellHeight_ = 1;
};

}  // namespace ui
