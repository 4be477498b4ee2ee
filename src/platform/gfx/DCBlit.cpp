// Raster operations of the device context: BitBlt, PatBlt, StretchBlt,
// AlphaBlend, pixels.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/gfx/DC.h"
#include "platform/gfx/Raster.h"

namespace {

// Opaque pixels for the two monochrome values; MonoConversion writes them into rows bound for a
// monochrome target.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Upper limit, in pixels, for the temporary blocks built by stretches and blends: 33,554,432
// pixels, or 128 MiB at four bytes each. A larger request makes the operation return false instead
// of allocating.
constexpr uint64_t kMaxTemp = uint64_t(1) << 25;

// A rectangle given by position and signed extent: the covered cells and
// whether it runs backwards (negative extent covers pos, pos-1, ...).
struct Extent {
  // The lowest covered cell, whichever way the extent runs.
  int start;
  int count;
  bool negative;
};

// Turns a signed extent into a forward one and remembers its direction. Position 10 with length -3
// gives start 10 - 3 + 1 = 8 and count 3, so cells 8, 9 and 10. The length is negated in 64 bits
// because the lowest int has no positive counterpart, and the count is capped at 2^30.
Extent Normalize(int pos, int len) {
  int64_t n = len >= 0 ? int64_t(len) : -int64_t(len);
  n = std::min<int64_t>(n, int64_t(1) << 30);
  if (len >= 0) return {pos, int(n), false};
  return {ClampCoord(int64_t(pos) - n + 1), int(n), true};
}

// The list must not be empty, since the box starts from its first element; both callers return
// early when nothing is visible.
RECT BoundingBox(const std::vector<RECT>& rects) {
  RECT b = rects.front();
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Locks one or two bitmaps (the same one twice is fine: recursive mutexes).
struct BitmapLock {
  // Two different bitmaps are taken with std::lock, which cannot deadlock against a thread copying
  // in the opposite direction. If both pointers name the same bitmap it is locked once, so second
  // stays null and the destructor unlocks once. With two null pointers nothing is locked.
  BitmapLock(const Bitmap* a, const Bitmap* b) {
    if (a && b && a != b) {
      std::lock(a->Mutex(), b->Mutex());
      first = a;
      second = b;
    } else if (a || b) {
      first = a ? a : b;
      first->Mutex().lock();
    }
  }
  ~BitmapLock() {
    if (first) first->Mutex().unlock();
    if (second) second->Mutex().unlock();
  }
  BitmapLock(const BitmapLock&) = delete;
  BitmapLock& operator=(const BitmapLock&) = delete;
  const Bitmap* first = nullptr;
  const Bitmap* second = nullptr;
};

// The pattern of one blit and the raster operation that combines it and a
// source row with a target row.
class RowPainter {
 public:
  // maxWidth must be at least the largest n later passed to Paint, because the pattern buffer is
  // sized here and never grows. Without a brush the buffer stays empty.
  RowPainter(uint8_t code, const Brush* brush, uint32_t patColor, uint32_t patBack, POINT org, int maxWidth)
      : code_(code),
        brush_(brush),
        hatched_(brush && brush->Style() == BS_HATCHED),
        patColor_(patColor),
        patBack_(patBack),
        org_(org),
        pat_(brush ? size_t(maxWidth) : 0) {}

  // Combines n pixels of one row. ty and left are target coordinates and matter only for the hatch
  // phase; source and target already point at the first pixel of the run. source is null when the
  // operation reads no source.
  void Paint(int ty, int left, int n, const uint32_t* source, uint32_t* target) {
    if (brush_) FillPattern(ty, left, n);
    Raster::RopRow(code_, brush_ ? pat_.data() : nullptr, source, target, n);
  }

 private:
  // A hatch is looked up relative to org_, not to the left edge of the run, so the pieces of a
  // blit cut up by clipping keep one continuous pattern.
  void FillPattern(int ty, int left, int n) {
    if (!hatched_) {
      std::fill_n(pat_.data(), n, patColor_);
      return;
    }
    for (int i = 0; i < n; ++i)
      pat_[size_t(i)] = brush_->HatchBit(left + i - org_.x, ty - org_.y) ? patColor_ : patBack_;
  }

  uint8_t code_;
  const Brush* brush_;  // null when the operation uses no pattern
  bool hatched_;
  uint32_t patColor_, patBack_;
  POINT org_;
  std::vector<uint32_t> pat_;
};

// Source pixels turned between monochrome and colour: into a monochrome
// target the source's background colour gives white, every other black; from
// a monochrome source white gives the background colour, black the text colour.
struct MonoConversion {
  bool srcMono, dstMono;
  // srcBk is compared with a pixel whose top byte has been masked off, so it has to be stored
  // without its top byte too.
  uint32_t srcBk, monoBlack, monoWhite;

  bool Needed() const { return srcMono != dstMono; }
  // Converts in place, so the row must be a private copy and not a row of the source bitmap.
  // Nothing happens when both sides are of the same kind.
  void operator()(uint32_t* row, int n) const {
    if (!Needed()) return;
    if (dstMono) {
      for (int i = 0; i < n; ++i) row[i] = (row[i] & 0xFFFFFF) == srcBk ? kOpaqueWhite : kOpaqueBlack;
    } else {
      // Any colour bit counts as white; the top byte is ignored, since an opaque black pixel has
      // it set.
      for (int i = 0; i < n; ++i) row[i] = (row[i] & 0xFFFFFF) ? monoWhite : monoBlack;
    }
  }
};

void PaintWithoutSource(const std::vector<RECT>& vis, Bitmap& dst, RowPainter& painter) {
  for (const RECT& r : vis)
    for (int ty = r.top; ty < r.bottom; ++ty)
      painter.Paint(ty, r.left, r.right - r.left, nullptr, dst.Row(ty) + r.left);
}

// A copy at the same size: the source pixel (offX, offY) away from each target
// pixel. An overlapping copy within one bitmap reads from a snapshot of the source.
void PaintCopy(const std::vector<RECT>& vis, const RECT& box, const Bitmap& src, Bitmap& dst, int offX, int offY,
               const MonoConversion& convert, RowPainter& painter) {
  std::vector<uint32_t> snap;
  int snapW = 0;
  RECT snapR{};
  // Source and target are the same bitmap, so writing one row could destroy pixels that a later
  // row still has to read. The area behind the whole bounding box is copied first, which makes the
  // order of rectangles and rows irrelevant. With a box from 10 to 20 and offX -5, the snapshot
  // spans columns 5 to 15.
  if (&src == &dst) {
    snapR = RECT{box.left + offX, box.top + offY, box.right + offX, box.bottom + offY};
    snapW = snapR.right - snapR.left;
    snap.resize(size_t(snapW) * size_t(snapR.bottom - snapR.top));
    for (int yy = snapR.top; yy < snapR.bottom; ++yy)
      std::memcpy(snap.data() + size_t(yy - snapR.top) * size_t(snapW), src.Row(yy) + snapR.left, size_t(snapW) * 4);
  }
  // One row as wide as the bounding box, enough for each visible rectangle. It keeps the
  // conversion from writing into the source bitmap.
  std::vector<uint32_t> tmp(convert.Needed() ? size_t(box.right - box.left) : 0);
  for (const RECT& r : vis) {
    int n = r.right - r.left;
    for (int ty = r.top; ty < r.bottom; ++ty) {
      // Both forms give the source pixel for column r.left: directly in the bitmap, or in the
      // snapshot after subtracting the snapshot's own origin.
      const uint32_t* s =
          snap.empty() ? src.Row(ty + offY) + r.left + offX
                       : snap.data() + size_t(ty + offY - snapR.top) * size_t(snapW) + (r.left + offX - snapR.left);
      if (convert.Needed()) {
        std::memcpy(tmp.data(), s, size_t(n) * 4);
        convert(tmp.data(), n);
        s = tmp.data();
      }
      painter.Paint(ty, r.left, n, s, dst.Row(ty) + r.left);
    }
  }
}

// The rows a stretch reads from a source rectangle: the bitmap's own rows
// when the rectangle lies inside it, else a copy whose edge pixels repeat
// outside it.
class StretchSource {
 public:
  // False when the rectangle misses the source, or lies partly outside it
  // and is far larger than it.
  bool Take(const Bitmap& src, POINT s0, int sw, int sh) {
    // The bitmap is borrowed, not copied. It has to stay alive and locked for as long as Row is
    // used.
    src_ = &src;
    s0_ = s0;
    sw_ = sw;
    RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + sw), ClampCoord(int64_t(s0.y) + sh)};
    RECT inside;
    if (!IntersectRect(&inside, S, src.Bounds())) return false;
    // If clipping changed nothing, the rectangle lies wholly inside the bitmap and no copy is
    // needed.
    within_ = inside == S;
    if (within_) return true;
    // For a source 100 pixels wide, a partly outside rectangle may be at most 4 * 100 + 64 = 464
    // wide; the height follows the same rule, and the area is also held to kMaxTemp. The product
    // is formed in 64 bits so that it cannot wrap.
    if (sw > 4 * src.Width() + 64 || sh > 4 * src.Height() + 64 || uint64_t(sw) * uint64_t(sh) > kMaxTemp) return false;
    clamped_.resize(size_t(sw) * size_t(sh));
    int bw = src.Width(), bh = src.Height();
    for (int j = 0; j < sh; ++j) {
      // Clamping the index repeats the edge pixels. With s0.x = -2, columns 0, 1 and 2 of the copy
      // all read bitmap column 0, and column 3 reads column 1.
      const uint32_t* row = src.Row(std::clamp(s0.y + j, 0, bh - 1));
      for (int i = 0; i < sw; ++i) clamped_[size_t(j) * size_t(sw) + size_t(i)] = row[std::clamp(s0.x + i, 0, bw - 1)];
    }
    return true;
  }

  // j counts from the top of the source rectangle, not of the bitmap, and the result points at the
  // rectangle's left edge. Callers therefore index both kinds of source the same way, from 0 to sw
  // - 1.
  const uint32_t* Row(int j) const {
    return within_ ? src_->Row(s0_.y + j) + s0_.x : clamped_.data() + size_t(j) * size_t(sw_);
  }

 private:
  const Bitmap* src_ = nullptr;
  POINT s0_{};
  int sw_ = 0;
  bool within_ = false;
  std::vector<uint32_t> clamped_;
};

// The part (fx, fy, cw x ch) of the source (sw x sh) stretched to w x h:
// area-averaged for a halftone stretch, else the nearest pixels.
struct StretchGeometry {
  int sw, sh, w, h;
  // The wanted part is given in coordinates of the stretched image, so a clipped stretch computes
  // just the visible box yet samples the same source pixels as the full image would.
  int fx, fy, cw, ch;
  bool mirrorX, mirrorY;
};

// Writes cw * ch pixels to out. outStride counts pixels, not bytes, because it is added to a
// uint32_t pointer.
void Resample(const StretchSource& source, const StretchGeometry& g, bool halftone, uint32_t* out,
              ptrdiff_t outStride) {
  if (halftone) {
    Raster::Taps tx = Raster::AreaTaps(g.sw, g.w, g.fx, g.cw, g.mirrorX);
    Raster::Taps ty = Raster::AreaTaps(g.sh, g.h, g.fy, g.ch, g.mirrorY);
    // Averaging may draw on several source rows for one output row, so it is handed a pointer to
    // each row of the source rectangle.
    std::vector<const uint32_t*> rows(static_cast<size_t>(g.sh));
    for (int j = 0; j < g.sh; ++j) rows[size_t(j)] = source.Row(j);
    Raster::AreaResample(rows, tx, ty, g.cw, g.ch, out, outStride);
    return;
  }
  // The source column and row of each output pixel are worked out once per axis; the inner loop is
  // then a plain table lookup. Mirroring is already part of the maps.
  std::vector<int> xm = Raster::NearestMap(g.sw, g.w, g.fx, g.cw, g.mirrorX);
  std::vector<int> ym = Raster::NearestMap(g.sh, g.h, g.fy, g.ch, g.mirrorY);
  for (int j = 0; j < g.ch; ++j) {
    const uint32_t* row = source.Row(ym[size_t(j)]);
    uint32_t* o = out + ptrdiff_t(j) * outStride;
    for (int i = 0; i < g.cw; ++i) o[i] = row[xm[size_t(i)]];
  }
}

}  // namespace

bool DC::BitBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, DWORD rop) {
  return Blit(x, y, width, height, source, sx, sy, width, height, rop, false);
}

// Passes no source, so a raster operation that needs one makes Blit return false.
bool DC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return Blit(x, y, width, height, nullptr, 0, 0, width, height, rop, false);
}

// The true flag allows a separate source size and mirroring. Blit drops it again for an operation
// that reads no source.
bool DC::StretchBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, int sw, int sh, DWORD rop) {
  return Blit(x, y, width, height, source, sx, sy, sw, sh, rop, true);
}

// The rectangles are in the source context's coordinates, and each lands (dx, dy) further on in
// this one. Empty or inverted rectangles are skipped, and parts without source pixels or outside
// the visible region are left alone; neither makes the call fail.
bool DC::CopyRects(std::span<const RECT> rects, const DC* source, int dx, int dy) {
  auto held = Hold();
  auto heldSource = source ? source->Hold() : std::unique_lock<std::recursive_mutex>();
  if (!target_ || !source || !source->target_) return false;
  const Bitmap* src = source->target_.get();
  // Within one bitmap each rectangle gets its own Blit and snapshot, one after the other, so a
  // later rectangle reads what an earlier one has written.
  if (src == target_.get() || src->IsMono() != target_->IsMono()) {
    // Overlapping or converting copies take the general path.
    for (const RECT& r : rects)
      if (r.right > r.left && r.bottom > r.top)
        Blit(ClampCoord(int64_t(r.left) + dx), ClampCoord(int64_t(r.top) + dy), r.right - r.left, r.bottom - r.top,
             source, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY, false);
    return true;
  }
  // Taken once for the whole list, so that many small rectangles do not each pay for locking.
  BitmapLock lock(target_.get(), src);
  Bitmap& dst = *target_;
  const RECT bounds = src->Bounds();
  const std::vector<Region::Band>& bands = visible_.Bands();
  for (const RECT& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    // The part of the source that exists, moved onto the target.
    const POINT s0 = source->ToTarget(r.left, r.top);
    const RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + (int64_t(r.right) - r.left)),
                 ClampCoord(int64_t(s0.y) + (int64_t(r.bottom) - r.top))};
    RECT inside;
    if (!IntersectRect(&inside, S, bounds)) continue;
    const POINT d0 = ToTarget(ClampCoord(int64_t(r.left) + dx), ClampCoord(int64_t(r.top) + dy));
    // The shift from source to target pixels, kept in 64 bits. With both origins at zero, dx = 20
    // and a rectangle from -10 to 30, the existing part 0 to 30 lands on 20 to 50.
    const int64_t offX = int64_t(d0.x) - s0.x, offY = int64_t(d0.y) - s0.y;
    const RECT T{ClampCoord(inside.left + offX), ClampCoord(inside.top + offY), ClampCoord(inside.right + offX),
                 ClampCoord(inside.bottom + offY)};
    // Its visible parts: the bands from the first that ends below its top.
    auto band =
        std::upper_bound(bands.begin(), bands.end(), T.top, [](int y, const Region::Band& b) { return y < b.bottom; });
    // Bands are expected in order from top to bottom: the search above skips those ending at or
    // before T.top, and the loop stops at the first one starting at or below T.bottom.
    for (; band != bands.end() && band->top < T.bottom; ++band) {
      const int top = std::max<int>(band->top, T.top), bottom = std::min<int>(band->bottom, T.bottom);
      for (const Region::Span& span : band->spans) {
        const int left = std::max<int>(span.left, T.left), right = std::min<int>(span.right, T.right);
        if (left >= right) continue;
        // Rows can be copied byte for byte because the bitmaps differ and are of the same kind;
        // other cases have already left through Blit.
        for (int ty = top; ty < bottom; ++ty)
          std::memcpy(dst.Row(ty) + left, src->Row(int(ty - offY)) + (left - offX), size_t(right - left) * 4);
      }
    }
  }
  return true;
}

// Common path of the copying, pattern and stretching calls: normalise the extents, clip to the
// source and the visible region, then paint by one of three routes (no source, same size,
// stretched). Returns false for a missing target or needed source, and for a stretch that is too
// large or misses its source. Having nothing to draw counts as success.
bool DC::Blit(int x, int y, int w, int h, const DC* source, int sx, int sy, int sw, int sh, DWORD rop, bool stretch) {
  // The operation index sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t code = uint8_t((rop >> 16) & 0xFF);
  bool useS = Raster::UsesSource(code);
  bool useP = Raster::UsesPattern(code);
  auto held = Hold();
  auto heldSource = source ? source->Hold() : std::unique_lock<std::recursive_mutex>();
  if (!target_) return false;
  if (useS && (!source || !source->target_)) return false;
  // A source the operation does not read is dropped, so it can neither clip the target nor trigger
  // a stretch, and its bitmap is not locked.
  if (!useS) {
    source = nullptr;
    stretch = false;
    sw = w;
    sh = h;
  }
  if (!stretch) {
    // BitBlt and PatBlt do not mirror: a negative extent only moves the rectangle.
    if (w < 0) {
      x += w + 1;
      sx += w + 1;
      w = -w;
    }
    if (h < 0) {
      y += h + 1;
      sy += h + 1;
      h = -h;
    }
    sw = w;
    sh = h;
  }
  Extent ex = Normalize(x, w), ey = Normalize(y, h);
  Extent esx = Normalize(sx, sw), esy = Normalize(sy, sh);
  if (ex.count == 0 || ey.count == 0 || esx.count == 0 || esy.count == 0) return true;
  // Opposite directions mirror the image; if both extents are negative, the two reversals cancel
  // out.
  bool mirrorX = ex.negative != esx.negative, mirrorY = ey.negative != esy.negative;

  const Bitmap* src = source ? source->target_.get() : nullptr;
  BitmapLock lock(target_.get(), src);
  Bitmap& dst = *target_;

  POINT d0 = ToTarget(ex.start, ey.start);
  RECT T{d0.x, d0.y, ClampCoord(int64_t(d0.x) + ex.count), ClampCoord(int64_t(d0.y) + ey.count)};
  POINT s0 = source ? source->ToTarget(esx.start, esy.start) : POINT{};

  // A stretch whose sizes match and which mirrors nothing is an ordinary copy, and takes the
  // cheaper route with its clipping to the source.
  bool plain = !stretch || (ex.count == esx.count && ey.count == esy.count && !mirrorX && !mirrorY);
  if (plain && src) {
    // Only where the source exists.
    RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + ex.count), ClampCoord(int64_t(s0.y) + ey.count)};
    RECT inside;
    if (!IntersectRect(&inside, S, src->Bounds())) return true;
    // Moves an edge from source to target coordinates. With s0.x = -5, d0.x = 100, width 20 and a
    // wide enough source, the existing part 0 to 15 maps to 105 to 120, so the first five target
    // columns stay untouched.
    auto shift = [&](LONG v, LONG from, LONG to) { return ClampCoord(int64_t(v) - from + to); };
    T = RECT{shift(inside.left, s0.x, d0.x), shift(inside.top, s0.y, d0.y), shift(inside.right, s0.x, d0.x),
             shift(inside.bottom, s0.y, d0.y)};
  }
  std::vector<RECT> vis = VisibleRects(T);
  if (vis.empty()) return true;

  const Brush* brush = useP ? brush_.get() : nullptr;
  // A pattern operation without a brush, or with a null one, draws nothing and still succeeds.
  if (useP && (!brush || brush->IsNull())) return true;
  const RECT box = BoundingBox(vis);
  // The brush origin is moved by the surface origin because RowPainter works in target
  // coordinates. The box is at least as wide as any visible rectangle, which is what the pattern
  // buffer needs.
  RowPainter painter(code, brush, brush ? TargetPixel(brush->Color()) : 0, TargetPixel(bkColor_),
                     POINT{brushOrg_.x + surfaceOrigin_.x, brushOrg_.y + surfaceOrigin_.y}, box.right - box.left);
  if (!src) {
    PaintWithoutSource(vis, dst, painter);
    return true;
  }
  // The two directions use different contexts: matching against a background takes the source's
  // colour, while painting a monochrome source takes the text and background colours of this
  // context.
  const MonoConversion convert{src->IsMono(), dst.IsMono(), PixelFromColor(source->bkColor_) & 0xFFFFFF,
                               PixelFromColor(textColor_), PixelFromColor(bkColor_)};
  if (plain) {
    // Clipping T moved both sides equally, so the offset between the unclipped corners still
    // holds.
    PaintCopy(vis, box, *src, dst, s0.x - d0.x, s0.y - d0.y, convert, painter);
    return true;
  }

  // Stretch: the stretched block of the visible bounding box.
  StretchSource stretched;
  if (!stretched.Take(*src, s0, esx.count, esy.count)) return false;
  // With T spanning columns 100 to 300 and a visible box of 150 to 180, fx is 50 and cw is 30:
  // just those 30 of the 200 stretched columns are computed.
  const StretchGeometry g{esx.count,
                          esy.count,
                          ex.count,
                          ey.count,
                          box.left - T.left,
                          box.top - T.top,
                          box.right - box.left,
                          box.bottom - box.top,
                          mirrorX,
                          mirrorY};
  if (uint64_t(g.cw) * uint64_t(g.ch) > kMaxTemp) return false;
  // Averaging would spoil both conversions: blended source pixels would count as white as soon as
  // they are not fully black, and blended colours would no longer equal the background exactly.
  const bool halftone = stretchMode_ == HALFTONE && !convert.srcMono && !convert.dstMono;
  // A plain copy into one visible rectangle is resampled straight into the target.
  if (code == 0xCC && !convert.Needed() && vis.size() == 1 && src != &dst) {
    Resample(stretched, g, halftone, dst.Row(box.top) + box.left, dst.Stride() / 4);
    return true;
  }
  // The memory is not cleared, so Resample has to fill the whole block before it is read. As the
  // block is finished before painting starts, a stretch within one bitmap reads unmodified source
  // pixels.
  std::unique_ptr<uint32_t[]> block(new uint32_t[size_t(g.cw) * size_t(g.ch)]);
  Resample(stretched, g, halftone, block.get(), g.cw);
  for (int j = 0; j < g.ch; ++j) convert(block.get() + size_t(j) * size_t(g.cw), g.cw);
  for (const RECT& r : vis)
    for (int ty = r.top; ty < r.bottom; ++ty)
      painter.Paint(ty, r.left, r.right - r.left,
                    block.get() + size_t(ty - box.top) * size_t(g.cw) + (r.left - box.left), dst.Row(ty) + r.left);
  return true;
}

// Stricter than Blit: negative extents are refused rather than mirrored, and the source rectangle
// has to lie wholly inside its bitmap. Zero extents and a fully clipped target succeed without
// drawing.
bool DC::AlphaBlend(int x, int y, int w, int h, const DC* source, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
  auto held = Hold();
  auto heldSource = source ? source->Hold() : std::unique_lock<std::recursive_mutex>();
  if (!target_ || !source || !source->target_) return false;
  if (w < 0 || h < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER) return false;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
  const Bitmap* src = source->target_.get();
  BitmapLock lock(target_.get(), src);
  Bitmap& dst = *target_;
  POINT s0 = source->ToTarget(sx, sy);
  RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + sw), ClampCoord(int64_t(s0.y) + sh)};
  RECT inside;
  if (!IntersectRect(&inside, S, src->Bounds()) || !(inside == S)) return false;
  POINT d0 = ToTarget(x, y);
  RECT T{d0.x, d0.y, ClampCoord(int64_t(d0.x) + w), ClampCoord(int64_t(d0.y) + h)};
  std::vector<RECT> vis = VisibleRects(T);
  if (vis.empty()) return true;
  // Chooses between blending by each source pixel's own alpha together with the constant, and
  // blending by the constant alone.
  bool premul = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  uint8_t a = blend.SourceConstantAlpha;
  bool srcMono = src->IsMono(), dstMono = dst.IsMono();
  auto blendRow = [&](const uint32_t* s, uint32_t* d, int n) {
    if (premul) Raster::BlendPremulRow(s, d, n, a);
    else Raster::BlendConstRow(s, d, n, a);
  };

  RECT box = BoundingBox(vis);
  int cw = box.right - box.left, ch = box.bottom - box.top;
  std::vector<uint32_t> tmp(static_cast<size_t>(cw));
  // With equal sizes and two colour bitmaps, source rows are blended straight into the target,
  // without a temporary block.
  if (w == sw && h == sh && !srcMono && !dstMono) {
    for (const RECT& r : vis) {
      int n = r.right - r.left;
      for (int ty = r.top; ty < r.bottom; ++ty)
        blendRow(src->Row(s0.y + ty - T.top) + s0.x + (r.left - T.left), dst.Row(ty) + r.left, n);
    }
    return true;
  }
  if (uint64_t(cw) * uint64_t(ch) > kMaxTemp) return false;
  std::vector<uint32_t> block(size_t(cw) * size_t(ch));
  auto srcRow = [&](int j) -> const uint32_t* { return src->Row(s0.y + j) + s0.x; };
  // Position of the visible box inside the stretched image, so that the maps below cover just the
  // columns and rows that can be seen.
  int fx = box.left - T.left, fy = box.top - T.top;
  // Stretching here always takes the nearest pixel: the stretch mode
  // (HALFTONE included) counts as COLORONCOLOR for a blend.
  std::vector<int> xm = Raster::NearestMap(sw, w, fx, cw, false);
  std::vector<int> ym = Raster::NearestMap(sh, h, fy, ch, false);
  for (int j = 0; j < ch; ++j) {
    const uint32_t* row = srcRow(ym[size_t(j)]);
    for (int i = 0; i < cw; ++i) block[size_t(j) * size_t(cw) + size_t(i)] = row[xm[size_t(i)]];
  }
  // Monochrome pixels take this context's text and background colours before blending, so the
  // blend mixes real colours.
  if (srcMono) {
    uint32_t black = PixelFromColor(textColor_), white = PixelFromColor(bkColor_);
    for (uint32_t& p : block) p = (p & 0xFFFFFF) ? white : black;
  }
  for (const RECT& r : vis) {
    int n = r.right - r.left;
    for (int ty = r.top; ty < r.bottom; ++ty) {
      const uint32_t* s = block.data() + size_t(ty - box.top) * size_t(cw) + (r.left - box.left);
      uint32_t* d = dst.Row(ty) + r.left;
      if (!dstMono) {
        blendRow(s, d, n);
        continue;
      }
      // The blend can yield colours a monochrome target cannot hold. It is done in a scratch row,
      // and each result then goes through TargetPixel before it is stored.
      std::memcpy(tmp.data(), d, size_t(n) * 4);
      blendRow(s, tmp.data(), n);
      for (int i = 0; i < n; ++i) d[i] = TargetPixel(ColorFromPixel(tmp[size_t(i)]));
    }
  }
  return true;
}

// Returns kNoColor without a target or where the point is not visible; the region test comes
// before the bitmap is read.
COLORREF DC::GetPixel(int x, int y) const {
  auto held = Hold();
  POINT p = ToTarget(x, y);
  if (!target_ || !visible_.Contains(p)) return kNoColor;
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  return ColorFromPixel(target_->PixelAt(p.x, p.y));
}

// Returns the colour really stored, which can differ from the one asked for once TargetPixel has
// fitted it to the target. The binary raster operation plays no part here.
COLORREF DC::SetPixel(int x, int y, COLORREF color) {
  auto held = Hold();
  POINT p = ToTarget(x, y);
  if (!target_ || !visible_.Contains(p)) return kNoColor;
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  uint32_t px = TargetPixel(color);
  target_->SetPixelAt(p.x, p.y, px);
  return ColorFromPixel(px);
}
