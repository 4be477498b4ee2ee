#include <gtest/gtest.h>

#include <functional>

#include "LegacyBytes.h"
#include "common/BinaryFile.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"

namespace {

constexpr uint32_t kSentinel = 0xA5A5A5A5;

CFileError::Cause CauseOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CFileError& e) {
    return e.GetCause();
  }
  return CFileError::Cause(0);
}

TEST(RecordFraming, ReadRecordConfinesTheReaderAndEndsAtTheRecord) {
  LegacyBytes b;
  b.U32(1).U32(2).U32(3).U32(kSentinel);
  {
    // A reader that would read past its record stops at the record's end.
    CBinaryFile file(b.Bytes());
    uint32_t read[3] = {0, 0, 0};
    const uint32_t consumed = ReadRecord(file, 8, [&](uint32_t) {
      for (uint32_t& v : read) v = ReadUInt32(file);
      return 12u;
    });
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(read[0], 1u);
    EXPECT_EQ(read[1], 2u);
    EXPECT_EQ(read[2], 0u);
    EXPECT_EQ(file.GetPosition(), 8u);
    EXPECT_EQ(file.GetLimit(), CBinaryFile::kNoLimit);
    EXPECT_EQ(ReadUInt32(file), 3u);
  }
  {
    // A reader that reads less leaves the file at the record's end; a
    // string whose count reaches past the record allocates nothing and
    // ends the reading.
    CBinaryFile file(b.Bytes());
    EXPECT_EQ(ReadRecord(file, 12, [&](uint32_t) { return 0u; }), 0u);
    EXPECT_EQ(file.GetPosition(), 12u);
    LegacyBytes s;
    s.U32(100).Raw(std::string(200, 'x'));
    CBinaryFile strings(s.Bytes());
    WString text;
    EXPECT_EQ(ReadRecord(strings, 10, [&](uint32_t) { return ReadString(strings, text); }), 10u);
    EXPECT_EQ(strings.GetPosition(), 10u);
    EXPECT_TRUE(text.IsEmpty());
  }
  {
    // Nested records: the inner one meets its own end, the outer one reads
    // on within its own.
    CBinaryFile file(b.Bytes());
    uint32_t after = 0;
    ReadRecord(file, 12, [&](uint32_t) {
      ReadRecord(file, 2, [&](uint32_t) { return ReadUInt32(file); });
      after = ReadUInt32(file);
      ReadUInt32(file);
      return ReadUInt32(file);  // beyond the outer record
    });
    EXPECT_EQ(after, uint32_t(0x00020000));
    EXPECT_EQ(file.GetPosition(), 12u);
  }
  {
    // A file that ends inside the record is the end of the file, not of the
    // record, and the limit is taken down.
    CBinaryFile file(b.Bytes());
    file.Seek(8);
    EXPECT_EQ(CauseOf([&] {
                ReadRecord(file, 100, [&](uint32_t) {
                  ReadUInt32(file), ReadUInt32(file), ReadUInt32(file);
                  return 8u;
                });
              }),
              CFileError::kEndOfFile);
    EXPECT_EQ(file.GetLimit(), CBinaryFile::kNoLimit);
  }
}

// A base part of a container record: id, parent id, name, flags, last
// updated, empty string list, closing word.
LegacyBytes BasePart(int32_t id, const LegacyBytes& name) {
  LegacyBytes b;
  b.U32(uint32_t(id)).U32(1).Append(name).U32(0).U32(0).U32(0).U32(0);
  return b;
}

TEST(RecordFraming, BasePartLengthCountsItsOwnWord) {
  const LegacyBytes base = BasePart(3, LegacyBytes().Str8("P"));
  const LegacyBytes longer = LegacyBytes().Append(base).U32(77).U32(78);  // fields a newer base knows
  // The name claims 50 bytes where the part holds 12: the part ends there.
  const LegacyBytes overlong = BasePart(3, LegacyBytes().U32(50).Raw("abc"));
  struct Case {
    const char* what;
    LegacyBytes record;
    std::u16string name;
    uint32_t background;
    uint32_t text;
  } cases[] = {
      {"exact part", LegacyBytes().Part(base).U32(0x10).U32(0x20), u"P", 0x10, 0x20},
      {"part longer than its reader", LegacyBytes().Part(longer).U32(0x10).U32(0x20), u"P", 0x10, 0x20},
      {"name beyond its part", LegacyBytes().Part(overlong).U32(0x10).U32(0x20), u"", 0x10, 0x20},
      {"part beyond the record", LegacyBytes().U32(0x7FFFFFFF).Append(base).U32(0x10), u"P", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    CTitleData title;
    title.m_nVersion = 12;
    title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"");
    title.m_pRoot->m_nId = 1;
    LegacyBytes all = c.record;
    all.U32(kSentinel);
    CBinaryFile file(all.Bytes());
    auto* page = new CPlate(&title, nullptr, TAG_PAGE, u"");
    const uint32_t consumed =
        ReadRecord(file, c.record.Size(), [&](uint32_t n) { return page->ReadBinary(&title, file, n); });
    EXPECT_EQ(consumed, c.record.Size()) << c.what;
    EXPECT_EQ(file.GetPosition(), c.record.Size()) << c.what;
    EXPECT_EQ(ReadUInt32(file), kSentinel) << c.what;
    EXPECT_EQ(page->m_pParent, title.m_pRoot) << c.what;
    EXPECT_EQ(page->m_nId, 3) << c.what;
    EXPECT_EQ(page->m_strName.str(), c.name) << c.what;
    EXPECT_EQ(page->m_crBackground, c.background) << c.what;
    EXPECT_EQ(page->m_crText, c.text) << c.what;
  }
}

}  // namespace
