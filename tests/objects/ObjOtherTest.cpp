// External objects: types and subtypes, parameters, support files and
// required variables, from the title XML and from legacy records.
#include "objects/ObjOther.h"

#include "ObjectsFixture.h"
#include "model/Variable.h"

namespace {

class ObjOtherTest : public ObjectsTest {
 protected:
  CVariable* AddVariable(int32_t id) {
    auto* v = new CVariable(&title_);
    v->m_nId = id;
    title_.m_variables.push_back(v);
    return v;
  }
};

TEST_F(ObjOtherTest, XmlDefaultsAndTypes) {
  auto* plain = LoadOne<CObjOther>(R"(<o><other id="10" parent="2"/></o>)");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetKind(), uint32_t(CONTENT_OTHER));
  EXPECT_EQ(plain->m_nExternalType, EXTERNAL_OTHER);
  EXPECT_EQ(plain->m_nSubtype, -1);
  EXPECT_TRUE(plain->HasDisplayArea());
  EXPECT_TRUE(plain->IsPluginWindow());
  EXPECT_EQ(plain->GetRecordSize(), 0u);

  const std::pair<const char*, bool> types[] = {{"java", true},
                                                {"javascript", false},
                                                {"shockwave", true},
                                                {"flash", true},
                                                {"other", true},
                                                {"asp", true},
                                                {"jsp", true},
                                                {"metatags", false},
                                                {"topfilescript", false},
                                                {"php", true},
                                                {"css", false},
                                                {"coldfusion", true},
                                                {"aspx", true},
                                                {"bottomfilescript", false}};
  for (int i = 0; i < int(std::size(types)); ++i) {
    const std::string xml =
        std::string(R"(<o><other id="20" parent="2" externaltype=")") + types[i].first + R"(" subtype="webwnd"/></o>)";
    auto* object = LoadOne<CObjOther>(xml.c_str());
    ASSERT_TRUE(object) << types[i].first;
    EXPECT_EQ(object->m_nExternalType, i);
    EXPECT_EQ(object->HasDisplayArea(), types[i].second) << types[i].first;
    EXPECT_EQ(object->m_nSubtype, 10);
    EXPECT_STREQ(ExternalTypeName(i), types[i].first);
  }
  EXPECT_EQ(ExternalTypeName(14), nullptr);
  EXPECT_EQ(ExternalTypeName(99), nullptr);

  // Names are case-sensitive; the factory drops the object.
  EXPECT_EQ(LoadOne<CObjOther>(R"(<o><other id="30" parent="2" externaltype="CSS"/></o>)"), nullptr);
  EXPECT_EQ(LoadOne<CObjOther>(R"(<o><other id="31" parent="2" subtype="Tweet"/></o>)"), nullptr);
  EXPECT_EQ(errors_, (std::vector<std::u16string>{u"externaltype", u"subtype"}));
}

TEST_F(ObjOtherTest, XmlContent) {
  MakeTitle();
  CVariable* v7 = AddVariable(7);
  auto* object = LoadOne<CObjOther>(R"(<o><other id="10" parent="2" usejar="true" externaltype="java">
      <class>Applet.class</class>
      <html>a&#13;&#10;b&#10;c</html>
      <param><name>n1</name><value>v1</value></param>
      <param><name>n2</name></param>
      <param><name>n3</name><value>v3</value><other>x</other></param>
      <supportfile id="100"/><supportfile id="55"/><supportfile id="0"/><supportfile/><supportfile id="101"/>
      <requiredVars id="7"/><requiredVars id="8"/><requiredVars id="-1"/><requiredVars id="7"/>
    </other></o>)");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->m_bUseJar, 1);
  EXPECT_EQ(object->m_strClass.str(), u"Applet.class");
  EXPECT_EQ(object->m_strHtml.str(), u"a\r\nb\r\nc");
  // A name without a value shifts the pairing of later parameters.
  EXPECT_EQ(object->m_paramNames, (std::vector<WString>{u"n1", u"n2", u"n3"}));
  EXPECT_EQ(object->m_paramValues, (std::vector<WString>{u"v1", u"v3"}));
  EXPECT_EQ(object->m_supportFiles, (std::vector<CRes*>{Res(100), Res(101)}));
  EXPECT_EQ(object->m_requiredVars, (std::vector<CVariable*>{v7, v7}));

  RemovedObjectSet removed{Res(100), v7};
  object->DropReferences(removed);
  EXPECT_EQ(object->m_supportFiles, (std::vector<CRes*>{Res(101)}));
  EXPECT_TRUE(object->m_requiredVars.empty());

  // A required variable without an id goes to the integer reader, which rejects it.
  EXPECT_EQ(LoadOne<CObjOther>(R"(<o><other id="11" parent="2"><requiredVars/></other></o>)"), nullptr);
  ASSERT_EQ(errors_.size(), 1u);
}

TEST_F(ObjOtherTest, LegacyRecord) {
  MakeTitle();
  const Bytes head = ContentPart(10, 2, 1, 2, 30, 40);
  Bytes full = head;
  full.Str("Cls").Str("<b>").I32(EXTERNAL_FLASH);
  full.U32(2).Str("a").Str("b").U32(1).Str("x");
  full.U32(4).I32(100).I32(0).I32(-1).I32(77).U32(1);
  auto* object = ReadRecord<CObjOther>(full);
  EXPECT_EQ(object->m_nId, 10);
  EXPECT_EQ(object->m_strClass.str(), u"Cls");
  EXPECT_EQ(object->m_strHtml.str(), u"<b>");
  EXPECT_EQ(object->m_nExternalType, EXTERNAL_FLASH);
  EXPECT_EQ(object->m_paramNames, (std::vector<WString>{u"a", u"b"}));
  EXPECT_EQ(object->m_paramValues, (std::vector<WString>{u"x"}));
  EXPECT_EQ(object->m_supportFiles, (std::vector<CRes*>{Res(100)}));
  EXPECT_EQ(object->m_bUseJar, 1);
  EXPECT_EQ(object->m_nSubtype, -1);

  // A record that ends after the HTML keeps the type and the lists.
  Bytes shortRecord = ContentPart(11, 2, 1, 2, 30, 40);
  shortRecord.Str("C").Str("H");
  auto* cut = ReadRecord<CObjOther>(shortRecord);
  EXPECT_EQ(cut->m_nExternalType, EXTERNAL_OTHER);
  EXPECT_TRUE(cut->m_paramNames.empty());
  EXPECT_EQ(cut->m_strHtml.str(), u"H");

  // Counts that lie stop at the record's end without reading past it.
  Bytes lying = ContentPart(12, 2, 1, 2, 30, 40);
  lying.Str("").Str("").I32(99).U32(0xFFFFFFFF).Str("only");
  auto* liar = ReadRecord<CObjOther>(lying);
  EXPECT_EQ(liar->m_paramNames, (std::vector<WString>{u"only"}));
  EXPECT_EQ(liar->m_nExternalType, EXTERNAL_LEGACY99);
  EXPECT_EQ(liar->GetTransitionType(true), 0);
  EXPECT_TRUE(liar->HasDisplayArea());

  // A record of four bytes reads no content part.
  auto* tiny = ReadRecord<CObjOther>(Bytes().U32(4));
  EXPECT_EQ(tiny->m_nExternalType, EXTERNAL_OTHER);
}

TEST_F(ObjOtherTest, Equality) {
  CObjOther a(&title_), b(&title_);
  a.m_paramNames = {WString(u"n")};
  a.m_nExternalType = EXTERNAL_CSS;
  EXPECT_TRUE(a != b);
  b.m_paramNames = a.m_paramNames;
  b.m_nExternalType = EXTERNAL_CSS;
  EXPECT_TRUE(a == b);
  b.m_paramValues.push_back(WString(u"v"));
  EXPECT_TRUE(a != b);
}

}  // namespace
