// The bundled sample title played as a learner would, in the headless host:
// every step is a click on the screen, from the first page through the
// question of its test to its last page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "actions/Test.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "RunningTitle.h"

namespace {

class SamplePlaythrough : public RunningTitle {
 protected:
  void SetUp() override { Start(VENDULE_SAMPLES, "sample.qzt", {"pictures"}); }
};

// The Next button lies at (664, 500) and is 96 by 32; the choices Red,
// Green and Violet are text blocks at (80, 110), (80, 150) and (80, 190).
TEST_F(SamplePlaythrough, LearnerAnswersTheQuestionAndReachesTheLastPage) {
  ASSERT_NE(g_pMainView, nullptr);
  EXPECT_EQ(PageName(), u"Welcome");
  for (const char16_t* next : {u"A Beam Split in Seven", u"Why the Sky Is Blue", u"Question"}) {
    Click(700, 515);
    EXPECT_EQ(PageName(), next);
  }
  CVariable* answer = app_.g_TitleData.FindVariableByName(u"Quick_Check_Answer");
  ASSERT_NE(answer, nullptr);
  auto* test = dynamic_cast<CTest*>(app_.g_TitleData.m_pRoot->FindById(40));
  ASSERT_NE(test, nullptr);

  // Unanswered, the test keeps the learner on its page.
  Click(700, 515);
  EXPECT_EQ(PageName(), u"Question");
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"You must answer all of the questions to continue."});

  // A wrong choice, then the right one: the mark follows the choice.
  const COLORREF background = At(60, 125);
  Click(100, 125);
  EXPECT_EQ(answer->GetValue(), u"Red");
  EXPECT_NE(At(77, 125), background);
  Click(100, 205);
  EXPECT_EQ(answer->GetValue(), u"Violet");
  EXPECT_EQ(At(77, 125), background);
  EXPECT_NE(At(77, 205), background);
  EXPECT_EQ(test->GetScore(), 100);

  // Next stores the answer: its feedback shows, then the last page.
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Right: violet has the shortest waves and bends the most."});
  EXPECT_EQ(PageName(), u"Well Done");
  EXPECT_EQ(answer->GetValue(), u"Violet");
  EXPECT_EQ(test->GetScore(), 100);
}

// Coming back to the question shows the answer given, and another answer
// given then is judged when the page is left again.
TEST_F(SamplePlaythrough, AnswerSurvivesLeavingAndComingBack) {
  for (int i = 0; i < 3; ++i) Click(700, 515);
  ASSERT_EQ(PageName(), u"Question");
  const COLORREF background = At(60, 125);
  Click(100, 165);  // Green
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Not quite. Look again at the prism picture: which colour is at the "
                                             u"bottom of the fan?"});
  ASSERT_EQ(PageName(), u"Well Done");
  auto* test = dynamic_cast<CTest*>(app_.g_TitleData.m_pRoot->FindById(40));
  EXPECT_EQ(test->GetScore(), 0);

  // Start again, through to the question: Green is still marked.
  Click(88, 515);
  ASSERT_EQ(PageName(), u"Welcome");
  for (int i = 0; i < 3; ++i) Click(700, 515);
  ASSERT_EQ(PageName(), u"Question");
  EXPECT_NE(At(77, 165), background);
  EXPECT_EQ(At(77, 205), background);
  Click(100, 205);
  Click(700, 515);
  EXPECT_EQ(PageName(), u"Well Done");
  EXPECT_EQ(test->GetScore(), 100);
}

}  // namespace
