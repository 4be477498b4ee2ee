// A pen: style (PS_SOLID, PS_NULL, PS_INSIDEFRAME; dashes draw solid), width
// in pixels (0 and 1 are one pixel, at most 32767) and colour. Immutable.
#pragma once
#include <memory>

#include "platform/types/Types.h"

class Pen {
 public:
  static std::shared_ptr<Pen> Create(int style, int width, COLORREF color);
  // WHITE_PEN, BLACK_PEN, NULL_PEN; nullptr for other ids.
  static std::shared_ptr<Pen> Stock(int id);

  int Style() const { return style_; }
  int Width() const { return width_; }
  COLORREF Color() const { return color_; }
  bool IsNull() const;

 private:
  Pen(int style, int width, COLORREF color) : style_(style), width_(width), color_(color) {}
  int style_;
  int width_;
  COLORREF color_;
};
