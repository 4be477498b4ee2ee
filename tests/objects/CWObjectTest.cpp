// Content object base: reading from both formats, geometry with anchoring,
// and transitions resolved through enclosing groups.
#include "objects/CWObject.h"

#include "ObjectsFixture.h"
#include "model/LegacyValues.h"
#include "model/RecordReader.h"
#include "objects/ObjDocument.h"
#include "objects/ObjGroup.h"
#include "objects/ObjText.h"

namespace {

class CWObjectTest : public ObjectsTest {};

TEST_F(CWObjectTest, XmlDefaultsAndValues) {
  auto* plain = LoadOne<CObjDocument>(R"(<o><document id="10" parent="2"/></o>)");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->m_nType, TAG_CWOB);
  EXPECT_EQ(plain->GetKind(), uint32_t(CONTENT_DOCUMENT));
  EXPECT_EQ(plain->m_bVisible, 1);
  EXPECT_EQ(plain->m_bOnTop, 0);
  EXPECT_EQ(plain->m_bOnTopEnabled, 1);
  EXPECT_EQ(plain->m_bProportional, 0);
  EXPECT_EQ(plain->m_nObjectFlags, 0u);
  EXPECT_EQ(plain->m_pRes, nullptr);
  // Unset positions read as 0, unset sizes stay -1.
  EXPECT_EQ(plain->m_nX, 0);
  EXPECT_EQ(plain->m_nY, 0);
  EXPECT_EQ(plain->m_nWidth, -1);
  EXPECT_EQ(plain->m_nHeight, -1);
  EXPECT_EQ(plain->m_transition.GetType(true), TRANS_NONE);

  auto* full = LoadOne<CObjDocument>(R"(<o><document id="11" parent="2" visible="false" ontop="true"
      locked="1" proportional="true" ontopenable="false" useemptyalttag="true" nohtmlpreload="false"
      resource="101"><cssclasses>a b</cssclasses><possize><point><x>-5</x><y>7</y></point>
      <size><cx>30</cx><cy>40</cy></size></possize></document></o>)");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->m_bVisible, 0);
  EXPECT_EQ(full->m_bOnTop, 1);
  EXPECT_EQ(full->m_bLocked, 1);
  EXPECT_EQ(full->m_bProportional, 1);
  EXPECT_EQ(full->m_bOnTopEnabled, 0);
  EXPECT_EQ(full->m_nObjectFlags, CWFLAG_USEEMPTYALTTAG);
  EXPECT_EQ(full->m_pRes, Res(101));
  EXPECT_EQ(full->m_strCssClasses, u"a b");
  EXPECT_EQ(full->m_nX, 0);
  EXPECT_EQ(full->m_nY, 7);
  EXPECT_EQ(full->m_nWidth, 30);
  EXPECT_EQ(full->m_nHeight, 40);
  EXPECT_EQ(full->m_pParent, Page(2));
}

TEST_F(CWObjectTest, XmlResourceIds) {
  MakeTitle();
  const CRes* kMinusOne = MinusOnePtr<CRes>();
  const std::pair<const char*, const CRes*> cases[] = {
      {"100", Res(100)}, {"0", nullptr}, {"-1", kMinusOne}, {"999", Res(101)}};
  for (const auto& [id, expected] : cases) {
    // The object starts from resource 101; an unknown id leaves it.
    auto* object = new CObjDocument(&title_, nullptr, Res(101));
    TiXmlDocument doc;
    doc.Parse((std::string(R"(<document id="20" parent="2" resource=")") + id + R"("/>)").c_str());
    object->ReadXml(&title_, doc.RootElement());
    EXPECT_EQ(object->m_pRes, expected) << id;
  }
}

TEST_F(CWObjectTest, XmlBadValueThrows) {
  std::vector<CBaseObject*> objects = Load(R"(<o><document id="10" parent="2" visible="maybe"/></o>)");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], nullptr);
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"visible"});
  EXPECT_TRUE(Page(2)->m_children.empty());
}

TEST_F(CWObjectTest, RectAndPosSize) {
  // possize wins over rect in either order; a rect alone is turned into edge
  // distances for an anchored object.
  const char* xml = R"(<o>
    <document id="10" parent="2"><rect><left>1</left><top>2</top><right>11</right><bottom>22</bottom></rect>
      <possize><point><x>5</x><y>6</y></point><size><cx>7</cx><cy>8</cy></size></possize></document>
    <document id="11" parent="2"><possize><point><x>5</x><y>6</y></point><size><cx>7</cx><cy>8</cy></size></possize>
      <rect><left>1</left><top>2</top><right>11</right><bottom>22</bottom></rect></document>
    <document id="12" parent="2" posfromright="true" posfrombottom="true">
      <rect><left>50</left><top>60</top><right>250</right><bottom>160</bottom></rect></document>
  </o>)";
  std::vector<CBaseObject*> objects = Load(xml);
  ASSERT_EQ(objects.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    auto* o = static_cast<CCWObject*>(objects[size_t(i)]);
    EXPECT_EQ((std::vector<int32_t>{o->m_nX, o->m_nY, o->m_nWidth, o->m_nHeight}), (std::vector<int32_t>{5, 6, 7, 8}));
  }
  auto* anchored = static_cast<CCWObject*>(objects[2]);
  EXPECT_EQ((std::vector<int32_t>{anchored->m_nX, anchored->m_nY, anchored->m_nWidth, anchored->m_nHeight}),
            (std::vector<int32_t>{959, 602, 200, 100}));
  RECT rc;
  anchored->GetRect(&rc, nullptr);
  EXPECT_EQ((std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<LONG>{50, 60, 250, 160}));
}

TEST_F(CWObjectTest, AnchoredGeometry) {
  MakeTitle();
  auto* object = new CObjDocument(&title_);
  Page(2)->AppendChild(object);
  object->m_nObjectFlags = CWFLAG_POSFROMRIGHT;
  object->m_nX = 100;
  object->m_nY = 30;
  EXPECT_EQ(object->GetLeft(nullptr), 909);  // its own page, 1009 wide
  EXPECT_EQ(object->GetLeft(Page(3)), 700);  // measured against the page shown
  EXPECT_EQ(object->GetTop(nullptr), 30);    // not anchored at the bottom
  EXPECT_EQ(object->SetLeft(909, nullptr), 909);
  EXPECT_EQ(object->m_nX, 100);
  object->SetLeft(600, Page(3));
  EXPECT_EQ(object->m_nX, 200);

  // Not in a container and no page given: the stored value.
  CObjDocument loose(nullptr);
  loose.m_nObjectFlags = CWFLAG_POSFROMRIGHT | CWFLAG_POSFROMBOTTOM;
  loose.m_nX = 100;
  loose.SetTop(40, nullptr);
  EXPECT_EQ(loose.GetLeft(nullptr), 100);
  EXPECT_EQ(loose.m_nY, 40);
}

TEST_F(CWObjectTest, UnionBoundsWidensAndRepairs) {
  CObjDocument object(nullptr);
  object.m_nX = 10;
  object.m_nY = 20;
  object.m_nWidth = 30;
  object.m_nHeight = 40;
  RECT rc{15, 25, 20, 30};
  object.UnionBounds(&rc, nullptr);
  EXPECT_EQ((std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}), (std::vector<LONG>{10, 20, 40, 60}));
  object.m_nWidth = -50;  // a negative width gives right < left, which is raised
  RECT empty{100, 100, 100, 100};
  object.UnionBounds(&empty, nullptr);
  EXPECT_EQ(empty.left, 10);
  EXPECT_EQ(empty.right, 100);
}

TEST_F(CWObjectTest, LegacyRecords) {
  struct Case {
    const char* what;
    int32_t version;
    Bytes record;
    std::vector<int32_t> geometry;  // x, y, width, height
  };
  const Case cases[] = {
      {"current", 12, ContentPart(10, 2, 10, 20, 110, 70), {10, 20, 110, 70}},
      {"version 7 stores edges", 7, ContentPart(10, 2, 10, 20, 110, 70), {10, 20, 100, 50}},
      {"negative position", 12, ContentPart(10, 2, -4, -9, 5, 6), {0, 0, 5, 6}},
      {"extreme edges wrap", 7, ContentPart(10, 2, 100, 0, INT32_MIN, 0), {100, 0, INT32_MAX - 99, 0}},
      {"ends after the base part", 12, BasePart(10, 2).Framed(), {0, 0, -1, -1}},
      {"only its length", 12, Bytes().U32(4), {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    // The content-object part stands alone here, read as the part of a
    // derived record; a word after it must stay unread.
    title_.Clear();
    MakeTitle();
    title_.m_nVersion = c.version;
    Bytes all = c.record;
    all.U32(0xA5A5A5A5);
    CBinaryFile file(all.Data());
    CObjDocument object(&title_);
    CRecordReader r(file, c.record.Size());
    r.Part([&](uint32_t part) { return object.CCWObject::ReadBinary(&title_, file, part); });
    EXPECT_EQ(r.Consumed(), c.record.Size()) << c.what;
    EXPECT_EQ(file.GetPosition(), c.record.Size()) << c.what;
    EXPECT_EQ((std::vector<int32_t>{object.m_nX, object.m_nY, object.m_nWidth, object.m_nHeight}), c.geometry)
        << c.what;
    Page(2)->RemoveChild(&object);
  }
}

TEST_F(CWObjectTest, LegacyTransitions) {
  // From version 8 the transition record follows the object flags.
  Bytes transition;
  transition.I32(TRANS_FADE).I32(3).I32(5).I32(TRANS_WIPEUP).I32(4).I32(6);
  auto* current = ReadRecord<CObjDocument>(ContentPart(10, 2, 0, 0, 1, 1, transition, 0, 100));
  EXPECT_EQ(current->m_pRes, Res(100));
  EXPECT_EQ(current->m_transition.GetType(true), TRANS_FADE);
  EXPECT_EQ(current->m_transition.GetSpeed(false), 6);

  // Before version 8 the fly sides are bits of the object flags and four
  // words give delays and speeds.
  Bytes words;
  words.I32(2).I32(9).I32(1).I32(8);
  auto* old = ReadRecord<CObjDocument>(
      ContentPart(11, 2, 0, 0, 1, 1, words, FLY_IN_LEFT | FLY_OUT_TOP | CWFLAG_USEEMPTYALTTAG), 7);
  EXPECT_EQ(old->m_nObjectFlags, CWFLAG_USEEMPTYALTTAG);
  EXPECT_NE(old->m_transition.GetType(true), TRANS_NONE);
  EXPECT_NE(old->m_transition.GetType(false), TRANS_NONE);
  EXPECT_EQ(old->m_transition.GetDelay(true), 2);
  EXPECT_EQ(old->m_transition.GetSpeed(true), 9);
  EXPECT_EQ(old->m_transition.GetDelay(false), 1);
  EXPECT_EQ(old->m_transition.GetSpeed(false), 8);

  // Only one word left in the part: the others count 0, nothing beyond the
  // part is read.
  auto* shortWords = ReadRecord<CObjDocument>(ContentPart(12, 2, 0, 0, 1, 1, Bytes().I32(3), FLY_IN_LEFT), 7);
  EXPECT_EQ(shortWords->m_transition.GetDelay(true), 3);
  EXPECT_EQ(shortWords->m_transition.GetSpeed(true), 0);
}

TEST_F(CWObjectTest, LegacyRecordLongerThanItsFields) {
  // Unknown trailing bytes of the part are skipped.
  auto* object = ReadRecord<CObjDocument>(
      ContentPart(10, 2, 1, 2, 3, 4, Bytes().I32(0).I32(0).I32(7).I32(0).I32(0).I32(7).U32(0xEEEE)));
  EXPECT_EQ(object->m_nWidth, 3);
}

TEST_F(CWObjectTest, TransitionsComeFromEnclosingGroups) {
  const char* xml = R"(<o>
    <objgroup id="10" parent="2"><transitionin><transtype>35</transtype><delay>4</delay><speed>2</speed><effect>3</effect></transitionin></objgroup>
    <objgroup id="11" parent="10"/>
    <document id="12" parent="11"><transitionin><transtype>5</transtype><delay>1</delay></transitionin>
      <transitionout><transtype>6</transtype><delay>9</delay></transitionout></document>
    <document id="13" parent="2"><transitionin><transtype>5</transtype></transitionin></document>
    <text id="14" parent="13"><transitionin><transtype>5</transtype><delay>5</delay></transitionin></text>
  </o>)";
  std::vector<CBaseObject*> objects = Load(xml);
  ASSERT_EQ(objects.size(), 5u);
  auto* outer = static_cast<CObjGroup*>(objects[0]);
  auto* member = static_cast<CCWObject*>(objects[2]);
  auto* alone = static_cast<CCWObject*>(objects[3]);
  auto* embedded = static_cast<CCWObject*>(objects[4]);
  ASSERT_EQ(outer->GetTransitionType(true), TRANS_FADE);

  // The outer group's fade, with its delay, speed and effect; the inner
  // group (no transition) leaves it.
  EXPECT_EQ(member->GetTransitionType(true), TRANS_FADE);
  EXPECT_EQ(member->GetTransitionDelay(true), 4);
  EXPECT_EQ(member->GetTransitionSpeed(true), 2);
  EXPECT_EQ(member->GetTransitionEffect(true), 3);
  // No group transition out: the member's own.
  EXPECT_EQ(member->GetTransitionType(false), TRANS_WIPEDOWN);
  EXPECT_EQ(member->GetTransitionDelay(false), 9);
  // Outside groups: its own.
  EXPECT_EQ(alone->GetTransitionType(true), TRANS_WIPEUP);
  // Embedded in another content object: no type of its own, but its delay.
  EXPECT_EQ(embedded->GetTransitionType(true), TRANS_NONE);
  EXPECT_EQ(embedded->GetTransitionDelay(true), 5);

  // The inner group takes over when the outer one has none.
  static_cast<CObjGroup*>(objects[1])->m_transition.m_nInType = TRANS_DISSOLVE;
  outer->m_transition.m_nInType = TRANS_NONE;
  EXPECT_EQ(member->GetTransitionType(true), TRANS_DISSOLVE);
}

}  // namespace
