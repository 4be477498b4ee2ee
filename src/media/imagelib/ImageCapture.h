// Device bitmaps captured as bottom-up 24-bit rows (GetDIBits), for the
// JPEG and GIF front ends and the rotation.
#pragma once
#include <new>
#include <vector>

#include "media/imagelib/ImageLib.h"
#include "platform/gfx/Bitmap.h"

// A bitmap as bottom-up 24-bit rows.
struct ImageCapture {
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> rows;
};

inline bool ImageCaptureBitmap(const Bitmap& bitmap, const Palette* palette, ImageCapture* out) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return false;
  const size_t stride = DibRowBytes(w, 24);
  out->header = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, DWORD(stride * size_t(h)), 0, 0, 0, 0};
  try {
    out->rows.assign(stride * size_t(h), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  BITMAPINFOHEADER query = out->header;
  return bitmap.GetDIBits(0, h, out->rows.data(), out->rows.size(), &query, nullptr, palette) == h;
}
