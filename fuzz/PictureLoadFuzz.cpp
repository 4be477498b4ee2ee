// libFuzzer harness for pictures loaded from bytes: metafiles (placeable,
// plain and enhanced) and everything the image library reads. A loaded
// picture must have a sane size and draw scaled into a small canvas.
#include <cstddef>
#include <cstdint>

#include "media/Bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    LoadAlphaBlend();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  CBmp picture;
  if (!picture.Load(nullptr, data, int(size), 0)) {
    if (picture.m_pDC || picture.m_hMetafile) __builtin_trap();
    return 0;
  }
  if (picture.m_cx < 0 || picture.m_cy < 0) __builtin_trap();
  std::shared_ptr<Bitmap> canvas = Bitmap::CreateColor(32, 32);
  std::unique_ptr<DC> dc = DC::CreateMemory();
  dc->SelectBitmap(canvas);
  picture.StretchDraw(dc.get(), 0, 0, 32, 32, 0, 0, picture.m_cx, picture.m_cy);
  picture.DrawPart(dc.get(), 0, 0, 16, 16, 1, 1);
  return 0;
}
