// Load flags until the library's interface header carries them.
#pragma once
#include <cstdint>

enum ImageLoadFlagBits : uint32_t {
  ImageFlagSnapPalette = 0x10,
  ImageFlagReduce = 0x20,
  ImageFlagMask = 0x2000,
  ImageFlagFirstImage = 0x4000,
  ImageFlagTransIndex = 0x8000,
  ImageFlagKeepBlocks = 0x100000,
  ImageFlagOneStep = 0x200000,
  ImageFlagWhitenMask = 0x800000,
};
