// Objects that come, go and move over time, in the viewer started on a
// fixture title in the headless host: transitions and animations step on
// the virtual clock, one step per 10 ms, and the pixels follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "RunningTitle.h"
#include "model/Plate.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

constexpr COLORREF kMotionWhite = RGB(255, 255, 255);
constexpr COLORREF kMotionRed = RGB(255, 0, 0);
constexpr COLORREF kMotionBlue = RGB(0, 0, 255);

class ObjectMotion : public RunningTitle {
 protected:
  void SetUp() override { Start(std::string(VENDULE_FIXTURES) + "/shell", "motion.qzt"); }
};

using Texts = std::vector<WString>;

// The red box (100, 100, 100 x 50) flies in from the left in 20 steps,
// moves to x 200 in 10 and flies out to the right in 20.
TEST_F(ObjectMotion, BoxFliesInMovesAndFliesOutStepByStep) {
  EXPECT_EQ(At(150, 125), kMotionWhite);
  host_.Advance(100);  // 10 of 20 steps: its left edge at -10
  EXPECT_EQ(At(50, 125), kMotionRed);
  EXPECT_EQ(At(150, 125), kMotionWhite);
  EXPECT_TRUE(BoxTexts().empty()) << "the show actions wait for the last step";
  host_.Advance(100);
  EXPECT_EQ(At(110, 125), kMotionRed);
  EXPECT_EQ(At(195, 125), kMotionRed);
  EXPECT_EQ(At(50, 125), kMotionWhite);
  EXPECT_EQ(BoxTexts(), Texts{u"Arrived"});

  Click(340, 265);  // Move to x 200
  host_.Advance(50);
  EXPECT_EQ(At(120, 125), kMotionWhite);
  EXPECT_EQ(At(240, 125), kMotionRed);
  host_.Advance(60);
  EXPECT_EQ(At(190, 125), kMotionWhite);
  EXPECT_EQ(At(290, 125), kMotionRed);

  Click(240, 265);  // Hide: out to the right
  host_.Advance(100);
  EXPECT_EQ(At(250, 125), kMotionWhite);
  EXPECT_EQ(At(350, 125), kMotionRed);
  host_.Advance(110);
  EXPECT_EQ(At(350, 125), kMotionWhite);
  CWndObject* box = g_pMainView->GetActivePageWindow()->FindWindowByObjectId(110);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsWindowVisible());
}

// Leaving the page runs the red box's out transition first (20 steps to
// the right); the next page follows when it has ended.
TEST_F(ObjectMotion, OutTransitionsRunBeforeThePageChanges) {
  host_.Advance(210);
  ASSERT_EQ(At(150, 125), kMotionRed);
  Click(60, 265);  // Next
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Fly");
  host_.Advance(100);  // half way: x 260
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Fly");
  EXPECT_EQ(At(150, 125), kMotionWhite);
  EXPECT_EQ(At(300, 125), kMotionRed);
  // Another page asked for meanwhile only changes where the change goes.
  g_pMainView->GoToPage(dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(100)), 0, 0, 0);
  host_.RunUntilIdle();
  g_pMainView->GoToPage(dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(200)), 0, 0, 0);
  host_.RunUntilIdle();
  host_.Advance(120);
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Reveal");
}

// The blue box is wiped in from the left in 50 steps.
TEST_F(ObjectMotion, RevealUncoversTheBoxStepByStep) {
  Click(60, 265);
  host_.Advance(210);  // the red box leaves first
  ASSERT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"Reveal");
  host_.Advance(250);  // 25 of 50 steps: the left half
  EXPECT_EQ(At(110, 125), kMotionBlue);
  EXPECT_EQ(At(190, 125), kMotionWhite);
  host_.Advance(300);
  EXPECT_EQ(At(110, 125), kMotionBlue);
  EXPECT_EQ(At(190, 125), kMotionBlue);
}

}  // namespace
