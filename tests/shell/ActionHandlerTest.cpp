// The action executor on the real main view and page window of the viewer,
// started on a fixture title in the headless host: records posted to the
// view run one at a time and change what the learner sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "actions/ActionExecutor.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// Starts the viewer on a private copy of the fixture title, with its settings folder in a
// temporary place. Tests queue items with Post or call the handler directly, then move the host's
// clock or let it run until idle.
class ActionsOnTheView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before the application starts, so that it doesn't use the settings of the person
    // running the tests.
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    title_ = titles_.GetPath() + "/course.qzt";
    std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/course.qzt", std::ios::binary);
    std::ofstream(title_, std::ios::binary) << in.rdbuf();
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({title_}));
    handler_ = InstallActionHandler();
    host_.RunUntilIdle();
  }
  void TearDown() override {
    app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
    // The handler and the queue outlive the fixture unless they are cleared, and the next test
    // would meet them.
    SetRunActionHandler(nullptr);
    CActionExecutor::ClearQueue();
    unsetenv("XDG_CONFIG_HOME");
  }
  // Only queues a copy of the item; it runs when the host does.
  void Post(const CActionItem& item) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>(item);
    PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), g_pMainView->GetActivePageWindow());
  }
  static CActionItem Item(int kind, int target) {
    CActionItem item;
    item.m_nKind = kind;
    item.m_nTarget = target;
    return item;
  }
  COLORREF PageColour(int x, int y) {
    auto shot = host_.Screenshot(g_pMainView->GetActivePageWindow()->GetSafeHwnd());
    return ColorFromPixel(shot->PixelAt(x, y));
  }

  // Declared first and so destroyed last, after the application that runs on it.
  host::HeadlessHost host_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  std::string title_;
  CApp app_;
  CActionHandler* handler_ = nullptr;
};

TEST_F(ActionsOnTheView, PostedActionsRunInOrderOnTheShownPage) {
  ASSERT_NE(g_pMainView, nullptr);
  ASSERT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  auto* second = dynamic_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindById(20));
  ASSERT_NE(second, nullptr);

  CActionItem message = Item(ACTION_DISPLAYMSG, TARGET_STANDARDMSG);
  message.m_strTargetString = WString(u"Visits: VAR(Visits)");
  // Set before the message runs, so VAR(Visits) becomes 4 in the text.
  app_.g_TitleData.FindVariableByName(u"Visits")->SetValue(u"4");
  CActionItem next = Item(ACTION_GOTO, TARGET_CHAPSECTPAGE);
  next.m_pTargetObject = second;
  Post(message);
  // Both items are queued before either runs. The box must come from the first and the page from
  // the second.
  Post(next);
  host_.RunUntilIdle();

  ASSERT_FALSE(host_.MessageBoxes().empty());
  EXPECT_EQ(host_.MessageBoxes().back().text, u"Visits: 4");
  EXPECT_EQ(g_pMainView->GetCurrentPage(), second);
  EXPECT_EQ(PageColour(150, 100), RGB(0, 0, 255));

  // Back to the page shown before.
  Post(Item(ACTION_GOTO, TARGET_BACK));
  host_.RunUntilIdle();
  EXPECT_EQ(g_pMainView->GetCurrentPage()->m_strName, u"First");
  EXPECT_EQ(PageColour(150, 100), RGB(255, 0, 0));
}

TEST_F(ActionsOnTheView, ADelayedActionOfAGroupRunsAfterItsDelay) {
  CPlate* first = g_pMainView->GetCurrentPage();
  // AppendChild puts the action into the page's tree, and the test doesn't delete it.
  auto* action = new CAction(&app_.g_TitleData, first, WString());
  first->AppendChild(action);
  action->SetId(9000);  // through SetId, so that the id index finds it
  action->m_nDelay = 500;
  action->m_thenItem = Item(ACTION_DISPLAYMSG, TARGET_STANDARDMSG);
  action->m_thenItem.m_strTargetString = WString(u"late");
  handler_->RunGroup(g_pMainView, action);
  // Ten milliseconds short of the delay, so nothing may show yet. The next 10 bring the clock to
  // exactly 500.
  host_.Advance(490);
  host_.RunUntilIdle();
  EXPECT_TRUE(host_.MessageBoxes().empty());
  host_.Advance(10);
  host_.RunUntilIdle();
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, u"late");
  // Twice the delay again, to show that the action ran once and doesn't repeat.
  host_.Advance(1000);
  host_.RunUntilIdle();
  EXPECT_EQ(host_.MessageBoxes().size(), 1u);
}

TEST_F(ActionsOnTheView, ExitClosesTheMainFrame) {
  Post(Item(ACTION_EXIT, TARGET_NONE));
  host_.RunUntilIdle();
  // Counts as closed when the frame is gone, its window is destroyed or the window is merely not
  // visible.
  EXPECT_FALSE(app_.GetMainFrame() && app_.GetMainFrame()->GetSafeHwnd() && app_.GetMainFrame()->IsWindowVisible());
}

// A delayed action keeps only its id: once another title is open, it runs
// nothing (it was never read, and its object is gone).
TEST_F(ActionsOnTheView, ADelayedActionOfAClosedTitleRunsNothing) {
  CPlate* first = g_pMainView->GetCurrentPage();
  auto* action = new CAction(&app_.g_TitleData, first, WString());
  first->AppendChild(action);
  action->m_nId = 9000;
  action->m_nDelay = 500;
  action->m_thenItem = Item(ACTION_DISPLAYMSG, TARGET_STANDARDMSG);
  action->m_thenItem.m_strTargetString = WString(u"late");
  handler_->RunGroup(g_pMainView, action);
  // Opens the same file again. It is read anew, so the action added above isn't in it, while its
  // delay is still running.
  ASSERT_TRUE(app_.OpenDocumentFile(WString::FromUtf8(title_)));
  host_.RunUntilIdle();
  // Goes well past the 500 ms, so the delayed action has had its chance to run.
  host_.Advance(1000);
  host_.RunUntilIdle();
  // Other boxes are allowed; only the text of the old action must not appear.
  for (const auto& box : host_.MessageBoxes()) EXPECT_NE(box.text, u"late");
}

}  // namespace
