// Removing resources from a loaded title that holds every object kind: no
// object keeps a pointer to a removed resource, and every page still builds
// and draws (under ASan a pointer left behind is a read of freed memory).
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "PageTitleTest.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "objects/FlashParam.h"
#include "objects/ObjAnimImage.h"
#include "objects/ObjButton.h"
#include "objects/ObjEquation.h"
#include "objects/ObjMedia.h"
#include "objects/ObjOther.h"
#include "objects/ObjTOC.h"

namespace {

class ResourceRemoval : public PageTitleTest {
 protected:
  void SetUp() override { LoadTitle("runtime/", "runtime/every-kind.xml"); }

  void ForEach(const std::function<void(CBaseObject*)>& visit, CBaseObject* o = nullptr) {
    if (!o) o = title.m_pRoot;
    visit(o);
    for (CBaseObject* c : o->GetChildren()) ForEach(visit, c);
  }

  // Shows every page of the title in turn and draws it.
  void DrawEveryPage() {
    for (CBaseObject* p : title.m_pageList) {
      if (p->GetType() != TAG_PAGE) continue;
      if (!page.GetSafeHwnd()) {
        ASSERT_TRUE(page.CreatePageWindow(&view, static_cast<CPlate*>(p)));
      } else {
        page.SetPage(static_cast<CPlate*>(p), {.skipChecks = true});
      }
      host.RunUntilIdle();
      EXPECT_EQ(page.GetPage(), p);
      EXPECT_TRUE(host.Screenshot(view.GetSafeHwnd()));
    }
  }
};

TEST_F(ResourceRemoval, EveryResourceGoesAndEveryPageStillDraws) {
  // Every object of the fixture loaded, one of every content kind.
  EXPECT_TRUE(host.MessageBoxes().empty());
  std::set<uint32_t> kinds;
  ForEach([&](CBaseObject* o) {
    if (auto* content = dynamic_cast<CCWObject*>(o)) kinds.insert(uint32_t(content->m_nContentKind));
  });
  for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 12u, 13u, 14u, 15u})
    EXPECT_TRUE(kinds.count(kind)) << "content kind " << kind;
  ASSERT_EQ(title.m_resources.size(), 6u);
  auto* anim = dynamic_cast<CObjAnimImage*>(Object(103));
  auto* audio = dynamic_cast<CObjAudio*>(Object(104));
  ASSERT_TRUE(anim && audio);
  ASSERT_TRUE(audio->m_pImage);
  ASSERT_TRUE(anim->m_params.at(0)->HasResource());
  DrawEveryPage();

  RemovedObjectSet all(title.m_resources.begin(), title.m_resources.end());
  title.RemoveResources(all);
  EXPECT_TRUE(title.m_resources.empty());

  // The references that only some kinds have: each is cleared.
  EXPECT_EQ(audio->m_pImage, nullptr);
  EXPECT_EQ(audio->m_pSkin, nullptr);
  EXPECT_EQ(audio->m_pCaption, nullptr);
  // A Flash parameter whose value was a resource is left empty; the plain
  // one keeps its value.
  EXPECT_FALSE(anim->m_params.at(0)->HasResource());
  EXPECT_TRUE(anim->m_params.at(0)->GetValue().IsEmpty());
  EXPECT_EQ(anim->m_params.at(1)->GetValue().ToUtf8(), "7");
  EXPECT_TRUE(anim->m_supportFiles.empty());
  EXPECT_TRUE(dynamic_cast<CObjOther*>(Object(110))->m_supportFiles.empty());
  auto* button = dynamic_cast<CObjButton*>(Object(106));
  EXPECT_EQ(button->m_pOverRes, nullptr);
  EXPECT_EQ(button->m_pClickedRes, nullptr);
  EXPECT_EQ(dynamic_cast<CObjEquation*>(Object(109))->m_pEquationRes, nullptr);
  EXPECT_EQ(dynamic_cast<CObjTOC*>(Object(201))->m_pInProgressImage, nullptr);
  CPlate* root = title.m_pRoot;
  EXPECT_EQ(root->m_pRadioOnCustom, nullptr);
  EXPECT_EQ(root->m_pCheckOffCustom, nullptr);
  EXPECT_EQ(root->m_bCustomRadio, 0);
  EXPECT_EQ(root->m_bCustomCheckBox, 0);
  EXPECT_EQ(Page(12)->m_pBgImage, nullptr);
  EXPECT_EQ(Page(12)->m_pBgSound, nullptr);
  ForEach([&](CBaseObject* o) {
    if (auto* content = dynamic_cast<CCWObject*>(o)) {
      EXPECT_EQ(content->m_pRes, nullptr) << o->m_nId;
    }
  });

  DrawEveryPage();
}

}  // namespace
