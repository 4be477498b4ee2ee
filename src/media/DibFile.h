// The picture type's own BMP reader: a whole BMP file (OS/2 1.x and 2.x
// headers, Windows headers of versions 3 to 5, the OS/2 bitmap-array
// wrapper) into a DIB that a device bitmap takes as it stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxDefs.h"

struct DibFile {
  // A 40-byte header: 1, 4, 8, 16, 24 or 32 bits, BI_RGB, or BI_BITFIELDS
  // at 16 and 32 bits; rows bottom-up, or top-down when biHeight < 0.
  BITMAPINFOHEADER header{};
  // The colour table as the file has it (at most 2^bits entries), or the
  // red, green and blue masks of BI_BITFIELDS.
  std::vector<RGBQUAD> colours;
  // Rows padded to 4 bytes; RLE8 and RLE4 data come out as plain rows
  // (pixels that the data skips are entry 0).
  std::vector<uint8_t> bits;

  // Entries that a table of this depth has room for (0 above 8 bits).
  int FullColourCount() const { return header.biBitCount <= 8 ? 1 << header.biBitCount : 0; }
};

// Reads `size` bytes of a BMP file. False when they are no BMP file, use a
// kind it does not read (OS/2 Huffman or RLE24, JPEG or PNG inside, other
// depths), declare a size larger than the pixel limit, or hold fewer pixel
// bytes than the header declares; nothing is allocated for the rows before
// the data are known to hold them.
bool ReadDibFile(const uint8_t* data, size_t size, DibFile* out);
