// The animation list of a GIF: one record for each block that matters to
// playback, in file order, ended by a record of type 0.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/imagelib/ImageLib.h"

class Bitmap;
class Palette;
class GifDecoder;

enum GifBlockType : uint32_t {
  GifBlockEnd = 0,
  GifBlockImage = 44,
  GifBlockScreen = 105,
  GifBlockGraphicControl = 249,
  GifBlockLoop = 255,
};

struct GifBlockRecord {
  uint32_t type = GifBlockEnd;
  int32_t width = 0;  // screen: logical screen; image: image width, doubled with a mask half
  int32_t height = 0;
  int32_t left = 0;  // image position in the logical screen
  int32_t top = 0;
  uint32_t delay = 0;      // graphic control: hundredths of a second
  uint32_t loopCount = 0;  // loop: 0 plays for ever
  uint32_t transparent = 0;
  uint32_t transparentIndex = 0;
  uint32_t backgroundColor = 0;      // screen: COLORREF of the background index
  uint32_t disposeToBackground = 0;  // packed byte AND 8
  uint32_t userInput = 0;            // packed byte AND 2
  uint32_t disposeKeep = 0;          // packed byte AND 4
  // Objects a consumer makes from the blocks below and keeps here.
  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Palette> palette;
  // Image: the packed DIB (header, 256 colour slots, rows at 1064) and the
  // LOGPALETTE block (1032 bytes); empty once a consumer has taken them.
  ImageBlock dib;
  ImageBlock logPalette;
  // Writer input only: the frame's bottom-up pixel rows.
  const uint8_t* rows = nullptr;

  // The disposal method number (0 to 3).
  uint32_t Disposal() const { return (disposeToBackground + disposeKeep) / 4; }
};

using GifBlockList = std::vector<GifBlockRecord>;

// A one-shot load of the picture (as ImageLoadFile returns it) that, for GIF
// data, also hands out the animation list; for other formats the list stays
// empty. ImageFlagKeepBlocks and ImageFlagOneStep are added to the flags.
ImageStatus ImageLoadGIFAnimation(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                  GifBlockList* list, uint32_t* flags);

// Turns the block chain of an animation decode into the record list and
// frees the chain. `palette` is the decode's image palette (768 bytes).
void ImageBuildGifAnimList(GifDecoder& decoder, const uint8_t palette[768], GifBlockList* list);
