// The PNG module's own inflate (zlib stream, deflate blocks).
#pragma once
#include <cstddef>
#include <cstdint>

// Growable output of the inflate.
class PngInflateOutput {
 public:
  PngInflateOutput() = default;
  PngInflateOutput(const PngInflateOutput&) = delete;
  PngInflateOutput& operator=(const PngInflateOutput&) = delete;
  ~PngInflateOutput();
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  friend class PngInflater;
  bool Grow(size_t need, size_t limit);
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Inflates the zlib stream in `in` into `out` until the final block ends or
// `limit` bytes have come out. The header's method must be 8; its window
// (2 ^ (CINFO + 8) bytes, CINFO at most 7) bounds the distances. The check
// byte and the Adler-32 trailer are not read. False on a bad method, block
// type 3, a code that matches nothing, a distance beyond the window or the
// output, or data that end early; the bytes produced so far stay in `out`.
bool PngInflate(const uint8_t* in, size_t inSize, size_t limit, PngInflateOutput* out);
