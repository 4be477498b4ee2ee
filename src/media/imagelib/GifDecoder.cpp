#include "media/imagelib/GifDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/imagelib/GifRecords.h"
#include "media/imagelib/ImageLib.h"

namespace {

enum DecodeEnd { kStepDone, kFinished, kOverflow };

// Most bytes that the images of one animation may hold together: a small
// file can name many large images.
constexpr uint64_t kAnimationBytes = uint64_t(1) << 27;
// Most images one animation may hold: each frame costs its blocks, its
// bitmap and a share of the player's time, however small it is.
constexpr int kMaxFrames = 16384;
// What one kept block costs beyond its data (the vector holding the chain
// may hold twice its size while it grows).
constexpr uint64_t kBlockCost = 2 * sizeof(GifParsedBlock);
constexpr uint64_t kSubBlockCost = sizeof(GifSubBlockNode) + 32;

// Colour bits of a global table as the blocks keep them: 1, 4 or 8.
int ChainBits(int colorBits) { return colorBits <= 1 ? 1 : colorBits <= 4 ? 4 : 8; }

}  // namespace

// LZW tables, code reader and pixel writer of the image being decoded.
//
// Codes decode into a linear buffer of the image's pixels in the order the
// data holds them; finished pieces then go to their DIB rows (interlace
// order, bottom-up, mask half). A table entry's string is prefix string plus
// one pixel, so it lies in the buffer where the code before it was written:
// an entry keeps that place and its length, and a code copies its string in
// one go. The prefix and suffix tables are kept as well and walked for codes
// whose string is not known to lie in the buffer (codes a broken file uses
// before the table defines them, codes above the colour table's size), so
// broken data decode as the walk decodes them.
struct GifLzwTables {
  // Entries a broken file uses before it defines them read as 0.
  GifLzwTables() {
    std::memset(prefix, 0, sizeof prefix);
    std::memset(suffix, 0, sizeof suffix);
  }

  uint16_t prefix[4096];
  uint8_t suffix[4096];
  // 4096 unwound values, the string's first pixel and the pushed last one.
  uint8_t stack[4100];
  // Where an entry's string lies and its length (0: walk the tables).
  const uint8_t* at[4096];
  uint16_t length[4096];

  // Code reader: the bits not yet used, the data and the bytes left in the
  // current sub-block.
  uint64_t bits;
  int held;
  const uint8_t* data;
  const uint8_t* dataEnd;
  uint32_t blockLeft;
  bool dataEnded;
  int width;
  uint32_t codeMask;

  uint32_t pixelMask, clear, end, firstFree, next, limit, prev, first;
  int initWidth;
  bool full, ended;
  // The next code starts a string and adds no entry: at the start of the
  // data and after a clear code.
  bool fresh;
  // The last code's string in the buffer and its length, 0 when it may
  // differ from what the tables hold for that code.
  const uint8_t* lastAt;
  uint32_t lastLength;

  // Pixels decoded (`out`, `written` of `total`) and moved to the rows
  // (`placed`).
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  uint8_t* out;
  size_t written, placed, total;

  // Row writer.
  int rowWidth, height;
  bool interlaced;
  size_t stride;
  uint8_t* firstRow;
  bool mask;
  uint8_t trans, black, white;
  int maskOffset;
};

namespace {

// Single-pixel strings of the codes below the table, with room for the
// wide copies that read past a string's end.
struct RootStrings {
  uint8_t v[256 + 32];
  constexpr RootStrings() : v() {
    for (int i = 0; i < 256; ++i) v[i] = uint8_t(i);
  }
};
constexpr RootStrings kRoots;

// Room after the last pixel for the longest string and the wide copies.
constexpr size_t kSlack = 4100 + 32;

bool Refill(GifLzwTables& t) {
  while (t.held <= 56) {
    if (t.blockLeft == 0) {
      if (t.dataEnded) break;
      // A zero-length sub-block ends the image data.
      if (t.data >= t.dataEnd || *t.data == 0) {
        t.dataEnded = true;
        break;
      }
      t.blockLeft = *t.data++;
    }
    if (t.blockLeft >= 8 && t.dataEnd - t.data >= 8) {
      uint64_t v;
      std::memcpy(&v, t.data, 8);
      const uint32_t take = std::min<uint32_t>(uint32_t(64 - t.held) >> 3, t.blockLeft);
      if (take < 8) v &= (uint64_t(1) << (8 * take)) - 1;
      t.bits |= v << t.held;
      t.held += int(8 * take);
      t.data += take;
      t.blockLeft -= take;
      continue;
    }
    if (t.data >= t.dataEnd) {
      // A sub-block cut short by the end of the file.
      t.dataEnded = true;
      t.blockLeft = 0;
      break;
    }
    t.bits |= uint64_t(*t.data++) << t.held;
    t.held += 8;
    --t.blockLeft;
  }
  return t.held > 0;
}

// The rows of interlaced data come in four passes: every 8th row from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
int ImageRow(const GifLzwTables& t, size_t k) {
  if (!t.interlaced) return int(k);
  const size_t h = size_t(t.height);
  const size_t n0 = (h + 7) / 8, n1 = (h + 3) / 8, n2 = (h + 1) / 4;
  if (k < n0) return int(8 * k);
  k -= n0;
  if (k < n1) return int(4 + 8 * k);
  k -= n1;
  if (k < n2) return int(2 + 4 * k);
  return int(1 + 2 * (k - n2));
}

// The writer's row: the picture row the next pixel goes to, the height when
// every row is written.
int WriterRow(const GifLzwTables& t) {
  if (t.rowWidth <= 0 || t.written >= t.total) return t.height;
  return ImageRow(t, t.written / size_t(t.rowWidth));
}

// Moves the decoded pixels not yet placed into their rows.
void PlacePixels(GifLzwTables& t) {
  const size_t end = std::min(t.written, t.total);
  const size_t w = size_t(t.rowWidth);
  while (t.placed < end) {
    const size_t k = t.placed / w, col = t.placed % w;
    const size_t n = std::min(w - col, end - t.placed);
    const uint8_t* src = t.out + t.placed;
    uint8_t* dst = t.firstRow + size_t(t.height - ImageRow(t, k) - 1) * t.stride + col;
    if (!t.mask) {
      std::memcpy(dst, src, n);
    } else {
      uint8_t* m = dst + t.maskOffset;
      const uint8_t trans = t.trans, black = t.black, white = t.white;
      for (size_t i = 0; i < n; ++i) {
        const bool clear = src[i] == trans;
        dst[i] = clear ? black : src[i];
        m[i] = clear ? white : black;
      }
    }
    t.placed += n;
  }
}

// Copies n bytes from an earlier place of the buffer (or the root strings)
// in 16-byte steps; bytes up to 15 past the end are overwritten. The source
// ends at or before the destination, so each step reads bytes that are
// final.
inline void CopyString(uint8_t* dst, const uint8_t* src, uint32_t n) {
  for (uint32_t i = 0; i < n; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, src + i, 8);
    std::memcpy(&b, src + i + 8, 8);
    std::memcpy(dst + i, &a, 8);
    std::memcpy(dst + i + 8, &b, 8);
  }
}

}  // namespace

GifDecoder::GifDecoder() = default;
GifDecoder::~GifDecoder() = default;

ImageStatus GifDecoder::ReadHeader(const ByteCursor& input, uint32_t flags) {
  in_ = input;
  in_.Seek(0);
  uint8_t sig[6];
  if (!in_.Read(sig, 6)) return ImageErrRead;
  if (std::memcmp(sig, "GIF87a", 6) != 0 && std::memcmp(sig, "GIF89a", 6) != 0) return ImageErrSignature;
  uint8_t screen[7];
  if (!in_.Read(screen, 7)) return ImageErrRead;
  colorBits_ = (screen[4] & 7) + 1;
  const size_t tableBytes = size_t(3) << colorBits_;
  if (screen[4] & 0x80) {
    if (!in_.Read(colorTable_, tableBytes)) return ImageErrRead;
  } else {
    std::memset(colorTable_, 0, tableBytes);
    colorTable_[3] = colorTable_[4] = colorTable_[5] = 255;
  }
  Width = screen[0] | screen[1] << 8;
  Height = screen[2] | screen[3] << 8;
  const int bits = ChainBits(colorBits_);
  const bool keep = flags & ImageFlagKeepBlocks;
  const bool wantTrans = flags & (ImageFlagMask | ImageFlagTransIndex);
  if (keep) {
    GifParsedBlock& b = Chain.emplace_back();
    b.introducer = 0xFF;
    b.width = Width;
    b.height = Height;
    b.background = screen[5];
    b.bits = bits;
  }

  int images = 0;
  while (images == 0 || (keep && !(flags & ImageFlagFirstImage))) {
    const int introducer = in_.Byte();
    if (introducer < 0) return ImageErrRead;
    GifParsedBlock* block = nullptr;
    if (keep) {
      block = &Chain.emplace_back();
      block->introducer = uint8_t(introducer);
      block->bits = bits;
      keptBytes_ += kBlockCost;
      if (keptBytes_ > kAnimationBytes) return ImageErrBitmapSize;
    }
    if (introducer == '!') {
      const int label = in_.Byte();
      if (label < 0) return ImageErrRead;
      for (;;) {
        const int len = in_.Byte();
        if (len < 0) return ImageErrRead;
        if (len == 0) break;
        if (in_.Left() < size_t(len)) return ImageErrRead;
        const uint8_t* data = in_.Here();
        if (keep) {
          keptBytes_ += kSubBlockCost + size_t(len);
          if (keptBytes_ > kAnimationBytes) return ImageErrBitmapSize;
          GifSubBlockNode& node = block->subBlocks.emplace_back();
          node.label = uint8_t(label);
          node.data.assign(data, data + len);
          if (label == 0xF9 && (data[0] & 1)) transparent_ = true;
        } else if (wantTrans && len >= 4 && label == 0xF9 && (data[0] & 1)) {
          transparent_ = true;
          transIndex_ = data[3];
        }
        in_.Skip(size_t(len));
      }
    } else if (introducer == ',') {
      uint8_t desc[9] = {};
      if (!in_.Read(desc, 9)) return ImageErrRead;
      const int left = desc[0] | desc[1] << 8, top = desc[2] | desc[3] << 8;
      const int w = desc[4] | desc[5] << 8, h = desc[6] | desc[7] << 8;
      interlace_ = (desc[8] >> 6) & 1;
      const int localBits = (desc[8] & 7) + 1;
      if (keep) {
        block->left = left;
        block->top = top;
        block->width = w;
        block->height = h;
        block->interlace = interlace_;
        Width = std::max(Width, w);
        Height = std::max(Height, h);
      } else {
        ScreenWidth = Width;
        ScreenHeight = Height;
        Width = w;
        Height = h;
        ImageLeft = left;
        ImageTop = top;
        Background = screen[5];
        const bool partial = left > 0 || top > 0 || w < ScreenWidth || h < ScreenHeight;
        const bool inside = left + w <= ScreenWidth && top + h <= ScreenHeight;
        HasScreen = partial && inside ? 1 : 0;
      }
      if (desc[8] & 0x80) {
        uint8_t* table = keep ? block->local : colorTable_;
        if (!in_.Read(table, size_t(3) << localBits)) return ImageErrRead;
        if (keep) {
          block->hasLocal = 1;
          block->localBits = localBits;
        } else {
          colorBits_ = localBits;
        }
      }
      if (++images > kMaxFrames) return ImageErrBitmapSize;
      if (!keep) {
        dataPos_ = in_.Tell();
        break;
      }
      block->dataPos = uint32_t(in_.Tell());
      if (in_.Byte() < 0) return ImageErrRead;
      for (;;) {
        const int len = in_.Byte();
        if (len < 0) return ImageErrRead;
        if (len == 0) break;
        if (in_.Left() < size_t(len)) return ImageErrRead;
        block->hasData = true;
        in_.Skip(size_t(len));
      }
    } else if (introducer == ';') {
      if (!keep) return ImageErrGifNoImage;
      break;
    }
  }
  if (colorBits_ < 1 || colorBits_ > 8) return ImageErrGifBitsPerPixel;
  if (transparent_ && (flags & ImageFlagMask)) {
    Width *= 2;
    ScreenWidth *= 2;
  }
  return ImageOk;
}

void GifDecoder::ReadPalette(uint8_t palette[768]) {
  std::memset(palette, 128, 768);
  std::memcpy(palette, colorTable_, size_t(3) << colorBits_);
  start_ = true;
}

void GifDecoder::MaskPalette(uint8_t p[768], int n, int t, bool animation, int tableSize, uint8_t* blackOut,
                             uint8_t* whiteOut, bool* whiten) {
  auto sum = [&](int i) { return p[3 * i] + p[3 * i + 1] + p[3 * i + 2]; };
  auto set = [&](int i, uint8_t v) { p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = v; };
  int smallest = 765, largest = 0, black = 0, white = 0, free = -1;
  for (int i = 0; i < n; ++i) {
    const int s = sum(i);
    if (s < smallest) {
      black = i;
      smallest = s;
    } else if (s == 0 && free < 0) {
      free = i;
    }
    if (s > largest && i != t) {
      white = i;
      largest = s;
    }
  }
  if (free < 0 && n < 256) {
    if (smallest > 0) {
      set(n, 0);
      black = n;
      smallest = 0;
      free = n + 1 < 256 ? n + 1 : -1;
      if (animation && black >= tableSize) *whiten = true;
    } else {
      free = n;
    }
  }
  if (smallest > 0) {
    black = t;
    set(t, 0);
  }
  int limit = 0;
  bool unique = true;
  if (largest < 765) {
    if (free >= 0) {
      white = free;
      set(free, 255);
      limit = 256;
      for (int i = free + 1; i < 256; ++i) {
        if (sum(i) == 0) {
          limit = i;
          break;
        }
      }
    } else if (animation) {
      set(white, 255);
      unique = false;
    } else {
      white = black == 0 ? 1 : 0;
      *whiten = true;
      unique = false;
    }
  } else {
    limit = free;
    unique = free >= 0;
  }
  if (animation && white == t) *whiten = true;
  if (unique) {
    auto same = [&](int i, int r, int g, int b) { return p[3 * i] == r && p[3 * i + 1] == g && p[3 * i + 2] == b; };
    bool clash = false;
    for (int i = 0; i < limit && !clash; ++i) clash = i != t && same(i, p[3 * t], p[3 * t + 1], p[3 * t + 2]);
    if (clash) {
      for (int r = 255; r >= 0; --r) {
        for (int g = 255; g >= 0; --g) {
          for (int b = 255; b >= 0; --b) {
            bool used = false;
            for (int i = 0; i < limit && !used; ++i) used = same(i, r, g, b);
            if (!used) {
              p[3 * t] = uint8_t(r);
              p[3 * t + 1] = uint8_t(g);
              p[3 * t + 2] = uint8_t(b);
              goto done;
            }
          }
        }
      }
    done:;
    }
  }
  *blackOut = uint8_t(black);
  *whiteOut = uint8_t(white);
}

ImageStatus GifDecoder::SetUpCodes(int colorBits) {
  GifLzwTables& t = *lzw_;
  const int codeSize = in_.Byte();
  if (codeSize < 0) return ImageErrRead;
  if (codeSize < 2 || codeSize > 9) return ImageErrGifCodeSize;
  t.bits = 0;
  t.held = 0;
  t.data = in_.Here();
  t.dataEnd = in_.Data() + in_.Size();
  t.blockLeft = 0;
  t.dataEnded = false;
  t.width = t.initWidth = codeSize + 1;
  t.limit = 1u << t.width;
  t.codeMask = t.limit - 1;
  t.pixelMask = (1u << colorBits) - 1;
  t.clear = 1u << codeSize;
  t.end = t.clear + 1;
  t.firstFree = t.next = t.clear + 2;
  t.prev = t.first = 0;
  t.full = t.ended = false;
  t.fresh = true;
  t.lastAt = kRoots.v;
  t.lastLength = 0;
  // Codes up to the pixel mask are single pixels; the others below the
  // table walk the tables.
  for (uint32_t c = 0; c < std::max(t.firstFree, t.pixelMask + 1); ++c) {
    t.at[c] = kRoots.v + (c & 255);
    t.length[c] = c <= t.pixelMask ? 1 : 0;
  }
  return ImageOk;
}

// Makes room for the pixels of a rowWidth x height image; false when the
// memory is not there.
bool GifDecoder::SetUpPixels(int rowWidth, int height) {
  GifLzwTables& t = *lzw_;
  t.rowWidth = rowWidth;
  t.height = rowWidth > 0 ? height : 0;
  t.total = size_t(std::max(rowWidth, 0)) * size_t(t.height);
  t.written = t.placed = 0;
  if (t.capacity < t.total + kSlack) {
    t.buffer.reset();
    t.buffer.reset(new (std::nothrow) uint8_t[t.total + kSlack]);
    t.capacity = t.buffer ? t.total + kSlack : 0;
    if (!t.buffer) return false;
  }
  t.out = t.buffer.get();
  return true;
}

int GifDecoder::Decode(int rowsPerStep, bool animation) {
  GifLzwTables& t = *lzw_;
  const int64_t rowLimit = int64_t(WriterRow(t)) + rowsPerStep;
  const size_t total = t.total, rowWidth = size_t(t.rowWidth);
  uint8_t* const out = t.out;
  size_t o = t.written;
  // The row tests run when the writer reaches the next row.
  size_t rowEnd = o;
  const uint32_t pixelMask = t.pixelMask;
  int status = kFinished;
  for (;;) {
    if (o >= rowEnd) {
      if (t.ended || o >= total) break;
      const size_t k = o / rowWidth;
      if (ImageRow(t, k) >= rowLimit) {
        status = kStepDone;
        break;
      }
      rowEnd = (k + 1) * rowWidth;
    }
    if (t.held < t.width) {
      Refill(t);
      if (t.held < t.width) break;
    }
    const uint32_t c = uint32_t(t.bits) & t.codeMask;
    t.bits >>= t.width;
    t.held -= t.width;
    if (c == t.end) {
      t.ended = true;
      break;
    }
    if (c == t.clear) {
      t.width = t.initWidth;
      t.next = t.firstFree;
      t.limit = 1u << t.width;
      t.codeMask = t.limit - 1;
      t.full = false;
      t.fresh = true;
      continue;
    }
    uint8_t* const dst = out + o;
    if (t.fresh) {
      t.fresh = false;
      t.prev = c;
      t.first = c & pixelMask;
      *dst = uint8_t(t.first);
      t.lastAt = dst;
      t.lastLength = c <= pixelMask ? 1 : 0;
      ++o;
      continue;
    }
    // The place and length of this code's string once written, 0 when it
    // may differ from what the tables give for the code.
    uint32_t n;
    uint32_t known;
    if (c < t.next && t.length[c] != 0) {
      n = t.length[c];
      const uint8_t* src = t.at[c];
      CopyString(dst, src, n);
      t.first = src[0];
      known = n;
    } else if (c >= t.next && t.lastLength != 0) {
      // The string-plus-first-pixel case: the last string and its first
      // pixel again.
      n = t.lastLength + 1;
      CopyString(dst, t.lastAt, t.lastLength);
      dst[n - 1] = t.lastAt[0];
      t.first = t.lastAt[0];
      known = c == t.next && c > pixelMask ? n : 0;
    } else {
      // Walk the tables.
      uint32_t cur = c;
      int depth = 0;
      if (c >= t.next) {
        cur = t.prev;
        t.stack[depth++] = uint8_t(t.first);
      }
      while (cur > pixelMask) {
        if (depth >= 4096) {
          if (!animation) {
            status = kOverflow;
            goto stop;
          }
          break;
        }
        t.stack[depth++] = t.suffix[cur];
        cur = t.prefix[cur];
      }
      t.first = cur & pixelMask;
      t.stack[depth++] = uint8_t(t.first);
      n = uint32_t(depth);
      for (uint32_t i = 0; i < n; ++i) dst[i] = t.stack[n - 1 - i];
      known = 0;
    }
    if (!t.full) {
      const uint32_t e = t.next;
      t.prefix[e] = uint16_t(t.prev);
      t.suffix[e] = uint8_t(t.first);
      if (e > pixelMask) {
        t.at[e] = t.lastAt;
        t.length[e] = uint16_t(t.lastLength != 0 ? t.lastLength + 1 : 0);
      }
      if (++t.next >= t.limit) {
        if (t.width < 12) {
          ++t.width;
          t.limit <<= 1;
          t.codeMask = t.limit - 1;
        } else {
          t.full = true;
        }
      }
    }
    t.prev = c;
    t.lastAt = dst;
    t.lastLength = known;
    o += n;
  }
stop:
  t.written = std::min(o, total);
  PlacePixels(t);
  return status;
}

ImageStatus GifDecoder::ReadData(uint8_t* bits, int rowsPerStep, uint32_t& flags, int& transparentIndex, int& percent,
                                 uint8_t palette[768], bool finish) {
  if (finish) {
    lzw_.reset();
    return ImageDone;
  }
  if (start_) {
    if (!lzw_) {
      lzw_.reset(new (std::nothrow) GifLzwTables);
      if (!lzw_) return ImageErrMemory;
    }
    in_.Seek(dataPos_);
    const ImageStatus status = SetUpCodes(colorBits_);
    if (status != ImageOk) return status;
    GifLzwTables& t = *lzw_;
    if (transparent_ && (flags & ImageFlagMask)) {
      t.mask = true;
      t.trans = transIndex_;
      transparentIndex = transIndex_;
      bool whiten = false;
      MaskPalette(palette, 1 << colorBits_, transIndex_, false, 256, &t.black, &t.white, &whiten);
      if (whiten) flags |= ImageFlagWhitenMask;
      t.rowWidth = t.maskOffset = Width / 2;
    } else {
      flags &= ~uint32_t(ImageFlagMask);
      t.mask = false;
      t.rowWidth = Width;
      if (transparent_ && (flags & ImageFlagTransIndex)) transparentIndex = transIndex_;
      else flags &= ~uint32_t(ImageFlagTransIndex);
    }
    if (!SetUpPixels(t.rowWidth, Height)) return ImageErrMemory;
    t.interlaced = interlace_;
    t.stride = (size_t(Width) * 8 + 31) / 32 * 4;
    t.firstRow = bits;
  }
  if (!lzw_) return ImageDone;
  const int end = Decode(rowsPerStep, false);
  start_ = false;
  const GifLzwTables& t = *lzw_;
  percent = Height > 0 ? int(int64_t(std::min(WriterRow(t), Height)) * 100 / Height) : 100;
  if (flags & ImageFlagReduce) percent /= 2;
  return end == kStepDone ? ImageMore : ImageDone;
}

ImageStatus GifDecoder::ReadAllFrames(uint32_t flags, const uint8_t palette[768]) {
  if (!lzw_) {
    lzw_.reset(new (std::nothrow) GifLzwTables);
    if (!lzw_) return ImageErrMemory;
  }
  bool trans = false;
  uint8_t transIndex = 0;
  uint64_t total = keptBytes_;
  for (GifParsedBlock& block : Chain) {
    if (block.introducer == '!') {
      if (!block.subBlocks.empty() && block.subBlocks[0].label == 0xF9) {
        const std::vector<uint8_t>& d = block.subBlocks[0].data;
        trans = d[0] & 1;
        transIndex = d.size() >= 4 ? d[3] : 0;
      }
      continue;
    }
    if (block.introducer != ',' || !block.hasData) continue;
    in_.Seek(block.dataPos);
    const int colorBits = block.hasLocal ? block.localBits : colorBits_;
    const ImageStatus status = SetUpCodes(colorBits);
    if (status != ImageOk) return status;
    GifLzwTables& t = *lzw_;
    const bool masked = trans && (flags & ImageFlagMask);
    trans = false;  // a graphic control holds for the next image only
    const int w = block.width, h = block.height;
    const size_t stride = (size_t(w) * 8 * (masked ? 2 : 1) + 31) / 32 * 4;
    total += kDibRowsOffset + uint64_t(stride) * uint64_t(h) + kPaletteBlockSize + sizeof(GifImageBlocks);
    if (!ImageSizeOk(int64_t(w) * (masked ? 2 : 1), h) || total > kAnimationBytes) return ImageErrBitmapSize;
    auto image = std::make_unique<GifImageBlocks>();
    image->dib = ImageBlock::Allocate(kDibRowsOffset + stride * size_t(h));
    image->logPalette = ImageBlock::Allocate(kPaletteBlockSize);
    if (!image->dib || !image->logPalette) return ImageErrMemory;
    if (masked) block.width *= 2;
    uint8_t* dib = image->dib.Data();
    auto put32 = [](uint8_t* p, uint32_t v) {
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      p[3] = uint8_t(v >> 24);
    };
    put32(dib, 40);
    put32(dib + 4, uint32_t(block.width));
    put32(dib + 8, uint32_t(h));
    dib[12] = 1;
    dib[14] = 8;
    put32(dib + 20, uint32_t(stride * size_t(h)));
    const int blockBits = block.hasLocal ? block.localBits : block.bits;
    const int count = 1 << blockBits;
    uint8_t rgb[768] = {};
    std::memcpy(rgb, block.hasLocal ? block.local : palette, size_t(3) * count);
    t.mask = masked;
    if (masked) {
      bool whiten = false;
      t.trans = transIndex;
      MaskPalette(rgb, 1 << colorBits, transIndex, true, count, &t.black, &t.white, &whiten);
      t.maskOffset = w;
    }
    uint8_t* lp = image->logPalette.Data();
    lp[0] = 0x00;
    lp[1] = 0x03;
    lp[2] = uint8_t(count);
    lp[3] = uint8_t(count >> 8);
    for (int i = 0; i < 256; ++i) {
      uint8_t* q = dib + 40 + 4 * i;
      q[0] = rgb[3 * i + 2];
      q[1] = rgb[3 * i + 1];
      q[2] = rgb[3 * i];
      uint8_t* e = lp + 4 + 4 * i;
      e[0] = rgb[3 * i];
      e[1] = rgb[3 * i + 1];
      e[2] = rgb[3 * i + 2];
    }
    if (!SetUpPixels(w, h)) return ImageErrMemory;
    t.interlaced = block.interlace;
    t.stride = stride;
    t.firstRow = dib + 1064;
    Decode(INT_MAX, true);
    block.image = std::move(image);
  }
  return ImageDone;
}

namespace {

ImageStatus GifDescribe(ImageFormatInfo* info) {
  info->shortName = "GIF";
  info->longName = "Graphics Interchange Format";
  info->extensions = "GIF";
  info->signature1 = 0x4947;  // "GI"
  info->signature2 = 0;
  return ImageOk;
}

ImageStatus GifReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t flags) {
  auto gif = std::make_unique<GifDecoder>();
  const ImageStatus status = gif->ReadHeader(ByteCursor(stream->Base(), stream->Size()), flags);
  if (status != ImageOk) return status;
  if (!ImageSizeOk(gif->Width, gif->Height) || (gif->HasScreen && !ImageSizeOk(gif->ScreenWidth, gif->ScreenHeight)))
    return ImageErrBitmapSize;
  info->Width = gif->Width;
  info->Height = gif->Height;
  info->BitsPerPixel = 8;
  info->HasScreen = gif->HasScreen;
  info->ScreenWidth = gif->ScreenWidth;
  info->ScreenHeight = gif->ScreenHeight;
  info->ImageLeft = gif->ImageLeft;
  info->ImageTop = gif->ImageTop;
  info->Background = gif->Background;
  info->module = std::move(gif);
  return ImageOk;
}

ImageStatus GifReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  static_cast<GifDecoder*>(info->module.get())->ReadPalette(&palette[0][0]);
  return ImageOk;
}

ImageStatus GifReadData(ImageDecodeContext* c, int finish) {
  auto* gif = static_cast<GifDecoder*>(c->Info.module.get());
  if (!gif) return ImageDone;
  // An animation load keeps the state, with its decoded images, for the
  // record list built after the assembly.
  if ((c->Flags & ImageFlagKeepBlocks) && !gif->Chain.empty()) {
    if (finish) return ImageDone;
    c->Info.Percent = 100;
    return gif->ReadAllFrames(c->Flags, &c->Palette[0][0]);
  }
  if (finish) {
    c->Info.module.reset();
    return ImageDone;
  }
  return gif->ReadData(c->Bits, c->RowsPerStep, c->Flags, c->TransparentIndex, c->Info.Percent, &c->Palette[0][0],
                       false);
}

}  // namespace

extern const ImageFormatEntry kGifFormatEntry = {GifDescribe, GifReadHeader, GifReadPalette, GifReadData};

ImageStatus ImageLoadGIFAnimation(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                                  GifBlockList* list, uint32_t* flags) {
  if (list) list->clear();
  return ImageLoadKeepingDecode(path, buffer, length, pair, flags, [&](ImageDecodeContext& c) {
    auto* gif = c.Format == ImageFormatGif ? static_cast<GifDecoder*>(c.Info.module.get()) : nullptr;
    if (gif && list) ImageBuildGifAnimList(*gif, &c.Palette[0][0], list);
  });
}
