/*
 * Pens come from one factory that brings the width into 1..32767 and strips the colour's top byte;
 * the three stock pens are built once through it and shared, so asking again gives the same
 * object.
 */
#include "platform/gfx/Pen.h"

#include <algorithm>

#include "platform/gfx/GfxDefs.h"

std::shared_ptr<Pen> Pen::Create(int style, int width, COLORREF color) {
  return std::shared_ptr<Pen>(new Pen(style, std::clamp(width, 1, 32767), color & 0x00FFFFFF));
}

std::shared_ptr<Pen> Pen::Stock(int id) {
  static const std::shared_ptr<Pen> kWhite = Create(PS_SOLID, 1, RGB(255, 255, 255));
  static const std::shared_ptr<Pen> kBlack = Create(PS_SOLID, 1, RGB(0, 0, 0));
  static const std::shared_ptr<Pen> kNull = Create(PS_NULL, 1, 0);
  switch (id) {
    case WHITE_PEN:
      return kWhite;
    case BLACK_PEN:
      return kBlack;
    case NULL_PEN:
      return kNull;
    default:
      return nullptr;
  }
}

bool Pen::IsNull() const { return style_ == PS_NULL; }
