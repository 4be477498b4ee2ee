// libFuzzer harness for the GIF frame count: any file answers a status, and a
// count only with success.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WString path = WString::FromUtf8(fuzz::WriteScratchFile("image.gif", data, size));
  int count = -1;
  const ImageStatus status = ImageCountGIFFrames(path.c_str(), &count);
  if (status != ImageOk && count != 0) __builtin_trap();
  if (count < 0) __builtin_trap();
  return 0;
}
