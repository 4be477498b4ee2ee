// libFuzzer harness for the TIFF reader through the image library: loaded in
// one go and in steps of 10 rows, any input ends with a status; a completed
// load hands out a DIB block.
#include <cstddef>
#include <cstdint>

#include "media/imagelib/GifRecords.h"
#include "media/imagelib/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  {
    ImagePair pair;
    uint32_t flags = ImageFlagMask | ImageFlagTransIndex;
    int index = -1;
    const int status = ImageLoadFileTransIndex(nullptr, data, size, &pair, &flags, &index);
    if (status == ImageDone && pair.dib.Empty()) __builtin_trap();
  }
  {
    ImagePair pair;
    uint32_t flags = 0;
    int status = SerialImageFileFirst(nullptr, data, size, &pair, &flags);
    while (status == ImageMore) status = SerialImageNext(&pair, &flags, nullptr);
    if (status != ImageDone && !pair.IsEmpty()) __builtin_trap();
  }
  return 0;
}
