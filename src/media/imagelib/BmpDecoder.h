// Reading of Windows and OS/2 device-independent bitmap files (also the
// first bitmap of an OS/2 bitmap array): 1, 4, 8 and 24 bits, uncompressed,
// RLE8 and RLE4. The image library's BMP format entries drive it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/TiffBmpGifBytes.h"

class BmpDecoder : public ImageModuleState {
 public:
  // Answers ImageOk, ImageErrSignature, ImageErrBitmapSize, ImageErrBmpPlanes,
  // ImageErrBmpBitCount or ImageErrBmpHeaderSize.
  ImageStatus ReadHeader(const ByteCursor& in);
  // Fills red, green, blue triples from the file's colour table.
  void ReadPalette(uint8_t palette[768]);
  // One data step into bottom-up DIB rows at BitsPerPixel. `bits` holds
  // `bitsSize` bytes (at least stride x height). Answers ImageMore,
  // ImageDone or ImageErrBmpCompression.
  ImageStatus ReadData(uint8_t* bits, size_t bitsSize, int rowsPerStep, uint32_t flags, int& percent, bool finish);

  int Width = 0, Height = 0, BitsPerPixel = 0;

 private:
  bool RleStep(uint8_t* bits, int rowsPerStep);
  void PutRle(uint8_t* bits, int value);

  ByteCursor in_;
  size_t start_ = 0;  // position of the "BM" header
  bool windows_ = false;
  uint32_t headerSize_ = 0;
  uint32_t compression_ = 0;
  uint32_t colorsUsed_ = 0;
  uint32_t bitsOffset_ = 0;
  bool topDown_ = false;
  bool firstStep_ = false;
  size_t stride_ = 0;
  int col_ = 0, row_ = 0;
  bool end_ = false;
};
