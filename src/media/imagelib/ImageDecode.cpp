// The decode pipeline: format detection, the begin step, the phases that
// SerialImageNext steps through (data, reduction, palette, assembly), the
// 24-bit expansion and the assembly of the DIB and palette blocks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/ImageReduce.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/text/ByteOrder.h"
#include "platform/text/WString.h"

namespace {

int g_screenDepth = 0;  // 0: ask the screen
ImageMessageHandler g_messageHandler;
int g_callerPaletteCount = 0;
const int32_t* g_callerPalette = nullptr;

// True when `ext` is one of the tokens of an extension list.
bool ExtensionListed(const char* list, std::u16string_view ext) {
  std::u16string token;
  for (const char* p = list;; ++p) {
    // The terminating zero counts as a separator too, so the last token is compared before the
    // loop gives up. Empty tokens are skipped: in "bmp, dib" the space after the comma yields no
    // token, and an empty ext matches nothing.
    if (*p == 0 || *p == ' ' || *p == '\t' || *p == ',') {
      if (!token.empty() && EqualsNoCaseAscii(token, ext)) return true;
      token.clear();
      if (*p == 0) return false;
    } else {
      token.push_back(char16_t(uint8_t(*p)));
    }
  }
}

void WriteFlags(uint32_t* flags, const ImageDecodeContext& c) {
  if (flags) *flags = c.Flags;
}

// Bytes in a 24-bit row, rounded up to a multiple of four: width 5 gives 15 + 3 = 18, masked down
// to 16.
size_t Rgb24Stride(int width) { return (3 * size_t(width) + 3) & ~size_t(3); }

// Releases the pair's decode (and anything it holds).
void Release(ImagePair* pair) {
  pair->decode.reset();
  pair->dib.Reset();
  pair->palette.Reset();
}

// Does one slice of the reduction to the depth in ScreenDepth; a nonzero finish closes the
// ditherer instead. SerialImageNext raises StepCount after each slice, so 0 marks the first one,
// which prepares the 24-bit input and leaves the dithering to later calls.
ImageStatus ReduceStep(ImageDecodeContext* c, int finish) {
  const int depth = c->Info.ScreenDepth;
  if (finish) {
    if (depth == 4) return ImageDither16(c, 1);
    if (depth == 8) return ImageDitherUniform(c, 1);
    return ImageDone;
  }
  if (c->StepCount == 0) {
    // A 4-bit picture already fits 16 colours, so its rows stay as they are and the flag tells the
    // palette phase to snap.
    if (c->Info.BitsPerPixel == 4 && !(c->Flags & ImageFlagForce8Bit)) {
      c->Flags |= ImageFlagSnapPalette;
      c->Info.Percent = 100;
      return ImageDone;
    }
    // Only a 4- or 8-bit target reduces; the 24-bit copy would go unused.
    if (depth != 4 && depth != 8) return ImageDone;
    return ImageMakeRgbBuffer(c) == ImageOk ? ImageMore : ImageErrMemory;
  }
  ImageStatus result = ImageDone;
  if (depth == 4) {
    // BitsPerPixel changes after the last slice; ImageAssembleDib takes the header's depth and the
    // number of colours from it.
    result = ImageDither16(c, 0);
    if (result == ImageDone) c->Info.BitsPerPixel = 4;
  } else if (depth == 8) {
    result = ImageDitherUniform(c, 0);
    if (result == ImageDone) c->Info.BitsPerPixel = 8;
  }
  return result;
}

void BuildReducedPalette(ImageDecodeContext* c) {
  if (c->Info.ScreenDepth == 4) ImagePalette16(c->Palette, (c->Flags & ImageFlagSnapPalette) != 0);
  else if (c->Info.ScreenDepth == 8) ImageBuildUniformPalette(c->Palette);
}

// Expands to 24 bits and whitens the mask half: every pixel there that is not
// black or white becomes white.
ImageStatus ExpandWithMask(ImageDecodeContext* c) {
  if (ImageMakeRgbBuffer(c) != ImageOk) return ImageErrMemory;
  c->Info.BitsPerPixel = 24;
  const int width = c->Info.Width;
  const size_t stride = Rgb24Stride(width);
  for (int y = 0; y < c->Info.Height; ++y) {
    uint8_t* row = c->RgbBits + size_t(y) * stride;
    for (int x = width / 2; x < width; ++x) {
      uint8_t* p = row + 3 * size_t(x);
      // One channel other than 0 or 255 turns the whole pixel white: (0, 128, 255) becomes white,
      // while (255, 0, 0) is kept.
      const auto odd = [](uint8_t v) { return v != 0 && v != 255; };
      if (odd(p[0]) || odd(p[1]) || odd(p[2])) p[0] = p[1] = p[2] = 255;
    }
  }
  return ImageOk;
}

// Copies `n` bytes into a screen row at `offset`, clipped to the row.
void CopyClipped(uint8_t* row, size_t rowBytes, int64_t offset, const uint8_t* src, size_t n) {
  // A negative offset drops the bytes left of the row: with offset -3 and n 10, src moves on by 3
  // and 7 bytes go to the row's start.
  if (offset < 0) {
    if (uint64_t(-offset) >= n) return;
    src += -offset;
    n -= size_t(-offset);
    offset = 0;
  }
  // This test comes before the subtraction below, which is unsigned and would wrap for an offset
  // past the row. For 16 row bytes and offset 12, an n of 10 is cut to 4.
  if (uint64_t(offset) >= rowBytes) return;
  if (n > rowBytes - size_t(offset)) n = rowBytes - size_t(offset);
  std::memcpy(row + offset, src, n);
}

// Places the picture on its logical screen in a new DIB block.
ImageStatus PlaceOnScreen(ImageDecodeContext* c) {
  const ImageInfo& in = c->Info;
  const int bits = in.BitsPerPixel;
  if (!ImageSizeOk(in.ScreenWidth, in.ScreenHeight)) return ImageErrBitmapSize;
  const size_t screenRow = DibRowBytes(in.ScreenWidth, bits);
  const size_t rowsBytes = screenRow * size_t(in.ScreenHeight);
  ImageBlock screen = ImageBlock::Allocate(kDibRowsOffset + rowsBytes);
  if (!screen) return ImageErrMemory;
  // Copies the header and colour table that ImageAssembleDib has just filled in; the three size
  // fields are then replaced.
  std::memcpy(screen.Data(), c->Dib.Data(), kDibRowsOffset);
  BITMAPINFOHEADER* h = DibHeader(screen);
  h->biWidth = in.ScreenWidth;
  h->biHeight = in.ScreenHeight;
  h->biSizeImage = DWORD(rowsBytes);
  uint8_t* rows = DibRows(screen);
  const size_t pictureRow = DibRowBytes(in.Width, bits);
  const int64_t left = int64_t(in.ImageLeft) * bits / 8;
  const bool masked = (c->Flags & ImageFlagMask) != 0;
  int blackIndex = 0, whiteIndex = 0;
  if (masked) {
    // Counting down lets the lowest matching index win: with black at 0 and 16, blackIndex ends as
    // 0.
    for (int i = 255; i >= 0; --i) {
      const uint8_t* e = c->Palette[i];
      if (e[0] == 0 && e[1] == 0 && e[2] == 0) blackIndex = i;
      if (e[0] == 255 && e[1] == 255 && e[2] == 255) whiteIndex = i;
    }
  }
  // Half a row in bytes, hence 16 instead of 8: a masked screen 100 pixels wide at 8 bits has 50
  // bytes of picture and 50 of mask.
  const size_t half = size_t(in.ScreenWidth) * size_t(bits) / 16;
  // Covers the area the picture leaves free. With a mask the left half becomes black and the right
  // half white; without one the whole screen takes the background value.
  std::memset(rows, masked ? blackIndex : in.Background, rowsBytes);
  if (masked)
    for (int y = 0; y < in.ScreenHeight; ++y) std::memset(rows + size_t(y) * screenRow + half, whiteIndex, half);
  for (int k = 0; k < in.Height; ++k) {
    // DIB rows run from the bottom up while ImageTop counts from the top. On a 100-row screen with
    // top 10 and height 20, source row 0 lands in row 70 and source row 19 in row 89, which has 10
    // rows above it.
    const int64_t screenY = int64_t(in.ScreenHeight) - in.ImageTop - in.Height + k;
    if (screenY < 0 || screenY >= in.ScreenHeight) continue;
    uint8_t* dst = rows + size_t(screenY) * screenRow;
    const uint8_t* src = c->Bits + size_t(k) * pictureRow;
    if (masked) {
      const size_t pictureHalf = size_t(in.Width) * size_t(bits) / 16;
      // Picture and mask go to their own halves at the same offset, each clipped to its half so
      // that neither spills into the other.
      CopyClipped(dst, half, left, src, pictureHalf);
      CopyClipped(dst + half, half, left, src + pictureHalf, pictureHalf);
    } else {
      // The picture's own bytes: its row padding would cover background.
      CopyClipped(dst, screenRow, left, src, (size_t(in.Width) * size_t(bits) + 7) / 8);
    }
  }
  // src points into the old block, so the swap has to wait until the copying is over; Bits and
  // RgbBits are then moved off the freed memory.
  c->Dib = std::move(screen);
  c->Bits = DibRows(c->Dib);
  c->RgbBits = c->Bits;
  return ImageOk;
}

}  // namespace

// Turns the decoded rows and palette into the finished DIB and palette blocks. The pair receives
// them at the very end, so an error on the way leaves its blocks untouched and Fail can release
// what the context holds.
ImageStatus ImageAssembleDib(ImageDecodeContext* c, ImagePair* pair) {
  ImageInfo& in = c->Info;
  const int bits = in.BitsPerPixel;
  if (c->RgbBits != c->Bits && (c->Flags & ImageFlagWhitenMask)) {
    // The block was sized for the decode depth, so 24-bit rows may not fit: a 100 by 100 picture
    // at 8 bits has 10000 bytes, its expansion 30000. The old rows can go, as the copy below
    // replaces them.
    if (c->BitsSize < c->RgbBlock.Size()) {
      ImageBlock wider = ImageBlock::Allocate(kDibRowsOffset + c->RgbBlock.Size());
      if (!wider) return ImageErrMemory;
      c->Dib = std::move(wider);
      c->Bits = DibRows(c->Dib);
      c->BitsSize = c->RgbBlock.Size();
    }
    std::memcpy(c->Bits, c->RgbBits, c->RgbBlock.Size());
  }
  BITMAPINFOHEADER* h = DibHeader(c->Dib);
  h->biSize = 40;
  h->biWidth = in.Width;
  h->biHeight = in.Height;
  h->biPlanes = 1;
  h->biBitCount = WORD(bits);
  h->biCompression = BI_RGB;
  h->biSizeImage = DWORD(uint64_t(in.Width) * uint64_t(in.Height) * uint64_t(bits) / 8);
  // Depths up to 8 have a full table, 16 entries for 4 bits and 256 for 8; for 24 or 32 bits the
  // count is 0 and the loop does nothing.
  const int colors = bits <= 8 ? 1 << bits : 0;
  RGBQUAD* table = DibColors(c->Dib);
  LOGPALETTE* pal = PaletteHeader(c->Pal);
  pal->palVersion = 0x300;
  pal->palNumEntries = WORD(colors);
  for (int i = 0; i < colors; ++i) {
    table[i] = RGBQUAD{c->Palette[i][2], c->Palette[i][1], c->Palette[i][0], 0};
    pal->palPalEntry[i] = PALETTEENTRY{c->Palette[i][0], c->Palette[i][1], c->Palette[i][2], 0};
  }
  if (in.HasScreen) {
    const ImageStatus status = PlaceOnScreen(c);
    if (status != ImageOk) return status;
  }
  pair->dib = std::move(c->Dib);
  pair->palette = std::move(c->Pal);
  // The rows now belong to the pair; a decode kept by ImageFlagKeepBlocks must not go on pointing
  // at them.
  c->Bits = c->RgbBits = nullptr;
  return ImageDone;
}

namespace {

ImageStatus Fail(ImagePair* pair, ImageStatus status) {
  // The state's other bits stay set, so the deleter run by Release still makes the finishing call
  // for a data or reduce phase that failed.
  pair->decode->State |= DecodeStateStart;
  Release(pair);
  return status;
}

}  // namespace

// ---- Dispatch and detection ----

ImageStatus ImageDescribeFormat(int format, ImageFormatInfo* info) {
  // A table entry may lack a function; this and the next three calls then answer ImageErrNotFound
  // rather than call through null.
  const ImageFormatEntry& e = ImageFormatTableEntry(format);
  if (!e.Describe) return ImageErrNotFound;
  return e.Describe(info);
}

ImageStatus ImageReadHeader(int format, const char16_t* fileName, ImageStream* stream, ImageInfo* info,
                            uint32_t flags) {
  const ImageFormatEntry& e = ImageFormatTableEntry(format);
  return e.ReadHeader ? e.ReadHeader(fileName, stream, info, flags) : ImageErrNotFound;
}

ImageStatus ImageReadPalette(int format, ImageStream* stream, ImageInfo* info, uint8_t (*palette)[3]) {
  const ImageFormatEntry& e = ImageFormatTableEntry(format);
  return e.ReadPalette ? e.ReadPalette(stream, info, palette) : ImageErrNotFound;
}

ImageStatus ImageReadData(int format, ImageDecodeContext* context, int finish) {
  const ImageFormatEntry& e = ImageFormatTableEntry(format);
  return e.ReadData ? e.ReadData(context, finish) : ImageErrNotFound;
}

std::u16string ImageFileExtension(const char16_t* path) {
  if (!path) return {};
  const std::u16string_view p(path);
  const size_t dot = p.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  // A separator after the last dot means the dot belongs to a directory: pics.old/cover has no
  // extension, while a.tar.gz gives gz.
  if (p.find_first_of(u"/\\", dot) != std::u16string_view::npos) return {};
  return std::u16string(p.substr(dot + 1));
}

ImageStatus ImageDetectFormat(const char16_t* path, int* format, ImageStream* stream) {
  const std::u16string ext = ImageFileExtension(path);
  // Formats are tried in table order and the first match wins. With a stream the content alone
  // decides and the path plays no part; without one the extension does.
  for (int f = 0; f < ImageFormatCount; ++f) {
    ImageFormatInfo info;
    if (ImageDescribeFormat(f, &info) != ImageOk) continue;
    bool match = false;
    if (stream) {
      if (stream->Size() < 2) continue;
      const uint16_t first = LoadLe16(stream->Base());
      match = first == info.signature1 || first == info.signature2;
      // Two bytes are weak evidence, so a PNG must also show the other six of its eight signature
      // bytes; a shorter stream is no PNG.
      if (match && f == ImageFormatPng) {
        static const uint8_t rest[6] = {'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        match = stream->Size() >= 8 && std::memcmp(stream->Base() + 2, rest, 6) == 0;
      }
    } else if (path) {
      match = ExtensionListed(info.extensions, ext);
    }
    if (match) {
      if (format) *format = f;
      return ImageOk;
    }
  }
  return ImageErrNotFound;
}

int ValidImageFile(const char16_t* path) {
  int format = 0;
  return path && ImageDetectFormat(path, &format, nullptr) == ImageOk ? 1 : 0;
}

// The format matters just for ImageErrNotFound, where -1 selects the wording for no images; codes
// without a case get the general text.
const char16_t* ImageStatusText(int format, ImageStatus code) {
  switch (code) {
    case ImageOk:
      return u"None";
    case ImageErrMemory:
      return u"Out of Memory";
    case ImageErrNotSupported:
      return u"Not Supported";
    case ImageErrNotFound:
      return format == -1 ? u"No Images Found" : u"Not Found";
    case ImageErrExtension:
      return u"Not Recognized File Extension";
    case ImageErrSignature:
      return u"Bad Magic Number/Signature Block";
    case ImageErrBitmapSize:
      return u"Bad Bitmap Size";
    case ImageErrRead:
      return u"Can't Read File";
    case ImageErrBmpPlanes:
      return u"Number of bitmap planes is not 1";
    case ImageErrBmpBitCount:
      return u"Bit count not 1, 4, 8 or 24";
    case ImageErrBmpHeaderSize:
      return u"cbFix bad";
    case ImageErrBmpCompression:
      return u"Compression type not uncompressed, RLE4 or RLE8";
    case ImageErrBmpIndex:
      return u"Less bitmaps in file than index requested";
    case ImageErrTiffVersion:
      return u"Version number not 42";
    case ImageErrTiffTooManyTags:
      return u"Too many tags in file";
    case ImageErrTiffTagType:
      return u"Bad tag type";
    case ImageErrTiffHeader:
      return u"Corrupt header";
    case ImageErrTiffTagMissing:
      return u"Tag missing: either Image Width, Image Length or Strip Offsets";
    case ImageErrTiffGreySamples:
      return u"Samples Per Pixel tag must be 1 for bitmap or greyscale file";
    case ImageErrTiffGreyBits:
      return u"Bits Per Sample tag must be 1, 4 or 8 for bitmap or greyscale file";
    case ImageErrTiffRgbSamples:
      return u"Samples Per Pixel tag must be 3 or more for RGB file";
    case ImageErrTiffRgbBits:
      return u"Bits Per Sample tag must be 8 for RGB file";
    case ImageErrTiffPaletteSamples:
      return u"Samples Per Pixel tag must be 1 for palettised file";
    case ImageErrTiffPaletteBits:
      return u"Bits Per Sample tag must be 1,4 or 8 for paletteised file";
    case ImageErrTiffCmykSamples:
      return u"Samples Per Pixel tag must be 4 for CMYK file";
    case ImageErrTiffCmykBits:
      return u"Bits Per Sample tag must be 8 for CMYK file";
    case ImageErrTiffCcittHuffman:
      return u"Unsupported compression type - CCITT 1D Modified Huffman";
    case ImageErrTiffCcittG3:
      return u"Unsupported compression type - CCITT T.4 G3 Facsimile";
    case ImageErrTiffCcittG4:
      return u"Unsupported compression type - CCITT T.6 G4 Facsimile";
    case ImageErrTiffCompression:
      return u"Compression tag not uncompressed, PackBits or LZW";
    case ImageErrTiffColorMapMissing:
      return u"Color Map tag missing";
    case ImageErrTiffData:
      return u"Encoded data is corrupt/unsupported compression technique";
    case ImageErrTiffPredictor:
      return u"Predictor tag bad";
    case ImageErrTiffTransparencyMask:
      return u"Photometric Interpretation tag is transparency mask (not supported)";
    case ImageErrTiffYCbCr:
      return u"Photometric Interpretion tag is Y-Cb-Cr color space (not supported)";
    case ImageErrTiffPhotometric:
      return u"Photometric Interpretation tag unsupported/bad";
    case ImageErrTiffFillOrder:
      return u"Fill Order tag must be 1";
    case ImageErrTiffPlanar:
      return u"Planar Configuration tag must be 1 for non RGB files";
    case ImageErrTiffRgbPlanar:
      return u"Planar Configuration tag must be 1 or 2 for RGB files";
    case ImageErrTiffInkSet:
      return u"Ink Set tag indicates non-CMYK color seperations";
    case ImageErrTiffOrientation:
      return u"Orientation tag must be 1 or 4";
    case ImageErrTiffIndex:
      return u"Less bitmaps in file than index requested";
    case ImageErrGifBitsPerPixel:
      return u"Bad bits per pixel";
    case ImageErrGifNoImage:
      return u"Terminator found before requested image descriptor";
    case ImageErrGifCodeSize:
      return u"Code size not in range 2 to 9";
    case ImageErrGifData:
      return u"Encoded data is corrupt";
    case ImageErrJpegEmpty:
      return u"JPEG file is empty";
    case ImageErrPngHeader:
      return u"PNG header chunk is invalid";
    case ImageErrPngData:
      return u"PNG data chunk is invalid";
    case ImageErrPngPalette:
      return u"PNG palette chunk is invalid";
    case ImageErrPngBackground:
      return u"PNG background chunk is invalid";
    case ImageErrPngTransparency:
      return u"PNG transparent chunk is invalid";
    case ImageErrPngImageData:
      return u"PNG image data is invalid";
    case ImageErrPngNoImageData:
      return u"No PNG image data to process";
    default:
      return u"General Error";
  }
}

std::u16string ImageErrorText(const char16_t* path, int format, ImageStatus code) {
  const char16_t* text = ImageStatusText(format, code);
  std::u16string name;
  if (path) {
    const std::u16string_view p(path);
    const size_t slash = p.find_last_of(u"\\/");
    name = std::u16string(slash == std::u16string_view::npos ? p : p.substr(slash + 1));
  }
  const std::u16string body(text);
  // The name is dropped when the two together pass 250 characters: a 240-character name with the
  // 13 of "Out of Memory" makes 253, so the body stands alone. Brackets, colon and spaces add 5
  // more, so a result has at most 255.
  if (name.size() + body.size() > 250) return body.substr(0, 250);
  return u"[" + name + u"]:  " + body;
}

namespace {

const ImageFormatEntry& EntryOf(const ImageDecodeContext* c) {
  return c->Entry ? *c->Entry : ImageFormatTableEntry(c->Format);
}

ImageStatus ReadData(ImageDecodeContext* c, int finish) {
  const ImageFormatEntry& e = EntryOf(c);
  return e.ReadData ? e.ReadData(c, finish) : ImageErrNotFound;
}

}  // namespace

// ---- Settings ----

int ImageScreenDepth() {
  // An override is looked up on each call, the screen once. A display of more than 4 bits counts
  // as 16, so without an override the answer is 16 or 4; ImageBeginDecode lowers it to 8 where a
  // reduction calls for that.
  if (g_screenDepth) return g_screenDepth;
  // The screen's format does not change while the program runs.
  static const int screenDepth = [] {
    const auto screen = DC::CreateScreen();
    return screen->GetDeviceCaps(BITSPIXEL) > 4 ? 16 : 4;
  }();
  return screenDepth;
}

void ImageSetScreenDepth(int depth) { g_screenDepth = depth; }

void ImageSetMessageHandler(ImageMessageHandler handler) { g_messageHandler = std::move(handler); }

void ImageShowMessage(const std::u16string& caption, const std::u16string& text) {
  if (g_messageHandler) {
    g_messageHandler(caption, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", WString(caption).ToUtf8().c_str(), WString(text).ToUtf8().c_str());
}

bool ImageSizeOk(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return false;
  // Each side is also tested by itself because a zero on the other side makes the product 0 and
  // would let a huge width pass. Zero sizes are accepted.
  if (width > int64_t(kMaxPicturePixels) || height > int64_t(kMaxPicturePixels)) return false;
  return uint64_t(width) * uint64_t(height) <= kMaxPicturePixels;
}

// Keeps the pointer, not the colours: the array has to stay alive and in place until another one
// is set.
int SetImagePalette(int count, const int32_t* colors) {
  g_callerPaletteCount = count;
  g_callerPalette = colors;
  return count;
}

const int32_t* ImageCallerPalette(int* count) {
  *count = g_callerPaletteCount;
  return g_callerPalette;
}

// ---- The pipeline ----

void ImageDecodeDeleter::operator()(ImageDecodeContext* c) const {
  if (!c) return;
  // The state tells which phase was broken off, and that phase gets its finishing call.
  // SerialImageNext makes the call itself when a phase ends normally and then moves the state on,
  // so it does not happen twice.
  if (c->State & DecodeStateData) ReadData(c, 1);
  if (c->State & DecodeStateReduce) ReduceStep(c, 1);
  delete c;
}

ImageStatus ImageMakeRgbBuffer(ImageDecodeContext* c) {
  const int width = c->Info.Width, height = c->Info.Height, bits = c->Info.BitsPerPixel;
  const size_t stride = Rgb24Stride(width);
  ImageBlock rgb = ImageBlock::Allocate(stride * size_t(height));
  if (!rgb && stride * size_t(height) != 0) return ImageErrMemory;
  const size_t inStride = DibRowBytes(width, bits);
  for (int y = 0; y < height && rgb; ++y) {
    const uint8_t* in = c->Bits + size_t(y) * inStride;
    uint8_t* out = rgb.Data() + size_t(y) * stride;
    if (bits == 24) {
      std::memcpy(out, in, 3 * size_t(width));
      continue;
    }
    if (bits != 1 && bits != 4 && bits != 8) continue;
    for (int x = 0; x < width; ++x) {
      int index;
      // Packed pixels start at the high end of a byte: at 1 bit, x = 10 is bit 5 of in[1]; at 4
      // bits, x = 3 is the low half of in[1].
      if (bits == 1) index = (in[x / 8] >> (7 - x % 8)) & 1;
      else if (bits == 4) index = (x & 1) ? in[x / 2] & 15 : in[x / 2] >> 4;
      else index = in[x];
      out[3 * x] = c->Palette[index][2];
      out[3 * x + 1] = c->Palette[index][1];
      out[3 * x + 2] = c->Palette[index][0];
    }
  }
  c->RgbBlock = std::move(rgb);
  // From here RgbBits differs from Bits, which ImageAssembleDib tests for. BitsPerPixel still
  // describes Bits; a caller that adopts the 24-bit rows changes it itself.
  c->RgbBits = c->RgbBlock.Data();
  return ImageOk;
}

ImageStatus ImageBeginDecode(ImageDecodeContext* c) {
  // Kept apart because the JPEG branch below clears the context's flags, while a caller's wish for
  // reduction has to survive it.
  const uint32_t callerFlags = c->Flags;
  c->RowsPerStep = (c->Flags & ImageFlagOneStep) ? 8192 : 10;
  c->Info.ScreenDepth = ImageScreenDepth();
  c->TransparentIndex = -1;
  if (!c->Entry) {
    int format = -1;
    if (ImageDetectFormat(nullptr, &format, c->Stream.get()) != ImageOk) return ImageErrNotFound;
    c->Format = format;
  }
  const int format = c->Format;
  const ImageFormatEntry& entry = EntryOf(c);
  if (!entry.ReadHeader || !entry.ReadPalette) return ImageErrNotFound;
  c->Info.HasScreen = 0;
  ImageStatus status = entry.ReadHeader(c->FileName, c->Stream.get(), &c->Info, c->Flags);
  if (status != ImageOk) return status;
  status = entry.ReadPalette(c->Stream.get(), &c->Info, c->Palette);
  if (status != ImageOk) return status;
  // From here on a failure still runs the module's finish (it holds state).
  c->State = DecodeStateStart | DecodeStateData;
  if (format == ImageFormatJpeg) c->Flags = 0;
  if (format != ImageFormatGif && format != ImageFormatPng) c->Flags &= ~ImageFlagMask;
  if (format != ImageFormatPng) c->Flags &= ~ImageFlagAlpha;
  // Force8Bit sets a target of 8 bits for pictures of any depth. Plain Reduce lowers the target
  // here for pictures above 8 bits: a screen depth of 16 becomes 8, one of 4 stays 4.
  if (c->Flags & ImageFlagForce8Bit) {
    c->Flags |= ImageFlagReduce;
    c->Info.ScreenDepth = 8;
  } else if (c->Info.BitsPerPixel > 8 && (callerFlags & ImageFlagReduce)) {
    c->Flags |= ImageFlagReduce;
    if (c->Info.ScreenDepth > 8) c->Info.ScreenDepth = 8;
  }
  const int bits = c->Info.BitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return ImageErrBitmapSize;
  if (!ImageSizeOk(c->Info.Width, c->Info.Height)) return ImageErrBitmapSize;
  const int width = c->Info.Width, height = c->Info.Height;
  c->RowStride = DibRowBytes(width, bits);
  c->ImageSize = c->RowStride * size_t(height);
  // The rows at the module's depth, or at 8 bits when they may be reduced
  // to a palette; a whitened mask's 24-bit rows get a block of their own.
  const size_t reduced = (c->Flags & ImageFlagReduce) ? DibRowBytes(width, 8) * size_t(height) : 0;
  // With Force8Bit, a 4-bit picture of 100 by 100 has 52-byte rows, 5200 bytes in all, but gets
  // 10000, so that the dithered 8-bit rows fit the same block.
  c->BitsSize = std::max(c->ImageSize, reduced);
  // A reader that fills its rows itself spares the clearing of them; the header area and the spare
  // bytes behind the rows are still zeroed.
  if (c->Info.FillsRows) {
    c->Dib = ImageBlock::AllocateUncleared(c->BitsSize + kDibRowsOffset);
    if (c->Dib) {
      std::memset(c->Dib.Data(), 0, kDibRowsOffset);
      std::memset(DibRows(c->Dib) + c->ImageSize, 0, c->BitsSize - c->ImageSize);
    }
  } else {
    c->Dib = ImageBlock::Allocate(c->BitsSize + kDibRowsOffset);
  }
  c->Pal = ImageBlock::Allocate(kPaletteBlockSize);
  if (!c->Dib || !c->Pal) return ImageErrMemory;
  c->Bits = DibRows(c->Dib);
  c->RgbBits = c->Bits;
  // The Start bit has to go: SerialImageNext switches on the exact value, and Start together with
  // Data would not select the data phase.
  c->State = DecodeStateData;
  c->StepCount = 0;
  return ImageMore;
}

namespace {

ImageStatus FirstStep(const char16_t* path, const void* buffer, size_t length, ImagePair* pair, uint32_t* flags,
                      bool borrow) {
  if (!pair) return ImageErrNotFound;
  Release(pair);
  pair->decode.reset(new (std::nothrow) ImageDecodeContext());
  if (!pair->decode) return ImageOk;
  ImageDecodeContext* c = pair->decode.get();
  c->Flags = flags ? *flags : 0;
  c->FileName = path;
  c->State = DecodeStateStart;
  c->Stream = ImageOpenStream(path, buffer, length, borrow);
  if (!c->Stream) {
    Release(pair);
    return ImageErrNotFound;
  }
  const ImageStatus status = ImageBeginDecode(c);
  // The flags are copied out before Release, which destroys the context, so the caller gets them
  // after a failed begin step too.
  WriteFlags(flags, *c);
  if (status != ImageMore) Release(pair);
  return status;
}

}  // namespace

// The decode goes on in later calls, when the caller may have let go of its buffer, so the buffer
// is not borrowed.
ImageStatus SerialImageFileFirst(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                 uint32_t* flags) {
  return FirstStep(path, buffer, length, pair, flags, false);
}

// Does one step of the decode and answers ImageMore until the picture is assembled; the phases run
// from data through an optional reduction and palette to assembly. Without a decode it answers
// ImageDone, so a call after the end is allowed.
ImageStatus SerialImageNext(ImagePair* pair, uint32_t* flags, int* transIndex) {
  if (!pair || !pair->decode) return ImageDone;
  ImageDecodeContext* c = pair->decode.get();
  switch (c->State) {
    case DecodeStateData: {
      const ImageStatus status = ReadData(c, 0);
      ++c->StepCount;
      if (status == ImageMore) return ImageMore;
      if (status != ImageDone) return Fail(pair, status);
      ReadData(c, 1);
      // The reader has just closed down; with the state at 0, a failed mask expansion does not
      // make the deleter close it again.
      c->State = 0;
      if ((c->Flags & ImageFlagWhitenMask) && ExpandWithMask(c) != ImageOk) return Fail(pair, ImageErrMemory);
      c->State = (c->Flags & ImageFlagReduce)        ? DecodeStateReduce
                 : (c->Flags & ImageFlagSnapPalette) ? DecodeStatePalette
                                                     : DecodeStateAssemble;
      WriteFlags(flags, *c);
      if (transIndex && (c->Flags & ImageFlagTransIndex)) *transIndex = c->TransparentIndex;
      // ReduceStep takes 0 as its first call, so the count of data steps must not carry over.
      c->StepCount = 0;
      return ImageMore;
    }
    case DecodeStateReduce: {
      const ImageStatus status = ReduceStep(c, 0);
      ++c->StepCount;
      if (status == ImageMore) return ImageMore;
      if (status != ImageDone) return Fail(pair, status);
      ReduceStep(c, 1);
      c->Flags |= ImageFlagReduce;
      WriteFlags(flags, *c);
      c->State = DecodeStatePalette;
      return ImageMore;
    }
    case DecodeStatePalette:
      BuildReducedPalette(c);
      WriteFlags(flags, *c);
      c->State = DecodeStateAssemble;
      return ImageMore;
    case DecodeStateAssemble: {
      const ImageStatus status = ImageAssembleDib(c, pair);
      if (status != ImageDone) return Fail(pair, status);
      c->State = DecodeStateDone;
      c->Info.Percent = 100;
      // The DIB and palette are already in the pair. A kept decode stays in the done state, and
      // one more call takes the default branch, which frees it.
      if (!(c->Flags & ImageFlagKeepBlocks)) pair->decode.reset();
      return ImageDone;
    }
    default:
      c->State |= DecodeStateStart;
      c->Info.Percent = 100;
      pair->decode.reset();
      return ImageDone;
  }
}

int SerialImagePercentComplete(const ImagePair* pair) {
  if (!pair || pair->IsEmpty()) return 1;
  if (pair->decode && pair->decode->State != DecodeStateDone) return pair->decode->Info.Percent;
  return 100;
}

int SerialImageCleanup(ImagePair* pair) {
  if (!pair || pair->IsEmpty()) return 1;
  Release(pair);
  return ImageOk;
}

int ImageLoadCleanup(ImagePair* pair) { return SerialImageCleanup(pair); }

ImageStatus ImageLoadFileTransIndex(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                    uint32_t* flags, int* transIndex) {
  uint32_t word = (flags ? *flags : 0) | ImageFlagOneStep;
  // The whole decode runs in this call: the caller's buffer is read in place.
  ImageStatus status = FirstStep(path, buffer, length, pair, &word, true);
  if (flags) *flags = word;
  while (status == ImageMore) status = SerialImageNext(pair, flags, transIndex);
  // The caller's own flags may have kept the decode, whose stream was opened on the borrowed
  // buffer; it goes here, before the caller can free that buffer.
  if (status == ImageDone && pair) pair->decode.reset();
  return status;
}

ImageStatus ImageLoadFile(const char16_t* path, const void* buffer, size_t length, ImagePair* pair, uint32_t* flags) {
  return ImageLoadFileTransIndex(path, buffer, length, pair, flags, nullptr);
}

ImageStatus ImageLoadKeepingDecode(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                   uint32_t* flags, const std::function<void(ImageDecodeContext&)>& kept) {
  uint32_t word = (flags ? *flags : 0) | ImageFlagKeepBlocks | ImageFlagOneStep;
  ImageStatus status = FirstStep(path, buffer, length, pair, &word, true);
  if (flags) *flags = word;
  while (status == ImageMore) status = SerialImageNext(pair, flags, nullptr);
  if (status == ImageDone && pair->decode) {
    // The context lives until the reset below, so kept must not hold on to the reference; its Dib
    // and Pal have already moved to the pair.
    if (kept) kept(*pair->decode);
    pair->decode.reset();
  }
  return status;
}

ImageStatus ImageWritePngFile(const char16_t*, const void*, const BITMAPINFOHEADER*, int, int) {
  return ImageErrNotSupported;
}
