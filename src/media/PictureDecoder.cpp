#include "media/PictureDecoder.h"

#include "media/imagelib/ImageLib.h"

DecodedPicture DecodePicture(const char16_t* path, const void* buffer, int size, uint32_t flags) {
  DecodedPicture out;
  out.flags = flags;
  out.status = ImageErrNotSupported;
  return out;
}

int WriteJpegFromBitmap(const Bitmap& bitmap, const Palette* palette, const char16_t* path, int quality) {
  return 1;
}

int WriteGifFromBitmap(const Bitmap& bitmap, const Palette* palette, const char16_t* path, COLORREF transparent,
                       const RGBQUAD* table) {
  return 1;
}
