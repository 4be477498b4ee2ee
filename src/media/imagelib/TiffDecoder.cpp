/*
 * Decodes the first image of a TIFF file held in memory into bottom-up DIB rows, in steps driven
 * through the functions of kTiffFormatEntry. TiffReadHeaderEntry creates the decoder, whose
 * ReadHeader parses the directory, fills the palette and refuses what the later steps cannot
 * decode. Each TiffReadData call then runs one step of ReadData; phase_ holds the place between
 * calls, and ReadStrips, ReadPlane and DecodeStrip do the first step. ReadHeader must succeed
 * before ReadPalette or ReadData, and the file's bytes must stay in place until the end, because
 * the decoder keeps a cursor on them, not a copy.
 */
#include "media/imagelib/TiffDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/imagelib/ImageLib.h"
#include "platform/gfx/PictureLimits.h"

namespace {

// The tags the decoder looks up. The byte counts of the strips are not among them: a strip is
// decoded until its rows are full.
enum Tag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kPlanarConfig = 284,
  kPredictor = 317,
  kColorMap = 320,
  kInkSet = 332,
};

// Bytes in one value of a field type. Unknown types count as 1, so their entries still go through
// the bounds check of TiffReadFileHeader.
int TypeSize(uint16_t type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

// Gives null instead of throwing when memory runs out, so callers must test the result. The bytes
// are not initialised.
std::unique_ptr<uint8_t[]> NewBytes(size_t n) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]); }

// Horizontal differencing: each byte from the second pixel on adds the byte
// one pixel before it.
void UndoPredictor(uint8_t* rows, size_t rowCount, size_t width, int samples) {
  const size_t rowBytes = width * size_t(samples);
  for (size_t r = 0; r < rowCount; ++r) {
    uint8_t* p = rows + r * rowBytes;
    // Going left to right matters: the byte one pixel back is already restored when it is added.
    // Sums wrap at 256, and every row starts afresh with its first pixel as stored.
    for (size_t i = size_t(samples); i < rowBytes; ++i) p[i] = uint8_t(p[i] + p[i - samples]);
  }
}

// TIFF LZW: codes most significant bit first, 9 to 12 bits, 256 clears, 257
// ends. Writes `size` bytes; answers 0, 7 (the data or the end code come
// before the strip is full) or ImageErrTiffData.
ImageStatus DecodeLzw(ByteCursor& in, uint8_t* out, size_t size) {
  // A string is held as its last byte (suffix) and the code of the rest (prefix). Its first byte
  // and length are kept too, so a new entry and the write position need no walk along the chain.
  struct Table {
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t first[4096];
    uint16_t length[4096];
  };
  auto table = std::unique_ptr<Table>(new (std::nothrow) Table);
  if (!table) return ImageErrMemory;
  Table& t = *table;
  for (int i = 0; i < 256; ++i) {
    t.suffix[i] = t.first[i] = uint8_t(i);
    t.length[i] = 1;
    t.prefix[i] = 0;
  }
  uint32_t bitBuf = 0;
  int bitCount = 0, width = 9;
  uint32_t next = 258;
  // -1 means that no code came since the start or the last clear. The next code then adds no entry
  // and must be a plain byte, as no string exists yet.
  int prev = -1;
  size_t done = 0;
  while (done < size) {
    while (bitCount < width) {
      const int b = in.Byte();
      if (b < 0) return ImageErrRead;
      bitBuf = bitBuf << 8 | uint32_t(b);
      bitCount += 8;
    }
    // Bits already used stay above bitCount in the buffer and are masked off here. At most 19 bits
    // are pending, so 32 are enough.
    const uint32_t code = (bitBuf >> (bitCount - width)) & ((1u << width) - 1);
    bitCount -= width;
    // An end code before the strip is full leaves rows without data.
    if (code == 257) return ImageErrRead;
    if (code == 256) {
      next = 258;
      width = 9;
      prev = -1;
      continue;
    }
    uint32_t len;
    uint8_t firstByte;
    // Codes 256 and 257 are not strings and their table slots are never filled, hence the second
    // test.
    if (code < next && (code < 256 || code >= 258)) {
      len = t.length[code];
      firstByte = t.first[code];
    } else if (code == next && prev >= 0) {
      // The code may name the very entry this step is about to add: the previous string followed
      // by its own first byte. After code 65, code 258 gives length 2 and writes 65 65.
      len = t.length[prev] + 1u;
      firstByte = t.first[prev];
    } else {
      return ImageErrTiffData;
    }
    // The string is written from its end; bytes past the strip are dropped.
    uint32_t c = code;
    size_t pos = done + len - 1;
    if (code == next) {
      if (pos < size) out[pos] = firstByte;
      --pos;
      c = uint32_t(prev);
    }
    // Walks the prefixes back to a plain byte. It ends because an entry's prefix is always a
    // smaller code than the entry itself.
    for (;;) {
      if (pos < size) out[pos] = t.suffix[c];
      if (c < 256) break;
      c = t.prefix[c];
      --pos;
    }
    done += len;
    // The new entry is the previous string plus the first byte of this one. A full table stays as
    // it is until a clear; 12-bit codes then all fall below `next`.
    if (prev >= 0 && next < 4096) {
      t.prefix[next] = uint16_t(prev);
      t.suffix[next] = firstByte;
      t.first[next] = t.first[prev];
      t.length[next] = uint16_t(std::min<uint32_t>(t.length[prev] + 1u, 4096));
      ++next;
      // The width grows one code earlier than the table size demands, as TIFF's LZW does: 10-bit
      // codes start once entry 510 is in. It stops at 12 bits.
      if (next == 511 || next == 1023 || next == 2047) ++width;
    }
    prev = int(code);
  }
  return ImageOk;
}

// PackBits: n < 128 copies n + 1 bytes, n > 128 repeats the next byte 257 - n
// times, 128 does nothing. Answers 0 or 7.
ImageStatus DecodePackBits(ByteCursor& in, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const int n = in.Byte();
    if (n < 0) return ImageErrRead;
    if (n < 128) {
      // A run longer than the strip's remaining space is cut, so `out` is never overrun. The
      // repeat case does the same; there n = 254 gives 257 - 254 = 3 copies.
      const size_t want = std::min<size_t>(size_t(n) + 1, size - done);
      if (in.ReadSome(out + done, want) < want) return ImageErrRead;
      done += want;
      in.Skip(size_t(n) + 1 - want);
    } else if (n > 128) {
      const int v = in.Byte();
      if (v < 0) return ImageErrRead;
      const size_t want = std::min<size_t>(size_t(257 - n), size - done);
      std::memset(out + done, v, want);
      done += want;
    }
  }
  return ImageOk;
}

// The most bytes `available` compressed bytes can decode to. PackBits gives at
// most 128 bytes for 2; in LZW the k-th code after a clear stands for at most
// k + 1 bytes (each new string is an older one and a byte) and codes take at
// least 9 bits.
uint64_t MostDecodedBytes(int compression, uint64_t available) {
  switch (compression) {
    case 1:
      return available;
    case 32773:
      return available * 64 + 128;
    case 5: {
      // The sum of k + 1 over n codes is n(n + 3) / 2: 9 bytes hold 8 codes and give at most 44
      // bytes. The second bound takes over for long data, as no string exceeds 4096 bytes.
      const uint64_t codes = available * 8 / 9;
      return std::min(codes * (codes + 3) / 2, codes * 4096);
    }
    default:
      return UINT64_MAX;
  }
}

}  // namespace

// When a tag occurs twice the first entry wins. The pointer is into `entries` and lasts only until
// that vector changes.
const TiffEntry* TiffDirectory::Find(uint16_t tag) const {
  for (const TiffEntry& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

int64_t TiffDirectory::Value(const TiffEntry* entry, size_t index) {
  if (!entry || index >= entry->values.size()) return 0;
  return entry->values[index];
}

// `def` stands in only for an absent tag. An entry that is present but holds no integer values
// gives 0, which ReadHeader then judges like any stored 0.
int64_t TiffDirectory::Get(uint16_t tag, int64_t def) const {
  const TiffEntry* e = Find(tag);
  return e ? Value(e, 0) : def;
}

// Takes the cursor by value, so the caller's position does not move. The directory is cleared
// first, and on an error it may hold only part of the entries.
ImageStatus TiffReadFileHeader(ByteCursor in, int index, TiffDirectory* out) {
  in.Seek(0);
  // Both order marks are two equal bytes, so they can be read before the byte order is known.
  // Anything but "MM" is taken as little-endian.
  const bool be = in.U16() == 0x4D4D;
  out->bigEndian = be;
  out->entries.clear();
  if (in.U16(be) != 42) return ImageErrTiffVersion;
  uint64_t dir = in.U32(be);
  // Each directory is a count, that many 12-byte entries and the offset of the next one, 0 after
  // the last. Reads past the end give 0 too, so a cut chain ends here, and a looping one ends
  // after `index` steps.
  for (int i = 0; i < index; ++i) {
    in.Seek(dir);
    in.Skip(uint64_t(in.U16(be)) * 12);
    dir = in.U32(be);
    if (dir == 0) return ImageErrTiffIndex;
  }
  in.Seek(dir);
  const int count = int16_t(in.U16(be));
  if (count > kTiffMostDirectoryEntries) return ImageErrTiffTooManyTags;
  for (int i = 0; i < count; ++i) {
    // Entries that do not lie wholly inside the file are refused.
    const size_t at = in.Tell();
    if (in.Left() < 12) break;
    TiffEntry e;
    e.tag = uint16_t(in.U16(be));
    e.type = uint16_t(in.U16(be));
    e.count = in.U32(be);
    // Moves to the next entry now, so that every `continue` below leaves the cursor in the right
    // place. The values are read through the copy `v`.
    in.Seek(at + 12);
    // Private tags are kept without values, so their data is neither checked nor read.
    if (e.tag >= 32768) {
      out->entries.push_back(std::move(e));
      continue;
    }
    // A colour map count that is no multiple of 3 is taken as the length of one colour's table:
    // 256 becomes 768, for red, green and blue.
    if (e.tag == kColorMap && e.count % 3 != 0) e.count *= 3;
    const int typeSize = TypeSize(e.type);
    const uint64_t valueSize = e.count * uint64_t(typeSize);
    ByteCursor v = in;
    // Up to 4 bytes of values lie in the entry itself; more lie elsewhere, and the field holds
    // their offset.
    if (valueSize > 4) {
      v.Seek(at + 8);
      const uint64_t offset = v.U32(be);
      // Comparing with what is left after the offset avoids a sum. An entry whose values leave the
      // file is dropped, so Get answers its default for it. This also keeps the count, and with it
      // the memory taken below, within the file's size.
      if (offset > in.Size() || valueSize > in.Size() - offset) continue;
      v.Seek(offset);
    } else {
      v.Seek(at + 8);
    }
    const bool integer = e.type == 1 || e.type == 3 || e.type == 4 || e.type == 6 || e.type == 8 || e.type == 9;
    if (integer) {
      try {
        e.values.resize(size_t(e.count));
      } catch (const std::bad_alloc&) {
        return ImageErrMemory;
      }
      for (auto& value : e.values) {
        switch (e.type) {
          case 1:
            value = v.U8();
            break;
          case 6:
            value = int(v.U8() ^ 0x80u) - 0x80;  // signed byte
            break;
          case 3:
            value = v.U16(be);
            break;
          case 8:
            value = int16_t(v.U16(be));
            break;
          case 4:
            value = v.U32(be);
            break;
          default:
            value = int32_t(v.U32(be));
            break;
        }
      }
    }
    out->entries.push_back(std::move(e));
  }
  return ImageOk;
}

// Checks everything before any pixel is decoded: the strip functions rely on the sizes, methods
// and offsets accepted here. The object is ready only after ImageOk.
ImageStatus TiffDecoder::ReadHeader(const ByteCursor& input) {
  in_ = input;
  TiffDirectory dir;
  const ImageStatus status = TiffReadFileHeader(in_, 0, &dir);
  if (status != ImageOk) return status;
  if (!dir.Find(kImageWidth) || !dir.Find(kImageLength) || !dir.Find(kStripOffsets)) return ImageErrTiffTagMissing;
  const int64_t width = dir.Get(kImageWidth, 0), height = dir.Get(kImageLength, 0);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return ImageErrBitmapSize;
  Width = int(width);
  Height = int(height);
  photometric_ = int(dir.Get(kPhotometric, 1));
  rowsPerStrip_ = dir.Get(kRowsPerStrip, height);
  // A missing, zero or oversized value means one strip with the whole picture. From here on
  // rowsPerStrip_ lies between 1 and the height, so it can be divided by.
  if (rowsPerStrip_ <= 0 || rowsPerStrip_ > height) rowsPerStrip_ = height;
  samples_ = int(dir.Get(kSamplesPerPixel, 1));
  // The rows are buffered with every sample the file stores: a picture of
  // more than four a pixel must fit the budget of one of four.
  if (uint64_t(width) * uint64_t(height) * uint64_t(samples_) > 4 * kMaxPicturePixels) return ImageErrBitmapSize;
  bitsPerSample_ = int(dir.Get(kBitsPerSample, 1));
  compression_ = int(dir.Get(kCompression, 1));
  orientation_ = int(dir.Get(kOrientation, 1));
  planar_ = int(dir.Get(kPlanarConfig, 1));
  predictor_ = int(dir.Get(kPredictor, 1));
  const bool goodBits = bitsPerSample_ == 1 || bitsPerSample_ == 4 || bitsPerSample_ == 8;
  switch (photometric_) {
    case 0:
    case 1: {
      if (samples_ != 1) return ImageErrTiffGreySamples;
      if (!goodBits) return ImageErrTiffGreyBits;
      const int n = 1 << bitsPerSample_;
      for (int i = 0; i < n; ++i) {
        // Spreads the grey levels evenly over 0 to 255: with 4 bits, level 5 gives 5 * 255 / 15 =
        // 85. Photometric 0 has white at zero, so there it becomes 170.
        uint8_t v = uint8_t(i * 255 / (n - 1));
        if (photometric_ == 0) v = uint8_t(255 - v);
        palette_[3 * i] = palette_[3 * i + 1] = palette_[3 * i + 2] = v;
      }
      BitsPerPixel = bitsPerSample_;
      break;
    }
    case 2:
      if (samples_ < 3) return ImageErrTiffRgbSamples;
      if (bitsPerSample_ != 8) return ImageErrTiffRgbBits;
      BitsPerPixel = 24;
      break;
    case 3: {
      if (samples_ != 1) return ImageErrTiffPaletteSamples;
      if (!goodBits) return ImageErrTiffPaletteBits;
      const TiffEntry* map = dir.Find(kColorMap);
      if (!map) return ImageErrTiffColorMapMissing;
      const int n = 1 << bitsPerSample_;
      // Map values have 16 bits, and normally the high byte is the colour. If every high byte is
      // 0, the map was stored with 8-bit values and the low byte is used; otherwise such a palette
      // would come out black.
      bool highZero = true;
      for (int i = 0; i < 3 * n; ++i) highZero = highZero && (TiffDirectory::Value(map, size_t(i)) >> 8 & 0xFF) == 0;
      for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < n; ++i) {
          // The file holds all reds, then all greens, then all blues, while palette_ holds
          // triples. Values missing from a short map read as 0.
          const int64_t v = TiffDirectory::Value(map, size_t(c) * size_t(n) + size_t(i));
          palette_[3 * i + c] = uint8_t(highZero ? v : v >> 8);
        }
      }
      BitsPerPixel = bitsPerSample_;
      break;
    }
    case 4:
      return ImageErrTiffTransparencyMask;
    case 6:
      return ImageErrTiffYCbCr;
    case 5:
      if (samples_ != 4) return ImageErrTiffCmykSamples;
      if (bitsPerSample_ != 8) return ImageErrTiffCmykBits;
      if (dir.Get(kInkSet, 1) != 1) return ImageErrTiffInkSet;
      // The output has 24 bits although the file stores 32, since ReadStrips converts the pixels.
      BitsPerPixel = 24;
      break;
    default:
      return ImageErrTiffPhotometric;
  }
  // Rounds up, as the last strip may be shorter: 100 rows in strips of 32 make 4 strips. Separate
  // planes have their own strips, all of red's first, then green's and blue's.
  stripCount_ = size_t((height + rowsPerStrip_ - 1) / rowsPerStrip_);
  if (photometric_ == 2 && planar_ == 2) stripCount_ *= 3;
  const TiffEntry* offsets = dir.Find(kStripOffsets);
  // Offsets come from the tag's own values; strips beyond them are missing.
  const size_t kept = std::min<size_t>(stripCount_, offsets->values.size());
  stripOffsets_.resize(kept);
  // Offsets are unsigned 32-bit numbers. The mask undoes the sign extension of values stored in a
  // signed type.
  for (size_t i = 0; i < kept; ++i) stripOffsets_[i] = uint64_t(offsets->values[i]) & 0xFFFFFFFFu;
  switch (compression_) {
    case 1:
    case 5:
    case 32773:
      break;
    case 2:
      return ImageErrTiffCcittHuffman;
    case 3:
      return ImageErrTiffCcittG3;
    case 4:
      return ImageErrTiffCcittG4;
    default:
      return ImageErrTiffCompression;
  }
  // Only top-down (1) and bottom-up (4) rows are taken; ReadData can turn one into the other by
  // swapping whole rows.
  if (orientation_ != 1 && orientation_ != 4) return ImageErrTiffOrientation;
  if (dir.Get(kFillOrder, 1) != 1) return ImageErrTiffFillOrder;
  if (photometric_ == 2 ? (planar_ != 1 && planar_ != 2) : planar_ != 1)
    return photometric_ == 2 ? ImageErrTiffRgbPlanar : ImageErrTiffPlanar;
  // UndoPredictor adds whole bytes, so any predictor but 1 needs 8-bit samples, and LZW.
  if (predictor_ != 1 && !(compression_ == 5 && bitsPerSample_ == 8 && (samples_ == 1 || samples_ >= 3)))
    return ImageErrTiffPredictor;
  // A strip that the data after its offset cannot fill refuses the file
  // before any row is made (a small file could claim the largest picture).
  if (stripOffsets_.size() < stripCount_) return ImageErrRead;
  const bool planes = photometric_ == 2 && planar_ == 2;
  const bool allSamples = photometric_ == 5 || (photometric_ == 2 && samples_ > 3);
  // The stored row size must agree with the one ReadStrips passes to ReadPlane in the same three
  // cases, or this check would measure something other than what is decoded.
  const uint64_t rowBytes = planes       ? uint64_t(width)
                            : allSamples ? uint64_t(width) * uint64_t(samples_)
                                         : (uint64_t(BitsPerPixel) * uint64_t(width) + 7) / 8;
  const size_t perPlane = planes ? stripCount_ / 3 : stripCount_;
  for (size_t k = 0; k < stripCount_; ++k) {
    // The strip's first row within its own plane. With 100 rows in strips of 32, the fourth strip
    // starts at row 96 and needs only 4 rows.
    const int64_t firstRow = int64_t(k % perPlane) * rowsPerStrip_;
    const uint64_t need = uint64_t(std::min<int64_t>(rowsPerStrip_, height - firstRow)) * rowBytes;
    const uint64_t offset = stripOffsets_[k];
    const uint64_t available = offset < in_.Size() ? in_.Size() - offset : 0;
    if (MostDecodedBytes(compression_, available) < need) return ImageErrRead;
  }
  phase_ = 0;
  return ImageOk;
}

void TiffDecoder::ReadPalette(uint8_t palette[768]) const {
  // Copies three bytes for each of the 2^bits colours, 6, 48 or 768, and leaves the rest of the
  // caller's array untouched.
  if (BitsPerPixel != 24) std::memcpy(palette, palette_, size_t(3) << BitsPerPixel);
}

// Places the cursor itself, so strips may lie in the file in any order. `size` is the decoded
// size; a decoder may read on to the end of the file and stops once `size` bytes are out.
ImageStatus TiffDecoder::DecodeStrip(uint64_t offset, uint8_t* out, size_t size) {
  if (offset >= in_.Size()) return ImageErrRead;
  in_.Seek(offset);
  switch (compression_) {
    case 1:
      return in_.Read(out, size) ? ImageOk : ImageErrRead;
    case 32773:
      return DecodePackBits(in_, out, size);
    case 5:
      return DecodeLzw(in_, out, size);
    default:
      return ImageErrNotSupported;
  }
}

// Decodes the strips of one plane (starting at strip `firstStrip`) as rows of
// `rowBytes` bytes holding `samples` bytes a pixel (8-bit samples) into `out`.
ImageStatus TiffDecoder::ReadPlane(size_t firstStrip, uint8_t* out, int samples, size_t rowBytes, int& percent,
                                   int divisor) {
  // Counted anew because stripCount_ covers all three planes when they are separate.
  const size_t strips = size_t((int64_t(Height) + rowsPerStrip_ - 1) / rowsPerStrip_);
  for (size_t k = 0; k < strips; ++k) {
    const int64_t row = int64_t(k) * rowsPerStrip_;
    const size_t rows = size_t(std::min<int64_t>(rowsPerStrip_, Height - row));
    percent = int(row * 100 / (int64_t(Height) * divisor));
    if (firstStrip + k >= stripOffsets_.size()) return ImageErrRead;
    uint8_t* dst = out + size_t(row) * rowBytes;
    const ImageStatus status = DecodeStrip(stripOffsets_[firstStrip + k], dst, rows * rowBytes);
    if (status != ImageOk) return status;
    // Differences are undone once the strip is complete. The decoders work on plain bytes and know
    // nothing of rows.
    if (predictor_ == 2) UndoPredictor(dst, rows, size_t(Width), samples);
  }
  return ImageOk;
}

ImageStatus TiffDecoder::ReadStrips(uint8_t* packed, size_t rowBytes, int& percent, int divisor) {
  const size_t width = size_t(Width), height = size_t(Height);
  if (photometric_ == 2 && planar_ == 2) {
    // The three planes stand one after another, width * height bytes each. They are read with one
    // sample a pixel, so differencing adds the byte just before, and are then woven into triples.
    // Planes after the third are not read.
    auto planes = NewBytes(width * height * 3);
    if (!planes) return ImageErrMemory;
    const size_t strips = stripCount_ / 3;
    for (int p = 0; p < 3; ++p) {
      const ImageStatus status =
          ReadPlane(strips * size_t(p), planes.get() + size_t(p) * width * height, 1, width, percent, divisor);
      if (status != ImageOk) return status;
    }
    for (size_t i = 0; i < width * height; ++i) {
      packed[3 * i] = planes[i];
      packed[3 * i + 1] = planes[width * height + i];
      packed[3 * i + 2] = planes[2 * width * height + i];
    }
    return ImageOk;
  }
  const bool convert = photometric_ == 5 || (photometric_ == 2 && samples_ > 3);
  if (!convert) return ReadPlane(0, packed, samples_, rowBytes, percent, divisor);
  // CMYK and RGB with extra samples go through a buffer of all samples.
  const size_t pixelBytes = size_t(samples_);
  auto all = NewBytes(width * height * pixelBytes);
  if (!all) return ImageErrMemory;
  const ImageStatus status = ReadPlane(0, all.get(), samples_, width * pixelBytes, percent, divisor);
  if (status != ImageOk) return status;
  for (size_t i = 0; i < width * height; ++i) {
    const uint8_t* s = all.get() + i * pixelBytes;
    uint8_t* d = packed + 3 * i;
    if (photometric_ == 5) {
      // Ink and black both darken, and the result stops at 0: cyan 100 with black 50 leaves red
      // 105, cyan 200 with black 100 leaves 0.
      d[0] = uint8_t(std::max(0, 255 - s[0] - s[3]));
      d[1] = uint8_t(std::max(0, 255 - s[1] - s[3]));
      d[2] = uint8_t(std::max(0, 255 - s[2] - s[3]));
    } else {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return ImageOk;
}

// Each call does one step and moves phase_ on; a failed step leaves phase_ as it was. The steps
// must run in this order on the same `bits`, since each works in place on what the last one left
// there.
ImageStatus TiffDecoder::ReadData(uint8_t* bits, uint32_t flags, int& percent, bool finish) {
  if (finish) return ImageDone;
  // With ImageFlagReduce, except at 4 bits, the three steps count only up to 50 percent instead of
  // 100.
  const int divisor = (flags & ImageFlagReduce) && BitsPerPixel != 4 ? 2 : 1;
  const size_t packedRow = (size_t(BitsPerPixel) * size_t(Width) + 7) / 8;
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes packed and 16 with padding.
  const size_t stride = (size_t(BitsPerPixel) * size_t(Width) + 31) / 32 * 4;
  const size_t height = size_t(Height);
  const size_t padding = (stride - packedRow) * height;
  switch (phase_) {
    case 0: {
      // Every strip is filled whole or the file is refused.
      uint8_t* packed = bits + padding;
      const ImageStatus status = ReadStrips(packed, packedRow, percent, divisor);
      if (status != ImageOk) return status;
      // DIB rows run bottom-up, so a picture stored top row first is turned over. Orientation 4 is
      // already in that order.
      if (orientation_ == 1) {
        for (size_t a = 0, b = height - 1; a < b; ++a, --b)
          std::swap_ranges(packed + a * packedRow, packed + (a + 1) * packedRow, packed + b * packedRow);
      }
      break;
    }
    case 1:
      if (padding) {
        // Rows must go from first to last. Row i with its padding ends at (i + 1) * stride, which
        // never passes the start of packed row i + 1, so no unread row is overwritten. A row may
        // overlap its own source, hence memmove.
        for (size_t i = 0; i < height; ++i) {
          std::memmove(bits + i * stride, bits + padding + i * packedRow, packedRow);
          std::memset(bits + i * stride + packedRow, 0, stride - packedRow);
        }
      }
      break;
    case 2:
      // The file has red first, a DIB blue first. Palette pictures need no change, as their pixels
      // are indexes.
      if (BitsPerPixel == 24) {
        for (size_t r = 0; r < height; ++r) {
          uint8_t* p = bits + r * stride;
          for (size_t x = 0; x < size_t(Width); ++x) std::swap(p[3 * x], p[3 * x + 2]);
        }
      }
      break;
    default:
      return ImageDone;
  }
  ++phase_;
  percent = phase_ * 100 / (divisor * 3);
  return ImageMore;
}

namespace {

ImageStatus TiffDescribe(ImageFormatInfo* info) {
  info->shortName = "TIFF";
  info->longName = "Tag Image File Format";
  info->extensions = "TIF";
  info->signature1 = 0x4D4D;  // "MM"
  info->signature2 = 0x4949;  // "II"
  return ImageOk;
}

// `info` is filled only when everything succeeded; on an error the decoder is freed and `info`
// stays as it was. The decoder reads from the stream's memory later too, so that must outlive it.
ImageStatus TiffReadHeaderEntry(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t) {
  auto tiff = std::make_unique<TiffDecoder>();
  const ImageStatus status = tiff->ReadHeader(ByteCursor(stream->Base(), stream->Size()));
  if (status != ImageOk) return status;
  if (!ImageSizeOk(tiff->Width, tiff->Height)) return ImageErrBitmapSize;
  info->Width = tiff->Width;
  info->Height = tiff->Height;
  info->BitsPerPixel = tiff->BitsPerPixel;
  info->module = std::move(tiff);
  return ImageOk;
}

// The cast relies on the module having been set by TiffReadHeaderEntry.
ImageStatus TiffReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  static_cast<TiffDecoder*>(info->module.get())->ReadPalette(&palette[0][0]);
  return ImageOk;
}

// A finish call, or one without a decoder, frees the module and answers ImageDone, so calling
// again after that does no harm.
ImageStatus TiffReadData(ImageDecodeContext* c, int finish) {
  auto* tiff = static_cast<TiffDecoder*>(c->Info.module.get());
  if (!tiff || finish) {
    c->Info.module.reset();
    return ImageDone;
  }
  return tiff->ReadData(c->Bits, c->Flags, c->Info.Percent, false);
}

}  // namespace

// Without `extern` a const at namespace scope would be visible in this source file only.
extern const ImageFormatEntry kTiffFormatEntry = {TiffDescribe, TiffReadHeaderEntry, TiffReadPalette, TiffReadData};
