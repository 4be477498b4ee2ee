// Reading of the creator data that image and button objects keep for the
// tools that made them: hexadecimal text from the title XML and length-
// prefixed blocks from legacy records. Every reader stops at the bytes that
// are present; a length word that claims more is kept as it stands but never
// followed.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

class CRecordReader;

// Two characters to a byte, high digit first: "a" to "f" and "A" to "F"
// count 10 to 15, any other character its code minus the code of '0' (in 8
// bits). A trailing odd character is dropped. Writes at most `out.size()`
// bytes when `limit` is set, else appends.
void DecodeHexPairs(std::u16string_view text, std::vector<uint8_t>& out, bool limit);

// A block whose first u32 counts the whole block: a total of 4 or less is no
// block (empty). Reads no more than the record has left (nor the file);
// the block then holds what was read.
void ReadCreatorBlock(CRecordReader& record, std::vector<uint8_t>& block);

// The first u32 of a block (0 when it has fewer than 4 bytes).
uint32_t BlockLengthWord(const std::vector<uint8_t>& block);
void SetBlockLengthWord(std::vector<uint8_t>& block, uint32_t value);
