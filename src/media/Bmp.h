// The picture that every run-time window draws with. One picture holds one
// kind of content: a raster picture (a bitmap kept selected in the picture's
// own memory DC: plain, masked, or with per-pixel alpha), a metafile drawn
// scaled to any rectangle, or a 32-bit ARGB image (PNG and JPEG files named
// by path) drawn through cached bitmaps.
//
// Masked layout: the bitmap is 2 x m_cx wide; the left half is the picture
// with transparent pixels black, the right half the mask (white where
// transparent). Alpha layout: a 32-bit DIB section with premultiplied alpha.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/GdiPlusBitmap.h"
#include "platform/gfx/ArgbImage.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Metafile.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

using HENHMETAFILE = std::shared_ptr<Metafile>;

// The blending entry that pictures with alpha, transitions and fades call;
// null when blending is not available (then no alpha pictures are made).
using AlphaBlendProc = bool (*)(DC* dest, int x, int y, int w, int h, DC* source, int sx, int sy, int sw, int sh,
                                BLENDFUNCTION blend);
extern AlphaBlendProc g_pfnAlphaBlend;

// Fills g_pfnAlphaBlend (it is filled from the start; kept for start-up code
// and tests that cleared it).
void LoadAlphaBlend();
// A new palette of 256 entries: the first 256 of `palette`, or of the
// system palette when null (zeros here: the screen has none).
std::shared_ptr<Palette> CopyPalette(const Palette* palette);

// Extension tests: the text after the last "." of the whole path, cut to 4
// characters, compared without regard to case.
int IsMetafileExtension(const char16_t* path);  // 1 wmf, 0x464D4520 emf, else 0
bool IsPngExtension(const char16_t* path);
bool IsJpegExtension(const char16_t* path);
bool IsGifExtension(const char16_t* path);
bool IsBmpExtension(const char16_t* path);
// Not png, and one of jpg, jpeg, gif, bmp.
bool IsConvertibleExtension(const char16_t* path);

// Colours of the 6 x 6 x 6 cube (levels 255 down to 0, first byte fastest),
// then 40 zero entries.
const RGBQUAD* GetWebPalette();

// Packed DIB of a bitmap (header, colour table, rows) at 1, 4, 8 or 24 bits
// as the bitmap's depth asks; empty on failure.
std::vector<uint8_t> GetDib(const Bitmap& bitmap, const Palette* palette);
// Writes a BMP file: file header, then the packed DIB. True when written.
bool SaveDibAsBmp(const char16_t* path, const std::vector<uint8_t>& dib);
// Colour entries after a 40-byte or 12-byte header: biClrUsed when it is not
// 0 (unbounded: readers bound it), else 2, 16 or 256 for 1, 4 and 8 bits and
// none for other depths; and their byte size.
DWORD DibColourCount(const void* header);
int DibColourTableSize(const void* header);

// Converts a picture file (not a metafile) into a width x height picture
// file of the destination's extension (bmp, gif, jpg, jpeg; png only from PNG
// and JPEG sources). 1 when written.
int ConvertImageFile(const char16_t* source, const char16_t* destination, int width, int height, int quality);

// Reads (writes) in pieces of at most 0xFFFF (0x7FFF) bytes; the count, or
// 0 when a piece fails or comes back short.
size_t ReadFileInChunks(FILE* file, void* buffer, size_t count);
size_t WriteFileInChunks(FILE* file, const void* buffer, size_t count);

struct DibFile;

class CBmp {
 public:
  static constexpr COLORREF kDefaultKey = 0x00FF00FF;

  CBmp();
  virtual ~CBmp();
  CBmp(const CBmp&) = delete;
  CBmp& operator=(const CBmp&) = delete;

  // Releases everything the picture owns; keep 0 also resets size, flags
  // and colour key.
  void Free(int keep);
  // Blank picture compatible with the screen, black. 1 on success. With
  // `black` false the pixels are left undefined, for a caller that covers
  // them all at once.
  int Create(int cx, int cy, bool black = true);
  // Blank picture compatible with `dc`, white. 1 on success.
  int CreateCompatible(DC* dc, int cx, int cy);
  // This picture becomes a copy of `source` (an alpha picture copies as a
  // plain one).
  void Copy(const CBmp& source);

  // Drawing; the DC forms do nothing for a null DC.
  void Draw(DC* dc, int x, int y) { DrawOnHdc(dc, x, y); }
  void DrawOnHdc(DC* hdc, int x, int y);
  void DrawPart(DC* dc, int x, int y, int cx, int cy, int sx, int sy) { DrawPartOnHdc(dc, x, y, cx, cy, sx, sy); }
  void DrawPartOnHdc(DC* hdc, int x, int y, int cx, int cy, int sx, int sy);
  void StretchDraw(DC* dc, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh) {
    StretchDrawOnHdc(dc, x, y, dw, dh, sx, sy, sw, sh);
  }
  void StretchDrawOnHdc(DC* hdc, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh);

  // Puts the picture (or, for a raster picture, the rectangle; all 0 = the
  // whole) on the clipboard as a PNG image. 1 on success.
  int CopyToClipboard(int x, int y, int cx, int cy);
  bool IsTransparent() const;
  // Covers its whole rectangle with opaque pixels whatever lies under it: a
  // plain raster picture, or an image (IsGdiPlusImage) whose pixels are all
  // opaque. Such a picture is copied, never blended.
  bool IsOpaque() const;
  bool IsGdiPlusImage() const { return m_pGdiPlus != nullptr; }
  void SetMasked(bool masked);

  // The caches of ARGB images and rendered metafiles.
  void UpdateCachedImage(DC* hdc);
  void UpdateRenderCache(DC* hdc, const RECT& source, const RECT& dest);

  // ---- Loading ----
  // From a path (buffer null, size 0) or a buffer. showError selects the
  // message when the image library cannot load it, or a picture is refused
  // for its size. `how` (PNG and JPEG files by path) sets the size they are
  // decoded at and the budget they take from, and tells why one was refused.
  int Load(const char16_t* path, const void* buffer, int size, int showError, ArgbDecode* how = nullptr);
  // A program resource of raw picture bytes through Load.
  int LoadImageResource(UINT id, int showError);
  // A program bitmap resource (a packed DIB).
  int LoadBitmapResource(UINT id);
  // ".wmf" and ".emf" through LoadMetafile, anything else as a BMP file.
  int LoadBitmapFile(const char16_t* path);
  HENHMETAFILE LoadMetafile(const char16_t* path, const void* buffer, int size);
  int ReadBmpFile(const char16_t* path);
  int ReadBitmapResource(UINT id, const char16_t* name);
  // Makes the bitmap from a packed DIB's header, colours and rows. 0 (after
  // message IDS_DIB_ERROR) when the bitmap cannot be made.
  int CreateFromDib(DC* screen, const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount,
                    const void* bits, size_t bitsSize);

  // ---- Transforms and export ----
  int MakeMaskOf(CBmp& source);
  void DrawWithMask(DC* dc, CBmp& mask, int x, int y, int sx, int sy);
  int MirrorFrames(CBmp& source, int frameWidth);
  int FlipVertical(CBmp& source);
  int CaptureScreen(int x, int y, int cx, int cy);
  int PasteFromClipboard();
  void Fill(DWORD rop);
  int Resize(int cx, int cy);
  int Crop(const RECT& rect);
  void FreeCaches();
  int BuildPalette(RGBQUAD out[256]);
  COLORREF FindFreeColour(const RGBQUAD* table, int count);
  std::vector<uint8_t> GetBmpImage();
  int SaveAsBmp(const char16_t* path);
  int PrepareTransparentExport(RGBQUAD* out, int maxWidth, int maxHeight);
  int LoadBitmapResourceWithMask(UINT id, CBmp& mask);
  void SetColourKey(COLORREF key) { m_crKey = key; }

  // The bitmap's pixels as a 24-bit top-down copy (picture half of a
  // masked picture); empty without a raster picture.
  std::vector<uint32_t> GetDib24() const;

  std::unique_ptr<DC> m_pDC;
  std::shared_ptr<Bitmap> m_hBitmap;
  std::shared_ptr<Bitmap> m_hOldBitmap;
  HENHMETAFILE m_hMetafile;
  int m_cx = 0;
  int m_cy = 0;
  COLORREF m_crKey = kDefaultKey;
  bool m_bMasked = false;
  bool m_bAlpha = false;
  std::unique_ptr<CGdiPlusBitmap> m_pGdiPlus;
  std::unique_ptr<CachedBitmap> m_pImageCache;
  std::shared_ptr<Bitmap> m_pRenderBitmap;
  std::unique_ptr<CachedBitmap> m_pRenderCache;
  int m_cxRender = 0;
  int m_cyRender = 0;
  RECT m_rcRenderSource{};

 private:
  // Makes the memory DC of a raster picture; message IDS_DC_ERROR when it cannot.
  bool MakeMemoryDC(const DC* compatibleWith = nullptr);
  // Selects `bitmap` into the memory DC, keeping the DC's previous one.
  void SelectIntoDC(std::shared_ptr<Bitmap> bitmap);
  // Drops the memory DC after a failed load.
  void DropMemoryDC();
  // Replaces the raster content with `dc` holding `bitmap` (transforms).
  void ReplaceRaster(std::unique_ptr<DC> dc, std::shared_ptr<Bitmap> bitmap, std::shared_ptr<Bitmap> old);
  int LoadWithImageLibrary(const char16_t* path, const void* buffer, int size, int showError);
  int LoadGdiPlus(const char16_t* path, int showError, ArgbDecode* how);
  // A BMP file (path, or buffer and size) through the picture type's own
  // reader, into the memory DC that exists.
  int LoadDibFile(const char16_t* path, const void* buffer, int size);
  int CreateFromDibFile(DibFile& dib);
};

// Shows one of the picture messages (string id, optional argument) in a
// plain message box with an OK button.
void ShowPictureText(const WString& text);
// The message of a picture that cannot be loaded, naming `path` as the file
// system does; a picture refused for its size says so.
void ShowPictureRefused(const char16_t* path, bool tooLarge);
void ShowPictureMessage(UINT id);
void ShowPictureMessage(UINT id, const WString& argument);
void ShowPictureMessage(UINT id, int argument);
