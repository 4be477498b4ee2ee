// Page changes that the page window checks before it builds a page: leaving
// a test that draws questions, unanswered questions of a strict test, the
// learner-name prompt; the background sound; zoom, scroll sizes and going
// to objects through the view that holds the page.
#include <gtest/gtest.h>

#include "RecordingView.h"
#include "actions/Action.h"
#include "actions/ActionItem.h"
#include "common/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/FlashSupport.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

std::string RuntimeFixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/runtime/" + name; }

class PageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterContentObjectMakers(), RegisterQuestionObjectMakers(), true);
    (void)registered;
    SetUserMessages(&messages);
    RegisterPageRuntimeServices();
    ResetFlashMissingReport();
    title.m_strTitleFolder = WString::FromUtf8(RuntimeFixture(""));
    ASSERT_TRUE(title.Load(WString::FromUtf8(RuntimeFixture("tests.xml"))));
    ASSERT_TRUE(view.CreateEx(0, u"", u"view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 400, 300}, nullptr, 0));
  }
  void TearDown() override {
    page.DestroyWindow();
    view.DestroyWindow();
    SetPageRuntimeServices(nullptr);
    SetUserMessages(nullptr);
  }
  CBaseObject* Object(int32_t id) { return title.m_pRoot->FindById(id); }
  CPlate* Page(int32_t id) { return dynamic_cast<CPlate*>(Object(id)); }
  void Show(int32_t id) {
    ASSERT_TRUE(page.CreatePageWindow(&view, Page(id)));
    host.RunUntilIdle();
  }
  void Go(int32_t id, bool skipChecks = false) {
    page.SetPage(Page(id), false, skipChecks);
    host.RunUntilIdle();
  }
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (auto& b : host.MessageBoxes()) texts.push_back(b.text.str());
    return texts;
  }

  host::HeadlessHost host;
  CHostUserMessages messages;
  CAppCommon app;
  CTitleData title;
  RecordingView view;
  CWndPage page;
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
  page.SetPage(Page(21), true, true);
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
  page.SetPage(Page(31), true, false);
  EXPECT_EQ(view.namePrompts, 2);
  EXPECT_EQ(page.GetObjectWindows().size(), 1u);
  app.m_strStudentName = u"Ada";
  Go(2);
  page.SetPage(Page(31), true, false);
  EXPECT_EQ(view.namePrompts, 2);
  EXPECT_EQ(page.GetObjectWindows().size(), 1u);
}

TEST_F(PageLoad, ABackgroundSoundWithoutAPlayerReportsFlashMissingOnce) {
  Show(2);
  EXPECT_EQ(page.GetSoundResource(), nullptr);
  Go(3);
  ASSERT_NE(page.GetSoundResource(), nullptr);
  EXPECT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(page.GetPage(), Page(3)) << "the page shows without sound";
  Go(2);
  EXPECT_EQ(page.GetSoundResource(), nullptr);
  Go(3);
  EXPECT_EQ(host.MessageBoxes().size(), 1u);
}

TEST_F(PageLoad, ZoomScrollSizesAndGoingToObjects) {
  // At 200 percent the page is twice as large and the view scrolls over it.
  view.zoom = 200;
  Show(2);
  EXPECT_EQ(page.GetPageWidth(), 600);
  EXPECT_EQ(page.GetPageHeight(), 400);
  EXPECT_EQ(view.scrollSize.cx, 600);
  EXPECT_EQ(view.scrollSize.cy, 400);
  page.SetPage(nullptr);
  EXPECT_EQ(view.scrollSize.cx, 400) << "no page: the client size";
  view.zoom = 100;

  // Going to an object on another page loads that page and scrolls the
  // object into view, never beyond the end of the page.
  page.SetPage(Page(2), true, true);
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

}  // namespace
