/*
 * Turns raw bytes of a title record into integers, points, strings, lists, blocks and fonts. The
 * variable-length readers take a count through ReadUInt32, hold it against the bytes left, and
 * only then allocate and read. They answer the bytes taken, while ReadFontRecord adds them to a
 * running count, so a caller can tell where it stands in its record. The Unicode-title flag must
 * be set before the first string or font.
 */
#include "model/LegacyValues.h"

#include <climits>
#include <cstring>

#include "model/TitleData.h"
#include "platform/text/ByteOrder.h"
#include "platform/text/Codec.h"

namespace {

// Checks a length from the file against what the file (or the record being
// read) still holds.
void RequireLeft(CBinaryFile& file, uint64_t count) { file.Require(count); }

// Cuts the name to LF_FACESIZE - 1 units, so the zeroed array still ends in a null.
void SetFaceName(LOGFONTW& font, std::u16string_view face) {
  const size_t n = face.size() < size_t(LF_FACESIZE - 1) ? face.size() : size_t(LF_FACESIZE - 1);
  std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
  for (size_t i = 0; i < n; ++i) font.lfFaceName[i] = face[i];
}

}  // namespace

uint32_t ReadUInt32(CBinaryFile& file) {
  uint8_t b[4];
  file.ReadExact(b, 4);
  return LoadLe32(b);
}

// The answer 1 is no byte count; a point takes 8 bytes.
int ReadPoint(CBinaryFile& file, POINT& point) {
  uint8_t b[8];
  file.ReadExact(b, 8);
  point.x = LONG(LoadLe32(b));
  point.y = LONG(LoadLe32(b + 4));
  return 1;
}

int ReadSize(CBinaryFile& file, SIZE& size) {
  uint8_t b[8];
  file.ReadExact(b, 8);
  size.cx = LONG(LoadLe32(b));
  size.cy = LONG(LoadLe32(b + 4));
  return 1;
}

// The text ends at the first null, but the answer counts all n bytes: in an ANSI title, 6 bytes
// "ab", null, "xyz" give "ab" and 10.
uint32_t ReadString(CBinaryFile& file, WString& text) {
  const uint32_t n = ReadUInt32(file);
  RequireLeft(file, n);
  std::string bytes(n, '\0');
  if (n > 0) file.ReadExact(bytes.data(), n);
  std::u16string wide;
  if (IsUnicodeTitle()) {
    wide = Utf16LeToText(bytes);
    const size_t nul = wide.find(u'\0');
    if (nul != std::u16string::npos) wide.resize(nul);
  } else {
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    wide = AnsiToUtf16(bytes);
  }
  text = WString(std::move(wide));
  return 4 + n;
}

uint32_t ReadStringList(CBinaryFile& file, std::unique_ptr<WStringArray>* list) {
  const uint32_t count = ReadUInt32(file);
  // Every string takes at least its 4-byte count.
  RequireLeft(file, uint64_t(count) * 4);
  // Starts at the count word: strings of 3 and 0 bytes make 4 + 7 + 4 = 15.
  uint32_t size = 4;
  std::unique_ptr<WStringArray> strings;
  if (list && count > 0) strings = std::make_unique<WStringArray>();
  for (uint32_t i = 0; i < count; ++i) {
    WString text;
    size += ReadString(file, text);
    if (strings) strings->push_back(std::move(text));
  }
  // A count of 0, or a throw above, leaves the caller's list as it was.
  if (list && strings) *list = std::move(strings);
  return size;
}

// Cleared first and filled last, so a failed read leaves the block empty.
uint32_t ReadBlob(CBinaryFile& file, std::vector<uint8_t>& block) {
  block.clear();
  const uint32_t total = ReadUInt32(file);
  // No block: only the length word was read (a total below 4 still took 4 bytes).
  if (total <= 4) return 4;
  RequireLeft(file, total - 4);
  std::vector<uint8_t> bytes(total);
  bytes[0] = uint8_t(total);
  bytes[1] = uint8_t(total >> 8);
  bytes[2] = uint8_t(total >> 16);
  bytes[3] = uint8_t(total >> 24);
  file.ReadExact(bytes.data() + 4, total - 4);
  block = std::move(bytes);
  return total;
}

uint32_t ReadByteString(CBinaryFile& file, CUString& bytes) {
  const uint32_t n = ReadUInt32(file);
  RequireLeft(file, n);
  // The length is passed on as an int, which a larger count would overflow.
  if (n > uint32_t(INT32_MAX)) throw CFileError(CFileError::kGeneric, file.GetFileName());
  std::string data(n, '\0');
  if (n > 0) file.ReadExact(data.data(), n);
  bytes = CUString(data.data(), int(n));
  return 4 + n;
}

void ReadFontRecord(CBinaryFile& file, uint32_t& consumed, LOGFONTW& font) {
  const bool unicode = IsUnicodeTitle();
  // 28 bytes of fixed fields, then 32 face characters: 28 + 64 = 92, or 28 + 32 = 60.
  const size_t size = unicode ? 92 : 60;
  uint8_t b[92];
  file.ReadExact(b, size);
  font.lfHeight = LONG(LoadLe32(b));
  font.lfWidth = LONG(LoadLe32(b + 4));
  font.lfEscapement = LONG(LoadLe32(b + 8));
  font.lfOrientation = LONG(LoadLe32(b + 12));
  font.lfWeight = LONG(LoadLe32(b + 16));
  font.lfItalic = b[20];
  font.lfUnderline = b[21];
  font.lfStrikeOut = b[22];
  font.lfCharSet = b[23];
  font.lfOutPrecision = b[24];
  font.lfClipPrecision = b[25];
  font.lfQuality = b[26];
  font.lfPitchAndFamily = b[27];
  if (unicode) {
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE; ++i) {
      const char16_t c = char16_t(LoadLe16(b + 28 + 2 * i));
      if (c == 0) break;
      face += c;
    }
    SetFaceName(font, face);
  } else {
    std::string face(reinterpret_cast<const char*>(b + 28), LF_FACESIZE);
    const size_t nul = face.find('\0');
    if (nul != std::string::npos) face.resize(nul);
    SetFaceName(font, AnsiToUtf16(face));
  }
  consumed += uint32_t(size);
}
