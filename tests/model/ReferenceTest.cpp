/*
 * Exercises CReference with ids handed out by a title, with a reference element in XML and with a
 * length-prefixed binary record. The XML tests go through FromXml with the title marked as
 * loading, so a nonzero id can come only from the attribute. The binary tests need the Unicode
 * flag off because their strings hold one byte per character.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include "LegacyBytes.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/Reference.h"
#include "model/TitleData.h"

namespace {

CReference FromXml(CTitleData* title, const char* xml) {
  TiXmlDocument doc;
  doc.Parse(xml);
  CReference ref(title);
  ref.ReadXml(title, doc.RootElement());
  return ref;
}

TEST(Reference, IdsComeFromTheTitle) {
  CTitleData title;
  title.m_nNextId = 40;
  CReference a(&title);
  CReference b(&title);
  EXPECT_EQ(a.m_nId, 40);
  EXPECT_EQ(b.m_nId, 41);
  EXPECT_EQ(title.m_nNextId, 42);
  // While the title is loading, a new reference starts at id 0 and the counter stays at 42; a null
  // title also gives 0.
  title.m_bLoading = 1;
  EXPECT_EQ(CReference(&title).m_nId, 0);
  EXPECT_EQ(CReference(nullptr).m_nId, 0);
  EXPECT_EQ(title.m_nNextId, 42);
  EXPECT_EQ(a.m_bPresent, 0);
  EXPECT_TRUE(a.m_strAuthor.IsEmpty());
}

TEST(Reference, ReadsXml) {
  CTitleData title;
  title.m_bLoading = 1;
  const CReference empty = FromXml(&title, "<reference/>");
  EXPECT_EQ(empty.m_bPresent, 1);
  EXPECT_EQ(empty.m_nId, 0);
  EXPECT_TRUE(empty.m_strTitle.IsEmpty());

  // Element names are matched by case: refdate sets the date, and the later RefDate is skipped
  // like the other unknown names.
  const CReference full = FromXml(&title,
                                  "<reference other=\"x\" id=\"17\"><refauthor>Ann \xc3\xa9</refauthor>"
                                  "<reftitle>Book</reftitle><ignored>y</ignored><refpub>House</refpub>"
                                  "<refdate>spring 1999</refdate><RefDate>no</RefDate></reference>");
  EXPECT_EQ(full.m_bPresent, 1);
  EXPECT_EQ(full.m_nId, 17);
  EXPECT_EQ(full.m_strAuthor, u"Ann \u00e9");
  EXPECT_EQ(full.m_strTitle, u"Book");
  EXPECT_EQ(full.m_strPublisher, u"House");
  EXPECT_EQ(full.m_strDate, u"spring 1999");

  // A text element that holds an element is malformed.
  EXPECT_THROW(FromXml(&title, "<reference><refauthor><b/>x</refauthor></reference>"), CXMLParsingError);
}

TEST(Reference, ReadsLegacyRecords) {
  SetUnicodeTitle(false);
  // The length counts its own word, and a field is read when the length reaches past its start.
  // With 13, the author at offset 12 is read whole, so 12 + 4 + 3 = 19 bytes are consumed and the
  // title is left out. The id is read even for a length of 3, so 8 bytes go.
  struct Case {
    const char* what;
    LegacyBytes bytes;
    uint32_t consumed;
    int32_t id, present;
    const char16_t *author, *title, *date;
  } cases[] = {
      {"id only", LegacyBytes().U32(8).U32(5).U32(1), 8, 5, 0, u"", u"", u""},
      {"length below 8", LegacyBytes().U32(3).U32(5), 8, 5, 0, u"", u"", u""},
      {"no texts", LegacyBytes().U32(12).U32(6).U32(1).Str8("x"), 12, 6, 1, u"", u"", u""},
      {"author only", LegacyBytes().U32(13).U32(7).U32(1).Str8("Ann").Str8("T"), 19, 7, 1, u"Ann", u"", u""},
      {"all", LegacyBytes().U32(34).U32(8).U32(1).Str8("Ann").Str8("T").Str8("P").Str8("D"), 34, 8, 1, u"Ann", u"T",
       u"D"},
  };
  for (const Case& c : cases) {
    CBinaryFile file(c.bytes.Bytes());
    CReference ref;
    EXPECT_EQ(ref.ReadBinary(file), c.consumed) << c.what;
    EXPECT_EQ(ref.m_nId, c.id) << c.what;
    EXPECT_EQ(ref.m_bPresent, c.present) << c.what;
    EXPECT_EQ(ref.m_strAuthor, c.author) << c.what;
    EXPECT_EQ(ref.m_strTitle, c.title) << c.what;
    EXPECT_EQ(ref.m_strDate, c.date) << c.what;
  }
  // A record cut inside a text is an end-of-file error.
  CBinaryFile cut(LegacyBytes().U32(40).U32(8).U32(1).U32(30).Raw("abc").Bytes());
  CReference ref;
  EXPECT_THROW(ref.ReadBinary(cut), CFileError);
}

TEST(Reference, CopyAndCompare) {
  CReference a;
  a.m_nId = 3;
  a.m_bPresent = 1;
  a.m_strAuthor = u"A";
  a.m_strDate = u"1999";
  CReference b(a);
  EXPECT_FALSE(a != b);
  b.m_strDate = u"2000";
  EXPECT_TRUE(a != b);
  b = a;
  EXPECT_FALSE(a != b);
  // The alias makes this a self-assignment, which has to keep the strings.
  const CReference& same = b;
  b = same;
  EXPECT_EQ(b.m_strAuthor, u"A");
  EXPECT_FALSE(a != a);
}

}  // namespace
