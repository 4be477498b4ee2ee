// libFuzzer harness for BMP files: the image library's reader, and the
// picture type's own reader (newer headers, other depths, bit fields, RLE)
// with the device bitmap made from what it returns.
#include "ImageDecodeFuzz.h"
#include "media/DibFile.h"
#include "platform/gfx/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzImageLoads(data, size);
  DibFile dib;
  if (ReadDibFile(data, size, &dib)) {
    const size_t stride = Bitmap::DibRowBytes(dib.header.biWidth, dib.header.biBitCount);
    const size_t height = size_t(dib.header.biHeight < 0 ? -int64_t(dib.header.biHeight) : dib.header.biHeight);
    if (dib.bits.size() < stride * height) __builtin_trap();
    if (dib.colours.size() > 256) __builtin_trap();
    std::shared_ptr<Bitmap> bitmap = Bitmap::CreateFromDib(dib.header, dib.colours.data(), int(dib.colours.size()),
                                                           dib.bits.data(), dib.bits.size());
    if (!bitmap) __builtin_trap();
  }
  return 0;
}
