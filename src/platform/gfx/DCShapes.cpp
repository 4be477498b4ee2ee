// Fills, frames, rectangles, ellipses, lines and polygons of the device
// context. Shapes are aliased, drawn through the binary raster operation
// (SetROP2); FillRect, FrameRect and FillRgn copy the brush.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/gfx/DC.h"
#include "platform/gfx/Raster.h"

// Expects a region in target coordinates and a pixel already converted for the target.
// Intersecting with visible_ is what confines the writes, so callers may pass shapes that reach
// outside. It does not call Hold itself; the drawing methods do so first.
void DC::FillRegionRop2(const Region& targetRegion, uint32_t pixel, int rop2) {
  if (!target_ || rop2 == R2_NOP) return;
  Region r = Region::Intersect(targetRegion, visible_);
  if (r.IsEmpty()) return;
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  for (const Region::Band& b : r.Bands())
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = target_->Row(y);
      for (const Region::Span& s : b.spans) Raster::Rop2Row(rop2, pixel, row + s.left, s.right - s.left);
    }
}

// Solid brushes go to FillRegionRop2. For a hatched one the set bits take the brush colour, while
// the clear bits take the background colour in OPAQUE mode and otherwise leave the pixel as it is.
void DC::FillRegionBrush(const Region& targetRegion, const Brush& brush, int rop2) {
  if (brush.IsNull()) return;
  uint32_t color = TargetPixel(brush.Color());
  if (brush.Style() != BS_HATCHED) {
    FillRegionRop2(targetRegion, color, rop2);
    return;
  }
  if (!target_) return;
  Region r = Region::Intersect(targetRegion, visible_);
  uint32_t back = TargetPixel(bkColor_);
  bool opaque = bkMode_ == OPAQUE;
  // The same origin as in Blit, so hatches drawn by fills and by blits line up.
  POINT org{brushOrg_.x + surfaceOrigin_.x, brushOrg_.y + surfaceOrigin_.y};
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  for (const Region::Band& b : r.Bands())
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = target_->Row(y);
      for (const Region::Span& s : b.spans)
        for (int x = s.left; x < s.right; ++x) {
          if (brush.HatchBit(x - org.x, y - org.y)) row[x] = Raster::Rop2(rop2, color, row[x]);
          else if (opaque) row[x] = Raster::Rop2(rop2, back, row[x]);
        }
    }
}

bool DC::FillRect(const RECT& rect, const Brush* brush) {
  auto held = Hold();
  if (!target_ || !brush) return false;
  FillRegionBrush(Region(ToTarget(rect)), *brush, R2_COPYPEN);
  return true;
}

bool DC::FillSolidRect(const RECT& rect, COLORREF color) {
  auto held = Hold();
  if (!target_) return false;
  FillRegionRop2(Region(ToTarget(rect)), TargetPixel(color), R2_COPYPEN);
  return true;
}

bool DC::FrameRect(const RECT& rect, const Brush* brush) {
  auto held = Hold();
  if (!target_ || !brush) return false;
  RECT t = ToTarget(rect);
  if (t.right <= t.left || t.bottom <= t.top) return true;
  // The frame is the rectangle minus itself shrunk by one pixel per side. A 10 x 5 rectangle loses
  // an 8 x 3 middle, leaving 26 pixels.
  Region frame = Region::Subtract(Region(t), Region::Rect(t.left + 1, t.top + 1, t.right - 1, t.bottom - 1));
  FillRegionBrush(frame, *brush, R2_COPYPEN);
  return true;
}

bool DC::InvertRect(const RECT& rect) {
  auto held = Hold();
  if (!target_) return false;
  // R2_NOT inverts the target and ignores the pen pixel, so the 0 has no effect.
  FillRegionRop2(Region(ToTarget(rect)), 0, R2_NOT);
  return true;
}

namespace {

void Order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

// Shared by the closed shapes. The outline callback receives the ordered rectangle in target
// coordinates and the pen width, and returns the outer and inner regions. The brush fills the
// inner one and the pen the outer minus the inner. These never overlap, so each pixel meets the
// raster operation at most once, which matters for inverting modes.
bool DC::DrawShape(int left, int top, int right, int bottom, const ShapeOutline& outline) {
  auto held = Hold();
  if (!target_) return false;
  Order(left, right);
  Order(top, bottom);
  // Zero stands for no pen: the outline then returns its filled area as the inner region, and the
  // pen step is skipped.
  const int pw = !pen_ || pen_->IsNull() ? 0 : pen_->Width();
  const auto [outer, inner] = outline(ToTarget(RECT{left, top, right, bottom}), pw);
  if (brush_) FillRegionBrush(inner, *brush_, rop2_);
  if (pw) FillRegionRop2(Region::Subtract(outer, inner), TargetPixel(pen_->Color()), rop2_);
  return true;
}

bool DC::Rectangle(int left, int top, int right, int bottom) {
  return DrawShape(left, top, right, bottom, [this](const RECT& t, int pw) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    if (!pw) {
      Region filled = Region::Rect(t.left, t.top, t.right - 1, t.bottom - 1);
      return std::pair{filled, filled};
    }
    RECT outer, inner;
    // Here the border lies entirely inside the rectangle.
    if (pen_->Style() == PS_INSIDEFRAME || pw == 1) {
      outer = t;
      inner = RECT{t.left + pw, t.top + pw, t.right - pw, t.bottom - pw};
    } else {
      // A wider pen is centred on the edge pixels. Width 3 gives lo = 1 and hi = 1, so the left
      // border covers left - 1 to left + 1 and the right one right - 2 to right. With width 4, hi
      // is 2 and the extra pixel goes to the right and bottom.
      int lo = (pw - 1) / 2, hi = pw / 2;
      outer = RECT{t.left - lo, t.top - lo, t.right + hi, t.bottom + hi};
      inner = RECT{t.left + hi + 1, t.top + hi + 1, t.right - 1 - lo, t.bottom - 1 - lo};
    }
    return std::pair{Region(outer), Region(inner)};
  });
}

bool DC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  return DrawShape(left, top, right, bottom, [&](const RECT& t, int pw) {
    RECT box = visible_.GetBox();
    Region outer = Region::RoundRect(t.left, t.top, t.right, t.bottom, width, height, &box);
    if (!pw) return std::pair{outer, outer};
    // The corner ellipse shrinks by the pen on both sides, stopping at zero: a corner width of 10
    // with a pen of 3 leaves 4, and a width of 4 leaves 0.
    Region inner = Region::RoundRect(t.left + pw, t.top + pw, t.right - pw, t.bottom - pw,
                                     int(std::clamp<int64_t>(int64_t(width) - 2 * pw, 0, INT_MAX)),
                                     int(std::clamp<int64_t>(int64_t(height) - 2 * pw, 0, INT_MAX)), &box);
    return std::pair{outer, inner};
  });
}

// The border lies inside the rectangle for any pen width, unlike the centred wide pen of
// Rectangle.
bool DC::Ellipse(int left, int top, int right, int bottom) {
  return DrawShape(left, top, right, bottom, [this](const RECT& t, int pw) {
    RECT box = visible_.GetBox();
    Region outer = Region::Ellipse(t.left, t.top, t.right, t.bottom, &box);
    if (!pw) return std::pair{outer, outer};
    return std::pair{outer, Region::Ellipse(t.left + pw, t.top + pw, t.right - pw, t.bottom - pw, &box)};
  });
}

POINT DC::MoveTo(int x, int y) {
  POINT old = current_;
  current_ = POINT{x, y};
  return old;
}

bool DC::LineTo(int x, int y) {
  POINT pts[2] = {current_, POINT{x, y}};
  bool ok = Polyline(pts);
  // The position moves on even when nothing could be drawn.
  current_ = POINT{x, y};
  return ok;
}

// One-pixel pens are walked pixel by pixel, wider ones go through FillWidePath. Since each segment
// omits its last pixel, a shared corner is drawn by the next segment alone, and the very last
// point stays undrawn.
bool DC::Polyline(std::span<const POINT> points) {
  auto held = Hold();
  if (!target_) return false;
  if (points.size() < 2 || !pen_ || pen_->IsNull()) return true;
  if (pen_->Width() > 1) {
    FillWidePath(points, false);
    return true;
  }
  uint32_t color = TargetPixel(pen_->Color());
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  RECT box = visible_.GetBox();
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    // Bresenham from a to b, the last pixel left out.
    POINT a = ToTarget(points[i].x, points[i].y), b = ToTarget(points[i + 1].x, points[i + 1].y);
    // dy is kept negative so that err can hold both distances in one sum. From (0,0) to (3,1), dx
    // = 3, dy = -1 and err starts at 2; the pixels drawn are (0,0), (1,0) and (2,1).
    long dx = std::labs(long(b.x) - a.x), dy = -std::labs(long(b.y) - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long err = dx + dy;
    long x = a.x, y = a.y;
    // Lines far outside the target are skipped whole.
    if (std::max<long>(a.x, b.x) < box.left || std::min<long>(a.x, b.x) >= box.right ||
        std::max<long>(a.y, b.y) < box.top || std::min<long>(a.y, b.y) >= box.bottom)
      continue;
    while (!(x == b.x && y == b.y)) {
      // Clipping is tested per pixel while the walk starts at the true end point, so a partly
      // hidden line keeps the same steps. The box comparison rejects most outside pixels before
      // the costlier region lookup.
      if (x >= box.left && x < box.right && y >= box.top && y < box.bottom && visible_.Contains(int(x), int(y))) {
        uint32_t& px = target_->Row(int(y))[x];
        px = Raster::Rop2(rop2_, color, px);
      }
      long e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  return true;
}

// Strokes the path into a cairo mask, turns the mask into a region and fills that once, so
// crossing or touching segments do not apply the raster operation twice. Callers ensure a target,
// a non-null pen and at least two points.
void DC::FillWidePath(std::span<const POINT> points, bool closed) {
  int pw = pen_->Width();
  // The mask covers the path's box (widened by the pen) inside the visible box.
  long minX = LONG_MAX, minY = LONG_MAX, maxX = LONG_MIN, maxY = LONG_MIN;
  for (const POINT& p : points) {
    POINT t = ToTarget(p.x, p.y);
    minX = std::min<long>(minX, t.x);
    minY = std::min<long>(minY, t.y);
    maxX = std::max<long>(maxX, t.x);
    maxY = std::max<long>(maxY, t.y);
  }
  // The extra 1 on the right and bottom is there because those edges are exclusive. The sums are
  // limited to the 32-bit range before narrowing.
  RECT pathBox{LONG(std::max<long>(minX - pw, INT32_MIN)), LONG(std::max<long>(minY - pw, INT32_MIN)),
               LONG(std::min<long>(maxX + pw + 1, INT32_MAX)), LONG(std::min<long>(maxY + pw + 1, INT32_MAX))};
  RECT box;
  if (!IntersectRect(&box, visible_.GetBox(), pathBox)) return;
  int w = box.right - box.left, h = box.bottom - box.top;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  // If cairo cannot create the mask, nothing is drawn; the error surface is still released.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, pw);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (size_t i = 0; i < points.size(); ++i) {
    POINT p = ToTarget(points[i].x, points[i].y);
    // Half a pixel is added because cairo's whole coordinates lie on pixel corners, while the path
    // should run through pixel centres.
    double px = double(p.x) - box.left + 0.5, py = double(p.y) - box.top + 0.5;
    if (i == 0) cairo_move_to(cr, px, py);
    else cairo_line_to(cr, px, py);
  }
  if (closed) cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(mask);
  const uint8_t* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  std::vector<RECT> rects;
  for (int y = 0; y < h; ++y) {
    // The stride is used rather than w because cairo may pad its rows.
    const uint8_t* row = data + ptrdiff_t(y) * stride;
    int x = 0;
    while (x < w) {
      while (x < w && row[x] < 128) ++x;
      int start = x;
      while (x < w && row[x] >= 128) ++x;
      // Each run of set pixels becomes a rectangle one row high. If just columns 2 and 3 are set,
      // start is 2 and x stops at 4, giving box.left + 2 to box.left + 4.
      if (x > start) rects.push_back(RECT{box.left + start, box.top + y, box.left + x, box.top + y + 1});
    }
  }
  // The surface owns data, so it can be released only after the scan.
  cairo_surface_destroy(mask);
  FillRegionRop2(Region::FromRects(rects), TargetPixel(pen_->Color()), rop2_);
}

// Fills first and outlines second, so the pen lies on top. Fewer than two points draw nothing and
// succeed.
bool DC::Polygon(std::span<const POINT> points) {
  auto held = Hold();
  if (!target_) return false;
  if (points.size() < 2) return true;
  if (brush_ && !brush_->IsNull()) {
    std::vector<POINT> t;
    t.reserve(points.size());
    // The region needs target coordinates, whereas FillWidePath and Polyline below convert the
    // points themselves and must get the original ones.
    for (const POINT& p : points) t.push_back(ToTarget(p.x, p.y));
    RECT box = visible_.GetBox();
    FillRegionBrush(Region::Polygon(t, polyFillMode_, &box), *brush_, rop2_);
  }
  if (pen_ && !pen_->IsNull()) {
    if (pen_->Width() > 1) {
      FillWidePath(points, true);
    } else {
      std::vector<POINT> closed(points.begin(), points.end());
      // Repeating the first point closes the outline. As Polyline omits the last pixel of each
      // segment, the starting corner is still drawn just once.
      closed.push_back(points.front());
      Polyline(closed);
    }
  }
  return true;
}
