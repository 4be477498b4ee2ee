// GIF front ends: bitmaps reduced to 256 colours for the GIF writers, and the
// web-picture re-save. Built with the GIF module (its writers).
#if __has_include("media/imagelib/GifWriter.h")
#include <string>
#include <vector>

#include "media/imagelib/GifRecords.h"
#include "media/imagelib/GifWriter.h"
#include "media/imagelib/ImageCapture.h"
#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageReduce.h"
#include "platform/gfx/Palette.h"

namespace {

// The palette of a GIF front end: the caller's colour table (which becomes
// CustomPalette) or FixedPalette256. Answers whether the custom one is used.
bool ChooseGifPalette(ImageDecodeContext* c, const RGBQUAD* table) {
  if (table) {
    for (int i = 0; i < 256; ++i) {
      // RGBQUAD stores blue first and Palette red first, so the channels are copied by name. The
      // table must hold 256 entries.
      c->Palette[i][0] = table[i].rgbRed;
      c->Palette[i][1] = table[i].rgbGreen;
      c->Palette[i][2] = table[i].rgbBlue;
    }
    ImageCustomPalette(c->Palette, true);
    return true;
  }
  ImagePaletteFixed(c->Palette, false);
  return false;
}

// Quantises 24-bit rows into 8-bit rows with the chosen palette, nearest colour.
void QuantiseRows(ImageDecodeContext* c, const ImageCapture& capture, uint8_t* out, bool custom) {
  c->Info.Width = capture.header.biWidth;
  c->Info.Height = capture.header.biHeight;
  c->RgbBits = const_cast<uint8_t*>(capture.rows.data());
  c->Bits = out;
  c->Flags = ImageFlagNoDither;
  // The step function has to match the palette that ChooseGifPalette installed, which is why its
  // answer is passed in as custom. A call with 0 does part of the work and answers ImageMore while
  // some is left; the closing call with 1 finishes the run.
  ImageStatus (*step)(ImageDecodeContext*, int) = custom ? ImageDitherCustom : ImageDitherFixed;
  while (step(c, 0) == ImageMore) {
  }
  step(c, 1);
}

// A 1064-byte 8-bit description with the chosen palette as its colour table.
std::vector<uint8_t> EightBitInfo(const ImageDecodeContext& c, int w, int h) {
  std::vector<uint8_t> info(kDibRowsOffset, 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  *header = BITMAPINFOHEADER{40, w, h, 1, 8, BI_RGB, DWORD(DibRowBytes(w, 8) * size_t(h)), 0, 0, 0, 0};
  // The colour table follows the 40-byte header directly: 40 + 256 * 4 = 1064 bytes, the whole
  // block.
  auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + 40);
  for (int i = 0; i < 256; ++i) colors[i] = RGBQUAD{c.Palette[i][2], c.Palette[i][1], c.Palette[i][0], 0};
  return info;
}

}  // namespace

// Writes up to three bitmaps of one size as the images of a single GIF, sharing one palette.
// Answers 1 when first is missing, a size differs or a capture fails, in each case before the
// writer is called.
int CreateGIFButtonFromBitmaps(const HBITMAP& first, const HBITMAP& second, const HBITMAP& third,
                               const HPALETTE& palette, const char16_t* path, const uint8_t* transparent,
                               const RGBQUAD* table) {
  if (!first) return 1;
  ImageDecodeContext c;
  const bool custom = ChooseGifPalette(&c, table);
  // Index of the first palette entry that equals the transparent colour in all three channels; it
  // stays -1 when no entry matches exactly or no colour was given.
  int transIndex = -1;
  if (transparent)
    for (int i = 0; i < 256 && transIndex < 0; ++i)
      if (c.Palette[i][0] == transparent[0] && c.Palette[i][1] == transparent[1] && c.Palette[i][2] == transparent[2])
        transIndex = i;
  const int w = first->Width(), h = first->Height();
  const Palette* selected = palette ? palette.get() : Palette::Default().get();
  std::vector<std::vector<uint8_t>> images;
  for (const HBITMAP* b : {&first, &second, &third}) {
    // The first missing bitmap ends the list, so third is ignored when second is null.
    if (!*b) break;
    ImageCapture capture;
    if ((*b)->Width() != w || (*b)->Height() != h || !ImageCaptureBitmap(**b, selected, &capture)) return 1;
    // Rows are padded to four bytes: a width of 10 takes 12 bytes a row, so 5 rows need 60.
    images.emplace_back(DibRowBytes(w, 8) * size_t(h));
    QuantiseRows(&c, capture, images.back().data(), custom);
  }
  const std::vector<uint8_t> info = EightBitInfo(c, w, h);
  std::vector<const uint8_t*> rows;
  rows.reserve(images.size());
  for (const auto& image : images) rows.push_back(image.data());
  ImageWriteGif(path, int(rows.size()), rows.data(), reinterpret_cast<const BITMAPINFO*>(info.data()), transIndex);
  return 0;
}

int CreateGIFFromBitmap(const HBITMAP& bitmap, const HPALETTE& palette, const char16_t* path,
                        const uint8_t* transparent, const RGBQUAD* table) {
  return CreateGIFButtonFromBitmaps(bitmap, nullptr, nullptr, palette, path, transparent, table);
}

int ImageWriteAnimGifFile(const char16_t* path, int count, int loopCount, GifBlockRecord* frames,
                          const RGBQUAD* table) {
  if (!frames || count < 0) return 1;
  ImageDecodeContext c;
  const bool custom = ChooseGifPalette(&c, table);
  std::vector<std::vector<uint8_t>> images;
  int w = 0, h = 0;
  for (int i = 0; i < count; ++i) {
    GifBlockRecord& frame = frames[i];
    ImageCapture capture;
    if (!frame.bitmap || !ImageCaptureBitmap(*frame.bitmap, nullptr, &capture)) return 1;
    images.emplace_back(DibRowBytes(capture.header.biWidth, 8) * size_t(capture.header.biHeight));
    QuantiseRows(&c, capture, images.back().data(), custom);
    // Growing images later moves the inner vectors but not their heap buffers, so this pointer
    // still holds when the writer runs.
    frame.rows = images.back().data();
    if (i == 0) w = capture.header.biWidth, h = capture.header.biHeight;
  }
  if (count > 0) {
    const std::vector<uint8_t> info = EightBitInfo(c, w, h);
    ImageWriteAnimGif(path, count, loopCount, frames, reinterpret_cast<const BITMAPINFO*>(info.data()));
  }
  for (int i = 0; i < count; ++i) frames[i].rows = nullptr;
  return 0;
}

// Appends an extension chosen by depth to name: a 24-bit picture gets .jpg, one of 8 bits or fewer
// .gif. The name changes even when write is 0, so a caller can ask for the name alone, though the
// answer is then 0; 1 means the writer succeeded.
int ImageConvertWebImage(const char16_t* path, std::u16string* name, int write, int quality) {
  if (!name) return 0;
  ImagePair pair;
  if (ImageLoadFile(path, nullptr, 0, &pair, nullptr) != ImageDone) return 0;
  const BITMAPINFOHEADER& h = *DibHeader(pair.dib);
  if (h.biBitCount > 8) {
    *name += u".jpg";
    return write && ImageWriteJpeg(name->c_str(), quality, DibRows(pair.dib), &h, 0) == ImageOk ? 1 : 0;
  }
  *name += u".gif";
  const uint8_t* rows = DibRows(pair.dib);
  // The DIB block starts with its header and colour table, so it can serve as the writer's
  // BITMAPINFO as it is.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(pair.dib.Data());
  return write && ImageWriteGif(name->c_str(), 1, &rows, info, -1) == ImageOk ? 1 : 0;
}

#endif
