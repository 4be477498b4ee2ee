// A 32-bit ARGB image with straight (not premultiplied) alpha, the pixel
// format 0xAARRGGBB of the "32bppARGB" images that pictures loaded by path
// are held as. It decodes PNG and JPEG files, saves PNG, JPEG and BMP files,
// and makes the premultiplied bitmaps ("cached bitmaps") it is drawn from.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/types/Types.h"

class DC;

// How a picture is decoded, and why it was not.
struct ArgbDecode {
  // Decoded no larger than this (area average); 0 keeps the picture's size.
  int fitWidth = 0, fitHeight = 0;
  // Pixels of pictures (their own size) still to be decoded; a larger picture
  // is refused, a decoded one takes its pixels. None: no budget.
  uint64_t* pixelBudget = nullptr;
  enum class Refusal { None, Unreadable, TooLarge, OverBudget };
  Refusal refusal = Refusal::None;  // set when the decode answers null
};

class ArgbImage {
 public:
  // A clear image (every pixel 0); null for sizes outside 1..Bitmap::kMaxSide.
  static std::shared_ptr<ArgbImage> Create(int width, int height);
  // Decodes a PNG or JPEG file, told apart by its first bytes (not by its
  // name). Null when the file cannot be read or decoded, or `how` refuses it
  // (which says why). A PNG fitted to a smaller size is reduced row by row,
  // never held at its own size.
  static std::shared_ptr<ArgbImage> LoadFile(const std::string& path, ArgbDecode* how = nullptr);
  // The same from bytes in memory.
  static std::shared_ptr<ArgbImage> Decode(const void* data, size_t size, ArgbDecode* how = nullptr);
  // A copy of a bitmap's pixels: premultiplied ones are turned straight,
  // others taken as opaque.
  static std::shared_ptr<ArgbImage> FromBitmap(const Bitmap& bitmap, bool premultiplied);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t* Row(int y) { return pixels_->Row(y); }
  const uint32_t* Row(int y) const { return static_cast<const Bitmap&>(*pixels_).Row(y); }
  // Every pixel opaque: known for JPEG files and opaque PNG files, else
  // false. Whoever writes pixels of a decoded image says so again.
  bool IsOpaque() const { return opaque_; }

  // A copy of the rectangle (clipped to the image); null when nothing is left.
  std::shared_ptr<ArgbImage> Clone(const RECT& area) const;

  // The part `source` of the image scaled into width x height (area
  // average), premultiplied, as a top-down 32-bit DIB section. Source parts
  // outside the image are clear. Null for empty sizes. `opaque`, when given,
  // is set when every pixel of the result is opaque. The whole of an opaque
  // image at its own size is the image's own pixels: read, never written.
  std::shared_ptr<Bitmap> RenderPremultiplied(const RECT& source, int width, int height, bool* opaque = nullptr) const;
  // Draws the part `source` scaled into the destination rectangle, source
  // over (the image drawn on the pixels there).
  bool Draw(DC& dc, const RECT& dest, const RECT& source) const;

  // Saves by MIME type: "image/png", "image/jpeg" (quality 1..100, 0 = 75;
  // alpha dropped over white), "image/bmp" (24 bits, alpha dropped over
  // white). False on an unknown type or a write failure.
  bool Save(const std::string& path, std::string_view mime, int quality = 0) const;
  // PNG file bytes (for the clipboard); empty on failure.
  std::string EncodePng() const;

 private:
  // `clear`: every pixel 0; else undefined until the maker writes them all.
  ArgbImage(int width, int height, bool clear);
  static std::shared_ptr<ArgbImage> Make(int width, int height, bool clear);
  static std::shared_ptr<ArgbImage> DecodeAny(const void* data, size_t size, ArgbDecode* how);
  static std::shared_ptr<ArgbImage> DecodePng(const uint8_t* p, size_t size, ArgbDecode* how);
  static bool Admit(int64_t w, int64_t h, ArgbDecode* how);
  // Reads a PNG's pixels (ArgbImage.cpp).
  friend struct PngPixels;
  // Writes the part `source` premultiplied into `part` (of its size).
  void Premultiplied(const RECT& source, Bitmap& part, bool* opaque) const;

  int width_;
  int height_;
  bool opaque_ = false;
  // A top-down DIB section, so that an opaque image draws from it as it is.
  std::shared_ptr<Bitmap> pixels_;
};

// A premultiplied bitmap kept in a memory DC of its own, drawn source over
// (an opaque one is copied: the result is the same).
class CachedBitmap {
 public:
  explicit CachedBitmap(std::shared_ptr<Bitmap> bitmap, bool opaque = false);
  int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  int Height() const { return bitmap_ ? bitmap_->Height() : 0; }
  bool Draw(DC& dc, int x, int y) const;

 private:
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_ptr<DC> dc_;
  bool opaque_ = false;
};
