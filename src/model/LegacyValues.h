// Value readers of the legacy binary title records. All integers are
// little-endian. Every length read from the file is checked against what is
// left before anything is allocated; a read past the end throws the
// end-of-file CFileError, which the legacy loader catches.
// Strings and fonts follow the Unicode-title flag (IsUnicodeTitle): UTF-16LE
// and the 92-byte font in a Unicode title, the ANSI code page otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "common/BinaryFile.h"
#include "common/UString.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

uint32_t ReadUInt32(CBinaryFile& file);
int ReadPoint(CBinaryFile& file, POINT& point);
int ReadSize(CBinaryFile& file, SIZE& size);
// Answers the string's size in the file: 4 + its byte count.
uint32_t ReadString(CBinaryFile& file, WString& text);
// With no list the strings are read and dropped; otherwise a new list is
// made when the count is above 0. Answers the size of the whole list.
uint32_t ReadStringList(CBinaryFile& file, std::unique_ptr<WStringArray>* list);
// A block whose first word counts the whole block. A total of 4 or less
// gives no block (empty) and answers 4, the bytes read. Otherwise the block
// holds the total in its first 4 bytes and the rest after it; answers the
// total.
uint32_t ReadBlob(CBinaryFile& file, std::vector<uint8_t>& block);
// A count and that many bytes taken as they are; answers 4 + the count.
uint32_t ReadByteString(CBinaryFile& file, CUString& bytes);
// Adds the record's size (92 or 60) to `consumed`.
void ReadFontRecord(CBinaryFile& file, uint32_t& consumed, LOGFONTW& font);
