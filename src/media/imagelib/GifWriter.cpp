/*
 * Writes GIF files from bottom-up pixel rows of 1, 4 or 8 bits. Both public writers check their
 * arguments, open the file, write the head with one global colour table, then write a descriptor
 * and LZW data for each image and end with the trailer. PixelSource feeds pixels one at a time to
 * EncodeImage, which turns them into codes, and GifFileWriter packs those codes into sub-blocks.
 * The encoder sets the packer's public width before it emits a code, so the two must stay in step.
 */
#include "media/imagelib/GifWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "media/imagelib/ImageLib.h"
#include "platform/sys/FilePath.h"
#include "platform/text/ByteOrder.h"

namespace {

// Fewer than 4096 strings are stored between resets, so about half the slots stay free and a probe
// ends at an empty one.
constexpr int kSlots = 8193;
constexpr size_t kPoolSize = 64000;
// The longest string a code is used for. A string one pixel longer can still be stored, so a pool
// entry takes at most 3 + 61 = 64 bytes.
constexpr int kLongestString = 60;

// Owns the output file. The write methods need a successful Open first, since they use the stream
// without a check.
class GifFileWriter {
 public:
  ~GifFileWriter() {
    if (f_) std::fclose(f_);
  }
  bool Open(const char16_t* path) {
    if (!path) return false;
    const NativePath native = ResolvePath(path);
    if (!native.ok) return false;
    f_ = std::fopen(native.path.c_str(), "wb");
    return f_ != nullptr;
  }
  bool Bytes(const void* p, size_t n) { return std::fwrite(p, 1, n, f_) == n; }
  bool Byte(int b) {
    const uint8_t v = uint8_t(b);
    return Bytes(&v, 1);
  }
  bool Word(int w) { return Byte(w & 0xFF) && Byte((w >> 8) & 0xFF); }
  bool Close() {
    // Buffered bytes may reach the disk only now, so a full disk can first show up here. Clearing
    // the pointer keeps the destructor from closing the file twice.
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
  }

  // Codes packed least significant bit first into data sub-blocks.
  bool PutCode(uint32_t code) {
    // A code of up to 12 bits shifted by up to 7 spans at most 19 bits, hence three bytes. At bit
    // position 9, code 0x100 becomes 0x200 and sets buf_[2] to 0x02. The first byte is combined by
    // OR because it may hold the end of the previous code.
    const uint32_t v = code << (bitPos_ % 8);
    const size_t b = bitPos_ / 8;
    buf_[b] |= uint8_t(v);
    buf_[b + 1] = uint8_t(v >> 8);
    buf_[b + 2] = uint8_t(v >> 16);
    bitPos_ += uint32_t(width);
    // 2040 bits are 255 bytes, the most a sub-block can hold. The position is below 2040 on entry,
    // so the last byte touched is buf_[256]; at most 11 bits are left over, and they move to the
    // front in two bytes.
    if (bitPos_ >= 2040) {
      if (!Byte(255) || !Bytes(buf_, 255)) return false;
      buf_[0] = buf_[255];
      buf_[1] = buf_[256];
      std::memset(buf_ + 2, 0, sizeof buf_ - 2);
      bitPos_ -= 2040;
    }
    return true;
  }
  bool Flush() {
    // A partly filled last byte is written whole: 9 waiting bits give a sub-block of 2 bytes. The
    // zero byte after it ends the image data, and the cleared buffer is ready for the next image.
    if (bitPos_ > 0 && (!Byte(int((bitPos_ + 7) / 8)) || !Bytes(buf_, (bitPos_ + 7) / 8))) return false;
    bitPos_ = 0;
    std::memset(buf_, 0, sizeof buf_);
    return Byte(0);
  }

  int width = 0;

 private:
  FILE* f_ = nullptr;
  uint32_t bitPos_ = 0;
  uint8_t buf_[257] = {};
};

// Reads pixel values of bottom-up rows from the picture's top row.
class PixelSource {
 public:
  PixelSource(const uint8_t* rows, int width, int height, int bits)
      : rows_(rows),
        width_(width),
        height_(height),
        bits_(bits),
        stride_((size_t(width) * size_t(bits) + 31) / 32 * 4) {}
  template <typename F>
  bool Each(F&& f) const {
    // GIF stores the top row first, and in bottom-up rows that is the last one. Rows are padded to
    // 4 bytes: 9 pixels of 4 bits are 36 bits and take 8 bytes. A false answer from the callback
    // stops the walk.
    for (int y = height_ - 1; y >= 0; --y) {
      const uint8_t* row = rows_ + size_t(y) * stride_;
      for (int x = 0; x < width_; ++x) {
        uint8_t p;
        if (bits_ == 8) p = row[x];
        else if (bits_ == 4) p = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        else p = (row[x / 8] >> (7 - (x & 7))) & 1;
        if (!f(p)) return false;
      }
    }
    return true;
  }

 private:
  const uint8_t* rows_;
  int width_, height_, bits_;
  size_t stride_;
};

// LZW of one image: strings looked up by hash in a pool of stored strings.
bool EncodeImage(GifFileWriter& out, const PixelSource& pixels, int bits, ImageStatus& status) {
  // GIF allows no code size below 2, so 1-bit images use 2: clear is 4, end is 5 and the first
  // string code is 6.
  const int codeSize = bits == 1 ? 2 : bits;
  const uint32_t clear = 1u << codeSize;
  if (!out.Byte(codeSize)) {
    status = ImageErrWrite;
    return false;
  }
  // A table slot holds the pool offset of an entry, or -1 when free. An entry is its code in two
  // bytes, low byte first, then the length and the pixels.
  std::unique_ptr<int32_t[]> table(new (std::nothrow) int32_t[kSlots]);
  std::unique_ptr<uint8_t[]> pool(new (std::nothrow) uint8_t[kPoolSize]);
  if (!table || !pool) {
    status = ImageErrMemory;
    return false;
  }
  out.width = codeSize + 1;
  uint8_t str[kLongestString + 1];
  int len = 0;
  // The variable code stands for the string gathered so far and has not been emitted yet. The
  // count is of data codes emitted since the last clear; it drives both the numbering of strings
  // and the width.
  uint32_t hash = 0, code = 0, count = 0;
  size_t fill = 0;
  auto reset = [&] {
    std::fill(table.get(), table.get() + kSlots, -1);
    fill = 0;
    count = 0;
    len = 0;
  };
  auto emit = [&](uint32_t c) { return out.PutCode(c); };
  // Counts an emitted data code; the width grows as the decoder's would.
  auto counted = [&] {
    ++count;
    if (count + clear + 1 == (1u << out.width)) ++out.width;
  };
  if (!emit(clear)) {
    status = ImageErrWrite;
    return false;
  }
  reset();
  const bool ok = pixels.Each([&](uint8_t p) {
    str[len++] = p;
    if (len == 1) {
      hash = (uint32_t(p) + 3) * 301;
      code = p;
      return true;
    }
    // The hash is carried on from pixel to pixel, so the string is not read again. For two pixels
    // of value 0 it is 3 * 301 = 903, then 903 * 2 = 1806, which selects slot 1807.
    hash *= uint32_t(p) + uint32_t(len);
    int slot = int(hash % kSlots) + 1;
    if (slot == kSlots) slot = 0;
    bool found = false, empty = false;
    for (int probes = 0; probes < kSlots; ++probes) {
      const int32_t at = table[size_t(slot)];
      if (at < 0) {
        empty = true;
        break;
      }
      const uint8_t* e = pool.get() + at;
      // Different strings can share a slot, so length and pixels are compared before the entry
      // counts as found.
      if (e[2] == len && std::memcmp(e + 3, str, size_t(len)) == 0) {
        found = true;
        break;
      }
      if (++slot == kSlots) slot = 0;
    }
    // While the string is known it keeps growing and nothing is emitted. A known string of 61
    // pixels falls through instead, which keeps str within its bounds.
    if (found && len <= kLongestString) {
      const uint8_t* e = pool.get() + table[size_t(slot)];
      code = LoadLe16(e);
      return true;
    }
    // The string without p goes out at the current width, before this step can widen it.
    if (!emit(code)) return false;
    ++count;
    if (empty) {
      // With 8 bits the first data code makes count 1, so its string gets 1 + 256 + 1 = 258, the
      // first number after clear and end. The count rises even when nothing is stored, because the
      // decoder adds an entry of its own for the code.
      const uint32_t stored = count + clear + 1;
      uint8_t* e = pool.get() + fill;
      e[0] = uint8_t(stored);
      e[1] = uint8_t(stored >> 8);
      e[2] = uint8_t(len);
      std::memcpy(e + 3, str, size_t(len));
      table[size_t(slot)] = int32_t(fill);
      fill += size_t(len) + 3;
    }
    str[0] = p;
    len = 1;
    hash = (uint32_t(p) + 3) * 301;
    code = p;
    // With 8 bits the width goes from 9 to 10 once count is 255, as 255 + 256 + 1 = 512 no longer
    // fits in 9 bits.
    if (count + clear + 1 == (1u << out.width)) ++out.width;
    // Starts afresh before codes could need 13 bits or the pool could lack room for a 64-byte
    // entry. The pending pixel goes out first, and clear still uses the old width, since the
    // decoder narrows only after reading it.
    if (count + clear + 1 > 4093 || kPoolSize - fill < 64) {
      if (!emit(code)) return false;
      counted();
      if (!emit(clear)) return false;
      out.width = codeSize + 1;
      reset();
    }
    return true;
  });
  if (!ok) {
    status = ImageErrWrite;
    return false;
  }
  // The last string is still pending here. It is absent when the image has no pixels or a reset
  // came at the last one. Counting it matters because the end code must have the width the decoder
  // then expects.
  if (len > 0) {
    if (!emit(code)) {
      status = ImageErrWrite;
      return false;
    }
    counted();
  }
  if (!emit(clear + 1) || !out.Flush()) {
    status = ImageErrWrite;
    return false;
  }
  return true;
}

bool GoodBits(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Signature, logical screen descriptor and global colour table.
bool WriteHead(GifFileWriter& out, int width, int height, int bits, const RGBQUAD* colors) {
  // A screen of the first frame's size; 0 x 0 for a file without images.
  if (!out.Bytes("GIF89a", 6) || !out.Word(width) || !out.Word(height) || !out.Byte(0x80 | ((bits - 1) * 17)) ||
      !out.Byte(0) || !out.Byte(0))
    return false;
  // The file wants red, green, blue, while RGBQUAD starts with blue, so the entries cannot be
  // written as a block.
  for (int i = 0; i < (1 << bits); ++i) {
    const RGBQUAD c = colors[i];
    if (!out.Byte(c.rgbRed) || !out.Byte(c.rgbGreen) || !out.Byte(c.rgbBlue)) return false;
  }
  return true;
}

// The delay is stored in 16 bits, low byte first: 300 is written as 0x2C, 0x01. Higher bits are
// dropped.
bool WriteControl(GifFileWriter& out, int packed, int delay, int index) {
  const uint8_t b[8] = {0x21, 0xF9, 4, uint8_t(packed), uint8_t(delay), uint8_t(delay >> 8), uint8_t(index), 0};
  return out.Bytes(b, 8);
}

// The packed byte is at most 7, so the local table and interlace bits stay clear: the image uses
// the global table and its rows run from top to bottom.
bool WriteDescriptor(GifFileWriter& out, int left, int top, int width, int height, int bits) {
  return out.Byte(0x2C) && out.Word(left) && out.Word(top) && out.Word(width) && out.Word(height) && out.Byte(bits - 1);
}

// Positions and sizes are 16-bit fields in the file. Negative values fail too, which rules out
// top-down DIBs.
bool InWord(long v) { return v >= 0 && v <= 0xFFFF; }

// The colour entries that follow the header.
const RGBQUAD* ColorsOf(const BITMAPINFO* info) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER));
}

}  // namespace

ImageStatus ImageWriteGif(const char16_t* path, int count, const uint8_t* const* rows, const BITMAPINFO* info,
                          int transparentIndex) {
  if (!info) return ImageErrNotSupported;
  return ImageWriteGif(path, count, rows, info->bmiHeader, ColorsOf(info), transparentIndex);
}

ImageStatus ImageWriteGif(const char16_t* path, int count, const uint8_t* const* rows, const BITMAPINFOHEADER& header,
                          const RGBQUAD* colors, int transparentIndex) {
  if (!colors) return ImageErrNotSupported;
  const int bits = header.biBitCount;
  const long width = header.biWidth, height = header.biHeight;
  if (!GoodBits(bits) || !InWord(width) || !InWord(height)) return ImageErrNotSupported;
  // All rows are checked before the file is opened, so a refused call does not overwrite an
  // existing file.
  for (int i = 0; i < count; ++i)
    if (!rows || !rows[i]) return ImageErrNotSupported;
  GifFileWriter out;
  if (!out.Open(path)) return ImageErrNotFound;
  if (!WriteHead(out, int(width), int(height), bits, colors)) return ImageErrWrite;
  for (int i = 0; i < count; ++i) {
    if (transparentIndex != -1 && !WriteControl(out, 0x01, 0, transparentIndex)) return ImageErrWrite;
    if (!WriteDescriptor(out, 0, 0, int(width), int(height), bits)) return ImageErrWrite;
    ImageStatus status = ImageOk;
    if (!EncodeImage(out, PixelSource(rows[i], int(width), int(height), bits), bits, status)) return status;
  }
  if (!out.Byte(0x3B) || !out.Close()) return ImageErrWrite;
  return ImageOk;
}

ImageStatus ImageWriteAnimGif(const char16_t* path, int count, int loopCount, const GifBlockRecord* frames,
                              const BITMAPINFO* info) {
  if (!info) return ImageErrNotSupported;
  return ImageWriteAnimGif(path, count, loopCount, frames, info->bmiHeader, ColorsOf(info));
}

ImageStatus ImageWriteAnimGif(const char16_t* path, int count, int loopCount, const GifBlockRecord* frames,
                              const BITMAPINFOHEADER& header, const RGBQUAD* colors) {
  if (!colors || (count > 0 && !frames)) return ImageErrNotSupported;
  const int bits = header.biBitCount;
  if (!GoodBits(bits)) return ImageErrNotSupported;
  for (int i = 0; i < count; ++i) {
    const GifBlockRecord& f = frames[i];
    if (!InWord(f.width) || !InWord(f.height) || !InWord(f.left) || !InWord(f.top) || !f.rows)
      return ImageErrNotSupported;
  }
  GifFileWriter out;
  if (!out.Open(path)) return ImageErrNotFound;
  const int screenW = count > 0 ? frames[0].width : 0, screenH = count > 0 ? frames[0].height : 0;
  if (!WriteHead(out, screenW, screenH, bits, colors)) return ImageErrWrite;
  // A negative count leaves the extension out. Its second sub-block holds 1 and then the count,
  // low byte first, which is the layout ImageBuildGifAnimList reads back.
  if (loopCount >= 0) {
    uint8_t loop[19] = {0x21,
                        0xFF,
                        0x0B,
                        'N',
                        'E',
                        'T',
                        'S',
                        'C',
                        'A',
                        'P',
                        'E',
                        '2',
                        '.',
                        '0',
                        3,
                        1,
                        uint8_t(loopCount),
                        uint8_t(loopCount >> 8),
                        0};
    if (!out.Bytes(loop, sizeof loop)) return ImageErrWrite;
  }
  for (int i = 0; i < count; ++i) {
    const GifBlockRecord& f = frames[i];
    // Any nonzero field sets its bit, so records taken from a parsed animation and records filled
    // in with plain 1s both work.
    const int packed =
        (f.transparent ? 1 : 0) | (f.disposeToBackground ? 8 : 0) | (f.disposeKeep ? 4 : 0) | (f.userInput ? 2 : 0);
    if (!WriteControl(out, packed, int(f.delay), int(f.transparentIndex & 0xFF)) ||
        !WriteDescriptor(out, f.left, f.top, f.width, f.height, bits))
      return ImageErrWrite;
    ImageStatus status = ImageOk;
    if (!EncodeImage(out, PixelSource(f.rows, f.width, f.height, bits), bits, status)) return status;
  }
  if (!out.Byte(0x3B) || !out.Close()) return ImageErrWrite;
  return ImageOk;
}
