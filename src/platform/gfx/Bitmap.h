// A picture in memory: the target and source of every drawing operation.
// Colour bitmaps hold 32-bit pixels 0xAARRGGBB (bytes B, G, R, A, the order of
// a 32-bit DIB and of a Cairo ARGB32 surface). Monochrome bitmaps keep the same
// storage, restricted to black 0xFF000000 and white 0xFFFFFFFF, and show
// themselves as 1 bit per pixel (GetObject, Get/SetBitmapBits, GetDIBits).
// Drawing writes opaque pixels (alpha 0xFF); a DIB section keeps whatever its
// owner writes into its bits (premultiplied alpha for AlphaBlend).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/GfxDefs.h"
#include "platform/types/Types.h"

class Palette;

class Bitmap {
 public:
  // Largest width or height accepted; larger requests fail (nullptr).
  static constexpr int kMaxSide = 32767;

  // A device-format (32-bit) colour bitmap, filled with opaque black; with
  // `black` false its pixels are left undefined, for a caller that covers
  // every one of them at once.
  static std::shared_ptr<Bitmap> CreateColor(int width, int height, bool black = true);
  // A 1-bit bitmap. `bits`, when given, holds rows top-down, each padded to a
  // multiple of 16 bits, most significant bit first, 1 = white.
  static std::shared_ptr<Bitmap> CreateMono(int width, int height, const void* bits = nullptr, size_t bitsSize = 0);
  // A DIB section: 32-bit BI_RGB only. Rows run bottom-up when biHeight > 0,
  // top-down when < 0; *bits receives the pixel memory (zero-filled), which
  // the bitmap owns; with `zero` false it is left undefined, for a caller
  // that writes every pixel at once. Fails for other depths.
  static std::shared_ptr<Bitmap> CreateDIBSection(const BITMAPINFOHEADER& header, void** bits, bool zero = true);
  // A device bitmap initialised from a DIB (CreateDIBitmap with CBM_INIT):
  // BI_RGB at 1, 4, 8, 24 or 32 bits, or BI_BITFIELDS 16/32 with the masks in
  // `colors`. `colors` holds `colorCount` entries (the table as stored after
  // the header). `bits` holds `bitsSize` bytes; rows padded to 4 bytes.
  // `mono` asks for a 1-bit result (colours nearer white than black become
  // white). Answers nullptr on bad input (unsupported format, sizes, too few
  // bytes).
  static std::shared_ptr<Bitmap> CreateFromDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount,
                                               const void* bits, size_t bitsSize, bool mono = false);

  // Bytes of pixel stores of bitmaps gone, kept for reuse; a store not
  // taken again within half a second goes back to the system.
  static size_t KeptStoreBytes();
  // Gives every kept store back to the system now (a program at rest).
  static void GiveBackKeptStores();

  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsMono() const { return mono_; }
  int BitsPixel() const { return mono_ ? 1 : 32; }
  RECT Bounds() const { return RECT{0, 0, width_, height_}; }

  // GetObject: type 0, width, height, row bytes (mono rows padded to 16 bits,
  // colour rows 4 bytes per pixel), planes 1, bits per pixel, DIB-section bits.
  BITMAP GetObject() const;

  // Raw 1-bit or 32-bit rows (top-down) as GetObject describes them.
  // Answer the number of bytes copied.
  long SetBitmapBits(size_t size, const void* bits);
  long GetBitmapBits(size_t size, void* bits) const;

  // Writes rows [start, start + lines) of a DIB into this bitmap (scan lines
  // counted from the bottom for bottom-up DIBs, as SetDIBits does). Answers
  // the number of scan lines set, 0 on bad input.
  int SetDIBits(int start, int lines, const void* bits, size_t bitsSize, const BITMAPINFOHEADER& header,
                const RGBQUAD* colors, int colorCount);
  // GetDIBits: `header` gives width, height (sign = row order) and bit count
  // (1, 4, 8, 24 or 32). With `bits` null only the header is completed
  // (biSizeImage, biClrUsed 0) and the colour table filled. With bits, rows
  // [start, start + lines) counted as SetDIBits counts them are written (at
  // most bitsSize bytes). `colors` receives 2, 16 or 256 entries for 1, 4 and
  // 8 bits: for 1 bit black and white; else the palette's entries (or the
  // default table when none). Pixels map to the nearest table entry. Answers
  // the number of lines written (or 1 when only the header was asked), 0 on
  // bad input.
  int GetDIBits(int start, int lines, void* bits, size_t bitsSize, BITMAPINFOHEADER* header, RGBQUAD* colors,
                const Palette* palette = nullptr) const;
  // Size in bytes of the pixel rows of a DIB: rows padded to 4 bytes.
  static size_t DibRowBytes(int width, int bitCount);
  // Entries of the colour table that follows a header (biClrUsed or 2^bits
  // for 1/4/8 bits, 3 masks for BI_BITFIELDS, else 0).
  static int DibColorCount(const BITMAPINFOHEADER& header);

  // Pixel access. Row(y) is row y counted from the top whatever the memory
  // order; Stride() is the byte distance from one top-down row to the next
  // (negative for a bottom-up DIB section).
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(top_ + ptrdiff_t(y) * stride_); }
  const uint32_t* Row(int y) const { return reinterpret_cast<const uint32_t*>(top_ + ptrdiff_t(y) * stride_); }
  ptrdiff_t Stride() const { return stride_; }
  // Memory start (lowest address) and its size in bytes.
  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t DataSize() const { return size_t(height_) * size_t(width_) * 4; }
  uint32_t PixelAt(int x, int y) const { return Row(y)[x]; }
  void SetPixelAt(int x, int y, uint32_t p) { Row(y)[x] = p; }
  // Whole-bitmap fill with one pixel value.
  void Fill(uint32_t pixel);

  // Guards the pixels when a bitmap is drawn from more than one thread (a
  // window surface painted by a worker). Drawing operations take it.
  std::recursive_mutex& Mutex() const { return mutex_; }

  // Writes the bitmap as an RGB PNG file (alpha ignored). Answers success.
  bool SavePng(const std::string& path) const;

 private:
  // `zero`: the store is cleared; else its bytes are undefined until drawn.
  Bitmap(int width, int height, bool mono, bool dibSection, bool bottomUp, bool zero);

  int width_;
  int height_;
  bool mono_;
  bool dibSection_;
  // Hands the store back for later bitmaps (Bitmap.cpp keeps a few).
  struct FreeStore {
    size_t bytes;
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeStore> store_;
  uint8_t* data_ = nullptr;
  uint8_t* top_ = nullptr;
  ptrdiff_t stride_ = 0;
  mutable std::recursive_mutex mutex_;
};
