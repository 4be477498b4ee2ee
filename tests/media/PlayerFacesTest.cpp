// The player faces: the movie header reader, the Flash-based player's
// settings text and request texts, and the movie player's open rules.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "media/QuickTime.h"
#include "media/ShockwaveFlash.h"
#include "mediaplayer/MediaTestSupport.h"
#include "platform/host/HeadlessHost.h"
#include "platform/mediaplayer/MediaPlayer.h"

using namespace mediatest;

namespace {

// Binary mode keeps the bytes unaltered. A file that cannot be opened gives an empty vector, so
// the callers, which index into the result, need the fixtures to exist.
std::vector<uint8_t> BytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(SwfHeader, StageSizesOfPlainAndCompressedMoviesAndHostileHeaders) {
  int w = 0, h = 0;
  EXPECT_EQ(GetSwfFrameSize(WString::FromUtf8(Fixture("stage.swf")), w, h), 1);
  EXPECT_EQ(w, 550);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(GetSwfFrameSize(WString::FromUtf8(Fixture("stage_cws.swf")), w, h), 1);
  EXPECT_EQ(w, 550);
  EXPECT_EQ(h, 400);
  // A failed read sets the sizes to 0 instead of leaving the 550 x 400 of the previous call.
  EXPECT_EQ(GetSwfFrameSize(WString::FromUtf8(Fixture("missing.swf")), w, h), 0);
  EXPECT_EQ(w, 0);

  const std::vector<uint8_t> plain = BytesOf(Fixture("stage.swf"));
  std::vector<uint8_t> zero = plain;  // a rectangle of 0 x 0
  // The top five bits of byte 8 give the width of the rectangle's four fields; zero there means
  // fields of no bits, all read as 0.
  zero[8] = 0;
  for (size_t i = 9; i < zero.size(); ++i) zero[i] = 0;
  // 31-bit fields in a 21-byte file: the rectangle runs past the end.
  std::vector<uint8_t> cut(plain.begin(), plain.begin() + 21);
  // The field width becomes 31, so the rectangle needs 5 + 4 * 31 = 129 bits, or 17 bytes.
  // Starting at byte 8 it would end at byte 25, but only 21 are present.
  cut[8] = 0xFF;
  // 31-bit fields that fit: a stage far larger than 10000 pixels.
  std::vector<uint8_t> huge(plain.begin(), plain.begin() + 8);
  huge.push_back(0xF8);  // n = 31
  // With the byte above this makes exactly the 17 bytes that 129 bits need, so the size is
  // rejected for its value and not for missing data.
  for (int i = 0; i < 16; ++i) huge.push_back(i % 4 == 0 ? 0x00 : 0x7F);
  // A compressed movie whose header claims 4 GiB and whose stream is cut.
  std::vector<uint8_t> claims = BytesOf(Fixture("stage_cws.swf"));
  // Bytes 4 to 7 are the length field. The stage size must still come out as 550 x 400 whatever
  // they claim.
  claims[4] = claims[5] = claims[6] = claims[7] = 0xFF;
  std::vector<uint8_t> garbage(claims.begin(), claims.begin() + 8);
  // Inflating fails at once: the low four bits of 0xAB are 11, while a zlib stream has 8 there.
  garbage.insert(garbage.end(), 20, 0xAB);
  std::vector<uint8_t> other = plain;
  other[0] = 'G';
  // Two outcomes differ here: a readable header with an unusable stage gives 1 and the default 320
  // x 240, while an unreadable one gives 0 and 0 x 0.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int ok, width, height;
  } cases[] = {
      {"zero stage", zero, 1, 320, 240},
      {"rectangle past the end", cut, 0, 0, 0},
      {"implausible stage", huge, 1, 320, 240},
      {"length of 4 GiB", claims, 1, 550, 400},
      {"stream that does not inflate", garbage, 0, 0, 0},
      {"not a movie", other, 0, 0, 0},
      {"20 bytes", std::vector<uint8_t>(plain.begin(), plain.begin() + 20), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // w and h carry over from case to case, so every call has to write both, also when it fails.
    EXPECT_EQ(GetSwfFrameSizeFromBytes(c.data.data(), c.data.size(), w, h), c.ok);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(FlashMediaPlayer, SettingsTextRequestsAndStates) {
  MediaPlayerParams p;
  // The escaped %26 must reach the text unchanged, since a bare & would start a new setting.
  p.fileName = WString(u"C:\\m\\a%26b.flv");
  p.mediaPath = WString(u"C:\\m\\a%26b.flv");
  p.right = 320;
  p.bottom = 240;
  p.autostart = 1;
  p.controlBar = 1;
  p.controlBarOver = 1;
  WString text;
  BuildVideoPlayerFlashVars(nullptr, text, p);
  EXPECT_EQ(text.ToUtf8(),
            "file=C:\\m\\a%26b.flv&width=320&height=240&volume=100&stretching=exactfit&autostart=true"
            "&displayclick=none&controlbar=over&controlbar.margin=0&controlbar.idlehide=true");
  // A hidden bar wins over "over"; one captions part alone adds nothing; a
  // stream's server goes apart.
  p.controlBar = 0;
  p.captionsFile = WString(u"c.xml");
  // The address is split at its last slash: "clip" becomes file and the part before it streamer.
  // The upper-case scheme is still recognised and adds type=rtmp. The file setting comes from
  // mediaPath, as fileName still holds the old path.
  p.mediaPath = WString(u"RTMP://media.example.org/live/clip");
  p.mute = 1;
  // Without autostart the setting is left out, not written as false.
  p.autostart = 0;
  BuildVideoPlayerFlashVars(nullptr, text, p);
  EXPECT_EQ(text.ToUtf8(),
            "file=clip&streamer=RTMP://media.example.org/live&width=320&height=240&volume=0&stretching=exactfit"
            "&type=rtmp&displayclick=none&controlbar=none");
  // Captions need both the plugin and the file; captionsFile has been set since the previous call
  // but had no effect until now.
  p.plugins = WString(u"captions.swf");
  BuildVideoPlayerFlashVars(nullptr, text, p);
  EXPECT_NE(text.str().find(u"&plugins=captions.swf&captions.file=c.xml&captions.back=true&"), std::u16string::npos);

  // An empty first argument ends the list, so the "x" after it is dropped too.
  EXPECT_EQ(BuildExternalInterfaceRequest(WString(u"f"), WString(), WString(u"x")).ToUtf8(),
            "<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>");
  EXPECT_EQ(BuildExternalInterfaceRequest(WString(u"sendEvent"), WString(u"MUTE"), WString(u"true")).ToUtf8(),
            "<invoke name=\"sendEvent\" returntype=\"xml\"><arguments><string>MUTE</string><string>true</string>"
            "</arguments></invoke>");
  EXPECT_EQ(ReadExternalInterfaceAnswer(WString(u"<string>42</string>")).ToUtf8(), "42");
  // Without its closing tag the answer is read as empty, not as 42.
  EXPECT_EQ(ReadExternalInterfaceAnswer(WString(u"<string>42")).ToUtf8(), "");
  for (const char16_t* s : {u"PAUSED", u"buffering", u"Idle", u"playing", u"COMPLETED"})
    EXPECT_EQ(IsMediaPlayerState(WString(s)), 1);
  // Case is ignored but the whole word must match, so a trailing space is enough to fail.
  for (const char16_t* s : {u"STOPPED", u"", u"PLAYING "}) EXPECT_EQ(IsMediaPlayerState(WString(s)), 0);
}

// Members are destroyed in reverse order, so the movie goes before the window it is attached to,
// and the window before the host.
class MoviePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    mediaplayer::MediaPlayer::SetAudioOutputs("null");
    ASSERT_TRUE(owner.CreateEx(0, WString(), WString(u"movie"), WS_POPUP, RECT{0, 0, 64, 48}, nullptr, 0));
  }
  void TearDown() override {
    // Detaching comes first so that the wait below covers this movie's player as well.
    movie.Detach();
    mediaplayer::MediaPlayer::WaitForClosedPlayers();
  }
  // The owner passes the player's notifications on, as the video window does.
  struct Owner : ui::Window, MediaListener {
    // Notices that arrive before a test has set the movie pointer are dropped.
    void OnPlayerMode(MediaToken player, mediaplayer::Mode) override {
      if (movie) movie->OnNotifyMode(player);
    }
    mac::CQuickTime* movie = nullptr;
  };
  host::HeadlessHost host;
  Owner owner;
  mac::CQuickTime movie;
};

TEST_F(MoviePlayer, OpensPlaysOnceAndReportsAMovieThatDoesNotOpenOnce) {
  owner.movie = &movie;
  movie.Attach(&owner, &owner);
  // A file that is not there: 0 and no message.
  EXPECT_EQ(movie.Open(WString::FromUtf8(Fixture("missing.mov")), 1, 0, 0, 0), 0);
  EXPECT_TRUE(host.MessageBoxes().empty());

  ASSERT_EQ(movie.Open(WString::FromUtf8(Fixture("colours.mp4")), 1, 0, 0, 0), 1);
  // Open returns before the movie is usable, so the test waits for the engine before it plays.
  ASSERT_TRUE(WaitFor(host, [&] { return movie.Engine()->IsReady(); }));
  EXPECT_EQ(movie.Play(), 1);
  // A 0 from Play can also mean that nothing had to be done.
  EXPECT_EQ(movie.Play(), 0) << "already playing";
  RECT bar{};
  ASSERT_TRUE(WaitFor(host, [&] { return movie.Engine()->HasVideo(); }));
  EXPECT_EQ(movie.GetControllerBarRect(&bar), 1);
  EXPECT_EQ(bar.top, 48);
  EXPECT_EQ(movie.GetControllerBarRect(nullptr), 0);
  EXPECT_EQ(movie.Stop(), 1);
  EXPECT_EQ(movie.IsPlaying(), 0);

  TempCopy text("", "notes.mov");
  { std::ofstream(text.path) << "not a movie"; }
  // Open succeeds for any file that exists here; that the content is no movie shows only later,
  // through the message box.
  ASSERT_EQ(movie.Open(WString::FromUtf8(text.path), 1, 0, 0, 0), 1);
  ASSERT_TRUE(WaitFor(host, [&] { return !host.MessageBoxes().empty(); }));
  // The condition is never true, so this runs for its full limit and gives a second message box
  // time to appear before the count is checked.
  WaitFor(
      host, [] { return false; }, 0.3);
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(host.MessageBoxes()[0].text.ToUtf8(), "Quicktime could not open the movie specified!");
  EXPECT_EQ(movie.Play(), 0);
}

// Mode notices are posted: one may still wait in the owner's queue when its
// player is replaced. The owner hands every notice to its current player, as
// the sound window does; the new player takes only its own.
TEST(FlashMediaPlayer, ANoticeOfAReplacedPlayerIsNotTakenByTheNewOne) {
  struct Owner : ui::Window, MediaListener {
    void OnPlayerMode(MediaToken player, mediaplayer::Mode) override {
      // The result is recorded even when no player is set, so taken has one entry per notice, in
      // order of arrival.
      taken.push_back(flash && flash->OnNotifyMode(player));
    }
    CFlashMediaPlayer* flash = nullptr;
    std::vector<bool> taken;
  };
  mediaplayer::MediaPlayer::SetAudioOutputs("null");
  host::HeadlessHost host;
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, WString(), WString(u"sound"), WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
  std::vector<std::string> requests;
  auto open = [&] {
    auto player = std::make_unique<CFlashMediaPlayer>(&owner, &owner, false,
                                                      [&](const WString& r) { requests.push_back(r.ToUtf8()); });
    player->SetFlashVars(WString(u"file=") + WString::FromUtf8(Fixture("tone.wav")).str());
    player->SetMovie(WString(u"player.swf"));
    return player;
  };
  auto replaced = open();  // its opening notice waits in the queue
  ASSERT_NE(replaced->Engine(), nullptr);
  // Nothing has waited on the host yet, so the first player's notice is still queued when the
  // player goes.
  replaced.reset();
  auto current = open();
  owner.flash = current.get();
  // Notices arrive in the order they were posted: entry 0 belongs to the replaced player, entry 1
  // to the current one.
  ASSERT_TRUE(WaitFor(host, [&] { return owner.taken.size() >= 2; })) << "the two opening notices never came";
  EXPECT_FALSE(owner.taken[0]) << "the replaced player's notice was taken";
  EXPECT_TRUE(owner.taken[1]);
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests[0].find("playerReady"), std::string::npos);
  // Cleared before the player is destroyed, so a late notice finds null and not a dangling
  // pointer.
  owner.flash = nullptr;
  current.reset();
  owner.DestroyWindow();
  mediaplayer::MediaPlayer::WaitForClosedPlayers();
}

}  // namespace
