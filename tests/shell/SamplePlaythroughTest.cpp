// The bundled sample title played as a learner would, in the headless host:
// every step is a click, a drag or typing on the screen, from the first page
// through every question of its test, the submission of its results and the
// form to its last page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RunningTitle.h"
#include "actions/Test.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "net/LoopbackServer.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndFormList.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

class SamplePlaythrough : public RunningTitle {
 protected:
  // The sample's test and form submit to a fixed loopback port; the copy
  // played here submits to a server on a port that was free instead.
  void SetUp() override {
    server_ = std::make_unique<loopback::Server>(serverFolder_.GetPath(), loopback::Server::Options{});
    ASSERT_TRUE(server_->Start()) << "the loopback server did not start";
    Start(VENDULE_SAMPLES, "sample.qzt", {"pictures"}, [&](std::string& text) {
      int changed = 0;
      for (const std::string tag : {"<resultstring>", "<submitstring>"}) {
        const std::string fixed = tag + "http://127.0.0.1:8765/";
        for (size_t at = text.find(fixed); at != std::string::npos; at = text.find(fixed, at + 1), ++changed)
          text.replace(at, fixed.size(), tag + server_->Base() + "/");
      }
      return changed == 2;
    });
  }

  // The Next button lies at (664, 500) and is 96 by 32, Back at (40, 500).
  void Next() { Click(700, 515); }
  void Back() { Click(88, 515); }
  // A click into a field at a point of the page, then typing.
  void Type(int x, int y, std::u16string_view text) {
    Click(x, y);
    host_.TypeText(text);
    host_.RunUntilIdle();
  }
  // Drops the list of the drop-down of object `id` by a click on it and
  // clicks its entry `row` (from 0).
  void Pick(int32_t id, int row) {
    auto* list = dynamic_cast<CWndFormList*>(g_pMainView->GetActivePageWindow()->FindWindowByObjectId(id));
    ASSERT_NE(list, nullptr) << id;
    ui::ComboBox* drop = list->GetDrop();
    ASSERT_NE(drop, nullptr) << id;
    RECT field{};
    drop->GetWindowRect(&field);
    host_.Click(POINT{field.left + 20, (field.top + field.bottom) / 2});
    host_.RunUntilIdle();
    ASSERT_TRUE(drop->IsDropped()) << id;
    RECT r{};
    drop->DroppedList()->GetWindowRect(&r);
    const int height = drop->DroppedList()->GetItemHeight();
    host_.Click(POINT{r.left + 20, r.top + 1 + row * height + height / 2});
    host_.RunUntilIdle();
    EXPECT_FALSE(drop->IsDropped()) << id;
  }
  WString Value(const char16_t* name) {
    CVariable* v = app_.g_TitleData.FindVariableByName(name);
    return v ? v->GetValue() : WString(u"<none>");
  }
  std::vector<WString> Feedback(const char16_t* text) { return {WString(text)}; }

  TempFolder serverFolder_{"VenduleSampleServer-"};
  std::unique_ptr<loopback::Server> server_;
};

// The pages of the test, after its page of instructions, each with the
// question's answer given right and the feedback that says so. Choices by
// radio buttons and check boxes lie at x 80, rows of 40 from y 110; the
// description and colour texts of the matching question at (80, 130 + 60 n)
// and (520, 130 + 60 n); the ranking's drop-downs at (240, 128), (240, 178)
// and (240, 228); the large prism picture at (130, 100); the rainbow of the
// drag-and-drop question at (220, 100) and its two labels at (250, 380) and
// (460, 380), 90 by 24; the form's entry field at (200, 140), its drop-down
// at (200, 190) and Send at (200, 250); "Start again" at (40, 500) is 150 by
// 32.
TEST_F(SamplePlaythrough, LearnerAnswersTheTestFillsTheFormAndReachesTheLastPage) {
  ASSERT_NE(g_pMainView, nullptr);
  const loopback::Server& server = *server_;

  EXPECT_EQ(PageName(), u"Welcome");
  for (const char16_t* next : {u"A Beam Split in Seven", u"Why the Sky Is Blue", u"Before You Start", u"Question"}) {
    Next();
    EXPECT_EQ(PageName(), next);
  }
  CVariable* answer = app_.g_TitleData.FindVariableByName(u"Quick_Check_Answer");
  ASSERT_NE(answer, nullptr);
  auto* test = dynamic_cast<CTest*>(app_.g_TitleData.m_pRoot->FindById(40));
  ASSERT_NE(test, nullptr);

  // Unanswered, the test keeps the learner on its page.
  Next();
  EXPECT_EQ(PageName(), u"Question");
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"You must answer all of the questions to continue."});

  // A wrong choice, then the right one, by their radio buttons.
  Click(100, 125);
  EXPECT_EQ(answer->GetValue(), u"Red");
  Click(100, 205);
  EXPECT_EQ(answer->GetValue(), u"Violet");

  // Next stores the answer: its feedback shows, then the true-or-false page.
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: violet has the shortest waves and bends the most."));
  EXPECT_EQ(PageName(), u"True or False");
  Click(100, 125);
  EXPECT_EQ(Value(u"Sunset_Answer"), u"True");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: the long red waves are what is left."));

  // The blank, filled in by typing.
  EXPECT_EQ(PageName(), u"Fill In");
  Type(200, 123, u"blue");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: blue."));
  EXPECT_EQ(Value(u"Sky_Answer"), u"blue");

  // Several answers by check boxes: Pink ticked and ticked off again.
  ASSERT_EQ(PageName(), u"Several Answers");
  for (int row : {0, 1, 2, 4, 1}) Click(100, 125 + 40 * row);
  EXPECT_EQ(Value(u"Several_Answer"), u"Red,Green,Violet");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: red, green and violet are in every rainbow; pink and brown are not."));

  // A number typed.
  ASSERT_EQ(PageName(), u"How Many");
  Type(140, 133, u"7");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: seven, from red to violet."));
  EXPECT_EQ(Value(u"How_Many_Answer"), u"7");

  // Pairs joined by a click on a description and then on its colour (the
  // pair is made half a second later).
  ASSERT_EQ(PageName(), u"Match Up");
  const int colourRow[] = {1, 2, 0};  // Violet, Red, Blue
  for (int row = 0; row < 3; ++row) {
    Click(150, 145 + 60 * row);
    Click(560, 145 + 60 * colourRow[row]);
    host_.Advance(500);
  }
  EXPECT_EQ(Value(u"Match_Answer"), u"1-1,2-2,3-3");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: violet has the shortest waves, red the longest, and the air scatters blue "
                                 u"across the sky."));

  // Ranks picked from the drop-downs beside Green, Red and Blue.
  ASSERT_EQ(PageName(), u"In Order");
  Pick(186, 1);
  Pick(187, 0);
  Pick(188, 2);
  EXPECT_EQ(Value(u"Order_Answer"), u"Red,Green,Blue");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: red on the outside, then green, then blue towards the inside."));

  // A click on the glass, then on the bottom of the fan.
  ASSERT_EQ(PageName(), u"Find It");
  Click(387, 280);
  EXPECT_EQ(Value(u"Find_It_Answer"), u"The glass");
  Click(627, 343);
  EXPECT_EQ(Value(u"Find_It_Answer"), u"The violet end of the fan");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: violet bends the most and leaves at the bottom of the fan."));

  // The labels dragged onto the outlined bands at the top of the bow.
  ASSERT_EQ(PageName(), u"Drag and Drop");
  Drag(295, 392, 400, 115);
  Drag(505, 392, 400, 169);
  EXPECT_EQ(Value(u"Drag_Answer"), u"Red-Outside,Violet-Inside");
  Next();
  EXPECT_EQ(BoxTexts(), Feedback(u"Right: red runs along the outside of the bow and violet along the inside."));

  // The two pages that are not scored: no feedback.
  ASSERT_EQ(PageName(), u"Your Opinion");
  Click(100, 245);
  EXPECT_EQ(Value(u"Opinion_Answer"), u"Agree");
  Next();
  EXPECT_EQ(BoxTexts(), std::vector<WString>{});
  ASSERT_EQ(PageName(), u"In Your Own Words");
  Type(200, 103, u"Colours");
  Type(400, 300, u"Why the sea looks blue");
  EXPECT_EQ(Value(u"Best_Thing_Answer"), u"Colours");
  EXPECT_EQ(Value(u"Next_Topic_Answer"), u"Why the sea looks blue");

  // Submit sends the results, every answer with them, and the next page
  // shows the score.
  Click(712, 516);
  ASSERT_EQ(server.Log().size(), 1u);
  EXPECT_EQ(server.Log()[0].path, "/results");
  const std::string body = loopback::PercentDecode(server.Log()[0].body);
  for (const char* field :
       {"TestName=Quick Check&", "&Score=100&", "=Violet&", "=True&", "=blue&", "=Red,Green,Violet&", "=7&",
        "=1-1,2-2,3-3&", "=Red,Green,Blue&", "=The violet end of the fan&", "=Red-Outside,Violet-Inside&", "=Agree&",
        "=Colours&", "=Why the sea looks blue&", "NumQuestions=12"})
    EXPECT_NE(body.find(field), std::string::npos) << field << " in " << body;
  BoxTexts();
  EXPECT_EQ(test->GetScore(), 100);
  EXPECT_EQ(Value(u"Quick_Check_Score"), u"100");
  ASSERT_EQ(PageName(), u"Your Score");
  auto* scoreText = dynamic_cast<CWndText*>(g_pMainView->GetActivePageWindow()->FindWindowByObjectId(282));
  ASSERT_NE(scoreText, nullptr);
  EXPECT_EQ(scoreText->GetWideCopy(),
            u"You scored 100 out of 100 in the Quick Check. The two opinion pages were not scored.");

  // The form: a name typed into the entry field, the colour left as it is,
  // and Send submits both to the loopback address.
  Next();
  EXPECT_EQ(PageName(), u"Your Favourite");
  Type(300, 153, u"Ada");
  Click(248, 266);
  EXPECT_EQ(Value(u"Learner_Name"), u"Ada");
  EXPECT_EQ(Value(u"Favourite_Colour"), u"Violet");
  ASSERT_EQ(server.Log().size(), 2u);
  EXPECT_EQ(server.Log()[1].path, "/feedback");
  EXPECT_NE(server.Log()[1].body.find("Ada"), std::string::npos) << server.Log()[1].body;
  EXPECT_NE(server.Log()[1].body.find("Violet"), std::string::npos) << server.Log()[1].body;
  BoxTexts();

  Next();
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
  for (int i = 0; i < 4; ++i) Next();
  ASSERT_EQ(PageName(), u"Question");
  CVariable* answer = app_.g_TitleData.FindVariableByName(u"Quick_Check_Answer");
  Click(100, 165);  // Green
  Next();
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Not quite. Look again at the prism picture: which colour is at the "
                                             u"bottom of the fan?"});
  ASSERT_EQ(PageName(), u"True or False");
  auto* test = dynamic_cast<CTest*>(app_.g_TitleData.m_pRoot->FindById(40));

  // Back to the question (the page's own question answered first): Green
  // is still the answer, and its radio button is the one marked.
  Click(100, 165);  // False
  Back();
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"Not quite: the blue has been scattered away on the long path through "
                                             u"the air."});
  ASSERT_EQ(PageName(), u"Question");
  EXPECT_EQ(answer->GetValue(), u"Green");
  auto* question = dynamic_cast<CObjQuestion*>(app_.g_TitleData.m_pRoot->FindById(42));
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->IsChoiceInAnswer(app_.g_TitleData.m_pRoot->FindById(45)));
  EXPECT_FALSE(question->IsChoiceInAnswer(app_.g_TitleData.m_pRoot->FindById(46)));
  Click(100, 205);
  Next();
  EXPECT_EQ(PageName(), u"True or False");
  Next();  // False is still the answer there
  EXPECT_EQ(PageName(), u"Fill In");
  Click(200, 123);
  host_.TypeText(u"grey");
  host_.RunUntilIdle();
  Next();
  EXPECT_EQ(PageName(), u"Several Answers");
  // One of the nine scored questions right.
  EXPECT_EQ(test->GetScore(), 11);
}

}  // namespace
