/*
 * Decodes a zlib stream that may be split over several segments and succeeds once exactly `limit`
 * output bytes exist. BitReader joins the segments into one bit stream, and HuffmanTable turns its
 * next bits into symbols. Inflate walks the blocks and writes their bytes into a Window, which
 * passes them to the sink and keeps enough history for back references. Errors travel up as false,
 * and input that ends early is noticed through the reader's count of padding bytes, so Inflate has
 * to ask for it.
 */
#include "media/imagelib/PngInflate.h"

#include <cstdlib>
#include <cstring>

#include "platform/text/ByteOrder.h"

namespace {

constexpr int kFastBits = 10;

// Canonical Huffman code: a table for codes of up to kFastBits bits, and the
// first code and symbol of each length for the longer ones.
struct HuffmanTable {
  // Indexed by the next kFastBits stream bits. A stored length is at least 1, so even the entry
  // for symbol 0 is nonzero and 0 can mean "not here".
  uint16_t fast[1 << kFastBits];  // (length << 9) | symbol, 0 when longer
  uint16_t firstCode[17];
  uint32_t maxCode[18];  // (last code of the length + 1) << (16 - length)
  uint16_t firstSymbol[17];
  uint8_t length[288];   // by canonical position
  uint16_t symbol[288];  // by canonical position
};

// Deflate sends a Huffman code from its top bit down, while the reader takes bits from the bottom
// up. Reversing converts between the two orders.
uint32_t Reverse(uint32_t v, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i, v >>= 1) r = (r << 1) | (v & 1);
  return r;
}

// False for an over-subscribed set of lengths.
bool BuildTable(HuffmanTable* t, const uint8_t* lengths, int count) {
  int sizes[17] = {};
  std::memset(t->fast, 0, sizeof t->fast);
  for (int i = 0; i < count; ++i) ++sizes[lengths[i]];
  // Length 0 marks an unused symbol, which must take up no code space.
  sizes[0] = 0;
  int nextCode[17] = {};
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    // Codes of one length are consecutive, and the next length starts at twice the following code.
    // With the fixed literal lengths, 24 codes of 7 bits are 0 to 23, so the 8-bit ones start at
    // 48; 152 of them end at 199, and the 9-bit ones start at 400.
    nextCode[len] = int(code);
    t->firstCode[len] = uint16_t(code);
    t->firstSymbol[len] = uint16_t(k);
    code += uint32_t(sizes[len]);
    // Only too many codes fail here. A set that leaves codes unassigned passes, and Decode returns
    // -1 on meeting one of those.
    if (sizes[len] && code - 1 >= (1u << len)) return false;
    // Aligning the limit to 16 bits lets Decode compare one value against all lengths: 200 at
    // length 8 becomes 51200.
    t->maxCode[len] = code << (16 - len);
    code <<= 1;
    k += sizes[len];
  }
  t->maxCode[17] = 0x10000;
  for (int i = 0; i < count; ++i) {
    const int len = lengths[i];
    if (!len) continue;
    const int position = nextCode[len] - t->firstCode[len] + t->firstSymbol[len];
    t->length[position] = uint8_t(len);
    t->symbol[position] = uint16_t(i);
    if (len <= kFastBits) {
      const uint16_t entry = uint16_t((len << 9) | i);
      // The bits above a short code belong to whatever follows, so each of their values gets the
      // same entry. The 3-bit code 110 reverses to 011 and fills slots 3, 11, 19 and so on.
      for (uint32_t j = Reverse(uint32_t(nextCode[len]), len); j < (1u << kFastBits); j += 1u << len)
        t->fast[j] = entry;
    }
    ++nextCode[len];
  }
  return true;
}

// Base value and count of extra bits, by symbol. Length symbol 266 has index 9: base 13 with one
// extra bit, so 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

const HuffmanTable& FixedLiterals() {
  static const HuffmanTable table = [] {
    HuffmanTable t;
    uint8_t lengths[288];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    BuildTable(&t, lengths, 288);
    return t;
  }();
  return table;
}

const HuffmanTable& FixedDistances() {
  static const HuffmanTable table = [] {
    HuffmanTable t;
    uint8_t lengths[32];
    // All 32 codes are needed to fill 5 bits, though Inflate rejects distance symbols 30 and 31.
    std::memset(lengths, 5, sizeof lengths);
    BuildTable(&t, lengths, 32);
    return t;
  }();
  return table;
}

// The next unread bit is the lowest of bits_, and have_ counts the valid bits. Whole bytes are
// loaded, so have_ modulo 8 is what remains of a partly read byte.
class BitReader {
 public:
  BitReader(const PngSegment* segments, size_t count) : segments_(segments), count_(count) { NextSegment(); }

  void Refill() {
    if (end_ - p_ >= 8) {
      uint64_t v;
      std::memcpy(&v, p_, 8);
      bits_ |= v << have_;
      // Advances only by the whole bytes that fit. With have_ at 13, 6 bytes are counted and 13 |
      // 56 gives 61, which is 13 + 48.
      p_ += (63 - have_) >> 3;
      have_ |= 56;
      return;
    }
    // Near a segment's end bytes are taken singly, skipping empty segments. After the last one
    // zeros are supplied and counted, because Decode looks 16 bits ahead even when the final code
    // is shorter.
    while (have_ <= 56) {
      uint64_t b = 0;
      while (p_ == end_ && index_ < count_) NextSegment();
      if (p_ < end_) b = *p_++;
      else ++overrun_;
      bits_ |= b << have_;
      have_ += 8;
    }
  }
  uint32_t Bits(int n) {
    if (have_ < n) Refill();
    const uint32_t v = uint32_t(bits_ & ((uint64_t(1) << n) - 1));
    bits_ >>= n;
    have_ -= n;
    return v;
  }
  // True once bits past the end of the data have been taken.
  bool Overrun() const { return overrun_ && overrun_ * 8 > size_t(have_); }

  int Decode(const HuffmanTable& t) {
    if (have_ < 16) Refill();
    const uint16_t e = t.fast[bits_ & ((1u << kFastBits) - 1)];
    if (e) {
      const int len = e >> 9;
      bits_ >>= len;
      have_ -= len;
      return e & 511;
    }
    // The code is longer than kFastBits or unassigned. Its bits go in code order at the top of 16,
    // and the first length whose limit exceeds them is the code's length.
    const uint32_t k = Reverse(uint32_t(bits_ & 0xFFFF), 16);
    int len = kFastBits + 1;
    while (len <= 16 && k >= t.maxCode[len]) ++len;
    if (len > 16) return -1;
    const int position = int(k >> (16 - len)) - t.firstCode[len] + t.firstSymbol[len];
    if (position < 0 || position >= 288 || t.length[position] != len) return -1;
    bits_ >>= len;
    have_ -= len;
    return t.symbol[position];
  }

  void AlignToByte() {
    const int drop = have_ & 7;
    bits_ >>= drop;
    have_ -= drop;
  }
  // Whole bytes after AlignToByte: first those in the bit buffer, then the
  // data's. False when the data end first.
  bool ReadBytes(uint8_t* out, size_t n) {
    while (n && have_ >= 8) {
      // Padding sits above the real bytes in the buffer. With 24 bits left and 3 padding bytes,
      // nothing real remains.
      if (Overrun() || (overrun_ && size_t(have_ / 8) <= overrun_)) return false;
      *out++ = uint8_t(bits_);
      bits_ >>= 8;
      have_ -= 8;
      --n;
    }
    while (n) {
      while (p_ == end_ && index_ < count_) NextSegment();
      if (p_ == end_) return false;
      const size_t take = size_t(end_ - p_) < n ? size_t(end_ - p_) : n;
      std::memcpy(out, p_, take);
      p_ += take;
      out += take;
      n -= take;
    }
    return true;
  }

 private:
  void NextSegment() {
    if (index_ < count_) {
      p_ = segments_[index_].data;
      end_ = p_ + segments_[index_].size;
      ++index_;
    }
  }
  const PngSegment* segments_;
  size_t count_;
  size_t index_ = 0;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t bits_ = 0;
  int have_ = 0;
  // Zero bytes supplied past the end. With 2 of them and 12 bits left, 4 padding bits have already
  // been used.
  size_t overrun_ = 0;
};

constexpr size_t kInflateSlack = 320;  // room for a whole match plus word-wise copies

// The output window: the last 32 KB (for distances) and the bytes the sink
// has not taken yet. No larger than the whole output.
struct Window {
  Window(size_t maxRow, uint64_t limit, PngInflateSink* out) : sink(out) {
    // A flush leaves the last 32 KB or the untaken bytes, whichever is more. A sink that leaves
    // less than a row therefore frees at least half of this space.
    const uint64_t most = 2 * 32768 + 2 * (uint64_t(maxRow) + 1);
    capacity = size_t(limit < most ? limit : most) + kInflateSlack;
    data = static_cast<uint8_t*>(std::malloc(capacity));
  }
  ~Window() { std::free(data); }
  // Hands the new bytes to the sink and keeps the last 32 KB.
  void Flush() {
    taken += sink->Consume(data + taken, size - taken);
    size_t keep = size > 32768 ? size - 32768 : 0;
    // `keep` is the offset of the first byte retained, so lowering it to `taken` saves bytes the
    // sink still needs.
    if (taken < keep) keep = taken;
    if (keep) {
      std::memmove(data, data + keep, size - keep);
      size -= keep;
      taken -= keep;
    }
  }

  uint8_t* data = nullptr;
  size_t capacity = 0;
  size_t size = 0;
  size_t taken = 0;
  uint64_t total = 0;
  PngInflateSink* sink;
};

bool Inflate(const PngSegment* segments, size_t count, uint64_t limit, Window* out) {
  uint8_t header[2];
  BitReader r(segments, count);
  if (!r.ReadBytes(header, 2)) return false;
  const int method = header[0] & 15, info = header[0] >> 4;
  if (method != 8 || info > 7) return false;
  const size_t window = size_t(1) << (info + 8);
  HuffmanTable literals, distances;
  for (;;) {
    const uint32_t final = r.Bits(1);
    const uint32_t type = r.Bits(2);
    if (r.Overrun()) return false;
    const HuffmanTable* lit = &literals;
    const HuffmanTable* dist = &distances;
    if (type == 0) {
      r.AlignToByte();
      uint8_t h[4];
      if (!r.ReadBytes(h, 4)) return false;
      const uint32_t len = LoadLe16(h), nlen = LoadLe16(h + 2);
      // A stored block repeats its length with all bits inverted.
      if ((len ^ 0xFFFF) != nlen) return false;
      uint64_t left = len;
      while (left) {
        if (out->capacity - out->size < kInflateSlack + 1) out->Flush();
        size_t n = out->capacity - out->size - kInflateSlack;
        if (n > left) n = size_t(left);
        if (!r.ReadBytes(out->data + out->size, n)) return false;
        // Bytes beyond the limit may be written into the window but are not counted.
        const uint64_t room = limit - out->total;
        const size_t kept = n < room ? n : size_t(room);
        out->size += kept;
        out->total += kept;
        if (out->total == limit) return true;
        left -= n;
      }
      if (final) return out->total == limit;
      continue;
    }
    if (type == 1) {
      lit = &FixedLiterals();
      dist = &FixedDistances();
    } else if (type == 2) {
      const int nlit = int(r.Bits(5)) + 257, ndist = int(r.Bits(5)) + 1, nclen = int(r.Bits(4)) + 4;
      static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      uint8_t clen[19] = {};
      for (int i = 0; i < nclen; ++i) clen[order[i]] = uint8_t(r.Bits(3));
      HuffmanTable codeLengths;
      if (r.Overrun() || !BuildTable(&codeLengths, clen, 19)) return false;
      uint8_t lengths[288 + 32] = {};
      // Literal and distance lengths form one sequence, and a repeat may cross from one to the
      // other.
      const int total = nlit + ndist;
      int n = 0;
      while (n < total) {
        const int sym = r.Decode(codeLengths);
        if (sym < 0 || r.Overrun()) return false;
        if (sym < 16) {
          lengths[n++] = uint8_t(sym);
          continue;
        }
        int repeat;
        uint8_t value = 0;
        if (sym == 16) {
          if (n == 0) return false;
          value = lengths[n - 1];
          repeat = 3 + int(r.Bits(2));
        } else if (sym == 17) {
          repeat = 3 + int(r.Bits(3));
        } else {
          repeat = 11 + int(r.Bits(7));
        }
        // Cutting the repeat keeps the memset within the lengths announced.
        if (repeat > total - n) repeat = total - n;
        std::memset(lengths + n, value, size_t(repeat));
        n += repeat;
      }
      // Symbol 256 ends the block, so it must have a code.
      if (lengths[256] == 0) return false;
      if (!BuildTable(&literals, lengths, nlit) || !BuildTable(&distances, lengths + nlit, ndist)) return false;
    } else {
      return false;
    }
    // The block's symbols, with the window's counters in locals: `size`
    // counts the output (the total is base + size) and the loop looks up only
    // at `stop`, the window's safe end or the last byte wanted.
    uint8_t* const data = out->data;
    const size_t safe = out->capacity - kInflateSlack;
    size_t size = out->size;
    uint64_t base = out->total - size;
    // When the limit lies inside this window, `stop` is exactly the last byte wanted; otherwise a
    // match begun just below `safe` spills into the slack.
    const auto stopAt = [&] { return limit - base < safe ? size_t(limit - base) : safe; };
    size_t stop = stopAt();
    const auto commit = [&] {
      out->size = size;
      out->total = base + size;
    };
    for (;;) {
      if (size >= stop) {
        if (base + size == limit) {
          commit();
          return !r.Overrun();
        }
        if (r.Overrun()) return false;  // bits past the data: stop within one window
        // Flush works on the window's own counters and moves its data, so the locals are stored
        // before it and reloaded after.
        commit();
        out->Flush();
        size = out->size;
        base = out->total - size;
        stop = stopAt();
      }
      const int sym = r.Decode(*lit);
      if (sym < 256) {
        if (sym < 0) return false;
        data[size++] = uint8_t(sym);
        continue;
      }
      if (sym == 256) break;
      const int li = sym - 257;
      if (li >= 29) return false;
      size_t length = kLengthBase[li] + r.Bits(kLengthExtra[li]);
      const int ds = r.Decode(*dist);
      if (ds < 0 || ds >= 30) return false;
      const size_t distance = kDistanceBase[ds] + r.Bits(kDistanceExtra[ds]);
      const uint64_t total = base + size;
      // The distance may reach neither before the first output byte nor beyond the window size
      // declared in the header.
      if (r.Overrun() || distance > total || distance > window) return false;
      if (length > limit - total) length = size_t(limit - total);
      uint8_t* dst = data + size;
      const uint8_t* src = dst - distance;
      // Eight-byte steps need a source that ends before the destination starts, and may write up
      // to 7 bytes too many into the slack. Closer distances repeat bytes just written: distance 2
      // after "ab" yields "abab", which needs copying in order.
      if (distance >= 8) {
        for (size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
      } else if (distance == 1) {
        std::memset(dst, *src, length);
      } else {
        for (size_t i = 0; i < length; ++i) dst[i] = src[i];
      }
      size += length;
    }
    commit();
    if (r.Overrun()) return false;
    // A stream whose last block ends short of the limit fails.
    if (final) return out->total == limit;
  }
}

}  // namespace

bool PngInflate(const PngSegment* segments, size_t count, uint64_t limit, size_t maxRow, PngInflateSink* sink) {
  if (limit == 0) return true;
  Window out(maxRow, limit, sink);
  if (!out.data) return false;
  const bool ok = Inflate(segments, count, limit, &out);
  // Runs after a failure too, so the sink still receives the bytes committed before it.
  out.Flush();
  return ok;
}
