// The viewer program on a display of its own (Xvfb), without a window
// manager and under openbox, driven by real input (xdotool) and read back
// from the screen (ImageMagick's import): a page with sounds in each of
// their displays and a three-frame button of a transparent GIF. A sound
// left unplayed runs nothing; started by a click on its play bar it runs its
// doneplaying action once at its end, and a looping one loops only once
// started; a streamed sound whose server answers slowly (and then with no
// sound) is never done. The actions hide marks on the page, which the test
// awaits on the screen; the counts are read from the learner's saved profile.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../net/LoopbackServer.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFolder.h"
#include "support/CpuLoad.h"

namespace {

constexpr const char* kMediaTitle = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>1000</currentid></titledata>
  <variabledata>
    <variable id="60"><name>Done</name><initialvalue>0</initialvalue><persist_variable/></variable>
    <variable id="61"><name>LoopDone</name><initialvalue>0</initialvalue><persist_variable/></variable>
    <variable id="62"><name>LoopTicks</name><initialvalue>0</initialvalue><persist_variable/></variable>
    <variable id="63"><name>StreamDone</name><initialvalue>0</initialvalue><persist_variable/></variable>
  </variabledata>
  <resourcedata>
    <resource id="1" resourcetype="audio"><name>Tone</name><relativelink>tone.wav</relativelink></resource>
    <resource id="2" resourcetype="image"><name>Red</name><relativelink>red.bmp</relativelink></resource>
    <resource id="3" resourcetype="image"><name>Strip</name><relativelink>strip.gif</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Media on display</name>
      <bgcolor>123456</bgcolor>
      <width>300</width>
      <height>240</height>
      <page id="12" parent="10">
        <name>Sounds</name>
        <bgcolor>123456</bgcolor>
        <audio id="201" parent="12" resource="1" display="controller">
          <name>Once</name>
          <possize><point><x>0</x><y>30</y></point><size><cx>300</cx><cy>26</cy></size></possize>
          <action id="202" parent="201" on="doneplaying">
            <actionitem actiontaken="modifyvariable" targetvariable="60" modvariable="add"><targetstring>1</targetstring></actionitem>
          </action>
          <action id="203" parent="201" on="doneplaying">
            <actionitem actiontaken="hide" target="object" targetobject="501"/>
          </action>
        </audio>
        <audio id="211" parent="12" resource="1" display="controller" loop="true">
          <name>Looping</name>
          <possize><point><x>0</x><y>100</y></point><size><cx>300</cx><cy>26</cy></size></possize>
          <mediaevent><name>tick</name><value>300</value>
            <actionitem actiontaken="modifyvariable" targetvariable="62" modvariable="add"><targetstring>1</targetstring></actionitem></mediaevent>
          <mediaevent><name>mark</name><value>300</value>
            <actionitem actiontaken="hide" target="object" targetobject="502"/></mediaevent>
          <action id="212" parent="211" on="doneplaying">
            <actionitem actiontaken="modifyvariable" targetvariable="61" modvariable="add"><targetstring>1</targetstring></actionitem>
          </action>
        </audio>
        <audio id="221" parent="12" resource="1" display="newimage" imgresource="2">
          <name>Own picture</name>
          <possize><point><x>100</x><y>60</y></point><size><cx>40</cx><cy>30</cy></size></possize>
        </audio>
        <audio id="231" parent="12" resource="1" display="speaker">
          <name>Speaker</name>
          <possize><point><x>20</x><y>140</y></point><size><cx>40</cx><cy>40</cy></size></possize>
        </audio>
        <audio id="241" parent="12" display="controller" audiotype="real">
          <name>Slow stream</name>
          <url>STREAM</url>
          <possize><point><x>0</x><y>200</y></point><size><cx>300</cx><cy>26</cy></size></possize>
          <action id="242" parent="241" on="doneplaying">
            <actionitem actiontaken="modifyvariable" targetvariable="63" modvariable="add"><targetstring>1</targetstring></actionitem>
          </action>
        </audio>
        <button id="301" parent="12" resource="3" use3framegif="true">
          <name>Strip</name>
          <possize><point><x>160</x><y>60</y></point><size><cx>20</cx><cy>20</cy></size></possize>
        </button>
        <text id="501" parent="12">
          <name>Once mark</name>
          <rtf>{\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs4 \par}</rtf>
          <bgcolor>00FF00</bgcolor>
          <possize><point><x>10</x><y>4</y></point><size><cx>30</cx><cy>20</cy></size></possize>
        </text>
        <text id="502" parent="12">
          <name>Tick mark</name>
          <rtf>{\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs4 \par}</rtf>
          <bgcolor>0000FF</bgcolor>
          <possize><point><x>60</x><y>4</y></point><size><cx>30</cx><cy>20</cy></size></possize>
        </text>
        <button id="401" parent="12">
          <name>Quit</name>
          <possize><point><x>200</x><y>150</y></point><size><cx>80</cx><cy>30</cy></size></possize>
          <actionitem actiontaken="exit"/>
        </button>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";

// A page whose movie (3 s) and tone (2 s) start with it; showing the page
// marks it seen, a persistent variable the close saves.
constexpr const char* kPlayingTitle = R"(<?xml version="1.0" encoding="UTF-8"?>
<venduletitle vendulefileversion="12">
  <titledata titletype="standard"><currentid>1000</currentid></titledata>
  <variabledata>
    <variable id="60"><name>Seen</name><initialvalue>0</initialvalue><persist_variable/></variable>
  </variabledata>
  <resourcedata>
    <resource id="1" resourcetype="video"><name>Movie</name><relativelink>movie.mp4</relativelink></resource>
    <resource id="2" resourcetype="audio"><name>Tone</name><relativelink>tone.wav</relativelink></resource>
  </resourcedata>
  <objectdata>
    <title id="10">
      <name>Playing</name>
      <bgcolor>123456</bgcolor>
      <width>300</width>
      <height>240</height>
      <page id="12" parent="10">
        <name>Playing</name>
        <bgcolor>123456</bgcolor>
        <action id="13" parent="12" on="show">
          <actionitem actiontaken="modifyvariable" targetvariable="60" modvariable="add"><targetstring>1</targetstring></actionitem>
        </action>
        <video id="301" parent="12" resource="1" displaycontroller="false" autostart="true">
          <name>Movie</name>
          <possize><point><x>10</x><y>10</y></point><size><cx>160</cx><cy>120</cy></size></possize>
        </video>
        <audio id="201" parent="12" resource="2" display="none" autostart="true">
          <name>Tone</name>
        </audio>
      </page>
    </title>
  </objectdata>
</venduletitle>
)";

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned long At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return ~0ul;
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return (unsigned long)p[0] << 16 | p[1] << 8 | p[2];
  }
};

// A binary PPM as ImageMagick writes it (no comments).
Shot ReadPpm(const std::string& path) {
  Shot s;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> s.width >> s.height >> maxValue) || magic != "P6" || maxValue != 255) return Shot{};
  in.get();
  s.rgb.resize(size_t(s.width) * s.height * 3);
  if (!in.read(reinterpret_cast<char*>(s.rgb.data()), std::streamsize(s.rgb.size()))) return Shot{};
  return s;
}

// An Xvfb display of the test's own (xvfb-run -a), so that a window manager
// started on it touches no other test's windows.
void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& dir) : dir_(dir) {
    const std::string script = "echo \"$DISPLAY $XAUTHORITY\" > '" + dir + "/display.tmp'; mv '" + dir +
                               "/display.tmp' '" + dir + "/display'; while [ ! -e '" + dir +
                               "/stop' ]; do sleep 0.1; done";
    // Two servers started at once may pick the same free number, and one
    // of them fails: a failed start is tried again.
    for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt) {
      if (server_) Stop();
      server_ = std::make_unique<ChildProcess>();
      if (!server_->Start(FindProgram("xvfb-run"), {"-a", "-s", "-screen 0 1024x768x24 -noreset", "sh", "-c", script}))
        return;
      for (int i = 0; i < 2000 && name_.empty() && server_->IsRunning(); ++i) {
        std::ifstream(dir + "/display") >> name_ >> auth_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~PrivateDisplay() {
    std::ofstream(dir_ + "/stop") << "";
    if (server_) Stop();
  }
  const std::string& Name() const { return name_; }
  // The environment of a program shown on this display.
  std::vector<std::string> Environment() const { return {"DISPLAY=" + name_, "XAUTHORITY=" + auth_}; }
  // Runs a shell command line on this display; whether it succeeded.
  bool Run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_ + " XAUTHORITY='" + auth_ + "' " + command + " >/dev/null 2>&1").c_str()) ==
           0;
  }
  Shot Screenshot() const {
    const std::string path = dir_ + "/screen.ppm";
    std::filesystem::remove(path);
    if (!Run("timeout 20 import -window root -depth 8 ppm:'" + path + "'")) return Shot{};
    return ReadPpm(path);
  }
  void Click(int x, int y) const {
    Run("timeout 20 xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  // Starts openbox on this display; whether it came to manage it.
  bool StartWindowManager(ChildProcess* wm) const {
    ChildProcess::Options o;
    o.environment = Environment();
    o.stdoutFile = o.stderrFile = "/dev/null";
    if (!wm->Start(FindProgram("openbox"), {}, o, nullptr)) return false;
    for (int i = 0; i < 200; ++i, Pause(0.05))
      if (Run("timeout 20 xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'")) return true;
    return false;
  }
  // Starts the viewer program on `dir`/title.qzt on this display, without a
  // sound device, its settings and its output in `dir`.
  bool StartViewer(ChildProcess* viewer, const std::string& dir) const {
    ChildProcess::Options o;
    o.environment = Environment();
    o.environment.insert(o.environment.end(),
                         {"XDG_CONFIG_HOME=" + dir + "/config", "NO_AT_BRIDGE=1", "VENDULE_AUDIO_OUTPUT=null"});
    o.stdoutFile = dir + "/viewer.out";
    o.stderrFile = dir + "/viewer.err";
    return viewer->Start(VENDULE_VIEWER_PROGRAM, {dir + "/title.qzt"}, o, nullptr);
  }

 private:
  std::string dir_, name_, auth_;
  void Stop() {
    if (!server_->Wait(10000)) {
      server_->Signal(SIGTERM);
      server_->Wait(10000);
    }
  }

  std::unique_ptr<ChildProcess> server_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saved value of a persistent variable in the profile ("0-" and the
// value); "0", its initial value, when none was saved.
std::string SavedValue(const std::string& profile, const std::string& name) {
  std::ifstream in(profile);
  const std::string key = "Var" + name + "-Value=0-";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "0";
}

class MediaOnDisplay : public ::testing::TestWithParam<bool> {};

TEST_P(MediaOnDisplay, SoundsRunTheirActionsOnlyWhenPlayedAndTheirPicturesShow) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "openbox", "xprop", "convert"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << "no " << tool;
  const bool managed = GetParam();
  TempFolder dir("VenduleMediaOnDisplay-");
  ASSERT_TRUE(dir.IsValid());
  const std::string& d = dir.GetPath();
  TempFolder serverDir("VenduleMediaOnDisplayServer-");
  loopback::Server server(serverDir.GetPath(), {});
  ASSERT_TRUE(server.Start());
  std::string title = kMediaTitle;
  title.replace(title.find("STREAM"), 6, server.Base() + "/slow");
  std::ofstream(d + "/title.qzt") << title;
  std::filesystem::copy_file(std::string(VENDULE_FIXTURES) + "/media/tone.wav", d + "/tone.wav");
  std::filesystem::copy_file(std::string(VENDULE_FIXTURES) + "/images/gifanim/outside.gif", d + "/strip.gif");
  ASSERT_EQ(std::system(("convert -size 40x30 xc:red -type TrueColor 'BMP3:" + d + "/red.bmp'").c_str()), 0);

  PrivateDisplay display(d);
  ASSERT_FALSE(display.Name().empty());
  ChildProcess wm;
  if (managed) {
    ASSERT_TRUE(display.StartWindowManager(&wm)) << "openbox did not start";
  }
  ChildProcess viewer;
  ASSERT_TRUE(display.StartViewer(&viewer, d));
  // The page on the screen: its colour's top-left corner.
  constexpr unsigned long kPage = 0x123456;
  int ox = -1, oy = -1;
  Shot shot;
  for (int i = 0; i < 200 && ox < 0 && viewer.IsRunning(); ++i, Pause(0.1)) {
    shot = display.Screenshot();
    int minX = shot.width, minY = shot.height;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.At(x, y) == kPage) {
          minX = std::min(minX, x);
          minY = std::min(minY, y);
        }
    // Shown whole: the page's bottom-right corner has the colour too.
    if (minX < shot.width && shot.At(minX + 299, minY + 239) == kPage) ox = minX, oy = minY;
  }
  ASSERT_GE(ox, 0) << "the page never showed; the viewer " << (viewer.IsRunning() ? "runs" : "ended")
                   << ", saying: " << ReadText(d + "/viewer.err");
  // Takes screenshots until `wanted` holds of one, for 30 s at most.
  auto awaitScreen = [&](const auto& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (viewer.IsRunning()) {
      shot = display.Screenshot();
      if (wanted(shot)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      Pause(0.1);
    }
    return false;
  };
  // The marks of the sound's end and of the loop's tick, green and blue.
  const int onceX = ox + 10 + 25, tickX = ox + 60 + 25, markY = oy + 4 + 15;
  ASSERT_TRUE(awaitScreen([&](const Shot& s) {
    return s.At(ox + 120, oy + 75) == 0xFF0000ul && s.At(ox + 160 + 15, oy + 60 + 10) == 0xFF0000ul &&
           s.At(onceX, markY) == 0x00FF00ul && s.At(tickX, markY) == 0x0000FFul;
  })) << "the pictures and both marks never showed together (a hidden mark: a sound ran unplayed)";
  EXPECT_EQ(shot.At(ox + 120, oy + 75), 0xFF0000ul);      // the sound's own picture
  EXPECT_EQ(shot.At(ox + 160 + 3, oy + 60 + 10), kPage);  // the strip's clear half
  EXPECT_EQ(shot.At(ox + 160 + 15, oy + 60 + 10), 0xFF0000ul);

  // The first sound, played by its bar, hides its mark at its end.
  display.Click(ox + 5, oy + 30 + 5);
  ASSERT_TRUE(awaitScreen([&](const Shot& s) { return s.At(onceX, markY) == kPage; }))
      << "the played sound's end never came"
      << (shot.At(tickX, markY) == kPage ? "; the unplayed looping sound ticked" : "");
  // Nobody played the looping one: had it started by itself with the page,
  // before the click, its tick 0.3 s into the tone would have come before
  // the end of the tone started later.
  EXPECT_EQ(shot.At(tickX, markY), 0x0000FFul) << "the unplayed looping sound ticked";
  display.Click(ox + 5, oy + 100 + 5);
  ASSERT_TRUE(awaitScreen([&](const Shot& s) { return s.At(tickX, markY) == kPage; }))
      << "the played looping sound never ticked";
  display.Click(ox + 240, oy + 165);  // Quit
  ASSERT_TRUE(viewer.Wait(30000)) << "the viewer did not end";
  EXPECT_EQ(viewer.ExitCode(), 0);
  if (managed) {
    wm.Signal(SIGTERM);
    wm.Wait();
  }
  const std::string profile = d + "/config/Ostrabyte/Vendule/profile.ini";
  EXPECT_EQ(SavedValue(profile, "Done"), "1");      // once, at the end of the play
  EXPECT_EQ(SavedValue(profile, "LoopDone"), "0");  // a looping sound is never done
  EXPECT_EQ(SavedValue(profile, "StreamDone"), "0");
  EXPECT_NE(SavedValue(profile, "LoopTicks"), "0");  // the tick its mark showed was counted
}

// Closing the window while the page's movie and tone play ends the program,
// with every core of the machine busy and no sound device, and the run is
// saved. The end waits on no player: the bound is the test's deadline for a
// program that hangs, not a timing of the close (the X server, xdotool and
// the program share the loaded cores).
TEST_P(MediaOnDisplay, ClosingWhileAMovieAndASoundPlayEndsTheProgram) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "openbox", "xprop", "ffmpeg"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << "no " << tool;
  const bool managed = GetParam();
  TempFolder dir("VenduleMediaClose-");
  ASSERT_TRUE(dir.IsValid());
  const std::string& d = dir.GetPath();
  std::ofstream(d + "/title.qzt") << kPlayingTitle;
  std::filesystem::copy_file(std::string(VENDULE_FIXTURES) + "/media/tone.wav", d + "/tone.wav");
  ASSERT_EQ(
      std::system(("timeout 120 ffmpeg -hide_banner -loglevel error -y -nostdin -f lavfi -i testsrc=s=160x120:r=25:d=3 "
                   "-f lavfi -i sine=frequency=300:sample_rate=22050:duration=3 -c:v mpeg4 -pix_fmt yuv420p "
                   "-c:a aac -shortest '" +
                   d + "/movie.mp4'")
                      .c_str()),
      0);

  PrivateDisplay display(d);
  ASSERT_FALSE(display.Name().empty());
  ChildProcess wm;
  if (managed) {
    ASSERT_TRUE(display.StartWindowManager(&wm)) << "openbox did not start";
  }
  gtktest::CpuLoad load;
  ChildProcess viewer;
  ASSERT_TRUE(display.StartViewer(&viewer, d));
  // The movie plays on the screen: its picture is on the page (not the
  // page's colour) and changes.
  unsigned long first = 0;
  bool playing = false;
  for (int i = 0; i < 600 && !playing && viewer.IsRunning(); ++i, Pause(0.05)) {
    const Shot shot = display.Screenshot();
    int ox = -1, oy = -1;
    for (int y = 0; y < shot.height && ox < 0; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.At(x, y) == 0x123456ul && shot.At(x + 299, y + 239) == 0x123456ul) {
          ox = x, oy = y;
          break;
        }
    if (ox < 0) continue;
    const unsigned long now = shot.At(ox + 10 + 80, oy + 10 + 100);
    if (first == 0) first = now | 0x1000000ul;
    else playing = now != (first & 0xFFFFFFul);
  }
  ASSERT_TRUE(playing) << "the movie never played";
  ASSERT_TRUE(display.Run(
      "id=$(timeout 20 xdotool search --onlyvisible --name '^Playing$' | head -n1) && "
      "timeout 20 xdotool windowactivate --sync $id 2>/dev/null || timeout 20 xdotool windowfocus --sync $id; "
      "timeout 20 xdotool key alt+F4"));
  // A viewer that waits on a player or mpv as it ends is still running at
  // the deadline; the ended one took well under it.
  const bool ended = viewer.Wait(10000);
  if (!ended) {
    viewer.Signal(SIGKILL);
    viewer.Wait();
  }
  ASSERT_TRUE(ended) << "the viewer did not end within 10 s of the close";
  EXPECT_EQ(viewer.ExitCode(), 0);
  if (managed) {
    wm.Signal(SIGTERM);
    wm.Wait();
  }
  EXPECT_EQ(SavedValue(d + "/config/Ostrabyte/Vendule/profile.ini", "Seen"), "1");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, MediaOnDisplay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });

}  // namespace
