// Group objects: reading from both formats.
#include "objects/GroupObject.h"

#include "ObjectsFixture.h"
#include "objects/ObjGroup.h"

namespace {

class GroupObjectTest : public ObjectsTest {};

TEST_F(GroupObjectTest, XmlFlags) {
  const char* xml = R"(<o>
    <objgroup id="10" parent="2"/>
    <objgroup id="11" parent="2" header="true" footer="false" visible="false" ontop="true" readlast="1"/>
    <objgroup id="12" parent="2" footer="1"/>
    <objgroup id="13" parent="2" header="false" footer="false"/>
  </o>)";
  std::vector<CBaseObject*> objects = Load(xml);
  ASSERT_EQ(objects.size(), 4u);
  // Each entry pairs with the objgroup at the same index. A header or footer bit is set for "true"
  // (id 11) and for "1" (id 12), while "false" leaves the word at 0 just as a missing attribute
  // does.
  const uint32_t expected[] = {0, GROUPFLAG_HEADER, GROUPFLAG_FOOTER, 0};
  for (size_t i = 0; i < objects.size(); ++i) {
    auto* group = dynamic_cast<CObjGroup*>(objects[i]);
    ASSERT_TRUE(group) << i;
    EXPECT_EQ(group->m_nType, TAG_OGRP);
    EXPECT_EQ(group->GetKind(), TAG_OGRP);
    EXPECT_EQ(group->m_nGroupFlags, expected[i]) << i;
  }
  auto* plain = static_cast<CObjGroup*>(objects[0]);
  // The first group gives none of these attributes, so a group is visible by default. The next
  // check expects all three values reversed, which shows that they are really read.
  EXPECT_EQ((std::vector<int32_t>{plain->m_bVisible, plain->m_bOnTop, plain->m_bReadLast}),
            (std::vector<int32_t>{1, 0, 0}));
  auto* set = static_cast<CObjGroup*>(objects[1]);
  EXPECT_EQ((std::vector<int32_t>{set->m_bVisible, set->m_bOnTop, set->m_bReadLast}), (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(GroupObjectTest, LegacyRecords) {
  // Only its first word: defaults.
  auto* empty = ReadRecord<CObjGroup>(Bytes().U32(0));
  EXPECT_EQ(empty->m_nGroupFlags, 0u);
  EXPECT_EQ(empty->m_bVisible, 1);
  EXPECT_EQ(empty->m_transition.GetType(true), TRANS_NONE);

  // Group part (base part, transition), then the group flags.
  Bytes group = BasePart(20, 2);
  // The first word comes back from GetTransitionType(true) and the third, 2, from
  // GetTransitionSpeed(true).
  group.I32(TRANS_FADE).I32(1).I32(2).I32(TRANS_NONE).I32(0).I32(7);
  Bytes record;
  // The flags word follows the framed group part instead of sitting inside it, so the last case
  // can leave it out without changing that part.
  record.Append(group.Framed()).U32(GROUPFLAG_FOOTER);
  auto* full = ReadRecord<CObjGroup>(record);
  EXPECT_EQ(full->m_nId, 20);
  EXPECT_EQ(full->m_pParent, Page(2));
  EXPECT_EQ(full->GetTransitionType(true), TRANS_FADE);
  EXPECT_EQ(full->GetTransitionSpeed(true), 2);
  EXPECT_EQ(full->m_nGroupFlags, GROUPFLAG_FOOTER);

  // Without the flags word the group keeps its defaults there.
  Bytes shorter;
  shorter.Append(group.Framed());
  EXPECT_EQ(ReadRecord<CObjGroup>(shorter)->m_nGroupFlags, 0u);
}

}  // namespace
