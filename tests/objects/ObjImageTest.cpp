// Image, document and equation objects: references, resources and the
// creator data of images.
#include "objects/ObjImage.h"

#include "ObjectsFixture.h"
#include "objects/ObjDocument.h"
#include "objects/ObjEquation.h"

namespace {

class ObjImageTest : public ObjectsTest {
 protected:
  static std::u16string TextAt(const std::vector<uint8_t>& block, size_t offset) {
    std::u16string text;
    for (size_t i = offset; i + 1 < block.size(); i += 2) {
      const char16_t c = char16_t(block[i] | (block[i + 1] << 8));
      if (!c) break;
      text += c;
    }
    return text;
  }
  static uint32_t U32At(const std::vector<uint8_t>& block, size_t offset) {
    return uint32_t(block[offset]) | (uint32_t(block[offset + 1]) << 8) | (uint32_t(block[offset + 2]) << 16) |
           (uint32_t(block[offset + 3]) << 24);
  }
};

TEST_F(ObjImageTest, XmlDefaultsAndReference) {
  auto* image = LoadOne<CObjImage>(R"(<o><image id="10" parent="2" resource="100"/></o>)");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetKind(), uint32_t(CONTENT_IMAGE));
  EXPECT_EQ(image->m_bProportional, 1);
  EXPECT_EQ(image->m_pRes, Res(100));
  EXPECT_TRUE(image->m_creatorData.empty());
  EXPECT_EQ(image->m_nFlags, 0u);
  EXPECT_EQ(image->GetRecordSize(), CCWObject(nullptr, nullptr, 1, nullptr, WString()).GetRecordSize() + 8);

  auto* withReference = LoadOne<CObjImage>(
      R"(<o><image id="11" parent="2"><reference id="5"><reftitle>Atlas</reftitle></reference></image></o>)");
  ASSERT_TRUE(withReference);
  EXPECT_EQ(withReference->m_reference.m_bPresent, 1);
  EXPECT_EQ(withReference->m_reference.m_strTitle, u"Atlas");
}

TEST_F(ObjImageTest, ShapeData) {
  auto* image = LoadOne<CObjImage>(R"(<o><image id="10" parent="2">
      <creatorshapeutildata>0A000000aBCd1</creatorshapeutildata></image></o>)");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->m_nFlags, IMAGEFLAG_SHAPEDATA);
  // The trailing odd digit is dropped; the length word is kept as written
  // although the block holds only six bytes.
  EXPECT_EQ(image->m_creatorData, (std::vector<uint8_t>{0x0A, 0, 0, 0, 0xAB, 0xCD}));
}

TEST_F(ObjImageTest, ChartData) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"a&amp;lt;b", u"a<b"}, {"&amp;amp;&amp;gt;", u"&>"}, {"&amp;#41;x", u"Ax"},
      {"&amp;#4", u"\x04"},   {"&amp;#zz", u"&#zz"},        {"plain", u"plain"},
  };
  for (const auto& [escaped, decoded] : cases) {
    const std::string xml = std::string(R"(<o><image id="10" parent="2"><creatorcharttooldata>)") + escaped +
                            "</creatorcharttooldata></image></o>";
    auto* image = LoadOne<CObjImage>(xml.c_str());
    ASSERT_TRUE(image) << escaped;
    EXPECT_EQ(image->m_nFlags, IMAGEFLAG_CHARTDATA);
    const std::vector<uint8_t>& block = image->m_creatorData;
    ASSERT_EQ(block.size(), 4 + 2 * (decoded.size() + 1)) << escaped;
    EXPECT_EQ(U32At(block, 0), block.size());
    EXPECT_EQ(TextAt(block, 4), decoded) << escaped;
  }
}

TEST_F(ObjImageTest, QrCodeData) {
  // The element text holds escaped markup, as the title stores it.
  auto* image = LoadOne<CObjImage>(R"(<o><image id="10" parent="2"><creatorqrcodedata>
      &lt;qrcode&gt;&lt;Type&gt;3&lt;/Type&gt;&lt;text kind="a"&gt;http://example.org/?a=1&amp;amp;b=2&lt;/text&gt;
      &lt;allday&gt;TRUE&lt;/allday&gt;&lt;latlong&gt;yes&lt;/latlong&gt;&lt;phone&gt;12&amp;#13;34&lt;/phone&gt;
      &lt;msg&gt;hi&lt;/msg&gt;&lt;unknown&gt;x&lt;/unknown&gt;&lt;/qrcode&gt;</creatorqrcodedata></image></o>)");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->m_nFlags, IMAGEFLAG_QRCODEDATA);
  const std::vector<uint8_t>& block = image->m_creatorData;
  ASSERT_EQ(block.size(), kQrCodeBlockSize);
  EXPECT_EQ(U32At(block, 0), kQrCodeBlockSize);
  EXPECT_EQ(U32At(block, 4), 3u);
  EXPECT_EQ(U32At(block, 8), 0u);   // latlong "yes"
  EXPECT_EQ(U32At(block, 12), 1u);  // allday "TRUE"
  EXPECT_EQ(TextAt(block, 16), u"http://example.org/?a=1&b=2");
  EXPECT_EQ(TextAt(block, 632), u"1234");
  EXPECT_EQ(TextAt(block, 1572), u"hi");
}

TEST_F(ObjImageTest, QrCodeValuesLongerThanTheirFields) {
  const std::string longPhone(40, '9');
  const std::string xml = std::string(R"(<o><image id="10" parent="2"><creatorqrcodedata>)") + "&lt;phone&gt;" +
                          longPhone + "&lt;/phone&gt;&lt;email&gt;e@x&lt;/email&gt;</creatorqrcodedata></image></o>";
  auto* image = LoadOne<CObjImage>(xml.c_str());
  ASSERT_TRUE(image);
  // 25 characters and the terminating 0; the next field is untouched.
  EXPECT_EQ(TextAt(image->m_creatorData, 632), std::u16string(25, u'9'));
  EXPECT_EQ(TextAt(image->m_creatorData, 684), u"e@x");
}

TEST_F(ObjImageTest, LegacyRecords) {
  Bytes reference;
  reference.U32(16).I32(6).I32(1).U32(0);
  Bytes block;
  block.U32(12).U32(0xDDCCBBAA).U32(0x11);
  Bytes record = ContentPart(10, 2, 1, 2, 3, 4);
  record.U32(77).Append(reference).Append(block);
  auto* image = ReadRecord<CObjImage>(record);
  EXPECT_EQ(image->m_nLegacyWord, 77u);
  EXPECT_EQ(image->m_reference.m_nId, 6);
  EXPECT_EQ(image->m_creatorData, (std::vector<uint8_t>{12, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0, 0, 0}));
  EXPECT_EQ(image->m_nFlags, 0u);  // no creator flag from a legacy record

  // A block that claims more than the record holds is read up to the
  // record's end: the bytes after it stay unread.
  Bytes truncated = ContentPart(11, 2, 1, 2, 3, 4);
  truncated.U32(0).Append(reference).U32(5000).U32(0x44332211);
  auto* cut = ReadRecord<CObjImage>(truncated, 12, Bytes().U32(0xA5A5A5A5).U32(0xA5A5A5A5));
  EXPECT_EQ(cut->m_creatorData, (std::vector<uint8_t>{0x88, 0x13, 0, 0, 0x11, 0x22, 0x33, 0x44}));

  // A total of 4 is no block.
  Bytes none = ContentPart(12, 2, 1, 2, 3, 4);
  none.U32(0).Append(reference).U32(4);
  EXPECT_TRUE(ReadRecord<CObjImage>(none)->m_creatorData.empty());
}

TEST_F(ObjImageTest, Documents) {
  auto* document = LoadOne<CObjDocument>(
      R"(<o><document id="10" parent="2" resource="101"><reference id="3"><refauthor>Bo</refauthor></reference></document></o>)");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->GetKind(), uint32_t(CONTENT_DOCUMENT));
  EXPECT_EQ(document->m_bProportional, 0);
  EXPECT_EQ(document->m_pRes, Res(101));
  EXPECT_EQ(document->m_reference.m_strAuthor, u"Bo");

  Bytes reference;
  reference.U32(16).I32(8).I32(1).U32(0);
  Bytes record = ContentPart(11, 2, 1, 2, 3, 4);
  record.Append(reference);
  EXPECT_EQ(ReadRecord<CObjDocument>(record)->m_reference.m_nId, 8);
}

TEST_F(ObjImageTest, Equations) {
  const std::pair<const char*, const CRes*> cases[] = {{R"(resequation="101")", nullptr},
                                                       {R"(resequation="0")", nullptr},
                                                       {R"(resequation="-1")", nullptr},
                                                       {R"(resequation="999")", nullptr},
                                                       {"", nullptr}};
  MakeTitle();
  const CRes* expected[] = {Res(101), nullptr, MinusOnePtr<CRes>(), nullptr, nullptr};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string xml = std::string(R"(<o><equation id="10" parent="2" )") + cases[i].first + "/></o>";
    auto* equation = LoadOne<CObjEquation>(xml.c_str());
    ASSERT_TRUE(equation) << cases[i].first;
    EXPECT_EQ(equation->GetKind(), uint32_t(CONTENT_EQUATION));
    EXPECT_EQ(equation->m_bProportional, 1);
    EXPECT_EQ(equation->m_pEquationRes, expected[i]) << cases[i].first;
  }

  // The legacy reader marks both pictures as equation pictures.
  Bytes record = ContentPart(11, 2, 1, 2, 3, 4, Bytes(), 0, 100);
  record.I32(101);
  auto* equation = ReadRecord<CObjEquation>(record);
  EXPECT_EQ(equation->m_pEquationRes, Res(101));
  EXPECT_EQ(Res(100)->m_nFlags, RESFLAG_EQUATION);
  EXPECT_EQ(Res(101)->m_nFlags, RESFLAG_EQUATION);

  // A record that ends before the equation id changes no flags.
  title_.Clear();
  auto* shorter = ReadRecord<CObjEquation>(ContentPart(12, 2, 1, 2, 3, 4, Bytes(), 0, 100));
  EXPECT_EQ(shorter->m_pRes, Res(100));
  EXPECT_EQ(Res(100)->m_nFlags, 0u);
}

}  // namespace
