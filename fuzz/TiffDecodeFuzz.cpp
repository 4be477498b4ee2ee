// libFuzzer harness for the TIFF reader through the image library (its own
// seed corpus; the library tells the format from the data).
#include "ImageDecodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzImageLoads(data, size);
  return 0;
}
