// Reading of the first image of a TIFF file: bilevel, grey and palette
// pictures of 1, 4 or 8 bits, RGB and CMYK of 8 bits a sample, in strips
// that are uncompressed, PackBits or LZW (with horizontal differencing). The
// image library's TIFF format entries drive it.
#pragma once
#include <cstdint>
#include <vector>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/TiffBmpGifBytes.h"

// One directory entry. Integer values (BYTE, SBYTE, SHORT, SSHORT, LONG,
// SLONG) are kept converted; other types keep none and read as 0.
struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  std::vector<int64_t> values;
};

struct TiffDirectory {
  bool bigEndian = false;
  std::vector<TiffEntry> entries;

  const TiffEntry* Find(uint16_t tag) const;
  // The index-th value of a tag; 0 past the values the entry holds.
  static int64_t Value(const TiffEntry* entry, size_t index);
  // The tag's first value, or `def` when the tag is absent.
  int64_t Get(uint16_t tag, int64_t def) const;
};

// The most entries an image's directory may hold; a longer one is refused
// before any entry is read.
constexpr int kTiffMostDirectoryEntries = 200;

// Reads the directory of image `index`. Answers ImageOk, ImageErrMemory,
// ImageErrTiffVersion (version not 42), ImageErrTiffTooManyTags (more than
// kTiffMostDirectoryEntries entries) or ImageErrTiffIndex (fewer images than
// the index).
ImageStatus TiffReadFileHeader(ByteCursor in, int index, TiffDirectory* out);

class TiffDecoder : public ImageModuleState {
 public:
  // Answers ImageOk, ImageErrMemory, ImageErrBitmapSize, ImageErrRead or one
  // of the ImageErrTiff codes.
  ImageStatus ReadHeader(const ByteCursor& in);
  // 2^bits red, green, blue triples unless the picture has 24 bits.
  void ReadPalette(uint8_t palette[768]) const;
  // One step (read strips, spread rows, swap colours, done) into bottom-up
  // DIB rows. `bits` holds at least stride x height bytes. Answers ImageMore,
  // ImageDone, ImageErrMemory, ImageErrRead or ImageErrTiffData.
  ImageStatus ReadData(uint8_t* bits, uint32_t flags, int& percent, bool finish);

  int Width = 0, Height = 0, BitsPerPixel = 0;

 private:
  ImageStatus ReadStrips(uint8_t* packed, size_t rowBytes, int& percent, int divisor);
  ImageStatus ReadPlane(size_t firstStrip, uint8_t* out, int samples, size_t rowBytes, int& percent, int divisor);
  ImageStatus DecodeStrip(uint64_t offset, uint8_t* out, size_t size);

  ByteCursor in_;
  int phase_ = 0;
  uint8_t palette_[768] = {};
  int64_t rowsPerStrip_ = 0;
  int samples_ = 1, bitsPerSample_ = 1, compression_ = 1, photometric_ = 1, orientation_ = 1, planar_ = 1,
      predictor_ = 1;
  std::vector<uint64_t> stripOffsets_;
  size_t stripCount_ = 0;
};
