/*
 * Fits one rectangle into another and inverts colours, working in 64 bits so that differences of
 * extreme coordinates cannot overflow.
 */
#include "common/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace {
LONG ToLong(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void FitRectKeepAspect(const RECT& bound, RECT& rect, bool centre) {
  const int64_t w = int64_t(rect.right) - rect.left;
  const int64_t h = int64_t(rect.bottom) - rect.top;
  if (w <= 0 || h <= 0) return;
  const int64_t bw = int64_t(bound.right) - bound.left;
  const int64_t bh = int64_t(bound.bottom) - bound.top;
  // The smaller ratio satisfies both sides: a 200 by 100 rectangle in a 100 by 100 bound gets
  // scale 0.5, becomes 100 by 50 and, when centred, starts at 0, 25.
  const double scale = std::min(double(bh) / double(h), double(bw) / double(w));
  const int64_t nw = int64_t(scale * double(w));
  const int64_t nh = int64_t(scale * double(h));
  if (centre) {
    rect.left = ToLong(bw / 2 - nw / 2);
    rect.top = ToLong(bh / 2 - nh / 2);
  }
  rect.right = ToLong(int64_t(rect.left) + nw);
  rect.bottom = ToLong(int64_t(rect.top) + nh);
}

COLORREF InvertRGB(COLORREF colour) {
  return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}
