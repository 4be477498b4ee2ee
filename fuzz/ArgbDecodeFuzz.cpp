// libFuzzer harness for the ARGB decoder of PNG and JPEG pictures (pictures
// opened by path and pictures inside rich text): any input ends with a
// picture of a sane size or none, and a PNG fitted to a smaller size (taken
// from the input's last bytes) decodes when the whole one does, at that size.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/Bitmap.h"

namespace {

void ReadAll(const ArgbImage& image) {
  if (image.Width() <= 0 || image.Height() <= 0 || image.Width() > Bitmap::kMaxSide ||
      image.Height() > Bitmap::kMaxSide)
    __builtin_trap();
  // Every row is there to be read.
  volatile uint32_t sum = 0;
  for (int y = 0; y < image.Height(); ++y) sum = sum + image.Row(y)[image.Width() - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<ArgbImage> image = ArgbImage::Decode(data, size);
  if (image) ReadAll(*image);
  if (size < 10 || data[0] != 0x89) return 0;
  ArgbDecode how;
  how.fitWidth = 1 + data[size - 1] % 48;
  how.fitHeight = 1 + data[size - 2] % 48;
  std::shared_ptr<ArgbImage> fitted = ArgbImage::Decode(data, size, &how);
  if (bool(fitted) != bool(image)) __builtin_trap();
  if (!fitted) return 0;
  ReadAll(*fitted);
  if (fitted->Width() != std::min(image->Width(), how.fitWidth) ||
      fitted->Height() != std::min(image->Height(), how.fitHeight))
    __builtin_trap();
  return 0;
}
