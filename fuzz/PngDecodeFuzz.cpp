// libFuzzer harness for the PNG decoder: any data decodes or answers a status,
// with the flags varied by the first byte; a failure leaves the pair empty.
#include <cstddef>
#include <cstdint>

#include "media/imagelib/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kFlags[8] = {0,
                                     ImageFlagMask,
                                     ImageFlagAlpha,
                                     ImageFlagMask | ImageFlagAlpha,
                                     ImageFlagMask | ImageFlagTransIndex,
                                     ImageFlagReduce,
                                     ImageFlagForce8Bit | ImageFlagNoDither,
                                     ImageFlagMask | ImageFlagReduce};
  uint32_t flags = kFlags[data[0] & 7];
  // The rest is the file; its signature is forced so that the PNG module reads it.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t* file = new uint8_t[size - 1 + 8];
  for (int i = 0; i < 8; ++i) file[i] = kSignature[i];
  for (size_t i = 1; i < size; ++i) file[i + 7] = data[i];
  ImagePair pair;
  int trans = -1;
  const ImageStatus status = ImageLoadFileTransIndex(nullptr, file, size - 1 + 8, &pair, &flags, &trans);
  if (status == ImageDone) {
    const BITMAPINFOHEADER* h = DibHeader(pair.dib);
    const size_t rows = DibRowBytes(h->biWidth, h->biBitCount) * size_t(h->biHeight);
    if (kDibRowsOffset + rows > pair.dib.Size()) __builtin_trap();
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < rows; i += 97) sink = sink + DibRows(pair.dib)[i];
  } else if (!pair.IsEmpty()) {
    __builtin_trap();
  }
  delete[] file;
  return 0;
}
