// Pages whose show actions send the learner on by themselves, on the real
// viewer in the headless host: two pages that send the learner to each other
// stop after a bounded number of changes with a message and leave the viewer
// usable; a slide show that moves on by timed actions runs to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/ActionExecutor.h"
#include "actions/RunActionRecord.h"
#include "actions/ScopedUserFolders.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

constexpr int kSlides = 150;
const char kStopped[] = "This title kept changing pages by itself; it was stopped on this page.";

std::string Page(int id, const std::string& name, const std::string& actions) {
  return "<page id=\"" + std::to_string(id) + "\" parent=\"2\"><name>" + name +
         "</name><width>200</width><height>100</height>" + actions + "</page>";
}

// On show: count the visit in `Visits`, then go to page `to`.
std::string CountAndGo(int page, int id, int to) {
  const std::string parent = "\" parent=\"" + std::to_string(page);
  return "<action id=\"" + std::to_string(id) + parent +
         "\" on=\"show\"><actionitem actiontaken=\"modifyvariable\" targetvariable=\"60\" modvariable=\"add\">"
         "<targetstring>1</targetstring></actionitem></action>"
         "<action id=\"" +
         std::to_string(id + 1) + parent +
         "\" on=\"show\"><actionitem actiontaken=\"goto\" target=\"chapsectpage\" targetobject=\"" +
         std::to_string(to) + "\"/></action>";
}

std::string LoopTitle() {
  std::string pages = Page(10, "Start", "") + Page(11, "Ping", CountAndGo(11, 111, 12)) +
                      Page(12, "Pong", CountAndGo(12, 121, 11)) + Page(13, "Elsewhere", "");
  // Each slide moves on to the next 50 ms after it shows.
  for (int i = 0; i < kSlides; ++i) {
    const int id = 1000 + i;
    std::string next;
    if (i + 1 < kSlides)
      next = "<action id=\"" + std::to_string(5000 + i) + "\" parent=\"" + std::to_string(id) +
             "\" on=\"show\"><actionitem actiontaken=\"goto\" target=\"nextpage\"/><delayms>50</delayms></action>";
    pages += Page(id, "Slide " + std::to_string(i), next);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">"
         "<titledata titletype=\"standard\"><currentid>9000</currentid></titledata>"
         "<variabledata><variable id=\"60\"><name>Visits</name><initialvalue>0</initialvalue></variable>"
         "</variabledata><objectdata><title id=\"1\"><name>Loops</name><width>200</width><height>100</height>"
         "<chapter id=\"2\" parent=\"1\"><name>All</name>" +
         pages + "</chapter></title></objectdata></venduletitle>\n";
}

class PageChangeLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.GetPath();
    folders_ = std::make_unique<ScopedUserFolders>(home_);
    std::filesystem::create_directories(home_ + "/course");
    std::ofstream(home_ + "/course/loops.qzt") << LoopTitle();
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({home_ + "/course/loops.qzt"}));
    host_.RunUntilIdle();
    ASSERT_EQ(Current(), 10);
  }
  void TearDown() override {
    if (app_.GetMainFrame() && app_.GetMainFrame()->IsWindow()) app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
    CActionExecutor::ClearQueue();
    folders_.reset();
  }
  int32_t Current() { return g_pMainView->GetCurrentPage()->GetId(); }
  CPlate* PageById(int32_t id) { return static_cast<CPlate*>(app_.g_TitleData.m_pRoot->FindInSubtree(id)); }
  // The learner clicks a button that goes to page `id`.
  void Click(int32_t id) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = ACTION_GOTO;
    record->thenItem->m_nTarget = TARGET_CHAPSECTPAGE;
    record->thenItem->m_pTargetObject = PageById(id);
    PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), g_pMainView->GetActivePageWindow());
    host_.RunUntilIdle();
  }
  int Visits() { return std::stoi(app_.g_TitleData.FindVariableByName(u"Visits")->GetValue().ToUtf8()); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (auto& box : host_.MessageBoxes()) out.push_back(box.text.ToUtf8());
    return out;
  }

  host::HeadlessHost host_;
  TempFolder folder_{"PageLoop-"};
  std::string home_;
  std::unique_ptr<ScopedUserFolders> folders_;
  CApp app_;
};

TEST_F(PageChangeLoop, PagesThatSendTheLearnerToEachOtherStopWithAMessage) {
  Click(11);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kStopped});
  const int visits = Visits();
  EXPECT_GE(visits, 100);
  EXPECT_LE(visits, 102);
  EXPECT_TRUE(Current() == 11 || Current() == 12) << Current();

  // The viewer answers the learner again, and a second trip meets the same
  // limit.
  Click(13);
  EXPECT_EQ(Current(), 13);
  Click(12);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_GE(Visits() - visits, 100);
  EXPECT_LE(Visits() - visits, 102);
}

TEST_F(PageChangeLoop, ASlideShowOfTimedPageChangesRunsToItsEnd) {
  Click(1000);
  host_.Advance(kSlides * 100);
  EXPECT_EQ(Current(), 1000 + kSlides - 1);
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

}  // namespace
