/*
 * Gives the decoders their input and their memory. ImageOpenStream turns a buffer or a whole file
 * into an ImageStream, and the read, seek and little-endian functions all move that one stream's
 * position. ImageBufferedGetByte draws on the same stream in large pieces, so the stream's
 * position runs ahead of the bytes handed out. Separately, ImageAlloc links its blocks into a
 * global list, which ImageFree, ImageIsLiveBlock and ImageBlockPages search by address; the list
 * and its counter carry no lock, so calls that touch them must not overlap.
 */
#include "media/imagelib/ImageStream.h"

#include "media/imagelib/ImageLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"

namespace {

// Reads a whole file; false when it is missing, unreadable, empty or no
// regular file (a FIFO, a device or a folder is never read).
bool ReadWholeFile(const char16_t* path, std::vector<uint8_t>* out) {
  if (!path) return false;
  const NativePath native = ResolvePath(path);
  return native.ok && ReadRegularFile(native.path, out) && !out->empty();
}

}  // namespace

// size_ is set after the memory is known to exist, so a size of 0 and a failed allocation both
// come back as a default-constructed block.
ImageBlock ImageBlock::Allocate(size_t size) {
  ImageBlock block;
  if (size == 0) return block;
  // calloc: large blocks come as fresh zero pages without a fill.
  block.data_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (block.data_) block.size_ = size;
  return block;
}

ImageBlock ImageBlock::AllocateUncleared(size_t size) {
  ImageBlock block;
  if (size == 0) return block;
  block.data_.reset(static_cast<uint8_t*>(std::malloc(size)));
  if (block.data_) block.size_ = size;
  return block;
}

void ImageBlock::Free::operator()(uint8_t* p) const { std::free(p); }

std::unique_ptr<ImageStream> ImageOpenStream(const char16_t* path, const void* buffer, size_t length, bool borrow) {
  std::vector<uint8_t> data;
  try {
    if (buffer && length && borrow) return std::make_unique<ImageStream>(static_cast<const uint8_t*>(buffer), length);
    if (buffer && length) {
      const auto* p = static_cast<const uint8_t*>(buffer);
      data.assign(p, p + length);
    } else if (!ReadWholeFile(path, &data)) {
      return nullptr;
    }
    return std::make_unique<ImageStream>(std::move(data));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Dividing the bytes left by itemSize avoids an overflow of itemSize * count. A trailing partial
// item is copied and consumed but not counted: with 10 bytes left, 5 items of 4 copy 10 bytes,
// move to the end and answer 2.
long ImageStreamRead(void* destination, size_t itemSize, size_t count, ImageStream* stream) {
  if (!stream) return -1;
  if (itemSize == 0 || count == 0) return 0;
  size_t n = stream->Left();
  if (count <= n / itemSize) n = itemSize * count;
  if (n) std::memcpy(destination, stream->Current(), n);
  stream->Advance(n);
  return long(n / itemSize);
}

int ImageStreamSeek(ImageStream* stream, int64_t offset, int origin) {
  if (!stream) return -1;
  const int64_t size = int64_t(stream->Size());
  switch (origin) {
    case 0:
      stream->SetPosition(offset);
      break;
    case 1:
      stream->SetPosition(int64_t(stream->Position()) + offset);
      break;
    case 2:
      // The offset counts backwards here, unlike fseek: 10 means ten bytes before the end, and a
      // negative offset clamps to the end.
      stream->SetPosition(size - offset);
      break;
    default:
      break;
  }
  return 0;
}

long ImageStreamTell(const ImageStream* stream) { return stream ? long(stream->Position()) : -1; }

namespace {
uint32_t GetLittleEndian(ImageStream* stream, int bytes) {
  if (!stream) return 0;
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    if (stream->Left() == 0) break;
    v |= uint32_t(*stream->Current()) << (8 * i);
    stream->Advance(1);
  }
  return v;
}
}  // namespace

uint32_t ImageStreamGetByte(ImageStream* stream) { return GetLittleEndian(stream, 1); }
uint32_t ImageStreamGetWord(ImageStream* stream) { return GetLittleEndian(stream, 2); }
uint32_t ImageStreamGetDword(ImageStream* stream) { return GetLittleEndian(stream, 4); }

std::unique_ptr<ImageReaderBuffer> ImageBufferedReader(ImageStream* stream) {
  auto reader = std::unique_ptr<ImageReaderBuffer>(new (std::nothrow) ImageReaderBuffer());
  if (reader) reader->stream = stream;
  return reader;
}

uint8_t ImageBufferedGetByte(ImageReaderBuffer* reader) {
  if (reader->position >= reader->valid) {
    const long got = ImageStreamRead(reader->buffer, 1, ImageReaderBuffer::kSize, reader->stream);
    reader->valid = got > 0 ? size_t(got) : 0;
    reader->position = 0;
    if (reader->valid == 0) return reader->buffer[0];
  }
  return reader->buffer[reader->position++];
}

// ---- Tracked allocator ----

namespace {

struct TrackedHeader {
  TrackedHeader* next;
  size_t pages;  // bytes of the whole block
  size_t size;   // bytes asked for
};
constexpr size_t kHeaderBytes = 12;  // the header as the block layout counts it
// Three 8-byte fields take 24 bytes on a 64-bit build; 32 keeps the user area on a 16-byte
// boundary.
constexpr size_t kUserOffset = 32;   // where the user area starts here (room for our header)

TrackedHeader* g_head = nullptr;
int g_liveBlocks = 0;

// Compares addresses along the list and never reads through the pointer, so any value may be asked
// about. The cost grows with the number of live blocks.
TrackedHeader* HeaderOf(const void* pointer) {
  if (!pointer) return nullptr;
  for (TrackedHeader* h = g_head; h; h = h->next)
    if (reinterpret_cast<const uint8_t*>(h) + kUserOffset == pointer) return h;
  return nullptr;
}

}  // namespace

void* ImageAlloc(size_t size) {
  if (size == 0 || size > (size_t(1) << 40)) return nullptr;
  // Size 4079 gives 8191 / 4096 = 1 page, size 4080 gives 8192 / 4096 = 2. The result less
  // kHeaderBytes is never below size.
  const size_t pages = (size + 4096 + kHeaderBytes + 4) / 4096 * 4096;  // (size + 4112) rounded down
  // The user area starts kUserOffset in; keep as many usable bytes as the pages give.
  auto* raw = new (std::nothrow) uint8_t[pages - kHeaderBytes + kUserOffset]();
  if (!raw) return nullptr;
  auto* h = reinterpret_cast<TrackedHeader*>(raw);
  h->next = g_head;
  h->pages = pages;
  h->size = size;
  g_head = h;
  ++g_liveBlocks;
  return raw + kUserOffset;
}

void ImageFree(void* pointer) {
  TrackedHeader* h = HeaderOf(pointer);
  if (!h) return;
  // HeaderOf has just found h in the list, so this walk to the link that points at it needs no
  // test for the end.
  TrackedHeader** link = &g_head;
  while (*link != h) link = &(*link)->next;
  *link = h->next;
  --g_liveBlocks;
  delete[] reinterpret_cast<uint8_t*>(h);
}

int ImageIsLiveBlock(const void* pointer) { return HeaderOf(pointer) ? 1 : 0; }

size_t ImageBlockPages(const void* pointer) {
  const TrackedHeader* h = HeaderOf(pointer);
  return h ? h->pages : 0;
}

void ImageFreeAll() {
  while (g_head) ImageFree(reinterpret_cast<uint8_t*>(g_head) + kUserOffset);
}

void* ImageFill(void* pointer, int value, size_t count) {
  if (pointer && count) std::memset(pointer, value, count);
  return pointer;
}

void* ImageCopy(void* destination, const void* source, size_t count) {
  if (destination && source && count) std::memmove(destination, source, count);
  return destination;
}
