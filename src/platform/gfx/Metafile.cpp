/*
 * Turns metafile bytes into an SVG string once, when the picture is made, and draws that string at
 * any accepted size later. FromEnhanced and FromWindows walk the record lengths first and give
 * null when they do not add up, so a converter gets only data whose records fit. EnhancedToSvg or
 * WindowsToSvg then fills svg_, the one member that Render reads. The Wmf, Emf and Rsvg tables
 * open their libraries on first use and keep the outcome, so a library that failed to load is not
 * tried again.
 */
#include "platform/gfx/Metafile.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/PictureLimits.h"
#include "platform/sys/SharedLibrary.h"
#include "platform/text/ByteOrder.h"

namespace {

constexpr size_t kEmfHeaderMin = 88;
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;

// Walks the enhanced records after the header; answers the byte count up to
// and including the end record (or the last whole record), 0 when a record
// length is out of place or nothing is drawn.
size_t CheckEnhancedRecords(const uint8_t* p, size_t size, size_t headerSize) {
  size_t at = headerSize;
  int drawing = 0;
  while (at + 8 <= size) {
    const uint32_t type = LoadLe32(p + at), len = LoadLe32(p + at + 4);
    // Comparing with size - at cannot wrap, since the loop condition keeps at below size, while at
    // + len could wrap where size_t has 32 bits.
    if (len < 8 || len % 4 != 0 || len > size - at) return 0;
    at += len;
    if (type == kEmrEof) break;
    // The header type is accepted only at byte 0, which FromEnhanced has tested before this walk.
    if (type == kEmrHeader) return 0;
    ++drawing;
  }
  // The end record is not counted, so a header followed directly by it gives 0. A file with no end
  // record still passes if its records are whole, and a tail shorter than 8 bytes is left out of
  // the answer.
  return drawing > 0 ? at : 0;
}

// Walks the Windows records after the 18-byte header: lengths in 16-bit
// words, at least 3 each; stops at the end record (function 0). Answers the
// number of records before it, -1 when one is out of place. The header's
// total and largest-record sizes are set to what the walk found, so that the
// reader never sizes its buffers from a header that lies.
int CheckWindowsRecords(uint8_t* p, size_t size) {
  if (size < 18) return -1;
  const uint16_t type = LoadLe16(p), headerWords = LoadLe16(p + 2);
  if ((type != 1 && type != 2) || headerWords != 9) return -1;
  size_t at = 18;
  int drawing = 0;
  uint32_t largest = 3;
  while (at + 6 <= size) {
    // Widened before doubling: in 32 bits a length of 0x80000005 words would turn into 10 bytes
    // and pass the test below.
    const uint64_t len = uint64_t(LoadLe32(p + at)) * 2;
    const uint16_t func = LoadLe16(p + at + 4);
    if (len < 6 || len > size - at) return -1;
    largest = std::max(largest, uint32_t(len / 2));
    at += size_t(len);
    if (func == 0) break;
    ++drawing;
  }
  auto put32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[off + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // These writes change p, which is why FromWindows hands over its own copy. With the 18-byte
  // header, one 10-byte record and a 6-byte end record, at is 34, so the total becomes 17 words
  // and the largest record 5.
  put32(6, uint32_t(at / 2));  // mtSize
  put32(12, largest);          // mtMaxRecord
  return drawing;
}

// The size of the window that a plain Windows metafile sets for itself, as
// a frame from 0, 0 of one logical unit per pixel (the player maps the
// window's origin there). False when it sets no extent.
bool PlainWindowFrame(const uint8_t* p, size_t size, PlaceableHeader* frame) {
  constexpr uint16_t kSetWindowExt = 0x020C;
  // Relies on CheckWindowsRecords having accepted the same bytes, which also ensures there are at
  // least 18.
  size_t at = 18;
  while (at + 6 <= size) {
    const uint64_t len = uint64_t(LoadLe32(p + at)) * 2;
    const uint16_t func = LoadLe16(p + at + 4);
    if (len < 6 || len > size - at || func == 0) break;
    // Ten bytes are the 4-byte length, the 2-byte function and two 16-bit parameters. The first
    // such record decides; later ones are not looked at.
    if (func == kSetWindowExt && len >= 10) {
      // Parameters are stored y first; a negative extent flips, it does not shrink.
      const int extY = std::abs(int(int16_t(LoadLe16(p + at + 6))));
      const int extX = std::abs(int(int16_t(LoadLe16(p + at + 8))));
      // An extent of -32768 becomes 32768 here, which the 16-bit frame fields cannot hold. The
      // false answer sends FromWindows to the frame found by libwmf's scan instead.
      if (extX == 0 || extY == 0 || extX > INT16_MAX || extY > INT16_MAX) return false;
      frame->key = PlaceableHeader::kKey;
      frame->left = frame->top = 0;
      frame->right = int16_t(extX);
      frame->bottom = int16_t(extY);
      // At 96 units per inch FromWindows computes extent * 96 / 96, so a window of 400 x 300 units
      // gets bounds of 400 x 300 pixels.
      frame->unitsPerInch = 96;
      return true;
    }
    at += size_t(len);
  }
  return false;
}

// The list has no count: an all-zero entry ends it, and must stay last. It is static because the
// options carry only the bare pointer from data(), which has to stay valid while libwmf uses it.
std::vector<wmfMapping>& PsFontMap() {
  static std::vector<wmfMapping> map = [] {
    static const char* const kPairs[][2] = {
        {"Helvetica", "LiberationSans-Regular.ttf"},    {"Helvetica-Oblique", "LiberationSans-Italic.ttf"},
        {"Helvetica-Bold", "LiberationSans-Bold.ttf"},  {"Helvetica-BoldOblique", "LiberationSans-BoldItalic.ttf"},
        {"Times-Roman", "LiberationSerif-Regular.ttf"}, {"Times-Italic", "LiberationSerif-Italic.ttf"},
        {"Times-Bold", "LiberationSerif-Bold.ttf"},     {"Times-BoldItalic", "LiberationSerif-BoldItalic.ttf"},
        {"Courier", "LiberationMono-Regular.ttf"},      {"Courier-Oblique", "LiberationMono-Italic.ttf"},
        {"Courier-Bold", "LiberationMono-Bold.ttf"},    {"Courier-BoldOblique", "LiberationMono-BoldItalic.ttf"},
    };
    std::vector<wmfMapping> m;
    for (const auto& pair : kPairs) {
      wmfMapping e{};
      // The struct's fields are plain char pointers, but these point at string literals, so
      // nothing may write through them.
      e.name = const_cast<char*>(pair[0]);
      e.mapping = const_cast<char*>(pair[1]);
      m.push_back(e);
    }
    m.push_back(wmfMapping{});
    return m;
  }();
  return map;
}

// The converters and the SVG renderer are opened with the first metafile,
// not with the program: most titles have none.
struct WmfApi {
  // True only when every lookup succeeded, so a caller tests this once instead of each pointer.
  bool ok = false;
  decltype(&::wmf_api_create) api_create = nullptr;
  decltype(&::wmf_api_destroy) api_destroy = nullptr;
  decltype(&::wmf_mem_open) mem_open = nullptr;
  decltype(&::wmf_scan) scan = nullptr;
  decltype(&::wmf_display_size) display_size = nullptr;
  decltype(&::wmf_play) play = nullptr;
  decltype(&::wmf_stream_create) stream_create = nullptr;
  decltype(&::wmf_stream_destroy) stream_destroy = nullptr;
  decltype(&::wmf_free) free = nullptr;
  decltype(&::wmf_svg_function) svg_function = nullptr;
};

const WmfApi& Wmf() {
  static const WmfApi api = [] {
    // Static, so that the library object outlives this lambda; the function pointers copied into
    // the table are used long after it returns.
    static const sys::SharedLibrary lib(VENDULE_WMF_SONAME);
    WmfApi a;
    a.ok = lib.Find("wmf_api_create", &a.api_create) && lib.Find("wmf_api_destroy", &a.api_destroy) &&
           lib.Find("wmf_mem_open", &a.mem_open) && lib.Find("wmf_scan", &a.scan) &&
           lib.Find("wmf_display_size", &a.display_size) && lib.Find("wmf_play", &a.play) &&
           lib.Find("wmf_stream_create", &a.stream_create) && lib.Find("wmf_stream_destroy", &a.stream_destroy) &&
           lib.Find("wmf_free", &a.free) && lib.Find("wmf_svg_function", &a.svg_function);
    return a;
  }();
  return api;
}

// With a single function there is no separate flag: EnhancedToSvg tests the pointer itself.
struct EmfApi {
  decltype(&::emf2svg) convert = nullptr;
};

const EmfApi& Emf() {
  static const EmfApi api = [] {
    static const sys::SharedLibrary lib(VENDULE_EMF2SVG_SONAME);
    EmfApi a;
    lib.Find("emf2svg", &a.convert);
    return a;
  }();
  return api;
}

struct RsvgApi {
  bool ok = false;
  decltype(&::rsvg_handle_new_from_data) new_from_data = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size = nullptr;
  decltype(&::rsvg_handle_render_document) render_document = nullptr;
};

const RsvgApi& Rsvg() {
  static const RsvgApi api = [] {
    static const sys::SharedLibrary lib(VENDULE_RSVG_SONAME);
    RsvgApi a;
    a.ok = lib.Find("rsvg_handle_new_from_data", &a.new_from_data) &&
           lib.Find("rsvg_handle_get_intrinsic_size_in_pixels", &a.intrinsic_size) &&
           lib.Find("rsvg_handle_render_document", &a.render_document);
    return a;
  }();
  return api;
}

// Converts Windows metafile bytes (placeable or not) into SVG. `frame`, when
// given, is the picture's frame in libwmf's device units (points); otherwise
// the frame is what the records draw on and `displaySize` receives its size
// in pixels.
bool WindowsToSvg(std::vector<uint8_t>& bytes, const wmfD_Rect* frame, SIZE* displaySize, std::string* svg) {
  const WmfApi& wmf = Wmf();
  if (!wmf.ok) return false;
  static char fontDir[] = "/usr/share/fonts/truetype/liberation2";
  static char* fontDirs[] = {fontDir, nullptr};
  // This list and the next hold nothing but their end marker, which leaves the PostScript map as
  // the only font table with entries.
  static wmfFontMap noWmfMap[] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
  static wmfMapping noSub[] = {{}};
  wmfAPI_Options options{};
  options.function = wmf.svg_function;
  options.fontdirs = fontDirs;
  options.font.wmf = noWmfMap;
  options.font.sub = noSub;
  options.font.ps = PsFontMap().data();
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* api = nullptr;
  if (wmf.api_create(&api, flags, &options) != wmf_E_None) {
    // A failed create may still leave an object behind, which has to be destroyed too.
    if (api) wmf.api_destroy(api);
    return false;
  }
  bool ok = false;
  wmfD_Rect box{};
  // The order matters: the scan needs the opened bytes, and both the display size and the box for
  // playing come from the scan. The vector must stay alive and unchanged until api_destroy, as
  // libwmf reads from its memory.
  if (wmf.mem_open(api, bytes.data(), long(bytes.size())) == wmf_E_None && wmf.scan(api, 0, &box) == wmf_E_None) {
    if (frame) {
      box = *frame;
    } else if (displaySize) {
      unsigned int w = 0, h = 0;
      wmf.display_size(api, &w, &h, 96.0, 96.0);
      displaySize->cx = LONG(w);
      displaySize->cy = LONG(h);
    }
    // An empty or inverted box leaves ok false, so the caller gets no picture rather than an SVG
    // without area.
    if (box.BR.x > box.TL.x && box.BR.y > box.TL.y) {
      wmf_svg_t* device = WMF_SVG_GetData(api);
      device->bbox = box;
      // Rounded up so that a fraction of a unit is not cut off: a frame 72.5 points wide gives 73.
      device->width = unsigned(std::ceil(box.BR.x - box.TL.x));
      device->height = unsigned(std::ceil(box.BR.y - box.TL.y));
      device->flags |= WMF_SVG_INLINE_IMAGES;  // never write image files
      device->out = wmf.stream_create(api, nullptr);
      if (device->out) {
        const bool played = wmf.play(api, 0, &box) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        // Closing the memory stream is what hands over the text, so it happens even when playing
        // failed; the text is then released below without being used.
        wmf.stream_destroy(api, device->out, &text, &length);
        if (played && text && length > 0) {
          svg->assign(text, length);
          ok = true;
        }
        // The text belongs to libwmf's allocator for this api, so it goes back through wmf_free,
        // and before api_destroy.
        if (text) wmf.free(api, text);
      }
    }
  }
  wmf.api_destroy(api);
  return ok;
}

bool EnhancedToSvg(const std::vector<uint8_t>& bytes, std::string* svg) {
  generatorOptions options{};
  static char noNamespace[] = "";
  options.nameSpace = noNamespace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  size_t length = 0;
  // The converter takes a writable buffer, so it works on a copy and the bytes that Bytes()
  // returns stay as they were.
  std::vector<char> copy(bytes.begin(), bytes.end());
  if (!Emf().convert) return false;
  const int ok = Emf().convert(copy.data(), copy.size(), &out, &length, &options);
  if (ok && out && length > 0) svg->assign(out, length);
  // Freed on failure as well; free accepts a null pointer. The text was already copied into svg.
  std::free(out);
  return ok && !svg->empty();
}

}  // namespace

bool PlaceableHeader::Read(const void* data, size_t size, PlaceableHeader* out) {
  if (!data || size < kSize) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  PlaceableHeader h;
  // Fields are read at their file offsets because the struct is laid out differently: left is at
  // byte 6 of the file, after a 16-bit field that is skipped. On failure out is left untouched.
  h.key = LoadLe32(p);
  if (h.key != kKey) return false;
  h.left = int16_t(LoadLe16(p + 6));
  h.top = int16_t(LoadLe16(p + 8));
  h.right = int16_t(LoadLe16(p + 10));
  h.bottom = int16_t(LoadLe16(p + 12));
  h.unitsPerInch = LoadLe16(p + 14);
  h.reserved = LoadLe32(p + 16);
  *out = h;
  return true;
}

std::shared_ptr<Metafile> Metafile::FromEnhanced(const void* data, size_t size) {
  if (!data || size < kEmfHeaderMin) return nullptr;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint32_t headerSize = LoadLe32(p + 4);
  if (LoadLe32(p) != kEmrHeader || LoadLe32(p + 40) != kEmfSignature || headerSize < kEmfHeaderMin ||
      headerSize % 4 != 0 || headerSize > size)
    return nullptr;
  // The header's byte count limits the records when it is smaller.
  const uint32_t declared = LoadLe32(p + 48);
  // A declared size below the header size or beyond the buffer is ignored, and the real size
  // stands.
  if (declared >= headerSize && declared < size) size = declared;
  const size_t used = CheckEnhancedRecords(p, size, headerSize);
  if (used == 0) return nullptr;
  // The converter reads the description (UTF-16) and the pixel format where
  // the header says, unchecked: both must lie inside the data it gets.
  auto inData = [&](uint64_t offset, uint64_t length) { return offset + length <= used; };
  // The description length counts 16-bit characters: 20 of them at offset 108 take 40 bytes, so
  // used must be at least 148. The 64-bit sums cannot wrap.
  if (!inData(LoadLe32(p + 64), uint64_t(LoadLe32(p + 60)) * 2)) return nullptr;
  // The pixel format fields occupy bytes 88 to 95, so they exist only in a longer header; in an
  // 88-byte one the first record is already there.
  if (headerSize >= 100 && !inData(LoadLe32(p + 92), LoadLe32(p + 88))) return nullptr;
  std::shared_ptr<Metafile> m(new Metafile());
  m->kind_ = Kind::Enhanced;
  m->bytes_.assign(p, p + used);
  m->bounds_ =
      RECT{int32_t(LoadLe32(p + 8)), int32_t(LoadLe32(p + 12)), int32_t(LoadLe32(p + 16)), int32_t(LoadLe32(p + 20))};
  if (!EnhancedToSvg(m->bytes_, &m->svg_)) return nullptr;
  return m;
}

std::shared_ptr<Metafile> Metafile::FromWindows(const void* records, size_t size, const PlaceableHeader* placeable) {
  if (!records || size < 18) return nullptr;
  // The units per inch are a divisor below, for the scale and for the bounds.
  if (placeable && placeable->unitsPerInch == 0) return nullptr;
  std::shared_ptr<Metafile> m(new Metafile());
  m->kind_ = Kind::Windows;
  const auto* in = static_cast<const uint8_t*>(records);
  m->bytes_.assign(in, in + size);
  // Zero is refused along with -1: a file with no record before its end record draws nothing.
  if (CheckWindowsRecords(m->bytes_.data(), size) <= 0) return nullptr;
  const uint8_t* p = m->bytes_.data();
  if (placeable) {
    // libwmf reads the frame from a placeable header of its own in front.
    std::vector<uint8_t> withHeader(PlaceableHeader::kSize);
    uint8_t* h = withHeader.data();
    auto put16 = [&](int at, uint16_t v) {
      h[at] = uint8_t(v);
      h[at + 1] = uint8_t(v >> 8);
    };
    put16(0, uint16_t(PlaceableHeader::kKey));
    put16(2, uint16_t(PlaceableHeader::kKey >> 16));
    put16(4, 0);
    put16(6, uint16_t(placeable->left));
    put16(8, uint16_t(placeable->top));
    put16(10, uint16_t(placeable->right));
    put16(12, uint16_t(placeable->bottom));
    put16(14, placeable->unitsPerInch);
    put16(16, 0);
    put16(18, 0);
    uint16_t check = 0;
    // The checksum is the XOR of the ten 16-bit words before it, so it must come after all the
    // other fields are written.
    for (int i = 0; i < 20; i += 2) check ^= LoadLe16(h + i);
    put16(20, check);
    withHeader.insert(withHeader.end(), p, p + size);
    // Points are 72 to the inch. With 1440 units per inch, a right edge of 2880 becomes 144 points
    // here and, from a left edge of 0, 192 pixels in the bounds.
    const double scale = 72.0 / placeable->unitsPerInch;
    wmfD_Rect frame{};
    frame.TL.x = float(placeable->left * scale);
    frame.TL.y = float(placeable->top * scale);
    frame.BR.x = float(placeable->right * scale);
    frame.BR.y = float(placeable->bottom * scale);
    // A mirrored frame is put in order, because WindowsToSvg refuses a box whose right or bottom
    // edge is not the larger.
    if (frame.BR.x < frame.TL.x) std::swap(frame.BR.x, frame.TL.x);
    if (frame.BR.y < frame.TL.y) std::swap(frame.BR.y, frame.TL.y);
    if (!WindowsToSvg(withHeader, &frame, nullptr, &m->svg_)) return nullptr;
    m->bounds_ = RECT{0, 0, MulDiv(std::abs(placeable->right - placeable->left), 96, placeable->unitsPerInch),
                      MulDiv(std::abs(placeable->bottom - placeable->top), 96, placeable->unitsPerInch)};
  } else {
    // A plain metafile shows the window it sets up, margins and all.
    PlaceableHeader window;
    // Recurses once at most, since the inner call has a placeable header. It copies p while m
    // still owns that memory, and its result replaces m.
    if (PlainWindowFrame(p, size, &window)) return FromWindows(p, size, &window);
    SIZE display{};
    std::vector<uint8_t> copy = m->bytes_;
    if (!WindowsToSvg(copy, nullptr, &display, &m->svg_)) return nullptr;
    m->bounds_ = RECT{0, 0, display.cx, display.cy};
  }
  return m;
}

std::shared_ptr<Bitmap> Metafile::Render(int width, int height) const {
  if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
      uint64_t(width) * uint64_t(height) > kMaxPicturePixels || svg_.empty())
    return nullptr;
  const RsvgApi& rsvg = Rsvg();
  if (!rsvg.ok) return nullptr;
  GError* error = nullptr;
  RsvgHandle* handle = rsvg.new_from_data(reinterpret_cast<const guint8*>(svg_.data()), gsize(svg_.size()), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return nullptr;
  }
  double iw = 0, ih = 0;
  if (!rsvg.intrinsic_size(handle, &iw, &ih) || iw <= 0 || ih <= 0) {
    // Without a usable size of its own the SVG is drawn at scale 1 into a viewport as large as the
    // bitmap.
    iw = width;
    ih = height;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  std::shared_ptr<Bitmap> result;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(surface);
    // Each axis has its own factor, so the picture fills the bitmap even if its proportions
    // change: 300 x 200 into 600 x 200 scales by 2 and 1.
    cairo_scale(cr, width / iw, height / ih);
    const RsvgRectangle viewport{0, 0, iw, ih};
    const bool drawn = rsvg.render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn) {
      // The negative height makes the rows run from the top down, as cairo's do, so row y matches
      // row y in the copy.
      BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      void* bits = nullptr;
      result = Bitmap::CreateDIBSection(header, &bits);
      if (result) {
        const uint8_t* src = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Copied row by row because cairo's stride may be wider than the pixels. Both sides hold
        // premultiplied 32-bit pixels, so no conversion is needed.
        for (int y = 0; y < height; ++y) std::memcpy(result->Row(y), src + ptrdiff_t(y) * stride, size_t(width) * 4);
      }
    }
  }
  // Set only if rendering failed; the surface and the handle are released on every path from here.
  if (error) g_error_free(error);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return result;
}
