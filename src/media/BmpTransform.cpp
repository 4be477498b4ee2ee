// Masks, mirrors, captures, clipboard paste, fills, resizing and cropping of
// raster pictures.
#include <algorithm>
#include <cstring>

#include "common/StringIds.h"
#include "media/Bmp.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

namespace {

// A 32-bit DIB section (for pictures with alpha), top-down.
std::shared_ptr<Bitmap> MakeAlphaBitmap(int cx, int cy) {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return Bitmap::CreateDIBSection(header, &bits);
}

}  // namespace

// Callers pass a finished DC with its new bitmap already selected, and set m_cx and m_cy
// themselves afterwards. The outgoing DC first gets back the bitmap it held before, because a
// bitmap should not be released while a DC still has it selected.
void CBmp::ReplaceRaster(std::unique_ptr<DC> dc, std::shared_ptr<Bitmap> bitmap, std::shared_ptr<Bitmap> old) {
  if (m_pDC && m_hOldBitmap) m_pDC->SelectBitmap(m_hOldBitmap);
  m_pDC = std::move(dc);
  m_hBitmap = std::move(bitmap);
  m_hOldBitmap = std::move(old);
  FreeCaches();
}

// Only the first m_cx columns are converted, so the second half of a masked source is left out.
// The colour test works by changing the source's background colour for one blit; it is put back
// afterwards, so the source ends as it began.
int CBmp::MakeMaskOf(CBmp& source) {
  if (source.m_hMetafile || !source.m_pDC) return 0;
  Free(1);
  const int cx = source.m_cx, cy = source.m_cy;
  std::shared_ptr<Bitmap> mask = Bitmap::CreateMono(std::max(cx, 0), std::max(cy, 0));
  if (!mask) return 0;
  if (!MakeMemoryDC()) return 0;
  SelectIntoDC(mask);
  // Colour to monochrome: pixels of the source's background colour (black)
  // become white.
  const COLORREF background = source.m_pDC->SetBkColor(RGB(0, 0, 0));
  m_pDC->BitBlt(0, 0, cx, cy, source.m_pDC.get(), 0, 0, SRCCOPY);
  source.m_pDC->SetBkColor(background);
  m_cx = cx;
  m_cy = cy;
  m_bMasked = m_bAlpha = false;
  return 1;
}

void CBmp::DrawWithMask(DC* dc, CBmp& mask, int x, int y, int sx, int sy) {
  if (!dc || m_hMetafile || m_pGdiPlus || !m_pDC || !mask.m_pDC) return;
  // Where the mask is white the AND keeps the target and the OR must add nothing, so this picture
  // has to be black there. Where the mask is black the target is cleared and takes the picture's
  // colour. With the two blits swapped, the black mask would wipe out the picture just drawn.
  dc->BitBlt(x, y, m_cx, m_cy, mask.m_pDC.get(), sx, sy, SRCAND);
  dc->BitBlt(x, y, m_cx, m_cy, m_pDC.get(), sx, sy, SRCPAINT);
}

int CBmp::MirrorFrames(CBmp& source, int frameWidth) {
  if (source.m_hMetafile || !source.m_pDC || &source == this) return 0;
  const int cx = source.m_cx, cy = source.m_cy;
  // Picture and mask halves are mirrored one by one; a single mirror over the full width would
  // swap them.
  const int halves = source.m_bMasked ? 2 : 1;
  std::shared_ptr<Bitmap> bitmap = source.m_pDC->CreateCompatibleBitmap(cx * halves, cy);
  if (!bitmap) return 0;
  Free(1);
  if (!MakeMemoryDC(source.m_pDC.get())) return 0;
  SelectIntoDC(bitmap);
  m_pDC->SetStretchBltMode(COLORONCOLOR);
  const int frame = frameWidth > 0 ? frameWidth : cx;
  const int frames = frame > 0 ? cx / frame : 0;
  // Each frame of each half mirrored in its place.
  for (int half = 0; half < halves; ++half)
    for (int i = 0; i < frames; ++i) {
      const int left = half * cx + i * frame;
      // Drawing starts at the frame's last column and runs left: with frame 16 and left 16, source
      // column 16 lands on 31 and column 31 on 16.
      m_pDC->StretchBlt(left + frame - 1, 0, -frame, cy, source.m_pDC.get(), left, 0, frame, cy, SRCCOPY);
    }
  m_cx = cx;
  m_cy = cy;
  m_bMasked = source.m_bMasked;
  m_bAlpha = false;
  return 1;
}

int CBmp::FlipVertical(CBmp& source) {
  if (source.m_hMetafile || !source.m_pDC || &source == this) return 0;
  // The halves lie side by side, so one flip of the doubled width turns picture and mask together;
  // with cy 10, source row 0 lands on row 9.
  const int width = source.m_bMasked ? source.m_cx * 2 : source.m_cx, cy = source.m_cy;
  std::shared_ptr<Bitmap> bitmap = source.m_pDC->CreateCompatibleBitmap(width, cy);
  if (!bitmap) return 0;
  Free(1);
  if (!MakeMemoryDC(source.m_pDC.get())) return 0;
  SelectIntoDC(bitmap);
  m_pDC->SetStretchBltMode(COLORONCOLOR);
  m_pDC->StretchBlt(0, cy - 1, width, -cy, source.m_pDC.get(), 0, 0, width, cy, SRCCOPY);
  m_cx = source.m_cx;
  m_cy = cy;
  m_bMasked = source.m_bMasked;
  m_bAlpha = false;
  return 1;
}

int CBmp::CaptureScreen(int x, int y, int cx, int cy) {
  // One zero replaces both sizes: 200 by 0 captures an area of the whole screen's size, still
  // starting at x and y.
  if (cx == 0 || cy == 0) {
    const SIZE screen = DC::GetScreenSize();
    cx = screen.cx;
    cy = screen.cy;
  }
  if (!Create(cx, cy)) return 0;
  std::unique_ptr<DC> screen = DC::CreateScreen();
  return m_pDC->BitBlt(0, 0, m_cx, m_cy, screen.get(), x, y, SRCCOPY) ? 1 : 0;
}

int CBmp::PasteFromClipboard() {
  host::IHost* h = host::Current();
  std::string png;
  if (!h || !h->GetClipboard("image/png", &png) || png.empty()) return 0;
  std::shared_ptr<ArgbImage> image = ArgbImage::Decode(png.data(), png.size());
  if (!image || image->Width() == 0 || image->Height() == 0) return 0;
  if (!Create(image->Width(), image->Height())) return 0;
  // A clipboard bitmap is opaque.
  for (int y = 0; y < m_cy; ++y) {
    const uint32_t* in = image->Row(y);
    uint32_t* out = m_hBitmap->Row(y);
    // The OR sets the alpha byte to 255 and leaves the colour bits unblended: 0x40102030 becomes
    // 0xFF102030.
    for (int x = 0; x < m_cx; ++x) out[x] = in[x] | 0xFF000000u;
  }
  return 1;
}

void CBmp::Fill(DWORD rop) {
  if (m_pDC) m_pDC->PatBlt(0, 0, m_cx, m_cy, rop);
}

// The new bitmap is filled in a DC of its own and swapped in at the end, so each failure returns
// with the old raster still in place. Negative sizes count as 0.
int CBmp::Resize(int cx, int cy) {
  if (!m_pDC || m_hMetafile || m_pGdiPlus) return 0;
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  std::shared_ptr<Bitmap> bitmap = m_bAlpha ? MakeAlphaBitmap(cx, cy) : m_pDC->CreateCompatibleBitmap(cx, cy);
  if (!bitmap) return 0;
  std::unique_ptr<DC> dc = DC::CreateMemory(m_pDC.get());
  if (!dc) {
    ShowPictureMessage(IDS_DC_ERROR);
    return 0;
  }
  std::shared_ptr<Bitmap> old = dc->SelectBitmap(bitmap);
  dc->SetStretchBltMode(HALFTONE);
  dc->SetBrushOrg(0, 0);
  if (m_bMasked) {
    // Flattened onto the colour key at the picture's size, then stretched.
    CBmp flat;
    if (!flat.Create(m_cx, m_cy) || !flat.m_pDC->FillSolidRect(RECT{0, 0, m_cx, m_cy}, m_crKey)) {
      host::MessageBeep(MB_ICONWARNING);
      return 0;
    }
    DrawPartOnHdc(flat.m_pDC.get(), 0, 0, m_cx, m_cy, 0, 0);
    if (!dc->StretchBlt(0, 0, cx, cy, flat.m_pDC.get(), 0, 0, m_cx, m_cy, SRCCOPY)) {
      host::MessageBeep(MB_ICONWARNING);
      return 0;
    }
    // The result is one picture wide with no mask half behind it, so the flag has to go with the
    // mask.
    m_bMasked = false;
  } else if (!dc->StretchBlt(0, 0, cx, cy, m_pDC.get(), 0, 0, m_cx, m_cy, SRCCOPY)) {
    return 0;
  }
  ReplaceRaster(std::move(dc), std::move(bitmap), std::move(old));
  m_cx = cx;
  m_cy = cy;
  return 1;
}

int CBmp::Crop(const RECT& rect) {
  if (!m_pDC || m_hMetafile || m_pGdiPlus) return 0;
  const int cx = std::max<int>(rect.right - rect.left, 0), cy = std::max<int>(rect.bottom - rect.top, 0);
  std::shared_ptr<Bitmap> bitmap = m_bAlpha ? MakeAlphaBitmap(cx, cy) : m_pDC->CreateCompatibleBitmap(cx, cy);
  if (!bitmap) return 0;
  std::unique_ptr<DC> dc = DC::CreateMemory(m_pDC.get());
  if (!dc) {
    ShowPictureMessage(IDS_DC_ERROR);
    return 0;
  }
  std::shared_ptr<Bitmap> old = dc->SelectBitmap(bitmap);
  if (m_bAlpha) {
    // The premultiplied pixels as they are.
    dc->BitBlt(0, 0, cx, cy, m_pDC.get(), rect.left, rect.top, SRCCOPY);
  } else {
    // A masked picture is cut flattened onto its colour key.
    if (m_bMasked) dc->FillSolidRect(RECT{0, 0, cx, cy}, m_crKey);
    DrawPartOnHdc(dc.get(), 0, 0, cx, cy, rect.left, rect.top);
    m_bMasked = false;
  }
  // The old DC is the source of the copies above, so it may be replaced only now.
  ReplaceRaster(std::move(dc), std::move(bitmap), std::move(old));
  m_cx = cx;
  m_cy = cy;
  return 1;
}
