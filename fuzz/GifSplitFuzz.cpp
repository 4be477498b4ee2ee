// libFuzzer harness for splitting a GIF into one file an image: any file
// answers a status, the count only with success, and every file written is
// a GIF that the frame count reads as one image.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "media/imagelib/GifSplit.h"
#include "media/imagelib/ImageLib.h"
#include "platform/text/WString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzz::ScratchFolder() + "/split";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directory(dir, ec);
  const WString path = WString::FromUtf8(fuzz::WriteScratchFile("source.gif", data, size));
  const WString base = WString::FromUtf8(dir + "/b");
  int count = -1;
  const ImageStatus status = ImageSplitGifFile(path.c_str(), base.c_str(), &count, size % 2 ? -1 : 2);
  if (status != ImageOk && count != 0) __builtin_trap();
  if (status == ImageOk) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      int images = -1;
      const WString out = WString::FromUtf8(entry.path().string());
      if (ImageCountGIFFrames(out.c_str(), &images) != ImageOk || images != 1) __builtin_trap();
    }
  }
  return 0;
}
