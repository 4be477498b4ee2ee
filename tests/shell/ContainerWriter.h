// Writes title containers for the tests: the header, entries as given (or
// broken on purpose), and the marker patch of a program copy.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Builds a title container in memory and can attach it to a program file. The writer's methods
// append to the shared `bytes` in call order, numbers low byte first, so the header must be
// written before its entries. The entry count and the overrides go out as given, so a test can
// make them disagree with the data. PackageIntoProgram then takes the finished bytes.
struct TestEntry {
  std::u16string name;
  std::u16string subFolder;
  uint32_t attributes = 0;
  std::string data;
  bool compress = false;
  // Overrides for broken entries.
  const char* tag = "!ENT";
  // Negative means the real stored size; zero or more replaces only the size field, not the data.
  int64_t storedSizeOverride = -1;
  size_t truncateTo = SIZE_MAX;
};

class ContainerWriter {
 public:
  void Pad(size_t n) { bytes.append(n, '\x55'); }
  void Header(uint32_t count, const std::u16string& title, const std::string& extra = {}) {
    bytes += "!HDR";
    U32(count);
    U32(0);
    String(title);
    U32(uint32_t(extra.size()));
    bytes += extra;
  }
  void Entry(const TestEntry& e) {
    std::string stored = e.data;
    if (e.compress) {
      // In and out: the worst-case room going in, the real compressed size coming back, to which
      // `stored` is then cut.
      uLongf length = compressBound(uLong(e.data.size()));
      stored.assign(length, '\0');
      compress(reinterpret_cast<Bytef*>(stored.data()), &length, reinterpret_cast<const Bytef*>(e.data.data()),
               uLong(e.data.size()));
      stored.resize(length);
    }
    bytes += e.tag;
    bytes += char(e.compress ? 1 : 0);
    U32(e.attributes);
    U32(e.storedSizeOverride >= 0 ? uint32_t(e.storedSizeOverride) : uint32_t(stored.size()));
    U32(uint32_t(e.data.size()));
    String(e.name);
    String(e.subFolder);
    bytes += stored.substr(0, e.truncateTo);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
  }
  void String(const std::u16string& s) {
    // The length counts bytes, not characters: u"Ab" writes 4, then 41 00 62 00.
    U32(uint32_t(s.size() * 2));
    for (char16_t c : s) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
  }

  std::string bytes;
};

// Appends `container` to the program file `program` and writes its offset
// into the marker; false when the marker is not found.
inline bool PackageIntoProgram(const std::string& program, const std::string& container) {
  std::string image;
  {
    std::ifstream in(program, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    image = bytes.str();
  }
  std::string marker;
  // The marker is searched as UTF-16, low byte first, so each character is followed by a zero
  // byte.
  for (char c : std::string("EMBED=00000000")) {
    marker += c;
    marker += '\0';
  }
  const size_t at = image.find(marker);
  if (at == std::string::npos) return false;
  char digits[9];
  // Taken before the container is appended, so the size is its offset: 4096 bytes give 00001000.
  std::snprintf(digits, sizeof digits, "%08X", unsigned(image.size()));
  // "EMBED=" fills 12 bytes; stepping by two keeps the zero bytes between the digits.
  for (int i = 0; i < 8; ++i) image[at + 12 + 2 * i] = digits[i];
  image += container;
  std::ofstream(program, std::ios::binary | std::ios::trunc) << image;
  return true;
}

// A 2 by 1 BMP file of 24-bit pixels.
inline std::string TinyBmp() {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string info = u32(40) + u32(2) + u32(1) + u16(1) + u16(24) + u32(0) + u32(8) + u32(0) + u32(0) + u32(0) + u32(0);
  // The explicit length keeps the zero bytes. Two blue-green-red pixels, red and green, take 6
  // bytes, padded to 8 because BMP rows are multiples of four.
  std::string pixels("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
  return "BM" + u32(14 + 40 + 8) + u32(0) + u32(14 + 40) + info + pixels;
}
