// The JPEG module: glue between the decode pipeline and the system's libjpeg
// (data source over the stream, colour space, scale and quantisation, rows
// into the DIB, palette, progress, error recovery) and the JPEG writer.
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "media/imagelib/ImageFormat.h"
#include "platform/gfx/JpegScans.h"
#include "platform/sys/FilePath.h"
#include "platform/text/WString.h"

namespace {

constexpr char16_t kMessageCaption[] = u"JPEG Library Error";

// The 15 colours used on 4-bit screens.
constexpr uint8_t kFixedColors[15][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0}, {0, 0, 128},
                                         {128, 0, 128}, {0, 128, 128}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                         {255, 255, 0}, {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};

// pub has to stay the first member: libjpeg knows just the jpeg_error_mgr, and ErrorExit casts
// that pointer back to reach recovery.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf recovery;
};

void ShowMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  ImageShowMessage(kMessageCaption, WString::FromUtf8(text).str());
}

// libjpeg does not expect error_exit to return, so control jumps to the setjmp of the entry point
// now running. The jump runs no destructors, so whatever needs freeing must be reachable from that
// recovery branch.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  ShowMessage(cinfo);
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

void InstallErrors(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.output_message = ShowMessage;
}

// Data source over the decode's stream; the data are handed over in place.
// Once they are used up, EOI markers follow for ever.
struct StreamSource {
  jpeg_source_mgr pub;
  ImageStream* stream;
  JpegDataEnd* end;
};

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

void InitSource(j_decompress_ptr) {}

// The first call hands over all the bytes left and moves the stream to its end, so a second call
// means that libjpeg has used them up. Answering TRUE each time means the decoder is never
// suspended for want of input.
boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  if (src->stream->Left()) {
    src->pub.next_input_byte = src->stream->Current();
    src->pub.bytes_in_buffer = src->stream->Left();
    src->stream->Advance(src->stream->Left());
  } else {
    // Records the end of the data in the JpegDataEnd that JpegReadData later passes to
    // JpegRowsWithData; this is what lets it stop before rows that have no data.
    JpegNoteDataEnd(cinfo, src->end);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
  }
  return TRUE;
}

// A skip may run past the data: 100 bytes with 30 left leaves 70, which are then taken from the
// two-byte end markers, 2 at a time, until the count is used up.
void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  size_t n = size_t(count);
  auto* src = &cinfo->src[0];
  while (n > src->bytes_in_buffer) {
    n -= src->bytes_in_buffer;
    FillInput(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

void JpegMemorySource(j_decompress_ptr cinfo, ImageStream* stream, JpegDataEnd* end) {
  // The permanent pool belongs to cinfo, so the source survives jpeg_abort_decompress and goes
  // with jpeg_destroy_decompress.
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  // An empty buffer makes libjpeg call FillInput at its first read.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->stream = stream;
  src->end = end;
}

// Lives from the header to the finish call, owned by ImageInfo::module. cinfo keeps pointers to
// err, progress and dataEnd inside this object, so it must not be copied or moved. info and
// palette belong to the caller and have to outlive the decode.
struct JpegState : ImageModuleState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  bool created = false;
  bool quantized = false;
  JpegDataEnd dataEnd;
  int linesPerRead = 1;
  size_t stride = 0;    // bytes of one output row: components x width, rounded up to 4
  size_t rowBytes = 0;  // of them, the bytes libjpeg writes
  ImageInfo* info = nullptr;
  uint8_t (*palette)[3] = nullptr;

  void Destroy() {
    if (created) jpeg_destroy_decompress(&cinfo);
    created = false;
  }
  ~JpegState() override { Destroy(); }
};

// The first pass is left out of the percentage. With 3 passes of 100 units, 2 completed and 50
// units into the next, the divisor is 200 and the result (100 + 50) * 100 / 200 = 75. A single
// pass gives a divisor of 0 and reports 100.
void Progress(j_common_ptr cinfo) {
  auto* state = static_cast<JpegState*>(cinfo->client_data);
  // A file past the scan limit is refused like one that cannot be read.
  if (JpegTooManyScans(cinfo)) longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
  const jpeg_progress_mgr* p = cinfo->progress;
  if (p->completed_passes < 1) return;
  const long divisor = long(p->total_passes - 1) * p->pass_limit;
  long percent = 100;
  if (divisor) percent = (long(p->completed_passes - 1) * p->pass_limit + p->pass_counter) * 100 / divisor;
  state->info->Percent = int(percent > 100 ? 100 : percent);
}

ImageStatus JpegDescribe(ImageFormatInfo* info) {
  info->shortName = "JPEG";
  info->longName = "JFIF JPEG Images";
  info->extensions = "JPG JPEG";
  info->signature1 = 0xD8FF;
  info->signature2 = 0;
  return ImageOk;
}

ImageStatus JpegReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t flags) {
  // Held by a local until the very end, so each early return below also releases the decoder; only
  // the move into info->module keeps it.
  auto owned = std::make_unique<JpegState>();
  JpegState* s = owned.get();
  s->info = info;
  jpeg_decompress_struct* cinfo = &s->cinfo;
  InstallErrors(&s->err);
  cinfo->err = &s->err.pub;
  cinfo->client_data = s;
  if (setjmp(s->err.recovery)) return ImageErrJpegEmpty;  // the state's destructor frees libjpeg's
  jpeg_create_decompress(cinfo);
  s->created = true;
  // Set after jpeg_create_decompress, which clears the structure except for err and client_data.
  s->progress.progress_monitor = Progress;
  cinfo->progress = &s->progress;
  JpegMemorySource(cinfo, stream, &s->dataEnd);
  jpeg_read_header(cinfo, TRUE);
  if (!ImageSizeOk(cinfo->image_width, cinfo->image_height)) return ImageErrBitmapSize;
  // The source holds all the data that follow the scan's header.
  if (!JpegScanHasData(cinfo->src->next_input_byte, cinfo->src->bytes_in_buffer)) return ImageErrJpegEmpty;

  const int depth = info->ScreenDepth;
  bool rgb = false;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      // 256 grey levels are their own palette: only a screen of fewer
      // colours quantises them.
      cinfo->out_color_space = JCS_GRAYSCALE;
      cinfo->quantize_colors = depth <= 8 ? TRUE : FALSE;
      break;
    case JCS_RGB:
    case JCS_YCbCr:
      rgb = true;
      cinfo->quantize_colors = depth <= 8 ? TRUE : FALSE;
      // Unquantised rows come out in DIB order (blue, green, red).
      cinfo->out_color_space = cinfo->quantize_colors ? JCS_RGB : JCS_EXT_BGR;
      break;
    // CMYK and YCCK pictures end here.
    default:
      return ImageErrNotSupported;
  }
  int colors = 256;
  if (depth == 4) {
    colors = 15;
    cinfo->quantize_colors = TRUE;
    cinfo->out_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
    // Colour pictures get the fixed map. Grey ones get none, so libjpeg chooses up to 15 levels
    // itself.
    if (rgb) {
      JSAMPARRAY map = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 15, 3);
      for (int i = 0; i < 15; ++i)
        for (int c = 0; c < 3; ++c) map[c][i] = kFixedColors[i][c];
      cinfo->colormap = map;
      cinfo->actual_number_of_colors = 15;
    }
  } else if (depth == 8) {
    colors = 240;
  }
  cinfo->desired_number_of_colors = colors;

  if (flags & ImageFlagJpegHalf) {
    cinfo->scale_denom = 2;
  } else if (flags & ImageFlagJpegQuarter) {
    cinfo->scale_denom = 4;
  } else if (flags & ImageFlagJpegEighth) {
    cinfo->scale_denom = 8;
  } else if (flags & ImageFlagJpegAutoScale) {
    const JDIMENSION w = cinfo->image_width, h = cinfo->image_height;
    if (w <= 200 && h <= 150) cinfo->scale_denom = 2;
    else if (w <= 400 && h <= 300) cinfo->scale_denom = 4;
    else if (w <= 800 && h <= 600) cinfo->scale_denom = 8;
  }
  cinfo->scale_num = 1;

  int callerCount = 0;
  const int32_t* caller = ImageCallerPalette(&callerCount);
  // The fixed 4-bit map takes precedence over the caller's palette, and grey pictures ignore it.
  if ((flags & ImageFlagJpegPalette) && !cinfo->colormap && caller && callerCount > 0 && rgb) {
    JSAMPARRAY map = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 256, 3);
    int n = 0;
    for (int i = 0; i < callerCount && n < 256; ++i) {
      const JSAMPLE r = JSAMPLE(caller[3 * i]), g = JSAMPLE(caller[3 * i + 1]), b = JSAMPLE(caller[3 * i + 2]);
      bool known = false;
      // Repeated colours are dropped, so an index in this map need not match the caller's.
      // BuildPalette later copies this map out, which keeps rows and palette in step.
      for (int k = 0; k < n && !known; ++k) known = map[0][k] == r && map[1][k] == g && map[2][k] == b;
      if (known) continue;
      map[0][n] = r, map[1][n] = g, map[2][n] = b;
      ++n;
    }
    cinfo->colormap = map;
    cinfo->actual_number_of_colors = n;
  }

  // Needs the scale set above, and gives the output height used below. A step covers about a
  // hundredth of the picture: 100 rows give 1 row, 101 give 2, 1050 give 11.
  jpeg_calc_output_dimensions(cinfo);
  s->linesPerRead = int((cinfo->output_height + 99) / 100);
  if (s->linesPerRead < 1) s->linesPerRead = 1;
  s->quantized = cinfo->quantize_colors;
  // Colour space, scale, quantisation and colour map must all be settled before this call. For a
  // file of several scans it reads the whole input, so Progress does most of its work here.
  jpeg_start_decompress(cinfo);
  // One scan decoded in one pass: no scan can follow (libjpeg refuses it)
  // and no pass is left to report, so the monitor is not needed per row.
  if (!jpeg_has_multiple_scans(cinfo) && s->progress.total_passes <= 1) cinfo->progress = nullptr;
  const size_t components = s->quantized ? 1 : size_t(cinfo->output_components);
  s->rowBytes = components * cinfo->output_width;
  // A colour row 101 pixels wide has 303 bytes and a stride of 304; JpegReadData clears the one
  // byte of padding.
  s->stride = (s->rowBytes + 3) & ~size_t(3);
  info->Width = int(cinfo->output_width);
  info->Height = int(cinfo->output_height);
  // Grey rows are 8 bits from the start (they end with a grey ramp).
  info->BitsPerPixel = colors == 256 && rgb ? 24 : 8;
  info->FillsRows = true;
  info->module = std::move(owned);
  return ImageOk;
}

// Only keeps the pointer. The entries are written by BuildPalette after the last row, so they are
// not valid before then.
ImageStatus JpegReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  static_cast<JpegState*>(info->module.get())->palette = palette;
  return ImageOk;
}

void BuildPalette(JpegState* s) {
  jpeg_decompress_struct* cinfo = &s->cinfo;
  s->info->BitsPerPixel = 8;
  if (!cinfo->quantize_colors || !cinfo->colormap) {
    static const auto kGreyRamp = [] {
      std::array<uint8_t, 768> ramp{};
      for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i / 3);
      return ramp;
    }();
    std::memcpy(s->palette, kGreyRamp.data(), kGreyRamp.size());
    return;
  }
  const int n = cinfo->actual_number_of_colors;
  // A grey map has a single component row, which serves for red, green and blue alike. Entries
  // from n up become black.
  const bool grey = cinfo->out_color_components == 1;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) s->palette[i][c] = i < n ? cinfo->colormap[grey ? 0 : c][i] : 0;
  }
}

// The rows were not cleared before the decode: clears those from picture row
// `first` down, which the decode does not make.
void ClearRowsFrom(ImageDecodeContext* context, const JpegState* s, JDIMENSION first) {
  // Rows lie bottom-up, so the missing lower part of the picture is at the start of Bits: height
  // 100 and first 60 clear the first 40 strides.
  const size_t height = size_t(context->Info.Height);
  if (first < height) std::memset(context->Bits, 0, (height - first) * s->stride);
}

ImageStatus JpegReadData(ImageDecodeContext* context, int finish) {
  auto* s = static_cast<JpegState*>(context->Info.module.get());
  if (finish) {
    context->Info.module.reset();
    return ImageDone;
  }
  if (!s || !s->created) return ImageDone;
  jpeg_decompress_struct* cinfo = &s->cinfo;
  // Has to be set again in each call, because the jump target from JpegReadHeader died when that
  // function returned.
  if (setjmp(s->err.recovery)) {
    // The rows of the call that failed are cleared with the rest.
    ClearRowsFrom(context, s, cinfo->output_scanline);
    // Clears created, so a further call answers ImageDone at once. The rows already decoded are
    // kept and the failure is not passed on as an error.
    s->Destroy();
    return ImageDone;
  }
  const int height = context->Info.Height;
  const size_t stride = s->stride, padding = s->stride - s->rowBytes;
  JSAMPROW rows[128];
  // Rows past the end of the data are not made: they end cleared (0).
  JDIMENSION last = JpegRowsWithData(cinfo, s->dataEnd);
  // A step makes linesPerRead rows; libjpeg hands them over a few a call.
  const JDIMENSION want = JDIMENSION(s->linesPerRead < 128 ? s->linesPerRead : 128);
  for (int step = 0; step < context->RowsPerStep && cinfo->output_scanline < last; ++step) {
    const JDIMENSION first = cinfo->output_scanline;
    JDIMENSION end = last - first < want ? last : first + want;
    // Picture row 0 goes to the last row of Bits: with height 100 it starts at 99 * stride.
    for (JDIMENSION y = first; y < end; ++y) rows[y - first] = context->Bits + size_t(height - 1 - int(y)) * stride;
    while (cinfo->output_scanline < end) {
      JSAMPROW* at = rows + (cinfo->output_scanline - first);
      const JDIMENSION made = jpeg_read_scanlines(cinfo, at, end - cinfo->output_scanline);
      // Without this a call that makes no rows would loop for ever.
      if (made == 0) break;
      if (padding)
        for (JDIMENSION k = 0; k < made; ++k) std::memset(at[k] + s->rowBytes, 0, padding);
      // The read may just have run out of data, which can lower the limit in the middle of a step.
      last = JpegRowsWithData(cinfo, s->dataEnd);
      if (last < end) end = last;
    }
  }
  if (cinfo->output_scanline < last) return ImageMore;
  ClearRowsFrom(context, s, cinfo->output_scanline);
  // Must come before the finish or abort below: both release the image pool that holds the colour
  // map.
  if (s->quantized || cinfo->out_color_components == 1) BuildPalette(s);
  // jpeg_finish_decompress raises an error when rows are still unread, so a picture that stopped
  // short is aborted instead.
  if (cinfo->output_scanline < cinfo->output_height) jpeg_abort_decompress(cinfo);
  else jpeg_finish_decompress(cinfo);
  return ImageDone;
}

}  // namespace

extern const ImageFormatEntry kJpegFormatEntry = {JpegDescribe, JpegReadHeader, JpegReadPalette, JpegReadData};

ImageStatus ImageWriteJpeg(const char16_t* path, int quality, const void* rows, const BITMAPINFOHEADER* header,
                           int paddedWidth) {
  if (!path || !rows || !header) return ImageErrNotFound;
  const int width = header->biWidth, height = header->biHeight;
  // Rows are taken as bottom-up, so a negative (top-down) height is refused.
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return ImageErrBitmapSize;
  const NativePath native = ResolvePath(path);
  if (!native.ok) return ImageErrNotFound;
  FILE* file = std::fopen(native.path.c_str(), "wb");
  if (!file) return ImageErrNotFound;
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  InstallErrors(&err);
  cinfo.err = &err.pub;
  // cinfo starts zeroed, so destroying it is harmless even if jpeg_create_compress itself fails.
  if (setjmp(err.recovery)) {
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    return ImageErrWrite;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;  // the rows' own order; they are not changed
  // Derives its settings from in_color_space, so it follows that assignment. A quality of 0 or
  // less keeps libjpeg's default.
  jpeg_set_defaults(&cinfo);
  if (quality > 0) jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // With paddedWidth the pixel count is rounded up to 4, otherwise the byte count: width 5 gives 3
  // * 8 = 24 bytes or 15 rounded up to 16.
  const size_t stride = paddedWidth ? 3 * ((size_t(width) + 3) & ~size_t(3)) : (3 * size_t(width) + 3) & ~size_t(3);
  const auto* bits = static_cast<const uint8_t*>(rows);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bits + size_t(height - 1 - int(cinfo.next_scanline)) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  return closed ? ImageOk : ImageErrWrite;
}

ImageStatus ImageWriteJpegFile(const char16_t* path, int quality, const void* rows, const BITMAPINFOHEADER* header,
                               int paddedWidth) {
  return ImageWriteJpeg(path, quality, rows, header, paddedWidth);
}
