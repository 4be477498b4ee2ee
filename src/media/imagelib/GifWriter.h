// GIF89a writers: images of one size sharing a colour table, and animations
// of positioned frames. Both share one LZW encoder and one bit writer.
#pragma once
#include <cstdint>

#include "media/imagelib/GifRecords.h"
#include "platform/types/Types.h"

// Writes `count` images of the description's size (bottom-up rows of 1, 4 or
// 8 bits, `rows[i]` for image i) with the description's colour table (the
// entries that follow its header). A transparent index other than -1 puts a
// graphic control extension before every image. Answers 0, 1, 2 (bit count
// or size), 3 (cannot create) or 8 (write).
ImageStatus ImageWriteGif(const char16_t* path, int count, const uint8_t* const* rows, const BITMAPINFO* info,
                          int transparentIndex);
// The same with the header and its colour entries apart.
ImageStatus ImageWriteGif(const char16_t* path, int count, const uint8_t* const* rows, const BITMAPINFOHEADER& header,
                          const RGBQUAD* colors, int transparentIndex);

// Writes an animation of `count` frames (their `rows` at the description's
// bit count). A loop count of 0 or more adds the loop block. The first
// frame's size is the logical screen's.
ImageStatus ImageWriteAnimGif(const char16_t* path, int count, int loopCount, const GifBlockRecord* frames,
                              const BITMAPINFO* info);
ImageStatus ImageWriteAnimGif(const char16_t* path, int count, int loopCount, const GifBlockRecord* frames,
                              const BITMAPINFOHEADER& header, const RGBQUAD* colors);
