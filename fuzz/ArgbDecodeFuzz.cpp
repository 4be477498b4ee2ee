// libFuzzer harness for the ARGB decoder of PNG and JPEG pictures (pictures
// opened by path and pictures inside rich text): any input ends with a
// picture of a sane size or none.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<ArgbImage> image = ArgbImage::Decode(data, size);
  if (!image) return 0;
  if (image->Width() <= 0 || image->Height() <= 0 || image->Width() > Bitmap::kMaxSide ||
      image->Height() > Bitmap::kMaxSide)
    __builtin_trap();
  // Every row is there to be read.
  volatile uint32_t sum = 0;
  for (int y = 0; y < image->Height(); ++y) sum = sum + image->Row(y)[image->Width() - 1];
  return 0;
}
