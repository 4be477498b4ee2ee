// Builds legacy record bytes for the model tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LegacyBytes {
 public:
  LegacyBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  LegacyBytes& Raw(std::string_view bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  LegacyBytes& Byte(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  // A legacy string of an 8-bit title: count, then the bytes.
  LegacyBytes& Str8(std::string_view text) { return U32(uint32_t(text.size())).Raw(text); }
  // A legacy string of a Unicode title: count, then UTF-16LE units.
  LegacyBytes& Str16(std::u16string_view text) {
    U32(uint32_t(text.size() * 2));
    for (char16_t c : text) b_.push_back(uint8_t(c)), b_.push_back(uint8_t(c >> 8));
    return *this;
  }
  LegacyBytes& Append(const LegacyBytes& other) {
    b_.insert(b_.end(), other.b_.begin(), other.b_.end());
    return *this;
  }
  // A nested part: its length word, which counts its own 4 bytes, then the part.
  LegacyBytes& Part(const LegacyBytes& part) { return U32(part.Size() + 4).Append(part); }
  uint32_t Size() const { return uint32_t(b_.size()); }
  const std::vector<uint8_t>& Bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};
