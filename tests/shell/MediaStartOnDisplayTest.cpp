// A first page's media on a real display (Xvfb, the GTK host), bare and
// under openbox, with every core of the machine busy and no sound device
// (the silent output the test run names): media that start
// by themselves wait while the page is built and not yet shown, start when
// the display shows the page, and run their doneplaying actions no earlier
// than their length after that; the movie ends on its last picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "media/MciPlayers.h"
#include "media/QuickTime.h"
#include "model/Variable.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndAudio.h"
#include "runtime/WndPage.h"
#include "runtime/WndVideo.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "support/CpuLoad.h"
#include "support/GtkTestHost.h"

namespace {

// colours.mp4: 2 s, red for the first second and blue for the second;
// tone.wav: 2 s.
constexpr const char* kMediaStartTitle = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>1000</currentid></titledata>
  <variabledata>
    <variable id="60"><name>MovieDone</name><initialvalue>0</initialvalue></variable>
    <variable id="61"><name>ToneDone</name><initialvalue>0</initialvalue></variable>
  </variabledata>
  <resourcedata>
    <resource id="1" resourcetype="video"><name>Colours</name><relativelink>colours.mp4</relativelink></resource>
    <resource id="2" resourcetype="audio"><name>Tone</name><relativelink>tone.wav</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Media start</name>
      <bgcolor>123456</bgcolor>
      <width>300</width>
      <height>200</height>
      <page id="12" parent="10">
        <name>First</name>
        <bgcolor>123456</bgcolor>
        <video id="301" parent="12" resource="1" displaycontroller="false" autostart="true">
          <name>Movie</name>
          <possize><point><x>10</x><y>10</y></point><size><cx>64</cx><cy>48</cy></size></possize>
          <action id="302" parent="301" on="doneplaying">
            <actionitem actiontaken="modifyvariable" targetvariable="60" modvariable="add"><targetstring>1</targetstring></actionitem>
          </action>
        </video>
        <audio id="201" parent="12" resource="2" display="none" autostart="true">
          <name>Tone</name>
          <action id="202" parent="201" on="doneplaying">
            <actionitem actiontaken="modifyvariable" targetvariable="61" modvariable="add"><targetstring>1</targetstring></actionitem>
          </action>
        </audio>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";


double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Holds GTK's main context on a thread of its own while it lives: the
// viewer's window gets nothing drawn on the display, as while a loaded
// machine or a window manager has not shown it yet. The viewer's own queue
// (and the players' notices) still runs.
class DisplayHeld {
 public:
  DisplayHeld() {
    std::promise<void> held;
    std::future<void> ready = held.get_future();
    thread_ = std::thread([this, held = std::move(held)]() mutable {
      g_main_context_acquire(g_main_context_default());
      held.set_value();
      release_.get_future().wait();
      g_main_context_release(g_main_context_default());
    });
    ready.wait();
  }
  ~DisplayHeld() {
    release_.set_value();
    thread_.join();
  }
  DisplayHeld(const DisplayHeld&) = delete;
  DisplayHeld& operator=(const DisplayHeld&) = delete;

 private:
  std::promise<void> release_;
  std::thread thread_;
};

class MediaStartOnDisplay : public ::testing::TestWithParam<gtktest::Manager> {
 protected:
  void SetUp() override {
    host_ = gtktest::OpenGtkHost(true);
    if (!host_) GTEST_SKIP() << "no display";
    manager_ = std::make_unique<gtktest::WindowManager>(GetParam());
    if (!manager_->Ready()) GTEST_SKIP() << "the display is not as the case asks";
    const std::string fixtures = std::string(VENDULE_FIXTURES) + "/media/";
    for (const char* name : {"colours.mp4", "tone.wav"})
      std::filesystem::copy_file(fixtures + name, folder_.GetPath() + "/" + name);
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
  }
  void TearDown() override {
    if (started_) {
      app_.GetMainFrame()->SendMessage(WM_CLOSE);
      app_.ExitInstance();
      host_->ProcessEvents();
    }
    mediaplayer::MediaPlayer::WaitForClosedPlayers();
    manager_.reset();
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string WriteTitle() {
    std::string path = folder_.GetPath() + "/start.qzt";
    std::ofstream(path) << kMediaStartTitle;
    return path;
  }
  CWndObject* Window(int32_t id) {
    CWndPage* page = g_pMainView ? g_pMainView->GetActivePageWindow() : nullptr;
    return page ? page->FindWindowByObjectId(id) : nullptr;
  }
  std::u16string Value(int32_t variable) {
    CVariable* v = app_.g_TitleData.FindVariableById(variable);
    return v ? v->GetValue().str() : u"";
  }
  // Runs the viewer's own queue (not GTK's) until `done`; false when it did
  // not come within `seconds`.
  template <class Pred>
  bool RunQueueUntil(Pred done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      ui::RunPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::unique_ptr<hostgtk::GtkHost> host_;
  std::unique_ptr<gtktest::WindowManager> manager_;
  TempFolder folder_{"VenduleMediaStart-"};
  CApp app_;
  bool started_ = false;
};

TEST_P(MediaStartOnDisplay, AutostartedMediaWaitForThePageToShowAndEndNoEarlierThanTheirLength) {
  const std::string title = WriteTitle();
  gtktest::CpuLoad load;
  CWndVideo* movie = nullptr;
  CWndAudio* tone = nullptr;
  HWND frame = nullptr;
  {
    DisplayHeld held;
    ASSERT_TRUE(app_.InitInstance({title}));
    started_ = true;
    frame = app_.GetMainFrame()->GetSafeHwnd();
    movie = dynamic_cast<CWndVideo*>(Window(301));
    tone = dynamic_cast<CWndAudio*>(Window(201));
    ASSERT_TRUE(movie && movie->GetMoviePlayer() && movie->GetMoviePlayer()->Engine());
    ASSERT_TRUE(tone && tone->GetSoundPlayer() && tone->GetSoundPlayer()->Engine());
    const mediaplayer::MediaPlayer* movieEngine = movie->GetMoviePlayer()->Engine();
    const mediaplayer::MediaPlayer* toneEngine = tone->GetSoundPlayer()->Engine();
    // Both opened while the page is built and not on the display.
    ASSERT_TRUE(RunQueueUntil([&] { return movieEngine->IsReady() && toneEngine->IsReady(); }, 60));
    ASSERT_EQ(host_->DrawCount(frame), 0);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_FALSE(tone->IsPlaying());
    EXPECT_EQ(movieEngine->Position(), 0);
  }
  // The display shows the page: from now on they play.
  ASSERT_TRUE(gtktest::PumpUntil(*host_, [&] { return host_->DrawCount(frame) > 0; }, 30));
  const auto shown = std::chrono::steady_clock::now();
  double movieDone = -1, toneDone = -1;
  ASSERT_TRUE(gtktest::PumpUntil(
      *host_,
      [&] {
        if (movieDone < 0 && Value(60) == u"1") movieDone = SecondsSince(shown);
        if (toneDone < 0 && Value(61) == u"1") toneDone = SecondsSince(shown);
        return movieDone >= 0 && toneDone >= 0;
      },
      60));
  // Both last 2 s (the movie's first picture may stand a frame, 0.1 s, into
  // it); the player's end may be reported up to 20 ms early.
  EXPECT_GE(movieDone, 1.9);
  EXPECT_GE(toneDone, 1.98);
  // The movie went on to its last picture (blue), where it stays.
  RECT page{};
  g_pMainView->GetActivePageWindow()->GetWindowRect(&page);
  const POINT origin = gtktest::DisplayOrigin(*host_, frame);
  uint32_t shown_pixel = 0;
  ASSERT_TRUE(gtktest::PumpUntil(
      *host_,
      [&] {
        auto shot = host_->CaptureFromDisplay(frame);
        if (!shot) return false;
        shown_pixel = shot->Row(page.top - origin.y + 10 + 24)[page.left - origin.x + 10 + 32] & 0xFFFFFF;
        return (shown_pixel & 0xFF) > 0xC0 && (shown_pixel >> 16) < 0x40;
      },
      10))
      << std::hex << shown_pixel;
  EXPECT_EQ(Value(60), u"1");
  EXPECT_EQ(Value(61), u"1");
}

INSTANTIATE_TEST_SUITE_P(Managers, MediaStartOnDisplay,
                         ::testing::Values(gtktest::Manager::kNone, gtktest::Manager::kOpenbox),
                         [](const auto& info) { return std::string(gtktest::ManagerName(info.param)); });

}  // namespace
