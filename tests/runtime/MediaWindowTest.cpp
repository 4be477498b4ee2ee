// Audio and video windows and the page's background sound, playing the
// fixture media through the real player (null audio output).
#include <gtest/gtest.h>

#include <chrono>

#include "PageTitleTest.h"
#include "media/MciPlayers.h"
#include "media/MediaControllerBar.h"
#include "media/QuickTime.h"
#include "media/ShockwaveFlash.h"
#include "mediaplayer/MediaTestSupport.h"
#include "objects/ObjMedia.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "runtime/FlashSupport.h"
#include "runtime/WndAnimImage.h"
#include "runtime/WndAudio.h"
#include "runtime/WndVideo.h"

using namespace mediatest;

namespace {

class MediaWindows : public PageTitleTest {
 protected:
  void SetUp() override {
    mediaplayer::MediaPlayer::SetAudioOutputs("null");
    LoadTitle("", "runtime/media.xml");
  }
  void TearDown() override {
    PageTitleTest::TearDown();
    mediaplayer::MediaPlayer::WaitForClosedPlayers();
  }
  template <class W>
  W* Window(int32_t id) {
    return dynamic_cast<W*>(page.FindWindowByObjectId(id));
  }
  // The texts of the message actions posted so far, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : view.records)
      if (r && r->thenItem) out.push_back(r->thenItem->m_strTargetString.ToUtf8());
    return out;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& m : Messages()) n += m == text;
    return n;
  }
  // Runs the page in virtual time (50 ms a turn) while the media play.
  bool Wait(const std::function<bool()>& done, double seconds = 30) { return WaitFor(host, done, seconds, 50); }
};

TEST_F(MediaWindows, SoundWithAPlayBarFiresItsEventsInOrderAndDoneplayingAtTheEnd) {
  Show(12);
  auto* audio = Window<CWndAudio>(201);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->GetSoundPlayer(), nullptr);
  // The play bar is drawn (our own controller).
  EXPECT_EQ(At(150, 100 + 2), CMediaControllerBar::kFace);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(audio->Play());
  ASSERT_TRUE(Wait([&] { return Count("half") == 1; }));
  EXPECT_GE(audio->GetSoundPlayer()->GetPosition(), 500);
  EXPECT_EQ(Count("late"), 0);
  ASSERT_TRUE(Wait([&] { return Count("done") == 1; }));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"half", "late", "done"}));
  // The sound's own two seconds, not the decoder's speed.
  EXPECT_GE(Since(start), 1.8);
  EXPECT_EQ(view.records.back()->source, Object(202));
  EXPECT_EQ(view.records.front()->source, Object(201));
  // At the end the events may fire again on the next play.
  for (auto& e : dynamic_cast<CObjAudio*>(Object(201))->m_events) EXPECT_EQ(e->m_bFired, 0);
}

TEST_F(MediaWindows, PauseHoldsStopGoesBackAndAClickOnTheButtonToggles) {
  Show(12);
  auto* audio = Window<CWndAudio>(201);
  ASSERT_NE(audio, nullptr);
  CAudioForWindows* player = audio->GetSoundPlayer();
  ASSERT_TRUE(audio->Play());
  ASSERT_TRUE(Wait([&] { return player->GetPosition() >= 300; }));
  EXPECT_EQ(audio->Pause(), 1);
  EXPECT_EQ(audio->IsPlaying(), 0);
  ASSERT_TRUE(Wait([&] { return player->Engine()->EngineHolds(); }));
  // A second later it has not moved on (playing, it would have by a second).
  const long held = player->GetPosition();
  Wait([] { return false; }, 1.0);
  EXPECT_LT(player->GetPosition() - held, 150);
  EXPECT_EQ(Count("done"), 0);

  // The bar's button plays again.
  host.Click(POINT{50 + 5, 50 + 100 + 5});
  host.RunUntilIdle();
  EXPECT_EQ(audio->IsPlaying(), 1);
  ASSERT_TRUE(Wait([&] { return player->GetPosition() > held + 200; }));
  EXPECT_EQ(audio->Stop(), 1);
  EXPECT_EQ(player->GetPosition(), 0);
  EXPECT_EQ(audio->IsPlaying(), 0);
}

TEST_F(MediaWindows, LoopingSpeakerStartsByItselfAndFiresItsEventOnEveryPass) {
  Show(13);
  auto* audio = Window<CWndAudio>(211);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->GetFlashPlayer(), nullptr);  // an MP3: the Flash-based player
  ASSERT_TRUE(Wait([&] { return audio->GetFlashPlayer()->Engine()->LoopCount() >= 1; }));
  EXPECT_EQ(audio->IsPlaying(), 1);
  EXPECT_EQ(Count("done"), 0);
  EXPECT_GE(Count("tick"), 1);
  // The speaker is drawn.
  EXPECT_EQ(At(10 + 1, 10 + 1), CMediaControllerBar::kFace);
}

TEST_F(MediaWindows, MoviesShowTheirFramesAndPlayToTheEnd) {
  Show(14);
  auto* movie = Window<CWndVideo>(301);
  auto* system = Window<CWndVideo>(311);
  auto* flash = Window<CWndVideo>(321);
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(movie->GetMoviePlayer(), nullptr);
  ASSERT_NE(system->GetSystemPlayer(), nullptr);
  ASSERT_NE(flash->GetFlashPlayer(), nullptr);

  // The first frames show red; the system movie has its play bar under it.
  auto red = [](COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 60; };
  auto blue = [](COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60; };
  ASSERT_TRUE(Wait([&] { return red(At(32, 24)) && red(At(164, 40)) && red(At(32, 144)); }));
  EXPECT_EQ(At(100 + 64, 122 - 2), CMediaControllerBar::kFace);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(movie->Play());
  ASSERT_TRUE(system->Play());
  ASSERT_TRUE(Wait([&] { return blue(At(32, 24)) && blue(At(164, 40)); }));
  ASSERT_TRUE(Wait([&] { return Count("movie done") == 1 && Count("blue") == 1; }));
  EXPECT_GE(Since(start), 1.8);

  // The controller bar hides and the picture takes its place.
  system->ShowControls(0);
  ASSERT_TRUE(Wait([&] { return At(100 + 64, 122 - 2) != CMediaControllerBar::kFace; }));
  system->ShowControls(1);
  ASSERT_TRUE(Wait([&] { return At(100 + 64, 122 - 2) == CMediaControllerBar::kFace; }));
}

TEST_F(MediaWindows, BackgroundSoundLoopsAcrossPagesWithItAndStopsWhenLeft) {
  Show(15);
  CAudioForWindows* sound = page.GetSoundPlayer();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(Wait([&] { return sound->IsPlaying() && sound->GetPosition() > 200; }));
  page.SetPage(Page(16));
  host.RunUntilIdle();
  EXPECT_EQ(page.GetSoundPlayer(), sound);  // the same sound goes on
  ASSERT_TRUE(Wait([&] { return sound->Engine()->LoopCount() >= 1; }));
  EXPECT_EQ(sound->IsPlaying(), 1);
  page.SetPage(Page(17));
  host.RunUntilIdle();
  EXPECT_EQ(page.GetSoundPlayer(), nullptr);
  EXPECT_EQ(page.GetSoundMovie(), nullptr);
}

TEST_F(MediaWindows, FlashBasedSoundTalksThePlayersProtocol) {
  Show(18);
  auto* audio = Window<CWndAudio>(401);
  ASSERT_NE(audio, nullptr);
  CFlashMediaPlayer* player = audio->GetFlashPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player->GetFlashVars().str().find(u"&autostart=true"), std::u16string::npos);
  EXPECT_NE(player->GetFlashVars().str().find(u"&funcOnEvent=onEvent"), std::u16string::npos);
  ASSERT_TRUE(Wait([&] { return player->m_bReady == 1; }));
  const std::vector<WString> listeners = {
      BuildExternalInterfaceRequest(WString(u"addModelListener"), WString(u"STATE"), WString(u"OnStateChange")),
      BuildExternalInterfaceRequest(WString(u"addModelListener"), WString(u"META"), WString(u"onEvent")),
      BuildExternalInterfaceRequest(WString(u"addModelListener"), WString(u"TIME"), WString(u"OnTimeChange"))};
  EXPECT_EQ(player->Calls(), listeners);
  ASSERT_TRUE(Wait([&] { return Count("cue") == 1; }));
  EXPECT_EQ(Count("narration done"), 0);
  ASSERT_TRUE(Wait([&] { return Count("narration done") == 1; }));
  EXPECT_TRUE(player->m_strState == u"COMPLETED");
  // A second report of the end fires nothing; after another state it fires
  // again, whatever the case of the state name.
  auto state = [](const char16_t* s) {
    return WString(
               u"<invoke name=\"OnStateChange\" returntype=\"xml\"><arguments><object><property "
               u"id=\"newstate\"><string>") +
           s + u"</string></property></object></arguments></invoke>";
  };
  audio->OnFlashCall(state(u"COMPLETED"));
  audio->OnFlashCall(state(u"PLAYING"));
  audio->OnFlashCall(state(u"completed"));
  host.RunUntilIdle();
  EXPECT_EQ(Count("narration done"), 2);
  EXPECT_EQ(audio->IsPlaying(), 0);
}

// Every display of a sound and of a movie on one page: a sound with a
// picture of its own shows it (it crashed the page as it loaded), the play
// bars are drawn, a hidden sound draws nothing, and the movies show their
// first frame.
TEST_F(MediaWindows, EveryDisplayOfSoundsAndMoviesShows) {
  Show(21);
  for (int32_t id : {701, 702, 703, 704}) ASSERT_NE(Window<CWndAudio>(id), nullptr) << id;
  for (int32_t id : {705, 706}) ASSERT_NE(Window<CWndVideo>(id), nullptr) << id;
  const COLORREF page = At(280, 90);
  EXPECT_EQ(At(270, 170), page);                      // the hidden sound
  EXPECT_EQ(At(150, 2), CMediaControllerBar::kFace);  // the sound's play bar
  EXPECT_EQ(At(11, 41), CMediaControllerBar::kFace);  // the speaker
  EXPECT_EQ(At(120, 55), RGB(255, 0, 0));             // the sound's own picture
  EXPECT_EQ(At(100 + 39, 40 + 29), RGB(255, 0, 0));
  EXPECT_EQ(At(100 + 41, 40 + 31), page);
  auto red = [](COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 60; };
  ASSERT_TRUE(Wait([&] { return red(At(32, 120)) && red(At(182, 124)); }));
  EXPECT_EQ(At(32, 100 + 74 - 2), CMediaControllerBar::kFace);  // the movie's play bar
  EXPECT_TRUE(red(At(182, 100 + 48 - 2)));                      // no bar: picture to the bottom
  EXPECT_TRUE(host.MessageBoxes().empty());
  // A click on the sound's picture plays it.
  auto* own = Window<CWndAudio>(704);
  host.Click(POINT{50 + 120, 50 + 55});
  ASSERT_TRUE(Wait([&] { return own->IsPlaying() == 1; }));
}

// Sounds with a play bar that nobody starts run nothing: no doneplaying
// action, and a looping one stays still. Started by a click on the bar's
// button, the sound runs its action once at its end, and the looping one
// starts again at its end without running it.
TEST_F(MediaWindows, ASoundIsDoneOnlyWhenItPlayedToItsEnd) {
  Show(22);
  auto* once = Window<CWndAudio>(801);
  auto* looping = Window<CWndAudio>(803);
  ASSERT_NE(once, nullptr);
  ASSERT_NE(looping, nullptr);
  ASSERT_NE(once->GetSoundPlayer(), nullptr);
  ASSERT_NE(looping->GetSoundPlayer(), nullptr);
  ASSERT_TRUE(Wait(
      [&] { return once->GetSoundPlayer()->Engine()->IsReady() && looping->GetSoundPlayer()->Engine()->IsReady(); }));
  const auto start = std::chrono::steady_clock::now();
  Wait([&] { return Since(start) > 5.0; });
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(once->IsPlaying(), 0);
  EXPECT_EQ(looping->IsPlaying(), 0);
  EXPECT_EQ(looping->GetSoundPlayer()->GetPosition(), 0);
  EXPECT_EQ(looping->GetSoundPlayer()->Engine()->LoopCount(), 0);

  const auto played = std::chrono::steady_clock::now();
  host.Click(POINT{50 + 5, 50 + 5});
  host.Click(POINT{50 + 5, 50 + 100 + 5});
  ASSERT_TRUE(Wait([&] { return Count("once done") == 1; }));
  EXPECT_GE(Since(played), 1.5);  // not before the sound played (2 s)
  ASSERT_TRUE(Wait([&] { return looping->GetSoundPlayer()->Engine()->LoopCount() >= 1; }));
  EXPECT_EQ(looping->IsPlaying(), 1);
  const auto after = std::chrono::steady_clock::now();
  Wait([&] { return Since(after) > 1.0; });
  EXPECT_EQ(Messages(), (std::vector<std::string>{"once done"}));
  EXPECT_EQ(once->IsPlaying(), 0);
}

// A three-frame button made from a transparent GIF shows the page through
// its frames' clear pixels, in every state.
TEST_F(MediaWindows, AThreeFrameButtonOfAClearGifShowsThePage) {
  Show(23);
  ASSERT_NE(page.FindWindowByObjectId(901), nullptr);
  const COLORREF blue = RGB(0x33, 0x66, 0x99);
  ASSERT_EQ(At(200, 150), blue);
  EXPECT_EQ(At(20 + 3, 20 + 10), blue);  // the clear left half
  EXPECT_EQ(At(20 + 15, 20 + 10), RGB(255, 0, 0));
  // Pressed: the second frame (a blue block over the first).
  host.MouseDown(POINT{50 + 20 + 15, 50 + 20 + 10});
  host.RunUntilIdle();
  EXPECT_EQ(At(20 + 3, 20 + 10), blue);
  EXPECT_EQ(At(20 + 17, 20 + 17), RGB(0, 0, 255));
  host.MouseUp(POINT{50 + 20 + 15, 50 + 20 + 10});
  host.RunUntilIdle();
}

TEST_F(MediaWindows, MediaThatDoNotOpenLeaveAWorkingPage) {
  Show(19);
  auto* audio = Window<CWndAudio>(501);
  auto* video = Window<CWndVideo>(502);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(host.MessageBoxes().empty());
  // A missing file leaves no player or one whose medium failed.
  ASSERT_TRUE(Wait([&] { return !audio->GetSoundPlayer() || audio->GetSoundPlayer()->Engine()->Failed(); }));
  ASSERT_NE(video->GetSystemPlayer(), nullptr);
  ASSERT_TRUE(Wait([&] { return video->GetSystemPlayer()->Engine()->Failed(); }));
  audio->Play();
  video->Play();
  Wait([] { return false; }, 0.3);
  EXPECT_EQ(audio->IsPlaying(), 0);
  EXPECT_EQ(video->IsPlaying(), 0);
  // The sound whose file the loader dropped has nothing to show; the movie
  // shows a black picture.
  EXPECT_EQ(At(150, 2), At(250, 190));
  EXPECT_EQ(At(32, 50 + 24), RGB(0, 0, 0));
}

}  // namespace

namespace {

TEST_F(MediaWindows, FlashMoviesSayOnceThatFlashIsMissingAndGifAnimationsPlay) {
  ResetFlashMissingReport();
  Show(20);
  auto* one = Window<CWndAnimImage>(601);
  auto* two = Window<CWndAnimImage>(602);
  auto* gif = Window<CWndAnimImage>(603);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(host.MessageBoxes()[0].text.ToUtf8().rfind("This Title contains Flash animations", 0), 0u);
  EXPECT_TRUE(one->ShowsMovie());
  // The movies draw nothing: the page shows through.
  EXPECT_EQ(At(25, 20), At(250, 20));
  EXPECT_EQ(one->Play(), 1);
  EXPECT_EQ(one->IsPlaying(), 0);

  ASSERT_NE(gif->GetAnimator(), nullptr);
  EXPECT_EQ(gif->IsPlaying(), 1) << "it starts on display";
  EXPECT_EQ(gif->Pause(), 0);
  EXPECT_EQ(gif->IsPlaying(), 0);
  EXPECT_EQ(gif->Play(), 1);
  EXPECT_EQ(gif->IsPlaying(), 1);
  EXPECT_EQ(gif->Stop(), 1);
  EXPECT_EQ(gif->IsPlaying(), 0);
  // A page shown again does not say it again.
  page.SetPage(Page(17));
  page.SetPage(Page(20));
  host.RunUntilIdle();
  EXPECT_EQ(host.MessageBoxes().size(), 1u);
}

}  // namespace
