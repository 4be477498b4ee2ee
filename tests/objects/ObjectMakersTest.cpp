// The makers that the title loaders find by element name and record kind.
#include "model/ObjectMakers.h"

#include "ObjectsFixture.h"
#include "objects/ObjButton.h"
#include "objects/ObjGroup.h"
#include "objects/ObjText.h"

namespace {

// Looks up makers by XML element name, by legacy content kind and by legacy tag, and checks the
// objects they create. The fixture registers the makers before each test, without which the
// lookups would find nothing.
class ObjectMakersTest : public ObjectsTest {};

TEST_F(ObjectMakersTest, ElementsAndRecordKinds) {
  struct Case {
    const char* element;
    ObjectTypeTag tag;
    uint32_t kind;
  };
  // Content objects share one tag and differ by kind. A button and a status indicator share even
  // the kind, so the element's maker has to tell them apart. A group reports its tag as its kind.
  const Case cases[] = {
      {"text", TAG_CWOB, CONTENT_TEXT},         {"image", TAG_CWOB, CONTENT_IMAGE},
      {"button", TAG_CWOB, CONTENT_BUTTON},     {"statusindicator", TAG_CWOB, CONTENT_BUTTON},
      {"document", TAG_CWOB, CONTENT_DOCUMENT}, {"equation", TAG_CWOB, CONTENT_EQUATION},
      {"objgroup", TAG_OGRP, TAG_OGRP},
  };
  for (const Case& c : cases) {
    const XmlObjectMaker* maker = FindXmlObjectMaker(c.element);
    ASSERT_TRUE(maker && maker->create && maker->read) << c.element;
    std::unique_ptr<CBaseObject> object(maker->create(&title_));
    EXPECT_EQ(object->m_nType, c.tag) << c.element;
    EXPECT_EQ(object->GetKind(), c.kind) << c.element;
    if (c.tag == TAG_CWOB) {
      ObjectCreateFn legacy = FindLegacyContentMaker(c.kind);
      ASSERT_TRUE(legacy) << c.element;
      EXPECT_EQ(std::unique_ptr<CBaseObject>(legacy(&title_))->GetKind(), c.kind);
    }
  }
  // The status indicator is preset before it reads itself.
  std::unique_ptr<CBaseObject> indicator(FindXmlObjectMaker("statusindicator")->create(&title_));
  EXPECT_TRUE(static_cast<CObjButton*>(indicator.get())->IsStatusIndicator());
  std::unique_ptr<CBaseObject> group(FindLegacyTagMaker(TAG_OGRP)(&title_));
  EXPECT_TRUE(dynamic_cast<CObjGroup*>(group.get()));

  // A name or kind without a maker answers null, so callers must test the result before using it.
  EXPECT_EQ(FindXmlObjectMaker("note"), nullptr);
  EXPECT_EQ(FindLegacyContentMaker(CONTENT_IPIX), nullptr);
}

TEST_F(ObjectMakersTest, TextReadsWithItsOwnReader) {
  // The text maker's reader reads the text's own fields too.
  auto* text = LoadOne<CObjText>(R"(<o><text id="10" parent="2" outline="true"><rtf>words</rtf></text></o>)");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->m_bOutline, 1);
  // Compare answers 0 for equal strings.
  EXPECT_EQ(text->m_strText.Compare("words"), 0);
}

}  // namespace
