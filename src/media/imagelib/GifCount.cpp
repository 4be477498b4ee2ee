#include <cstdint>
#include <cstdio>
#include <string>

#include "media/imagelib/ImageLib.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"

namespace {

class GifFile {
 public:
  explicit GifFile(FILE* f) : f_(f) {}
  ~GifFile() { std::fclose(f_); }
  bool Read(void* buffer, size_t n) { return std::fread(buffer, 1, n, f_) == n; }
  bool Byte(uint8_t& b) { return Read(&b, 1); }
  // Passes over sub-blocks (a length byte and that many bytes) through the
  // zero-length terminator.
  bool SkipSubBlocks() {
    uint8_t buf[255];
    for (;;) {
      uint8_t len = 0;
      if (!Byte(len)) return false;
      if (len == 0) return true;
      if (!Read(buf, len)) return false;
    }
  }
  // A colour table of 3 x 2^((packed & 7) + 1) bytes when bit 7 is set.
  bool SkipColorTable(uint8_t packed) {
    if (!(packed & 0x80)) return true;
    uint8_t buf[768];
    return Read(buf, 3u << ((packed & 7) + 1));
  }

 private:
  FILE* f_;
};

}  // namespace

extern "C" ImageStatus ImageCountGifImages(const char16_t* path, int* count) {
  if (count) *count = 0;
  if (!path) return ImageErrNotFound;
  const NativePath native = ResolvePath(path);
  if (!native.ok) return ImageErrNotFound;
  FILE* f = OpenRegularFileStream(native.path);
  if (!f) return ImageErrNotFound;
  GifFile gif(f);

  uint8_t header[6];
  if (!gif.Read(header, 6)) return ImageErrRead;
  const std::string sig(reinterpret_cast<const char*>(header), 6);
  if (sig != "GIF87a" && sig != "GIF89a") return ImageErrSignature;
  uint8_t screen[7];
  if (!gif.Read(screen, 7)) return ImageErrRead;
  if (!gif.SkipColorTable(screen[4])) return ImageErrRead;

  int images = 0;
  for (;;) {
    uint8_t b = 0;
    if (!gif.Byte(b)) return ImageErrRead;
    if (b == 0x21) {  // extension: label, then sub-blocks
      uint8_t label = 0;
      if (!gif.Byte(label) || !gif.SkipSubBlocks()) return ImageErrRead;
    } else if (b == 0x2C) {  // image: descriptor, local table, code size, data
      uint8_t desc[9];
      uint8_t codeSize = 0;
      if (!gif.Read(desc, 9) || !gif.SkipColorTable(desc[8]) || !gif.Byte(codeSize) || !gif.SkipSubBlocks())
        return ImageErrRead;
      ++images;
    } else if (b == 0x3B) {  // trailer
      if (count) *count = images;
      return ImageOk;
    }
    // Any other byte is passed over.
  }
}

extern "C" ImageStatus ImageCountGIFFrames(const char16_t* path, int* count) {
  return ImageCountGifImages(path, count);
}
