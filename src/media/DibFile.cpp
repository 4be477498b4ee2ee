#include "media/DibFile.h"

#include <algorithm>
#include <cstring>

#include "media/imagelib/ImageLib.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/text/ByteOrder.h"

namespace {

constexpr uint32_t kAlphaBitfields = 6;  // masks of four channels; the alpha one is not used

// Header sizes of the Windows versions (3, 3 with RGB or RGBA masks, 4, 5).
bool WindowsHeaderSize(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// Expands RLE8 (`four` false) or RLE4 data into bottom-up rows of `stride`
// bytes at 8 or 4 bits. Pixels outside the picture are dropped; the data
// may end anywhere.
void ExpandRle(const uint8_t* in, size_t size, bool four, int width, int height, size_t stride, uint8_t* rows) {
  int x = 0, y = 0;  // y counts rows from the bottom, as the data do
  auto put = [&](int value) {
    if (x < width && y < height) {
      uint8_t* row = rows + size_t(y) * stride;
      if (four) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | (value & 0xF) << shift);
      } else {
        row[x] = uint8_t(value);
      }
    }
    ++x;
  };
  size_t at = 0;
  while (at + 2 <= size && y < height) {
    const int count = in[at], value = in[at + 1];
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: the pixels passed keep entry 0
      if (at + 2 > size) break;
      x += in[at];
      y += in[at + 1];
      at += 2;
    } else {  // an absolute run of `value` pixels, padded to 16 bits
      const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
      const size_t have = std::min(bytes, size - at);
      for (int i = 0; i < value && size_t(four ? i / 2 : i) < have; ++i) {
        const uint8_t b = in[at + size_t(four ? i / 2 : i)];
        put(four ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      at += bytes + (bytes & 1);
    }
  }
}

}  // namespace

bool ReadDibFile(const uint8_t* data, size_t size, DibFile* out) {
  if (!data || !out || size < 14 + 12) return false;
  size_t base = 0;
  // An OS/2 bitmap array: its first bitmap, whose offsets count from the
  // start of the file.
  if (data[0] == 'B' && data[1] == 'A') base = 14;
  if (size < base + 14 + 12 || data[base] != 'B' || data[base + 1] != 'M') return false;
  const uint32_t offBits = LoadLe32(data + base + 10);
  const size_t info = base + 14;
  const uint32_t headerSize = LoadLe32(data + info);
  if (headerSize < 12 || headerSize > size - info) return false;
  const uint8_t* h = data + info;

  int64_t width, height;
  int bitCount;
  uint32_t compression = BI_RGB, clrUsed = 0;
  size_t entrySize = 4;
  if (headerSize == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte colour entries
    width = LoadLe16(h + 4);
    height = LoadLe16(h + 6);
    if (LoadLe16(h + 8) != 1) return false;
    bitCount = LoadLe16(h + 10);
    entrySize = 3;
  } else {
    if (headerSize < 16) return false;
    width = int32_t(LoadLe32(h + 4));
    height = int32_t(LoadLe32(h + 8));
    if (LoadLe16(h + 12) != 1) return false;
    bitCount = LoadLe16(h + 14);
    if (headerSize >= 20) compression = LoadLe32(h + 16);
    if (headerSize >= 36) clrUsed = LoadLe32(h + 32);
    // OS/2 2.x headers use 3 and 4 for Huffman and RLE24, which are not read.
    if (!WindowsHeaderSize(headerSize) && compression > BI_RLE4) return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
      uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
    return false;
  if (compression == kAlphaBitfields) compression = BI_BITFIELDS;
  switch (compression) {
    case BI_RGB:
      if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
      break;
    case BI_RLE8:
      if (bitCount != 8 || topDown) return false;
      break;
    case BI_RLE4:
      if (bitCount != 4 || topDown) return false;
      break;
    case BI_BITFIELDS:
      if (bitCount != 16 && bitCount != 32) return false;
      break;
    default:
      return false;  // JPEG or PNG inside, or unknown
  }

  DibFile dib;
  size_t tableAt = info + headerSize;
  if (compression == BI_BITFIELDS) {
    // The masks: inside a header that has room for them, else right behind it.
    size_t masksAt = info + 40;
    if (headerSize < 52) {
      masksAt = tableAt;
      tableAt += 12;
    }
    if (masksAt + 12 > size) return false;
    dib.colours.resize(3);
    std::memcpy(dib.colours.data(), data + masksAt, 12);
  } else if (bitCount <= 8) {
    const size_t full = size_t(1) << bitCount;
    size_t entries = clrUsed && clrUsed < full ? clrUsed : full;
    // Entries stop where the pixels begin or the data end.
    const size_t tableEnd = offBits > tableAt && offBits <= size ? offBits : size;
    entries = std::min(entries, (tableEnd - std::min(tableEnd, tableAt)) / entrySize);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + tableAt + i * entrySize;
      dib.colours.push_back(RGBQUAD{e[0], e[1], e[2], 0});
    }
    tableAt += entries * entrySize;
  }
  // The pixels begin where the file header says, or right after the table.
  const size_t bitsAt = offBits >= tableAt && offBits < size ? offBits : tableAt;
  if (bitsAt >= size) return false;
  const uint8_t* pixels = data + bitsAt;
  const size_t available = size - bitsAt;

  const size_t stride = Bitmap::DibRowBytes(int(width), bitCount);
  const uint64_t rowsBytes = uint64_t(stride) * uint64_t(height);
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    dib.bits.assign(size_t(rowsBytes), 0);
    ExpandRle(pixels, available, compression == BI_RLE4, int(width), int(height), stride, dib.bits.data());
    compression = BI_RGB;
  } else {
    if (rowsBytes > available) return false;
    dib.bits.assign(pixels, pixels + rowsBytes);
  }
  BITMAPINFOHEADER& out32 = dib.header;
  out32.biSize = 40;
  out32.biWidth = LONG(width);
  out32.biHeight = LONG(topDown ? -height : height);
  out32.biPlanes = 1;
  out32.biBitCount = WORD(bitCount);
  out32.biCompression = compression;
  out32.biSizeImage = DWORD(dib.bits.size());
  out32.biClrUsed = bitCount <= 8 ? DWORD(dib.colours.size()) : 0;
  *out = std::move(dib);
  return true;
}
