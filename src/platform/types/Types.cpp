/*
 * Rectangle arithmetic with half-open edges, plus scaling of integers. The results go to the
 * caller's rectangle, and the bool tells whether that rectangle has any area.
 */
#include "platform/types/Types.h"

#include <algorithm>
#include <cstdlib>

bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  // Computed in a local first, so out may point to a or b.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) r = RECT{};
  *out = r;
  return !r.IsEmpty();
}

bool UnionRect(RECT* out, const RECT& a, const RECT& b) {
  if (a.IsEmpty() && b.IsEmpty()) {
    *out = RECT{};
    return false;
  }
  if (a.IsEmpty()) {
    *out = b;
    return true;
  }
  if (b.IsEmpty()) {
    *out = a;
    return true;
  }
  *out =
      RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
  return true;
}

void SetRectEmpty(RECT* r) { *r = RECT{}; }

bool PtInRect(const RECT& r, POINT p) { return r.Contains(p); }

// number * numerator / denominator with a 64-bit intermediate, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t prod = int64_t(number) * numerator;
  bool neg = (prod < 0) != (denominator < 0);
  int64_t ap = std::llabs(prod), ad = std::llabs(int64_t(denominator));
  // Adding half the divisor to the magnitudes rounds halves away from zero: -7 * 1 / 2 becomes (7
  // + 1) / 2 = 4, then -4.
  int64_t q = (ap + ad / 2) / ad;
  if (neg) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}
