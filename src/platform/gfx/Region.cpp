/*
 * Builds and combines pixel areas held as horizontal bands, each with a sorted list of spans. The
 * shape builders hand rows or strips to PushBand, while Op cuts two regions into common strips,
 * lets CombineSpans settle each one and passes the result to PushBand as well. Bands run top to
 * bottom without overlap, none is without spans, and edges are half-open: left and top belong to
 * the area, right and bottom do not. The queries rely on that order.
 */
#include "platform/gfx/Region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool OpApplies(int mode, bool inA, bool inB) {
  switch (mode) {
    case RGN_AND:
      return inA && inB;
    case RGN_OR:
      return inA || inB;
    case RGN_XOR:
      return inA != inB;
    case RGN_DIFF:
      return inA && !inB;
    default:
      return inA;
  }
}

using Spans = std::vector<Region::Span>;

// Sweeps the edges of both lists from left to right, flipping inA or inB at each, and writes a
// span whenever the combined answer turns on and off again. The inputs must be sorted and
// disjoint, and `out` must be neither of them, as it is cleared first. {0, 10} minus {4, 6} gives
// {0, 4} and {6, 10}.
void CombineSpans(const Spans& a, const Spans& b, int mode, Spans& out) {
  out.clear();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, cur = false;
  int start = 0;
  for (;;) {
    int xa = i < a.size() ? (inA ? a[i].right : a[i].left) : INT_MAX;
    int xb = j < b.size() ? (inB ? b[j].right : b[j].left) : INT_MAX;
    int x = std::min(xa, xb);
    if (x == INT_MAX) break;
    if (xa == x) {
      if (inA) ++i;
      inA = !inA;
    }
    // Both sides flip before the mode is asked, so edges at the same x count as one step: {0, 5}
    // or {5, 8} stays inside at 5 and comes out as {0, 8}.
    if (xb == x) {
      if (inB) ++j;
      inB = !inB;
    }
    bool in = OpApplies(mode, inA, inB);
    if (in && !cur) {
      start = x;
      cur = true;
    } else if (!in && cur) {
      out.push_back({start, x});
      cur = false;
    }
  }
}

// Adds one row band [y, y + 1) or a taller one, merging with the previous band
// when its spans are equal and it touches.
void PushBand(std::vector<Region::Band>& bands, int top, int bottom, const Spans& spans) {
  // GetBox takes the first and last span of a band without a check, so no band may be empty.
  if (spans.empty() || bottom <= top) return;
  if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
    bands.back().bottom = bottom;
    return;
  }
  bands.push_back({top, bottom, spans});
}

}  // namespace

Region::Region(const RECT& r) { SetRect(r); }

Region Region::Rect(int left, int top, int right, int bottom) { return Region(RECT{left, top, right, bottom}); }

void Region::SetRect(const RECT& r) {
  bands_.clear();
  if (r.right > r.left && r.bottom > r.top) bands_.push_back({r.top, r.bottom, {{r.left, r.right}}});
}

void Region::SetEmpty() { bands_.clear(); }

namespace {

Region Limit(Region r, const RECT* within) {
  if (within) r = Region::Intersect(r, Region(*within));
  return r;
}

}  // namespace

// Each row is one span, pulled in equally on both sides by the corner ellipse measured at the
// row's centre. For a 10 x 10 box with 10 x 10 corners the top row has dy = 4.5, so t = 0.19, half
// is about 2.18 and the inset rounds to 3, leaving columns 3 to 6.
Region Region::RoundRect(int left, int top, int right, int bottom, int width, int height, const RECT* within) {
  Region out;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  int64_t w64 = int64_t(right) - left, h64 = int64_t(bottom) - top;
  if (w64 <= 0 || h64 <= 0 || w64 > INT_MAX || h64 > INT_MAX) return out;
  int w = int(w64), h = int(h64);
  // INT_MIN stands for the full side and is tested first because std::abs cannot represent its
  // magnitude. Other negative sizes count by magnitude.
  width = width == INT_MIN ? w : std::clamp(std::abs(width), 0, w);
  height = height == INT_MIN ? h : std::clamp(std::abs(height), 0, h);
  // Corner sizes below 2 give the plain rectangle, which also keeps ry above zero for the division
  // below.
  if (width < 2 || height < 2) return Limit(Rect(left, top, right, bottom), within);
  double rx = width / 2.0, ry = height / 2.0;
  Spans spans(1);
  int y0 = top, y1 = bottom;
  if (within) {
    y0 = std::max(y0, int(within->top));
    y1 = std::min(y1, int(within->bottom));
  }
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double dy = 0;
    if (yc < top + ry) dy = top + ry - yc;
    else if (yc > bottom - ry) dy = yc - (bottom - ry);
    int inset = 0;
    if (dy > 0) {
      double t = 1.0 - (dy * dy) / (ry * ry);
      double half = t > 0 ? rx * std::sqrt(t) : 0;
      inset = int(std::lround(rx - half));
    }
    if (left + inset >= right - inset) continue;
    spans[0] = {left + inset, right - inset};
    PushBand(out.bands_, y, y + 1, spans);
  }
  return Limit(std::move(out), within);
}

Region Region::Ellipse(int left, int top, int right, int bottom, const RECT* within) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w > INT_MAX || h > INT_MAX) return Region();
  // Corner ellipses as large as the box leave no straight edges between them.
  return RoundRect(left, top, right, bottom, int(w), int(h), within);
}

// For each pixel row, the edges crossing its centre line are collected, sorted by x and paired
// into spans by the fill rule. The outline closes itself from the last point to the first; fewer
// than three points give an empty region.
Region Region::Polygon(std::span<const POINT> points, int fillMode, const RECT* within) {
  Region out;
  if (points.size() < 3) return out;
  int minY = INT_MAX, maxY = INT_MIN;
  for (const POINT& p : points) {
    minY = std::min(minY, int(p.y));
    maxY = std::max(maxY, int(p.y));
  }
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  Spans spans;
  size_t n = points.size();
  if (within) {
    minY = std::max(minY, int(within->top));
    maxY = std::min(maxY, int(within->bottom));
  }
  for (int y = minY; y < maxY; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      POINT a = points[i], b = points[(i + 1) % n];
      if (a.y == b.y) continue;
      int dir = a.y < b.y ? 1 : -1;
      double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
      // Vertices lie on whole y and row centres on halves, so a centre never hits a vertex and a
      // corner shared by two edges is not counted twice.
      if (yc < y0 || yc >= y1) continue;
      double x = a.x + (yc - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      xs.push_back({x, dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.x < r.x; });
    spans.clear();
    auto add = [&](double xl, double xr) {
      // A pixel is in the span when its centre is at or right of xl and left of xr: 2.5 to 5.5
      // gives columns 2, 3 and 4.
      int l = int(std::ceil(xl - 0.5)), r = int(std::ceil(xr - 0.5));
      if (r <= l) return;
      if (!spans.empty() && spans.back().right >= l) spans.back().right = std::max(spans.back().right, r);
      else spans.push_back({l, r});
    };
    if (fillMode == WINDING) {
      // A span runs from where the count leaves zero to where it returns. Crossings at 0, 2, 6, 8
      // with directions 1, 1, -1, -1 give one span from 0 to 8, while the pairing in the other
      // branch gives 0 to 2 and 6 to 8.
      int wind = 0;
      double start = 0;
      for (const Cross& c : xs) {
        int before = wind;
        wind += c.dir;
        if (before == 0 && wind != 0) start = c.x;
        else if (before != 0 && wind == 0) add(start, c.x);
      }
    } else {
      for (size_t k = 0; k + 1 < xs.size(); k += 2) add(xs[k].x, xs[k + 1].x);
    }
    PushBand(out.bands_, y, y + 1, spans);
  }
  return Limit(std::move(out), within);
}

// The distinct tops and bottoms cut the plane into strips in which the set of covering rectangles
// does not change. {0, 0, 10, 10} and {5, 5, 15, 15} give rows 0 to 5 with {0, 10}, 5 to 10 with
// {0, 15} and 10 to 15 with {5, 15}.
Region Region::FromRects(std::span<const RECT> rects) {
  // Sort by top and merge by rows: union of a batch is built band by band.
  std::vector<int> ys;
  ys.reserve(rects.size() * 2);
  for (const RECT& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  Region out;
  if (ys.empty()) return out;
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<const RECT*> sorted;
  for (const RECT& r : rects)
    if (r.right > r.left && r.bottom > r.top) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](const RECT* a, const RECT* b) { return a->top < b->top; });
  std::vector<const RECT*> active;
  std::vector<Span> raw, spans;
  size_t next = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    while (next < sorted.size() && sorted[next]->top <= y0) active.push_back(sorted[next++]);
    std::erase_if(active, [&](const RECT* r) { return r->bottom <= y0; });
    raw.clear();
    for (const RECT* r : active) raw.push_back({r->left, r->right});
    std::sort(raw.begin(), raw.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    spans.clear();
    for (const Span& s : raw) {
      if (!spans.empty() && s.left <= spans.back().right) spans.back().right = std::max(spans.back().right, s.right);
      else spans.push_back(s);
    }
    PushBand(out.bands_, y0, y1, spans);
  }
  return out;
}

// Strips are cut at the band edges of both regions. The band lists are sorted, so ia and ib only
// move forward and each list is walked once.
Region Region::Op(const Region& a, const Region& b, int mode) {
  Region out;
  std::vector<int> ys;
  ys.reserve((a.bands_.size() + b.bands_.size()) * 2);
  for (const Band& bd : a.bands_) {
    ys.push_back(bd.top);
    ys.push_back(bd.bottom);
  }
  for (const Band& bd : b.bands_) {
    ys.push_back(bd.top);
    ys.push_back(bd.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const Spans kNone;
  size_t ia = 0, ib = 0;
  Spans spans;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].bottom <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].bottom <= y0) ++ib;
    // The current band ends below y0 but may also start below it; then the strip lies in a gap and
    // this operand adds nothing.
    const Spans& sa = (ia < a.bands_.size() && a.bands_[ia].top <= y0) ? a.bands_[ia].spans : kNone;
    const Spans& sb = (ib < b.bands_.size() && b.bands_[ib].top <= y0) ? b.bands_[ib].spans : kNone;
    if (sa.empty() && sb.empty()) continue;
    CombineSpans(sa, sb, mode, spans);
    PushBand(out.bands_, y0, y1, spans);
  }
  return out;
}

int Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  if (mode == RGN_COPY) {
    if (this != &a) bands_ = a.bands_;
  } else {
    // The result is built apart first, so a or b may be this very region.
    Region r = Op(a, b, mode);
    bands_ = std::move(r.bands_);
  }
  return Kind();
}

// A region that is one rectangle holding the other answers at once: a
// window's area cut to its parent's, or a small area added to a window
// already marked whole, costs no sweep.
bool Region::HoldsWhole(const Region& inner) const {
  if (bands_.size() != 1 || bands_.front().spans.size() != 1) return false;
  // Has to come before the box test: an empty region's box is all zeros, which need not lie in
  // this rectangle.
  if (inner.IsEmpty()) return true;
  const Band& b = bands_.front();
  const RECT box = inner.GetBox();
  return b.top <= box.top && box.bottom <= b.bottom && b.spans.front().left <= box.left &&
         box.right <= b.spans.front().right;
}

Region Region::Intersect(const Region& a, const Region& b) {
  if (a.HoldsWhole(b)) return b;
  if (b.HoldsWhole(a)) return a;
  return Op(a, b, RGN_AND);
}

Region Region::Union(const Region& a, const Region& b) {
  if (a.HoldsWhole(b)) return a;
  if (b.HoldsWhole(a)) return b;
  return Op(a, b, RGN_OR);
}

Region Region::Subtract(const Region& a, const Region& b) { return Op(a, b, RGN_DIFF); }
void Region::Offset(int dx, int dy) {
  // Coordinates saturate at +-2^30; parts pushed together there vanish.
  std::vector<Band> out;
  for (Band& b : bands_) {
    Band n{ClampCoord(int64_t(b.top) + dy), ClampCoord(int64_t(b.bottom) + dy), {}};
    if (n.bottom <= n.top) continue;
    for (const Span& s : b.spans) {
      Span m{ClampCoord(int64_t(s.left) + dx), ClampCoord(int64_t(s.right) + dx)};
      if (m.right > m.left) n.spans.push_back(m);
    }
    // A band that lost all its spans to the clamping must go too.
    if (!n.spans.empty()) out.push_back(std::move(n));
  }
  bands_ = std::move(out);
}

int Region::Kind() const {
  if (bands_.empty()) return NULLREGION;
  if (bands_.size() == 1 && bands_[0].spans.size() == 1) return SIMPLEREGION;
  return COMPLEXREGION;
}

RECT Region::GetBox() const {
  if (bands_.empty()) return RECT{};
  RECT r{INT_MAX, bands_.front().top, INT_MIN, bands_.back().bottom};
  for (const Band& b : bands_) {
    r.left = std::min(r.left, b.spans.front().left);
    r.right = std::max(r.right, b.spans.back().right);
  }
  return r;
}

bool Region::Contains(int x, int y) const {
  // Finds the first band ending below y, which may also start below it. With bands 0 to 5 and 8 to
  // 10, y = 6 lands on the second, whose top of 8 shows that y is in the gap.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands_.end() || it->top > y) return false;
  for (const Span& s : it->spans)
    if (x >= s.left && x < s.right) return true;
  return false;
}

bool Region::Intersects(const RECT& r) const {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  for (const Band& b : bands_) {
    if (b.bottom <= r.top) continue;
    if (b.top >= r.bottom) break;
    for (const Span& s : b.spans)
      if (s.left < r.right && s.right > r.left) return true;
  }
  return false;
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> out;
  for (const Band& b : bands_)
    for (const Span& s : b.spans) out.push_back(RECT{s.left, b.top, s.right, b.bottom});
  return out;
}

// Compares structure, not pixels; this works because PushBand joins touching bands with equal
// spans.
bool Region::operator==(const Region& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i) {
    const Band &a = bands_[i], &b = o.bands_[i];
    if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return false;
  }
  return true;
}
