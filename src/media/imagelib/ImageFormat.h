// What a format module of the image library sees: the decode context, the
// picture description its readers fill, and its entry in the format table.
//
// Adding a format: write its four entry points in its own files, define
//   extern const ImageFormatEntry kXxxFormatEntry = {XxxDescribe, XxxReadHeader,
//                                                    XxxReadPalette, XxxReadData};
// and put its line into ImageFormatTable.cpp; its status codes and their
// texts go into ImageStatus (ImageLib.h) and ImageStatusText. A module keeps its own state in
// an ImageModuleState subclass that ReadHeader stores in info->module; the
// pipeline frees it with the decode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/imagelib/ImageLib.h"
#include "media/imagelib/ImageStream.h"

// Record filled by a format's Describe.
struct ImageFormatInfo {
  const char* shortName = "";
  const char* longName = "";
  const char* extensions = "";  // separated by blanks, tabs or commas
  uint16_t signature1 = 0;      // first 16 bits of the data as stored (little-endian)
  uint16_t signature2 = 0;      // 0 when the format has one signature
};

// A format module's own state for one decode.
struct ImageModuleState {
  virtual ~ImageModuleState() = default;
};

// The part of a decode that the header and palette readers receive.
struct ImageInfo {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;  // 1, 4, 8, 24 or 32
  int ScreenDepth = 0;   // 4, 8 or 16: the depth a reduction aims at
  int Percent = 0;
  // Set by a module whose ReadData writes every byte of the rows (padding,
  // and rows it does not make, included): the rows are not cleared first.
  bool FillsRows = false;
  std::unique_ptr<ImageModuleState> module;  // the format module's state
  // Logical screen (GIF): the picture is placed on a larger screen.
  int HasScreen = 0;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  int ImageLeft = 0;
  int ImageTop = 0;
  uint8_t Background = 0;
};

// Decode states (DecodeState).
constexpr uint32_t DecodeStateStart = 0x2000;
constexpr uint32_t DecodeStateData = 0x100;
constexpr uint32_t DecodeStateReduce = 0x400;
constexpr uint32_t DecodeStatePalette = 0x800;
constexpr uint32_t DecodeStateAssemble = 0x200;
constexpr uint32_t DecodeStateDone = 0x1000;

// One running decode.
struct ImageDecodeContext {
  uint32_t State = DecodeStateStart;
  uint32_t Flags = 0;                  // the ImageLoadFlags in effect
  const char16_t* FileName = nullptr;  // borrowed; may be null
  int Format = -1;
  ImageInfo Info;
  uint8_t Palette[256][3] = {};  // red, green, blue
  std::unique_ptr<ImageStream> Stream;
  size_t ImageSize = 0;        // Height x RowStride
  size_t RowStride = 0;        // bytes per row at BitsPerPixel
  ImageBlock Dib;              // the DIB block being built (rows at kDibRowsOffset)
  ImageBlock Pal;              // the palette block being built
  uint8_t* Bits = nullptr;     // rows area of Dib
  uint8_t* RgbBits = nullptr;  // 24-bit work rows; Bits until an expansion
  ImageBlock RgbBlock;         // owns RgbBits after an expansion
  size_t BitsSize = 0;         // bytes of the rows area
  int StepCount = 0;
  // Colour reduction state.
  size_t RgbStride = 0;
  size_t OutStride = 0;
  int RowCounter = 0;
  std::unique_ptr<int16_t[]> ErrorRow;
  std::unique_ptr<uint8_t[]> DitherRow;
  int RowsPerStep = 10;
  int TransparentIndex = -1;
  // A reader of the library's own (the bitmap conversions' DIB reader) used
  // in place of the table's entry for Format; no detection then.
  const struct ImageFormatEntry* Entry = nullptr;
};

// Entry points of one format.
struct ImageFormatEntry {
  ImageStatus (*Describe)(ImageFormatInfo* info);
  // Reads the header from the stream's start: Width, Height, BitsPerPixel, its
  // own state (info->module) and, for GIF, the logical screen. 0 or a code.
  ImageStatus (*ReadHeader)(const char16_t* fileName, ImageStream* stream, ImageInfo* info, uint32_t flags);
  // Fills the picture's colours. 0 or a code.
  ImageStatus (*ReadPalette)(ImageStream* stream, ImageInfo* info, uint8_t (*palette)[3]);
  // finish 0: decodes up to RowsPerStep more rows into Bits (bottom-up rows
  // of RowStride bytes), updates Percent and TransparentIndex; ImageMore while
  // rows remain, ImageDone when complete, or a code. finish 1: releases the
  // module's state; ImageDone.
  ImageStatus (*ReadData)(ImageDecodeContext* context, int finish);
};

// The table, one entry per ImageFormat (ImageFormatTable.cpp). An entry with
// null entry points is a format not built in.
const ImageFormatEntry& ImageFormatTableEntry(int format);

// Table-driven dispatch by format index; ImageErrNotFound for a format that
// is not built in.
ImageStatus ImageDescribeFormat(int format, ImageFormatInfo* info);
ImageStatus ImageReadHeader(int format, const char16_t* fileName, ImageStream* stream, ImageInfo* info, uint32_t flags);
ImageStatus ImageReadPalette(int format, ImageStream* stream, ImageInfo* info, uint8_t (*palette)[3]);
ImageStatus ImageReadData(int format, ImageDecodeContext* context, int finish);

// The format of the data (by signature) or, without a stream, of the path's
// extension. 0 with *format set, or ImageErrNotFound.
ImageStatus ImageDetectFormat(const char16_t* path, int* format, ImageStream* stream);
// The text after the path's last ".", empty when there is none or when a "/"
// or "\" follows it.
std::u16string ImageFileExtension(const char16_t* path);

// Pipeline steps (ImageDecode.cpp).
ImageStatus ImageBeginDecode(ImageDecodeContext* context);
// Writes the header and colours, places the picture on its logical screen
// (HasScreen), and hands the DIB and palette blocks to the pair. ImageDone, or
// a code when the screen's block cannot be had.
ImageStatus ImageAssembleDib(ImageDecodeContext* context, ImagePair* pair);
// Expands Bits at BitsPerPixel into 24-bit rows in RgbBits. ImageErrMemory
// when the work rows cannot be had.
ImageStatus ImageMakeRgbBuffer(ImageDecodeContext* context);

// The screen depth that a reduction aims at (4, 8 or 16), from the screen.
// Tests set a depth of their own; 0 returns to the screen.
int ImageScreenDepth();
void ImageSetScreenDepth(int depth);

// Messages that a module shows the user (the JPEG library's). By default
// written to the standard error stream; the application sets a handler that
// shows a message box.
using ImageMessageHandler = std::function<void(const std::u16string& caption, const std::u16string& text)>;
void ImageSetMessageHandler(ImageMessageHandler handler);
void ImageShowMessage(const std::u16string& caption, const std::u16string& text);

// The caller colour table given to SetImagePalette (three values a colour)
// and its count; null when none was given.
const int32_t* ImageCallerPalette(int* count);

// Writes bottom-up 24-bit rows as a JPEG file (see ImageWriteJpegFile).
ImageStatus ImageWriteJpeg(const char16_t* path, int quality, const void* rows, const BITMAPINFOHEADER* header,
                           int paddedWidth);

// Checked size arithmetic for sizes that come from a file: false when the
// picture is empty or exceeds kMaxPicturePixels.
bool ImageSizeOk(int64_t width, int64_t height);
