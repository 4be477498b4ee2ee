/*
 * Holds every bitmap, one-bit ones included, as 32-bit pixels and converts to and from packed
 * device bits and DIB layouts at the edges. The creators check the size, let the constructor take
 * a pixel store and have Made() turn a failed allocation into null; the setters then fill the
 * rows. When a bitmap goes, its store passes to a mutex-guarded list shared by the whole process,
 * from which TakeStore() serves later bitmaps and a background thread frees what stays unused. Row
 * order in memory is settled once, by top_ and stride_, so the conversions count rows from the
 * top.
 */
#include "platform/gfx/Bitmap.h"

#include <cairo.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/gfx/Palette.h"
#include "platform/gfx/PictureLimits.h"
#include "platform/text/ByteOrder.h"

namespace {

// A one-bit pixel is stored as one of these full 32-bit values. The readers test only its colour
// bits, so alpha plays no part in whether it counts as set.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Surfaces the program makes itself (strips of an animation's frames, pages,
// scaled copies) may outgrow any picture read: kMaxSurfacePixels, 512 MiB.
bool SizeOk(int w, int h) {
  // The sides are checked before the product, so a negative side never reaches the unsigned
  // multiplication. Zero sides pass: they make an empty bitmap without a store.
  return w >= 0 && h >= 0 && w <= Bitmap::kMaxSide && h <= Bitmap::kMaxSide &&
         uint64_t(w) * uint64_t(h) <= kMaxSurfacePixels;
}

// Whether a colour is nearer white than black (colour to 1 bit).
bool IsLight(uint32_t p) {
  // The weights add up to 100, so comparing with 128 * 100 needs no division. Pure green gives 255
  // * 59 = 15045 and counts as light; pure red gives 7650 and counts as dark.
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r * 30 + g * 59 + b * 11 >= 128 * 100;
}

// The reserved byte of the table entry is ignored and alpha is forced to opaque.
uint32_t QuadPixel(const RGBQUAD& q) {
  return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Position of the lowest set bit: 0x7C00 gives 10. A zero mask has to return early, since the loop
// would never meet a set bit.
int MaskShift(uint32_t m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

// Length of the run of ones starting at the lowest set bit: 0x03E0 is shifted down to 0x1F and
// gives 5.
int MaskBits(uint32_t m) {
  int n = 0;
  m >>= MaskShift(m);
  while (m & 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Brings one masked channel to 8 bits. Wider channels keep their top 8 bits; narrower ones are
// scaled with rounding so that the largest value becomes 255. A 5-bit 16 gives (16 * 255 + 15) /
// 31 = 132. The early return for a zero mask also keeps `max` from being a zero divisor.
uint8_t Expand(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  uint32_t x = (v & mask) >> MaskShift(mask);
  if (bits >= 8) return uint8_t(x >> (bits - 8));
  uint32_t max = (1u << bits) - 1;
  return uint8_t((x * 255 + max / 2) / max);
}

// The 16 colours of the default 4-bit table, then the 20 static colours.
const RGBQUAD kVga16[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                            {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                            {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                            {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};

// `out` needs room for 2 or 16 entries at 1 or 4 bits, and for 256 at any other depth.
void DefaultTable(int bits, RGBQUAD* out) {
  if (bits == 1) {
    out[0] = {0, 0, 0, 0};
    out[1] = {255, 255, 255, 0};
  } else if (bits == 4) {
    std::copy(kVga16, kVga16 + 16, out);
  } else {
    // 0..9 and 246..255: the static colours; 10..225: a 6x6x6 cube; 226..245: greys.
    const RGBQUAD lowStatic[10] = {{0, 0, 0, 0},       {0, 0, 128, 0},    {0, 128, 0, 0},   {0, 128, 128, 0},
                                   {128, 0, 0, 0},     {128, 0, 128, 0},  {128, 128, 0, 0}, {192, 192, 192, 0},
                                   {192, 220, 192, 0}, {240, 202, 166, 0}};
    const RGBQUAD highStatic[10] = {{240, 251, 255, 0}, {164, 160, 160, 0}, {128, 128, 128, 0}, {0, 0, 255, 0},
                                    {0, 255, 0, 0},     {0, 255, 255, 0},   {255, 0, 0, 0},     {255, 0, 255, 0},
                                    {255, 255, 0, 0},   {255, 255, 255, 0}};
    std::copy(lowStatic, lowStatic + 10, out);
    // The cube takes 216 entries (10..225) with blue changing fastest, so a cube colour sits at 10
    // + 36r + 6g + b. The 20 greys bring k to 246, where the high static colours begin.
    int k = 10;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) out[k++] = {BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0};
    // The greys run from 8 to 236 in steps of 12.
    for (int i = 0; i < 20; ++i) {
      BYTE v = BYTE(8 + i * 12);
      out[k++] = {v, v, v, 0};
    }
    std::copy(highStatic, highStatic + 10, out + 246);
  }
}

// Finds the table entry with the least squared RGB distance and remembers the answer per colour,
// so a repeated colour costs one lookup instead of a scan. The table is not copied and must
// outlive the object.
class NearestIndex {
 public:
  NearestIndex(const RGBQUAD* table, int count) : table_(table), count_(count) {}
  int operator()(uint32_t p) {
    // Alpha is dropped first, so pixels differing only in alpha share one cache entry.
    p &= 0xFFFFFF;
    auto it = cache_.find(p);
    if (it != cache_.end()) return it->second;
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    int best = 0;
    // -1 stands for "nothing compared yet". Only a strictly smaller distance replaces the best, so
    // the lowest index wins a tie: in the 256-colour table black is both 0 and 10, and 0 is
    // returned.
    long bestD = -1;
    for (int i = 0; i < count_; ++i) {
      long dr = r - table_[i].rgbRed, dg = g - table_[i].rgbGreen, db = b - table_[i].rgbBlue;
      long d = dr * dr + dg * dg + db * db;
      if (bestD < 0 || d < bestD) {
        bestD = d;
        best = i;
        if (d == 0) break;
      }
    }
    cache_.emplace(p, best);
    return best;
  }

 private:
  const RGBQUAD* table_;
  int count_;
  std::unordered_map<uint32_t, int> cache_;
};

// Accepts uncompressed DIBs, with channel masks at 16 and 32 bits only. A negative height marks a
// top-down picture. Bounding it from below as well lets the callers negate it without overflow.
bool HeaderOk(const BITMAPINFOHEADER& h) {
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > Bitmap::kMaxSide) return false;
  if (h.biHeight < -Bitmap::kMaxSide || h.biHeight > Bitmap::kMaxSide) return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      return h.biCompression == BI_RGB;
    case 16:
    case 32:
      return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Pixel stores of bitmaps gone, kept for the next bitmaps of about their
// size: a page visit makes and drops the same large pictures again, and
// fresh memory costs a page fault for every 4 KiB touched. Small stores come
// from the heap as they are; what is kept stays bounded, and a store not
// taken again within kKeptAge goes back to the system (an animation or a
// page change in quick succession reuses them well within it; a program at
// rest holds none).
constexpr size_t kKeptMin = size_t(64) << 10;
// KeepStore() turns away a store larger than half of this, so a single store always fits once
// enough older ones are dropped.
constexpr size_t kKeptBytes = size_t(24) << 20;
constexpr size_t kKeptEntries = 16;
constexpr std::chrono::milliseconds kKeptAge{500};

using KeptClock = std::chrono::steady_clock;

// `bytes` is the size allocated, which can be more than the last bitmap using the store asked for.
struct KeptStore {
  uint8_t* p;
  size_t bytes;
  KeptClock::time_point kept;
};

// The mutex guards all the other fields. `bytes` is the sum over `stores` and must change with
// every insertion and removal. `sweeping` is set when the thread is started and stays set.
struct KeptStores {
  std::mutex mutex;
  std::condition_variable kept;
  std::vector<KeptStore> stores;  // oldest first
  size_t bytes = 0;
  bool sweeping = false;
};

// Never destroyed: bitmaps held by other static objects may go after it,
// and the sweeping thread uses it until the process ends.
KeptStores& Kept() {
  static KeptStores* kept = new KeptStores;
  return *kept;
}

// The sweeping thread: sleeps until the oldest store is due (or a store is
// kept), frees the stores due, and gives the freed heap back.
void SweepKeptStores() {
  KeptStores& k = Kept();
  std::unique_lock lock(k.mutex);
  for (;;) {
    // The condition is tested before sleeping, so a store kept before the thread gets here is not
    // missed.
    k.kept.wait(lock, [&] { return !k.stores.empty(); });
    const KeptClock::time_point due = k.stores.front().kept + kKeptAge;
    if (KeptClock::now() < due) {
      // The lock is released during the wait, so the oldest store may be taken or dropped
      // meanwhile. Going round again reads the list afresh rather than trusting `due`.
      k.kept.wait_until(lock, due);
      continue;
    }
    // Due stores are only collected under the lock and freed after it is released, so threads
    // making or dropping bitmaps do not wait for the heap.
    std::vector<uint8_t*> gone;
    const KeptClock::time_point now = KeptClock::now();
    while (!k.stores.empty() && k.stores.front().kept + kKeptAge <= now) {
      gone.push_back(k.stores.front().p);
      k.bytes -= k.stores.front().bytes;
      k.stores.erase(k.stores.begin());
    }
    lock.unlock();
    for (uint8_t* p : gone) std::free(p);
    // Large blocks freed inside the heap stay resident until trimmed.
    if (!gone.empty()) malloc_trim(0);
    lock.lock();
  }
}

// The pages of a new store that its maker fills whole at once are mapped
// in one call rather than one fault per 4 KiB as the maker writes them.
constexpr size_t kPopulateMin = size_t(256) << 10;

// Rounds the start up and the end down so that only pages wholly inside the block are touched.
// With 4 KiB pages, 0x3000 bytes at 0x1010 give the range 0x2000..0x4000. The contents stay
// undefined to the caller.
void PopulateForWriting(uint8_t* p, size_t bytes) {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1);
  const uintptr_t to = (uintptr_t(p) + bytes) & ~(page - 1);
  // A kernel without it leaves the pages to fault in as they are written.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// A store of at least `bytes`: a kept one (its size to *got) or a new one.
uint8_t* TakeStore(size_t bytes, bool zero, size_t* got) {
  *got = bytes;
  if (bytes >= kKeptMin) {
    KeptStores& kept = Kept();
    std::unique_lock lock(kept.mutex);
    auto best = kept.stores.end();
    // Best fit: the smallest kept store that is large enough, but at most half as large again as
    // asked. A 1 MiB request takes up to 1.5 MiB, so a small bitmap does not tie up a large store.
    for (auto it = kept.stores.begin(); it != kept.stores.end(); ++it)
      if (it->bytes >= bytes && it->bytes <= bytes + bytes / 2 &&
          (best == kept.stores.end() || it->bytes < best->bytes))
        best = it;
    if (best != kept.stores.end()) {
      uint8_t* p = best->p;
      *got = best->bytes;
      kept.bytes -= best->bytes;
      kept.stores.erase(best);
      // Clearing a large store takes time, so the lock is dropped first; the store is already off
      // the list and belongs to this call alone.
      lock.unlock();
      if (zero) std::memset(p, 0, bytes);
      return p;
    }
  }
  // Zeroed stores are not populated in advance, as calloc can hand out fresh system pages that are
  // already zero without touching them.
  if (zero) return static_cast<uint8_t*>(std::calloc(bytes, 1));
  auto* p = static_cast<uint8_t*>(std::malloc(bytes));
  if (p && bytes >= kPopulateMin) PopulateForWriting(p, bytes);
  return p;
}

// Takes ownership of `p`: it is either freed or put on the list. `bytes` has to be the size
// TakeStore() reported, since later requests are matched against it.
void KeepStore(uint8_t* p, size_t bytes) {
  if (!p) return;
  if (bytes < kKeptMin || bytes > kKeptBytes / 2) {
    std::free(p);
    return;
  }
  KeptStores& kept = Kept();
  std::lock_guard lock(kept.mutex);
  // Drops the oldest stores until both limits hold. With 20 MiB kept and 5 MiB arriving, stores go
  // from the front until at most 19 MiB remain.
  while (!kept.stores.empty() && (kept.bytes + bytes > kKeptBytes || kept.stores.size() >= kKeptEntries)) {
    std::free(kept.stores.front().p);
    kept.bytes -= kept.stores.front().bytes;
    kept.stores.erase(kept.stores.begin());
  }
  kept.stores.push_back(KeptStore{p, bytes, KeptClock::now()});
  kept.bytes += bytes;
  // The thread is started by the first store ever kept, so a program that keeps none never has it.
  if (!kept.sweeping) {
    kept.sweeping = true;
    std::thread(SweepKeptStores).detach();
  } else if (kept.stores.size() == 1) {
    // A wake-up matters only when the list was empty. With older stores present the thread already
    // sleeps until a time before this store is due.
    kept.kept.notify_one();
  }
}

}  // namespace

// Counts only stores waiting for reuse, not those that live bitmaps hold.
size_t Bitmap::KeptStoreBytes() {
  KeptStores& kept = Kept();
  std::lock_guard lock(kept.mutex);
  return kept.bytes;
}

// Empties the list in one swap under the lock and frees outside it. The sweeping thread copes with
// this, as it checks for an empty list on each round.
void Bitmap::GiveBackKeptStores() {
  KeptStores& kept = Kept();
  std::vector<KeptStore> gone;
  {
    std::lock_guard lock(kept.mutex);
    gone.swap(kept.stores);
    kept.bytes = 0;
  }
  for (const KeptStore& s : gone) std::free(s.p);
  malloc_trim(0);
}

// Does no checks of its own: the size must have passed SizeOk(). A failed allocation leaves data_
// null for Made() to find, and without `zero` the pixels are undefined.
Bitmap::Bitmap(int width, int height, bool mono, bool dibSection, bool bottomUp, bool zero)
    : width_(width), height_(height), mono_(mono), dibSection_(dibSection) {
  const size_t bytes = size_t(width) * size_t(height) * 4;
  if (bytes) {
    size_t got = 0;
    uint8_t* store = TakeStore(bytes, zero, &got);
    // The deleter carries the allocated size rather than `bytes`, so a larger reused store goes
    // back to the list with its true size.
    store_ = std::unique_ptr<uint8_t, FreeStore>(store, FreeStore{got});
  }
  data_ = store_.get();
  ptrdiff_t rowBytes = ptrdiff_t(width) * 4;
  // For bottom-up memory the top row is the last one stored and the stride is negative. At 10 x 3
  // pixels a row is 40 bytes, top_ is data_ + 80 and the bottom row lies at data_ itself.
  if (bottomUp && height > 0) {
    top_ = data_ + ptrdiff_t(height - 1) * rowBytes;
    stride_ = -rowBytes;
  } else {
    top_ = data_;
    stride_ = rowBytes;
  }
}

Bitmap::~Bitmap() = default;

// Dropping a bitmap offers its store to the kept list instead of freeing it outright.
void Bitmap::FreeStore::operator()(uint8_t* p) const { KeepStore(p, bytes); }

namespace {

// A new bitmap, or none when its pixels cannot be had.
std::shared_ptr<Bitmap> Made(Bitmap* b) {
  // Ownership is taken before the test, so a bitmap without pixels is deleted on the way out. An
  // empty bitmap also has no data, but its size of zero tells it from a failure.
  std::shared_ptr<Bitmap> made(b);
  return made->DataSize() && !made->Data() ? nullptr : made;
}

}  // namespace

// Without `black` the pixels are undefined, possibly those of an earlier bitmap, so the caller
// must write them all before reading.
std::shared_ptr<Bitmap> Bitmap::CreateColor(int width, int height, bool black) {
  if (!SizeOk(width, height)) return nullptr;
  // A black bitmap is filled whole, so its store is not cleared first.
  std::shared_ptr<Bitmap> b = Made(new Bitmap(width, height, false, false, false, false));
  if (b && black) b->Fill(kBlack);
  return b;
}

std::shared_ptr<Bitmap> Bitmap::CreateMono(int width, int height, const void* bits, size_t bitsSize) {
  if (!SizeOk(width, height)) return nullptr;
  std::shared_ptr<Bitmap> b = Made(new Bitmap(width, height, true, false, false, false));
  if (!b) return nullptr;
  // `bits` may be absent or hold fewer rows than the bitmap; the rows it does not cover stay
  // black.
  b->Fill(kBlack);
  if (bits) b->SetBitmapBits(bitsSize, bits);
  return b;
}

// Takes 32-bit BI_RGB headers only. A positive height makes the memory bottom-up, so *bits then
// points at the bottom row. The pointer is good only as long as the bitmap lives.
std::shared_ptr<Bitmap> Bitmap::CreateDIBSection(const BITMAPINFOHEADER& header, void** bits, bool zero) {
  if (bits) *bits = nullptr;
  if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  int h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (!SizeOk(header.biWidth, h)) return nullptr;
  std::shared_ptr<Bitmap> b = Made(new Bitmap(header.biWidth, h, false, true, header.biHeight > 0, zero));
  if (!b) return nullptr;
  if (bits) *bits = b->data_;
  return b;
}

// The result is stored top-down whichever way the DIB runs, as SetDIBits() reorders the rows.
std::shared_ptr<Bitmap> Bitmap::CreateFromDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount,
                                              const void* bits, size_t bitsSize, bool mono) {
  if (!HeaderOk(header)) return nullptr;
  int h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (!SizeOk(header.biWidth, h)) return nullptr;
  // The data must cover the whole picture; a truncated one is refused here rather than loaded in
  // part.
  if (!bits || DibRowBytes(header.biWidth, header.biBitCount) * size_t(h) > bitsSize) return nullptr;
  std::shared_ptr<Bitmap> b = Made(new Bitmap(header.biWidth, h, mono, false, false, true));
  // SetDIBits() can still refuse, for instance when a BI_BITFIELDS header comes without its three
  // masks. Any count other than the full height yields null.
  if (!b || b->SetDIBits(0, h, bits, bitsSize, header, colors, colorCount) != h) return nullptr;
  return b;
}

BITMAP Bitmap::GetObject() const {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = width_;
  bm.bmHeight = height_;
  // For mono this is the row size of the packed form that Get/SetBitmapBits() use, padded to 16
  // bits, not that of the store: 17 pixels give 4 bytes.
  bm.bmWidthBytes = mono_ ? ((width_ + 15) / 16) * 2 : width_ * 4;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = WORD(BitsPixel());
  bm.bmBits = dibSection_ ? const_cast<uint8_t*>(data_) : nullptr;
  return bm;
}

// Reads rows from the top down and only whole ones: a partial row at the end of `bits` is ignored.
// Returns the bytes used.
long Bitmap::SetBitmapBits(size_t size, const void* bits) {
  if (!bits) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(bits);
  size_t rowBytes = mono_ ? size_t((width_ + 15) / 16) * 2 : size_t(width_) * 4;
  if (rowBytes == 0) return 0;
  int rows = int(std::min<size_t>(size_t(height_), size / rowBytes));
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = in + size_t(y) * rowBytes;
    uint32_t* row = Row(y);
    if (mono_) {
      // The leftmost pixel is the highest bit of its byte.
      for (int x = 0; x < width_; ++x) row[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? kWhite : kBlack;
    } else {
      std::memcpy(row, src, rowBytes);
    }
  }
  return long(size_t(rows) * rowBytes);
}

long Bitmap::GetBitmapBits(size_t size, void* bits) const {
  if (!bits) return 0;
  uint8_t* out = static_cast<uint8_t*>(bits);
  size_t rowBytes = mono_ ? size_t((width_ + 15) / 16) * 2 : size_t(width_) * 4;
  if (rowBytes == 0) return 0;
  int rows = int(std::min<size_t>(size_t(height_), size / rowBytes));
  for (int y = 0; y < rows; ++y) {
    uint8_t* dst = out + size_t(y) * rowBytes;
    const uint32_t* row = Row(y);
    if (mono_) {
      // Set pixels are only ORed in below, so the row has to start at zero; this also clears the
      // padding bits.
      std::memset(dst, 0, rowBytes);
      for (int x = 0; x < width_; ++x)
        if (row[x] & 0xFFFFFF) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else {
      std::memcpy(dst, row, rowBytes);
    }
  }
  return long(size_t(rows) * rowBytes);
}

// DIB rows are padded to 4 bytes, unlike the 2 of device bits. 10 pixels at 24 bits are 240 bits,
// which round up to 8 units of 32 bits, or 32 bytes.
size_t Bitmap::DibRowBytes(int width, int bitCount) { return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4; }

// Number of 4-byte entries in the colour table: three masks for BI_BITFIELDS, none for deeper
// plain formats. A biClrUsed of zero or beyond the depth's maximum means the full table.
int Bitmap::DibColorCount(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_BITFIELDS) return 3;
  if (h.biBitCount <= 8) {
    int full = 1 << h.biBitCount;
    if (h.biClrUsed > 0 && h.biClrUsed < DWORD(full)) return int(h.biClrUsed);
    return full;
  }
  return 0;
}

int Bitmap::SetDIBits(int start, int lines, const void* bits, size_t bitsSize, const BITMAPINFOHEADER& header,
                      const RGBQUAD* colors, int colorCount) {
  if (!bits || !HeaderOk(header) || start < 0 || lines <= 0) return 0;
  int h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  bool topDown = header.biHeight < 0;
  size_t rowBytes = DibRowBytes(header.biWidth, header.biBitCount);
  if (start >= h) return 0;
  lines = std::min(lines, h - start);
  // Only rows present in full in the data are read.
  lines = int(std::min<size_t>(size_t(lines), bitsSize / rowBytes));
  if (lines <= 0) return 0;

  // Colour table (indices beyond it are black) or channel masks.
  std::vector<uint32_t> table;
  uint32_t masks[3] = {0, 0, 0};
  if (header.biBitCount <= 8) {
    int n = 1 << header.biBitCount;
    table.assign(size_t(n), kBlack);
    int have = colors ? std::min(colorCount, n) : 0;
    for (int i = 0; i < have; ++i) table[size_t(i)] = QuadPixel(colors[i]);
  } else if (header.biCompression == BI_BITFIELDS) {
    if (!colors || colorCount < 3) return 0;
    // With BI_BITFIELDS the `colors` pointer carries three 32-bit masks in the order red, green,
    // blue, so they are copied raw and not read as colours.
    std::memcpy(masks, colors, sizeof(masks));
  } else if (header.biBitCount == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (header.biBitCount == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  // Only a DIB section keeps the fourth byte of a plain 32-bit pixel as alpha; other bitmaps get
  // opaque pixels.
  bool keepAlpha = dibSection_ && header.biBitCount == 32 && header.biCompression == BI_RGB;
  int w = std::min<int>(width_, header.biWidth);
  const uint8_t* in = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < lines; ++i) {
    int scan = start + i;                        // counted in DIB order
    // Bottom-up data starts with the lowest row: in a DIB 10 rows high, scan 0 is row 9. Both
    // pictures are aligned at their top left corner, so rows past this bitmap's height are
    // skipped.
    int dibRow = topDown ? scan : h - 1 - scan;  // row from the top in the DIB
    if (dibRow >= height_) continue;
    const uint8_t* src = in + size_t(i) * rowBytes;
    uint32_t* row = Row(dibRow);
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      switch (header.biBitCount) {
        case 1:
          p = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          // The left pixel of each pair is in the high half of the byte.
          p = table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
          break;
        case 8:
          p = table[src[x]];
          break;
        case 24:
          p = 0xFF000000u | (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3];
          break;
        case 16: {
          uint32_t v = LoadLe16(src + x * 2);
          p = 0xFF000000u | (uint32_t(Expand(v, masks[0])) << 16) | (uint32_t(Expand(v, masks[1])) << 8) |
              Expand(v, masks[2]);
          break;
        }
        default: {
          uint32_t v;
          std::memcpy(&v, src + x * 4, 4);
          if (keepAlpha) {
            p = v;
          } else if (header.biCompression == BI_RGB) {
            p = 0xFF000000u | (v & 0xFFFFFF);
          } else {
            p = 0xFF000000u | (uint32_t(Expand(v, masks[0])) << 16) | (uint32_t(Expand(v, masks[1])) << 8) |
                Expand(v, masks[2]);
          }
          break;
        }
      }
      if (mono_) p = IsLight(p) ? kWhite : kBlack;
      row[x] = p;
    }
  }
  return lines;
}

// Answers in three stages. A bit count of 0 only describes the bitmap in `header`; null `bits`
// gives the header and colour table; otherwise pixels are converted and the number of lines
// written is returned. `colors`, when given, needs room for 2, 16 or 256 entries.
int Bitmap::GetDIBits(int start, int lines, void* bits, size_t bitsSize, BITMAPINFOHEADER* header, RGBQUAD* colors,
                      const Palette* palette) const {
  if (!header) return 0;
  // Depth and row direction are the caller's request and are read before the header is
  // overwritten.
  int bitCount = header->biBitCount;
  bool topDown = header->biHeight < 0;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width_;
  header->biHeight = topDown ? -height_ : height_;
  header->biPlanes = 1;
  if (bitCount == 0) {
    header->biBitCount = WORD(BitsPixel());
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(DibRowBytes(width_, BitsPixel()) * size_t(height_));
    return 1;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return 0;
  header->biCompression = BI_RGB;
  header->biClrUsed = 0;
  header->biClrImportant = 0;
  size_t rowBytes = DibRowBytes(width_, bitCount);
  header->biSizeImage = DWORD(rowBytes * size_t(height_));

  RGBQUAD table[256] = {};
  int n = bitCount <= 8 ? (1 << bitCount) : 0;
  if (n) {
    // One-bit output uses black and white even when a palette is given. A palette shorter than the
    // table leaves the remaining entries black.
    if (bitCount == 1 || !palette) {
      DefaultTable(bitCount, table);
    } else {
      const auto& e = palette->Entries();
      for (int i = 0; i < n && i < int(e.size()); ++i)
        table[i] = {e[size_t(i)].peBlue, e[size_t(i)].peGreen, e[size_t(i)].peRed, 0};
    }
    if (colors) std::copy(table, table + n, colors);
  }
  if (!bits) return 1;
  if (start < 0 || lines <= 0 || start >= height_ || rowBytes == 0) return 0;
  lines = std::min(lines, height_ - start);
  lines = int(std::min<size_t>(size_t(lines), bitsSize / rowBytes));
  if (lines <= 0) return 0;
  // One lookup object serves all the rows, so a colour found in one row is not searched again in
  // the next.
  NearestIndex nearest(table, n);
  uint8_t* out = static_cast<uint8_t*>(bits);
  for (int i = 0; i < lines; ++i) {
    int scan = start + i;
    int y = topDown ? scan : height_ - 1 - scan;
    const uint32_t* row = Row(y);
    uint8_t* dst = out + size_t(i) * rowBytes;
    // The 1- and 4-bit cases OR into the row, and padding bytes must not carry old buffer
    // contents.
    std::memset(dst, 0, rowBytes);
    for (int x = 0; x < width_; ++x) {
      uint32_t p = row[x];
      switch (bitCount) {
        case 1: {
          // A mono pixel maps straight to its bit, with no search for the nearest colour.
          int idx = mono_ ? ((p & 0xFFFFFF) ? 1 : 0) : nearest(p);
          if (idx) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
          break;
        }
        case 4:
          dst[x >> 1] |= uint8_t(nearest(p) << ((x & 1) ? 0 : 4));
          break;
        case 8:
          dst[x] = uint8_t(nearest(p));
          break;
        case 16: {
          // Keeps the top 5 bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as 0x7E08
          // and stored low byte first.
          uint16_t v = uint16_t((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F));
          dst[x * 2] = uint8_t(v);
          dst[x * 2 + 1] = uint8_t(v >> 8);
          break;
        }
        case 24:
          dst[x * 3] = uint8_t(p);
          dst[x * 3 + 1] = uint8_t(p >> 8);
          dst[x * 3 + 2] = uint8_t(p >> 16);
          break;
        default: {
          // Mirrors SetDIBits(): alpha leaves only from a DIB section, and the fourth byte is 0
          // for other bitmaps.
          uint32_t v = dibSection_ ? p : (p & 0xFFFFFF);
          std::memcpy(dst + x * 4, &v, 4);
          break;
        }
      }
    }
  }
  return lines;
}

// Writes the value as given, alpha included; a mono bitmap does not have it reduced to black or
// white here.
void Bitmap::Fill(uint32_t pixel) {
  for (int y = 0; y < height_; ++y) std::fill_n(Row(y), width_, pixel);
}

bool Bitmap::SavePng(const std::string& path) const {
  if (width_ <= 0 || height_ <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  // On failure cairo returns an error surface rather than null, and that still has to be
  // destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  uint8_t* dst = cairo_image_surface_get_data(s);
  // cairo chooses the row stride, so rows are placed by it and not by width * 4.
  int stride = cairo_image_surface_get_stride(s);
  {
    // The lock covers only the copy, so encoding and writing the file do not hold up other users
    // of the bitmap.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int y = 0; y < height_; ++y) {
      const uint32_t* row = Row(y);
      uint32_t* d = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * stride);
      for (int x = 0; x < width_; ++x) d[x] = row[x] | 0xFF000000u;
    }
  }
  // cairo must be told that its pixels were changed directly before it reads them for the PNG.
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}
