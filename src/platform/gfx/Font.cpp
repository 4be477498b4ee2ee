/*
 * Turns a LOGFONTW into a Pango font description with Windows-style metrics, and uses them to
 * measure and lay out text. Construction just picks a family; the first call that needs metrics or
 * a layout goes through impl(), whose once-flag runs Load. Load probes the face, reads its tables
 * in design units, derives the em size and fills the metrics, which the other methods then read.
 * Pango work runs under FontSet's non-recursive mutex, so impl() must have run once before a
 * caller takes that lock.
 */
#include "platform/gfx/Font.h"

#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/FontImpl.h"
#include "platform/gfx/FontSet.h"
#include "platform/text/ByteOrder.h"
#include "platform/text/WString.h"

namespace {

// Values are in design units of the face. The defaults remain in use when the face or one of its
// tables cannot be read.
struct FaceTables {
  int upem = 2048;
  int winAscent = 1854, winDescent = 434;
  int hheaAscent = 1854, hheaDescent = -434, hheaLineGap = 67;
  int avgWidth = 904;
  int xMin = -1361, xMax = 4096;
};

FaceTables ReadTables(PangoFont* font) {
  FaceTables t;
  // The HarfBuzz font and its face belong to the Pango font and are not released here; the table
  // blobs below are references of our own and are destroyed.
  hb_font_t* hbFont = font ? pango_font_get_hb_font(font) : nullptr;
  if (!hbFont) return t;
  hb_face_t* face = hb_font_get_face(hbFont);
  t.upem = int(hb_face_get_upem(face));
  unsigned len = 0;
  hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
  const char* d = hb_blob_get_data(blob, &len);
  // The length check covers the last field read, two bytes at offset 76. The Windows ascent and
  // descent are unsigned, while the average width is signed.
  if (d && len >= 78) {
    t.avgWidth = int16_t(LoadBe16(d + 2));
    t.winAscent = LoadBe16(d + 74);
    t.winDescent = LoadBe16(d + 76);
  }
  hb_blob_destroy(blob);
  blob = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
  d = hb_blob_get_data(blob, &len);
  if (d && len >= 10) {
    t.hheaAscent = int16_t(LoadBe16(d + 4));
    t.hheaDescent = int16_t(LoadBe16(d + 6));
    t.hheaLineGap = int16_t(LoadBe16(d + 8));
  }
  hb_blob_destroy(blob);
  blob = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  d = hb_blob_get_data(blob, &len);
  if (d && len >= 44) {
    t.xMin = int16_t(LoadBe16(d + 36));
    t.xMax = int16_t(LoadBe16(d + 40));
  }
  hb_blob_destroy(blob);
  // Average width: the frequency-weighted lowercase letters and space, from
  // the glyph advances (the table value of newer fonts averages every glyph).
  static const struct {
    // The weights add up to 1000, hence the division by 1000 below.
    char c;
    int weight;
  } kFreq[] = {{'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
               {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
               {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};
  // A fresh HarfBuzz font on the same face gives advances in design units, matching the table
  // values; the font from Pango is scaled to the probe size.
  hb_font_t* raw = hb_font_create(face);  // scale = units per em
  long sum = 0;
  bool all = true;
  for (const auto& f : kFreq) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(raw, hb_codepoint_t(f.c), &glyph)) {
      all = false;
      break;
    }
    sum += long(hb_font_get_glyph_h_advance(raw, glyph)) * f.weight;
  }
  hb_font_destroy(raw);
  // If one of the characters has no glyph, the sum is incomplete and the earlier average stays.
  if (all && sum > 0) t.avgWidth = int(sum / 1000);
  if (t.upem <= 0) t.upem = 2048;
  // The cell height divides the requested height in Load, so an empty one is replaced here. The
  // hhea descent is negative below the baseline, so its sign is turned.
  if (t.winAscent + t.winDescent <= 0) {
    t.winAscent = t.hheaAscent;
    t.winDescent = -t.hheaDescent;
  }
  return t;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = ToLowerChar(c);
  return out;
}

struct FaceChoice {
  const char* family;
  bool fixedSizes;  // the "MS Sans Serif" family of fixed sizes
};

FaceChoice ChooseFace(const LOGFONTW& lf) {
  // The scan stops at the array size, so a name that fills the field without a terminator is not
  // read past its end.
  size_t n = 0;
  while (n < size_t(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  std::u16string face = Lower(std::u16string_view(lf.lfFaceName, n));
  if (face == u"ms sans serif" || face == u"ms shell dlg" || face == u"ms shell dlg 2" || face == u"system")
    return {"DejaVu Sans", true};
  if (face == u"arial" || face == u"helvetica" || face == u"liberation sans" || face == u"arimo")
    return {"Liberation Sans", false};
  if (face == u"times new roman" || face == u"times" || face == u"liberation serif" || face == u"tinos")
    return {"Liberation Serif", false};
  if (face == u"courier new" || face == u"courier" || face == u"liberation mono" || face == u"cousine")
    return {"Liberation Mono", false};
  if (face == u"dejavu sans") return {"DejaVu Sans", false};
  if (face == u"dejavu serif") return {"DejaVu Serif", false};
  if (face == u"dejavu sans mono") return {"DejaVu Sans Mono", false};
  int family = lf.lfPitchAndFamily & 0xF0;
  // Reached when the name is unknown. Fixed pitch is tested before the family, so a roman font
  // asking for fixed pitch still gets the monospaced face.
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || family == FF_MODERN) return {"Liberation Mono", false};
  if (family == FF_ROMAN) return {"Liberation Serif", false};
  return {"Liberation Sans", false};
}

// The fixed face's sizes: character heights and the matching cell heights.
constexpr int kFixedEm[] = {11, 13, 16, 19, 24, 32};
constexpr int kFixedCell[] = {13, 16, 20, 24, 29, 37};

// Picks the largest size not above the request, or the smallest if the request is below them all,
// and returns its cell height. For -12 the em table gives 11, so the cell is 13. Both tables must
// stay ascending and of equal length.
int FixedCell(int lfHeight) {
  const int* table = lfHeight < 0 ? kFixedEm : kFixedCell;
  int want = lfHeight < 0 ? -lfHeight : lfHeight;
  int pick = 0;
  for (int i = 0; i < 6; ++i)
    if (table[i] <= want) pick = i;
  return kFixedCell[pick];
}

}  // namespace

Font::Impl::~Impl() {
  if (desc) pango_font_description_free(desc);
}

Font::Font(const LOGFONTW& logFont) : logFont_(logFont), impl_(std::make_unique<Impl>()) {
  impl_->family = ChooseFace(logFont).family;
}

Font::Impl& Font::impl() const {
  // Concurrent first callers wait here until one of them has finished loading. Load can be const
  // because it writes through impl_.
  std::call_once(loaded_, [this] { Load(); });
  return *impl_;
}

void Font::Load() const {
  const LOGFONTW& logFont = logFont_;
  FaceChoice choice = ChooseFace(logFont);
  FontSet& set = FontSet::Get();
  std::lock_guard<std::mutex> lock(set.Lock());
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, choice.family);
  // A weight of zero or less means no preference and becomes normal.
  int weight = logFont.lfWeight <= 0 ? FW_NORMAL : std::clamp(int(logFont.lfWeight), 100, 1000);
  pango_font_description_set_weight(desc, PangoWeight(weight));
  pango_font_description_set_style(desc, logFont.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The size of the probe does not matter, because the tables are read in design units; the real
  // size is set once em is known.
  pango_font_description_set_absolute_size(desc, 100.0 * PANGO_SCALE);
  PangoFont* probe = pango_font_map_load_font(set.FontMap(), set.Context(true), desc);
  FaceTables t = ReadTables(probe);
  if (probe) g_object_unref(probe);

  int cellUnits = t.winAscent + t.winDescent;
  double em;
  int height = logFont.lfHeight;
  // The fixed face turns a request of either sign into a positive cell height; 0 counts as -11 and
  // gives 13.
  if (choice.fixedSizes) height = FixedCell(height == 0 ? -11 : height);
  if (height < 0) em = -double(height);
  else if (height > 0) em = double(height) * t.upem / cellUnits;
  else em = 16.0 * t.upem / cellUnits;
  if (em > 4096) em = 4096;
  impl_->em = em;
  pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
  impl_->desc = desc;
  impl_->underline = logFont.lfUnderline != 0;
  impl_->strikeOut = logFont.lfStrikeOut != 0;

  double scale = em / t.upem;
  TEXTMETRICW& tm = impl_->metrics;
  std::memset(&tm, 0, sizeof(tm));
  if (height > 0) {
    // A cell height asked for is kept exactly.
    tm.tmAscent = LONG(std::lround(t.winAscent * scale));
    tm.tmDescent = LONG(height) - tm.tmAscent;
  } else {
    // Both parts round up so that glyphs are not cut; the 0.01 keeps a tiny excess over a whole
    // pixel from adding another. An em of 16 with the default tables gives 15 + 4 = 19.
    tm.tmAscent = LONG(std::ceil(t.winAscent * scale - 0.01));
    tm.tmDescent = LONG(std::ceil(t.winDescent * scale - 0.01));
  }
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(em)));
  // The line gap is reduced by what the Windows cell already adds over the hhea height, so that
  // space is not counted twice.
  int gap = t.hheaLineGap - ((t.winAscent + t.winDescent) - (t.hheaAscent - t.hheaDescent));
  tm.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(gap * scale)));
  tm.tmAveCharWidth = std::max<LONG>(1, LONG(std::lround(t.avgWidth * scale)));
  tm.tmMaxCharWidth = std::max<LONG>(tm.tmAveCharWidth, LONG(std::lround((t.xMax - t.xMin) * scale)));
  tm.tmWeight = weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = logFont.lfItalic ? 1 : 0;
  tm.tmUnderlined = logFont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
  // Judged by the family chosen, not by the pitch requested.
  bool fixedPitch =
      std::strcmp(choice.family, "Liberation Mono") == 0 || std::strcmp(choice.family, "DejaVu Sans Mono") == 0;
  // As the Windows structure has it: the low bit set means variable pitch.
  tm.tmPitchAndFamily = BYTE((fixedPitch ? 0 : 1) | 0x06 | (logFont.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = logFont.lfCharSet;
}

Font::~Font() = default;

// The constructor is private, so std::make_shared could not call it.
std::shared_ptr<Font> Font::Create(const LOGFONTW& logFont) { return std::shared_ptr<Font>(new Font(logFont)); }

std::shared_ptr<Font> Font::Create(std::u16string_view face, int height, int weight, bool italic, bool underline) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  // A longer name is cut so that the zeroed last element remains as terminator.
  size_t n = std::min(face.size(), size_t(LF_FACESIZE - 1));
  std::copy_n(face.data(), n, lf.lfFaceName);
  return Create(lf);
}

std::shared_ptr<Font> Font::Stock(int id) {
  // The first call creates these three whatever the id, and later calls share them. Their faces
  // are still loaded on first use.
  static const std::shared_ptr<Font> kSystem = Create(u"MS Sans Serif", 16, FW_BOLD);
  static const std::shared_ptr<Font> kGui = Create(u"MS Sans Serif", -11);
  static const std::shared_ptr<Font> kAnsiVar = Create(u"MS Sans Serif", -11);
  switch (id) {
    case SYSTEM_FONT:
      return kSystem;
    case DEFAULT_GUI_FONT:
      return kGui;
    case ANSI_VAR_FONT:
      return kAnsiVar;
    default:
      return nullptr;
  }
}

const std::string& Font::FamilyName() const { return impl_->family; }
const TEXTMETRICW& Font::Metrics() const { return impl().metrics; }

SIZE Font::MeasureText(std::u16string_view text) const {
  // Must stay ahead of the lock below, since a first load takes the same mutex.
  const Impl& im = impl();
  SIZE s{0, im.metrics.tmHeight};
  if (text.empty()) return s;
  std::string utf8 = WString(text).ToUtf8();
  FontSet& set = FontSet::Get();
  std::lock_guard<std::mutex> lock(set.Lock());
  PangoLayout* layout = im.NewLayout(set.Context(true), utf8, -1);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  s.cx = logical.width;
  return s;
}

// The caller owns the returned layout and releases it with g_object_unref. The description must
// already be loaded.
PangoLayout* Font::Impl::NewLayout(PangoContext* context, const std::string& utf8, int underlineByte) const {
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, desc);
  // Keeps line break characters in the text from starting a second line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
  if (underline || strikeOut || underlineByte >= 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    // A font that is underlined throughout needs no mark for a single character.
    if (underlineByte >= 0 && !underline) {
      PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      a->start_index = guint(underlineByte);
      // The end moves past UTF-8 continuation bytes, so the range covers a whole character. For a
      // two-byte character at 2 it becomes 4.
      size_t end = size_t(underlineByte) + 1;
      while (end < utf8.size() && (uint8_t(utf8[end]) & 0xC0) == 0x80) ++end;
      a->end_index = guint(end);
      pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so ours is dropped.
    pango_attr_list_unref(attrs);
  }
  return layout;
}
