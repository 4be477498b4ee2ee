/*
 * Decodes strings, lists, blocks, points and font records from an in-memory binary file, and
 * checks the reader that stops at a record's length. Each test builds its bytes with LegacyBytes,
 * wraps them in a file and compares the decoded values, along with the bytes used up. The width of
 * text is a global setting, so tests set it through UnicodeFlag before they read. Input that is
 * cut short must end in an end-of-file CFileError.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "LegacyBytes.h"
#include "common/BinaryFile.h"
#include "model/LegacyValues.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"

namespace {

// Sets the Unicode-title flag for one test and puts it back.
class UnicodeFlag {
 public:
  // The setter hands back the setting it replaces, and the destructor restores that one even when
  // an ASSERT leaves the test early.
  explicit UnicodeFlag(bool on) : old_(SetUnicodeTitle(on)) {}
  ~UnicodeFlag() { SetUnicodeTitle(old_); }

 private:
  bool old_;
};

CBinaryFile FileOf(const LegacyBytes& b) { return CBinaryFile(b.Bytes()); }

bool ThrowsEndOfFile(const std::function<void()>& f) {
  try {
    f();
  } catch (const CFileError& e) {
    return e.GetCause() == CFileError::kEndOfFile;
  }
  return false;
}

// The size counts the 4-byte length and the stored bytes, even those not kept as text. "ab\0cd" is
// cut to "ab" at the zero, yet takes 4 + 5 = 9 bytes. In UTF-16 the length counts bytes too: 3
// stored bytes hold one whole unit, "a", and the odd byte is still consumed, which gives 7.
TEST(LegacyValues, Strings) {
  struct Case {
    const char* what;
    bool unicode;
    LegacyBytes bytes;
    std::u16string text;
    uint32_t size;
  } cases[] = {
      {"empty", false, LegacyBytes().U32(0), u"", 4},
      {"ansi", false, LegacyBytes().Str8("caf\xe9"), u"caf\u00e9", 8},
      {"ansi zero inside", false, LegacyBytes().Str8(std::string_view("ab\0cd", 5)), u"ab", 9},
      {"utf-16", true, LegacyBytes().Str16(u"\u20ACx"), u"\u20ACx", 8},
      {"utf-16 zero inside", true, LegacyBytes().Str16(std::u16string_view(u"a\0b", 3)), u"a", 10},
      {"utf-16 odd count", true, LegacyBytes().U32(3).Raw(std::string_view("a\0b", 3)), u"a", 7},
  };
  for (const Case& c : cases) {
    UnicodeFlag flag(c.unicode);
    CBinaryFile file = FileOf(c.bytes);
    // Starts with old text so that an empty string is seen to overwrite it.
    WString text(u"old");
    EXPECT_EQ(ReadString(file, text), c.size) << c.what;
    EXPECT_EQ(text.str(), c.text) << c.what;
    EXPECT_EQ(file.GetPosition(), c.size) << c.what;
  }
}

// The large values lie at the edges of 32-bit arithmetic: 0xFFFFFFFF + 4 wraps to 3, 0x40000000
// entries of 4 bytes wrap to 0, and 0x80000000 is negative as a signed length. None of them may
// pass for a short length.
TEST(LegacyValues, LengthsBeyondTheFileFailCleanly) {
  UnicodeFlag flag(false);
  const LegacyBytes hugeString = LegacyBytes().U32(0xFFFFFFFF).Raw("abc");
  const LegacyBytes shortString = LegacyBytes().U32(5).Raw("abc");
  const LegacyBytes hugeList = LegacyBytes().U32(0x40000000).Str8("a");
  const LegacyBytes hugeBlob = LegacyBytes().U32(0xFFFFFFF0).Raw("abcd");
  const LegacyBytes hugeBytes = LegacyBytes().U32(0x80000000).Raw("abcd");
  const LegacyBytes cutU32 = LegacyBytes().Raw("ab");
  // Eight bytes make one whole point, so it is the second ReadPoint that fails; the same bytes end
  // inside a font record.
  const LegacyBytes cutFont = LegacyBytes().U32(12).U32(0);
  struct Case {
    const char* what;
    const LegacyBytes& bytes;
    std::function<void(CBinaryFile&)> read;
  } cases[] = {
      {"string", hugeString,
       [](CBinaryFile& f) {
         WString s;
         ReadString(f, s);
       }},
      {"short string", shortString,
       [](CBinaryFile& f) {
         WString s;
         ReadString(f, s);
       }},
      {"list", hugeList,
       [](CBinaryFile& f) {
         std::unique_ptr<WStringArray> l;
         ReadStringList(f, &l);
       }},
      {"blob", hugeBlob,
       [](CBinaryFile& f) {
         std::vector<uint8_t> b;
         ReadBlob(f, b);
       }},
      {"byte string", hugeBytes,
       [](CBinaryFile& f) {
         CUString s;
         ReadByteString(f, s);
       }},
      {"u32", cutU32, [](CBinaryFile& f) { ReadUInt32(f); }},
      {"point", cutFont,
       [](CBinaryFile& f) {
         POINT p;
         ReadPoint(f, p);
         ReadPoint(f, p);
       }},
      {"font", cutFont,
       [](CBinaryFile& f) {
         uint32_t n = 0;
         LOGFONTW lf{};
         ReadFontRecord(f, n, lf);
       }},
  };
  for (const Case& c : cases) {
    CBinaryFile file = FileOf(c.bytes);
    EXPECT_TRUE(ThrowsEndOfFile([&] { c.read(file); })) << c.what;
  }
}

TEST(LegacyValues, ListsBlobsPointsAndSizes) {
  UnicodeFlag flag(false);
  LegacyBytes b;
  b.U32(2).Str8("one").Str8("two");                 // list
  b.U32(0);                                         // empty list
  b.U32(2).Str8("x").Str8("yz");                    // list read and dropped
  b.U32(4);                                         // no block
  b.U32(0);                                         // no block either
  b.U32(7).Raw("abc");                              // block of 7
  b.U32(5).Raw(std::string_view("a\0b\xff\n", 5));  // byte string
  b.U32(0);                                         // empty byte string
  b.U32(uint32_t(-3)).U32(9);                       // point
  b.U32(100).U32(200);                              // size
  CBinaryFile file = FileOf(b);

  std::unique_ptr<WStringArray> list;
  EXPECT_EQ(ReadStringList(file, &list), 4u + 7 + 7);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (WStringArray{WString(u"one"), WString(u"two")}));
  std::unique_ptr<WStringArray> none;
  EXPECT_EQ(ReadStringList(file, &none), 4u);
  EXPECT_FALSE(none);
  // A null target still consumes the list, 4 + 5 + 6 = 15 bytes, so the next read starts in the
  // right place.
  EXPECT_EQ(ReadStringList(file, nullptr), 4u + 5 + 6);

  // A block's length includes its own four bytes, so 4 and 0 both mean no data; 0 - 4 must not
  // wrap into a huge count.
  std::vector<uint8_t> block{1};
  EXPECT_EQ(ReadBlob(file, block), 4u);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(ReadBlob(file, block), 4u);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(ReadBlob(file, block), 7u);
  EXPECT_EQ(block, (std::vector<uint8_t>{7, 0, 0, 0, 'a', 'b', 'c'}));

  CUString bytes;
  EXPECT_EQ(ReadByteString(file, bytes), 9u);
  EXPECT_EQ(std::string(bytes.GetBytes(), size_t(bytes.GetLength())), std::string("a\0b\xff\n", 5));
  EXPECT_EQ(ReadByteString(file, bytes), 4u);
  EXPECT_EQ(bytes.GetLength(), 0);

  POINT pt;
  SIZE sz;
  EXPECT_EQ(ReadPoint(file, pt), 1);
  EXPECT_EQ(pt, (POINT{-3, 9}));
  EXPECT_EQ(ReadSize(file, sz), 1);
  EXPECT_EQ(sz, (SIZE{100, 200}));
  EXPECT_EQ(file.GetRemaining(), 0u);
}

// Five 32-bit values and eight single bytes, 28 in all, in the order of LOGFONTW up to the face
// name.
LegacyBytes FontHead() {
  LegacyBytes b;
  b.U32(uint32_t(-16)).U32(0).U32(900).U32(0).U32(700);
  for (uint8_t v : {1, 0, 1, 238, 3, 2, 4, 0x22}) b.Byte(v);
  return b;
}

TEST(LegacyValues, Fonts) {
  LegacyBytes ansi = FontHead();
  std::string face("Caf\xe9 Sans");
  face.resize(32, '\0');
  ansi.Raw(face);
  LegacyBytes wide = FontHead();
  std::u16string wface(32, u'W');  // a face name with no terminator
  // Low byte first. The face takes 64 bytes instead of 32, so the record has 28 + 64 = 92 bytes
  // against 60.
  for (char16_t c : wface) wide.Byte(uint8_t(c)).Byte(uint8_t(c >> 8));

  struct Case {
    const char* what;
    bool unicode;
    const LegacyBytes& bytes;
    uint32_t size;
    std::u16string face;
  } cases[] = {
      {"8-bit", false, ansi, 60, u"Caf\u00e9 Sans"},
      {"unicode, face cut to fit", true, wide, 92, std::u16string(31, u'W')},
  };
  for (const Case& c : cases) {
    UnicodeFlag flag(c.unicode);
    CBinaryFile file = FileOf(c.bytes);
    LOGFONTW font;
    // A non-zero fill exposes fields the reader leaves unset, and a missing terminator after the
    // 31 kept characters.
    std::memset(&font, 0x55, sizeof(font));
    uint32_t consumed = 10;
    ReadFontRecord(file, consumed, font);
    EXPECT_EQ(consumed, 10 + c.size) << c.what;
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.lfEscapement, 900);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 1);
    EXPECT_EQ(font.lfCharSet, 238);
    EXPECT_EQ(font.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(font.lfFaceName), c.face) << c.what;
  }
}

// A field is read when fewer bytes than the record length are used up at its start, and then it is
// read whole. With length 5 the first integer ends at 4, so the second is still read, up to 8, and
// the string is skipped. With 15 the string ends exactly at the limit and the last integer stays
// out.
TEST(RecordReader, FieldsStopAtTheRecordLength) {
  UnicodeFlag flag(false);
  LegacyBytes b;
  b.U32(1).U32(2).Str8("abc").U32(3).U32(4);
  struct Case {
    uint32_t length;
    int32_t a, bb;
    const char16_t* text;
    int32_t c;
    uint32_t consumed;
  } cases[] = {
      {0, -1, -1, u"-", -1, 0},  {4, 1, -1, u"-", -1, 4},    {5, 1, 2, u"-", -1, 8},
      {9, 1, 2, u"abc", -1, 15}, {15, 1, 2, u"abc", -1, 15}, {16, 1, 2, u"abc", 3, 19},
  };
  for (const Case& c : cases) {
    CBinaryFile file = FileOf(b);
    CRecordReader record(file, c.length);
    int32_t a = -1, bb = -1, cc = -1;
    WString text(u"-");
    record.I32(a);
    record.I32(bb);
    record.String(text);
    record.I32(cc);
    EXPECT_EQ(a, c.a) << c.length;
    EXPECT_EQ(bb, c.bb) << c.length;
    EXPECT_EQ(text, c.text) << c.length;
    EXPECT_EQ(cc, c.c) << c.length;
    EXPECT_EQ(record.Consumed(), c.consumed) << c.length;
    EXPECT_EQ(file.GetPosition(), c.consumed) << c.length;
  }
}

}  // namespace
