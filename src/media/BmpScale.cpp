/*
 * Resizes a picture in place by stretching it into a new bitmap and copying that back over it; a
 * horizontal percentage of zero is taken from an installable source function, or 100 without one.
 */
#include "media/BmpScale.h"

#include <atomic>

#include "platform/sys/Registration.h"

namespace {
std::atomic<ZoomPercentSource> g_zoomSource{nullptr};
}

void SetZoomPercentSource(ZoomPercentSource source) { g_zoomSource = source; }

bool ScaleBitmap(CBmp* picture, int xPercent, int yPercent) {
  if (xPercent == 0) {
    const ZoomPercentSource source = sys::Registered(g_zoomSource.load(), "SetZoomPercentSource");
    xPercent = source ? source() : 100;
  }
  if (yPercent == 0) yPercent = xPercent;
  if (xPercent == 100 && yPercent == 100) return true;
  if (!picture || picture->m_cx == 0 || picture->m_bAlpha || picture->IsGdiPlusImage() || picture->m_hMetafile ||
      !picture->m_pDC)
    return false;
  const bool masked = picture->m_bMasked;
  const int half = picture->m_cx;
  if (masked) picture->SetMasked(0);
  auto scale = [](int64_t percent, int64_t size) {
    const int64_t v = percent * size / 100;
    return int(v < 0 ? 0 : v > Bitmap::kMaxSide ? Bitmap::kMaxSide + 1 : v);
  };
  // Each half is scaled by itself and then doubled, so picture and mask stay equally wide: a half
  // of 5 at 50% gives 2 * 2 = 4, where 10 at 50% would give 5.
  const int width = masked ? scale(xPercent, half) * 2 : scale(xPercent, picture->m_cx);
  const int height = scale(yPercent, picture->m_cy);
  CBmp scaled;
  if (!scaled.Create(width, height)) {
    if (masked) picture->SetMasked(1);
    return false;
  }
  picture->StretchDraw(scaled.m_pDC.get(), 0, 0, width, height, 0, 0, picture->m_cx, picture->m_cy);
  if (masked) scaled.SetMasked(1);
  picture->Copy(scaled);
  return true;
}
