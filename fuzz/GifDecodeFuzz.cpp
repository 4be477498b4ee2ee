// libFuzzer harness for the GIF reader through the image library: loaded in
// one go and in steps of 10 rows, any input ends with a status; a completed
// load hands out a DIB block.
#include <cstddef>
#include <cstdint>

#include "ImageDecodeFuzz.h"
#include "media/imagelib/GifRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzImageLoads(data, size);
  // The animation load with its record list.
  {
    ImagePair pair;
    GifBlockList list;
    uint32_t animFlags = ImageFlagMask;
    const ImageStatus status = ImageLoadGIFAnimation(nullptr, data, size, &pair, &list, &animFlags);
    if (status == ImageDone && (pair.dib.Empty() || (!list.empty() && list.back().type != GifBlockEnd)))
      __builtin_trap();
  }
  return 0;
}
