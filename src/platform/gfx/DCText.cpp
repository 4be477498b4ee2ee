// Text of the device context: metrics, extents, TextOut, ExtTextOut and
// DrawText. Glyphs are rendered by Pango into a coverage mask, then blended in
// the text colour inside the clip (aliased on monochrome targets).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

#include "platform/gfx/DC.h"
#include "platform/gfx/FontImpl.h"
#include "platform/gfx/FontSet.h"
#include "platform/gfx/Raster.h"
#include "platform/text/WString.h"

bool DC::GetTextMetrics(TEXTMETRICW* metrics) const {
  if (!metrics || !font_) return false;
  *metrics = font_->Metrics();
  return true;
}

SIZE DC::GetTextExtent(std::u16string_view text) const { return font_ ? font_->MeasureText(text) : SIZE{}; }

// Draws one line with its cell's top-left at logical (x, y). `clip`, when
// given, is a logical rectangle that limits the drawing.
bool DC::DrawTextLine(int x, int y, std::u16string_view text, int underlineIndex, const RECT* clip) {
  auto held = Hold();
  // False means the drawing could not be done at all; empty text or text wholly outside the clip
  // returns true, because there was simply nothing to paint.
  if (!target_ || !font_) return false;
  if (text.empty()) return true;
  // This call must come before the Pango lock is taken below. The first use of a font runs
  // Font::Load, which locks the same non-recursive mutex, so a first load from inside the locked
  // part would deadlock.
  const TEXTMETRICW& tm = font_->Metrics();
  POINT o = ToTarget(x, y);
  Region area = visible_;
  if (clip) area = Region::Intersect(area, Region(ToTarget(*clip)));
  if (area.IsEmpty()) return true;
  RECT areaBox = area.GetBox();

  // UTF-8 text and the byte of the underlined character.
  std::string utf8;
  int underlineByte = -1;
  if (underlineIndex >= 0 && size_t(underlineIndex) < text.size()) {
    // Converting the part before the index separately gives the byte offset of the underlined
    // character. For "éa" with index 1 the prefix is two bytes long, so underlineByte is 2.
    utf8 = WString(text.substr(0, size_t(underlineIndex))).ToUtf8();
    underlineByte = int(utf8.size());
    utf8 += WString(text.substr(size_t(underlineIndex))).ToUtf8();
  } else {
    utf8 = WString(text).ToUtf8();
  }

  bool mono = TargetMono();
  FontSet& set = FontSet::Get();
  std::unique_lock<std::mutex> pangoLock(set.Lock());
  PangoLayout* layout = font_->impl().NewLayout(set.Context(!mono), utf8, underlineByte);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  int baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
  // Pango's baseline can differ from the font's tmAscent, so the layout is shifted to put the
  // baseline at tmAscent. With an ascent of 15 and a layout baseline of 14, dy is 1.
  int dy = tm.tmAscent - baseline;  // layout top relative to the cell top
  // Mask box (target pixels): ink and logical extents of the line.
  int left = std::min(ink.x, logical.x), right = std::max(ink.x + ink.width, logical.x + logical.width);
  int top = std::min(ink.y, logical.y) + dy, bottom = std::max(ink.y + ink.height, logical.y + logical.height) + dy;
  bottom = std::max(bottom, int(tm.tmHeight));
  // Ink can reach outside the advance box, as with slanted glyphs, so the box joins both extents
  // to avoid cutting glyph edges.
  RECT mbox{o.x + left, o.y + top, o.x + right, o.y + bottom};
  RECT drawBox;
  if (!IntersectRect(&drawBox, mbox, areaBox)) {
    g_object_unref(layout);
    return true;
  }
  // A sink receives the layout instead of pixels. It runs under the Pango lock, and this function
  // drops its own reference right after the call.
  if (textSink_) {
    textSink_(layout, POINT{o.x, o.y + dy}, areaBox, textColor_);
    g_object_unref(layout);
    return true;
  }
  // The mask covers just the visible part of the line, so a very long text under a small clip
  // needs little memory.
  int mw = drawBox.right - drawBox.left, mh = drawBox.bottom - drawBox.top;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    g_object_unref(layout);
    return false;
  }
  cairo_t* cr = cairo_create(mask);
  // The layout origin is given relative to the mask and may be negative. With o.x = 10 and
  // drawBox.left = 25 it starts at -15, and cairo drops what falls outside the surface.
  cairo_move_to(cr, double(o.x - drawBox.left), double(o.y + dy - drawBox.top));
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  g_object_unref(layout);
  // The layout is released while the lock is still held. Blending needs no Pango state, so the
  // lock ends here and is not held together with the target's mutex.
  pangoLock.unlock();
  cairo_surface_flush(mask);

  const uint8_t* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  uint32_t color = TargetPixel(textColor_);
  {
    std::lock_guard<std::recursive_mutex> lock(target_->Mutex());
    // Intersecting with drawBox keeps the rows and spans inside the mask, which the unchecked
    // pointer arithmetic below depends on.
    Region drawArea = Region::Intersect(area, Region(drawBox));
    for (const Region::Band& b : drawArea.Bands())
      for (int ty = b.top; ty < b.bottom; ++ty) {
        const uint8_t* mrow = data + ptrdiff_t(ty - drawBox.top) * stride;
        uint32_t* row = target_->Row(ty);
        for (const Region::Span& s : b.spans) {
          int n = s.right - s.left;
          const uint8_t* m = mrow + (s.left - drawBox.left);
          if (mono) {
            // Monochrome targets take the colour where coverage is at least half and keep the old
            // pixel elsewhere, so no blended shades appear.
            for (int i = 0; i < n; ++i)
              if (m[i] >= 128) row[s.left + i] = color;
          } else {
            Raster::CoverageRow(color, m, row + s.left, n);
          }
        }
      }
  }
  cairo_surface_destroy(mask);
  return true;
}

bool DC::TextOut(int x, int y, std::u16string_view text) { return ExtTextOut(x, y, 0, nullptr, text); }

bool DC::ExtTextOut(int x, int y, UINT options, const RECT* rect, std::u16string_view text) {
  auto held = Hold();
  if (!target_ || !font_) return false;
  // The rectangle is filled before the text and even when the text is empty, so a call without
  // text can be used to paint a solid block.
  if ((options & ETO_OPAQUE) && rect) FillSolidRect(*rect, bkColor_);
  const TEXTMETRICW& tm = font_->Metrics();
  bool updateCp = (textAlign_ & TA_UPDATECP) != 0;
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the horizontal choice,
  // and the result is compared for equality rather than tested bit by bit. TA_BASELINE does the
  // same for the vertical choice.
  UINT h = textAlign_ & TA_CENTER;
  // Text drawn left-aligned on a transparent background is not measured.
  const bool measure = !text.empty() && (updateCp || h != TA_LEFT || bkMode_ == OPAQUE);
  SIZE ext = measure ? font_->MeasureText(text) : SIZE{0, tm.tmHeight};
  // With TA_UPDATECP the caller's x and y are ignored and the current position is the reference
  // point.
  if (updateCp) {
    x = current_.x;
    y = current_.y;
  }
  int left = ClampCoord(x);
  // The 64-bit arithmetic keeps coordinates near the int limits from overflowing before the clamp.
  // With x = 100 and a width of 51, centred text starts at 75.
  if (h == TA_CENTER) left = ClampCoord(int64_t(x) - ext.cx / 2);
  else if (h == TA_RIGHT) left = ClampCoord(int64_t(x) - ext.cx);
  int top = ClampCoord(y);
  UINT v = textAlign_ & TA_BASELINE;
  if (v == TA_BASELINE) top = ClampCoord(int64_t(y) - tm.tmAscent);
  else if (v == TA_BOTTOM) top = ClampCoord(int64_t(y) - tm.tmHeight);
  const RECT* clip = (options & ETO_CLIPPED) && rect ? rect : nullptr;
  if (bkMode_ == OPAQUE && !text.empty()) {
    RECT cell{left, top, left + ext.cx, top + tm.tmHeight};
    if (clip) IntersectRect(&cell, cell, *clip);
    FillSolidRect(cell, bkColor_);
  }
  bool ok = DrawTextLine(left, top, text, -1, clip);
  // Left-aligned text moves the current position right by its width, right-aligned text moves it
  // left, and centred text leaves it alone; y does not change.
  if (updateCp) {
    if (h == TA_RIGHT) current_.x = ClampCoord(int64_t(x) - ext.cx);
    else if (h != TA_CENTER) current_.x = ClampCoord(int64_t(x) + ext.cx);
  }
  return ok;
}

namespace {

struct Line {
  std::u16string text;
  int underline = -1;  // index of the character shown underlined
  int width = 0;
};

// Removes '&' prefixes: "&&" stays one '&', "&x" underlines x.
std::u16string StripPrefix(std::u16string_view in, int* underline) {
  // The recorded index counts characters of the output, not of the input. "a&&b" gives "a&b"
  // without an underline, while "&A&B" gives "AB" with index 1, since a later prefix replaces an
  // earlier one.
  std::u16string out;
  *underline = -1;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&') {
      if (i + 1 < in.size() && in[i + 1] == u'&') {
        out += u'&';
        ++i;
        continue;
      }
      if (i + 1 < in.size()) {
        *underline = int(out.size());
        continue;
      }
      continue;  // a lone '&' at the end shows nothing
    }
    out += in[i];
  }
  return out;
}

}  // namespace

// Splits the text into lines first, then either reports their size through DT_CALCRECT or draws
// them from top to bottom with DrawTextLine. Returns a height in logical units, or 0 without a
// rectangle, a font or text.
int DC::DrawText(std::u16string_view text, RECT* rect, UINT format) {
  if (!rect || !font_) return 0;
  const TEXTMETRICW& tm = font_->Metrics();
  int lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  bool prefix = !(format & DT_NOPREFIX);
  bool hidePrefix = (format & DT_HIDEPREFIX) != 0;
  int64_t maxWidth = int64_t(rect->right) - rect->left;
  // Lines are measured only where their widths place or size something.
  const bool widths = (format & (DT_CALCRECT | DT_CENTER | DT_RIGHT)) != 0 || bkMode_ == OPAQUE;

  auto makeLine = [&](std::u16string_view raw) {
    Line l;
    if (prefix) {
      l.text = StripPrefix(raw, &l.underline);
      if (hidePrefix) l.underline = -1;
    } else {
      l.text = std::u16string(raw);
    }
    l.width = l.text.empty() || !widths ? 0 : font_->MeasureText(l.text).cx;
    return l;
  };
  // Wrapping measures the text as it will be shown, with prefixes removed; otherwise an '&' would
  // take up width and break lines too early.
  auto measure = [&](std::u16string_view raw) {
    if (raw.empty()) return 0;
    if (!prefix) return int(font_->MeasureText(raw).cx);
    int u;
    std::u16string t = StripPrefix(raw, &u);
    return t.empty() ? 0 : int(font_->MeasureText(t).cx);
  };

  std::vector<Line> lines;
  // Line breaks are removed without leaving a space: "a\r\nb" becomes "ab".
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') one += c;
    lines.push_back(makeLine(one));
  } else {
    // Paragraphs end at CR LF, LF or CR.
    std::vector<std::u16string_view> paras;
    size_t start = 0;
    // The loop runs one step past the end so that the last paragraph is stored too. CR LF counts
    // as one break because the LF is skipped.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
        paras.push_back(text.substr(start, i - start));
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
    // A break at the very end does not open another line: "a\n" is split into "a" and an empty
    // paragraph, which is dropped here.
    if (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) paras.pop_back();
    for (std::u16string_view para : paras) {
      if (!(format & DT_WORDBREAK)) {
        lines.push_back(makeLine(para));
        continue;
      }
      // Greedy breaking at spaces; a word wider than the rectangle keeps a
      // line of its own. Spaces at a break are dropped.
      size_t pos = 0;
      // Lets the loop run once for an empty paragraph, so that a blank line keeps its height.
      bool any = false;
      while (pos < para.size() || !any) {
        any = true;
        size_t lineStart = pos;
        size_t lineEnd = pos;  // end of the last word that fits
        size_t i = pos;
        while (i < para.size()) {
          size_t wordEnd = i;
          while (wordEnd < para.size() && para[wordEnd] == u' ') ++wordEnd;
          while (wordEnd < para.size() && para[wordEnd] != u' ') ++wordEnd;
          // The first word is accepted without measuring, which guarantees progress. If "aa bb"
          // fits but "aa bb cc" does not, the line ends at 5, the space is skipped and the next
          // line starts at "cc".
          if (lineEnd > lineStart && measure(para.substr(lineStart, wordEnd - lineStart)) > maxWidth) break;
          lineEnd = wordEnd;
          i = wordEnd;
        }
        lines.push_back(makeLine(para.substr(lineStart, lineEnd - lineStart)));
        pos = lineEnd;
        while (pos < para.size() && para[pos] == u' ') ++pos;
        if (lineEnd == lineStart) break;
      }
    }
  }
  if (text.empty()) lines.clear();

  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  int total = int(lines.size()) * lineH;
  // Left and top stay as given and nothing is drawn. Three lines of 16 give a bottom of top + 48.
  if (format & DT_CALCRECT) {
    rect->right = ClampCoord(int64_t(rect->left) + widest);
    rect->bottom = ClampCoord(int64_t(rect->top) + total);
    return total;
  }
  if (lines.empty()) return 0;

  int y = ClampCoord(rect->top);
  if (format & DT_SINGLELINE) {
    // For a rectangle from 10 to 50 and a line height of 16, y is (60 - 16) / 2 = 22, which leaves
    // 12 above and below.
    if (format & DT_VCENTER) y = ClampCoord((int64_t(rect->top) + rect->bottom - lineH) / 2);
    else if (format & DT_BOTTOM) y = ClampCoord(int64_t(rect->bottom) - lineH);
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
  for (const Line& l : lines) {
    int x = ClampCoord(rect->left);
    if (format & DT_CENTER) x = ClampCoord((int64_t(rect->left) + rect->right - l.width) / 2);
    else if (format & DT_RIGHT) x = ClampCoord(int64_t(rect->right) - l.width);
    if (bkMode_ == OPAQUE && l.width > 0) {
      RECT cell{x, y, x + l.width, y + lineH};
      if (clip) IntersectRect(&cell, cell, *clip);
      FillSolidRect(cell, bkColor_);
    }
    DrawTextLine(x, y, l.text, l.underline, clip);
    y += lineH;
  }
  // With these flags the result runs from the rectangle's top to the end of the last line,
  // including the gap above. In the example of 10 to 50, that is 38 - 10 = 28.
  if (format & (DT_VCENTER | DT_BOTTOM)) return int(std::clamp<int64_t>(int64_t(y) - rect->top, 0, INT32_MAX));
  return total;
}
