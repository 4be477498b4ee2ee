// libFuzzer harness for the movie header reader: any bytes answer 0 with no
// size, or 1 with a size from 1 to 10000 on each side.
#include <cstddef>
#include <cstdint>

#include "media/ShockwaveFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = -1, height = -1;
  const int ok = GetSwfFrameSizeFromBytes(data, size, width, height);
  if (ok == 0 && (width != 0 || height != 0)) __builtin_trap();
  if (ok == 1 && (width < 1 || width > 10000 || height < 1 || height > 10000)) __builtin_trap();
  return 0;
}
