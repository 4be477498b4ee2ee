/*
 * Builds brushes through factory functions and answers, pixel by pixel, which points of an 8x8
 * hatch tile belong to its lines. Colours are cut to 24 bits on the way in.
 */
#include "platform/gfx/Brush.h"

#include "platform/gfx/GfxDefs.h"

std::shared_ptr<Brush> Brush::CreateSolid(COLORREF color) {
  return std::shared_ptr<Brush>(new Brush(BS_SOLID, 0, color & 0x00FFFFFF));
}

std::shared_ptr<Brush> Brush::CreateHatch(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return std::shared_ptr<Brush>(new Brush(BS_HATCHED, hatch, color & 0x00FFFFFF));
}

std::shared_ptr<Brush> Brush::CreateNull() { return std::shared_ptr<Brush>(new Brush(BS_NULL, 0, 0)); }

std::shared_ptr<Brush> Brush::Stock(int id) {
  // Built once, on the first call, and shared by later callers. The order must follow the numeric
  // order of the stock ids, since the id is the index.
  static const std::shared_ptr<Brush> kBrushes[6] = {CreateSolid(RGB(255, 255, 255)), CreateSolid(RGB(192, 192, 192)),
                                                     CreateSolid(RGB(128, 128, 128)), CreateSolid(RGB(64, 64, 64)),
                                                     CreateSolid(RGB(0, 0, 0)),       CreateNull()};
  if (id < WHITE_BRUSH || id > NULL_BRUSH) return nullptr;
  return kBrushes[id];
}

bool Brush::IsNull() const { return style_ == BS_NULL; }

// Masking with 7 repeats the tile in both directions, negative coordinates included: x = -1
// becomes 7 and x = 10 becomes 2.
bool Brush::HatchBit(int x, int y) const {
  x &= 7;
  y &= 7;
  switch (hatch_) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 7;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x == 7 - y;
    case HS_CROSS:
      return x == 7 || y == 7;
    case HS_DIAGCROSS:
      return x == y || x == 7 - y;
    default:
      return false;
  }
}
