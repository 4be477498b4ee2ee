// Bitmap conversions: a caller's DIB through the decode pipeline, picture and
// mask for a transparent index, bitmaps captured as 24-bit rows for the JPEG
// writer, and rotation.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "media/imagelib/ImageCapture.h"
#include "media/imagelib/ImageFormat.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

namespace {

// The caller's DIB as the conversions' stream holds it: the 40-byte header and
// 256 colour slots, then the rows (bottom-up, BI_RGB, 1 to 32 bits).
struct DibState : ImageModuleState {};

ImageStatus DibDescribe(ImageFormatInfo* info) {
  info->shortName = "Bitmap";
  info->longName = "Device-independent bitmap";
  return ImageOk;
}

// Accepts only what the other callbacks can handle. The size check comes first because
// DibReadPalette and DibReadData rely on a full header and colour area. Top-down DIBs, which have
// a negative height, are refused along with empty ones.
ImageStatus DibReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t) {
  BITMAPINFOHEADER h;
  if (stream->Size() < kDibRowsOffset) return ImageErrRead;
  std::memcpy(&h, stream->Base(), sizeof h);
  const int bits = h.biBitCount;
  if (h.biCompression != BI_RGB || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return ImageErrNotSupported;
  if (h.biWidth <= 0 || h.biHeight <= 0 || !ImageSizeOk(h.biWidth, h.biHeight)) return ImageErrBitmapSize;
  info->Width = h.biWidth;
  info->Height = h.biHeight;
  info->BitsPerPixel = bits;
  info->module = std::make_unique<DibState>();
  return ImageOk;
}

ImageStatus DibReadPalette(ImageStream* stream, ImageInfo*, uint8_t (*palette)[3]) {
  const auto* colors = reinterpret_cast<const RGBQUAD*>(stream->Base() + 40);
  for (int i = 0; i < 256; ++i) {
    palette[i][0] = colors[i].rgbRed;
    palette[i][1] = colors[i].rgbGreen;
    palette[i][2] = colors[i].rgbBlue;
  }
  return ImageOk;
}

// All rows are copied in one step, so the answer is never ImageMore. A finish call only frees the
// state.
ImageStatus DibReadData(ImageDecodeContext* c, int finish) {
  if (finish) {
    c->Info.module.reset();
    return ImageDone;
  }
  const size_t rows = c->RowStride * size_t(c->Info.Height);
  const size_t have = c->Stream->Size() - kDibRowsOffset;
  // The stream may hold fewer rows than the picture needs when the caller's biSizeImage was small,
  // so the copy stops at whichever ends first.
  std::memcpy(c->Bits, c->Stream->Base() + kDibRowsOffset, rows < have ? rows : have);
  c->Info.Percent = 100;
  return ImageDone;
}

const ImageFormatEntry kDibEntry = {DibDescribe, DibReadHeader, DibReadPalette, DibReadData};

// Runs a caller's DIB (header, 256 colour slots, rows) through the pipeline.
// ImageDone with the pair holding the result; ImageErrMemory when the decode
// could not be started for want of memory; any other code otherwise.
ImageStatus DecodeDib(const BITMAPINFO* info, const void* rows, uint32_t flags, ImagePair* pair) {
  pair->decode.reset(new (std::nothrow) ImageDecodeContext());
  if (!pair->decode) return ImageErrMemory;
  ImageDecodeContext* c = pair->decode.get();
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const size_t computed =
      h.biWidth > 0 && h.biHeight > 0 ? DibRowBytes(h.biWidth, h.biBitCount) * size_t(h.biHeight) : 0;
  // A biSizeImage of 0 means the size is not given, and a larger one than the dimensions need is
  // cut down. A 10 x 2 picture at 24 bits has rows of 32 bytes, so at most 64 bytes are taken.
  const size_t size = h.biSizeImage && h.biSizeImage < computed ? h.biSizeImage : computed;
  std::vector<uint8_t> data;
  try {
    data.resize(kDibRowsOffset + size);
  } catch (const std::bad_alloc&) {
    pair->decode.reset();
    return ImageErrMemory;
  }
  // Copies the header and all 256 colour slots whatever the bit count, so the caller's block must
  // be that long even for 24-bit rows.
  std::memcpy(data.data(), info, kDibRowsOffset);
  if (size) std::memcpy(data.data() + kDibRowsOffset, rows, size);
  c->Stream = std::make_unique<ImageStream>(std::move(data));
  c->Flags = flags | ImageFlagOneStep;
  c->State = DecodeStateStart;
  c->Format = ImageFormatBmp;
  c->Entry = &kDibEntry;
  // Any answer but ImageMore means there is nothing to step through, so the decode is dropped and
  // that answer passed on.
  ImageStatus status = ImageBeginDecode(c);
  if (status != ImageMore) {
    pair->decode.reset();
    return status;
  }
  while (status == ImageMore) status = SerialImageNext(pair, nullptr, nullptr);
  return status;
}

// Gives 2, 16 or 256 for paletted pictures and 0 for deeper ones, whose colour pointer may then be
// null.
int ColorCount(const BITMAPINFOHEADER& h) { return h.biBitCount <= 8 ? 1 << h.biBitCount : 0; }

HBITMAP MakeBitmap(const DC* dc, const BITMAPINFOHEADER& h, const RGBQUAD* colors, const uint8_t* rows) {
  const size_t size = DibRowBytes(h.biWidth, h.biBitCount) * size_t(h.biHeight);
  if (dc) return dc->CreateDIBitmap(h, colors, ColorCount(h), rows, size);
  return Bitmap::CreateFromDib(h, colors, ColorCount(h), rows, size);
}

}  // namespace

// The answer 1 does not promise a picture: missing input and a failed decode also give 1, with the
// pair cleaned up. 0 is kept for a missing pair and for a decode that could not start for want of
// memory.
int ConvertBitmapBits(const BITMAPINFO* info, const void* rows, uint32_t flags, ImagePair* out) {
  if (!out) return 0;
  SerialImageCleanup(out);
  if (!info || !rows) return 1;
  const ImageStatus status = DecodeDib(info, rows, flags, out);
  if (status == ImageErrMemory && out->IsEmpty()) return 0;
  if (status != ImageDone) SerialImageCleanup(out);
  return 1;
}

HBITMAP ConvertBitmapImage(const DC* dc, const BITMAPINFO* info, const void* rows, uint32_t flags) {
  if (!info || !rows) return nullptr;
  ImagePair pair;
  if (DecodeDib(info, rows, flags, &pair) != ImageDone) return nullptr;
  return MakeBitmap(dc, *DibHeader(pair.dib), DibColors(pair.dib), DibRows(pair.dib));
}

// Decodes the DIB, marks each pixel equal to a key value in a 1-bit mask and overwrites it in the
// picture. Both outputs are emptied first and are set only when both bitmaps exist, so a caller
// never gets one without the other.
int CreateAnimationMaskImage(HBITMAP* picture, HBITMAP* mask, int transIndex, const DC* dc, const BITMAPINFO* info,
                             const void* rows, uint32_t flags) {
  if (picture) picture->reset();
  if (mask) mask->reset();
  if (!picture || !mask || !info || !rows) return 0;
  ImagePair pair;
  if (DecodeDib(info, rows, flags, &pair) != ImageDone) return 0;
  const BITMAPINFOHEADER& h = *DibHeader(pair.dib);
  const int w = h.biWidth, height = h.biHeight, bits = h.biBitCount;
  const RGBQUAD* colors = DibColors(pair.dib);
  uint8_t* pixels = DibRows(pair.dib);
  const size_t stride = DibRowBytes(w, bits);
  // Mask rows are padded to 2 bytes, unlike the 4 of DIB rows: a width of 17 takes 4 bytes.
  const size_t maskStride = (size_t(w) + 15) / 16 * 2;
  std::vector<uint8_t> maskRows(maskStride * size_t(height), 0);

  int black = 255;
  // The search stops at the first pure black entry, so the lowest index wins among duplicates.
  for (int i = 0; i < ColorCount(h); ++i)
    if (!colors[i].rgbRed && !colors[i].rgbGreen && !colors[i].rgbBlue) {
      black = i;
      break;
    }
  const int bytes = (bits + 7) / 8;
  // Pixels of fewer than 8 bits are compared as pixel values; deeper ones by their bytes.
  const auto pixelValue = [&](const uint8_t* row, int x) -> uint32_t {
    if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bits == 4) return (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
    // Starting from 0 keeps the unused high byte equal for all 24-bit pixels, so the values can be
    // compared directly.
    uint32_t v = 0;
    std::memcpy(&v, row + size_t(x) * size_t(bytes), size_t(bytes));
    return v;
  };
  // The given index counts only for 8-bit pictures. Otherwise the first pixel of the first stored
  // row, the bottom left corner, decides what is transparent. It must be read before the loop,
  // which may overwrite it.
  uint32_t key;
  if (transIndex != -1 && bits == 8) key = uint32_t(uint8_t(transIndex));
  else key = pixelValue(pixels, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * stride;
    uint8_t* maskRow = &maskRows[size_t(height - 1 - y) * maskStride];  // the mask runs top-down
    for (int x = 0; x < w; ++x) {
      if (pixelValue(row, x) != key) continue;
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      maskRow[x / 8] |= uint8_t(0x80 >> (x % 8));
      if (bits == 1) row[x / 8] = uint8_t((row[x / 8] & ~(0x80 >> (x % 8))) | ((black & 1) << (7 - x % 8)));
      else if (bits == 4)
        row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0xF0) | (black & 15)) : uint8_t((row[x / 2] & 15) | (black << 4));
      else std::memset(row + size_t(x) * size_t(bytes), black, size_t(bytes));
    }
  }
  HBITMAP made = MakeBitmap(dc, h, colors, pixels);
  HBITMAP maskBitmap = Bitmap::CreateMono(w, height, maskRows.data(), maskRows.size());
  if (!made || !maskBitmap) return 0;
  *picture = std::move(made);
  *mask = std::move(maskBitmap);
  return 1;
}

// Answers 1 when there is no bitmap or it cannot be captured, and 0 once the rows have gone to the
// JPEG writer. Without a palette the default one is used for the capture.
int CreateJPEGFromBitmap(const HBITMAP& bitmap, const HPALETTE& palette, const char16_t* path, int quality) {
  if (!bitmap) return 1;
  ImageCapture capture;
  if (!ImageCaptureBitmap(*bitmap, palette ? palette.get() : Palette::Default().get(), &capture)) return 1;
  ImageWriteJpeg(path, quality, capture.rows.data(), &capture.header, 0);
  return 0;
}

// Works backwards: for each pixel of the result it looks up the source pixel that lands there, so
// the result has no holes. Since rows run bottom-up, a positive angle turns the picture clockwise.
HBITMAP CreateRotatedImage(const DC* dc, const HBITMAP& bitmap, double degrees, int enlarge) {
  if (!bitmap) return nullptr;
  ImageCapture capture;
  if (!ImageCaptureBitmap(*bitmap, nullptr, &capture)) return nullptr;
  const int w = capture.header.biWidth, h = capture.header.biHeight;
  const double angle = degrees * 3.1416 / 180, s = std::sin(angle), c = std::cos(angle);
  int w2 = w, h2 = h;
  // Grows the result to the box around the turned picture; otherwise corners that leave the old
  // size are cut off. 100 x 50 at 90 degrees becomes 50 x 100, and the rounding up to multiples of
  // 4 below makes it 52 x 100.
  if (enlarge) {
    w2 = int(std::lround(std::fabs(h * s) + std::fabs(w * c)));
    h2 = int(std::lround(std::fabs(h * c) + std::fabs(w * s)));
  }
  w2 = (w2 + 3) / 4 * 4;
  h2 = (h2 + 3) / 4 * 4;
  if (w2 <= 0 || h2 <= 0 || !ImageSizeOk(w2, h2)) return nullptr;
  const size_t inStride = DibRowBytes(w, 24), outStride = DibRowBytes(w2, 24);
  std::vector<uint8_t> out;
  try {
    out.assign(outStride * size_t(h2), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const uint8_t* in = capture.rows.data();
  for (int row = 0; row < h2; ++row) {
    const int y = row - h2 / 2;
    for (int col = 0; col < w2; ++col) {
      const int x = col - w2 / 2;
      // Offsets are taken from the centre of each picture, so it turns about its middle. The cast
      // drops the fraction and one source pixel is taken, without blending.
      const int sx = w / 2 + int(x * c - y * s), sy = h / 2 + int(x * s + y * c);
      // Places outside the source take its first stored pixel, the bottom left corner, as the
      // background colour.
      const uint8_t* src = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? in + size_t(sy) * inStride + size_t(sx) * 3 : in;
      std::memcpy(&out[size_t(row) * outStride + size_t(col) * 3], src, 3);
    }
  }
  const BITMAPINFOHEADER header{40, w2, h2, 1, 24, BI_RGB, DWORD(out.size()), 0, 0, 0, 0};
  return MakeBitmap(dc, header, nullptr, out.data());
}
