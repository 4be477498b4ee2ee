// A logical palette. The screen is true colour, so palettes are only kept,
// selected and read (GetDIBits to 4 or 8 bits takes its colour table from the
// selected palette); realising one changes nothing.
#pragma once
#include <memory>
#include <vector>

#include "platform/types/Types.h"

class Palette {
 public:
  // From a LOGPALETTE header and its entries (palNumEntries, at most 256).
  static std::shared_ptr<Palette> Create(const PALETTEENTRY* entries, int count);
  // The stock default palette: the 20 static system colours.
  static std::shared_ptr<Palette> Default();

  // Copies up to `count` entries from `start`; answers how many were copied.
  int GetEntries(int start, int count, PALETTEENTRY* out) const;
  const std::vector<PALETTEENTRY>& Entries() const { return entries_; }

 private:
  std::vector<PALETTEENTRY> entries_;
};
