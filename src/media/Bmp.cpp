/*
 * Holds one picture in one of three forms: a shared metafile, a shared decoded image, or a bitmap
 * selected into a memory DC. The drawing methods test for them in that order. Metafiles and
 * decoded images are first rendered to a bitmap that is cached and then drawn, while the memory DC
 * is blitted or blended straight to the target. Create, CreateCompatible and Copy release the old
 * form before building the new one. The free functions around the class sort paths by extension
 * and show picture errors to the user.
 */
#include "media/Bmp.h"

#include <algorithm>
#include <cwctype>

#include "common/StringIds.h"
#include "media/imagelib/ImageLib.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"

namespace {

// The constant alpha of 255 adds no fading, so only the alpha of each pixel counts. AC_SRC_ALPHA
// expects colours already multiplied by that alpha.
constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// Has the signature of g_pfnAlphaBlend, so the drawing methods can call it through that pointer. A
// null destination counts as a failed blend.
bool BlendThroughDC(DC* dest, int x, int y, int w, int h, DC* source, int sx, int sy, int sw, int sh,
                    BLENDFUNCTION blend) {
  return dest && dest->AlphaBlend(x, y, w, h, source, sx, sy, sw, sh, blend);
}

void Beep() { host::MessageBeep(MB_ICONWARNING); }

// A bitmap in the screen's format (32-bit colour), made without a screen DC:
// that would compose the whole screen only to be asked for its format.
std::shared_ptr<Bitmap> ScreenCompatibleBitmap(int width, int height, bool black = true) {
  return Bitmap::CreateColor(width, height, black);
}

// The extension rule: after the last "." of the whole path, at most 4
// characters, lower-cased; empty without a ".".
std::u16string Extension(const char16_t* path) {
  if (!path) return {};
  std::u16string_view p(path);
  // A dot in a folder name counts too when the file name has none: "a.b/file" gives "b/fi". The
  // cut at four characters also makes "x.jpegs" come out as "jpeg".
  const size_t dot = p.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string ext(p.substr(dot + 1, 4));
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return ext;
}

}  // namespace

// The drawing layer always blends, so the entry is there from the start.
AlphaBlendProc g_pfnAlphaBlend = BlendThroughDC;

// Stores the same function as the initialiser, so calling it is optional and can be repeated.
void LoadAlphaBlend() { g_pfnAlphaBlend = BlendThroughDC; }

std::shared_ptr<Palette> CopyPalette(const Palette* palette) {
  // Zeroed first, so entries the source does not fill stay black. The new palette has 256 entries
  // either way.
  PALETTEENTRY entries[256] = {};
  if (palette) {
    palette->GetEntries(0, 256, entries);
  } else {
    DC::CreateScreen()->GetSystemPaletteEntries(0, 256, entries);
  }
  return Palette::Create(entries, 256);
}

// Tells the two kinds apart by value: 1 for "wmf", the EMF signature for "emf", and 0 for other
// extensions.
int IsMetafileExtension(const char16_t* path) {
  const std::u16string ext = Extension(path);
  if (ext == u"wmf") return 1;
  if (ext == u"emf") return int(Metafile::kEmfSignature);
  return 0;
}
bool IsPngExtension(const char16_t* path) { return Extension(path) == u"png"; }
bool IsJpegExtension(const char16_t* path) {
  const std::u16string ext = Extension(path);
  return ext == u"jpg" || ext == u"jpeg";
}
bool IsGifExtension(const char16_t* path) { return Extension(path) == u"gif"; }
bool IsBmpExtension(const char16_t* path) { return Extension(path) == u"bmp"; }
bool IsConvertibleExtension(const char16_t* path) {
  return !IsPngExtension(path) && (IsJpegExtension(path) || IsGifExtension(path) || IsBmpExtension(path));
}

void ShowPictureText(const WString& text) { host::MessageBox(nullptr, text, LoadResString(IDS_APP_TITLE), MB_OK); }
void ShowPictureMessage(UINT id) { ShowPictureText(LoadResString(id)); }

void ShowPictureRefused(const char16_t* path, bool tooLarge) {
  WString name;
  if (path && *path) {
    const NativePath native = ResolvePath(path);
    if (native.ok) {
      name = WString::FromUtf8(native.path);
    } else {
      // A path that cannot be resolved is still shown, as it was given but with forward slashes. A
      // null or empty path leaves the name out of the message.
      name = WString(path);
      std::replace(name.str().begin(), name.str().end(), u'\\', u'/');
    }
  }
  WString text = LoadResString(IDS_IMAGE_LOAD_ERROR) + name;
  if (tooLarge) text += WString(u"\n") + ImageStatusText(0, ImageErrBitmapSize);
  ShowPictureText(text);
}

void ShowPictureMessage(UINT id, const WString& argument) {
  ShowPictureText(WString::Format(LoadResString(id).view(), argument));
}
void ShowPictureMessage(UINT id, int argument) { ShowPictureText(WString::Format(LoadResString(id).view(), argument)); }

CBmp::CBmp() = default;

CBmp::~CBmp() { Free(0); }

// A nonzero `keep` releases the picture and its caches but leaves the key colour, size and flags
// as they were; 0 resets those as well.
void CBmp::Free(int keep) {
  if (m_pDC) {
    // The DC's first bitmap goes back in before the DC is dropped, so the picture's bitmap is no
    // longer selected when it is released.
    if (m_hOldBitmap) m_pDC->SelectBitmap(m_hOldBitmap);
    m_pDC.reset();
  }
  m_hBitmap.reset();
  m_hOldBitmap.reset();
  m_hMetafile.reset();
  m_pGdiPlus.reset();
  FreeCaches();
  if (keep) return;
  m_crKey = kDefaultKey;
  m_cx = m_cy = 0;
  m_bMasked = m_bAlpha = false;
}

// Both caches are derived from the current picture, so they have to go whenever it changes.
// Otherwise the next draw could show the old one.
void CBmp::FreeCaches() {
  m_pImageCache.reset();
  m_pRenderBitmap.reset();
  m_pRenderCache.reset();
  m_cxRender = m_cyRender = 0;
  m_rcRenderSource = RECT{};
}

// Tells the user about a failure itself, so callers only need to return.
bool CBmp::MakeMemoryDC(const DC* compatibleWith) {
  m_pDC = DC::CreateMemory(compatibleWith);
  if (!m_pDC) {
    ShowPictureMessage(IDS_DC_ERROR);
    return false;
  }
  return true;
}

void CBmp::SelectIntoDC(std::shared_ptr<Bitmap> bitmap) {
  m_hBitmap = bitmap;
  std::shared_ptr<Bitmap> previous = m_pDC->SelectBitmap(std::move(bitmap));
  // Only the first bitmap displaced is kept. A later call displaces a picture, not the DC's
  // original bitmap, and must not overwrite what Free selects back.
  if (!m_hOldBitmap) m_hOldBitmap = std::move(previous);
}

void CBmp::DropMemoryDC() {
  m_pDC.reset();
  m_hBitmap.reset();
  m_hOldBitmap.reset();
}

// Negative sizes become 0. The old picture is gone even when this returns 0.
int CBmp::Create(int cx, int cy, bool black) {
  Free(1);
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  // The screen's bitmaps come black.
  std::shared_ptr<Bitmap> bitmap = ScreenCompatibleBitmap(cx, cy, black);
  if (!bitmap) return 0;
  if (!MakeMemoryDC()) return 0;
  SelectIntoDC(bitmap);
  m_cx = cx;
  m_cy = cy;
  return 1;
}

int CBmp::CreateCompatible(DC* dc, int cx, int cy) {
  Free(1);
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  std::shared_ptr<Bitmap> bitmap = dc ? dc->CreateCompatibleBitmap(cx, cy) : ScreenCompatibleBitmap(cx, cy);
  if (!bitmap) return 0;
  if (!MakeMemoryDC(dc)) return 0;
  SelectIntoDC(bitmap);
  // Unlike Create, the new picture is filled with white whatever `black` default applies there.
  m_pDC->PatBlt(0, 0, cx, cy, WHITENESS);
  m_cx = cx;
  m_cy = cy;
  return 1;
}

void CBmp::Copy(const CBmp& source) {
  // Free would otherwise destroy the source before it is read.
  if (&source == this) return;
  Free(0);
  if (source.m_hMetafile) {
    m_hMetafile = source.m_hMetafile;  // metafiles are never changed once made
  } else if (source.m_pGdiPlus) {
    // Decoded images are never changed either: the copy shares it.
    m_pGdiPlus = std::make_unique<CGdiPlusBitmap>();
    m_pGdiPlus->m_pBitmap = source.m_pGdiPlus->m_pBitmap;
  } else if (source.m_pDC) {
    m_bMasked = source.m_bMasked;
    // A masked bitmap is twice as wide as m_cx: the picture on the left, its mask on the right.
    // With m_cx = 32, 64 columns are copied.
    const int width = source.m_bMasked ? source.m_cx * 2 : source.m_cx;
    std::shared_ptr<Bitmap> bitmap = ScreenCompatibleBitmap(width, source.m_cy, false);
    if (bitmap && MakeMemoryDC()) {
      SelectIntoDC(bitmap);
      m_pDC->BitBlt(0, 0, width, source.m_cy, source.m_pDC.get(), 0, 0, SRCCOPY);
    }
  }
  m_cx = source.m_cx;
  m_cy = source.m_cy;
}

// Judges a decoded image by its form alone, while IsOpaque looks at its pixels. An opaque decoded
// image therefore makes both return true, and an empty picture makes both return false.
bool CBmp::IsTransparent() const { return m_pGdiPlus || m_bMasked || m_hMetafile || m_bAlpha; }

bool CBmp::IsOpaque() const {
  if (m_hMetafile || m_bMasked || m_bAlpha) return false;
  if (m_pGdiPlus) return m_pGdiPlus->m_pBitmap && m_pGdiPlus->m_pBitmap->IsOpaque();
  return m_pDC != nullptr;
}

// Changes only how the bitmap is read, not its pixels: m_cx becomes the width of one half, or the
// full width again. The width should be even, since 65 becomes 32 and then returns as 64.
void CBmp::SetMasked(bool masked) {
  if (m_hMetafile || m_pGdiPlus) return;
  if (!m_bMasked && masked) {
    m_bMasked = masked;
    m_cx /= 2;
  } else if (m_bMasked && !masked) {
    m_cx *= 2;
    m_bMasked = false;
  } else {
    m_bMasked = masked;
  }
}

// Renders the decoded image once at full size and keeps it until FreeCaches. A failed rendering
// leaves the cache empty, so the next draw tries again.
void CBmp::UpdateCachedImage(DC* hdc) {
  (void)hdc;  // the rendering is the same for every DC
  if (m_pImageCache) return;
  if (!m_pGdiPlus || !m_pGdiPlus->m_pBitmap) return;
  const ArgbImage& image = *m_pGdiPlus->m_pBitmap;
  bool opaque = false;
  std::shared_ptr<Bitmap> bitmap =
      image.RenderPremultiplied(RECT{0, 0, image.Width(), image.Height()}, image.Width(), image.Height(), &opaque);
  if (bitmap) m_pImageCache = std::make_unique<CachedBitmap>(std::move(bitmap), opaque);
}

void CBmp::UpdateRenderCache(DC* hdc, const RECT& source, const RECT& dest) {
  const int w = dest.right - dest.left, h = dest.bottom - dest.top;
  (void)hdc;
  // Holds a single rendering, keyed by target size and source rectangle. The target position is
  // not part of the key: a 100x50 drawing moved from (0,0) to (10,20) reuses it, while switching
  // between two parts renders each time.
  if (m_pRenderCache && w == m_cxRender && h == m_cyRender && source == m_rcRenderSource) return;
  m_pRenderBitmap.reset();
  m_pRenderCache.reset();
  m_cxRender = w;
  m_cyRender = h;
  m_rcRenderSource = source;
  bool opaque = false;
  if (m_hMetafile) {
    m_pRenderBitmap = m_hMetafile->Render(w, h);
  } else if (m_pGdiPlus && m_pGdiPlus->m_pBitmap) {
    m_pRenderBitmap = m_pGdiPlus->m_pBitmap->RenderPremultiplied(source, w, h, &opaque);
  }
  // `opaque` stays false for a metafile, so its rendering is treated as having transparency.
  if (m_pRenderBitmap) m_pRenderCache = std::make_unique<CachedBitmap>(m_pRenderBitmap, opaque);
}

void CBmp::DrawOnHdc(DC* hdc, int x, int y) {
  if (!hdc) return;
  if (m_hMetafile) {
    UpdateRenderCache(hdc, RECT{0, 0, m_cx, m_cy}, RECT{x, y, x + m_cx, y + m_cy});
    if (m_pRenderCache) m_pRenderCache->Draw(*hdc, x, y);
    return;
  }
  if (m_pGdiPlus) {
    UpdateCachedImage(hdc);
    if (m_pImageCache) m_pImageCache->Draw(*hdc, x, y);
    return;
  }
  if (!m_pDC) return;
  bool ok;
  if (m_bAlpha) {
    ok = g_pfnAlphaBlend && g_pfnAlphaBlend(hdc, x, y, m_cx, m_cy, m_pDC.get(), 0, 0, m_cx, m_cy, kPerPixelAlpha);
  } else if (m_bMasked) {
    // The mask must go first. Where it is white the target survives the AND, and where it is black
    // the target is cleared; the OR then adds the picture. The picture has to be black under the
    // white mask, or its colours would mix into the target.
    if (!hdc->BitBlt(x, y, m_cx, m_cy, m_pDC.get(), m_cx, 0, SRCAND)) {
      Beep();
      return;
    }
    ok = hdc->BitBlt(x, y, m_cx, m_cy, m_pDC.get(), 0, 0, SRCPAINT);
  } else {
    ok = hdc->BitBlt(x, y, m_cx, m_cy, m_pDC.get(), 0, 0, SRCCOPY);
  }
  if (!ok) Beep();
}

// Draws without scaling: the same cx and cy measure both source and target.
void CBmp::DrawPartOnHdc(DC* hdc, int x, int y, int cx, int cy, int sx, int sy) {
  if (!hdc) return;
  if (m_hMetafile) {
    // The whole metafile fills the part; the offset only keys the cache.
    UpdateRenderCache(hdc, RECT{sx, sy, sx + cx, sy + cy}, RECT{x, y, x + cx, y + cy});
    if (m_pRenderCache) m_pRenderCache->Draw(*hdc, x, y);
    return;
  }
  if (m_pGdiPlus) {
    UpdateRenderCache(hdc, RECT{sx, sy, sx + cx, sy + cy}, RECT{x, y, x + cx, y + cy});
    if (m_pRenderCache) m_pRenderCache->Draw(*hdc, x, y);
    return;
  }
  if (!m_pDC) return;
  bool ok;
  if (m_bAlpha) {
    ok = g_pfnAlphaBlend && g_pfnAlphaBlend(hdc, x, y, cx, cy, m_pDC.get(), sx, sy, cx, cy, kPerPixelAlpha);
  } else if (m_bMasked) {
    // The mask sits m_cx columns to the right of its picture. With m_cx = 32 and sx = 8, the mask
    // is read from column 40 and the picture from column 8.
    if (!hdc->BitBlt(x, y, cx, cy, m_pDC.get(), m_cx + sx, sy, SRCAND)) {
      Beep();
      return;
    }
    ok = hdc->BitBlt(x, y, cx, cy, m_pDC.get(), sx, sy, SRCPAINT);
  } else {
    ok = hdc->BitBlt(x, y, cx, cy, m_pDC.get(), sx, sy, SRCCOPY);
  }
  if (!ok) Beep();
}

// For a metafile the source rectangle only keys the cache, and the whole metafile fills dw by dh.
// The stretch mode set here stays on `hdc` after the return.
void CBmp::StretchDrawOnHdc(DC* hdc, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh) {
  if (!hdc) return;
  hdc->SetStretchBltMode(HALFTONE);
  if (m_hMetafile) {
    UpdateRenderCache(hdc, RECT{sx, sy, sx + sw, sy + sh}, RECT{x, y, x + dw, y + dh});
    if (m_pRenderCache) m_pRenderCache->Draw(*hdc, x, y);
    return;
  }
  if (m_pGdiPlus) {
    UpdateRenderCache(hdc, RECT{sx, sy, sx + sw, sy + sh}, RECT{x, y, x + dw, y + dh});
    if (m_pRenderCache) m_pRenderCache->Draw(*hdc, x, y);
    return;
  }
  if (!m_pDC) return;
  if (m_bAlpha) {
    hdc->SetStretchBltMode(COLORONCOLOR);
    if (!g_pfnAlphaBlend || !g_pfnAlphaBlend(hdc, x, y, dw, dh, m_pDC.get(), sx, sy, sw, sh, kPerPixelAlpha)) Beep();
    return;
  }
  if (m_bMasked) {
    if (hdc->StretchBlt(x, y, dw, dh, m_pDC.get(), m_cx + sx, sy, sw, sh, SRCAND) &&
        hdc->StretchBlt(x, y, dw, dh, m_pDC.get(), sx, sy, sw, sh, SRCPAINT))
      return;
    // Fallback: the destination at source scale, the part drawn through its
    // mask onto it, and the result stretched back.
    CBmp temp;
    if (!temp.Create(sw, sh)) return;
    temp.m_pDC->SetStretchBltMode(HALFTONE);
    // The background passes through source scale. Drawing 100 columns onto 200 brings the target
    // down to 100 and back up, so it loses detail.
    if (!temp.m_pDC->StretchBlt(0, 0, sw, sh, hdc, x, y, dw, dh, SRCCOPY)) {
      Beep();
      return;
    }
    // Both sides now have the same scale, so the masked branch there can use plain blits.
    DrawPartOnHdc(temp.m_pDC.get(), 0, 0, sw, sh, sx, sy);
    if (!hdc->StretchBlt(x, y, dw, dh, temp.m_pDC.get(), 0, 0, sw, sh, SRCCOPY)) Beep();
    return;
  }
  if (!hdc->StretchBlt(x, y, dw, dh, m_pDC.get(), sx, sy, sw, sh, SRCCOPY)) Beep();
}

// The rectangle applies only to the memory DC form; metafiles and decoded images are copied whole.
// Returns 1 only if the host takes the items.
int CBmp::CopyToClipboard(int x, int y, int cx, int cy) {
  std::vector<host::ClipboardItem> items;
  if (m_hMetafile || m_pGdiPlus) {
    CBmp whole;
    if (!whole.Create(m_cx, m_cy)) return 0;
    DrawOnHdc(whole.m_pDC.get(), 0, 0);
    std::shared_ptr<ArgbImage> image = ArgbImage::FromBitmap(*whole.m_hBitmap, false);
    if (!image) return 0;
    items.push_back({"image/png", image->EncodePng()});
    // An enhanced metafile also offers its own bytes, so a receiver can keep it scalable. Other
    // metafiles go out as PNG only.
    if (m_hMetafile && m_hMetafile->GetKind() == Metafile::Kind::Enhanced) {
      const std::vector<uint8_t>& bytes = m_hMetafile->Bytes();
      items.push_back({"image/emf", std::string(bytes.begin(), bytes.end())});
    }
  } else if (m_pDC) {
    // Four zeros mean the whole picture. For a masked one that is the left half, without the mask.
    if (x == 0 && y == 0 && cx == 0 && cy == 0) {
      cx = m_cx;
      cy = m_cy;
    }
    // Made from m_pDC because its selected bitmap sets the format. In GDI, a fresh memory DC would
    // give a monochrome bitmap.
    std::shared_ptr<Bitmap> bitmap = m_pDC->CreateCompatibleBitmap(cx, cy);
    if (!bitmap || cx <= 0 || cy <= 0) return 0;
    std::unique_ptr<DC> dc = DC::CreateMemory(m_pDC.get());
    dc->SelectBitmap(bitmap);
    dc->BitBlt(0, 0, cx, cy, m_pDC.get(), x, y, SRCCOPY);
    std::shared_ptr<ArgbImage> image = ArgbImage::FromBitmap(*bitmap, m_bAlpha);
    if (!image) return 0;
    items.push_back({"image/png", image->EncodePng()});
  } else {
    return 0;
  }
  // The first item is the PNG in both branches. If encoding gave nothing, the clipboard is left
  // alone, even when EMF bytes are at hand.
  if (items.front().data.empty()) return 0;
  host::IHost* h = host::Current();
  return h && h->SetClipboard(items) ? 1 : 0;
}
