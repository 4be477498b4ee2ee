// The PNG module's own inflate (zlib stream, deflate blocks).
#pragma once
#include <cstddef>
#include <cstdint>

// A piece of the compressed data (the data of one IDAT chunk).
struct PngSegment {
  const uint8_t* data;
  size_t size;
};

// Takes the inflated bytes as they come: Consume gets the bytes not taken yet
// and answers how many it took (whole rows); the rest comes again with more.
class PngInflateSink {
 public:
  virtual ~PngInflateSink() = default;
  virtual size_t Consume(const uint8_t* data, size_t size) = 0;
};

// Inflates the zlib stream held by the segments, in order, until the final
// block ends or `limit` bytes have come out; the output is never held whole
// (a window and a few rows). The header's method must be 8; its window
// (2 ^ (CINFO + 8) bytes, CINFO at most 7) bounds the distances. The check
// byte and the Adler-32 trailer are not read. False on a bad method, block
// type 3, a code that matches nothing, a distance beyond the window or the
// output, data or a final block that end before `limit` bytes, or no memory;
// the sink has what came before.
bool PngInflate(const PngSegment* segments, size_t count, uint64_t limit, size_t maxRow, PngInflateSink* sink);
