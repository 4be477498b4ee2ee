/*
 * Checks that an element name alone gives an object of the right class with its presets, and that
 * finding an object by id through the title agrees with a walk of the tree. The second test builds
 * a tree of plates by hand and changes it step by step, each step starting from the tree the one
 * before left.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actions/Test.h"
#include "model/LoaderHarness.h"
#include "model/ObjectFactory.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/CWObject.h"

namespace {

// What the element name alone decides, before the object reads itself.
TEST(ObjectFactory, ElementNamesMakeTheirClassesWithPresets) {
  // The kind is finer than the type tag: a survey is a TAG_TEST object of kind TAG_SURV, and a
  // text is a TAG_CWOB object of kind CONTENT_TEXT.
  struct Case {
    const char* element;
    ObjectTypeTag tag;
    uint32_t kind;  // GetKind
    uint32_t flags;
  };
  const Case cases[] = {
      {"title", TAG_TITL, TAG_TITL, 0},
      {"chapter", TAG_CHAP, TAG_CHAP, 0},
      {"section", TAG_SECT, TAG_SECT, 0},
      {"page", TAG_PAGE, TAG_PAGE, 0},
      {"frame", TAG_FRAM, TAG_FRAM, 0},
      {"assignableunit", TAG_ASSU, TAG_ASSU, 0},
      {"action", TAG_ACTN, TAG_ACTN, 0},
      {"test", TAG_TEST, TAG_TEST, 0},
      {"survey", TAG_TEST, TAG_SURV, 0},
      {"question", TAG_QUST, TAG_QUST, 0},
      {"testsection", TAG_TSEC, TAG_TSEC, 0},
      {"testresults", TAG_TRST, TAG_TRST, 0},
      {"trquestiongroup", TAG_TRQG, TAG_TRQG, 0},
      {"text", TAG_CWOB, CONTENT_TEXT, 0},
      {"image", TAG_CWOB, CONTENT_IMAGE, 0},
      {"button", TAG_CWOB, CONTENT_BUTTON, 0},
      {"statusindicator", TAG_CWOB, CONTENT_BUTTON, OBJFLAG_STATUSINDICATOR},
      {"objgroup", TAG_OGRP, TAG_OGRP, 0},
      {"objquestion", TAG_OQST, TAG_OQST, 0},
      {"surveyobjquestion", TAG_OQST, TAG_OQST, 0},
  };
  // Its constructor registers the object makers, so it must come before the first lookup.
  LoaderHarness harness;
  CTitleData title;
  title.m_bLoading = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const XmlObjectMaker* maker = FindObjectMaker(c.element);
    ASSERT_NE(maker, nullptr);
    std::unique_ptr<CBaseObject> object(maker->create(&title));
    EXPECT_EQ(object->GetType(), c.tag);
    EXPECT_EQ(object->GetKind(), c.kind);
    EXPECT_EQ(object->m_nFlags, c.flags);
    EXPECT_EQ(object->GetId(), 0);
    EXPECT_EQ(object->GetParent(), nullptr);
  }
  // Names match exactly, so "Page" finds nothing although "page" does.
  for (const char* element : {"note", "Page", "objectdata", ""})
    EXPECT_EQ(FindObjectMaker(element), nullptr) << element;
}

// The id index answers as a search of the tree after every kind of change:
// inserts, removals, re-parenting, id changes and deletion.
TEST(ObjectFactory, IdIndexStaysInStepWithTheTree) {
  CTitleData title;
  auto* root = new CPlate(&title, nullptr, TAG_TITL, WString(u"Title"));
  root->m_nId = 1;
  title.m_pRoot = root;
  CBaseObject* pages[4];
  const int32_t ids[4] = {2, 3, 3, 4};  // a repeated id
  for (int i = 0; i < 4; ++i) {
    pages[i] = new CPlate(&title, nullptr, TAG_PAGE, WString());
    pages[i]->m_nId = ids[i];
    (i == 3 ? pages[0] : root)->AppendChild(pages[i]);
  }
  // No object ever has id 5, so the two searches must also agree on null.
  auto agrees = [&](const char* step) {
    SCOPED_TRACE(step);
    for (int32_t id : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(title.FindObjectById(id), root->FindInSubtree(id)) << id;
  };
  agrees("built by hand");
  EXPECT_EQ(title.FindObjectById(3), pages[1]);

  auto* late = new CPlate(&title, nullptr, TAG_PAGE, WString());
  late->m_nId = 6;
  pages[1]->AppendChild(late);
  agrees("inserted");
  pages[2]->AppendChild(pages[0]);  // re-parented with its child
  agrees("re-parented");
  EXPECT_EQ(title.FindObjectById(4)->GetParent(), pages[0]);
  // The removed branch takes id 6 with it, and id 3 passes to pages[2], which is still in the
  // tree.
  root->RemoveChild(pages[1]);  // the first holder of id 3 leaves
  EXPECT_EQ(title.FindObjectById(6), nullptr);
  EXPECT_EQ(title.FindObjectById(3), pages[2]);
  agrees("removed");
  root->AppendChild(pages[1]);
  // An object in the tree changes its id through SetId; the direct writes to m_nId above happen
  // before the object is attached.
  late->SetId(7);
  agrees("id changed");
  EXPECT_EQ(title.FindObjectById(7), late);
  delete late;  // leaves its parent's children as the tree's owner would
  // Without this the walk in the next check would follow a pointer to the deleted object.
  pages[1]->m_children.clear();
  EXPECT_EQ(title.FindObjectById(7), nullptr);
  agrees("deleted");
  EXPECT_EQ(root->FindById(4), pages[3]);  // the root's search goes through the index
}

}  // namespace
