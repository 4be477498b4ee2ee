/*
 * Loads a picture from memory or a file through the image library and copies the resulting DIB and
 * palette blocks into a DecodedPicture. Callers test status first, since dib and palette are
 * filled only when it is ImageDone. Bitmaps going the other way are handed to the library's JPEG
 * and GIF writers.
 */
#include "media/PictureDecoder.h"

#include <algorithm>
#include <cstring>

#include "media/imagelib/ImageLib.h"

DecodedPicture DecodePicture(const char16_t* path, const void* buffer, int size, uint32_t flags) {
  DecodedPicture out;
  ImagePair pair;
  out.flags = flags;
  out.status = ImageLoadFile(path, buffer, buffer && size > 0 ? size_t(size) : 0, &pair, &out.flags);
  if (out.status != ImageDone) return out;
  if (pair.dib.Size() < kDibRowsOffset) {
    out.status = ImageErrRead;
    return out;
  }
  out.dib.assign(pair.dib.Data(), pair.dib.Data() + pair.dib.Size());
  if (pair.palette.Size() >= 4) {
    const LOGPALETTE* palette = PaletteHeader(pair.palette);
    // The count is capped by the bytes behind the 4-byte head: a 44-byte block yields at most 10
    // entries, whatever palNumEntries says.
    const size_t count = std::min<size_t>(palette->palNumEntries, (pair.palette.Size() - 4) / 4);
    out.palette.resize(count);
    if (count) std::memcpy(out.palette.data(), pair.palette.Data() + 4, count * 4);
  }
  return out;
}

int WriteJpegFromBitmap(const std::shared_ptr<Bitmap>& bitmap, const std::shared_ptr<Palette>& palette,
                        const char16_t* path, int quality) {
  return CreateJPEGFromBitmap(bitmap, palette, path, quality);
}

int WriteGifFromBitmap(const std::shared_ptr<Bitmap>& bitmap, const std::shared_ptr<Palette>& palette,
                       const char16_t* path, COLORREF transparent, const RGBQUAD* table) {
  const uint8_t colour[3] = {GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)};
  return CreateGIFFromBitmap(bitmap, palette, path, colour, table);
}
