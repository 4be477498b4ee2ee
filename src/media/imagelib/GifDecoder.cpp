#include "media/imagelib/GifDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/imagelib/GifRecords.h"
#include "media/imagelib/ImageLib.h"

namespace {

constexpr uint32_t kNoCode = 0xFFFF;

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

// LZW tables, code reader and row writer of the image being decoded.
struct GifLzwTables {
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  // 4096 unwound values, the string's first pixel and the pushed last one.
  uint8_t stack[4100];

  // Code reader: 3 carried bytes, one sub-block of up to 255 bytes, and room
  // for the 24 bits read at the last byte position.
  uint8_t buf[3 + 255 + 8];
  uint32_t bitPos, bitsHeld;
  bool dataEnded;
  int width;
  uint32_t codeMask;

  uint32_t pixelMask, clear, end, firstFree, next, limit, prev, first;
  int initWidth;
  bool full, ended;
  // The next code starts a string and adds no entry: at the start of the
  // data and after a clear code.
  bool fresh;

  // Row writer.
  int col, row, rowWidth, height, pass;
  bool interlaced;
  size_t stride;
  uint8_t* firstRow;
  uint8_t* cur;
  bool mask;
  uint8_t trans, black, white;
  int maskOffset;
};

namespace {

bool Refill(GifLzwTables& t, ByteCursor& in) {
  if (t.dataEnded) return false;
  const uint32_t byte = t.bitPos >> 3;
  std::memmove(t.buf, t.buf + byte, 3);
  t.bitsHeld -= 8 * byte;
  t.bitPos &= 7;
  const int len = in.Byte();
  // A zero-length sub-block ends the image data.
  if (len <= 0) {
    t.dataEnded = true;
    return false;
  }
  const size_t got = in.ReadSome(t.buf + t.bitsHeld / 8, size_t(len));
  if (got < size_t(len)) t.dataEnded = true;
  t.bitsHeld += uint32_t(8 * got);
  return got > 0;
}

inline uint32_t ReadCode(GifLzwTables& t, ByteCursor& in) {
  while (t.bitPos + uint32_t(t.width) > t.bitsHeld) {
    if (!Refill(t, in)) return kNoCode;
  }
  const uint32_t byte = t.bitPos >> 3;
  uint32_t v = uint32_t(t.buf[byte]) | uint32_t(t.buf[byte + 1]) << 8 | uint32_t(t.buf[byte + 2]) << 16;
  v = (v >> (t.bitPos & 7)) & t.codeMask;
  t.bitPos += uint32_t(t.width);
  return v;
}

void NextRow(GifLzwTables& t) {
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  t.col = 0;
  if (!t.interlaced) {
    ++t.row;
  } else {
    t.row += kStep[t.pass];
    while (t.row >= t.height && t.pass < 3) t.row = kStart[++t.pass];
  }
  if (t.row < t.height) t.cur = t.firstRow + size_t(t.height - t.row - 1) * t.stride;
}

inline void PutPixel(GifLzwTables& t, uint8_t v) {
  if (t.row >= t.height) return;
  if (!t.mask) {
    t.cur[t.col] = v;
  } else if (v == t.trans) {
    t.cur[t.col] = t.black;
    t.cur[t.col + t.maskOffset] = t.white;
  } else {
    t.cur[t.col] = v;
    t.cur[t.col + t.maskOffset] = t.black;
  }
  if (++t.col >= t.rowWidth) NextRow(t);
}

// Writes the unwound string, last pushed first.
inline void PutStack(GifLzwTables& t, int depth) {
  if (!t.mask) {
    // Whole runs inside the current row go without per-pixel tests.
    while (depth > 0 && t.row < t.height) {
      int n = std::min(depth, t.rowWidth - t.col);
      uint8_t* out = t.cur + t.col;
      for (int i = 0; i < n; ++i) out[i] = t.stack[depth - 1 - i];
      depth -= n;
      t.col += n;
      if (t.col >= t.rowWidth) NextRow(t);
    }
    return;
  }
  while (depth > 0) PutPixel(t, t.stack[--depth]);
}

}  // namespace

GifDecoder::GifDecoder() = default;
GifDecoder::~GifDecoder() = default;

int GifDecoder::ReadHeader(const ByteCursor& input, uint32_t flags) {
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
      uint8_t desc[9];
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
      if (!keep) return 1101;
      break;
    }
  }
  if (colorBits_ < 1 || colorBits_ > 8) return 1100;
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

int GifDecoder::SetUpCodes(int colorBits) {
  GifLzwTables& t = *lzw_;
  const int codeSize = in_.Byte();
  if (codeSize < 0) return ImageErrRead;
  if (codeSize < 2 || codeSize > 9) return 1102;
  t.bitPos = t.bitsHeld = 0;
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
  t.col = t.row = t.pass = 0;
  return ImageOk;
}

int GifDecoder::Decode(int rowsPerStep, bool animation) {
  GifLzwTables& t = *lzw_;
  const int64_t rowLimit = int64_t(t.row) + rowsPerStep;
  for (;;) {
    if (t.ended || t.row >= t.height) return kFinished;
    if (t.row >= rowLimit) return kStepDone;
    uint32_t c = ReadCode(t, in_);
    if (c == kNoCode) return kFinished;
    if (c == t.end) {
      t.ended = true;
      return kFinished;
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
    if (t.fresh) {
      t.fresh = false;
      t.prev = c;
      t.first = c & t.pixelMask;
      PutPixel(t, uint8_t(t.first));
      continue;
    }
    const uint32_t incoming = c;
    uint32_t cur = c;
    int depth = 0;
    if (c >= t.next) {
      cur = t.prev;
      t.stack[depth++] = uint8_t(t.first);
    }
    while (cur > t.pixelMask) {
      if (depth >= 4096) {
        if (!animation) return kOverflow;
        break;
      }
      t.stack[depth++] = t.suffix[cur];
      cur = t.prefix[cur];
    }
    t.first = cur & t.pixelMask;
    t.stack[depth++] = uint8_t(t.first);
    PutStack(t, depth);
    if (!t.full) {
      t.prefix[t.next] = uint16_t(t.prev);
      t.suffix[t.next] = uint8_t(t.first);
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
    t.prev = incoming;
  }
}

int GifDecoder::ReadData(uint8_t* bits, int rowsPerStep, uint32_t& flags, int& transparentIndex, int& percent,
                         uint8_t palette[768], bool finish) {
  if (finish) {
    lzw_.reset();
    return ImageDone;
  }
  if (start_) {
    if (!lzw_) {
      lzw_.reset(new (std::nothrow) GifLzwTables());
      if (!lzw_) return ImageErrMemory;
    }
    in_.Seek(dataPos_);
    const int status = SetUpCodes(colorBits_);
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
      if (transparent_ && (flags & ImageFlagTransIndex))
        transparentIndex = transIndex_;
      else
        flags &= ~uint32_t(ImageFlagTransIndex);
    }
    t.height = t.rowWidth > 0 ? Height : 0;
    t.interlaced = interlace_;
    t.stride = (size_t(Width) * 8 + 31) / 32 * 4;
    t.firstRow = bits;
    t.cur = bits + size_t(std::max(Height - 1, 0)) * t.stride;
  }
  if (!lzw_) return ImageDone;
  const int end = Decode(rowsPerStep, false);
  start_ = false;
  const GifLzwTables& t = *lzw_;
  percent = Height > 0 ? int(int64_t(std::min(t.row, Height)) * 100 / Height) : 100;
  if (flags & ImageFlagReduce) percent /= 2;
  return end == kStepDone ? ImageMore : ImageDone;
}

int GifDecoder::ReadAllFrames(uint32_t flags, const uint8_t palette[768]) {
  if (!lzw_) {
    lzw_.reset(new (std::nothrow) GifLzwTables());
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
    const int status = SetUpCodes(colorBits);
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
    t.rowWidth = w;
    t.height = w > 0 ? h : 0;
    t.interlaced = block.interlace;
    t.stride = stride;
    t.firstRow = dib + 1064;
    t.cur = t.firstRow + size_t(std::max(h - 1, 0)) * stride;
    Decode(INT_MAX, true);
    block.image = std::move(image);
  }
  return ImageDone;
}

namespace {

int GifDescribe(ImageFormatInfo* info) {
  info->shortName = "GIF";
  info->longName = "Graphics Interchange Format";
  info->extensions = "GIF";
  info->signature1 = 0x4947;  // "GI"
  info->signature2 = 0;
  info->capabilities = 7;
  return ImageOk;
}

int GifReadHeader(const char16_t*, ImageStream* stream, ImageInfo* info, uint32_t flags) {
  auto gif = std::make_unique<GifDecoder>();
  const int status = gif->ReadHeader(ByteCursor(stream->Base(), stream->Size()), flags);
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

int GifReadPalette(ImageStream*, ImageInfo* info, uint8_t (*palette)[3]) {
  static_cast<GifDecoder*>(info->module.get())->ReadPalette(&palette[0][0]);
  return ImageOk;
}

int GifReadData(ImageDecodeContext* c, int finish) {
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

const char16_t* GifErrorText(int code) {
  switch (code) {
    case 1100: return u"Bad bits per pixel";
    case 1101: return u"Terminator found before requested image descriptor";
    case 1102: return u"Code size not in range 2 to 9";
    case 1103: return u"Encoded data is corrupt";
    default: return nullptr;
  }
}

}  // namespace

extern const ImageFormatEntry kGifFormatEntry = {GifDescribe, GifReadHeader, GifReadPalette, GifReadData,
                                                 GifErrorText};

int ImageLoadGIFAnimation(const char16_t* path, const void* buffer, size_t length, ImagePair* pair,
                          GifBlockList* list, uint32_t* flags) {
  if (list) list->clear();
  return ImageLoadKeepingDecode(path, buffer, length, pair, flags, [&](ImageDecodeContext& c) {
    auto* gif = c.Format == ImageFormatGif ? static_cast<GifDecoder*>(c.Info.module.get()) : nullptr;
    if (gif && list) ImageBuildGifAnimList(*gif, &c.Palette[0][0], list);
  });
}
