// Bounds-checked reading of a picture held whole in memory, shared by the
// TIFF, BMP and GIF readers. Positions are clamped to the data, so a seek past
// the end reads nothing and never before the start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const uint8_t* data, size_t size, size_t pos = 0) : data_(data), size_(size) { Seek(pos); }

  size_t Tell() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Left() const { return size_ - pos_; }
  const uint8_t* Data() const { return data_; }
  const uint8_t* Here() const { return data_ + pos_; }
  void Seek(uint64_t pos) { pos_ = pos > size_ ? size_ : size_t(pos); }
  void Skip(uint64_t n) { Seek(pos_ + (n > size_ ? size_ : n)); }

  // Copies min(n, left) bytes; answers the number copied.
  size_t ReadSome(void* dst, size_t n) {
    if (n > Left()) n = Left();
    if (n) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  // All n bytes or nothing (the position then stays).
  bool Read(void* dst, size_t n) {
    if (n > Left()) return false;
    ReadSome(dst, n);
    return true;
  }
  // The next byte, or -1 at the end.
  int Byte() { return pos_ < size_ ? data_[pos_++] : -1; }
  // Little- and big-endian values; bytes missing at the end read as 0.
  uint32_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U16(bool bigEndian = false) {
    uint32_t a = U8(), b = U8();
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  }
  uint32_t U32(bool bigEndian = false) {
    uint32_t a = U16(bigEndian), b = U16(bigEndian);
    return bigEndian ? (a << 16 | b) : (b << 16 | a);
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};
