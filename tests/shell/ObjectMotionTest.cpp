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
#include "runtime/WndText.h"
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
  g_pMainView->GoToPage(dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(100)), PageChange{});
  host_.RunUntilIdle();
  g_pMainView->GoToPage(dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(200)), PageChange{});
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

// A block of black words without a frame floats in and out over a white
// page (200 steps each). Its words come and go with the block's opacity:
// never a pure black word over a half-faded block, from the first moment of
// the show to the end of the hide.
class FadingWords : public RunningTitle {
 protected:
  void SetUp() override { Start(std::string(VENDULE_FIXTURES) + "/richtext", "fading.xml"); }
  struct Ink {
    int black = 0;  // words at full strength
    int grey = 0;   // words blended with the page
  };
  Ink PageInk() {
    auto shot = host_.Screenshot(g_pMainView->GetActivePageWindow()->GetSafeHwnd());
    Ink ink;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        const COLORREF c = ColorFromPixel(shot->PixelAt(x, y));
        if (c == RGB(0, 0, 0)) ++ink.black;
        else if (GetRValue(c) >= 60 && GetRValue(c) <= 200) ++ink.grey;
      }
    return ink;
  }
  ui::Window* Control(int32_t id = 20) {
    auto* w = dynamic_cast<CWndText*>(g_pMainView->GetActivePageWindow()->FindWindowByObjectId(id));
    return w ? ui::Window::FromHandle(w->GetControl()) : nullptr;
  }
};

TEST_F(FadingWords, WordsFadeWithTheirBlockAndStayAfterTheShow) {
  ASSERT_NE(Control(), nullptr);
  EXPECT_EQ(PageInk().black, 0) << "as the show starts";
  host_.Advance(20);
  EXPECT_EQ(PageInk().black, 0) << "two steps in";
  host_.Advance(980);  // half way, the block at (20, 95)
  Ink half = PageInk();
  EXPECT_EQ(half.black, 0);
  EXPECT_GT(half.grey, 100) << "the words fade in with the block";
  host_.Advance(1100);
  EXPECT_TRUE(Control()->IsWindowVisible());
  EXPECT_GT(PageInk().black, 100) << "the words at full strength once shown";
  ASSERT_NE(Control(21), nullptr);
  EXPECT_FALSE(Control(21)->IsWindowVisible()) << "a default-text block shows no words after its show either";

  // The hot spot hides the words.
  Click(270, 170);
  host_.Advance(200);  // a tenth: the block 15 pixels up, nearly opaque
  Ink early = PageInk();
  EXPECT_EQ(early.black, 0);
  EXPECT_GT(early.grey, 100);
  host_.Advance(2000);
  EXPECT_EQ(PageInk().black, 0) << "hidden";
  EXPECT_EQ(PageInk().grey, 0);
}

}  // namespace
