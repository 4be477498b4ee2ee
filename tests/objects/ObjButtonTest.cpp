// Buttons and status indicators: both readers, click actions, creator data
// and the tracked object.
#include "objects/ObjButton.h"

#include "ObjectsFixture.h"
#include "objects/CreatorData.h"

namespace {

class ObjButtonTest : public ObjectsTest {
 protected:
  static std::vector<int32_t> ActionKinds(const CObjButton* button) {
    std::vector<int32_t> kinds;
    for (const CBaseObject* child : button->m_children)
      if (child->m_nType == TAG_ACTN) kinds.push_back(static_cast<const CAction*>(child)->m_thenItem.m_nKind);
    return kinds;
  }
  // A legacy action item record: length, kind, target, object, no text.
  static Bytes Item(int32_t kind) { return Bytes().U32(20).I32(kind).I32(TARGET_NEXTPAGE).I32(0).U32(0); }
};

TEST_F(ObjButtonTest, XmlDefaultsAndPictures) {
  auto* button = LoadOne<CObjButton>(R"(<o><button id="10" parent="2" resource="100"/></o>)");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->GetKind(), uint32_t(CONTENT_BUTTON));
  EXPECT_EQ(button->m_bProportional, 1);
  EXPECT_EQ(button->m_bOnTop, 1);
  EXPECT_FALSE(button->IsStatusIndicator());
  EXPECT_EQ(button->m_pOverRes, nullptr);
  EXPECT_TRUE(button->m_creatorData.empty());

  auto* full = LoadOne<CObjButton>(R"(<o><button id="11" parent="2" use3framegif="true" transparent="1"
      mouseoverimage="100" clickedimage="-1" ontop="false"/></o>)");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->m_bThreeFrame, 1);
  EXPECT_EQ(full->m_bTransparent, 1);
  EXPECT_EQ(full->m_pOverRes, Res(100));
  EXPECT_EQ(full->m_pClickedRes, MinusOnePtr<CRes>());
  EXPECT_EQ(full->m_bOnTop, 0);

  // An unknown picture id leaves the picture as it was.
  auto* indicator = LoadOne<CObjButton>(
      R"(<o><statusindicator id="12" parent="2" inprogressimage="101" notstartedimage="999"/></o>)");
  ASSERT_TRUE(indicator);
  EXPECT_TRUE(indicator->IsStatusIndicator());
  EXPECT_EQ(indicator->m_pOverRes, Res(101));
  EXPECT_EQ(indicator->m_pClickedRes, nullptr);
}

TEST_F(ObjButtonTest, NotOnTopWithAccessibilityOptions) {
  MakeTitle();
  title_.m_pRoot->m_nPlateFlags |= PLATEFLAG_USE508;
  EXPECT_EQ(CObjButton(&title_).m_bOnTop, 0);
}

TEST_F(ObjButtonTest, StatusIndicatorAttributes) {
  struct Case {
    const char* element;
    const char* attributes;
    bool indicator;
    int32_t tracked;
  };
  const Case cases[] = {
      {"statusindicator", R"(statusindicator="false")", false, 0},
      {"statusindicator", R"(statusindicator="false" trackedobj="3")", true, 3},
      {"button", R"(trackedobj="3" statusindicator="false")", false, 3},
      {"button", R"(statusindicator="true")", true, 0},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string("<o><") + c.element + R"( id="10" parent="2" )" + c.attributes + "/></o>";
    auto* button = LoadOne<CObjButton>(xml.c_str());
    ASSERT_TRUE(button) << c.attributes;
    EXPECT_EQ(button->IsStatusIndicator(), c.indicator) << c.element << " " << c.attributes;
    EXPECT_EQ(button->m_nTrackedObjectId, c.tracked) << c.attributes;
  }
}

TEST_F(ObjButtonTest, ClickActions) {
  auto* button = LoadOne<CObjButton>(R"(<o><button id="10" parent="2">
      <actionitem actiontaken="goto"/><actionitem actiontaken="none"/><actionitem actiontaken="show"/>
    </button></o>)");
  ASSERT_TRUE(button);
  // Each action goes first: the last one read comes first.
  EXPECT_EQ(ActionKinds(button), (std::vector<int32_t>{ACTION_SHOW, ACTION_GOTO}));
  for (const CBaseObject* child : button->m_children) {
    EXPECT_EQ(child->m_pParent, button);
    EXPECT_EQ(static_cast<const CAction*>(child)->m_nTrigger, TRIGGER_MOUSECLICK);
  }
  EXPECT_EQ(button->m_children[0]->m_nId, 501);
  EXPECT_EQ(button->m_children[1]->m_nId, 500);
}

TEST_F(ObjButtonTest, HasClickAction) {
  const std::pair<const char*, bool> cases[] = {
      {R"(<o><button id="10" parent="2"/></o>)", true},
      {R"(<o><statusindicator id="10" parent="2"/></o>)", false},
      {R"(<o><statusindicator id="10" parent="2"><actionitem actiontaken="goto"/></statusindicator></o>)", true},
  };
  for (const auto& [xml, expected] : cases) {
    auto* button = LoadOne<CObjButton>(xml);
    ASSERT_TRUE(button) << xml;
    EXPECT_EQ(button->HasClickAction(), expected) << xml;
  }
}

TEST_F(ObjButtonTest, XmlCreatorData) {
  struct Case {
    const char* what;
    std::string text;
    bool kept;
    uint32_t sizeWord;
  };
  const Case cases[] = {
      {"fills the whole block", std::string(1376, '7'), true, 0x77777777},
      {"too long", std::string(1378, '7'), false, 0},
      {"odd length", "123", false, 0},
      {"a small size word becomes 688", "10000000AB", true, 688},
      {"a large size word stays", "00100000", true, 0x1000},
  };
  for (const Case& c : cases) {
    const std::string xml = R"(<o><button id="10" parent="2"><creatorData>)" + c.text + "</creatorData></button></o>";
    auto* button = LoadOne<CObjButton>(xml.c_str());
    ASSERT_TRUE(button) << c.what;
    EXPECT_EQ(button->m_nFlags & BUTTONFLAG_CREATORDATA, BUTTONFLAG_CREATORDATA) << c.what;
    if (!c.kept) {
      EXPECT_TRUE(button->m_creatorData.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(button->m_creatorData.size(), kButtonCreatorBlockSize) << c.what;
    EXPECT_EQ(BlockLengthWord(button->m_creatorData), c.sizeWord) << c.what;
  }
  auto* small = LoadOne<CObjButton>(
      R"(<o><button id="11" parent="2"><creatorbuttonwizdata>10000000AbcD</creatorbuttonwizdata></button></o>)");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->m_creatorData[4], 0xAB);
  EXPECT_EQ(small->m_creatorData[5], 0xCD);
  EXPECT_EQ(small->m_creatorData[6], 0);
}

TEST_F(ObjButtonTest, LegacyVersionOne) {
  Bytes record = ContentPart(10, 2, 1, 2, 3, 4);
  record.I32(1).U32(0xFFFF).I32(100).I32(101).U32(42).I32(1);
  auto* button = ReadRecord<CObjButton>(record, 1);
  EXPECT_EQ(button->m_bThreeFrame, 1);
  EXPECT_EQ(button->m_pOverRes, Res(100));
  EXPECT_EQ(button->m_pClickedRes, Res(101));
  EXPECT_EQ(button->m_nLegacyWord, 42u);
  EXPECT_EQ(button->m_bTransparent, 1);
  EXPECT_TRUE(ActionKinds(button).empty());
  EXPECT_TRUE(button->m_creatorData.empty());
  EXPECT_EQ(button->m_nTrackedObjectId, 0);
}

TEST_F(ObjButtonTest, LegacyCurrentVersion) {
  Bytes block;
  block.U32(12).U32(0x04030201).U32(0x08070605);
  Bytes record = ContentPart(10, 2, 1, 2, 3, 4);
  record.I32(0).Append(Item(ACTION_GOTO)).I32(100).I32(0).U32(9).I32(0).Append(block).I32(3);
  auto* button = ReadRecord<CObjButton>(record);
  EXPECT_EQ(ActionKinds(button), std::vector<int32_t>{ACTION_GOTO});
  EXPECT_EQ(button->m_pOverRes, Res(100));
  EXPECT_EQ(button->m_nLegacyWord, 9u);
  // A short block is filled up to its full size.
  ASSERT_EQ(button->m_creatorData.size(), kButtonCreatorBlockSize);
  EXPECT_EQ(BlockLengthWord(button->m_creatorData), kButtonCreatorBlockSize);
  EXPECT_EQ(button->m_creatorData[4], 0x01);
  EXPECT_EQ(button->m_creatorData[11], 0x08);
  EXPECT_EQ(button->m_creatorData[12], 0);
  EXPECT_EQ(button->m_nTrackedObjectId, 3);

  button->ResolveReferences(&title_);
  EXPECT_EQ(button->m_pTrackedObject, Page(3));
  button->DropReferences(RemovedObjectSet{Page(2)});
  EXPECT_EQ(button->m_pTrackedObject, Page(3));
  button->DropReferences(RemovedObjectSet{Page(3)});
  EXPECT_EQ(button->m_pTrackedObject, nullptr);
}

TEST_F(ObjButtonTest, LegacyShortRecords) {
  // Ends right after the click action: no child action.
  Bytes afterAction = ContentPart(10, 2, 1, 2, 3, 4);
  afterAction.I32(0).Append(Item(ACTION_GOTO));
  EXPECT_TRUE(ActionKinds(ReadRecord<CObjButton>(afterAction)).empty());

  // An action of kind none adds no child either.
  Bytes none = ContentPart(11, 2, 1, 2, 3, 4);
  none.I32(0).Append(Item(ACTION_NONE)).I32(100);
  EXPECT_TRUE(ActionKinds(ReadRecord<CObjButton>(none)).empty());

  // A block that claims more than the record holds is read up to its end.
  Bytes truncated = ContentPart(12, 2, 1, 2, 3, 4);
  truncated.I32(0).Append(Item(ACTION_NONE)).I32(0).I32(0).U32(0).I32(0).U32(100000).U32(0x11223344);
  auto* cut = ReadRecord<CObjButton>(truncated, 12, Bytes().U32(0xA5A5A5A5).U32(0xA5A5A5A5));
  ASSERT_EQ(cut->m_creatorData.size(), kButtonCreatorBlockSize);
  EXPECT_EQ(cut->m_creatorData[4], 0x44);
  EXPECT_EQ(cut->m_creatorData[8], 0);
  EXPECT_EQ(cut->m_nTrackedObjectId, 0);
}

TEST_F(ObjButtonTest, ResolvesUnknownTrackedObjectToNone) {
  auto* button = LoadOne<CObjButton>(R"(<o><statusindicator id="10" parent="2" trackedobj="77"/></o>)");
  ASSERT_TRUE(button);
  button->ResolveReferences(&title_);
  EXPECT_EQ(button->m_pTrackedObject, nullptr);
}

}  // namespace
