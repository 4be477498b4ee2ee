/*
 * Keeps the state of a device context and works out where it may draw. The target, the surface
 * origin and the two clips feed UpdateClip, which condenses them into one visible region in target
 * pixels; a method that changes one of these inputs must run it again before the region is read.
 * Logical coordinates pass through the window and viewport origins to device coordinates, and the
 * surface origin then leads to target pixels. A screen context puts off fetching its bitmap until
 * TakeScreen. The screen source and size are shared by all contexts under one mutex.
 */
#include "platform/gfx/DC.h"

#include <algorithm>
#include <mutex>

// One level saved by SaveDC. The surface origin, device clip and binding are not part of it, so
// RestoreDC leaves them as they are. SaveDC fills the fields by position, so their order here and
// there must agree.
struct DC::State {
  std::shared_ptr<Bitmap> bitmap;
  std::optional<Region> clip;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  COLORREF textColor, bkColor;
  int bkMode, stretchMode, rop2, polyFillMode;
  UINT textAlign;
  POINT brushOrg, windowOrg, viewportOrg, current;
};

namespace {

// Guards the screen source and the screen size below, which belong to the process and not to one
// context.
std::mutex gScreenMutex;
std::function<std::shared_ptr<Bitmap>()> gScreenSource;
SIZE gScreenSize{1280, 1024};

std::shared_ptr<Bitmap> StockMonoBitmap() {
  // Each memory DC gets its own 1x1 bitmap so that drawing into one never
  // shows in another.
  return Bitmap::CreateMono(1, 1);
}

}  // namespace

// Leaves the visible region alone, as there is no target yet; the factories set one up and then
// call UpdateClip.
DC::DC(Kind kind) : kind_(kind) {
  pen_ = Pen::Stock(BLACK_PEN);
  brush_ = Brush::Stock(WHITE_BRUSH);
  font_ = Font::Stock(SYSTEM_FONT);
  palette_ = Palette::Default();
}

DC::~DC() = default;

std::unique_ptr<DC> DC::CreateMemory(const DC*) {
  std::unique_ptr<DC> dc(new DC(Kind::Memory));
  dc->target_ = StockMonoBitmap();
  dc->UpdateClip();
  return dc;
}

std::unique_ptr<DC> DC::CreateForSurface(std::shared_ptr<Bitmap> surface, POINT origin,
                                         std::optional<Region> deviceClip) {
  std::unique_ptr<DC> dc(new DC(Kind::Surface));
  dc->target_ = std::move(surface);
  dc->surfaceOrigin_ = origin;
  dc->deviceClip_ = std::move(deviceClip);
  dc->UpdateClip();
  return dc;
}

std::unique_ptr<DC> DC::CreateScreen() {
  std::function<std::shared_ptr<Bitmap>()> source;
  {
    std::lock_guard<std::mutex> lock(gScreenMutex);
    // Only a copy is taken under the lock. The source itself is called later, from TakeScreen,
    // without this mutex, so it may call GetScreenSize without a deadlock.
    source = gScreenSource;
  }
  std::unique_ptr<DC> dc(new DC(Kind::Screen));
  dc->screenSource_ = std::move(source);
  dc->UpdateClip();
  return dc;
}

// Fetches the screen bitmap at most once per context. It is const because reading calls such as
// GetTarget also trigger it, hence the cast.
void DC::TakeScreen() const {
  if (!screenSource_) return;
  DC& self = const_cast<DC&>(*this);
  // The source is taken out and the member cleared before the call, so a nested TakeScreen on this
  // context returns at once instead of fetching again.
  auto source = std::move(self.screenSource_);
  self.screenSource_ = nullptr;
  self.target_ = source();
  // The region was based on the screen size until now; this bases it on the real bitmap, or
  // empties it if the source answered null.
  self.UpdateClip();
}

void DC::SetScreenSource(std::function<std::shared_ptr<Bitmap>()> source) {
  std::lock_guard<std::mutex> lock(gScreenMutex);
  gScreenSource = std::move(source);
}

void DC::SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lock(gScreenMutex);
  gScreenSize = SIZE{width, height};
}

SIZE DC::GetScreenSize() {
  std::lock_guard<std::mutex> lock(gScreenMutex);
  return gScreenSize;
}

void DC::SetSurface(std::shared_ptr<Bitmap> surface) {
  target_ = std::move(surface);
  UpdateClip();
}

void DC::SetDeviceOrigin(POINT origin) {
  surfaceOrigin_ = origin;
  UpdateClip();
}

void DC::SetDeviceClip(std::optional<Region> clip) {
  deviceClip_ = std::move(clip);
  UpdateClip();
}

// The caller must keep the returned lock for the whole operation. The binding may replace the
// target, origin or clip, so read those only after this call.
std::unique_lock<std::recursive_mutex> DC::Hold() const {
  TakeScreen();
  if (!binding_) return {};
  return binding_->Refresh(const_cast<DC&>(*this));
}

// Rebuilds the visible region from scratch: target bounds, cut by the device clip, then by the
// program's clip. Both clips are in device coordinates and are shifted on a copy, so the stored
// ones stay unshifted. With the origin at (100, 50), a clip of (0, 0, 20, 10) becomes (100, 50,
// 120, 60).
void DC::UpdateClip() {
  if (!target_ && !screenSource_) {
    visible_.SetEmpty();
    return;
  }
  if (target_) {
    visible_ = Region(target_->Bounds());
  } else {
    // The screen has not been fetched yet; its size is enough for a clip and avoids composing the
    // picture.
    const SIZE screen = GetScreenSize();
    visible_ = Region(RECT{0, 0, screen.cx, screen.cy});
  }
  if (deviceClip_) {
    Region d = *deviceClip_;
    d.Offset(surfaceOrigin_.x, surfaceOrigin_.y);
    visible_ = Region::Intersect(visible_, d);
  }
  if (clip_) {
    Region c = *clip_;
    c.Offset(surfaceOrigin_.x, surfaceOrigin_.y);
    visible_ = Region::Intersect(visible_, c);
  }
}

// ---- Objects ----

std::shared_ptr<Bitmap> DC::SelectBitmap(std::shared_ptr<Bitmap> bitmap) {
  if (kind_ != Kind::Memory || !bitmap) return nullptr;
  std::shared_ptr<Bitmap> old = std::move(target_);
  target_ = std::move(bitmap);
  UpdateClip();
  return old;
}

std::shared_ptr<Pen> DC::SelectPen(std::shared_ptr<Pen> pen) {
  if (!pen) return nullptr;
  // After the swap the parameter holds the previous pen, which is the answer. The other Select
  // methods below work the same way.
  std::swap(pen, pen_);
  return pen;
}

std::shared_ptr<Brush> DC::SelectBrush(std::shared_ptr<Brush> brush) {
  if (!brush) return nullptr;
  std::swap(brush, brush_);
  return brush;
}

std::shared_ptr<Font> DC::SelectFont(std::shared_ptr<Font> font) {
  if (!font) return nullptr;
  std::swap(font, font_);
  return font;
}

std::shared_ptr<Palette> DC::SelectPalette(std::shared_ptr<Palette> palette, bool) {
  if (!palette) return nullptr;
  std::swap(palette, palette_);
  return palette;
}

std::shared_ptr<Bitmap> DC::CreateCompatibleBitmap(int width, int height) const {
  if (kind_ == Kind::Memory && target_ && target_->IsMono()) return Bitmap::CreateMono(width, height);
  return Bitmap::CreateColor(width, height);
}

std::shared_ptr<Bitmap> DC::CreateDIBitmap(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount,
                                           const void* bits, size_t bitsSize) const {
  bool mono = kind_ == Kind::Memory && target_ && target_->IsMono();
  return Bitmap::CreateFromDib(header, colors, colorCount, bits, bitsSize, mono);
}

int DC::GetDIBits(const Bitmap& bitmap, int start, int lines, void* bits, size_t bitsSize, BITMAPINFOHEADER* header,
                  RGBQUAD* colors) const {
  // Keeps another thread from drawing into the bitmap while its rows are read.
  std::lock_guard<std::recursive_mutex> lock(bitmap.Mutex());
  // The default palette counts as no palette, so null is passed and the bitmap uses its default
  // colour table.
  const Palette* pal = palette_ && palette_ != Palette::Default() ? palette_.get() : nullptr;
  return bitmap.GetDIBits(start, lines, bits, bitsSize, header, colors, pal);
}

int DC::GetDeviceCaps(int index) const {
  SIZE screen = GetScreenSize();
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return screen.cx;
    case VERTRES:
      return screen.cy;
    case HORZSIZE:
      // Millimetres at 96 pixels per inch: 25.4 / 96 written as 254 / 960 to stay in integers. A
      // width of 1280 gives 338.67, rounded to 339.
      return MulDiv(screen.cx, 254, 960);
    case VERTSIZE:
      return MulDiv(screen.cy, 254, 960);
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    default:
      return 0;
  }
}

// ---- Attributes ----

COLORREF DC::SetTextColor(COLORREF color) {
  COLORREF old = textColor_;
  // Drops the top byte, so the stored colour holds only red, green and blue.
  textColor_ = color & 0x00FFFFFF;
  return old;
}

COLORREF DC::SetBkColor(COLORREF color) {
  COLORREF old = bkColor_;
  bkColor_ = color & 0x00FFFFFF;
  return old;
}

int DC::SetBkMode(int mode) {
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  int old = bkMode_;
  bkMode_ = mode;
  return old;
}

int DC::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = stretchMode_;
  stretchMode_ = mode;
  return old;
}

int DC::SetROP2(int rop2) {
  // Valid modes start at 1, so the answer 0 can't be mistaken for a previous mode.
  if (rop2 < 1 || rop2 > 16) return 0;
  int old = rop2_;
  rop2_ = rop2;
  return old;
}

UINT DC::SetTextAlign(UINT align) {
  UINT old = textAlign_;
  textAlign_ = align;
  return old;
}

POINT DC::SetBrushOrg(int x, int y) {
  POINT old = brushOrg_;
  brushOrg_ = POINT{x, y};
  return old;
}

// ---- Origins ----

POINT DC::SetWindowOrg(int x, int y) {
  POINT old = windowOrg_;
  windowOrg_ = POINT{x, y};
  return old;
}

POINT DC::OffsetWindowOrg(int dx, int dy) {
  POINT old = windowOrg_;
  windowOrg_.x += dx;
  windowOrg_.y += dy;
  return old;
}

POINT DC::SetViewportOrg(int x, int y) {
  POINT old = viewportOrg_;
  viewportOrg_ = POINT{x, y};
  return old;
}

POINT DC::OffsetViewportOrg(int dx, int dy) {
  POINT old = viewportOrg_;
  viewportOrg_.x += dx;
  viewportOrg_.y += dy;
  return old;
}

// The sums are made in 64 bits so that large origins can't overflow before ClampCoord. With window
// origin 10 and viewport origin 100, x = 15 becomes 105. A null array is left alone.
void DC::LPtoDP(POINT* points, int count) const {
  for (int i = 0; points && i < count; ++i) {
    points[i].x = ClampCoord(int64_t(points[i].x) + viewportOrg_.x - windowOrg_.x);
    points[i].y = ClampCoord(int64_t(points[i].y) + viewportOrg_.y - windowOrg_.y);
  }
}

void DC::DPtoLP(POINT* points, int count) const {
  for (int i = 0; points && i < count; ++i) {
    points[i].x = ClampCoord(int64_t(points[i].x) - viewportOrg_.x + windowOrg_.x);
    points[i].y = ClampCoord(int64_t(points[i].y) - viewportOrg_.y + windowOrg_.y);
  }
}

// Does the work of LPtoDP and adds the surface origin in the same 64-bit sum, so clamping happens
// once, at the end.
POINT DC::ToTarget(int x, int y) const {
  return POINT{ClampCoord(int64_t(x) - windowOrg_.x + viewportOrg_.x + surfaceOrigin_.x),
               ClampCoord(int64_t(y) - windowOrg_.y + viewportOrg_.y + surfaceOrigin_.y)};
}

// Corners are converted but not put in order: a reversed rectangle stays reversed, and
// VisibleRects answers nothing for it.
RECT DC::ToTarget(const RECT& r) const {
  POINT a = ToTarget(r.left, r.top), b = ToTarget(r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// ---- Saved states ----

int DC::SaveDC() {
  // Only a memory context records its bitmap. For other kinds the target belongs to the surface
  // owner and may change between save and restore.
  auto s = std::make_unique<State>(State{kind_ == Kind::Memory ? target_ : nullptr, clip_, pen_, brush_, font_,
                                         palette_, textColor_, bkColor_, bkMode_, stretchMode_, rop2_, polyFillMode_,
                                         textAlign_, brushOrg_, windowOrg_, viewportOrg_, current_});
  saved_.push_back(std::move(s));
  return int(saved_.size());
}

bool DC::RestoreDC(int level) {
  int n = int(saved_.size());
  // Negative levels count back from the newest: with three saved, -1 gives 3 and -3 gives 1. Level
  // 0 and levels outside the stack fail below, before anything changes.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return false;
  // Moved out first, because the resize destroys this entry along with the later ones. Restoring
  // level 2 of 3 leaves one saved level.
  State s = std::move(*saved_[size_t(level - 1)]);
  saved_.resize(size_t(level - 1));
  if (kind_ == Kind::Memory && s.bitmap) target_ = s.bitmap;
  clip_ = std::move(s.clip);
  pen_ = s.pen;
  brush_ = s.brush;
  font_ = s.font;
  palette_ = s.palette;
  textColor_ = s.textColor;
  bkColor_ = s.bkColor;
  bkMode_ = s.bkMode;
  stretchMode_ = s.stretchMode;
  rop2_ = s.rop2;
  polyFillMode_ = s.polyFillMode;
  textAlign_ = s.textAlign;
  brushOrg_ = s.brushOrg;
  windowOrg_ = s.windowOrg;
  viewportOrg_ = s.viewportOrg;
  current_ = s.current;
  // The clip, and perhaps the target, have changed, so the visible region must follow.
  UpdateClip();
  return true;
}

// ---- Clipping ----

int DC::SelectClipRgn(const Region* region) {
  if (region) clip_ = *region;
  else clip_.reset();
  UpdateClip();
  // Describes the region left after the target bounds and device clip, so it can differ from the
  // kind of the region passed in.
  return visible_.Kind();
}

int DC::ExtSelectClipRgn(const Region* region, int mode) {
  if (mode == RGN_COPY) return SelectClipRgn(region);
  // Only RGN_COPY gives null a meaning (remove the clip); the combining modes need a region.
  if (!region) return RGN_ERROR;
  if (mode < RGN_AND || mode > RGN_DIFF) return RGN_ERROR;
  Region current;
  if (clip_) {
    current = *clip_;
  } else {
    // No clip: the whole device, in device coordinates.
    TakeScreen();
    // The fetch above must come first, or a screen context would still have no target here.
    // Without a target the device counts as empty.
    RECT all = target_ ? target_->Bounds() : RECT{};
    // Turns target pixels into device coordinates. An 800 x 600 target with origin (100, 50) gives
    // (-100, -50, 700, 550).
    all.Offset(-surfaceOrigin_.x, -surfaceOrigin_.y);
    current = Region(all);
  }
  Region out;
  out.Combine(current, *region, mode);
  clip_ = std::move(out);
  UpdateClip();
  return visible_.Kind();
}

// Converts the corners to device coordinates at once, so later changes of the window or viewport
// origin don't move the clip.
int DC::IntersectClipRect(int left, int top, int right, int bottom) {
  POINT a{left, top}, b{right, bottom};
  LPtoDP(&a, 1);
  LPtoDP(&b, 1);
  Region r = Region::Rect(a.x, a.y, b.x, b.y);
  return ExtSelectClipRgn(&r, RGN_AND);
}

int DC::ExcludeClipRect(int left, int top, int right, int bottom) {
  POINT a{left, top}, b{right, bottom};
  LPtoDP(&a, 1);
  LPtoDP(&b, 1);
  Region r = Region::Rect(a.x, a.y, b.x, b.y);
  return ExtSelectClipRgn(&r, RGN_DIFF);
}

int DC::OffsetClipRgn(int dx, int dy) {
  // Moves the program's clip only. The device clip stays, and with no program clip there is
  // nothing to move.
  if (clip_) clip_->Offset(dx, dy);
  UpdateClip();
  return visible_.Kind();
}

int DC::GetClipBox(RECT* rect) const {
  RECT box = visible_.GetBox();
  // Goes back from target pixels through device to logical coordinates. An empty region's box is
  // passed on unconverted.
  if (!visible_.IsEmpty()) {
    POINT a{box.left - surfaceOrigin_.x, box.top - surfaceOrigin_.y};
    POINT b{box.right - surfaceOrigin_.x, box.bottom - surfaceOrigin_.y};
    DPtoLP(&a, 1);
    DPtoLP(&b, 1);
    box = RECT{a.x, a.y, b.x, b.y};
  }
  if (rect) *rect = box;
  return visible_.Kind();
}

int DC::GetClipRgn(Region* out) const {
  if (!clip_) return 0;
  if (out) *out = *clip_;
  return 1;
}

bool DC::PtVisible(int x, int y) const {
  POINT p = ToTarget(x, y);
  return visible_.Contains(p);
}

// Cuts a rectangle in target pixels into the pieces inside the visible region, one for each span
// it meets. An empty or reversed rectangle gives no pieces.
std::vector<RECT> DC::VisibleRects(const RECT& r) const {
  std::vector<RECT> out;
  if (r.right <= r.left || r.bottom <= r.top) return out;
  for (const Region::Band& b : visible_.Bands()) {
    if (b.bottom <= r.top) continue;
    // Stopping here relies on the bands being ordered from top to bottom.
    if (b.top >= r.bottom) break;
    int top = std::max(b.top, r.top), bottom = std::min(b.bottom, r.bottom);
    for (const Region::Span& s : b.spans) {
      int left = std::max(s.left, r.left), right = std::min(s.right, r.right);
      if (left < right) out.push_back(RECT{left, top, right, bottom});
    }
  }
  return out;
}

bool DC::TargetMono() const { return target_ && target_->IsMono(); }

// For a monochrome target the colour becomes black or white by weighted brightness. The weights
// add up to 100, so the limit is 128 * 100 = 12800: pure green scores 255 * 59 = 15045 and turns
// white, pure red 255 * 30 = 7650 and turns black.
uint32_t DC::TargetPixel(COLORREF color) const {
  uint32_t p = PixelFromColor(color);
  if (!TargetMono()) return p;
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  return r * 30 + g * 59 + b * 11 >= 128 * 100 ? 0xFFFFFFFFu : 0xFF000000u;
}
