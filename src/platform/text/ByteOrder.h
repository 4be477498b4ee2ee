// Little- and big-endian integers read from bytes in memory. The caller
// checks that the bytes are there.
#pragma once
#include <cstdint>

inline uint16_t LoadLe16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t LoadLe32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t LoadBe16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint16_t(p[0] << 8 | p[1]);
}

inline uint32_t LoadBe32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
