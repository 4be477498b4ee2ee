/*
 * Turns hexadecimal text into bytes and reads length-prefixed blocks whose first four bytes keep
 * the stated total, even when fewer bytes were there to read. The true size of a block is that of
 * its vector, not that word.
 */
#include "objects/CreatorData.h"

#include <algorithm>

#include "common/BinaryFile.h"
#include "model/RecordReader.h"
#include "platform/text/ByteOrder.h"

namespace {

uint8_t HexValue(char16_t c) {
  if (c >= u'a' && c <= u'f') return uint8_t(c - u'a' + 10);
  if (c >= u'A' && c <= u'F') return uint8_t(c - u'A' + 10);
  return uint8_t(c - u'0');
}

}  // namespace

void DecodeHexPairs(std::u16string_view text, std::vector<uint8_t>& out, bool limit) {
  const size_t pairs = text.size() / 2;
  for (size_t i = 0; i < pairs; ++i) {
    // For "4F" this gives 4 * 16 + 15 = 79.
    const uint8_t byte = uint8_t((HexValue(text[2 * i]) << 4) + HexValue(text[2 * i + 1]));
    if (limit) {
      if (i >= out.size()) return;
      out[i] = byte;
    } else {
      out.push_back(byte);
    }
  }
}

void ReadCreatorBlock(CRecordReader& record, std::vector<uint8_t>& block) {
  block.clear();
  uint32_t total = 0;
  if (!record.U32(total) || total <= 4) return;
  CBinaryFile& file = record.File();
  const uint64_t left = record.HasMore() ? record.Length() - record.Consumed() : 0;
  // A total of 20 with 10 bytes left in the record reads at most 10: the block then has 14 bytes
  // and its word still says 20.
  const uint64_t count = std::min<uint64_t>({uint64_t(total) - 4, left, file.GetRemaining()});
  block.resize(size_t(4 + count));
  SetBlockLengthWord(block, total);
  file.ReadExact(block.data() + 4, size_t(count));
  record.Add(uint32_t(count));
}

uint32_t BlockLengthWord(const std::vector<uint8_t>& block) {
  if (block.size() < 4) return 0;
  return LoadLe32(block.data());
}

void SetBlockLengthWord(std::vector<uint8_t>& block, uint32_t value) {
  if (block.size() < 4) return;
  // Low byte first, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) block[size_t(i)] = uint8_t(value >> (8 * i));
}
