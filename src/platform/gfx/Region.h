// An area of pixels made of rectangles: the clip of a device context and the
// visible area of a window. Kept as horizontal bands of disjoint spans, so two
// regions covering the same pixels compare equal. Copyable value.
#pragma once
#include <span>
#include <vector>

#include "platform/gfx/GfxDefs.h"
#include "platform/types/Types.h"

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);

  static Region Rect(int left, int top, int right, int bottom);
  // Shapes are made row by row; `within`, when given, limits the result to
  // that rectangle (and the work to its rows).
  // Rectangle with corners rounded by ellipses of width x height.
  static Region RoundRect(int left, int top, int right, int bottom, int width, int height,
                          const RECT* within = nullptr);
  // Ellipse inscribed in the rectangle.
  static Region Ellipse(int left, int top, int right, int bottom, const RECT* within = nullptr);
  // Polygon filled by ALTERNATE (even-odd) or WINDING rule.
  static Region Polygon(std::span<const POINT> points, int fillMode = ALTERNATE, const RECT* within = nullptr);
  // Union of rectangles.
  static Region FromRects(std::span<const RECT> rects);

  // Combine a and b into this region (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF =
  // a minus b, RGN_COPY = a). Answers NULLREGION, SIMPLEREGION,
  // COMPLEXREGION, or RGN_ERROR for an unknown mode.
  int Combine(const Region& a, const Region& b, int mode);
  static Region Intersect(const Region& a, const Region& b);
  static Region Union(const Region& a, const Region& b);
  static Region Subtract(const Region& a, const Region& b);

  void SetRect(const RECT& r);
  void SetEmpty();
  void Offset(int dx, int dy);
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  bool IsEmpty() const { return bands_.empty(); }
  // Bounding box (empty rectangle for an empty region).
  RECT GetBox() const;
  bool Contains(int x, int y) const;
  bool Contains(POINT p) const { return Contains(p.x, p.y); }
  // Whether any pixel of the rectangle is inside.
  bool Intersects(const RECT& r) const;
  // The region as disjoint rectangles, top to bottom, left to right.
  std::vector<RECT> Rects() const;

  bool operator==(const Region& o) const;

  struct Span {
    int left;
    int right;
    bool operator==(const Span&) const = default;
  };
  struct Band {
    int top;
    int bottom;
    std::vector<Span> spans;
  };
  const std::vector<Band>& Bands() const { return bands_; }

 private:
  static Region Op(const Region& a, const Region& b, int mode);
  // Whether this region is one rectangle that holds all of `inner`.
  bool HoldsWhole(const Region& inner) const;
  std::vector<Band> bands_;
};
