// A device context: drawing state (pen, brush, font, palette, colours, modes,
// origins, clip) over a target bitmap.
//
// Kinds:
// - memory: draws into the bitmap selected into it; starts with a stock 1x1
//   monochrome bitmap, as CreateCompatibleDC does.
// - surface (window and screen): draws into a bitmap supplied by the window
//   system at an origin, limited by a device clip (for example the visible
//   part of a window after clip-children and clip-siblings, or the update
//   region while painting). The program's own clip (SelectClipRgn ...) is
//   intersected with it.
// - screen without a surface: answers device capabilities and makes
//   compatible bitmaps; drawing into it does nothing.
//
// Coordinates: logical (x, y) -> device (x - window origin + viewport
// origin) -> target pixel (device + surface origin). Clip regions given to
// SelectClipRgn and the device clip are in device coordinates, as in the
// Windows calls; IntersectClipRect and ExcludeClipRect take logical ones.
//
// Drawing operations lock the target's (and source's) Bitmap::Mutex, so a
// surface may be drawn from a worker thread while the window system reads it
// under the same lock. A DC object itself is used by one thread at a time.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/gfx/Palette.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Region.h"
#include "platform/types/Types.h"

typedef struct _PangoLayout PangoLayout;

class DC {
 public:
  enum class Kind { Memory, Surface, Screen };

  // CreateCompatibleDC (the argument only tells the device; all devices here
  // are the 32-bit screen).
  static std::unique_ptr<DC> CreateMemory(const DC* compatibleWith = nullptr);
  // A DC drawing into `surface` with device (0, 0) at `origin` of the
  // surface, limited to `deviceClip` (device coordinates) when given.
  static std::unique_ptr<DC> CreateForSurface(std::shared_ptr<Bitmap> surface, POINT origin,
                                              std::optional<Region> deviceClip = std::nullopt);
  // GetDC(NULL): over the surface that the screen source answers (set by the
  // window system: the composed screen), else a DC without a target.
  static std::unique_ptr<DC> CreateScreen();
  static void SetScreenSource(std::function<std::shared_ptr<Bitmap>()> source);
  // Screen size answered by HORZRES / VERTRES (default 1280 x 1024).
  static void SetScreenSize(int width, int height);
  static SIZE GetScreenSize();

  ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  Kind GetKind() const { return kind_; }

  // ---- Target (for the window system) ----
  // Keeps the target, origin and device clip of a window DC up to date: asked
  // before each drawing operation (on the thread that draws), it may change
  // them or drop the target (then nothing is drawn), and answers a lock that
  // keeps them valid until the operation ends.
  class Binding {
   public:
    virtual ~Binding() = default;
    virtual std::unique_lock<std::recursive_mutex> Refresh(DC& dc) = 0;
  };
  void SetBinding(std::unique_ptr<Binding> binding) { binding_ = std::move(binding); }
  Binding* GetBinding() const { return binding_.get(); }
  void SetSurface(std::shared_ptr<Bitmap> surface);
  void SetDeviceOrigin(POINT origin);
  POINT GetDeviceOrigin() const { return surfaceOrigin_; }
  // Replaces the device clip (device coordinates); nullopt = whole target.
  void SetDeviceClip(std::optional<Region> clip);
  const std::optional<Region>& GetDeviceClip() const { return deviceClip_; }
  // The bitmap drawn into (memory DC: the selected bitmap; may be null for a
  // screen DC without source).
  const std::shared_ptr<Bitmap>& GetTarget() const {
    TakeScreen();
    return target_;
  }

  // ---- Objects ----
  // Memory DCs only: answers the previously selected bitmap, or nullptr (and
  // changes nothing) when this is not a memory DC or `bitmap` is null.
  std::shared_ptr<Bitmap> SelectBitmap(std::shared_ptr<Bitmap> bitmap);
  // These answer the previous object; a null argument changes nothing and
  // answers nullptr.
  std::shared_ptr<Pen> SelectPen(std::shared_ptr<Pen> pen);
  std::shared_ptr<Brush> SelectBrush(std::shared_ptr<Brush> brush);
  std::shared_ptr<Font> SelectFont(std::shared_ptr<Font> font);
  std::shared_ptr<Palette> SelectPalette(std::shared_ptr<Palette> palette, bool forceBackground = false);
  // The screen has no system palette: nothing is copied, answers 0.
  UINT GetSystemPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const { return 0; }
  const std::shared_ptr<Font>& GetFont() const { return font_; }

  // CreateCompatibleBitmap: a colour bitmap, or a monochrome one when this is
  // a memory DC holding a monochrome bitmap (its stock one included).
  std::shared_ptr<Bitmap> CreateCompatibleBitmap(int width, int height) const;
  // CreateDIBitmap with CBM_INIT, in this DC's format (see above).
  std::shared_ptr<Bitmap> CreateDIBitmap(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount,
                                         const void* bits, size_t bitsSize) const;
  // GetDIBits of a bitmap with this DC's palette (colour table for 4/8 bits).
  int GetDIBits(const Bitmap& bitmap, int start, int lines, void* bits, size_t bitsSize, BITMAPINFOHEADER* header,
                RGBQUAD* colors) const;
  // TECHNOLOGY, HORZRES, VERTRES, HORZSIZE, VERTSIZE, BITSPIXEL (32), PLANES
  // (1), NUMCOLORS (-1), RASTERCAPS (no RC_PALETTE), LOGPIXELSX/Y (96),
  // SIZEPALETTE (0), COLORRES (24); 0 for others.
  int GetDeviceCaps(int index) const;
  // Identity on a true-colour device.
  COLORREF GetNearestColor(COLORREF color) const { return color & 0x00FFFFFF; }

  // ---- Attributes ----
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return textColor_; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return bkColor_; }
  int SetBkMode(int mode);
  int SetStretchBltMode(int mode);
  int SetROP2(int rop2);
  UINT SetTextAlign(UINT align);
  POINT SetBrushOrg(int x, int y);

  // ---- Origins ----
  POINT SetWindowOrg(int x, int y);
  POINT GetWindowOrg() const { return windowOrg_; }
  POINT OffsetWindowOrg(int dx, int dy);
  POINT SetViewportOrg(int x, int y);
  POINT OffsetViewportOrg(int dx, int dy);
  void LPtoDP(POINT* points, int count) const;
  void DPtoLP(POINT* points, int count) const;

  // ---- Saved states ----
  // Answers the new save level (1, 2, ...).
  int SaveDC();
  // Level > 0: back to that saved state (later ones dropped); -1: the last.
  bool RestoreDC(int level);

  // ---- Clipping ----
  // Copies `region` (device coordinates) as the clip; nullptr removes it.
  // Answers the kind of the resulting visible clip.
  int SelectClipRgn(const Region* region);
  // mode RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF combine with the current clip
  // (no clip = the whole device), RGN_COPY = SelectClipRgn.
  int ExtSelectClipRgn(const Region* region, int mode);
  int IntersectClipRect(int left, int top, int right, int bottom);
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int OffsetClipRgn(int dx, int dy);
  // Bounding box of the drawable area in logical coordinates; answers its
  // kind.
  int GetClipBox(RECT* rect) const;
  // The program's clip in device coordinates: 1 with a clip, 0 without.
  int GetClipRgn(Region* out) const;
  bool PtVisible(int x, int y) const;

  // ---- Raster operations ----
  // Colour to monochrome: source pixels equal to the source DC's background
  // colour become white, all others black. Monochrome to colour: black
  // becomes the destination's text colour, white its background colour.
  // Source pixels outside the source bitmap leave the destination unchanged.
  // Answers false with no target or a source DC without bitmap.
  bool BitBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, DWORD rop);
  bool PatBlt(int x, int y, int width, int height, DWORD rop);
  // BitBlt(r.left + dx, r.top + dy, width, height, source, r.left, r.top,
  // SRCCOPY) for each rectangle r, in one call: the many small parts of a
  // picture that a reveal transition draws in one step. Empty and reversed
  // rectangles draw nothing.
  bool CopyRects(std::span<const RECT> rects, const DC* source, int dx, int dy);
  // Negative widths or heights (of either rectangle) mirror. A rectangle with
  // width w < 0 at x covers the columns x, x - 1, ..., x + w + 1, so
  // StretchBlt(x + w - 1, y, -w, h, src, x, y, w, h, SRCCOPY) mirrors a
  // w-wide area in place (heights likewise). HALFTONE averages the source
  // area of each pixel (colour to colour only); other modes, and any stretch
  // from or to a monochrome bitmap, take the nearest pixel.
  bool StretchBlt(int x, int y, int width, int height, const DC* source, int sx, int sy, int sw, int sh, DWORD rop);
  // Without AC_SRC_ALPHA: d = (s * a + d * (255 - a)) / 255 per channel, a
  // the constant alpha. With AC_SRC_ALPHA (premultiplied source): s is first
  // scaled by the constant alpha, then d = s + d * (255 - s.alpha) / 255.
  // Results are rounded. Sizes may differ: stretched to the nearest pixel
  // whatever the stretch mode (HALFTONE too);
  // negative sizes or a source rectangle outside the source fail.
  bool AlphaBlend(int x, int y, int width, int height, const DC* source, int sx, int sy, int sw, int sh,
                  BLENDFUNCTION blend);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);

  // ---- Shapes ----
  bool FillRect(const RECT& rect, const Brush* brush);
  bool FillSolidRect(const RECT& rect, COLORREF color);
  bool FrameRect(const RECT& rect, const Brush* brush);
  bool InvertRect(const RECT& rect);
  bool Rectangle(int left, int top, int right, int bottom);
  bool RoundRect(int left, int top, int right, int bottom, int width, int height);
  bool Ellipse(int left, int top, int right, int bottom);
  POINT MoveTo(int x, int y);
  POINT GetCurrentPosition() const { return current_; }
  bool LineTo(int x, int y);
  bool Polyline(std::span<const POINT> points);
  bool Polygon(std::span<const POINT> points);

  // ---- Text ----
  bool GetTextMetrics(TEXTMETRICW* metrics) const;
  SIZE GetTextExtent(std::u16string_view text) const;
  bool TextOut(int x, int y, std::u16string_view text);
  // ETO_OPAQUE fills `rect` with the background colour; ETO_CLIPPED clips to
  // it.
  bool ExtTextOut(int x, int y, UINT options, const RECT* rect, std::u16string_view text);
  // Answers the height of the text (0 on failure); with DT_CALCRECT only
  // measures, setting rect's right and bottom.
  int DrawText(std::u16string_view text, RECT* rect, UINT format);

  // Text drawn through this DC goes to `sink` in place of the target's
  // pixels (a printed page keeps its text as text): the line's layout, the
  // top left of the layout and the visible box in target pixels, and the
  // colour. The sink runs under the text lock and may keep a reference to
  // the layout. Null draws text into the pixels again.
  using TextSink = std::function<void(PangoLayout* layout, POINT at, const RECT& visibleBox, COLORREF colour)>;
  void SetTextSink(TextSink sink) { textSink_ = std::move(sink); }

  struct State;

 private:
  explicit DC(Kind kind);
  void UpdateClip();
  // A screen DC takes its picture of the screen when it is first drawn with
  // or read from: most screen DCs only answer capabilities or make
  // compatible bitmaps, and composing the screen is costly.
  void TakeScreen() const;
  // Refreshes a bound target and holds it for one operation (empty lock for
  // DCs without binding).
  std::unique_lock<std::recursive_mutex> Hold() const;
  // Shared by the drawing files.
  bool TargetMono() const;
  uint32_t TargetPixel(COLORREF color) const;
  POINT ToTarget(int x, int y) const;
  RECT ToTarget(const RECT& r) const;
  std::vector<RECT> VisibleRects(const RECT& targetRect) const;
  void FillRegionRop2(const Region& targetRegion, uint32_t pixel, int rop2);
  void FillRegionBrush(const Region& targetRegion, const Brush& brush, int rop2);
  void FillWidePath(std::span<const POINT> points, bool closed);
  bool DrawTextLine(int x, int y, std::u16string_view text, int underlineIndex, const RECT* clip);
  bool Blit(int x, int y, int w, int h, const DC* source, int sx, int sy, int sw, int sh, DWORD rop, bool stretch);
  // A closed shape in the box given: the outline gives the shape's outer and
  // inner regions from the box in target pixels (corners ordered) and the
  // pen's width (0 without a pen); the brush fills the inner region, the pen
  // the ring between them.
  using ShapeOutline = std::function<std::pair<Region, Region>(const RECT& box, int penWidth)>;
  bool DrawShape(int left, int top, int right, int bottom, const ShapeOutline& outline);

  Kind kind_;
  std::unique_ptr<Binding> binding_;
  std::shared_ptr<Bitmap> target_;
  std::function<std::shared_ptr<Bitmap>()> screenSource_;  // until TakeScreen
  POINT surfaceOrigin_{};
  std::optional<Region> deviceClip_;
  std::optional<Region> clip_;  // the program's clip, device coordinates
  Region visible_;              // effective clip in target pixels
  std::shared_ptr<Pen> pen_;
  std::shared_ptr<Brush> brush_;
  std::shared_ptr<Font> font_;
  std::shared_ptr<Palette> palette_;
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  int stretchMode_ = BLACKONWHITE;
  int rop2_ = R2_COPYPEN;
  int polyFillMode_ = ALTERNATE;
  UINT textAlign_ = TA_LEFT | TA_TOP;
  POINT brushOrg_{};
  POINT windowOrg_{};
  POINT viewportOrg_{};
  POINT current_{};
  std::vector<std::unique_ptr<State>> saved_;
  TextSink textSink_;
};
