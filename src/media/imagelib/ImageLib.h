// The image library: plain functions with status codes that decode BMP, JPEG,
// GIF, TIFF and PNG pictures into a DIB block and a palette block, convert
// bitmaps and write GIF and JPEG files.
//
// A decode is carried by the caller's ImagePair: empty, running (it holds the
// decode) or finished (it holds the DIB block and the palette block). The
// one-shot loaders (ImageLoadFile ...) run a whole decode; SerialImageFileFirst
// and SerialImageNext run it step by step.
//
// DIB block: BITMAPINFOHEADER (40 bytes; height positive, rows bottom-up),
// 256 RGBQUAD slots (2, 16 or 256 filled for 1, 4 and 8 bits), then the rows
// from byte 1064 on, each padded to 4 bytes. The header's biSizeImage is
// width x height x bits / 8 (not the padded size); use DibRowBytes.
// Palette block: LOGPALETTE, version 0x300, the entry count (0 above 8 bits),
// 256 PALETTEENTRY slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/types/Types.h"

class Bitmap;
class Palette;
class DC;
struct ImageDecodeContext;

// Status codes of the image library's functions, returned as this type; the
// numbers are kept (they are printed and compared by number).
enum ImageStatus : int {
  ImageOk = 0,
  ImageErrMemory = 1,
  ImageErrNotSupported = 2,
  ImageErrNotFound = 3,
  ImageErrExtension = 4,
  ImageErrSignature = 5,
  ImageErrBitmapSize = 6,
  ImageErrRead = 7,
  ImageErrWrite = 8,  // a writer could not write; no text of its own
  ImageMore = 68,
  ImageDone = 69,
  // Module codes: BMP 300-304, TIFF 800-829, GIF 1100-1103, JPEG 1800, PNG 1900-1906.
  ImageErrBmpPlanes = 300,
  ImageErrBmpBitCount = 301,
  ImageErrBmpHeaderSize = 302,
  ImageErrBmpCompression = 303,
  ImageErrBmpIndex = 304,
  ImageErrTiffVersion = 800,
  ImageErrTiffTooManyTags = 801,
  ImageErrTiffTagType = 802,
  ImageErrTiffHeader = 803,
  ImageErrTiffTagMissing = 804,
  ImageErrTiffGreySamples = 805,
  ImageErrTiffGreyBits = 806,
  ImageErrTiffRgbSamples = 807,
  ImageErrTiffRgbBits = 808,
  ImageErrTiffPaletteSamples = 809,
  ImageErrTiffPaletteBits = 810,
  ImageErrTiffCmykSamples = 811,
  ImageErrTiffCmykBits = 812,
  ImageErrTiffCcittHuffman = 813,
  ImageErrTiffCcittG3 = 814,
  ImageErrTiffCcittG4 = 815,
  ImageErrTiffCompression = 816,
  ImageErrTiffColorMapMissing = 817,
  ImageErrTiffData = 818,
  ImageErrTiffPredictor = 819,
  ImageErrTiffTransparencyMask = 821,
  ImageErrTiffYCbCr = 822,
  ImageErrTiffPhotometric = 823,
  ImageErrTiffFillOrder = 824,
  ImageErrTiffPlanar = 825,
  ImageErrTiffRgbPlanar = 826,
  ImageErrTiffInkSet = 827,
  ImageErrTiffOrientation = 828,
  ImageErrTiffIndex = 829,
  ImageErrGifBitsPerPixel = 1100,
  ImageErrGifNoImage = 1101,
  ImageErrGifCodeSize = 1102,
  ImageErrGifData = 1103,
  ImageErrJpegEmpty = 1800,
  ImageErrPngHeader = 1900,
  ImageErrPngData = 1901,
  ImageErrPngPalette = 1902,
  ImageErrPngBackground = 1903,
  ImageErrPngTransparency = 1904,
  ImageErrPngImageData = 1905,
  ImageErrPngNoImageData = 1906,
};

// Formats, in the order of the format table.
enum ImageFormat {
  ImageFormatBmp = 0,
  ImageFormatJpeg = 1,
  ImageFormatGif = 2,
  ImageFormatTiff = 3,
  ImageFormatPng = 4,
  ImageFormatCount = 5,
};

// The flag word (ImageLoadFlags) passed into and back out of the loaders.
constexpr uint32_t ImageFlagSnapPalette = 0x10;
constexpr uint32_t ImageFlagReduce = 0x20;
constexpr uint32_t ImageFlagSkipBlack = 0x40;
constexpr uint32_t ImageFlagKeepGreys = 0x80;
constexpr uint32_t ImageFlagJpegAutoScale = 0x100;
constexpr uint32_t ImageFlagJpegHalf = 0x200;
constexpr uint32_t ImageFlagJpegQuarter = 0x400;
constexpr uint32_t ImageFlagJpegEighth = 0x800;
constexpr uint32_t ImageFlagJpegPalette = 0x1000;
constexpr uint32_t ImageFlagMask = 0x2000;
constexpr uint32_t ImageFlagFirstImage = 0x4000;
constexpr uint32_t ImageFlagTransIndex = 0x8000;
constexpr uint32_t ImageFlagForce8Bit = 0x10000;
constexpr uint32_t ImageFlagAlpha = 0x20000;
constexpr uint32_t ImageFlagKeepBlocks = 0x100000;
constexpr uint32_t ImageFlagOneStep = 0x200000;
constexpr uint32_t ImageFlagNoDither = 0x400000;
constexpr uint32_t ImageFlagWhitenMask = 0x800000;

// Layout of the DIB and palette blocks.
constexpr size_t kDibColorSlots = 256;
constexpr size_t kDibRowsOffset = 1064;  // 40-byte header + 256 RGBQUAD
constexpr size_t kPaletteBlockSize = 1032;

// An owning, zero-filled block of memory (the library's global memory
// blocks: DIB, palette, rows).
class ImageBlock {
 public:
  ImageBlock() = default;
  // A zero-filled block; empty when size is 0 or memory is short.
  static ImageBlock Allocate(size_t size);
  // The same, its bytes left as they come: for a block its user fills whole.
  static ImageBlock AllocateUncleared(size_t size);
  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  bool Empty() const { return !data_; }
  explicit operator bool() const { return bool(data_); }
  void Reset() {
    data_.reset();
    size_ = 0;
  }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> data_;
  size_t size_ = 0;
};

// Views of a DIB block (at least kDibRowsOffset bytes) and a palette block.
inline BITMAPINFOHEADER* DibHeader(ImageBlock& dib) { return reinterpret_cast<BITMAPINFOHEADER*>(dib.Data()); }
inline const BITMAPINFOHEADER* DibHeader(const ImageBlock& dib) {
  return reinterpret_cast<const BITMAPINFOHEADER*>(dib.Data());
}
inline RGBQUAD* DibColors(ImageBlock& dib) { return reinterpret_cast<RGBQUAD*>(dib.Data() + 40); }
inline const RGBQUAD* DibColors(const ImageBlock& dib) { return reinterpret_cast<const RGBQUAD*>(dib.Data() + 40); }
inline uint8_t* DibRows(ImageBlock& dib) { return dib.Data() + kDibRowsOffset; }
inline const uint8_t* DibRows(const ImageBlock& dib) { return dib.Data() + kDibRowsOffset; }
inline LOGPALETTE* PaletteHeader(ImageBlock& pal) { return reinterpret_cast<LOGPALETTE*>(pal.Data()); }
inline const LOGPALETTE* PaletteHeader(const ImageBlock& pal) {
  return reinterpret_cast<const LOGPALETTE*>(pal.Data());
}
// Bytes of one DIB row: (width x bits + 31) / 32 x 4.
inline size_t DibRowBytes(int width, int bits) { return (size_t(width) * size_t(bits) + 31) / 32 * 4; }

struct ImageDecodeDeleter {
  void operator()(ImageDecodeContext* context) const;
};

// The caller's handle pair (the DIB and palette variables). Empty, running
// (`decode` holds the decode; the library's own) or finished (`dib` and
// `palette` hold the blocks, the caller's). Destroying a pair releases
// whatever it holds.
struct ImagePair {
  ImageBlock dib;
  ImageBlock palette;
  std::unique_ptr<ImageDecodeContext, ImageDecodeDeleter> decode;

  bool IsEmpty() const { return !decode && dib.Empty() && palette.Empty(); }
  bool IsRunning() const { return bool(decode); }
  bool IsFinished() const { return !decode && !dib.Empty(); }
};

// ---- One-shot loading ----
// The data are the `length` bytes at `buffer` when buffer is not null and
// length not 0, else the file at `path`. ImageDone: the pair holds the blocks
// and *flags the final flags; with ImageFlagTransIndex in them the
// transparent index is stored. Any other result: the pair is empty.
// `flags` and `transIndex` may be null.
ImageStatus ImageLoadFile(const char16_t* path, const void* buffer, size_t length, ImagePair* pair, uint32_t* flags);
ImageStatus ImageLoadFileTransIndex(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                    uint32_t* flags, int* transIndex);
// Frees what the pair holds (as SerialImageCleanup).
int ImageLoadCleanup(ImagePair* pair);

// ---- Incremental loading ----
// Reads the whole input and runs the begin step. ImageMore: continue with
// SerialImageNext. ImageErrNotFound: the input could not be read. Other
// values: the begin step failed. On failure the pair is left empty.
ImageStatus SerialImageFileFirst(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                 uint32_t* flags);
// One step. ImageMore: call again. ImageDone: finished (at once for an empty
// pair). Other values: failed; the pair is empty.
ImageStatus SerialImageNext(ImagePair* pair, uint32_t* flags, int* transIndex);
// Progress 0 to 100; 100 for finished blocks; 1 for a null or empty pair.
int SerialImagePercentComplete(const ImagePair* pair);
// Ends a running decode or frees finished blocks; empties the pair. 1 for a
// null or empty pair, else 0.
int SerialImageCleanup(ImagePair* pair);

// A one-shot load with ImageFlagKeepBlocks and ImageFlagOneStep added: after
// the assembly `kept` receives the finished decode (the pair already holds the
// blocks), then the decode is released. For the GIF animation loader, which
// builds its block list from the GIF module's state there.
ImageStatus ImageLoadKeepingDecode(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                   uint32_t* flags, const std::function<void(ImageDecodeContext&)>& kept);

// ---- Palette and validity ----
// Remembers a caller colour table (three 32-bit values a colour: red, green,
// blue) for JPEG decoding with ImageFlagJpegPalette; the caller keeps it
// alive. Answers the count.
int SetImagePalette(int count, const int32_t* colors);
// 1 when the path's extension is in one of the formats' extension lists.
int ValidImageFile(const char16_t* path);
// The text of a status code, "General Error" for a code without one.
// `format` is the format index (-1: none), which words ImageErrNotFound.
const char16_t* ImageStatusText(int format, ImageStatus code);
// The text of a status code after the file's name: "[file]:  text".
std::u16string ImageErrorText(const char16_t* path, int format, ImageStatus code);

// ---- Writers ----
// Writes bottom-up 24-bit rows (blue, green, red) as a JPEG file. Rows are
// 3 x width rounded up to 4 bytes, or with `paddedWidth` 3 x (width rounded
// up to 4 pixels). Quality 1-100, 0 for the library's default. The rows are
// not changed. ImageOk, ImageErrNotFound (cannot create) or ImageErrWrite.
ImageStatus ImageWriteJpegFile(const char16_t* path, int quality, const void* rows, const BITMAPINFOHEADER* header,
                               int paddedWidth);
// There is no PNG writer: answers ImageErrNotSupported and writes nothing.
ImageStatus ImageWritePngFile(const char16_t* path, const void* rows, const BITMAPINFOHEADER* header, int a, int b);

// ---- Bitmap conversions (device bitmaps of the platform layer) ----
using HBITMAP = std::shared_ptr<Bitmap>;
using HPALETTE = std::shared_ptr<Palette>;
// A caller's DIB (header + 256 colour slots, then `rows`) run through the
// decode pipeline with `flags` (for example ImageFlagReduce).
HBITMAP ConvertBitmapImage(const DC* dc, const BITMAPINFO* info, const void* rows, uint32_t flags);
// As ConvertBitmapImage, the result as blocks: 1, with the pair empty when
// the decode failed.
int ConvertBitmapBits(const BITMAPINFO* info, const void* rows, uint32_t flags, ImagePair* out);
// A picture and a monochrome mask for a transparent index (-1: the colour of
// the bottom-left pixel). 1 success, 0 failure.
int CreateAnimationMaskImage(HBITMAP* picture, HBITMAP* mask, int transIndex, const DC* dc, const BITMAPINFO* info,
                             const void* rows, uint32_t flags);
// A bitmap as a JPEG file. 0 success, 1 failure.
int CreateJPEGFromBitmap(const HBITMAP& bitmap, const HPALETTE& palette, const char16_t* path, int quality);
// The bitmap turned by `degrees` (clockwise on screen), optionally enlarged to
// hold the whole turned picture; null on failure.
HBITMAP CreateRotatedImage(const DC* dc, const HBITMAP& bitmap, double degrees, int enlarge);
// Bitmaps of one size as a GIF file of up to three images (the second and
// third may be null), reduced to the caller's 256-colour table (which becomes
// the custom palette) or the fixed palette, nearest colour. `transparent`:
// red, green, blue of the transparent colour, or null. 0, or 1 when a bitmap
// cannot be captured. Built with the GIF module.
int CreateGIFButtonFromBitmaps(const HBITMAP& first, const HBITMAP& second, const HBITMAP& third,
                               const HPALETTE& palette, const char16_t* path, const uint8_t* transparent,
                               const RGBQUAD* table);
int CreateGIFFromBitmap(const HBITMAP& bitmap, const HPALETTE& palette, const char16_t* path,
                        const uint8_t* transparent, const RGBQUAD* table);
// Frames (each record's `bitmap`) as an animated GIF; a negative loop count
// writes no loop block. 0, or 1 when a frame cannot be captured.
struct GifBlockRecord;
int ImageWriteAnimGifFile(const char16_t* path, int count, int loopCount, GifBlockRecord* frames, const RGBQUAD* table);
// Loads a picture file and names it as a web picture: ".jpg" appended for
// deeper than 8 bits, else ".gif"; with `write` the file is written. The
// name comes back in `name` (the caller's text is the base). 1 when written.
// Built with the GIF module.
int ImageConvertWebImage(const char16_t* path, std::u16string* name, int write, int quality);

extern "C" {

// Counts the image descriptors of a GIF file (GIF87a or GIF89a) by walking
// its blocks without decoding pixels. `count` is set to 0 first and to the
// number of images once the trailer is reached. Answers ImageOk,
// ImageErrNotFound (cannot open), ImageErrSignature or ImageErrRead (the file
// ends before the trailer; the count stays 0).
ImageStatus ImageCountGifImages(const char16_t* path, int* count);

// The exported form: ImageOk with the number of images of the GIF file, or
// the status of the count.
ImageStatus ImageCountGIFFrames(const char16_t* path, int* count);
}
