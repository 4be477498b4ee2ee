// libFuzzer harness for the JPEG glue: any data decodes or answers a status
// (libjpeg's fatal errors come back, never end the process), at every screen
// depth and scale the first byte picks. The rows' block is not cleared before
// the decode: their padding must come out 0 (run with ASan's
// max_malloc_fill_size raised so that every byte not written shows).
#include <cstddef>
#include <cstdint>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool quiet = [] {
    ImageSetMessageHandler([](const std::u16string&, const std::u16string&) {});
    return true;
  }();
  (void)quiet;
  static const int kDepths[4] = {16, 8, 4, 16};
  static const uint32_t kScales[4] = {0, ImageFlagJpegHalf, ImageFlagJpegEighth, ImageFlagJpegAutoScale};
  ImageSetScreenDepth(kDepths[data[0] & 3]);
  uint32_t flags = kScales[(data[0] >> 2) & 3];
  // The rest is the file, behind a start-of-image marker so that the JPEG module reads it.
  uint8_t* file = new uint8_t[size + 1];
  file[0] = 0xFF;
  file[1] = 0xD8;
  for (size_t i = 1; i < size; ++i) file[i + 1] = data[i];
  ImagePair pair;
  const ImageStatus status = ImageLoadFile(nullptr, file, size + 1, &pair, &flags);
  if (status == ImageDone) {
    const BITMAPINFOHEADER* h = DibHeader(pair.dib);
    const size_t stride = DibRowBytes(h->biWidth, h->biBitCount);
    const size_t used = (size_t(h->biWidth) * size_t(h->biBitCount) + 7) / 8;
    if (kDibRowsOffset + stride * size_t(h->biHeight) > pair.dib.Size()) __builtin_trap();
    for (int y = 0; y < h->biHeight; ++y)
      for (size_t x = used; x < stride; ++x)
        if (DibRows(pair.dib)[size_t(y) * stride + x] != 0) __builtin_trap();
  } else if (!pair.IsEmpty()) {
    __builtin_trap();
  }
  delete[] file;
  return 0;
}
