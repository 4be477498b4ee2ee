// The player over the real libmpv (null audio output, software rendering into
// the player's surface) on the fixture sound and video.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "../net/LoopbackServer.h"
#include "MediaTestSupport.h"
#include "platform/gfx/GfxDefs.h"
#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "support/SpecialFiles.h"

using mediaplayer::MediaPlayer;
using mediaplayer::Mode;
using namespace mediatest;

namespace {

// Holds one mpv thread in a signal handler until released: the test decides
// when mpv's video thread may go on.
std::atomic<bool> gThreadHeld{false};
std::atomic<bool> gThreadRelease{false};
void HoldThread(int) {
  gThreadHeld = true;
  while (!gThreadRelease.load()) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// The thread ids of this process's threads named `name` (mpv names its own).
std::vector<pid_t> ThreadsNamed(const std::string& name, std::string* all) {
  std::vector<pid_t> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    *all += comm + " ";
    if (comm == name || comm == "mpv/" + name) found.push_back(static_cast<pid_t>(std::stol(task.path().filename())));
  }
  return found;
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    MediaPlayer::SetAudioOutputs("null");
    ASSERT_TRUE(owner.CreateEx(0, WString(), WString(u"owner"), WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
  }
  void TearDown() override {
    player.reset();
    MediaPlayer::WaitForClosedPlayers();
    owner.DestroyWindow();
  }
  MediaPlayer& Make(bool video) {
    mediaplayer::Options options;
    options.owner = owner.GetSafeHwnd();
    options.listener = &owner;
    options.video = video;
    player = std::make_unique<MediaPlayer>(options);
    return *player;
  }
  bool Wait(const std::function<bool()>& done, double seconds = 30) { return WaitFor(host, done, seconds); }
  bool Seen(Mode mode) const {
    for (int m : owner.modes)
      if (m == static_cast<int>(mode)) return true;
    return false;
  }

  host::HeadlessHost host;
  RecordingOwner owner;
  std::unique_ptr<MediaPlayer> player;
};

TEST_F(Player, SoundPlaysPausesAndEndsAtItsLengthInRealTime) {
  MediaPlayer& p = Make(false);
  ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("tone.wav"))));
  EXPECT_EQ(p.Current(), Mode::kOpening);
  ASSERT_TRUE(Wait([&] { return p.IsReady() && p.Length() > 0; }));
  EXPECT_NEAR(p.Length(), 2000, 50);
  EXPECT_EQ(p.Current(), Mode::kStopped);
  EXPECT_FALSE(p.HasVideo());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Play(false));
  EXPECT_TRUE(p.IsPlaying());
  ASSERT_TRUE(Wait([&] { return p.Position() >= 400; }));
  // Pause holds the position: a second later it has not moved on (playing,
  // it would have moved by a second).
  ASSERT_TRUE(p.Pause());
  EXPECT_EQ(p.Current(), Mode::kPaused);
  ASSERT_TRUE(Wait([&] { return p.EngineHolds(); }));
  const int64_t held = p.Position();
  Wait([] { return false; }, 1.0);
  EXPECT_LT(p.Position() - held, 150);
  EXPECT_LT(p.Position(), 1900);

  ASSERT_TRUE(p.Play(false));
  ASSERT_TRUE(Wait([&] { return p.IsAtEnd(); }));
  // The medium's clock, not the decoder's speed: two seconds less the pause.
  EXPECT_GE(Since(start), 1.8);
  EXPECT_EQ(p.Current(), Mode::kStopped);
  EXPECT_EQ(p.Position(), p.Length());
  EXPECT_TRUE(Seen(Mode::kPlaying));
  EXPECT_TRUE(Seen(Mode::kPaused));
  EXPECT_EQ(owner.modes.back(), static_cast<int>(Mode::kStopped));

  // Playing at the end starts from the beginning.
  ASSERT_TRUE(p.Play(false));
  ASSERT_TRUE(Wait([&] { return p.IsPlaying() && p.Position() > 0 && p.Position() < 1500; }));
}

TEST_F(Player, StopGoesBackToTheStartAndLoopRestarts) {
  MediaPlayer& p = Make(false);
  ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("tone.mp3"))));
  ASSERT_TRUE(p.Play(true));  // asked before it is ready: plays once ready
  ASSERT_TRUE(Wait([&] { return p.IsPlaying() && p.Position() >= 300; }));
  ASSERT_TRUE(p.Stop());
  EXPECT_EQ(p.Current(), Mode::kStopped);
  EXPECT_EQ(p.Position(), 0);
  ASSERT_TRUE(Wait([&] { return p.EngineHolds(); }));
  Wait([] { return false; }, 1.0);
  EXPECT_LT(p.Position(), 150);

  ASSERT_TRUE(p.Play(true));
  ASSERT_TRUE(Wait([&] { return p.LoopCount() >= 1 && p.Position() > 100; }));
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_FALSE(p.IsAtEnd());
}

TEST_F(Player, WithoutASoundDeviceTheSoundStillTakesItsTime) {
  // A sound server that is not there: mpv falls back to its null output,
  // which keeps real time (without it the tone would end at once).
  const char* old = std::getenv("PULSE_SERVER");
  const std::string saved = old ? old : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/vendule-no-sound", 1);
  MediaPlayer::SetAudioOutputs("pulse");
  MediaPlayer& p = Make(false);
  ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("tone.wav"))));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Play(false));
  ASSERT_TRUE(Wait([&] { return p.IsAtEnd(); }));
  // The null output reports the end once its last buffer (a few tenths of a
  // second) is taken; the player holds it until that buffer's time has passed.
  EXPECT_GE(Since(start), 1.9);
  EXPECT_NEAR(p.Position(), 2000, 50);
  if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
  else unsetenv("PULSE_SERVER");
}

TEST_F(Player, VideoFramesReachTheSurfaceWithTheirColours) {
  MediaPlayer& p = Make(true);
  ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("colours.mp4"))));
  // The first frame shows while the movie stands at its start.
  ASSERT_TRUE(Wait([&] { return p.FramesRendered() > 0; }));
  EXPECT_EQ(p.NaturalWidth(), 64);
  EXPECT_EQ(p.NaturalHeight(), 48);
  EXPECT_EQ(p.SurfaceWidth(), 64);
  const uint32_t first = p.SurfacePixel(32, 24);
  EXPECT_GT((first >> 16) & 0xFF, 200u) << std::hex << first;  // red
  EXPECT_LT(first & 0xFF, 60u);
  EXPECT_GT(owner.frames, 0);

  p.SetSurfaceSize(128, 96);
  ASSERT_TRUE(p.Play(false));
  ASSERT_TRUE(
      Wait([&] { return p.Position() >= 1300 && p.SurfaceWidth() == 128 && (p.SurfacePixel(64, 48) & 0xFF) > 200; }));
  const uint32_t second = p.SurfacePixel(64, 48);
  EXPECT_LT((second >> 16) & 0xFF, 60u) << std::hex << second;  // blue
  ASSERT_TRUE(Wait([&] { return p.IsAtEnd(); }));
  EXPECT_NEAR(p.Length(), 2000, 100);
}

TEST_F(Player, RenderingAFrameNeverWaitsForMpvsVideoThread) {
  // The frame is rendered on the UI thread; were the render call to wait
  // until mpv's video thread has presented the frame (or the frame is due),
  // an animation on the same page would stall while a video plays. mpv's
  // video thread is held right after it hands a frame over: the render
  // call must come back while it is still held.
  MediaPlayer& p = Make(true);
  ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("colours.mp4"))));
  ASSERT_TRUE(p.Play(false));
  ASSERT_TRUE(Wait([&] { return p.IsPlaying() && p.Position() >= 300 && p.FramesRendered() > 0; }));
  std::string names;
  const std::vector<pid_t> video = ThreadsNamed("vo", &names);
  ASSERT_EQ(video.size(), 1u) << "threads: " << names;

  // The next frame handed over by the video thread, taken off the queue
  // undelivered (the player renders it when its message comes).
  constexpr UINT kPlayerFrameMessage = WM_USER + 0x3A1;
  bool handedOver = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!handedOver && std::chrono::steady_clock::now() < until) {
    MSG msg{};
    while (!handedOver && ui::PeekMessage(&msg, ui::PM_REMOVE)) {
      if (msg.message == kPlayerFrameMessage) handedOver = true;
      else ui::DispatchMessage(&msg);
    }
    if (!handedOver) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(handedOver) << "the video thread handed no frame over in 20 s";

  gThreadHeld = false;
  gThreadRelease = false;
  struct sigaction hold {
  }, old{};
  hold.sa_handler = HoldThread;
  hold.sa_flags = SA_RESTART;
  sigemptyset(&hold.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &hold, &old), 0);
  ASSERT_EQ(syscall(SYS_tgkill, ::getpid(), video[0], SIGUSR2), 0);
  std::atomic<bool> returned{false};
  // Lets the video thread go once the render call is back, or after 15 s.
  std::thread releaser([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!returned && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gThreadRelease = true;
  });
  const auto heldBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gThreadHeld && std::chrono::steady_clock::now() < heldBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool held = gThreadHeld;
  bool rendered = false, backWhileHeld = false;
  if (held) {
    rendered = p.RenderPendingFrame();
    backWhileHeld = !gThreadRelease;
  }
  returned = true;
  releaser.join();
  // A signal never taken may still come: the hold (released) stays its handler.
  if (held) sigaction(SIGUSR2, &old, nullptr);
  ASSERT_TRUE(held) << "mpv's video thread never took the hold signal";
  EXPECT_TRUE(rendered);
  EXPECT_TRUE(backWhileHeld) << "the render call waited for mpv's video thread (15 s, until it was let go)";
  // Released, the movie plays on to its end.
  ASSERT_TRUE(Wait([&] { return p.IsAtEnd(); }));
}

TEST_F(Player, BadMediaFailWithoutBlocking) {
  TempCopy text("", "notes.wav");
  { std::ofstream(text.path) << "These are not sounds at all, just words.\n"; }
  TempCopy empty("", "empty.mp3");
  { std::ofstream(empty.path); }
  TempCopy cut("", "cut.mp4");
  {
    std::ifstream in(Fixture("colours.mp4"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut.path, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  const std::string opened[] = {Fixture("missing.wav"), text.path, empty.path, cut.path};
  for (const std::string& name : opened) {
    SCOPED_TRACE(name);
    MediaPlayer& p = Make(true);
    ASSERT_TRUE(p.Open(WString::FromUtf8(name)));
    ASSERT_TRUE(Wait([&] { return p.Failed(); }));
    EXPECT_EQ(p.Current(), Mode::kNone);
    EXPECT_FALSE(p.Play(false));
    EXPECT_EQ(p.Position(), 0);
  }
  const char* refused[] = {"ftp://127.0.0.1/tone.wav", "lavfi://sine", "av://lavfi:sine", "-", "tone.wav",
                           "file:///etc/passwd",       "memory://RIFF"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    MediaPlayer& p = Make(false);
    EXPECT_FALSE(p.Open(WString::FromUtf8(name)));
    EXPECT_EQ(p.Current(), Mode::kNone);
    EXPECT_FALSE(p.Play(false));
  }
}

// A media path naming a FIFO, a device or a folder is refused on the spot:
// mpv never waits on the FIFO or plays the device as a stream.
TEST_F(Player, FifosDevicesAndFoldersAreRefused) {
  TempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  for (const special_files::Kind& kind : special_files::Make(dir.GetPath(), ".wav")) {
    SCOPED_TRACE(kind.name);
    MediaPlayer& p = Make(false);
    bool opened = true;
    EXPECT_TRUE(special_files::ReturnsAtOnce(kind, [&] { opened = p.Open(WString::FromUtf8(kind.path)); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(p.Current(), Mode::kNone);
    EXPECT_FALSE(p.Play(false));
  }
}

TEST_F(Player, AStreamThatNeverAnswersKeepsTheCallerFree) {
  // A server that takes the connection and says nothing.
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(server, 4), 0);
  socklen_t length = sizeof(address);
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/sound.mp3";

  MediaPlayer& p = Make(false);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Open(WString::FromUtf8(url)));
  EXPECT_TRUE(p.Play(false));
  Wait([] { return false; }, 0.5);
  EXPECT_EQ(p.Current(), Mode::kOpening);
  EXPECT_FALSE(p.IsPlaying());
  player.reset();  // let go while the request still hangs
  // Far below the player's network time-out of 20 s.
  EXPECT_LT(Since(start), 5.0);
  close(server);
}

// A folder served over HTTP, or HTTPS with a self-signed certificate, on
// 127.0.0.1 (tests/mediaplayer/media_server.py); every path asked for is logged.
class MediaServer {
 public:
  MediaServer(const std::string& dir, bool secure) : dir_(dir) {
    std::vector<std::string> args = {std::string(VENDULE_FIXTURES) + "/../mediaplayer/media_server.py",
                                     "--dir",
                                     dir,
                                     "--portfile",
                                     dir + "/.port",
                                     "--log",
                                     dir + "/.log"};
    if (secure) {
      if (!loopback::MakeCertificate(dir, "server", "IP:127.0.0.1", &cert_, &key_)) return;
      args.insert(args.end(), {"--cert", cert_, "--key", key_});
    }
    if (!process_.Start(FindProgram("python3"), args, nullptr)) return;
    for (int i = 0; i < 1000 && port_ == 0 && process_.IsRunning(); ++i) {
      std::ifstream(dir + "/.port") >> port_;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~MediaServer() {
    process_.Signal(SIGKILL);
    process_.Wait();
  }
  bool Ok() const { return port_ > 0; }
  std::string Url(const std::string& path) const {
    return std::string(cert_.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }
  const std::string& Certificate() const { return cert_; }
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    std::ifstream f(dir_ + "/.log");
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
  }

 private:
  std::string dir_, cert_, key_;
  ChildProcess process_;
  int port_ = 0;
};

void WritePlaylist(const std::string& path, const std::string& segment) {
  std::ofstream(path) << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n"
                      << segment << "\n#EXT-X-ENDLIST\n";
}

// A playlist fetched over HTTP plays its segments from the server, never from
// a local file it names; a local playlist never reaches the network.
TEST_F(Player, NetworkMediaNeverReachLocalFilesNorLocalOnesTheNetwork) {
  TempFolder served("VenduleServed-"), local("VenduleLocal-");
  std::filesystem::copy_file(Fixture("tone.ts"), served.GetPath() + "/tone.ts");
  std::filesystem::copy_file(Fixture("tone.ts"), local.GetPath() + "/secret.ts");
  MediaServer server(served.GetPath(), false);
  ASSERT_TRUE(server.Ok());
  WritePlaylist(served.GetPath() + "/remote.m3u8", server.Url("tone.ts"));
  WritePlaylist(served.GetPath() + "/local.m3u8", "file://" + local.GetPath() + "/secret.ts");
  WritePlaylist(local.GetPath() + "/fetches.m3u8", server.Url("tone.ts?from-local"));
  WritePlaylist(local.GetPath() + "/own.m3u8", "secret.ts");

  struct Case {
    std::string name;
    bool plays;
  };
  const Case cases[] = {{server.Url("remote.m3u8"), true},
                        {server.Url("local.m3u8"), false},
                        {local.GetPath() + "/own.m3u8", true},
                        {local.GetPath() + "/fetches.m3u8", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaPlayer& p = Make(false);
    ASSERT_TRUE(p.Open(WString::FromUtf8(c.name)));
    ASSERT_TRUE(p.Play(false));
    ASSERT_TRUE(Wait([&] { return p.Failed() || p.IsAtEnd() || p.Position() >= 500; }));
    EXPECT_EQ(p.Position() >= 500, c.plays) << p.Position();
  }
  for (const std::string& r : server.Requests()) EXPECT_EQ(r.find("from-local"), std::string::npos) << r;
}

// Media over https are refused from a server whose certificate the system
// does not trust, as the results are, and played once it is trusted.
TEST_F(Player, HttpsMediaAreFetchedWithTheCertificateChecked) {
  TempFolder served("VenduleServed-");
  std::filesystem::copy_file(Fixture("tone.wav"), served.GetPath() + "/tone.wav");
  MediaServer server(served.GetPath(), true);
  ASSERT_TRUE(server.Ok());
  unsetenv("VENDULE_CA_FILE");
  {
    MediaPlayer& p = Make(false);
    ASSERT_TRUE(p.Open(WString::FromUtf8(server.Url("tone.wav"))));
    ASSERT_TRUE(p.Play(false));
    ASSERT_TRUE(Wait([&] { return p.Failed() || p.Position() >= 300; }));
    EXPECT_TRUE(p.Failed());
  }
  EXPECT_TRUE(server.Requests().empty());  // refused at the handshake
  setenv("VENDULE_CA_FILE", server.Certificate().c_str(), 1);
  MediaPlayer& p = Make(false);
  ASSERT_TRUE(p.Open(WString::FromUtf8(server.Url("tone.wav"))));
  ASSERT_TRUE(p.Play(false));
  EXPECT_TRUE(Wait([&] { return p.Failed() || p.Position() >= 300; }));
  EXPECT_FALSE(p.Failed());
  unsetenv("VENDULE_CA_FILE");
}

// The learner's own player set-up never reaches the program's player: no
// config file, no scripts, and no download helper for an address that fails.
TEST_F(Player, TheSystemPlayersConfigScriptsAndDownloaderStayOff) {
  TempFolder home("VenduleMpvHome-"), served("VenduleServed-");
  const std::string marker = home.GetPath() + "/ran";
  std::filesystem::create_directories(home.GetPath() + "/mpv/scripts");
  std::filesystem::create_directories(home.GetPath() + "/bin");
  std::ofstream(home.GetPath() + "/mpv/mpv.conf") << "start=1\n";
  std::ofstream(home.GetPath() + "/mpv/scripts/mark.lua")
      << "local f = io.open('" << marker << "-script', 'w')\nif f then f:close() end\n";
  for (const char* tool : {"yt-dlp", "youtube-dl"}) {
    const std::string path = home.GetPath() + "/bin/" + tool;
    std::ofstream(path) << "#!/bin/sh\ntouch '" << marker << "-" << tool << "'\nexit 1\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  MediaServer server(served.GetPath(), false);
  ASSERT_TRUE(server.Ok());
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("MPV_HOME", (home.GetPath() + "/mpv").c_str(), 1);
  setenv("PATH", (home.GetPath() + "/bin:" + savedPath).c_str(), 1);
  {
    MediaPlayer& p = Make(false);
    ASSERT_TRUE(p.Open(WString::FromUtf8(Fixture("tone.wav"))));
    ASSERT_TRUE(Wait([&] { return p.IsReady() && p.Length() > 0; }));
    Wait([] { return false; }, 0.3);
    EXPECT_EQ(p.Position(), 0);  // "start=1" was not read
    MediaPlayer& missing = Make(false);
    ASSERT_TRUE(missing.Open(WString::FromUtf8(server.Url("watch?v=1"))));
    ASSERT_TRUE(Wait([&] { return missing.Failed(); }));
    Wait([] { return false; }, 0.5);
  }
  setenv("PATH", savedPath.c_str(), 1);
  unsetenv("MPV_HOME");
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"/watch?v=1"});
  for (const char* what : {"-script", "-yt-dlp", "-youtube-dl"})
    EXPECT_FALSE(std::filesystem::exists(marker + what)) << what;
}

}  // namespace
