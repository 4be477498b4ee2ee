// The image library's one-shot load as the picture loader uses it: the DIB
// block (header, 256 colour slots, rows from byte 1064) and the palette.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/imagelib/ImageLib.h"
#include "platform/types/Types.h"

constexpr uint32_t kPictureFlagMask = 0x2000;
constexpr uint32_t kPictureFlagAlpha = 0x20000;
constexpr size_t kPictureDibRows = 1064;

struct DecodedPicture {
  ImageStatus status = ImageOk;       // ImageDone when complete
  uint32_t flags = 0;                 // the flag word as the library left it
  std::vector<uint8_t> dib;           // header, 256 colour slots, rows
  std::vector<PALETTEENTRY> palette;  // the palette's entries (may be empty)
};

// Decodes the buffer when it is given with a size, else the file at path.
DecodedPicture DecodePicture(const char16_t* path, const void* buffer, int size, uint32_t flags);

class Bitmap;
class Palette;

// The image library's writers for a bitmap: 0 on success, else 1. The GIF
// is reduced to `table` (256 entries) with `transparent` as its transparent
// colour.
int WriteJpegFromBitmap(const std::shared_ptr<Bitmap>& bitmap, const std::shared_ptr<Palette>& palette,
                        const char16_t* path, int quality);
int WriteGifFromBitmap(const std::shared_ptr<Bitmap>& bitmap, const std::shared_ptr<Palette>& palette,
                       const char16_t* path, COLORREF transparent, const RGBQUAD* table);
