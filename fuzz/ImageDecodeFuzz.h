// Shared body of the image-library decode harnesses: the input is loaded in
// one go and in steps, and any input ends with a status; a completed load
// hands out a DIB block and a failed one leaves the pair empty.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/imagelib/ImageLib.h"

inline void FuzzImageLoads(const uint8_t* data, size_t size) {
  {
    ImagePair pair;
    uint32_t flags = ImageFlagMask | ImageFlagTransIndex;
    int index = -1;
    const ImageStatus status = ImageLoadFileTransIndex(nullptr, data, size, &pair, &flags, &index);
    if (status == ImageDone && pair.dib.Empty()) __builtin_trap();
  }
  {
    ImagePair pair;
    uint32_t flags = 0;
    ImageStatus status = SerialImageFileFirst(nullptr, data, size, &pair, &flags);
    while (status == ImageMore) status = SerialImageNext(&pair, &flags, nullptr);
    if (status != ImageDone && !pair.IsEmpty()) __builtin_trap();
  }
}
