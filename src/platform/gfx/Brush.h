// A brush: solid colour, hatch pattern (HS_*; lines in the brush colour, the
// gaps in the background colour when the mode is OPAQUE) or null. Immutable.
#pragma once
#include <memory>

#include "platform/types/Types.h"

class Brush {
 public:
  static std::shared_ptr<Brush> CreateSolid(COLORREF color);
  static std::shared_ptr<Brush> CreateHatch(int hatch, COLORREF color);
  static std::shared_ptr<Brush> CreateNull();
  // WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH,
  // NULL_BRUSH; nullptr for other ids.
  static std::shared_ptr<Brush> Stock(int id);

  int Style() const { return style_; }  // BS_SOLID, BS_HATCHED, BS_NULL
  COLORREF Color() const { return color_; }
  bool IsNull() const;
  // For a hatch: whether pixel (x, y) of the 8x8 pattern (brush origin at 0,0)
  // is a line pixel.
  bool HatchBit(int x, int y) const;

 private:
  Brush(int style, int hatch, COLORREF color) : style_(style), hatch_(hatch), color_(color) {}
  int style_;
  int hatch_;
  COLORREF color_;
};
