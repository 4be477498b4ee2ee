// Page changes that the page window checks before it builds a page: leaving
// a test that draws questions, unanswered questions of a strict test, the
// learner-name prompt; the background sound; zoom, scroll sizes and going
// to objects through the view that holds the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "PageTitleTest.h"
#include "RecordingView.h"
#include "media/Bmp.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/ActionItem.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Bitmap.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/FlashSupport.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

class PageLoad : public PageTitleTest {
 protected:
  void SetUp() override {
    ResetFlashMissingReport();
    LoadTitle("runtime/", "runtime/tests.xml");
  }
  void Go(int32_t id, bool skipChecks = false) {
    page.SetPage(Page(id), {.skipChecks = skipChecks});
    host.RunUntilIdle();
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (auto& b : host.MessageBoxes()) texts.push_back(b.text.str());
    return texts;
  }
};

TEST_F(PageLoad, LeavingATestThatDrawsQuestionsPostsOneSubmit) {
  Show(11);
  ASSERT_EQ(page.GetRegisteredQuestions().size(), 1u);
  view.records.clear();
  Go(2);
  // The page stays; the executor submits the test and navigates on.
  EXPECT_EQ(page.GetPage(), Page(11));
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_nKind, ACTION_SUBMITTEST);
  EXPECT_EQ(view.records[0]->elseItem, nullptr);
  EXPECT_EQ(view.records[0]->source, Object(10));
  // The next attempt is not stopped by this step again.
  Go(2);
  EXPECT_EQ(page.GetPage(), Page(2));
  EXPECT_EQ(view.records.size(), 1u);
  EXPECT_TRUE(page.GetRegisteredQuestions().empty());
}

TEST_F(PageLoad, AStrictTestKeepsItsPageUntilEveryQuestionIsAnswered) {
  Show(21);
  auto* question = dynamic_cast<CObjQuestion*>(Object(221));
  ASSERT_NE(question, nullptr);
  ASSERT_NE(question->m_pAnswerVar, nullptr);
  EXPECT_TRUE(question->m_pAnswerVar->GetValue().IsEmpty()) << "the answer is reset on load";
  Go(2);
  EXPECT_EQ(page.GetPage(), Page(21));
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"You must answer all of the questions to continue."});
  // Skipping the checks (a navigation of the runtime's own) goes on.
  Go(2, true);
  EXPECT_EQ(page.GetPage(), Page(2));
  // Answered, the learner may leave.
  page.SetPage(Page(21), {.force = true, .skipChecks = true});
  question->m_pAnswerVar->SetValue(u"yes");
  host.ClearMessageBoxes();
  Go(2);
  EXPECT_EQ(page.GetPage(), Page(2));
  EXPECT_TRUE(host.MessageBoxes().empty());
}

TEST_F(PageLoad, TheNamePromptGuardsATestThatSubmitsResults) {
  Show(2);
  view.records.clear();
  view.nameAnswer = false;
  Go(31);
  // Cancelled: no windows, and the test's cancel item is posted without
  // the checks of a page change.
  EXPECT_EQ(view.namePrompts, 1);
  EXPECT_TRUE(page.GetObjectWindows().empty());
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_nKind, ACTION_GOTO);
  EXPECT_EQ(view.records[0]->thenItem->m_nRunFlags, RUNFLAG_RUNTIME);
  EXPECT_EQ(view.records[0]->source, Object(30));
  // Answered with OK, the page loads; with a name known, nobody is asked.
  view.nameAnswer = true;
  page.SetPage(Page(31), {.force = true});
  EXPECT_EQ(view.namePrompts, 2);
  EXPECT_EQ(page.GetObjectWindows().size(), 1u);
  app.m_strStudentName = u"Ada";
  Go(2);
  page.SetPage(Page(31), {.force = true});
  EXPECT_EQ(view.namePrompts, 2);
  EXPECT_EQ(page.GetObjectWindows().size(), 1u);
}

TEST_F(PageLoad, ABackgroundSoundForTheFlashBasedPlayerHasOneWhileItsPageShows) {
  // The player of MP3 sounds is the program's own: no "Flash missing".
  Show(2);
  EXPECT_EQ(page.GetSoundResource(), nullptr);
  Go(3);
  ASSERT_NE(page.GetSoundResource(), nullptr);
  EXPECT_NE(page.GetSoundMovie(), nullptr);
  EXPECT_TRUE(host.MessageBoxes().empty());
  EXPECT_EQ(page.GetPage(), Page(3));
  Go(2);
  EXPECT_EQ(page.GetSoundResource(), nullptr);
  EXPECT_EQ(page.GetSoundMovie(), nullptr);
  Go(3);
  EXPECT_NE(page.GetSoundMovie(), nullptr);
  EXPECT_TRUE(host.MessageBoxes().empty());
}

TEST_F(PageLoad, ZoomScrollSizesAndGoingToObjects) {
  // At 200 percent the page is twice as large and the view scrolls over it.
  view.zoom = 200;
  Show(2);
  EXPECT_EQ(page.GetPageWidth(), 600);
  EXPECT_EQ(page.GetPageHeight(), 400);
  EXPECT_EQ(view.scrollSize.cx, 600);
  EXPECT_EQ(view.scrollSize.cy, 400);
  // A picture that sizes its object is scaled too (40 x 30 at 200 percent).
  CWndObject* image = page.FindWindowByObjectId(201);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetRectInParent().right - image->GetRectInParent().left, 80);
  EXPECT_EQ(image->GetRectInParent().bottom - image->GetRectInParent().top, 60);
  page.SetPage(nullptr);
  EXPECT_EQ(view.scrollSize.cx, 400) << "no page: the client size";
  view.zoom = 100;

  // Going to an object on another page loads that page and scrolls the
  // object into view, never beyond the end of the page.
  page.SetPage(Page(2), {.force = true, .skipChecks = true});
  page.GoToObject(Object(401), true, nullptr, false);
  EXPECT_EQ(page.GetPage(), Page(4));
  EXPECT_EQ(view.scrollSize.cy, 1000);
  EXPECT_EQ(view.scroll.x, 0);
  EXPECT_EQ(view.scroll.y, 700);
  // The same page again scrolls back to the top.
  page.SetPage(Page(4));
  EXPECT_EQ(view.scroll.y, 0);
  // A container stands for its first page; null and -1 do nothing.
  page.GoToObject(Object(1), false, nullptr, false);
  EXPECT_EQ(page.GetPage(), Page(2));
  page.GoToObject(nullptr, true, nullptr, false);
  page.GoToObject(reinterpret_cast<CBaseObject*>(intptr_t(-1)), true, nullptr, false);
  EXPECT_EQ(page.GetPage(), Page(2));
}

// The page left for a page with an entry transition stored its answers when
// the transition began: another page asked for meanwhile ends the transition
// and counts no second attempt.
TEST_F(PageLoad, AnotherPageDuringAnEntryTransitionStoresNoAnswerAgain) {
  Show(6);
  auto* question = dynamic_cast<CObjQuestion*>(Object(601));
  ASSERT_NE(question, nullptr);
  question->SetAnswer(u"no");
  const int before = question->m_nAttemptsMade;
  Go(7);
  ASSERT_NE(page.GetTransitionType(), 0);
  EXPECT_EQ(page.GetLoadState(), PageLoadState::Transition);
  EXPECT_EQ(question->m_nAttemptsMade, before + 1);
  Go(2);
  EXPECT_EQ(page.GetTransitionType(), 0);
  EXPECT_EQ(page.GetPage(), Page(2));
  EXPECT_EQ(page.GetLoadState(), PageLoadState::Shown);
  EXPECT_EQ(question->m_nAttemptsMade, before + 1);
}

TEST_F(PageLoad, ADroppedDragItemShowsOnItsZoneAndZonesAreOutlined) {
  auto* question = dynamic_cast<CObjQuestion*>(Object(501));
  ASSERT_NE(question, nullptr);
  question->SetAnswer(u"Star-Box");  // stored on an earlier visit
  Show(5);
  auto shot = host.Screenshot(view.GetSafeHwnd());
  // The 300 x 200 page sits at (50, 0) in the 400 x 300 view.
  auto at = [&](int x, int y) { return ColorFromPixel(shot->PixelAt(50 + x, 50 + y)); };
  // The zone (100, 20)-(160, 80) on the board at (20, 20): blue 2-pixel
  // outline; the grey board inside it; the red item centred on it.
  EXPECT_EQ(at(150, 40), RGB(0, 0, 255));
  EXPECT_EQ(at(150, 39), RGB(0, 0, 255));
  EXPECT_EQ(at(125, 50), RGB(64, 64, 64));
  EXPECT_EQ(at(150, 70), RGB(255, 0, 0));
  EXPECT_EQ(at(15, 155), RGB(255, 255, 255)) << "no longer at its authored place";
}

}  // namespace

// The page picture a page is built with equals the page composed again from
// its background and windows before anything else happens, on every page of
// titles with every kind of object (overlapping pictures and blocks, nested
// windows, questions, buttons, forms). Pages whose animations follow the
// clock are left out: their frames change between the two.
struct BuiltCase {
  const char* file;
  std::vector<int32_t> animated;
};

class BuiltPicture : public PageTitleTest, public ::testing::WithParamInterface<BuiltCase> {};

TEST_P(BuiltPicture, EqualsThePageComposedAgain) {
  const BuiltCase& c = GetParam();
  LoadTitle("runtime/", std::string("runtime/") + c.file);
  std::vector<CPlate*> pages;
  std::function<void(CBaseObject*)> collect = [&](CBaseObject* o) {
    if (auto* plate = dynamic_cast<CPlate*>(o);
        plate && o->GetType() == TAG_PAGE &&
        std::find(c.animated.begin(), c.animated.end(), o->GetId()) == c.animated.end())
      pages.push_back(plate);
    for (CBaseObject* child : o->GetChildren()) collect(child);
  };
  collect(title.m_pRoot);
  ASSERT_FALSE(pages.empty());
  ASSERT_TRUE(page.CreatePageWindow(&view, pages.front()));
  int compared = 0;
  for (CPlate* p : pages) {
    page.SetPage(p, {.force = true, .skipChecks = true});
    CBmp* picture = page.GetPageBitmap();
    if (page.GetPage() != p || !picture->m_pDC || picture->m_cx <= 0) {
      host.RunUntilIdle();
      continue;
    }
    const std::shared_ptr<Bitmap> target = picture->m_pDC->GetTarget();
    ASSERT_NE(target, nullptr);
    const auto pixels = [&] {
      std::vector<uint32_t> all;
      for (int y = 0; y < target->Height(); ++y)
        for (int x = 0; x < target->Width(); ++x) all.push_back(target->PixelAt(x, y));
      return all;
    };
    const std::vector<uint32_t> built = pixels();
    page.RedrawPage(nullptr);
    EXPECT_TRUE(built == pixels()) << "page " << p->GetId() << " of " << c.file;
    ++compared;
    host.RunUntilIdle();
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Titles, BuiltPicture,
                         ::testing::Values(BuiltCase{"layered.xml", {}}, BuiltCase{"every-kind.xml", {12}},
                                           BuiltCase{"page.xml", {16}}, BuiltCase{"tests.xml", {}},
                                           BuiltCase{"windows.xml", {}}, BuiltCase{"forms.xml", {}}));
