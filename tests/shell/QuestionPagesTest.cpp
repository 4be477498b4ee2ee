// Questions answered with the mouse on the page, in the viewer started on a
// fixture title in the headless host: every answer is given by injected
// clicks and drags, feedback shows as the learner would see it, and answers
// survive leaving the page and coming back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "RunningTitle.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

constexpr COLORREF kPageWhite = RGB(255, 255, 255);

class QuestionPages : public RunningTitle {
 protected:
  void SetUp() override { Start(std::string(VENDULE_FIXTURES) + "/shell", "questions.qzt"); }

  void Next() { Click(340, 265); }
  void Back() {
    host_.PressKey(VK_LEFT);
    host_.RunUntilIdle();
  }
  void GoTo(int32_t id) {
    g_pMainView->GoToPage(dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(id)), {.pushHistory = true});
    host_.RunUntilIdle();
  }
  WString Value(const char16_t* name) {
    CVariable* v = app_.g_TitleData.FindVariableByName(name);
    return v ? v->GetValue() : WString(u"<none>");
  }
  bool Bluish(int x, int y) {
    const COLORREF c = At(x, y);
    return GetBValue(c) > 128 && GetRValue(c) < 128;
  }
  RECT WindowOf(int32_t id) {
    CWndObject* w = g_pMainView->GetActivePageWindow()->FindWindowByObjectId(id);
    return w ? w->GetRectInParent() : RECT{-1, -1, -1, -1};
  }
};

using Texts = std::vector<WString>;

TEST_F(QuestionPages, TrueFalseIsAnsweredByClickingAChoice) {
  ASSERT_EQ(PageName(), u"TrueFalse");
  Click(60, 105);  // False
  EXPECT_EQ(Value(u"TF_Answer"), u"False");
  EXPECT_NE(At(17, 105), kPageWhite);
  EXPECT_EQ(At(17, 55), kPageWhite);
  Next();
  EXPECT_EQ(BoxTexts(), Texts{u"No, it is true."});
  EXPECT_EQ(PageName(), u"Matching");
  Back();
  ASSERT_EQ(PageName(), u"TrueFalse");
  EXPECT_EQ(Value(u"TF_Answer"), u"False");
  EXPECT_NE(At(17, 105), kPageWhite);
  Click(60, 55);  // True
  EXPECT_EQ(Value(u"TF_Answer"), u"True");
  Next();
  EXPECT_EQ(BoxTexts(), Texts{u"Yes, true."});
}

// Cat (20, 40) and Dog (20, 120) on the left, Bark (250, 40) and Meow
// (250, 120) on the right; the right pairs cross. Pair 1 is Cat-Meow, pair
// 2 Dog-Bark; the answer names pairs by their numbers.
TEST_F(QuestionPages, MatchingPairsAreJoinedByDraggingOrClickingAndKept) {
  GoTo(200);
  ASSERT_EQ(PageName(), u"Matching");
  Drag(50, 55, 280, 135);  // Cat to Meow
  host_.Advance(500);
  EXPECT_EQ(Value(u"Match_Answer"), u"1-1");
  EXPECT_TRUE(Bluish(138, 75));
  // Dog to Meow takes Meow from Cat; then Dog to Bark and Cat to Meow.
  Click(50, 135);
  Click(280, 135);
  host_.Advance(500);
  EXPECT_EQ(Value(u"Match_Answer"), u"2-1");
  EXPECT_FALSE(Bluish(138, 75));
  Click(280, 55);
  Click(50, 135);
  host_.Advance(500);
  Click(50, 55);
  Click(280, 135);
  host_.Advance(500);
  EXPECT_EQ(Value(u"Match_Answer"), u"1-1,2-2");
  EXPECT_TRUE(Bluish(138, 75));
  EXPECT_TRUE(Bluish(138, 115));
  Next();
  EXPECT_EQ(BoxTexts(), Texts{u"Well matched."});
  Back();
  ASSERT_EQ(PageName(), u"Matching");
  EXPECT_TRUE(Bluish(138, 75));
  EXPECT_TRUE(Bluish(138, 115));
  // Clicking a chosen item twice (not a double click) undoes its pair.
  Click(50, 55);
  host_.Advance(1000);
  Click(50, 55);
  host_.Advance(500);
  EXPECT_EQ(Value(u"Match_Answer"), u"2-2");
  EXPECT_FALSE(Bluish(138, 75));
}

// A pair clicked just before the page is left waits for nothing once the
// page is gone: on the page shown again the next pair is joined.
TEST_F(QuestionPages, APairClickedAsThePageIsLeftLeavesNothingWaiting) {
  GoTo(200);
  ASSERT_EQ(PageName(), u"Matching");
  Click(50, 55);
  Click(280, 135);  // Cat to Meow: joined 500 ms later
  Back();
  ASSERT_EQ(PageName(), u"TrueFalse");
  GoTo(200);
  ASSERT_EQ(PageName(), u"Matching");
  EXPECT_EQ(Value(u"Match_Answer"), u"");
  Click(50, 55);
  Click(280, 135);
  host_.Advance(500);
  EXPECT_EQ(Value(u"Match_Answer"), u"1-1");
  EXPECT_TRUE(Bluish(138, 75));
}

// Zones Hot (150..250, 20..90) and Cold (250..350, 20..90); the items Sun
// (20, 200) and Ice (100, 200) are 60 by 30.
TEST_F(QuestionPages, DragItemsLandOnZonesOneItemAZone) {
  GoTo(300);
  ASSERT_EQ(PageName(), u"DragDrop");
  Drag(130, 215, 200, 55);  // Ice onto Hot
  EXPECT_EQ(WindowOf(313).left, 170);
  EXPECT_EQ(WindowOf(313).top, 40);
  // Sun onto Hot: Ice goes back to its place.
  Drag(50, 215, 190, 60);
  EXPECT_EQ(WindowOf(312).left, 170);
  EXPECT_EQ(WindowOf(313).left, 100);
  EXPECT_EQ(WindowOf(313).top, 200);
  EXPECT_EQ(Value(u"Drag_Answer"), u"Sun-Hot,Ice-");
  // Dropped outside every zone, and outside the window: back home.
  Drag(130, 215, 60, 120);
  EXPECT_EQ(WindowOf(313).left, 100);
  Drag(130, 215, 395, 295);
  host_.MouseMove(Screen(500, 500));
  host_.RunUntilIdle();
  EXPECT_EQ(WindowOf(313).left, 100);
  EXPECT_EQ(WindowOf(313).top, 200);
  Drag(130, 215, 300, 50);  // Ice onto Cold
  EXPECT_EQ(Value(u"Drag_Answer"), u"Sun-Hot,Ice-Cold");
  EXPECT_EQ(WindowOf(313).left, 270);
  Next();
  EXPECT_EQ(BoxTexts(), Texts{u"All in place."});
  Back();
  ASSERT_EQ(PageName(), u"DragDrop");
  EXPECT_EQ(WindowOf(312).left, 170);
  EXPECT_EQ(WindowOf(313).left, 270);
}

TEST_F(QuestionPages, AttemptLimitStopsAFurtherAttempt) {
  GoTo(400);
  ASSERT_EQ(PageName(), u"Attempts");
  Click(60, 55);
  EXPECT_EQ(BoxTexts(), Texts{u"Wrong."});
  Click(60, 105);
  EXPECT_EQ(BoxTexts(), Texts{u"No attempts left."});
  Click(60, 155);
  EXPECT_EQ(Value(u"Tries_Answer"), u"Two");
  EXPECT_TRUE(BoxTexts().empty());
  Next();
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(PageName(), u"Shuffle");
  Back();
  Click(60, 155);
  EXPECT_EQ(Value(u"Tries_Answer"), u"Two");
}

TEST_F(QuestionPages, ShufflingFollowsTheSeed) {
  const auto tops = [&]() {
    std::vector<int> out;
    for (int32_t id = 511; id <= 516; ++id) out.push_back(WindowOf(id).top);
    return out;
  };
  CWndPage::ShuffleRandom().Seed(7);
  GoTo(500);
  const std::vector<int> first = tops();
  std::vector<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{10, 50, 90, 130, 170, 210}));
  GoTo(600);
  CWndPage::ShuffleRandom().Seed(7);
  GoTo(500);
  EXPECT_EQ(tops(), first);
  GoTo(600);
  CWndPage::ShuffleRandom().Seed(8);
  GoTo(500);
  EXPECT_NE(tops(), first);
  // A choice clicked where it now lies is the one chosen.
  const RECT east = WindowOf(512);
  Click(east.left + 20, east.top + 15);
  EXPECT_EQ(Value(u"Shuffle_Answer"), u"East");
}

}  // namespace
