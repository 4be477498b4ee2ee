// The format table: one line per format, in ImageFormat order. A format
// module defines its entry in its own files; declare it here and put it on
// its line. A line with kNotBuiltIn is a format the library does not read.
#include "media/imagelib/ImageFormat.h"

extern const ImageFormatEntry kBmpFormatEntry;
extern const ImageFormatEntry kGifFormatEntry;
extern const ImageFormatEntry kJpegFormatEntry;
extern const ImageFormatEntry kTiffFormatEntry;
extern const ImageFormatEntry kPngFormatEntry;

namespace {
const ImageFormatEntry kNotBuiltIn{};

const ImageFormatEntry* const kFormatTable[ImageFormatCount] = {
    &kBmpFormatEntry,   // 0 BMP
    &kJpegFormatEntry,  // 1 JPEG
    &kGifFormatEntry,   // 2 GIF
    &kTiffFormatEntry,  // 3 TIFF
    &kPngFormatEntry,   // 4 PNG
};
}  // namespace

const ImageFormatEntry& ImageFormatTableEntry(int format) {
  if (format < 0 || format >= ImageFormatCount) return kNotBuiltIn;
  return *kFormatTable[format];
}
