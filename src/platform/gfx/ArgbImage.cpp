/*
 * Decodes PNG and JPEG data into 32-bit BGRA images, and crops, draws and saves them. Decode picks
 * a reader by the leading bytes; both readers check the size and the pixel budget before they make
 * pixels, and a refusal's reason goes back in ArgbDecode. Pixels are kept with straight alpha:
 * they are premultiplied for drawing and for cairo's PNG writer, and laid over white for BMP and
 * JPEG. The opaque_ flag lets drawing share the pixels and copy instead of blend, so code that
 * writes pixels must keep it true to them. Errors inside libpng and libjpeg come back by longjmp,
 * which runs no destructors, so what owns memory is declared before the setjmp.
 */
#include "platform/gfx/ArgbImage.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gfx/DC.h"
#include "platform/gfx/JpegScans.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/gfx/PngDataSize.h"
#include "platform/gfx/Raster.h"
#include "platform/sys/FileSystem.h"
#include "platform/text/ByteOrder.h"

namespace {

// The sides are tested before the product: a header can claim nearly 2^32 for each, and w * h is
// worked out only once both are within kMaxSide.
bool SizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= Bitmap::kMaxSide && h <= Bitmap::kMaxSide && uint64_t(w * h) <= kMaxPicturePixels;
}

// Scales each colour by alpha: 0x80FF0000 has alpha 128, red becomes 255 * 128 / 255 = 128, and
// the result is 0x80800000. A clear pixel becomes 0 whatever its colour, so that colour is lost.
uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const uint32_t r = Raster::Div255(((p >> 16) & 0xFF) * a), g = Raster::Div255(((p >> 8) & 0xFF) * a),
                 b = Raster::Div255((p & 0xFF) * a);
  return a << 24 | r << 16 | g << 8 | b;
}

// Divides each colour by alpha, rounding to nearest: in 0x80400000, (64 * 255 + 64) / 128 = 128
// gives 0x80800000. The cap at 255 catches a colour greater than its alpha, which would otherwise
// spill into the next channel. Alpha 0 returns early, before the division.
uint32_t Unpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto ch = [&](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}

// Straight pixel over white, as an opaque colour.
uint32_t OverWhite(uint32_t p) {
  // Black at alpha 128 has na = 127, so each channel is 255 * 127 / 255 = 127 and the result is
  // 0xFF7F7F7F.
  const uint32_t a = p >> 24, na = 255 - a;
  auto ch = [&](uint32_t c) { return Raster::Div255(c * a + 255 * na); };
  return 0xFF000000u | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}

// Bytes of image data the chunks of a PNG file hold, as far as the file goes.
uint64_t PngCompressedBytes(const uint8_t* p, size_t size) {
  uint64_t total = 0;
  // Starts after the 8-byte signature. The caller has checked that size is at least 29, and a step
  // is taken only when the whole chunk fits, so at never passes size and size - at cannot wrap.
  for (size_t at = 8; size - at >= 8;) {
    const uint64_t length = LoadBe32(p + at);
    const uint8_t* type = p + at + 4;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    const uint64_t left = size - at - 8;
    // A chunk cut off by the end of the file counts with the bytes present: a length of 1000 with
    // 300 left adds 300, and the next test then ends the walk.
    if (std::memcmp(type, "IDAT", 4) == 0) total += length < left ? length : left;
    // The 4 are the checksum after the data; together with the 8 bytes of length and type they
    // make the 12 added below.
    if (length + 4 > left) break;
    at += size_t(length) + 12;
  }
  return total;
}

// A read position in memory the reader does not own. at stays at or below size, so size - at is
// the number of bytes left.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void PngReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // png_error does not return, so a short read copies nothing and ends the decode.
  if (length > r->size - r->at) png_error(png, "data end");
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
}

// libpng requires that its error handler never return; this one jumps to the setjmp in DecodePng.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuiet(png_structp, png_const_charp) {}

// The size a picture of w x h is decoded at to fit into fw x fh (keeping
// neither side below 1): its own when it fits or no fit is asked.
void FitSize(int w, int h, int fw, int fh, int* ow, int* oh) {
  *ow = w, *oh = h;
  // Each side is limited on its own, so the proportions are the caller's concern: 800 x 600 with a
  // fit of 400 x 600 gives 400 x 600. A fit of zero or less leaves that side alone.
  if (fw > 0 && fw < w) *ow = fw;
  if (fh > 0 && fh < h) *oh = fh;
}

// cairo hands over the PNG in pieces; closure is the string that collects them in order.
cairo_status_t WriteString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// mgr must stay the first member: the library knows only its address, and JpegFail casts that back
// to the whole struct to find the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Replaces the library's default handler, which would end the process.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}
// Runs as the progress monitor during decoding, so a file with too many scans is given up midway
// by the same jump as an error.
void JpegScanLimit(j_common_ptr info) {
  if (JpegTooManyScans(info)) JpegFail(info);
}

// The memory source's refill runs only once the data are used up.
struct MemorySourceEnd {
  // The refill function that jpeg_mem_src installed, kept so that FillAtDataEnd can call it.
  boolean (*fill)(j_decompress_ptr);
  JpegDataEnd end;
};

// Notes where decoding stood when the data ran out, then lets the library's own refill carry on.
// The row loop in DecodeAny reads the note to tell real rows from made-up ones. client_data must
// point to the MemorySourceEnd before the first refill.
boolean FillAtDataEnd(j_decompress_ptr info) {
  auto* source = static_cast<MemorySourceEnd*>(info->client_data);
  JpegNoteDataEnd(info, &source->end);
  return source->fill(info);
}

}  // namespace

namespace {

std::shared_ptr<Bitmap> MakeDib(int w, int h, bool zero = true) {
  // The negative height puts the top row first in memory. With zero false the contents are
  // undefined until the caller has written every pixel.
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return Bitmap::CreateDIBSection(header, &bits, zero);
}

}  // namespace

// Reduces rows of straight BGRA pixels, in order, to a smaller image: every
// source pixel counts once, in the target pixel its position falls in
// (colours weighted by their alpha).
class RowReducer {
 public:
  // The target must be no larger than the source in either direction, as FitSize ensures, so that
  // each target pixel receives at least one source pixel.
  RowReducer(int sourceWidth, int sourceHeight, int width, int height)
      : sw_(sourceWidth),
        sh_(sourceHeight),
        w_(width),
        h_(height),
        column_(size_t(sourceWidth)),
        sums_(size_t(width) * 4),
        count_(size_t(width)) {
    // Reducing 5 columns to 2 maps them to 0, 0, 0, 1, 1, so count_ becomes 3 and 2. The 64-bit
    // product keeps wide pictures from overflowing.
    for (int x = 0; x < sw_; ++x) column_[size_t(x)] = int(int64_t(x) * w_ / sw_);
    for (int x = 0; x < sw_; ++x) ++count_[size_t(column_[size_t(x)])];
  }

  // Adds source row y; writes target rows through `out(y)` as they complete.
  template <typename Out>
  void Add(int y, const uint8_t* row, Out&& out) {
    // Rows must come once each and in order, from 0 to sh_ - 1: only one target row is summed at a
    // time.
    const int target = int(int64_t(y) * h_ / sh_);
    for (int x = 0; x < sw_; ++x) {
      const uint8_t* s = row + size_t(x) * 4;
      uint64_t* sum = &sums_[size_t(column_[size_t(x)]) * 4];
      const uint32_t a = s[3];
      // Weighting by alpha keeps the hidden colour of clear pixels out of the mean. The sums are
      // 64-bit because one product can reach 65025, and some 66000 of those would overflow 32
      // bits.
      sum[0] += uint32_t(s[0]) * a, sum[1] += uint32_t(s[1]) * a, sum[2] += uint32_t(s[2]) * a, sum[3] += a;
    }
    ++rows_;
    // The target row is complete when the next source row falls in another one, or when there is
    // no next row. With 5 rows reduced to 2, that is after rows 2 and 4.
    const bool last = y + 1 == sh_ || int(int64_t(y + 1) * h_ / sh_) != target;
    if (last) Flush(out(target));
  }

  bool AllOpaque() const { return opaque_; }

 private:
  // Turns the sums into one row of straight pixels and resets them for the next. One opaque red
  // and one clear pixel give a = 255 and n = 2: alpha is (255 + 1) / 2 = 128 and red is (65025 +
  // 127) / 255 = 255, so the red is not darkened.
  void Flush(uint32_t* out) {
    for (int x = 0; x < w_; ++x) {
      uint64_t* sum = &sums_[size_t(x) * 4];
      const uint64_t n = uint64_t(count_[size_t(x)]) * uint64_t(rows_);
      const uint64_t a = sum[3];
      uint32_t p = 0;
      // With no alpha at all the pixel stays 0, which also avoids dividing by zero in ch.
      if (a > 0) {
        auto ch = [&](uint64_t c) { return uint32_t((c + a / 2) / a); };
        p = uint32_t((a + n / 2) / n) << 24 | ch(sum[2]) << 16 | ch(sum[1]) << 8 | ch(sum[0]);
      }
      opaque_ = opaque_ && p >= 0xFF000000u;
      out[x] = p;
      sum[0] = sum[1] = sum[2] = sum[3] = 0;
    }
    rows_ = 0;
  }

  int sw_, sh_, w_, h_;
  // The target column of each source column.
  std::vector<int> column_;
  // Four running sums for each target column: blue, green and red times alpha, then alpha itself.
  std::vector<uint64_t> sums_;
  // How many source columns fall in each target column.
  std::vector<int> count_;
  // Source rows added since the last flush.
  int rows_ = 0;
  bool opaque_ = true;
};

// What a PNG read makes, kept by the frame that catches libpng's errors; the
// reading is a function of its own, so that nothing of that frame changes
// between the jump's setting and the jump.
struct PngPixels {
  // image is the result; whole is the full-size picture, made when the file is interlaced or is
  // not reduced.
  std::shared_ptr<ArgbImage> image, whole;
  std::vector<uint8_t> row;
  std::vector<png_bytep> rows;
  std::unique_ptr<RowReducer> reducer;
  [[gnu::noinline]] void Read(png_structp png, png_infop info, uint32_t w, uint32_t h, const ArgbDecode* how);
};

std::shared_ptr<ArgbImage> ArgbImage::DecodePng(const uint8_t* p, size_t size, ArgbDecode* how) {
  // The header's size is checked before the decoder allocates for it.
  if (size < 29) return nullptr;
  // These offsets follow from the 8-byte signature and the 8 bytes of length and type before the
  // header chunk's data: width at 16, height at 20, bit depth at 24, colour type at 25 and
  // interlacing at 28. The last one is why 29 bytes are needed.
  const uint32_t w = LoadBe32(p + 16), h = LoadBe32(p + 20);
  if (!SizeAllowed(w, h)) {
    how->refusal = ArgbDecode::Refusal::TooLarge;
    return nullptr;
  }
  // Data that cannot fill the picture refuse it before its pixels are made.
  if (!PngDataCanFill(PngCompressedBytes(p, size), PngRawBytes(w, h, p[24], p[25], p[28] != 0))) return nullptr;
  // The last check before decoding, because it takes the pixels from the budget; a file refused
  // above costs nothing.
  if (!Admit(w, h, how)) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  // Kept outside the jump's reach: released when a later step fails.
  MemoryReader reader{p, size, 0};
  PngPixels state;
  // Any later libpng error arrives here as a second return from setjmp. The read struct is
  // released by hand, while state and its images are freed by their destructors on return.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return nullptr;
  }
  png_set_read_fn(png, &reader, PngReadBytes);
  state.Read(png, info, w, h, how);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(state.image);
}

// Sets up the conversions, then decodes by one of two routes: row by row into the reduced image,
// or whole and reduced afterwards if asked. Each png_error leaves straight for DecodePng, so
// buffers live in the struct and not in this frame.
void PngPixels::Read(png_structp png, png_infop info, uint32_t w, uint32_t h, const ArgbDecode* how) {
  PngPixels& state = *this;
  png_read_info(png, info);
  const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  // The limits and the budget were applied to the size read by hand, so libpng must agree with it.
  if (int64_t(png_get_image_width(png, info)) != w || int64_t(png_get_image_height(png, info)) != h)
    png_error(png, "size");
  // Every kind becomes straight 8-bit BGRA.
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Must be requested before the filler, which adds alpha 255 only to pixels that still have no
  // alpha channel.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  // Gives 1 for a plain picture and 7 for an interlaced one, whose rows are not final until the
  // last pass and so cannot go to the reducer as they arrive.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rows are written into buffers of exactly w * 4 bytes; any other length would overrun them or
  // leave them part filled.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "format");
  int ow = 0, oh = 0;
  FitSize(int(w), int(h), how->fitWidth, how->fitHeight, &ow, &oh);
  const bool reduce = ow != int(w) || oh != int(h);
  if (reduce && passes == 1) {
    // Row by row: only the smaller image is made.
    image = ArgbImage::Make(ow, oh, false);  // every row is written
    if (!image) png_error(png, "memory");
    // Kept in the struct because an error in png_read_row jumps over this frame, and a local's
    // destructor would not run.
    state.reducer = std::make_unique<RowReducer>(int(w), int(h), ow, oh);
    state.row.resize(size_t(w) * 4);
    for (int y = 0; y < int(h); ++y) {
      png_read_row(png, state.row.data(), nullptr);
      state.reducer->Add(y, state.row.data(), [&](int t) { return image->Row(t); });
    }
    image->opaque_ = state.reducer->AllOpaque();
  } else {
    whole = ArgbImage::Make(int(w), int(h), false);  // every row is written
    if (!whole) png_error(png, "memory");
    state.rows.resize(h);
    // libpng decodes straight into the image's rows through these pointers.
    for (uint32_t y = 0; y < h; ++y) state.rows[y] = reinterpret_cast<png_bytep>(whole->Row(int(y)));
    png_read_image(png, state.rows.data());
    // The AND of all pixels keeps FF in its top byte only if every alpha is 255; a single alpha of
    // 128 brings it below 0xFF000000, and the scan stops after that row.
    uint32_t all = 0xFF000000u;
    for (uint32_t y = 0; y < h && all >= 0xFF000000u; ++y) {
      const uint32_t* r = whole->Row(int(y));
      for (uint32_t x = 0; x < w; ++x) all &= r[x];
    }
    whole->opaque_ = all >= 0xFF000000u;
    if (reduce) {
      // An interlaced picture comes whole first.
      image = ArgbImage::Make(ow, oh, false);
      if (!image) png_error(png, "memory");
      RowReducer r(int(w), int(h), ow, oh);
      for (int y = 0; y < int(h); ++y)
        r.Add(y, reinterpret_cast<const uint8_t*>(whole->Row(y)), [&](int t) { return image->Row(t); });
      image->opaque_ = r.AllOpaque();
    } else {
      image = std::move(whole);
    }
  }
  // Reads the chunks after the pixels; an error raised here still discards the finished picture.
  png_read_end(png, nullptr);
}

ArgbImage::ArgbImage(int width, int height, bool clear)
    : width_(width), height_(height), pixels_(MakeDib(width, height, clear)) {}

std::shared_ptr<ArgbImage> ArgbImage::Create(int width, int height) { return Make(width, height, true); }

// Answers null both for a size out of range and for a bitmap that could not be made, so an image
// handed out has pixels. With clear false the caller must write every row.
std::shared_ptr<ArgbImage> ArgbImage::Make(int width, int height, bool clear) {
  if (!SizeAllowed(width, height)) return nullptr;
  std::shared_ptr<ArgbImage> image(new ArgbImage(width, height, clear));
  return image->pixels_ ? image : nullptr;
}

std::shared_ptr<ArgbImage> ArgbImage::LoadFile(const std::string& path, ArgbDecode* how) {
  // Read whole in one piece; a file that grows meanwhile is read to its end.
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes)) {
    // Set here because Decode, which otherwise fills in the reason, is not reached.
    if (how) how->refusal = ArgbDecode::Refusal::Unreadable;
    return nullptr;
  }
  return Decode(bytes.data(), bytes.size(), how);
}

// Gives the readers a how that is never null and a refusal that starts at None, which the JPEG
// branch tests. A failure that named no reason becomes Unreadable.
std::shared_ptr<ArgbImage> ArgbImage::Decode(const void* data, size_t size, ArgbDecode* how) {
  ArgbDecode plain;
  if (!how) how = &plain;
  how->refusal = ArgbDecode::Refusal::None;
  std::shared_ptr<ArgbImage> image = DecodeAny(data, size, how);
  if (!image && how->refusal == ArgbDecode::Refusal::None) how->refusal = ArgbDecode::Refusal::Unreadable;
  return image;
}

// Whether a picture of w x h may be decoded: within the size limit and what
// is left of the budget, which it then takes.
bool ArgbImage::Admit(int64_t w, int64_t h, ArgbDecode* how) {
  if (!SizeAllowed(w, h)) {
    how->refusal = ArgbDecode::Refusal::TooLarge;
    return false;
  }
  // Comparing before subtracting keeps the unsigned budget from wrapping. With 1000000 pixels
  // left, two pictures of 800 x 600 leave 520000 and then 40000, and a third is refused. A null
  // budget sets no limit.
  if (how->pixelBudget) {
    if (uint64_t(w * h) > *how->pixelBudget) {
      how->refusal = ArgbDecode::Refusal::OverBudget;
      return false;
    }
    *how->pixelBudget -= uint64_t(w * h);
  }
  return true;
}

std::shared_ptr<ArgbImage> ArgbImage::DecodeAny(const void* data, size_t size, ArgbDecode* how) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return nullptr;
  if (size >= 8 && std::memcmp(p, kPng, 8) == 0) return DecodePng(p, size, how);
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
    // Zeroed so that the destroy after an early error finds nothing allocated.
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegScanLimit;
    // Kept outside the jump's reach: the image is released when a later
    // step fails.
    std::shared_ptr<ArgbImage> image;
    std::vector<uint8_t> row;
    MemorySourceEnd source{};
    // Set before the decompressor is created, since creating it can already raise an error.
    if (setjmp(err.jump)) {
      jpeg_destroy_decompress(&info);
      return nullptr;
    }
    jpeg_create_decompress(&info);
    // Attached after the creation, which clears this field.
    info.progress = &progress;
    jpeg_mem_src(&info, const_cast<unsigned char*>(p), static_cast<unsigned long>(size));
    // Must follow jpeg_mem_src, which installs the refill that is saved and replaced here.
    source.fill = info.src->fill_input_buffer;
    info.src->fill_input_buffer = FillAtDataEnd;
    info.client_data = &source;
    const bool header = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (header && !SizeAllowed(info.image_width, info.image_height)) how->refusal = ArgbDecode::Refusal::TooLarge;
    // The tests run from left to right and Admit comes last, so a file without scan data takes
    // nothing from the budget.
    if (!header || how->refusal != ArgbDecode::Refusal::None ||
        !JpegScanHasData(info.src->next_input_byte, info.src->bytes_in_buffer) ||
        !Admit(info.image_width, info.image_height, how)) {
      jpeg_destroy_decompress(&info);
      return nullptr;
    }
    // libjpeg turns YCCK into CMYK but neither into RGB, so these files go through a row buffer
    // and are converted below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Colour and grey files are decoded straight into the image's rows, in
    // its byte order with opaque alpha.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    image = Make(int(info.output_width), int(info.output_height), false);  // rows written as decoded
    if (!image) {
      jpeg_destroy_decompress(&info);
      return nullptr;
    }
    image->opaque_ = true;
    if (cmyk) row.resize(size_t(info.output_width) * size_t(info.output_components));
    // Files with the Adobe marker are taken to store ink inverted, with 255 meaning none, which is
    // the form the conversion needs.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
      const int y = int(info.output_scanline);
      uint32_t* out = image->Row(y);
      JSAMPROW rows[1] = {cmyk ? row.data() : reinterpret_cast<JSAMPROW>(out)};
      // Rows past the end of the data are not made.
      if (info.output_scanline >= JpegRowsWithData(&info, source.end) || jpeg_read_scanlines(&info, rows, 1) != 1) {
        // The rows left are clear.
        for (int left = y; left < image->height_; ++left) std::memset(image->Row(left), 0, size_t(image->width_) * 4);
        image->opaque_ = false;
        break;
      }
      if (!cmyk) continue;
      for (int x = 0; x < image->width_; ++x) {
        const uint8_t* s = row.data() + size_t(x) * size_t(info.output_components);
        uint32_t c = s[0], m = s[1], yy = s[2], k = s[3];
        // From here on 255 means no ink, so a product of two values is a brightness. Without the
        // marker, c = m = yy = 0 and k = 127 become 255 and 128, which gives the grey 0xFF808080.
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        out[x] = 0xFF000000u | Raster::Div255(c * k) << 16 | Raster::Div255(m * k) << 8 | Raster::Div255(yy * k);
      }
    }
    // Finishing with rows unread is an error in libjpeg and would jump away with the partial
    // picture, so a cut-off file goes straight to the destroy.
    if (info.output_scanline == info.output_height) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
  }
  return nullptr;
}

std::shared_ptr<ArgbImage> ArgbImage::FromBitmap(const Bitmap& bitmap, bool premultiplied) {
  std::shared_ptr<ArgbImage> image = Create(bitmap.Width(), bitmap.Height());
  if (!image) return nullptr;
  for (int y = 0; y < image->height_; ++y) {
    const uint32_t* in = bitmap.Row(y);
    uint32_t* out = image->Row(y);
    // Without premultiplied the top byte of the source is ignored and replaced by 255.
    for (int x = 0; x < image->width_; ++x) out[x] = premultiplied ? Unpremultiply(in[x]) : (in[x] | 0xFF000000u);
  }
  // Premultiplied input is marked as not opaque without looking at its alphas; that costs a slower
  // draw but never a wrong one.
  image->opaque_ = !premultiplied;
  return image;
}

// Copies the part of area that lies inside the image, so the result can be smaller than asked;
// with no overlap it is null.
std::shared_ptr<ArgbImage> ArgbImage::Clone(const RECT& area) const {
  RECT r{};
  if (!IntersectRect(&r, area, RECT{0, 0, width_, height_})) return nullptr;
  std::shared_ptr<ArgbImage> copy = Create(r.right - r.left, r.bottom - r.top);
  if (!copy) return nullptr;
  for (int y = 0; y < copy->height_; ++y) std::memcpy(copy->Row(y), Row(r.top + y) + r.left, size_t(copy->width_) * 4);
  // Part of an opaque image is opaque; part of any other keeps the cautious false.
  copy->opaque_ = opaque_;
  return copy;
}

// Gives the source area at the asked size, premultiplied. For an opaque image taken whole at its
// own size the answer is the image's own bitmap, not a copy, so callers must not write to it.
std::shared_ptr<Bitmap> ArgbImage::RenderPremultiplied(const RECT& source, int width, int height, bool* opaque) const {
  // Worked out in 64 bits, because the difference of two extreme 32-bit edges overflows an int.
  const int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
  if (opaque) *opaque = false;
  if (!SizeAllowed(width, height) || !SizeAllowed(sw, sh)) return nullptr;
  const bool whole = source == RECT{0, 0, width_, height_};
  // An opaque image is its own premultiplied form.
  std::shared_ptr<Bitmap> part = opaque_ && whole ? pixels_ : nullptr;
  if (part) {
    if (opaque) *opaque = true;
    if (sw == width && sh == height) return part;
  } else {
    part = MakeDib(int(sw), int(sh));
    if (!part) return nullptr;
    // Done before the stretch, so that the colour of clear pixels does not bleed into their
    // neighbours when they are averaged.
    Premultiplied(source, *part, opaque);
    if (sw == width && sh == height) return part;
  }
  std::shared_ptr<Bitmap> scaled = MakeDib(width, height, false);  // the stretch covers it
  if (!scaled) return nullptr;
  std::unique_ptr<DC> from = DC::CreateMemory(), to = DC::CreateMemory();
  from->SelectBitmap(part);
  to->SelectBitmap(scaled);
  to->SetStretchBltMode(HALFTONE);
  if (!to->StretchBlt(0, 0, width, height, from.get(), 0, 0, int(sw), int(sh), SRCCOPY)) return nullptr;
  return scaled;
}

// Fills part, which must be zeroed and as large as source, and reports whether every pixel of it
// is opaque. Any column or row outside the image makes that false.
void ArgbImage::Premultiplied(const RECT& source, Bitmap& part, bool* opaque) const {
  const int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
  // The columns of the source that lie inside the image; the rest stay clear
  // (the DIB section starts zeroed).
  const int64_t x0 = std::max<int64_t>(0, -int64_t(source.left)),
                x1 = std::min<int64_t>(sw, int64_t(width_) - source.left);
  bool allOpaque = x0 == 0 && x1 == sw;
  for (int y = 0; y < int(sh); ++y) {
    const int64_t iy = source.top + y;
    if (iy < 0 || iy >= height_ || x0 >= x1) {
      allOpaque = false;
      continue;
    }
    const uint32_t* in = Row(int(iy));
    uint32_t* out = part.Row(y);
    uint32_t all = 0xFF000000u;
    for (int64_t x = x0; x < x1; ++x) {
      const uint32_t p = in[source.left + x];
      all &= p;
      // The comparison tests for alpha 255 and saves the call for opaque pixels.
      out[x] = p >= 0xFF000000u ? p : Premultiply(p);
    }
    allOpaque = allOpaque && all >= 0xFF000000u;
  }
  if (opaque) *opaque = allOpaque;
}

// The size of dest sets the scale. Each call renders afresh and keeps nothing.
bool ArgbImage::Draw(DC& dc, const RECT& dest, const RECT& source) const {
  bool opaque = false;
  std::shared_ptr<Bitmap> rendered =
      RenderPremultiplied(source, dest.right - dest.left, dest.bottom - dest.top, &opaque);
  if (!rendered) return false;
  return CachedBitmap(rendered, opaque).Draw(dc, dest.left, dest.top);
}

bool ArgbImage::Save(const std::string& path, std::string_view mime, int quality) const {
  if (mime == "image/png") {
    // Encoded before the file is opened, so a failed encoding leaves an existing file as it was.
    const std::string bytes = EncodePng();
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing brings write errors to light before the answer; a file that did not open gives
    // false here too.
    return bool(out.flush());
  }
  if (mime == "image/bmp") {
    const size_t rowBytes = Bitmap::DibRowBytes(width_, 24);
    const size_t imageSize = rowBytes * size_t(height_);
    BITMAPFILEHEADER file{0x4D42, DWORD(14 + 40 + imageSize), 0, 0, 14 + 40};
    // A positive height means the bottom row comes first in the file.
    BITMAPINFOHEADER header{40, width_, height_, 1, 24, BI_RGB, DWORD(imageSize), 0, 0, 0, 0};
    std::vector<uint8_t> rows(imageSize, 0);
    for (int y = 0; y < height_; ++y) {
      // Turns the rows over to match: with height 3, row 0 goes to place 2. Padding at the row
      // ends keeps the zeros from the vector.
      uint8_t* o = rows.data() + size_t(height_ - 1 - y) * rowBytes;
      const uint32_t* in = Row(y);
      for (int x = 0; x < width_; ++x) {
        const uint32_t p = OverWhite(in[x]);
        o[3 * x] = uint8_t(p), o[3 * x + 1] = uint8_t(p >> 8), o[3 * x + 2] = uint8_t(p >> 16);
      }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
    return bool(out.flush());
  }
  if (mime == "image/jpeg") {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // Declared before the setjmp, so that an error's return still frees it.
    std::vector<uint8_t> row(size_t(width_) * 3);
    if (setjmp(err.jump)) {
      jpeg_destroy_compress(&info);
      std::fclose(f);
      return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(width_);
    info.image_height = JDIMENSION(height_);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Zero or a negative quality means 75, and values above 100 count as 100.
    jpeg_set_quality(&info, quality > 0 ? std::min(quality, 100) : 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height_; ++y) {
      const uint32_t* in = Row(y);
      for (int x = 0; x < width_; ++x) {
        const uint32_t p = OverWhite(in[x]);
        // Red first, as JCS_RGB asks; the BMP rows above have blue first.
        row[3 * size_t(x)] = uint8_t(p >> 16), row[3 * size_t(x) + 1] = uint8_t(p >> 8),
                row[3 * size_t(x) + 2] = uint8_t(p);
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The last buffered bytes are written on closing, so a full disk may show only here.
    return std::fclose(f) == 0;
  }
  return false;
}

// Copies the pixels to a cairo surface, whose ARGB32 format is premultiplied, and lets cairo write
// the PNG. Answers an empty string on failure. Fully clear pixels lose their colour on the way.
std::string ArgbImage::EncodePng() const {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  std::string bytes;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // cairo needs the flush before its pixels are touched directly and the mark_dirty after.
    cairo_surface_flush(s);
    uint8_t* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height_; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * stride);
      const uint32_t* in = Row(y);
      for (int x = 0; x < width_; ++x) out[x] = Premultiply(in[x]);
    }
    cairo_surface_mark_dirty(s);
    // A failure midway may have left some bytes, which are dropped so that an empty string marks
    // it.
    if (cairo_surface_write_to_png_stream(s, WriteString, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
  }
  cairo_surface_destroy(s);
  return bytes;
}

// Keeps the bitmap selected in a memory DC of its own, so repeated draws need no setup. opaque
// must be true only if every alpha is 255, because Draw then ignores alpha.
CachedBitmap::CachedBitmap(std::shared_ptr<Bitmap> bitmap, bool opaque)
    : bitmap_(std::move(bitmap)), dc_(DC::CreateMemory()), opaque_(opaque) {
  if (bitmap_) dc_->SelectBitmap(bitmap_);
}

bool CachedBitmap::Draw(DC& dc, int x, int y) const {
  if (!bitmap_) return false;
  const int w = bitmap_->Width(), h = bitmap_->Height();
  if (opaque_) return dc.BitBlt(x, y, w, h, dc_.get(), 0, 0, SRCCOPY);
  // AC_SRC_ALPHA expects premultiplied colours, as RenderPremultiplied gives them; the constant
  // 255 adds no further fading.
  return dc.AlphaBlend(x, y, w, h, dc_.get(), 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}
