// The play, stop, pause, toggleplay, mute, unmute and flashcommand actions on
// the real viewer: the media fixture title shown by the application in the
// headless host, its audio and animation windows playing through the real
// player (null audio output). Each case checks what the player did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "actions/ActionExecutor.h"
#include "media/MciPlayers.h"
#include "mediaplayer/MediaTestSupport.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "platform/host/HeadlessHost.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/sys/TempFolder.h"
#include "runtime/FlashSupport.h"
#include "runtime/WndAnimImage.h"
#include "runtime/WndAudio.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

namespace fs = std::filesystem;

// Runs the real application in a headless host, one fresh instance per test. SetUp opens the title
// from a temporary folder, Post sends an action through the view's message queue, and Window and
// Wait let a case inspect what the page's windows and players then did.
class MediaActions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before InitInstance, so that a player created while the title opens already uses the
    // null output.
    mediaplayer::MediaPlayer::SetAudioOutputs("null");
    // The settings folder is redirected before the application starts, which keeps the user's own
    // configuration out of the test.
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    const std::string fixtures = VENDULE_FIXTURES;
    const std::string course = titles_.GetPath();
    fs::create_directories(course + "/media");
    fs::create_directories(course + "/runtime/pictures");
    for (const char* name : {"tone.wav", "tone.mp3", "stage.swf"})
      fs::copy_file(fixtures + "/media/" + name, course + "/media/" + name);
    fs::copy_file(fixtures + "/runtime/pictures/anim.gif", course + "/runtime/pictures/anim.gif");
    fs::copy_file(fixtures + "/runtime/media.xml", course + "/media.qzt");
    app_.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app_.InitInstance({course + "/media.qzt"}));
    handler_ = InstallActionHandler();
    // Handles the messages left by opening the title, so a test starts with a settled page.
    host_.RunUntilIdle();
  }
  void TearDown() override {
    app_.GetMainFrame()->SendMessage(WM_CLOSE);
    app_.ExitInstance();
    // The handler and the action queue live outside the fixture, so they are reset here or they
    // would carry over to the next test in the process.
    SetRunActionHandler(nullptr);
    CActionExecutor::ClearQueue();
    unsetenv("XDG_CONFIG_HOME");
    mediaplayer::MediaPlayer::WaitForClosedPlayers();
  }
  // Searches the loaded title's tree, so it works only after InitInstance has succeeded.
  CBaseObject* Object(int32_t id) { return app_.g_TitleData.m_pRoot->FindById(id); }
  // The record is handed over through the message parameter and is not deleted here. The host runs
  // until idle before Post returns, so a caller can check an immediate effect on the next line;
  // effects that need playback time go through Wait.
  void Post(int kind, int32_t target, int command = -1) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = kind;
    record->thenItem->m_nTarget = TARGET_OBJECT;
    record->thenItem->m_pTargetObject = Object(target);
    record->thenItem->m_nCommand = command;
    g_pMainView->PostMessage(WM_RUNACTION, RunActionRecordParam(record),
                             LPARAM(reinterpret_cast<intptr_t>(g_pMainView->GetActivePageWindow())));
    host_.RunUntilIdle();
  }
  template <class W>
  W* Window(int32_t id) {
    // Looks only in the active page, and gives null when the window found is not a W, hence the
    // ASSERT_NE after each lookup.
    return dynamic_cast<W*>(g_pMainView->GetActivePageWindow()->FindObjectWindow(Object(id)));
  }
  bool Wait(const std::function<bool()>& done) { return mediatest::WaitFor(host_, done, 30, 50); }

  // Members are destroyed in reverse order: the application goes first, then the two folders, and
  // the host last.
  host::HeadlessHost host_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  CApp app_;
  CActionHandler* handler_ = nullptr;
};

TEST_F(MediaActions, PlayFamilyAndMuteDriveTheSoundPlayer) {
  auto* audio = Window<CWndAudio>(201);
  ASSERT_NE(audio, nullptr);
  CAudioForWindows* player = audio->GetSoundPlayer();
  ASSERT_NE(player, nullptr);
  // The lambdas capture this by reference, so they see the value the loop stores before each
  // action, not this 0.
  long mark = 0;
  // The order matters, as each case starts from the state the one before left: the first
  // toggleplay needs the paused sound, the second the playing one.
  struct Case {
    const char* name;
    int kind;
    std::function<bool()> done;
  } cases[] = {
      {"play", ACTION_PLAY, [&] { return player->IsPlaying() && player->GetPosition() > 200; }},
      {"pause", ACTION_PAUSE, [&] { return player->GetMode() == MCI_MODE_PAUSE && player->Engine()->EngineHolds(); }},
      {"toggleplay plays a paused sound", ACTION_TOGGLEPLAY,
       [&] { return player->IsPlaying() && player->GetPosition() > mark + 200; }},
      {"toggleplay pauses a playing sound", ACTION_TOGGLEPLAY, [&] { return player->GetMode() == MCI_MODE_PAUSE; }},
      {"mute", ACTION_MUTEFLVMEDIA, [&] { return player->Engine()->IsMuted(); }},
      {"unmute", ACTION_UNMUTEFLVMEDIA, [&] { return !player->Engine()->IsMuted(); }},
      {"stop", ACTION_STOP, [&] { return player->GetMode() == MCI_MODE_STOP && player->GetPosition() == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before the action is posted. For a sound paused at 250, toggleplay passes only once the
    // position exceeds 450, which proves that it moved on rather than just reporting that it
    // plays.
    mark = player->GetPosition();
    Post(c.kind, 201);
    EXPECT_TRUE(Wait(c.done));
  }
}

TEST_F(MediaActions, FlashCommandsReachAnimationsAndFindNoMovie) {
  ResetFlashMissingReport();
  CPlate* page = dynamic_cast<CPlate*>(Object(20));
  ASSERT_NE(page, nullptr);
  g_pMainView->GoToPage(page, {.force = true, .skipChecks = true, .pushHistory = true});
  // The new page must be the active one before the lookups below, since Window searches that page
  // alone.
  host_.RunUntilIdle();
  auto* gif = Window<CWndAnimImage>(603);
  auto* movie = Window<CWndAnimImage>(601);
  ASSERT_NE(gif, nullptr);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(host_.MessageBoxes().size(), 1u) << "Flash is missing, said once";
  Post(ACTION_FLASHCOMMAND, 603, FLASHCMD_PAUSE);
  EXPECT_EQ(gif->IsPlaying(), 0);
  // Playing again between pause and stop makes the stop check meaningful: IsPlaying has to fall
  // from 1 to 0 once more.
  Post(ACTION_FLASHCOMMAND, 603, FLASHCMD_PLAY);
  EXPECT_EQ(gif->IsPlaying(), 1);
  Post(ACTION_FLASHCOMMAND, 603, FLASHCMD_STOP);
  EXPECT_EQ(gif->IsPlaying(), 0);
  // Frame commands on a movie without a runtime change nothing and say nothing.
  Post(ACTION_FLASHCOMMAND, 601, FLASHCMD_GOTOFRAME);
  Post(ACTION_FLASHCOMMAND, 601, FLASHCMD_PLAY);
  EXPECT_EQ(movie->IsPlaying(), 0);
  // Still the single message from showing the page, so neither command added another.
  EXPECT_EQ(host_.MessageBoxes().size(), 1u);
}

}  // namespace
