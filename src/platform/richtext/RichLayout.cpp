#include "platform/richtext/RichLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/FontImpl.h"
#include "platform/gfx/FontSet.h"
#include "platform/richtext/RichPicture.h"
#include "platform/text/Utf16.h"

namespace {

constexpr int kMinColumn = 24;      // narrowest strip beside a frame that takes text
constexpr int kMaxPieces = 100000;  // guard against endless wrap loops in one paragraph
// Pixel coordinates within a line, a paragraph's layout and a table cell's
// width are kept below this (Pango's units hold 2^21 pixels).
constexpr int kMaxSize = 1 << 20;
// Laying out stops below this: far more than any text a title can hold
// needs, and room left below it in an int for what a paragraph adds.
constexpr int kMaxHeight = 1 << 30;
// Columns of a paragraph given to one Pango layout at a time: Pango's work
// for a line grows with the text after it, so long paragraphs are laid out
// in slices whose last (possibly cut) line is laid out again with the next.
constexpr int kSlice = 1024;
// Bytes of text whose Pango layouts are kept at a time; the others are let
// go once measured and made again when drawn or hit (Pango keeps tens of
// bytes a character, so a long text would otherwise hold many times its size).
constexpr size_t kLiveLayoutBytes = 256 * 1024;

int TwipsToPx(int64_t twips, int zoom) { return int(std::clamp<int64_t>(twips * zoom / 1500, -kMaxSize, kMaxSize)); }

// The installed family that stands for a face name, as the device context's
// fonts choose it.
std::string FamilyFor(const std::u16string& face) {
  static std::mutex mutex;
  static std::map<std::u16string, std::string> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(face);
    if (it != cache.end()) return it->second;
  }
  std::string family = Font::Create(face.empty() ? std::u16string(u"Arial") : face, -16)->impl().family;
  std::lock_guard<std::mutex> lock(mutex);
  cache.emplace(face, family);
  return family;
}

guint16 Channel(BYTE v) { return guint16(v) * 257; }

// Where a paragraph's lines start, in pixels from its margin: the first line
// (left indent plus first-line indent, never left of the margin) and the
// others (left indent).
struct Indents {
  int first = 0, left = 0;
  int Origin(bool firstLine) const { return firstLine ? std::min(first, left) : left; }
};

Indents IndentsOf(const ParaFormat& pf, int zoom) {
  Indents in;
  in.left = std::max(TwipsToPx(pf.leftIndent, zoom), 0);
  in.first = std::clamp(in.left + TwipsToPx(pf.firstIndent, zoom), 0, kMaxSize);
  return in;
}

// Pango wraps a word longer than a line at the last character that fits, but
// finds that place by shaping the rest of the text again for every line, so
// that a long word costs many times what ordinary words do. Where a text is
// one such word (one run of one font and script, no break opportunity), the
// places are found here as Pango finds them: the estimate from the text's
// shaped widths, then the line up to the first place that no longer fits
// shaped with its hyphen (its last characters shaped, the others taken from
// the text's shaping); a soft hyphen (or, where no hyphen is drawn, a
// zero-width space) is then put at each place, so that Pango breaks there as
// it breaks between words. The caller checks that the lines came out so, as
// wide as they were measured here.
struct WordBreaks {
  std::vector<int> starts;   // characters that start a line after the first
  std::vector<bool> hyphen;  // whether the line before it ends in a hyphen
  std::vector<int> widths;   // of the line before it, as measured
};

// Characters shaped at a line's end when it is measured.
constexpr int kShapedTail = 8;

// The width of the text from character `s` to `p` as Pango measures a line
// that ends there (with the hyphen that the break draws).
int LineWidth(PangoContext* context, const PangoItem* item, const std::string& text, const PangoLogAttr* attrs,
              const std::vector<int>& byteOf, int s, int p) {
  PangoItem* line = pango_item_copy(const_cast<PangoItem*>(item));
  line->offset = byteOf[size_t(s)];
  line->length = byteOf[size_t(p)] - byteOf[size_t(s)];
  line->num_chars = p - s;
  if (attrs[p].break_inserts_hyphen || attrs[p].break_removes_preceding)
    line->analysis.flags |= PANGO_ANALYSIS_FLAG_NEED_HYPHEN;
  else line->analysis.flags &= ~PANGO_ANALYSIS_FLAG_NEED_HYPHEN;
  PangoGlyphString* glyphs = pango_glyph_string_new();
  pango_shape_item(line, text.data(), int(text.size()), const_cast<PangoLogAttr*>(attrs + s), glyphs,
                   pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE);
  const int width = pango_glyph_string_get_width(glyphs);
  pango_glyph_string_free(glyphs);
  pango_item_free(line);
  return width;
}

// `measured`: the layout of `text` without a width. `width`, `indent` (Pango
// units) and `centred` as the layout will have them. False: Pango must wrap
// the text itself (more than one run, a break opportunity, white space, a
// script whose letters join, a line too narrow for one character).
bool PlanWordBreaks(PangoLayout* measured, const std::string& text, int width, int indent, bool centred,
                    WordBreaks* out) {
  PangoLayoutLine* line = pango_layout_get_line_readonly(measured, 0);
  if (!line || !line->runs || line->runs->next) return false;
  auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
  const PangoItem* item = run->item;
  switch (PangoScript(item->analysis.script)) {
    case PANGO_SCRIPT_LATIN:
    case PANGO_SCRIPT_CYRILLIC:
    case PANGO_SCRIPT_GREEK:
    case PANGO_SCRIPT_COMMON:
      break;
    default:
      return false;
  }
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(measured, &count);
  const int chars = count - 1;
  if (chars != item->num_chars || chars < 2) return false;
  for (int i = 0; i < chars; ++i)
    if (attrs[i].is_white || (i > 0 && attrs[i].is_line_break)) return false;
  std::vector<int> w(size_t(chars), 0), byteOf(size_t(chars) + 1, 0), charAt(text.size() + 1, 0);
  pango_glyph_item_get_logical_widths(run, text.data(), w.data());
  for (int c = 0, b = 0; c < chars; ++c, b = int(g_utf8_next_char(text.data() + b) - text.data())) {
    byteOf[size_t(c)] = b;
    charAt[size_t(b)] = c;
  }
  byteOf[size_t(chars)] = int(text.size());
  charAt[text.size()] = chars;
  // Characters that start a glyph cluster (no ligature or mark reaches
  // across the place before them).
  std::vector<char> clusterStart(size_t(chars) + 1, 0);
  for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
    const int b = run->glyphs->log_clusters[g];
    if (b >= 0 && size_t(b) < text.size()) clusterStart[size_t(charAt[size_t(b)])] = 1;
  }
  clusterStart[size_t(chars)] = 1;
  PangoContext* context = pango_layout_get_context(measured);
  // What Pango adds for a hyphen, and how far from the line's end it
  // measures places by shaping (three characters).
  int hyphen = 0;
  hb_font_t* hb = pango_font_get_hb_font(item->analysis.font);
  hb_codepoint_t glyph = 0;
  if (hb_font_get_nominal_glyph(hb, 0x2010, &glyph) || hb_font_get_nominal_glyph(hb, '-', &glyph))
    hyphen = int(hb_font_get_glyph_h_advance(hb, glyph));
  PangoFontMetrics* metrics = pango_font_get_metrics(item->analysis.font, item->analysis.language);
  const int64_t margin = int64_t(pango_font_metrics_get_approximate_char_width(metrics)) * 3;
  pango_font_metrics_unref(metrics);
  auto extra = [&](int p) { return attrs[p].break_inserts_hyphen ? hyphen : 0; };
  auto shaped = [&](int s, int p) { return LineWidth(context, item, text, attrs, byteOf, s, p); };
  auto next = [&](int p) {
    do ++p;
    while (p < chars && !attrs[p].is_char_break);
    return p;
  };
  for (int s = 0;;) {
    int64_t room = width;
    if (!centred) {
      if (s == 0 && indent >= 0) room -= indent;
      else if (s > 0 && indent < 0) room += indent;
      room = std::max<int64_t>(room, 0);
    }
    int64_t rest = 0;
    for (int i = s; i < chars; ++i) rest += w[size_t(i)];
    // The rest fits on the line when shaped whole (far wider: it cannot).
    if (rest <= 2 * room + 16 * PANGO_SCALE && shaped(s, chars) <= room) return true;
    // By estimate p0 is the last place that fits, p1 the first that does not.
    int64_t upTo = 0, upToP1 = 0;
    int p0 = -1, p1 = s;
    while ((p1 = next(p1)) < chars) {
      int64_t at = upTo;
      for (int i = (p0 < 0 ? s : p0); i < p1; ++i) at += w[size_t(i)];
      if (at + extra(p1) > room) {
        upToP1 = at;
        break;
      }
      upTo = at;
      p0 = p1;
    }
    if (p0 < 0 || p1 >= chars) return false;
    // A line is measured by shaping its end from a cluster's start on (the
    // whole line where it starts inside a cluster).
    int tail = s;
    if (clusterStart[size_t(s)])
      for (int c = p0 - kShapedTail; c > s; --c)
        if (clusterStart[size_t(c)]) {
          tail = c;
          break;
        }
    int64_t head = 0;
    for (int i = s; i < tail; ++i) head += w[size_t(i)];
    auto measure = [&](int p) { return head + shaped(tail, p); };
    // Pango takes the last place that fits when shaped, looking no further
    // than `margin` past the line; shaped widths grow with the line.
    while (std::min(upToP1 + extra(p1), upToP1) <= room + margin && measure(p1) <= room) {
      p0 = p1;
      p1 = next(p1);
      if (p1 >= chars) return false;
      for (int i = p0; i < p1; ++i) upToP1 += w[size_t(i)];
    }
    int64_t width0 = measure(p0);
    while (width0 > room) {
      do --p0;
      while (p0 > tail && !attrs[p0].is_char_break);
      if (p0 <= tail) return false;
      width0 = measure(p0);
    }
    out->starts.push_back(p0);
    out->hyphen.push_back(attrs[p0].break_inserts_hyphen);
    out->widths.push_back(int(width0));
    s = p0;
  }
}

}  // namespace

struct RichLayout::Piece {
  PangoLayout* layout = nullptr;
  int x = 0, y = 0;
  int width = 0;   // wrap width
  int height = 0;  // height of the drawn lines
  int lines = 0;   // lines drawn
  int para = 0;
  std::vector<int> byteCol;  // column of each byte; one more entry for the end
  int firstCol = 0, endCol = 0;
  int endByte = 0;       // bytes of the drawn lines
  bool partial = false;  // the text stops before the paragraph's end
  // Tab stops in pixels from the layout's left, with their leaders; the
  // byte and colour of every tab character.
  std::vector<std::pair<int, TabStop::Leader>> stops;
  std::vector<std::pair<int, COLORREF>> tabs;
  // What the layout was made from, so that it can be made again once it
  // has been let go (byteCol goes with it).
  int slice = 0;
  bool firstLine = false;
  // Laid out with break points at its line ends (an unbreakable word): its
  // layout holds only at its own width.
  bool breakPoints = false;
  void Release() {
    if (layout) g_object_unref(layout);
    layout = nullptr;
    std::vector<int>().swap(byteCol);
  }
  ~Piece() {
    if (layout) g_object_unref(layout);
  }
  int ByteOf(int col) const {
    auto it = std::lower_bound(byteCol.begin(), byteCol.begin() + endByte, col);
    return int(it - byteCol.begin());
  }
};

RichLayout::RichLayout() = default;
RichLayout::~RichLayout() {
  // Never built: no layouts to free, and no font set to make for it (which
  // starts a thread, something memory that ran out may not allow).
  if (pieces_.empty()) return;
  std::lock_guard<std::mutex> lock(FontSet::Get().Lock());
  live_.clear();
  pieces_.clear();
}

namespace {

struct Builder {
  const RichDocument& doc;
  const RichLayout::Options& opt;
  COLORREF textColor;
  const std::vector<std::string>& families;
  PangoContext* context;
  std::vector<std::unique_ptr<RichLayout::Piece>>& pieces;
  std::vector<std::pair<int, RECT>>& objects;
  std::vector<RichLayout::Leader>& leaders;
  std::map<std::pair<int, int>, std::unique_ptr<RichLayout::Piece>> reuse;  // by (paragraph, column)
  int widest = 0;
  // Placed pieces that keep their layouts, and the bytes of their text.
  std::deque<const RichLayout::Piece*>* live = nullptr;
  size_t* liveBytes = nullptr;
  // Decoded pictures by object index (null: not decoded).
  const std::vector<std::unique_ptr<RichPicture>>* pictures = nullptr;

  // A layout of the previous build at a new width, else a new one.
  std::unique_ptr<RichLayout::Piece> Take(int para, int from, int width, bool firstLine) {
    auto it = reuse.find({para, from});
    if (it == reuse.end() || !it->second->layout || it->second->breakPoints) return Make(para, from, width, firstLine);
    std::unique_ptr<RichLayout::Piece> piece = std::move(it->second);
    reuse.erase(it);
    pango_layout_set_width(piece->layout, std::max(width, 1) * PANGO_SCALE);
    piece->width = width;
    piece->endByte = int(piece->byteCol.size()) - 1;
    piece->endCol = piece->byteCol.back();
    piece->lines = pango_layout_get_line_count(piece->layout);
    if (piece->partial && piece->lines < 2) return Make(para, from, width, firstLine);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(piece->layout, nullptr, &logical);
    piece->height = logical.height;
    return piece;
  }

  double PixelSize(const CharFormat& f) const {
    double px = std::clamp(f.halfPoints, 1, 3276) * 2.0 / 3.0 * opt.zoom / 100.0;
    if (f.script) px = px * 2 / 3;
    return std::max(px, 1.0);
  }

  const std::string& FamilyOf(const CharFormat& f) const {
    static const std::string kDefault = "Liberation Sans";
    if (f.font >= 0 && size_t(f.font) < families.size()) return families[size_t(f.font)];
    return families.empty() ? kDefault : families[0];
  }

  SIZE ObjectSize(int index) const {
    SIZE s{0, 0};
    if (opt.objectSize && opt.objectSize(index, &s)) {
    } else if (index >= 0 && size_t(index) < doc.objects.size()) {
      const EmbeddedObject& o = doc.objects[size_t(index)];
      const RichPicture* picture =
          pictures && size_t(index) < pictures->size() ? (*pictures)[size_t(index)].get() : nullptr;
      const bool metafile = o.format == PictureFormat::Emf || o.format == PictureFormat::Wmf;
      if (o.goalWidth > 0 && o.goalHeight > 0) {
        s.cx = TwipsToPx(int64_t(o.goalWidth) * o.scaleX / 100, opt.zoom);
        s.cy = TwipsToPx(int64_t(o.goalHeight) * o.scaleY / 100, opt.zoom);
      } else if (picture && (metafile || o.width <= 0 || o.height <= 0)) {
        // No wanted size: the picture's own (a metafile's stored size is in
        // hundredths of a millimetre).
        s.cx = int(int64_t(picture->NaturalSize().cx) * o.scaleX / 100 * opt.zoom / 100);
        s.cy = int(int64_t(picture->NaturalSize().cy) * o.scaleY / 100 * opt.zoom / 100);
      } else if (metafile) {
        s.cx = int(int64_t(o.width) * 96 / 2540 * opt.zoom / 100);
        s.cy = int(int64_t(o.height) * 96 / 2540 * opt.zoom / 100);
      } else {
        s.cx = int(int64_t(o.width) * opt.zoom / 100);
        s.cy = int(int64_t(o.height) * opt.zoom / 100);
      }
    }
    s.cx = std::clamp<int>(s.cx, 1, 4096);
    s.cy = std::clamp<int>(s.cy, 1, 4096);
    return s;
  }

  PangoFontDescription* Describe(const CharFormat& f) const {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FamilyOf(f).c_str());
    pango_font_description_set_absolute_size(d, PixelSize(f) * PANGO_SCALE);
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
  }

  void Insert(PangoAttrList* list, PangoAttribute* a, size_t b0, size_t b1) {
    a->start_index = guint(b0);
    a->end_index = guint(b1);
    pango_attr_list_insert(list, a);
  }

  // A layout of paragraph `para` from column `from` at `width`: a slice of
  // it that holds at least two lines, or all of the rest.
  std::unique_ptr<RichLayout::Piece> Make(int para, int from, int width, bool firstLine) {
    for (int64_t slice = kSlice;; slice *= 2) {
      auto piece = MakeSlice(para, from, width, firstLine, int(std::min<int64_t>(slice, INT32_MAX - from)));
      if (!piece->partial || piece->lines > 1) return piece;
    }
  }

  // A layout of paragraph `para` from column `from` at `width`, of at most
  // `slice` columns of its text (partial where the text goes on).
  std::unique_ptr<RichLayout::Piece> MakeSlice(int para, int from, int width, bool firstLine, int slice) {
    const Paragraph& p = doc.paragraphs[size_t(para)];
    auto piece = std::make_unique<RichLayout::Piece>();
    piece->para = para;
    piece->firstCol = from;
    piece->width = width;
    piece->slice = slice;
    piece->firstLine = firstLine;
    SliceText sliced = CollectText(p, from, from + slice, *piece);
    PangoLayout* layout = NewLayout(p, sliced.base, sliced.text);
    AddLineSpacing(sliced.attrs, p, sliced.text.size());
    pango_layout_set_attributes(layout, sliced.attrs);
    pango_attr_list_unref(sliced.attrs);
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const ParaFormat& pf = p.format;
    const Indents indents = IndentsOf(pf, opt.zoom);
    SetIndentAndAlignment(layout, pf, indents, firstLine);
    SetTabStops(layout, *piece, pf, indents, indents.Origin(firstLine), width, sliced.base);
    if (MayBeOneLongWord(sliced, pf))
      BreakWord(*piece, layout, sliced.text, std::max(width, 1) * PANGO_SCALE,
                firstLine ? (indents.first - indents.left) * PANGO_SCALE : 0, pf.align == ParaAlign::Center);
    piece->layout = layout;
    piece->lines = pango_layout_get_line_count(layout);
    piece->endByte = int(sliced.text.size());
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    piece->height = logical.height;
    return piece;
  }

  // The text of a slice of a paragraph as Pango takes it, and the
  // attributes of its runs.
  struct SliceText {
    std::string text;
    PangoAttrList* attrs = nullptr;
    const CharFormat* base = nullptr;  // of the first shown run: the layout's font
    bool objects = false;              // an embedded object is among the text
  };

  // The shown text of paragraph `p` from column `from` up to `stop`, with
  // the column of each byte, the tabs and the end in `piece` (partial where
  // `stop` cut the text).
  SliceText CollectText(const Paragraph& p, int from, int stop, RichLayout::Piece& piece) {
    SliceText sliced;
    sliced.attrs = pango_attr_list_new();
    int col = 0;
    for (const Run& r : p.runs) {
      const int len = int(r.text.size());
      if (r.format.hidden || col + len <= from) {
        col += len;
        continue;
      }
      if (!sliced.base) sliced.base = &r.format;
      const CharFormat& f = r.format;
      const COLORREF fg = f.color == kNoColor ? textColor : f.color;
      const size_t b0 = sliced.text.size();
      col = AppendRunText(r, col, from, stop, fg, sliced.text, piece);
      const size_t b1 = sliced.text.size();
      if (b1 == b0) {
        if (piece.partial) break;
        continue;
      }
      if (r.object >= 0) {
        sliced.objects = true;
        const SIZE s = ObjectSize(r.object);
        PangoRectangle rect{0, -s.cy * PANGO_SCALE, s.cx * PANGO_SCALE, s.cy * PANGO_SCALE};
        Insert(sliced.attrs, pango_attr_shape_new(&rect, &rect), b0, b1);
        continue;
      }
      AddFormat(sliced.attrs, f, *sliced.base, fg, b0, b1);
      if (piece.partial) break;
    }
    piece.byteCol.push_back(col);
    piece.endCol = col;
    return sliced;
  }

  // Appends the characters of run `r`, which starts at column `col`, from
  // column `from` up to `stop` to `text` as UTF-8 (a control character as a
  // blank, a lone surrogate as the replacement character); answers the
  // column after the last one taken.
  static int AppendRunText(const Run& r, int col, int from, int stop, COLORREF fg, std::string& text,
                           RichLayout::Piece& piece) {
    const int len = int(r.text.size());
    int i = std::max(0, from - col);
    for (; i < len; ++i) {
      char32_t c = r.text[size_t(i)];
      int start = col + i;
      if (start >= stop) {
        piece.partial = true;
        break;
      }
      if (c == u'\t') piece.tabs.emplace_back(int(text.size()), fg);
      const CodePoint point = CodePointAt(r.text, size_t(i));
      c = point.value;
      i += int(point.units) - 1;
      if (IsSurrogate(c)) c = 0xFFFD;
      else if (c < 0x20 && c != u'\t') c = u' ';
      size_t before = text.size();
      AppendUtf8(text, c);
      piece.byteCol.insert(piece.byteCol.end(), text.size() - before, start);
    }
    return piece.partial ? col + i : col + len;
  }

  // Attributes of the bytes b0 to b1 in format `f` where the layout's font
  // is that of `base`.
  void AddFormat(PangoAttrList* attrs, const CharFormat& f, const CharFormat& base, COLORREF fg, size_t b0, size_t b1) {
    if (&f != &base) {
      Insert(attrs, pango_attr_family_new(FamilyOf(f).c_str()), b0, b1);
      Insert(attrs, pango_attr_size_new_absolute(int(PixelSize(f) * PANGO_SCALE)), b0, b1);
      if (f.bold != base.bold)
        Insert(attrs, pango_attr_weight_new(f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), b0, b1);
      if (f.italic != base.italic)
        Insert(attrs, pango_attr_style_new(f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), b0, b1);
    }
    if (f.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b0, b1);
    if (f.strike) Insert(attrs, pango_attr_strikethrough_new(TRUE), b0, b1);
    if (f.script)
      Insert(attrs, pango_attr_rise_new(int(PixelSize(f) * (f.script > 0 ? 0.5 : -0.25) * PANGO_SCALE)), b0, b1);
    if (fg != RGB(0, 0, 0))
      Insert(attrs, pango_attr_foreground_new(Channel(GetRValue(fg)), Channel(GetGValue(fg)), Channel(GetBValue(fg))),
             b0, b1);
    if (f.background != kNoColor)
      Insert(attrs,
             pango_attr_background_new(Channel(GetRValue(f.background)), Channel(GetGValue(f.background)),
                                       Channel(GetBValue(f.background))),
             b0, b1);
  }

  // A layout of `text` in the font of `base`; a paragraph without text
  // takes its height from its mark's format.
  PangoLayout* NewLayout(const Paragraph& p, const CharFormat* base, const std::string& text) {
    const CharFormat fallback;
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = Describe(base     ? *base
                                          : p.mark ? *p.mark
                                                   : (p.runs.empty() ? fallback : p.runs.back().format));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    return layout;
  }

  // Line spacing: a multiple of single spacing (every line, the last one
  // too), "at least" (positive) or "exactly" (negative) an absolute line
  // height; with the factor 1 beside it the taller of the two wins. Every
  // character may start a line: the lines of one layout stay within the
  // layout's coordinates.
  void AddLineSpacing(PangoAttrList* attrs, const Paragraph& p, size_t textBytes) {
    const int lineBudget = std::max(kMaxSize / int(std::min<size_t>(textBytes + 1, kMaxSize)), 1);
    if (p.format.lineMultiple && p.format.lineSpacing > 0) {
      double tallest = 1;
      for (const Run& r : p.runs) tallest = std::max(tallest, PixelSize(r.format) * 1.5);
      const double factor =
          std::min(double(std::clamp(p.format.lineSpacing, 120, 2400)) / 240.0, std::max(1.0, lineBudget / tallest));
      Insert(attrs, pango_attr_line_height_new(factor), 0, G_MAXUINT);
    } else if (!p.format.lineMultiple && p.format.lineSpacing != 0) {
      const int64_t twips = p.format.lineSpacing < 0 ? -int64_t(p.format.lineSpacing) : int64_t(p.format.lineSpacing);
      const int px = std::clamp(TwipsToPx(twips, opt.zoom), 1, lineBudget);
      Insert(attrs, pango_attr_line_height_new_absolute(px * PANGO_SCALE), 0, G_MAXUINT);
      if (p.format.lineSpacing > 0) Insert(attrs, pango_attr_line_height_new(1.0), 0, G_MAXUINT);
    }
  }

  // A hanging first line starts left of the others: the layout starts there
  // and indents the other lines (Pango's negative indent).
  static void SetIndentAndAlignment(PangoLayout* layout, const ParaFormat& pf, const Indents& indents, bool firstLine) {
    if (firstLine) pango_layout_set_indent(layout, (indents.first - indents.left) * PANGO_SCALE);
    switch (pf.align) {
      case ParaAlign::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
      case ParaAlign::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
      case ParaAlign::Justify:
        pango_layout_set_justify(layout, TRUE);
        break;
      default:
        break;
    }
  }

  // The set stops that the layout keeps (bar stops draw no tab), in pixels
  // from the margin, in order; a hanging indent is a stop of its own.
  std::vector<TabStop> StopsFromMargin(const ParaFormat& pf, const Indents& indents) const {
    std::vector<TabStop> set;
    for (const TabStop& t : pf.tabs)
      if (t.kind != TabStop::Kind::Bar) set.push_back(TabStop{TwipsToPx(t.position, opt.zoom), t.kind, t.leader});
    if (indents.first < indents.left) set.push_back(TabStop{indents.left, TabStop::Kind::Left, TabStop::Leader::None});
    std::stable_sort(set.begin(), set.end(),
                     [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    return set;
  }

  // Pango centres the decimal point on its stop; word processors start it
  // there: half the width of a point in format `f`.
  int HalfPoint(const CharFormat& f) {
    PangoLayout* probe = pango_layout_new(context);
    PangoFontDescription* d = Describe(f);
    pango_layout_set_font_description(probe, d);
    pango_font_description_free(d);
    pango_layout_set_text(probe, ".", 1);
    int pw = 0, ph = 0;
    pango_layout_get_size(probe, &pw, &ph);
    g_object_unref(probe);
    return PANGO_PIXELS(pw / 2);
  }

  // Tab stops are measured from the margin, Pango's from the layout's left
  // (at `origin` from the margin). Default stops every half inch from the
  // margin follow the last set one, past the wrap width; at most 64 stops.
  void SetTabStops(PangoLayout* layout, RichLayout::Piece& piece, const ParaFormat& pf, const Indents& indents,
                   int origin, int width, const CharFormat* base) {
    const std::vector<TabStop> set = StopsFromMargin(pf, indents);
    PangoTabArray* tabs = pango_tab_array_new(0, FALSE);
    int n = 0, last = 0, lastSet = 0;
    auto add = [&](int at, PangoTabAlign align, TabStop::Leader leader) {
      pango_tab_array_resize(tabs, n + 1);
      pango_tab_array_set_tab(tabs, n, align, at * PANGO_SCALE);
      if (align == PANGO_TAB_DECIMAL) pango_tab_array_set_decimal_point(tabs, n, '.');
      ++n;
      piece.stops.emplace_back(at, leader);
      last = at;
    };
    int halfPoint = 0;
    if (std::any_of(set.begin(), set.end(), [](const TabStop& t) { return t.kind == TabStop::Kind::Decimal; }))
      halfPoint = HalfPoint(base ? *base : CharFormat{});
    for (const TabStop& t : set) {
      const int at = t.position - origin + (t.kind == TabStop::Kind::Decimal ? halfPoint : 0);
      if (at <= last || n >= 64) continue;
      const PangoTabAlign align = t.kind == TabStop::Kind::Right     ? PANGO_TAB_RIGHT
                                  : t.kind == TabStop::Kind::Center  ? PANGO_TAB_CENTER
                                  : t.kind == TabStop::Kind::Decimal ? PANGO_TAB_DECIMAL
                                                                     : PANGO_TAB_LEFT;
      add(at, align, t.leader);
      lastSet = t.position;
    }
    const int step = std::max(TwipsToPx(720, opt.zoom), 4);
    // add() moves n and last on.
    for (int at = (std::max(lastSet, origin) / step + 1) * step;; at += step) {
      if (n >= 64 || last >= width + step) break;
      if (at - origin > last) add(at - origin, PANGO_TAB_LEFT, TabStop::Leader::None);
    }
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
  }

  // A long text without a blank may be one word that Pango would wrap by
  // character at great cost.
  static bool MayBeOneLongWord(const SliceText& sliced, const ParaFormat& pf) {
    return !sliced.objects && pf.align != ParaAlign::Justify && sliced.text.size() >= 64 &&
           sliced.text.find_first_of(" \t") == std::string::npos;
  }

  // Lays the text of an unbreakable word out with a break point where each
  // of its lines ends (see PlanWordBreaks); the inserted characters take the
  // column and format of the character before them. Leaves the layout as it
  // is where the places are not found or Pango breaks elsewhere.
  static void BreakWord(RichLayout::Piece& piece, PangoLayout* layout, std::string& text, int width, int indent,
                        bool centred) {
    pango_layout_set_width(layout, -1);
    WordBreaks breaks;
    const bool planned = PlanWordBreaks(layout, text, width, indent, centred, &breaks);
    pango_layout_set_width(layout, width);
    piece.breakPoints = planned;
    if (!planned || breaks.starts.empty()) return;
    PangoAttrList* original = pango_attr_list_ref(pango_layout_get_attributes(layout));
    PangoAttrList* attrs = pango_attr_list_copy(original);
    std::string marked;
    marked.reserve(text.size() + 3 * breaks.starts.size());
    std::vector<int> cols;
    cols.reserve(piece.byteCol.size() + 3 * breaks.starts.size());
    std::vector<int> lineStarts;
    size_t next = 0;
    for (int b = 0, c = 0; b < int(text.size()); ++c) {
      if (next < breaks.starts.size() && breaks.starts[next] == c) {
        // A soft hyphen where a hyphen is drawn, else a zero-width space.
        const std::string_view mark = breaks.hyphen[next] ? "\u00AD" : "\u200B";
        pango_attr_list_update(attrs, int(marked.size()), 0, int(mark.size()));
        cols.insert(cols.end(), mark.size(), cols.back());
        marked += mark;
        lineStarts.push_back(int(marked.size()));
        ++next;
      }
      const int end = int(g_utf8_next_char(text.data() + b) - text.data());
      marked.append(text, size_t(b), size_t(end - b));
      cols.insert(cols.end(), piece.byteCol.begin() + b, piece.byteCol.begin() + end);
      b = end;
    }
    cols.push_back(piece.byteCol.back());
    pango_layout_set_text(layout, marked.data(), int(marked.size()));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Pango must break at every point and nowhere else, its lines as wide
    // as they were measured.
    bool same = pango_layout_get_line_count(layout) == int(lineStarts.size()) + 1;
    GSList* line = pango_layout_get_lines_readonly(layout);
    for (size_t i = 0; same && i < lineStarts.size(); ++i) {
      PangoRectangle logical;
      pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(line->data), nullptr, &logical);
      line = line->next;
      same = logical.width == breaks.widths[i] && line &&
             static_cast<PangoLayoutLine*>(line->data)->start_index == lineStarts[i];
    }
    int count = 0, opportunities = 0;
    const PangoLogAttr* logAttrs = pango_layout_get_log_attrs_readonly(layout, &count);
    for (int i = 1; same && i + 1 < count; ++i) opportunities += logAttrs[i].is_line_break;
    if (same && opportunities == int(lineStarts.size())) {
      text.swap(marked);
      piece.byteCol.swap(cols);
    } else {
      pango_layout_set_text(layout, text.data(), int(text.size()));
      pango_layout_set_attributes(layout, original);
      piece.breakPoints = false;
    }
    pango_attr_list_unref(original);
  }

  // Keeps the first `lines` lines of a piece.
  void Cut(RichLayout::Piece& piece, int lines) {
    PangoLayoutIter* it = pango_layout_get_iter(piece.layout);
    for (int i = 0; i < lines && pango_layout_iter_next_line(it);) ++i;
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    piece.height = PANGO_PIXELS(y0);
    piece.endByte = pango_layout_iter_get_index(it);
    piece.endCol = piece.byteCol[size_t(piece.endByte)];
    piece.lines = lines;
    pango_layout_iter_free(it);
  }

  void Place(std::unique_ptr<RichLayout::Piece> piece, int x, int y) {
    piece->x = x;
    piece->y = y;
    PangoLayoutIter* it = pango_layout_get_iter(piece->layout);
    int line = 0;
    do {
      if (line >= piece->lines) break;
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      widest = std::max(widest, x + PANGO_PIXELS(logical.x + logical.width));
      ++line;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // Leaders of the drawn tabs: each fills its tab's space up to the stop
    // that Pango aligned it to (the first one past the tab's start).
    std::vector<int> baselines;
    if (!piece->tabs.empty()) {
      PangoLayoutIter* bi = pango_layout_get_iter(piece->layout);
      do baselines.push_back(pango_layout_iter_get_baseline(bi));
      while (pango_layout_iter_next_line(bi));
      pango_layout_iter_free(bi);
    }
    for (const auto& [byte, colour] : piece->tabs) {
      if (byte >= piece->endByte) break;
      PangoRectangle r;
      pango_layout_index_to_pos(piece->layout, byte, &r);
      const int start = std::min(r.x, r.x + r.width), end = std::max(r.x, r.x + r.width);
      auto stop = std::find_if(piece->stops.begin(), piece->stops.end(),
                               [&](const auto& s) { return s.first * PANGO_SCALE >= start + 1; });
      if (stop == piece->stops.end() || stop->second == TabStop::Leader::None || end - start < PANGO_SCALE) continue;
      int line = 0, lx = 0;
      pango_layout_index_to_line_x(piece->layout, byte, FALSE, &line, &lx);
      const int baseline = line >= 0 && size_t(line) < baselines.size() ? baselines[size_t(line)] : r.y + r.height;
      leaders.push_back(RichLayout::Leader{x + PANGO_PIXELS(start), x + PANGO_PIXELS(end), y + PANGO_PIXELS(baseline),
                                           std::max(PANGO_PIXELS(r.height), 1), stop->second, colour});
    }
    // Embedded objects of the drawn lines.
    const Paragraph& p = doc.paragraphs[size_t(piece->para)];
    int col = 0;
    for (const Run& r : p.runs) {
      if (r.object >= 0 && !r.format.hidden && col >= piece->firstCol && col < piece->endCol) {
        PangoRectangle pos;
        pango_layout_index_to_pos(piece->layout, piece->ByteOf(col), &pos);
        SIZE s = ObjectSize(r.object);
        int left = x + PANGO_PIXELS(std::min(pos.x, pos.x + pos.width));
        int bottom = y + PANGO_PIXELS(pos.y + pos.height);
        PangoLayoutIter* li = pango_layout_get_iter(piece->layout);
        while (pango_layout_iter_get_index(li) <= piece->ByteOf(col)) {
          PangoLayoutLine* line = pango_layout_iter_get_line_readonly(li);
          if (piece->ByteOf(col) < line->start_index + line->length) {
            bottom = y + PANGO_PIXELS(pango_layout_iter_get_baseline(li));
            break;
          }
          if (!pango_layout_iter_next_line(li)) break;
        }
        pango_layout_iter_free(li);
        objects.emplace_back(r.object, RECT{left, bottom - s.cy, left + s.cx, bottom});
      }
      col += int(r.text.size());
    }
    // The first pieces keep their layouts (the text shown first); the
    // others let theirs go until they are drawn.
    if (live && liveBytes) {
      if (*liveBytes + piece->byteCol.size() <= kLiveLayoutBytes) {
        *liveBytes += piece->byteCol.size();
        live->push_back(piece.get());
      } else {
        piece->Release();
      }
    }
    pieces.push_back(std::move(piece));
  }

  // Lays a paragraph out at (x, y) in `width`; answers the y below it.
  int LayParagraph(int para, int x, int y, int width, bool frames) {
    const ParaFormat& pf = doc.paragraphs[size_t(para)].format;
    const Indents indents = IndentsOf(pf, opt.zoom);
    const int ri = TwipsToPx(pf.rightIndent, opt.zoom);
    const int wRest = std::max(width - indents.left - std::max(ri, 0), kMinColumn);
    y += std::clamp(TwipsToPx(pf.spaceBefore, opt.zoom), 0, 4096);
    int from = 0;
    bool first = true;
    for (int guard = 0; guard < kMaxPieces; ++guard) {
      // A hanging first line's layout starts left of the others.
      const int x0 = x + indents.Origin(first);
      const int w = wRest + indents.left - indents.Origin(first);
      // Frames beside the first line decide the strip the text takes.
      int lineGuess = 0;
      {
        auto probe = Take(para, from, w, first);
        if (probe->partial) Cut(*probe, probe->lines - 1);
        PangoLayoutIter* it = pango_layout_get_iter(probe->layout);
        int a = 0, b = 0;
        pango_layout_iter_get_line_yrange(it, &a, &b);
        lineGuess = std::max(PANGO_PIXELS(b - a), 1);
        pango_layout_iter_free(it);
        bool any = false;
        if (frames)
          for (const RECT& f : opt.frames)
            if (f.right > x0 && f.left < x0 + w && f.bottom > y && f.top < y + probe->height) any = true;
        if (!any) {
          const bool more = probe->partial && probe->endCol > from;
          const int next = probe->endCol;
          Place(std::move(probe), x0, y);
          y += pieces.back()->height;
          if (!more || y > kMaxHeight) break;
          from = next;
          first = false;
          continue;
        }
      }
      std::vector<const RECT*> beside;
      for (const RECT& f : opt.frames)
        if (f.right > x0 && f.left < x0 + w && f.bottom > y && f.top < y + lineGuess) beside.push_back(&f);
      // Widest free strip.
      int bestL = x0, bestR = x0 + w;
      if (!beside.empty()) {
        std::vector<std::pair<int, int>> spans;
        spans.reserve(beside.size());
        for (const RECT* f : beside) spans.emplace_back(std::max<int>(f->left, x0), std::min<int>(f->right, x0 + w));
        std::sort(spans.begin(), spans.end());
        bestL = bestR = x0;
        int at = x0;
        for (auto& s : spans) {
          if (s.first - at > bestR - bestL) bestL = at, bestR = s.first;
          at = std::max(at, s.second);
        }
        if (x0 + w - at > bestR - bestL) bestL = at, bestR = x0 + w;
      }
      if (bestR - bestL < kMinColumn) {
        int next = INT32_MAX;
        for (const RECT* f : beside) next = std::min<int>(next, f->bottom);
        y = std::max(next, y + 1);
        continue;
      }
      auto piece = Take(para, from, bestR - bestL, first);
      const bool partial = piece->partial;
      if (partial) Cut(*piece, piece->lines - 1);
      // Lines stop where a frame beside them ends or a new one begins.
      int limitTop = INT32_MAX, limitBottom = INT32_MAX;
      for (const RECT* f : beside) limitTop = std::min<int>(limitTop, f->bottom);
      for (const RECT& f : opt.frames)
        if (f.right > bestL && f.left < bestR && f.top >= y + lineGuess)
          limitBottom = std::min<int>(limitBottom, f.top);
      PangoLayoutIter* it = pango_layout_get_iter(piece->layout);
      int keep = 0;
      do {
        int a = 0, b = 0;
        pango_layout_iter_get_line_yrange(it, &a, &b);
        if (keep > 0 && (y + PANGO_PIXELS(a) >= limitTop || y + PANGO_PIXELS(b) > limitBottom)) break;
        ++keep;
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
      const bool all = keep >= piece->lines && !partial;
      if (keep < piece->lines) Cut(*piece, keep);
      const int nextFrom = piece->endCol;
      const int h = piece->height;
      Place(std::move(piece), bestL, y);
      y += std::max(h, 1);
      if (all || nextFrom <= from || y > kMaxHeight) break;
      from = nextFrom;
      first = false;
    }
    y += std::clamp(TwipsToPx(pf.spaceAfter, opt.zoom), 0, 4096);
    return y;
  }

  // A table row starting at paragraph `i`; answers the paragraph after it.
  size_t Row(size_t i, int& y, std::vector<RichLayout::Cell>& cellsOut) {
    std::vector<std::vector<int>> cells(1);
    size_t j = i;
    int rowIndex = -1;
    for (; j < doc.paragraphs.size(); ++j) {
      const ::Paragraph& p = doc.paragraphs[j];
      if (!p.format.inTable && p.end != ParaEnd::Cell && p.end != ParaEnd::Row) break;
      if (rowIndex < 0) rowIndex = p.row;
      cells.back().push_back(int(j));
      if (p.end == ParaEnd::Row) {
        ++j;
        break;
      }
      if (p.end == ParaEnd::Cell) cells.emplace_back();
    }
    if (cells.back().empty()) cells.pop_back();
    if (cells.empty()) return j == i ? i + 1 : j;
    const TableRow* def = rowIndex >= 0 && size_t(rowIndex) < doc.rows.size() ? &doc.rows[size_t(rowIndex)] : nullptr;
    const int gap = def ? std::clamp(TwipsToPx(def->gap, opt.zoom), 0, 64) : 2;
    // Padding of a cell's side in pixels: the cell's own, else the row's,
    // else the gap beside the text and none above and below it.
    auto pad = [&](const TableCell* cell, int side) {
      int twips = cell && cell->padding[side] >= 0 ? cell->padding[side] : def ? def->padding[side] : -1;
      if (twips < 0) return side == kCellLeft || side == kCellRight ? gap : 0;
      return std::clamp(TwipsToPx(twips, opt.zoom), 0, 256);
    };
    // The pixels a side's line takes (a hairline where it has none or no
    // width of its own).
    auto line = [&](const TableCell* cell, int side) {
      if (!cell || !(cell->borders & (1 << side)) || cell->borderWidth[side] <= 0) return 1;
      return std::clamp(TwipsToPx(cell->borderWidth[side], opt.zoom), 1, 16);
    };
    int left = def ? std::clamp(TwipsToPx(def->left, opt.zoom), 0, opt.width) : 0;
    const int top = y;
    int bottom = y, below = 1;
    std::vector<RECT> rects;
    const size_t n = cells.size();
    // A cell's text starts inside its left line and the line right of the
    // cell before it, which lies over this cell's edge, then its padding.
    int before = 1;
    for (size_t c = 0; c < n; ++c) {
      int right;
      if (def && c < def->cells.size()) right = TwipsToPx(def->cells[c].right, opt.zoom);
      else right = left + std::max((opt.width - left) / int(n - c), kMinColumn);
      right = std::clamp(right, left + 8, left + kMaxSize / 8);
      const TableCell* cell = def && c < def->cells.size() ? &def->cells[c] : nullptr;
      const int pl = pad(cell, kCellLeft) + std::max(line(cell, kCellLeft), before), pr = pad(cell, kCellRight) + 1;
      int cy = top + line(cell, kCellTop) + pad(cell, kCellTop);
      for (int para : cells[c]) cy = LayParagraph(para, left + pl, cy, std::max(right - left - pl - pr, 1), false);
      bottom = std::max(bottom, cy + pad(cell, kCellBottom) + 1);
      before = line(cell, kCellRight);
      below = std::max(below, line(cell, kCellBottom));
      rects.push_back(RECT{left, top, right, 0});
      left = right;
    }
    for (size_t c = 0; c < n; ++c) {
      rects[c].bottom = bottom;
      const TableCell* cell = def && c < def->cells.size() ? &def->cells[c] : nullptr;
      RichLayout::Cell out{rects[c], cell ? cell->shading : kNoColor, cell ? cell->borders : 0, {1, 1, 1, 1}};
      for (int side = 0; cell && side < 4; ++side)
        if (cell->borderWidth[side] > 0)
          out.widths[side] = std::clamp(TwipsToPx(cell->borderWidth[side], opt.zoom), 1, 16);
      cellsOut.push_back(out);
      widest = std::max(widest, int(rects[c].right));
    }
    // What follows starts below the row's bottom lines.
    y = bottom + below - 1;
    return j;
  }
};

}  // namespace

void RichLayout::Build(const RichDocument& doc, const Options& options) {
  // The same text (generation) at another width keeps its Pango layouts.
  const bool same = options.generation != 0 && options.generation == options_.generation && &doc == doc_ &&
                    options.zoom == options_.zoom && options.textColor == options_.textColor;
  doc_ = &doc;
  options_ = options;
  options_.zoom = std::clamp(options_.zoom, 10, 1000);
  options_.width = std::clamp(options_.width, 1, kMaxSize);
  families_.clear();
  for (const RichFont& f : doc.fonts) families_.push_back(FamilyFor(f.face));
  FontSet& set = FontSet::Get();
  std::lock_guard<std::mutex> lock(set.Lock());
  live_.clear();
  liveBytes_ = 0;
  if (!same) {
    pictures_.clear();
    for (const EmbeddedObject& o : doc.objects) pictures_.push_back(RichPicture::Decode(o));
  }
  Builder b{doc, options_, options_.textColor, families_, set.Context(true), pieces_, objects_, leaders_, {}};
  b.pictures = &pictures_;
  b.live = &live_;
  b.liveBytes = &liveBytes_;
  if (same)
    for (auto& piece : pieces_) {
      const std::pair<int, int> key{piece->para, piece->firstCol};
      b.reuse.emplace(key, std::move(piece));
    }
  pieces_.clear();
  cells_.clear();
  objects_.clear();
  leaders_.clear();
  kindOf_.clear();
  for (const EmbeddedObject& o : doc.objects) kindOf_.push_back(o.kind);
  int y = 0;
  for (size_t i = 0; i < doc.paragraphs.size();) {
    const Paragraph& p = doc.paragraphs[i];
    if (p.format.inTable || p.end == ParaEnd::Cell || p.end == ParaEnd::Row) {
      i = b.Row(i, y, cells_);
    } else {
      y = b.LayParagraph(int(i), 0, y, options_.width, !options_.frames.empty());
      ++i;
    }
    if (y > kMaxHeight || (options_.stopBelow > 0 && y > options_.stopBelow)) break;
  }
  height_ = y;
  width_ = b.widest;
}

PangoLayout* RichLayout::LayoutOf(const Piece& piece) const {
  if (piece.layout) return piece.layout;
  // Made again as it was made when measured; the pieces made last before
  // it let theirs go first. Stops, tabs and the cut stay as measured.
  std::vector<std::unique_ptr<Piece>> unused;
  std::vector<std::pair<int, RECT>> noObjects;
  std::vector<Leader> noLeaders;
  Builder b{*doc_,  options_,  options_.textColor, families_, FontSet::Get().Context(true),
            unused, noObjects, noLeaders,          {}};
  b.pictures = &pictures_;
  std::unique_ptr<Piece> made = b.MakeSlice(piece.para, piece.firstCol, piece.width, piece.firstLine, piece.slice);
  Piece& target = const_cast<Piece&>(piece);
  target.layout = made->layout;
  made->layout = nullptr;
  target.byteCol = std::move(made->byteCol);
  liveBytes_ += target.byteCol.size();
  live_.push_back(&piece);
  while (liveBytes_ > kLiveLayoutBytes && live_.size() > 1 && live_.front() != &piece) {
    Piece& old = const_cast<Piece&>(*live_.front());
    live_.pop_front();
    liveBytes_ -= std::min(liveBytes_, old.byteCol.size());
    old.Release();
  }
  return target.layout;
}

void RichLayout::Paint(cairo_t* cr, const RECT& clip, const Selection* selection) const {
  auto setColor = [cr](COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  };
  // Only what meets the clip is drawn: far from it, coordinates would pass
  // what Cairo's fixed-point numbers hold. Borders reach 16 pixels out.
  auto meets = [&clip](const RECT& r) { return r.top <= clip.bottom && r.bottom + 16 >= clip.top; };
  for (const Cell& c : cells_)
    if (c.shading != kNoColor && meets(c.rect)) {
      setColor(c.shading);
      cairo_rectangle(cr, c.rect.left, c.rect.top, c.rect.Width(), c.rect.Height());
      cairo_fill(cr);
    }
  {
    std::lock_guard<std::mutex> lock(FontSet::Get().Lock());
    for (const auto& piece : pieces_) {
      if (piece->y > clip.bottom || piece->y + piece->height < clip.top) continue;
      PangoLayout* layout = LayoutOf(*piece);
      if (selection && selection->from < selection->to) {
        const TextPos a{piece->para, piece->firstCol}, b{piece->para, piece->endCol};
        if (selection->from <= b && a < selection->to) {
          const int s = selection->from < a ? 0 : piece->ByteOf(selection->from.col);
          const int e = selection->to > b ? piece->endByte : piece->ByteOf(selection->to.col);
          PangoLayoutIter* it = pango_layout_get_iter(layout);
          int line = 0;
          do {
            if (line++ >= piece->lines) break;
            PangoLayoutLine* pl = pango_layout_iter_get_line_readonly(it);
            int ls = pl->start_index, le = pl->start_index + pl->length;
            int a0 = std::max(s, ls), a1 = std::min(e, le);
            if (a0 >= a1) continue;
            int* ranges = nullptr;
            int count = 0;
            pango_layout_line_get_x_ranges(pl, a0, a1, &ranges, &count);
            int y0 = 0, y1 = 0;
            pango_layout_iter_get_line_yrange(it, &y0, &y1);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            setColor(selection->color);
            for (int k = 0; k < count; ++k) {
              double rx0 = piece->x + double(ranges[2 * k]) / PANGO_SCALE;
              double rx1 = piece->x + double(ranges[2 * k + 1]) / PANGO_SCALE;
              cairo_rectangle(cr, rx0, piece->y + double(y0) / PANGO_SCALE, std::max(rx1 - rx0, 1.0),
                              double(y1 - y0) / PANGO_SCALE);
            }
            cairo_fill(cr);
            g_free(ranges);
          } while (pango_layout_iter_next_line(it));
          pango_layout_iter_free(it);
        }
      }
      cairo_save(cr);
      cairo_rectangle(cr, piece->x - 4096, piece->y, 3 * 4096 + piece->width, piece->height);
      cairo_clip(cr);
      cairo_move_to(cr, piece->x, piece->y);
      setColor(RGB(0, 0, 0));
      pango_cairo_show_layout(cr, layout);
      cairo_restore(cr);
    }
  }
  for (const Leader& l : leaders_) {
    if (l.baseline - l.lineHeight > clip.bottom || l.baseline + 4 < clip.top) continue;
    setColor(l.color);
    const int mid = l.baseline - std::max(l.lineHeight / 4, 2);
    switch (l.kind) {
      case TabStop::Leader::Dots:
      case TabStop::Leader::MiddleDots: {
        // Dots on a 4-pixel grid so that the leaders of several lines line up.
        const int dy = l.kind == TabStop::Leader::Dots ? l.baseline - 1 : mid;
        for (int dx = (l.left + 5) / 4 * 4; dx + 1 <= l.right - 2; dx += 4) cairo_rectangle(cr, dx, dy, 1, 1);
        break;
      }
      case TabStop::Leader::Hyphens:
        for (int dx = (l.left + 5) / 6 * 6; dx + 3 <= l.right - 2; dx += 6) cairo_rectangle(cr, dx, mid, 3, 1);
        break;
      case TabStop::Leader::Underline:
        cairo_rectangle(cr, l.left, l.baseline + 1, l.right - l.left, 1);
        break;
      case TabStop::Leader::ThickLine:
        cairo_rectangle(cr, l.left, l.baseline, l.right - l.left, 2);
        break;
      case TabStop::Leader::Equals:
        cairo_rectangle(cr, l.left, mid - 1, l.right - l.left, 1);
        cairo_rectangle(cr, l.left, mid + 1, l.right - l.left, 1);
        break;
      case TabStop::Leader::None:
        break;
    }
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 1);
  setColor(RGB(0, 0, 0));
  // A side's line lies on the cell's edge: left and top from the first pixel
  // inside inwards, right and bottom from the first outside outwards (where
  // the next cell's left and top lines fall), as wide as the line is.
  for (const Cell& c : cells_) {
    const RECT& r = c.rect;
    if (!meets(r)) continue;
    const int* w = c.widths;
    if (c.borders & (1 << kCellLeft)) cairo_rectangle(cr, r.left, r.top, w[kCellLeft], r.Height() + 1);
    if (c.borders & (1 << kCellTop)) cairo_rectangle(cr, r.left, r.top, r.Width() + 1, w[kCellTop]);
    if (c.borders & (1 << kCellRight)) cairo_rectangle(cr, r.right, r.top, w[kCellRight], r.Height() + 1);
    if (c.borders & (1 << kCellBottom)) cairo_rectangle(cr, r.left, r.bottom, r.Width() + 1, w[kCellBottom]);
  }
  cairo_fill(cr);
  // Pictures; those that do not decode show their frames. Window objects
  // are drawn by their windows.
  setColor(RGB(128, 128, 128));
  for (const auto& [index, r] : objects_) {
    if (size_t(index) >= kindOf_.size() || kindOf_[size_t(index)] != ObjectKind::Picture) continue;
    RECT meet;
    if (!IntersectRect(&meet, r, clip)) continue;
    RichPicture* picture = size_t(index) < pictures_.size() ? pictures_[size_t(index)].get() : nullptr;
    std::shared_ptr<Bitmap> bits = picture ? picture->Render(r.right - r.left, r.bottom - r.top) : nullptr;
    if (bits && bits->Stride() > 0) {
      std::lock_guard<std::recursive_mutex> lock(bits->Mutex());
      cairo_surface_t* image =
          cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits->Row(0)), CAIRO_FORMAT_ARGB32,
                                              bits->Width(), bits->Height(), int(bits->Stride()));
      cairo_set_source_surface(cr, image, r.left, r.top);
      cairo_rectangle(cr, r.left, r.top, bits->Width(), bits->Height());
      cairo_fill(cr);
      cairo_surface_destroy(image);
      setColor(RGB(128, 128, 128));
    } else {
      cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
      cairo_stroke(cr);
    }
  }
}

void RichLayout::Draw(DC& dc, int x, int y, const RECT& clipIn, const Selection* selection) const {
  // One pixel more: the right and bottom lines of the last table cells.
  RECT all{0, 0, std::max(width_, options_.width) + 1, height_ + 1};
  RECT clip;
  if (!IntersectRect(&clip, clipIn, all)) return;
  const int w = clip.Width(), h = clip.Height();
  // Straight into a colour target, clipped as the device context clips.
  const std::shared_ptr<Bitmap>& target = dc.GetTarget();
  if (target && !target->IsMono() && target->Stride() > 0) {
    POINT org{x, y};
    dc.LPtoDP(&org, 1);
    const POINT surface = dc.GetDeviceOrigin();
    org.x += surface.x;
    org.y += surface.y;
    Region visible(target->Bounds());
    if (dc.GetDeviceClip()) {
      Region device = *dc.GetDeviceClip();
      device.Offset(surface.x, surface.y);
      visible = Region::Intersect(visible, device);
    }
    Region own;
    if (dc.GetClipRgn(&own) == 1) {
      own.Offset(surface.x, surface.y);
      visible = Region::Intersect(visible, own);
    }
    visible = Region::Intersect(
        visible, Region(RECT{org.x + clip.left, org.y + clip.top, org.x + clip.right, org.y + clip.bottom}));
    if (visible.IsEmpty()) return;
    std::lock_guard<std::recursive_mutex> lock(target->Mutex());
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target->Row(0)), CAIRO_FORMAT_RGB24,
                                            target->Width(), target->Height(), int(target->Stride()));
    cairo_t* cr = cairo_create(s);
    for (const RECT& r : visible.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_translate(cr, org.x, org.y);
    Paint(cr, clip, selection);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = w;
  header.biHeight = -h;
  header.biPlanes = 1;
  header.biBitCount = 32;
  void* bits = nullptr;
  std::shared_ptr<Bitmap> picture = Bitmap::CreateDIBSection(header, &bits);
  if (!picture) return;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -clip.left, -clip.top);
  Paint(cr, clip, selection);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  std::unique_ptr<DC> source = DC::CreateMemory();
  source->SelectBitmap(picture);
  dc.AlphaBlend(x + clip.left, y + clip.top, w, h, source.get(), 0, 0, w, h,
                BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

TextPos RichLayout::HitTest(POINT p, bool* onText, TextPos* under) const {
  if (onText) *onText = false;
  const Piece* best = nullptr;
  for (const auto& piece : pieces_) {
    const bool inY = p.y >= piece->y && p.y < piece->y + piece->height;
    const bool inX = p.x >= piece->x - 2 && p.x < piece->x + piece->width + 2;
    if (inY && inX) {
      best = piece.get();
      break;
    }
    if (piece->y <= p.y && (!best || piece->y >= best->y)) best = piece.get();
  }
  if (!best) {
    const TextPos start = pieces_.empty() ? TextPos{} : TextPos{pieces_.front()->para, pieces_.front()->firstCol};
    if (under) *under = start;
    return start;
  }
  std::lock_guard<std::mutex> lock(FontSet::Get().Lock());
  int index = 0, trailing = 0;
  // In Pango units, kept inside what an int holds however far the point is.
  auto units = [](int64_t px) { return int(std::clamp<int64_t>(px, -kMaxSize, 2 * kMaxSize) * PANGO_SCALE); };
  const int64_t py = std::min<int64_t>(int64_t(p.y) - best->y, int64_t(best->height) - 1);
  gboolean inside =
      pango_layout_xy_to_index(LayoutOf(*best), units(int64_t(p.x) - best->x), units(py), &index, &trailing);
  index = std::clamp(index, 0, best->endByte);
  if (onText) *onText = inside && p.y >= best->y && p.y < best->y + best->height && index < best->endByte;
  int col = best->byteCol[size_t(index)];
  if (under) *under = TextPos{best->para, std::min(col, best->endCol)};
  // A break point put in at a line's end (and the hyphen drawn for it) ends
  // the character before it.
  const bool inserted = index > 0 && index < best->endByte && best->byteCol[size_t(index) - 1] == col;
  if ((trailing > 0 || inserted) && index < best->endByte) {
    // Past the character: the column of the next character.
    int next = index + 1;
    while (next < best->endByte && best->byteCol[size_t(next)] == col) ++next;
    col = best->byteCol[size_t(next)];
  }
  return TextPos{best->para, std::min(col, best->endCol)};
}

bool RichLayout::CharRect(TextPos pos, RECT* rect) const {
  for (const auto& piece : pieces_) {
    if (piece->para != pos.para || pos.col < piece->firstCol || pos.col > piece->endCol) continue;
    if (pos.col == piece->endCol && piece.get() != pieces_.back().get()) {
      // The end of a cut piece is the start of the next one.
      auto next = std::find_if(pieces_.begin(), pieces_.end(), [&](const auto& q) { return q.get() == piece.get(); });
      if (next + 1 != pieces_.end() && (*(next + 1))->para == pos.para && (*(next + 1))->firstCol == pos.col) continue;
    }
    std::lock_guard<std::mutex> lock(FontSet::Get().Lock());
    PangoRectangle r;
    PangoLayout* layout = LayoutOf(*piece);
    pango_layout_index_to_pos(layout, piece->ByteOf(pos.col), &r);
    *rect = RECT{piece->x + PANGO_PIXELS(std::min(r.x, r.x + r.width)), piece->y + PANGO_PIXELS(r.y),
                 piece->x + PANGO_PIXELS(std::max(r.x, r.x + r.width)), piece->y + PANGO_PIXELS(r.y + r.height)};
    return true;
  }
  return false;
}

bool RichLayout::ObjectRect(int objectIndex, RECT* rect) const {
  for (const auto& [index, r] : objects_)
    if (index == objectIndex) {
      *rect = r;
      return true;
    }
  return false;
}

TextPos RichLayout::LineUpDown(TextPos pos, int direction) const {
  RECT r;
  if (!CharRect(pos, &r)) return pos;
  POINT p{r.left, direction < 0 ? r.top - 1 : r.bottom};
  if (p.y < 0 || p.y >= height_) return pos;
  return HitTest(p);
}
