// Raster operations of the device context: BitBlt, PatBlt, StretchBlt,
// AlphaBlend, pixels.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/gfx/DC.h"
#include "platform/gfx/Raster.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint64_t kMaxTemp = uint64_t(1) << 25;

// A rectangle given by position and signed extent: the covered cells and
// whether it runs backwards (negative extent covers pos, pos-1, ...).
struct Extent {
  int start;
  int count;
  bool negative;
};

Extent Normalize(int pos, int len) {
  int64_t n = len >= 0 ? int64_t(len) : -int64_t(len);
  n = std::min<int64_t>(n, int64_t(1) << 30);
  if (len >= 0) return {pos, int(n), false};
  return {ClampCoord(int64_t(pos) - n + 1), int(n), true};
}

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

}  // namespace

bool DC::BitBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, DWORD rop) {
  return Blit(x, y, width, height, source, sx, sy, width, height, rop, false);
}

bool DC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return Blit(x, y, width, height, nullptr, 0, 0, width, height, rop, false);
}

bool DC::StretchBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, int sw, int sh, DWORD rop) {
  return Blit(x, y, width, height, source, sx, sy, sw, sh, rop, true);
}

bool DC::CopyRects(std::span<const RECT> rects, const DC* source, int dx, int dy) {
  auto held = Hold();
  auto heldSource = source ? source->Hold() : std::unique_lock<std::recursive_mutex>();
  if (!target_ || !source || !source->target_) return false;
  const Bitmap* src = source->target_.get();
  if (src == target_.get() || src->IsMono() != target_->IsMono()) {
    // Overlapping or converting copies take the general path.
    for (const RECT& r : rects)
      if (r.right > r.left && r.bottom > r.top)
        Blit(ClampCoord(int64_t(r.left) + dx), ClampCoord(int64_t(r.top) + dy), r.right - r.left, r.bottom - r.top,
             source, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY, false);
    return true;
  }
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
    const int64_t offX = int64_t(d0.x) - s0.x, offY = int64_t(d0.y) - s0.y;
    const RECT T{ClampCoord(inside.left + offX), ClampCoord(inside.top + offY), ClampCoord(inside.right + offX),
                 ClampCoord(inside.bottom + offY)};
    // Its visible parts: the bands from the first that ends below its top.
    auto band =
        std::upper_bound(bands.begin(), bands.end(), T.top, [](int y, const Region::Band& b) { return y < b.bottom; });
    for (; band != bands.end() && band->top < T.bottom; ++band) {
      const int top = std::max<int>(band->top, T.top), bottom = std::min<int>(band->bottom, T.bottom);
      for (const Region::Span& span : band->spans) {
        const int left = std::max<int>(span.left, T.left), right = std::min<int>(span.right, T.right);
        if (left >= right) continue;
        for (int ty = top; ty < bottom; ++ty)
          std::memcpy(dst.Row(ty) + left, src->Row(int(ty - offY)) + (left - offX), size_t(right - left) * 4);
      }
    }
  }
  return true;
}

bool DC::Blit(int x, int y, int w, int h, const DC* source, int sx, int sy, int sw, int sh, DWORD rop, bool stretch) {
  uint8_t code = uint8_t((rop >> 16) & 0xFF);
  bool useS = Raster::UsesSource(code);
  bool useP = Raster::UsesPattern(code);
  auto held = Hold();
  auto heldSource = source ? source->Hold() : std::unique_lock<std::recursive_mutex>();
  if (!target_) return false;
  if (useS && (!source || !source->target_)) return false;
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
  bool mirrorX = ex.negative != esx.negative, mirrorY = ey.negative != esy.negative;

  const Bitmap* src = source ? source->target_.get() : nullptr;
  BitmapLock lock(target_.get(), src);
  Bitmap& dst = *target_;
  bool dstMono = dst.IsMono();
  bool srcMono = src && src->IsMono();

  POINT d0 = ToTarget(ex.start, ey.start);
  RECT T{d0.x, d0.y, ClampCoord(int64_t(d0.x) + ex.count), ClampCoord(int64_t(d0.y) + ey.count)};
  POINT s0 = source ? source->ToTarget(esx.start, esy.start) : POINT{};

  bool plain = !stretch || (ex.count == esx.count && ey.count == esy.count && !mirrorX && !mirrorY);
  if (plain && src) {
    // Only where the source exists.
    RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + ex.count), ClampCoord(int64_t(s0.y) + ey.count)};
    RECT inside;
    if (!IntersectRect(&inside, S, src->Bounds())) return true;
    auto shift = [&](LONG v, LONG from, LONG to) { return ClampCoord(int64_t(v) - from + to); };
    T = RECT{shift(inside.left, s0.x, d0.x), shift(inside.top, s0.y, d0.y), shift(inside.right, s0.x, d0.x),
             shift(inside.bottom, s0.y, d0.y)};
  }
  std::vector<RECT> vis = VisibleRects(T);
  if (vis.empty()) return true;

  // Pattern pixels.
  const Brush* brush = useP ? brush_.get() : nullptr;
  if (useP && (!brush || brush->IsNull())) return true;
  uint32_t patColor = brush ? TargetPixel(brush->Color()) : 0;
  uint32_t patBack = TargetPixel(bkColor_);
  bool hatched = brush && brush->Style() == BS_HATCHED;
  POINT org{brushOrg_.x + surfaceOrigin_.x, brushOrg_.y + surfaceOrigin_.y};

  // Source colour conversion between monochrome and colour.
  uint32_t srcBk = source ? PixelFromColor(source->bkColor_) & 0xFFFFFF : 0;
  uint32_t monoBlack = PixelFromColor(textColor_), monoWhite = PixelFromColor(bkColor_);
  auto convert = [&](uint32_t* row, int n) {
    if (srcMono == dstMono) return;
    if (dstMono) {
      for (int i = 0; i < n; ++i) row[i] = (row[i] & 0xFFFFFF) == srcBk ? kOpaqueWhite : kOpaqueBlack;
    } else {
      for (int i = 0; i < n; ++i) row[i] = (row[i] & 0xFFFFFF) ? monoWhite : monoBlack;
    }
  };

  RECT box = BoundingBox(vis);
  int maxW = box.right - box.left;
  std::vector<uint32_t> pat(useP ? size_t(maxW) : 0), tmp(static_cast<size_t>(maxW));
  auto fillPattern = [&](int ty, int left, int n) {
    if (!hatched) {
      std::fill_n(pat.data(), n, patColor);
      return;
    }
    for (int i = 0; i < n; ++i) pat[size_t(i)] = brush->HatchBit(left + i - org.x, ty - org.y) ? patColor : patBack;
  };

  if (!src) {
    for (const RECT& r : vis) {
      int n = r.right - r.left;
      for (int ty = r.top; ty < r.bottom; ++ty) {
        if (useP) fillPattern(ty, r.left, n);
        Raster::RopRow(code, useP ? pat.data() : nullptr, nullptr, dst.Row(ty) + r.left, n);
      }
    }
    return true;
  }

  if (plain) {
    int offX = s0.x - d0.x, offY = s0.y - d0.y;
    // Overlapping copy within one bitmap: read from a snapshot of the source.
    std::vector<uint32_t> snap;
    int snapW = 0;
    RECT snapR{};
    if (src == &dst) {
      snapR = RECT{box.left + offX, box.top + offY, box.right + offX, box.bottom + offY};
      snapW = snapR.right - snapR.left;
      snap.resize(size_t(snapW) * size_t(snapR.bottom - snapR.top));
      for (int yy = snapR.top; yy < snapR.bottom; ++yy)
        std::memcpy(snap.data() + size_t(yy - snapR.top) * size_t(snapW), src->Row(yy) + snapR.left, size_t(snapW) * 4);
    }
    for (const RECT& r : vis) {
      int n = r.right - r.left;
      for (int ty = r.top; ty < r.bottom; ++ty) {
        const uint32_t* s =
            snap.empty() ? src->Row(ty + offY) + r.left + offX
                         : snap.data() + size_t(ty + offY - snapR.top) * size_t(snapW) + (r.left + offX - snapR.left);
        if (srcMono != dstMono) {
          std::memcpy(tmp.data(), s, size_t(n) * 4);
          convert(tmp.data(), n);
          s = tmp.data();
        }
        if (useP) fillPattern(ty, r.left, n);
        Raster::RopRow(code, useP ? pat.data() : nullptr, s, dst.Row(ty) + r.left, n);
      }
    }
    return true;
  }

  // Stretch: build the stretched block of the visible bounding box.
  int SW = esx.count, SH = esy.count, W = ex.count, H = ey.count;
  RECT S{s0.x, s0.y, ClampCoord(int64_t(s0.x) + SW), ClampCoord(int64_t(s0.y) + SH)};
  RECT inside;
  if (!IntersectRect(&inside, S, src->Bounds())) return false;
  std::vector<uint32_t> clamped;
  bool within = inside == S;
  if (!within) {
    // Edge pixels repeat outside the source; a rectangle far larger than
    // the source is refused.
    if (SW > 4 * src->Width() + 64 || SH > 4 * src->Height() + 64 || uint64_t(SW) * uint64_t(SH) > kMaxTemp)
      return false;
    clamped.resize(size_t(SW) * size_t(SH));
    int bw = src->Width(), bh = src->Height();
    for (int j = 0; j < SH; ++j) {
      const uint32_t* row = src->Row(std::clamp(s0.y + j, 0, bh - 1));
      for (int i = 0; i < SW; ++i) clamped[size_t(j) * size_t(SW) + size_t(i)] = row[std::clamp(s0.x + i, 0, bw - 1)];
    }
  }
  auto srcRow = [&](int j) -> const uint32_t* {
    return within ? src->Row(s0.y + j) + s0.x : clamped.data() + size_t(j) * size_t(SW);
  };
  int fx = box.left - T.left, fy = box.top - T.top;
  int cw = box.right - box.left, ch = box.bottom - box.top;
  if (uint64_t(cw) * uint64_t(ch) > kMaxTemp) return false;
  bool halftone = stretchMode_ == HALFTONE && !srcMono && !dstMono;
  // A plain copy into one visible rectangle is resampled straight into the target.
  bool direct = code == 0xCC && srcMono == dstMono && vis.size() == 1 && src != &dst;
  std::unique_ptr<uint32_t[]> blockStore(direct ? nullptr : new uint32_t[size_t(cw) * size_t(ch)]);
  uint32_t* out = direct ? dst.Row(box.top) + box.left : blockStore.get();
  ptrdiff_t outStride = direct ? dst.Stride() / 4 : cw;
  if (halftone) {
    Raster::Taps tx = Raster::AreaTaps(SW, W, fx, cw, mirrorX);
    Raster::Taps ty = Raster::AreaTaps(SH, H, fy, ch, mirrorY);
    std::vector<const uint32_t*> rows(static_cast<size_t>(SH));
    for (int j = 0; j < SH; ++j) rows[size_t(j)] = srcRow(j);
    Raster::AreaResample(rows, tx, ty, cw, ch, out, outStride);
  } else {
    std::vector<int> xm = Raster::NearestMap(SW, W, fx, cw, mirrorX);
    std::vector<int> ym = Raster::NearestMap(SH, H, fy, ch, mirrorY);
    for (int j = 0; j < ch; ++j) {
      const uint32_t* row = srcRow(ym[size_t(j)]);
      uint32_t* o = out + ptrdiff_t(j) * outStride;
      for (int i = 0; i < cw; ++i) o[i] = row[xm[size_t(i)]];
    }
  }
  if (direct) return true;
  uint32_t* block = blockStore.get();
  for (int j = 0; j < ch; ++j) convert(block + size_t(j) * size_t(cw), cw);
  for (const RECT& r : vis) {
    int n = r.right - r.left;
    for (int ty = r.top; ty < r.bottom; ++ty) {
      const uint32_t* s = block + size_t(ty - box.top) * size_t(cw) + (r.left - box.left);
      if (useP) fillPattern(ty, r.left, n);
      Raster::RopRow(code, useP ? pat.data() : nullptr, s, dst.Row(ty) + r.left, n);
    }
  }
  return true;
}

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
  int fx = box.left - T.left, fy = box.top - T.top;
  // Stretching here always takes the nearest pixel: the stretch mode
  // (HALFTONE included) counts as COLORONCOLOR for a blend.
  std::vector<int> xm = Raster::NearestMap(sw, w, fx, cw, false);
  std::vector<int> ym = Raster::NearestMap(sh, h, fy, ch, false);
  for (int j = 0; j < ch; ++j) {
    const uint32_t* row = srcRow(ym[size_t(j)]);
    for (int i = 0; i < cw; ++i) block[size_t(j) * size_t(cw) + size_t(i)] = row[xm[size_t(i)]];
  }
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
      std::memcpy(tmp.data(), d, size_t(n) * 4);
      blendRow(s, tmp.data(), n);
      for (int i = 0; i < n; ++i) d[i] = TargetPixel(ColorFromPixel(tmp[size_t(i)]));
    }
  }
  return true;
}

COLORREF DC::GetPixel(int x, int y) const {
  auto held = Hold();
  POINT p = ToTarget(x, y);
  if (!target_ || !visible_.Contains(p)) return kNoColor;
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  return ColorFromPixel(target_->PixelAt(p.x, p.y));
}

COLORREF DC::SetPixel(int x, int y, COLORREF color) {
  auto held = Hold();
  POINT p = ToTarget(x, y);
  if (!target_ || !visible_.Contains(p)) return kNoColor;
  std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
  uint32_t px = TargetPixel(color);
  target_->SetPixelAt(p.x, p.y, px);
  return ColorFromPixel(px);
}
