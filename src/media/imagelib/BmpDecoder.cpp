/*
 * Decodes Windows and OS/2 bitmaps for the image library, which reaches the code through the
 * callbacks in kBmpFormatEntry. The header callback creates a BmpDecoder and parks it in
 * ImageInfo::module, where the palette and data callbacks find it again. The palette step also
 * arms firstStep_, so it comes before the data even for 24-bit pictures. Plain rows are read in
 * one call, while RLE data are decoded a few rows per call, with the place kept in in_, row_ and
 * col_. A final call with finish set frees the decoder.
 */
#include "media/imagelib/BmpDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/imagelib/ImageLib.h"

namespace {

bool GoodBitCount(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

}  // namespace

ImageStatus BmpDecoder::ReadHeader(const ByteCursor& input) {
  in_ = input;
  in_.Seek(0);
  uint32_t magic = in_.U16();
  if (magic == 0x4142) {  // "BA": bitmap array header in front of the first bitmap
    // With the two magic bytes just read this makes a 14-byte array header, and the bitmap's own
    // magic follows it.
    in_.Skip(12);
    magic = in_.U16();
  }
  if (magic != 0x4D42) return ImageErrSignature;
  // The palette is located from this place, the bitmap's own magic; bitsOffset_ counts from the
  // beginning of the data instead.
  start_ = in_.Tell() - 2;
  in_.Skip(4);
  in_.U16();
  in_.U16();
  bitsOffset_ = in_.U32();
  headerSize_ = in_.U32();
  int32_t width, height;
  uint32_t planes, bitCount;
  // The 12-byte header has 16-bit unsigned sizes, no compression field and no colour count, so the
  // count follows from the depth: 8 bits give 256.
  if (headerSize_ == 12) {
    width = int32_t(in_.U16());
    height = int32_t(in_.U16());
    planes = in_.U16();
    bitCount = in_.U16();
    windows_ = false;
    compression_ = 0;
    colorsUsed_ = bitCount < 24 ? 1u << bitCount : 0;
  } else {
    const uint32_t size = headerSize_;
    if (size < 16 || size > 64 || (size % 4 != 0 && size != 42 && size != 46)) return ImageErrBmpHeaderSize;
    width = int32_t(in_.U32());
    height = int32_t(in_.U32());
    planes = in_.U16();
    bitCount = in_.U16();
    // From here on a field is read only if the header is long enough to hold it; a 16-byte header
    // ends after the bit count and counts as uncompressed.
    compression_ = size > 16 ? in_.U32() : 0;
    if (size > 20) in_.Skip(4);
    if (size > 24) in_.Skip(4);
    if (size > 28) in_.Skip(4);
    colorsUsed_ = size > 32 ? in_.U32() : (bitCount < 32 ? 1u << bitCount : 0);
    // A stored count of 0 means the full table for the depth. The depth has not been checked yet,
    // so the test against 32 keeps the shift defined.
    if (colorsUsed_ == 0 && bitCount != 24 && bitCount < 32) colorsUsed_ = 1u << bitCount;
    windows_ = true;
  }
  // Rows stored top-down are turned over after reading; compressed ones
  // cannot be, and negative widths mean nothing.
  topDown_ = height < 0 && height != INT32_MIN;
  // INT32_MIN has no positive counterpart; it is left out of topDown_ and fails the height test
  // below.
  if (topDown_) height = -height;
  if (width <= 0 || height <= 0 || (topDown_ && compression_ != 0)) return ImageErrBitmapSize;
  if (planes != 1) return ImageErrBmpPlanes;
  if (!GoodBitCount(bitCount)) return ImageErrBmpBitCount;
  Width = width;
  Height = height;
  BitsPerPixel = int(bitCount);
  return ImageOk;
}

void BmpDecoder::ReadPalette(uint8_t palette[768]) {
  firstStep_ = true;
  if (BitsPerPixel == 24) return;
  if (windows_) {
    // The table follows the 14-byte file header and the info header, so a 40-byte header puts it
    // 54 bytes behind the magic.
    in_.Seek(uint64_t(start_) + 14 + headerSize_);
    // The stored count can be any 32-bit number; the cap keeps the writes within the 768 bytes.
    const uint32_t n = std::min<uint32_t>(colorsUsed_, 256);
    for (uint32_t i = 0; i < n; ++i) {
      // Starts at zero so that bytes the read does not fill count as black. Entries are stored
      // blue first and turned into red, green, blue here.
      uint8_t q[4] = {};
      in_.ReadSome(q, 4);
      palette[3 * i] = q[2];
      palette[3 * i + 1] = q[1];
      palette[3 * i + 2] = q[0];
    }
  } else {
    // Here the table lies behind 14 + 12 header bytes, and its entries have three bytes without a
    // filler.
    in_.Seek(uint64_t(start_) + 26);
    const uint32_t n = 1u << BitsPerPixel;
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t q[3] = {};
      in_.ReadSome(q, 3);
      palette[3 * i] = q[2];
      palette[3 * i + 1] = q[1];
      palette[3 * i + 2] = q[0];
    }
  }
}

// One RLE pixel (RLE8: a byte; RLE4: a half byte) at the current place;
// pixels past the row or the last row are dropped.
void BmpDecoder::PutRle(uint8_t* bits, int value) {
  if (row_ < Height) {
    uint8_t* line = bits + size_t(row_) * stride_;
    if (compression_ == 1) {
      if (size_t(col_) < stride_) line[col_] = uint8_t(value);
    } else if (size_t(col_) < stride_ * 2) {
      uint8_t& b = line[col_ / 2];
      // Even columns take the high half of the byte and odd ones the low half: column 5 is the low
      // half of byte 2. The other half is kept.
      b = (col_ & 1) ? uint8_t((b & 0xF0) | (value & 0x0F)) : uint8_t((b & 0x0F) | (value << 4));
    }
  }
  // Advances for dropped pixels too, so an overlong run does not disturb the position.
  ++col_;
}

// Decodes RLE pairs until rowsPerStep more rows are done, the bitmap ends or
// the data run out. Answers whether the picture is complete.
bool BmpDecoder::RleStep(uint8_t* bits, int rowsPerStep) {
  const bool rle8 = compression_ == 1;
  const int64_t rowLimit = int64_t(row_) + rowsPerStep;
  while (!end_ && row_ < rowLimit) {
    if (row_ >= Height) {
      end_ = true;
      break;
    }
    const int count = in_.Byte();
    const int value = in_.Byte();
    // Byte answers a negative number once the data have run out. If the count was missing the
    // value is missing too, so one test covers both.
    if (value < 0) {
      end_ = true;
      break;
    }
    if (count > 0) {
      // An RLE4 pair alternates its two halves: count 3 with value 0x1F gives the pixels 1, 15, 1.
      for (int i = 0; i < count; ++i) PutRle(bits, rle8 ? value : (i & 1) ? value & 0x0F : value >> 4);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        col_ = 0;
        ++row_;
        break;
      case 1:  // end of bitmap
        end_ = true;
        break;
      case 2: {  // delta
        const int dx = in_.Byte(), dy = in_.Byte();
        // dy is read last, so testing it also catches a missing dx.
        if (dy < 0) {
          end_ = true;
          break;
        }
        col_ += dx;
        row_ += dy;
        break;
      }
      default: {  // absolute run of `value` pixels
        const int bytes = rle8 ? value : (value + 1) / 2;
        uint8_t run[255];
        const size_t got = in_.ReadSome(run, size_t(bytes));
        // Cut data give only the pixels that arrived; the minimum also drops the unused half byte
        // of an odd RLE4 run.
        const int pixels = rle8 ? int(got) : std::min(value, int(got) * 2);
        for (int i = 0; i < pixels; ++i) PutRle(bits, rle8 ? run[i] : (i & 1) ? run[i / 2] & 0x0F : run[i / 2] >> 4);
        if (got < size_t(bytes)) {
          end_ = true;
          break;
        }
        // Absolute runs are padded to an even number of bytes: 5 RLE4 pixels take 3 bytes and 1
        // byte of padding.
        if (bytes & 1) in_.Skip(1);
        break;
      }
    }
  }
  // Ends the picture as soon as the data are used up, so the caller is not asked to come back for
  // nothing.
  if (in_.Left() == 0 || row_ >= Height) end_ = true;
  return end_;
}

ImageStatus BmpDecoder::ReadData(uint8_t* bits, size_t bitsSize, int rowsPerStep, uint32_t flags, int& percent,
                                 bool finish) {
  const int divisor = (flags & ImageFlagReduce) && BitsPerPixel != 4 ? 2 : 1;
  if (finish) return ImageDone;
  if (firstStep_) {
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives
    // 32 bytes.
    stride_ = (size_t(Width) * size_t(BitsPerPixel) + 31) / 32 * 4;
    col_ = row_ = 0;
    end_ = false;
    in_.Seek(bitsOffset_);
  }
  const size_t rowsBytes = std::min(stride_ * size_t(Height), bitsSize);
  ImageStatus status;
  if (!windows_ || compression_ == 0) {
    in_.ReadSome(bits, rowsBytes);
    if (topDown_) {
      for (size_t a = 0, b = size_t(Height) - 1; a < b; ++a, --b)
        std::swap_ranges(bits + a * stride_, bits + (a + 1) * stride_, bits + b * stride_);
    }
    status = ImageDone;
  } else if (compression_ == 1 || compression_ == 2) {
    // RLE4 pixels are merged into bytes already there, and deltas or short lines leave gaps, so
    // the rows start at zero. Later steps must not clear what the earlier ones drew.
    if (firstStep_ && compression_ == 2) std::memset(bits, 0, rowsBytes);
    status = RleStep(bits, rowsPerStep) ? ImageDone : ImageMore;
  } else {
    return ImageErrBmpCompression;
  }
  firstStep_ = false;
  // When the picture is to be reduced, decoding counts for half of the progress: row 120 of 240
  // gives 50 * 120 / 240 = 25. A delta can move row_ past the last row, hence the minimum.
  percent = (100 / divisor) * std::min(row_, Height) / Height;
  return status;
}

namespace {

ImageStatus BmpDescribe(ImageFormatInfo* info) {
  info->shortName = "Bitmap";
  info->longName = "OS/2 / Windows Bitmap";
  info->extensions = "BMP VGA BGA RLE DIB RL4 RL8";
  info->signature1 = 0x4142;  // "BA"
  info->signature2 = 0x4D42;  // "BM"
  return ImageOk;
}

ImageStatus BmpReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t) {
  auto bmp = std::make_unique<BmpDecoder>();
  const ImageStatus status = bmp->ReadHeader(ByteCursor(stream->Base(), stream->Size()));
  if (status != ImageOk) return status;
  if (!ImageSizeOk(bmp->Width, bmp->Height)) return ImageErrBitmapSize;
  info->Width = bmp->Width;
  info->Height = bmp->Height;
  info->BitsPerPixel = bmp->BitsPerPixel;
  // The decoder is handed over only after every check has passed; on an error return it is freed
  // here and info stays untouched.
  info->module = std::move(bmp);
  return ImageOk;
}

ImageStatus BmpReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  // The rows of three bytes lie back to back, so they can be filled as one flat array; the caller
  // has to provide 256 of them.
  static_cast<BmpDecoder*>(info->module.get())->ReadPalette(&palette[0][0]);
  return ImageOk;
}

ImageStatus BmpReadData(ImageDecodeContext* c, int finish) {
  auto* bmp = static_cast<BmpDecoder*>(c->Info.module.get());
  if (!bmp || finish) {
    c->Info.module.reset();
    return ImageDone;
  }
  return bmp->ReadData(c->Bits, c->BitsSize, c->RowsPerStep, c->Flags, c->Info.Percent, false);
}

}  // namespace

// A const object at namespace scope is private to its unit by default; extern makes the entry
// visible to the rest of the library.
extern const ImageFormatEntry kBmpFormatEntry = {BmpDescribe, BmpReadHeader, BmpReadPalette, BmpReadData};
