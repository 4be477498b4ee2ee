// The image library's memory, streams and error texts: every picture is read
// from an in-memory copy of the whole input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The whole input in memory, with a read position that stays within it.
class ImageStream {
 public:
  explicit ImageStream(std::vector<uint8_t> data) : data_(std::move(data)), base_(data_.data()), size_(data_.size()) {}
  // Over bytes of the caller's that outlive the stream (a one-shot load).
  ImageStream(const uint8_t* data, size_t size) : base_(data), size_(size) {}
  const uint8_t* Base() const { return base_; }
  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Left() const { return size_ - pos_; }
  const uint8_t* Current() const { return base_ + pos_; }
  // Moves the position, clamped to [0, size].
  void SetPosition(int64_t pos) { pos_ = pos < 0 ? 0 : size_t(pos) > size_ ? size_ : size_t(pos); }
  void Advance(size_t n) { pos_ += n < Left() ? n : Left(); }

 private:
  std::vector<uint8_t> data_;
  const uint8_t* base_;
  size_t size_;
  size_t pos_ = 0;
};

// A stream over a copy of `length` bytes at `buffer` when buffer is not null
// and length not 0, else over the whole file at `path`. Null when the file is
// missing, cannot be read or is empty, or memory is short.
// With `borrow` a buffer is read in place instead of copied (the caller keeps
// it alive as long as the stream).
std::unique_ptr<ImageStream> ImageOpenStream(const char16_t* path, const void* buffer, size_t length,
                                             bool borrow = false);
// Copies min(itemSize x count, bytes left) bytes, advances, and answers the
// number of whole items copied; -1 for a null stream.
long ImageStreamRead(void* destination, size_t itemSize, size_t count, ImageStream* stream);
// Origin 0: from the start, 1: from the position, 2: back from the end. The
// position is clamped to the data. 0, or -1 for a null stream.
int ImageStreamSeek(ImageStream* stream, int64_t offset, int origin);
long ImageStreamTell(const ImageStream* stream);
// The next 1, 2 or 4 bytes, little-endian; bytes missing at the end read as 0.
uint32_t ImageStreamGetByte(ImageStream* stream);
uint32_t ImageStreamGetWord(ImageStream* stream);
uint32_t ImageStreamGetDword(ImageStream* stream);

// A 16 KB look-ahead reader for modules that read byte by byte.
struct ImageReaderBuffer {
  static constexpr size_t kSize = 16384;
  uint8_t buffer[kSize] = {};
  size_t position = 0;
  size_t valid = 0;
  ImageStream* stream = nullptr;  // not owned
};
std::unique_ptr<ImageReaderBuffer> ImageBufferedReader(ImageStream* stream);
// The next byte; once the stream is used up the reader answers the first byte
// of its buffer again (callers bound their reads by the sizes they expect).
uint8_t ImageBufferedGetByte(ImageReaderBuffer* reader);

// The tracked allocator: zero-filled blocks in whole 4 KB pages (12 bytes of
// header included), known by their address.
void* ImageAlloc(size_t size);
// Frees a tracked block; any other pointer (null, inside a block, foreign) is
// left alone.
void ImageFree(void* pointer);
int ImageIsLiveBlock(const void* pointer);
void ImageFreeAll();
// Bytes taken by the tracked block at `pointer` (its pages), 0 when not live.
size_t ImageBlockPages(const void* pointer);
void* ImageFill(void* pointer, int value, size_t count);
void* ImageCopy(void* destination, const void* source, size_t count);
