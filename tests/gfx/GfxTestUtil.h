// Helpers of the drawing tests: memory DCs over small bitmaps with known pixels.
#pragma once
#include <memory>
#include <vector>

#include "platform/gfx/DC.h"

struct Canvas {
  std::shared_ptr<Bitmap> bitmap;
  std::unique_ptr<DC> dc;
  COLORREF At(int x, int y) const { return ColorFromPixel(bitmap->PixelAt(x, y)); }
  uint32_t Raw(int x, int y) const { return bitmap->PixelAt(x, y); }
};

inline Canvas MakeCanvas(int w, int h, COLORREF fill = RGB(0, 0, 0), bool mono = false) {
  Canvas c;
  c.bitmap = mono ? Bitmap::CreateMono(w, h) : Bitmap::CreateColor(w, h);
  c.bitmap->Fill(PixelFromColor(fill));
  c.dc = DC::CreateMemory();
  c.dc->SelectBitmap(c.bitmap);
  return c;
}

// A canvas whose pixels are given row by row.
inline Canvas MakeCanvas(int w, int h, const std::vector<COLORREF>& pixels) {
  Canvas c = MakeCanvas(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.bitmap->SetPixelAt(x, y, PixelFromColor(pixels[size_t(y) * size_t(w) + size_t(x)]));
  return c;
}

// Counts pixels of one colour inside a rectangle.
inline int CountColor(const Canvas& c, RECT r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += c.At(x, y) == color;
  return n;
}
