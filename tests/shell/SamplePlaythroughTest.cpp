// The bundled sample title played as a learner would, in the headless host:
// every step is a click on the screen, from the first page through the
// question of its test to its last page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "actions/Test.h"
#include "objects/QuestionObject.h"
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
#include "net/LoopbackServer.h"

namespace {

class SamplePlaythrough : public RunningTitle {
 protected:
  void SetUp() override { Start(VENDULE_SAMPLES, "sample.qzt", {"pictures"}); }
};

// The Next button lies at (664, 500) and is 96 by 32; the choices Red,
// Green and Violet are radio buttons at (80, 110), (80, 150) and (80, 190),
// True and False at (80, 110) and (80, 150), the blank's field at (80,
// 110); the form's entry field is at
// (200, 140), its drop-down at (200, 190) and Send at (200, 250); "Start
// again" at (40, 500) is 150 by 32.
TEST_F(SamplePlaythrough, LearnerAnswersTheTestFillsTheFormAndReachesTheLastPage) {
  ASSERT_NE(g_pMainView, nullptr);
  TempFolder serverFolder("VenduleSampleServer-");
  loopback::Server::Options options;
  options.port = 8765;  // the address the sample's form submits to
  loopback::Server server(serverFolder.GetPath(), options);
  ASSERT_TRUE(server.Start()) << "port 8765 is taken";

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

  // A wrong choice, then the right one, by their radio buttons.
  Click(100, 125);
  EXPECT_EQ(answer->GetValue(), u"Red");
  Click(100, 205);
  EXPECT_EQ(answer->GetValue(), u"Violet");

  // Next stores the answer: its feedback shows, then the true-or-false page.
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Right: violet has the shortest waves and bends the most."});
  EXPECT_EQ(PageName(), u"True or False");
  Click(100, 125);
  EXPECT_EQ(app_.g_TitleData.FindVariableByName(u"Sunset_Answer")->GetValue(), u"True");
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Right: the long red waves are what is left."});

  // The blank, filled in by typing.
  EXPECT_EQ(PageName(), u"Fill In");
  Click(200, 123);
  host_.TypeText(u"blue");
  host_.RunUntilIdle();
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Right: blue."});
  EXPECT_EQ(app_.g_TitleData.FindVariableByName(u"Sky_Answer")->GetValue(), u"blue");
  EXPECT_EQ(test->GetScore(), 100);

  // The form: a name typed into the entry field, the colour left as it is,
  // and Send submits both to the loopback address.
  EXPECT_EQ(PageName(), u"Your Favourite");
  Click(300, 153);
  host_.TypeText(u"Ada");
  host_.RunUntilIdle();
  Click(248, 266);
  EXPECT_EQ(app_.g_TitleData.FindVariableByName(u"Learner_Name")->GetValue(), u"Ada");
  EXPECT_EQ(app_.g_TitleData.FindVariableByName(u"Favourite_Colour")->GetValue(), u"Violet");
  ASSERT_EQ(server.Log().size(), 1u);
  EXPECT_EQ(server.Log()[0].path, "/feedback");
  EXPECT_NE(server.Log()[0].body.find("Ada"), std::string::npos) << server.Log()[0].body;
  EXPECT_NE(server.Log()[0].body.find("Violet"), std::string::npos) << server.Log()[0].body;
  BoxTexts();

  Click(700, 515);
  EXPECT_EQ(PageName(), u"Well Done");
  // The last page's button says "START AGAIN" in white capitals on blue
  // (the top bar of its S, 12 pixels in and 9 down), and does so.
  EXPECT_EQ(At(52, 509), RGB(255, 255, 255));
  EXPECT_EQ(At(53, 509), RGB(255, 255, 255));
  EXPECT_NE(At(50, 509), RGB(255, 255, 255));
  EXPECT_NE(At(52, 511), RGB(255, 255, 255));
  Click(100, 515);
  EXPECT_EQ(PageName(), u"Welcome");
}

// The contents list of the first page (at (40, 285), a row of 20 pixels
// for each chapter, page and test) leads to the page clicked.
TEST_F(SamplePlaythrough, TheContentsListLeadsToItsPages) {
  EXPECT_EQ(PageName(), u"Welcome");
  Click(100, 356);  // the fourth row
  EXPECT_EQ(PageName(), u"Why the Sky Is Blue");
}

// Coming back to the question shows the answer given, and another answer
// given then is judged when the page is left again.
TEST_F(SamplePlaythrough, AnswerSurvivesLeavingAndComingBack) {
  for (int i = 0; i < 3; ++i) Click(700, 515);
  ASSERT_EQ(PageName(), u"Question");
  CVariable* answer = app_.g_TitleData.FindVariableByName(u"Quick_Check_Answer");
  Click(100, 165);  // Green
  Click(700, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Not quite. Look again at the prism picture: which colour is at the "
                                             u"bottom of the fan?"});
  ASSERT_EQ(PageName(), u"True or False");
  auto* test = dynamic_cast<CTest*>(app_.g_TitleData.m_pRoot->FindById(40));

  // Back to the question (the page's own question answered first): Green
  // is still the answer, and its radio button is the one marked.
  Click(100, 165);  // False
  Click(88, 515);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Not quite: the blue has been scattered away on the long path through "
                                             u"the air."});
  ASSERT_EQ(PageName(), u"Question");
  EXPECT_EQ(answer->GetValue(), u"Green");
  auto* question = dynamic_cast<CObjQuestion*>(app_.g_TitleData.m_pRoot->FindById(42));
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->IsChoiceInAnswer(app_.g_TitleData.m_pRoot->FindById(45)));
  EXPECT_FALSE(question->IsChoiceInAnswer(app_.g_TitleData.m_pRoot->FindById(46)));
  Click(100, 205);
  Click(700, 515);
  EXPECT_EQ(PageName(), u"True or False");
  Click(700, 515);  // False is still the answer there
  EXPECT_EQ(PageName(), u"Fill In");
  Click(200, 123);
  host_.TypeText(u"grey");
  host_.RunUntilIdle();
  Click(700, 515);
  EXPECT_EQ(PageName(), u"Your Favourite");
  // One of three right.
  EXPECT_EQ(test->GetScore(), 33);
}

}  // namespace
