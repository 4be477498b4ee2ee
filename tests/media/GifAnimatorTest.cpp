#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "TiffBmpGifFixtures.h"
#include "media/GifAnimator.h"
#include "media/imagelib/GifWriter.h"
#include "platform/host/HeadlessHost.h"
#include "platform/text/WString.h"
#include "platform/ui/Window.h"

namespace {

// Counts the animator's notices; a handler may act on the end.
class AnimWindow : public ui::Window, public GifAnimListener {
 public:
  ~AnimWindow() override { DestroyWindow(); }
  void OnGifAnimFrame(const RECT& changed) override {
    ++frames;
    last = changed;
  }
  void OnGifAnimDone() override {
    ++done;
    if (onDone) onDone();
  }
  int frames = 0, done = 0;
  RECT last{};
  std::function<void()> onDone;
};

// Colours of the test animations: index i.
constexpr COLORREF kColors[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

struct FrameInfo {
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};
  FrameInfo() {
    header.biSize = 40;
    header.biBitCount = 8;
    for (int i = 0; i < 5; ++i)
      colors[i] = RGBQUAD{GetBValue(kColors[i]), GetGValue(kColors[i]), GetRValue(kColors[i]), 0};
  }
};

struct Frame {
  int w, h, left, top, delay;
  int transparent = 0;  // 1: index 0 is clear
  int dispose = 0;      // 8: to the background
  std::function<int(int, int)> index;
};

class GifAnimator : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "gifanim_XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_TRUE(window.Create(u"", u"anim", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, 0));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes an animation of frames on a screen the size of the first frame.
  WString Write(const std::vector<Frame>& frames, int loop) {
    std::vector<Bytes> rows;
    std::vector<GifBlockRecord> records(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      const size_t stride = (size_t(f.w) + 3) / 4 * 4;
      Bytes r(stride * size_t(f.h));
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) r[size_t(f.h - 1 - y) * stride + size_t(x)] = uint8_t(f.index(x, y));
      rows.push_back(std::move(r));
      GifBlockRecord& g = records[i];
      g.width = f.w, g.height = f.h, g.left = f.left, g.top = f.top, g.delay = uint32_t(f.delay);
      g.transparent = uint32_t(f.transparent), g.disposeToBackground = uint32_t(f.dispose);
    }
    for (size_t i = 0; i < frames.size(); ++i) records[i].rows = rows[i].data();
    const std::string path = dir_ + "/a.gif";
    FrameInfo info;
    EXPECT_EQ(ImageWriteAnimGif(WString::FromUtf8(path).c_str(), int(frames.size()), loop, records.data(),
                                reinterpret_cast<const BITMAPINFO*>(&info)),
              ImageOk);
    return WString::FromUtf8(path);
  }

  static std::vector<Frame> Solid(int count, int delay) {
    std::vector<Frame> frames;
    frames.reserve(size_t(count));
    for (int i = 0; i < count; ++i) frames.push_back({8, 6, 0, 0, delay, 0, 0, [i](int, int) { return 1 + i % 3; }});
    return frames;
  }

  // Runs posted messages until `done` holds (real time, bounded).
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      host.RunUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Once the worker waits for a time after the clock's present one, or has
  // ended, it has posted everything it would until the clock moves: those
  // messages run.
  ::testing::AssertionResult CaughtUp(const CGifAnim& anim) {
    const uint64_t now = host.Now();
    if (!WaitFor([&] { return anim.WaitingUntil() > now || !anim.IsPlaying(); }))
      return ::testing::AssertionFailure() << "the worker never came to wait past " << now << " ms";
    host.RunUntilIdle();
    return ::testing::AssertionSuccess();
  }

  COLORREF Shown(CGifAnim& anim, int x, int y) {
    auto bitmap = Bitmap::CreateColor(anim.GetWidth(), anim.GetHeight());
    auto dc = DC::CreateMemory();
    dc->SelectBitmap(bitmap);
    anim.Draw(*dc, 0, 0);
    return ColorFromPixel(bitmap->PixelAt(x, y));
  }

  host::HeadlessHost host;
  AnimWindow window;
  std::string dir_;
};

TEST_F(GifAnimator, FramesFollowTheClockAndDoneComesOnce) {
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(Solid(3, 10), -1).c_str(), nullptr, 0, 0, 0), 1);
  EXPECT_EQ(anim.GetFrameCount(), 3);
  EXPECT_TRUE(anim.IsAnimated());
  EXPECT_EQ(anim.GetWidth(), 8);
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 1; }));
  EXPECT_EQ(Shown(anim, 3, 3), kColors[1]);
  host.Advance(90);
  ASSERT_TRUE(CaughtUp(anim));
  EXPECT_EQ(window.frames, 1);  // a delay of 10 is 100 ms
  host.Advance(10);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 2; }));
  EXPECT_EQ(Shown(anim, 3, 3), kColors[2]);
  host.Advance(100);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 3; }));
  EXPECT_EQ(window.done, 0);
  host.Advance(100);
  ASSERT_TRUE(WaitFor([&] { return window.done == 1; }));
  ASSERT_TRUE(WaitFor([&] { return !anim.IsPlaying(); }));
  host.Advance(500);
  host.RunUntilIdle();  // the worker has ended: nothing more comes
  EXPECT_EQ(window.done, 1);
  EXPECT_EQ(window.frames, 3);
  EXPECT_EQ(Shown(anim, 3, 3), kColors[3]);  // the last frame stays
  // Played again from the first frame.
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 4; }));
  EXPECT_EQ(Shown(anim, 3, 3), kColors[1]);
  anim.Stop();
  EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(GifAnimator, LoopCounts) {
  {
    CGifAnim anim;
    ASSERT_EQ(anim.Load(Write(Solid(3, 0), 2).c_str(), nullptr, 0, 0, 0), 1);
    anim.Start(&window, &window);
    ASSERT_TRUE(WaitFor([&] { return window.done == 1; }));
    EXPECT_EQ(window.frames, 9);  // played three times
  }
  window.frames = window.done = 0;
  CGifAnim forever;
  ASSERT_EQ(forever.Load(Write(Solid(2, 1), 0).c_str(), nullptr, 0, 0, 0), 1);
  forever.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] {
    host.Advance(10);
    return window.frames >= 6;
  }));
  EXPECT_TRUE(forever.IsPlaying());
  forever.Stop();  // joins the worker
  host.RunUntilIdle();
  EXPECT_EQ(window.done, 0);  // never after a stop
}

TEST_F(GifAnimator, PauseHoldsTheNextStep) {
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(Solid(3, 25), -1).c_str(), nullptr, 0, 0, 0), 1);
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 1; }));
  anim.Pause();
  host.Advance(1000);
  ASSERT_TRUE(CaughtUp(anim));
  EXPECT_EQ(window.frames, 1);
  anim.Start(&window, &window);  // resumes: the delay is over, the next frame follows
  ASSERT_TRUE(WaitFor([&] { return window.frames == 2; }));
  anim.Stop();
}

TEST_F(GifAnimator, StopNeverWaitsOnTheWindow) {
  // Stop during a delay, from the done message, and destruction while paused.
  {
    CGifAnim anim;
    ASSERT_EQ(anim.Load(Write(Solid(3, 500), -1).c_str(), nullptr, 0, 0, 0), 1);
    anim.Start(&window, &window);
    ASSERT_TRUE(WaitFor([&] { return window.frames == 1; }));
    anim.Stop();
    EXPECT_FALSE(anim.IsPlaying());
    anim.Start(&window, &window);
    ASSERT_TRUE(WaitFor([&] { return window.frames == 2; }));
    anim.Pause();
  }
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(Solid(2, 0), -1).c_str(), nullptr, 0, 0, 0), 1);
  window.onDone = [&] { anim.Stop(); };
  window.done = 0;
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.done == 1; }));
  EXPECT_FALSE(anim.IsPlaying());
  window.onDone = nullptr;
  // A window destroyed while playing: the worker ends without a message.
  AnimWindow other;
  ASSERT_TRUE(other.Create(u"", u"other", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, 0));
  CGifAnim playing;
  ASSERT_EQ(playing.Load(Write(Solid(3, 10), 0).c_str(), nullptr, 0, 0, 0), 1);
  playing.Start(&other, &other);
  ASSERT_TRUE(WaitFor([&] { return other.frames == 1; }));
  other.DestroyWindow();
  host.Advance(100);
  EXPECT_TRUE(WaitFor([&] { return !playing.IsPlaying(); }));
  EXPECT_EQ(other.done, 0);
}

// The worker's notices are tasks posted to the window: a frame that waits in
// the queue when the window goes is dropped, its listener never called.
TEST_F(GifAnimator, ANoticeWaitingForAWindowThatWentIsDropped) {
  struct Listener : GifAnimListener {
    void OnGifAnimFrame(const RECT&) override { ++frames; }
    void OnGifAnimDone() override { ++done; }
    int frames = 0, done = 0;
  } listener;
  AnimWindow gone;
  ASSERT_TRUE(gone.Create(u"", u"gone", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, 0));
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(Solid(2, 10), 0).c_str(), nullptr, 0, 0, 0), 1);
  anim.Start(&gone, &listener);
  // Once the worker waits for the first frame's delay it has posted that
  // frame; nothing ran the queue yet.
  const uint64_t now = host.Now();
  bool posted = false;
  for (int i = 0; i < 5000 && !posted; ++i) {
    posted = anim.WaitingUntil() > now;
    if (!posted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(posted) << "the worker never came to wait for the first frame's delay";
  gone.DestroyWindow();
  host.Advance(100);
  ASSERT_TRUE(WaitFor([&] { return !anim.IsPlaying(); }));
  host.RunUntilIdle();
  EXPECT_EQ(listener.frames, 0);
  EXPECT_EQ(listener.done, 0);
  // A window that lives takes the frame from the queue.
  AnimWindow alive;
  ASSERT_TRUE(alive.Create(u"", u"alive", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, 0));
  anim.Start(&alive, &listener);
  ASSERT_TRUE(WaitFor([&] { return listener.frames == 1; }));
  anim.Stop();
}

TEST_F(GifAnimator, TransparencyBackgroundAndDisposal) {
  // Frame 1: 10 x 10, left half clear, right half red, disposed to the
  // background. Frame 2: a blue 4 x 4 block at (8, 8), clipped to 2 x 2.
  std::vector<Frame> frames = {
      {10, 10, 0, 0, 10, 1, 8, [](int x, int) { return x < 5 ? 0 : 1; }},
      {4, 4, 8, 8, 10, 1, 0, [](int, int) { return 3; }},
  };
  // The writer's screen is the first frame's size.
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(frames, -1).c_str(), nullptr, 0, 0, 0), 1);
  EXPECT_EQ(anim.IsTransparent(), 1);
  auto page = Bitmap::CreateColor(30, 30);
  page->Fill(PixelFromColor(RGB(0, 255, 0)));
  anim.SetBackground(page, POINT{5, 5});
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 1; }));
  EXPECT_EQ(Shown(anim, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(Shown(anim, 7, 2), RGB(255, 0, 0));
  const int before = window.frames;
  host.Advance(100);
  ASSERT_TRUE(WaitFor([&] { return window.frames == before + 1; }));
  EXPECT_EQ(Shown(anim, 7, 2), RGB(0, 255, 0));  // restored before frame 2
  EXPECT_EQ(Shown(anim, 9, 9), RGB(0, 0, 255));
  EXPECT_EQ(Shown(anim, 7, 7), RGB(0, 255, 0));
  EXPECT_EQ(window.last.right, 10);  // a restore repaints everything
  anim.Stop();
}

TEST_F(GifAnimator, ScaledDisplay) {
  std::vector<Frame> frames = {
      {20, 16, 0, 0, 10, 0, 0, [](int x, int) { return x < 10 ? 1 : 2; }},
      {6, 4, 10, 8, 10, 0, 0, [](int, int) { return 3; }},
  };
  CGifAnim anim;
  ASSERT_EQ(anim.Load(Write(frames, -1).c_str(), nullptr, 0, 10, 8), 1);
  EXPECT_EQ(anim.GetWidth(), 10);
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 1; }));
  EXPECT_EQ(Shown(anim, 2, 2), kColors[1]);
  EXPECT_EQ(Shown(anim, 7, 2), kColors[2]);
  host.Advance(100);
  ASSERT_TRUE(WaitFor([&] { return window.frames == 2; }));
  EXPECT_EQ((std::vector<LONG>{window.last.left, window.last.top, window.last.right, window.last.bottom}),
            (std::vector<LONG>{5, 4, 8, 6}));
  EXPECT_EQ(Shown(anim, 6, 5), kColors[3]);
  anim.Stop();
}

TEST_F(GifAnimator, DataWithoutAList) {
  CGifAnim anim;
  const std::string bmp = FixturePath("bmp/pal8.bmp");
  ASSERT_EQ(anim.Load(WString::FromUtf8(bmp).c_str(), nullptr, 0, 0, 0), 1);
  EXPECT_EQ(anim.GetFrameCount(), 0);
  EXPECT_EQ(anim.GetWidth(), 29);
  anim.Start(&window, &window);
  ASSERT_TRUE(WaitFor([&] { return window.done == 1; }));
  EXPECT_FALSE(anim.IsPlaying());
  CGifAnim broken;
  const Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 1};
  EXPECT_EQ(broken.Load(nullptr, junk.data(), junk.size(), 0, 0), 0);
}

TEST_F(GifAnimator, FrameStrip) {
  std::vector<Frame> frames = {
      {32, 16, 0, 0, 0, 1, 0, [](int x, int y) { return x < 4 && y < 4 ? 1 : 0; }},
      {8, 8, 10, 4, 0, 1, 0, [](int, int) { return 2; }},
      {8, 8, 20, 4, 0, 1, 0, [](int x, int) { return x < 4 ? 3 : 0; }},
  };
  const WString path = Write(frames, 0);
  std::shared_ptr<Bitmap> strip;
  bool masked = false;
  int count = 0, index = -1;
  RGBQUAD colors[256] = {};
  ASSERT_EQ(LoadGifFrameStrip(path.c_str(), &strip, &masked, &count, nullptr, 0, &index, colors), 1);
  ASSERT_TRUE(strip);
  EXPECT_TRUE(masked);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(strip->Width(), 64);
  EXPECT_EQ(strip->Height(), 48);
  EXPECT_EQ(colors[2].rgbGreen, 255);
  auto mask = [&](int x, int y) { return ColorFromPixel(strip->PixelAt(32 + x, y)); };
  auto picture = [&](int x, int y) { return ColorFromPixel(strip->PixelAt(x, y)); };
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  for (int cell = 0; cell < 3; ++cell) {
    EXPECT_EQ(mask(30, cell * 16 + 15), white) << cell;  // no frame is opaque there
    EXPECT_EQ(mask(1, cell * 16 + 1), black) << cell;    // frame 1 stays in later cells
    EXPECT_EQ(picture(1, cell * 16 + 1), kColors[1]) << cell;
  }
  EXPECT_EQ(mask(12, 5), white);
  EXPECT_EQ(mask(12, 16 + 5), black);
  EXPECT_EQ(picture(12, 16 + 5), kColors[2]);
  EXPECT_EQ(picture(12, 32 + 5), kColors[2]);
  EXPECT_EQ(mask(21, 32 + 5), black);
  EXPECT_EQ(mask(25, 32 + 5), white);
  EXPECT_EQ(picture(25, 32 + 5), black);
  // Not an animation list: refused.
  const std::string bmp = FixturePath("bmp/pal8.bmp");
  EXPECT_EQ(LoadGifFrameStrip(WString::FromUtf8(bmp).c_str(), &strip, &masked, &count, nullptr, 0, nullptr, nullptr),
            0);
}

}  // namespace

namespace {

// Animations made by ImageMagick and gifsicle: before it starts (a page
// painted first), and after every frame of two passes of a looping one, the
// display is what ImageMagick composes over the same page, for two page
// colours. Disposal to the background clears the frame's rectangle to the
// page also in an opaque animation, disposal 3 restores what lay under the
// frame (the page, for a first frame, whatever was painted before), a frame
// without a graphic control block is drawn opaque whatever the one before it
// said, frames are cut at the screen's edges, and a new pass keeps the first
// frame's graphic control that an ImageMagick file writes before its loop
// block (its transparency and its delay).
TEST_F(GifAnimator, FramesComposeAsAnotherToolComposesThem) {
  struct Case {
    const char* name;
    bool loops;
  };
  const Case cases[] = {{"background", true}, {"previous", true},  {"nocontrol", false},
                        {"imloop", true},     {"firstprev", true}, {"outside", true}};
  const std::pair<COLORREF, char> pages[] = {{RGB(0, 128, 0), 'f'}, {RGB(255, 0, 255), 'm'}};
  for (const Case& c : cases) {
    for (const auto& [colour, letter] : pages) {
      SCOPED_TRACE(std::string(c.name) + "." + letter);
      std::vector<RgbPicture> wants;
      for (int n = 1;; ++n) {
        RgbPicture want =
            ReadPnm(FixturePath(std::string("gifanim/") + c.name + "." + letter + std::to_string(n) + ".ppm"));
        if (want.width == 0) break;
        wants.push_back(std::move(want));
      }
      if (wants.empty()) continue;  // made over the first page colour only
      AnimWindow shown;
      ASSERT_TRUE(shown.Create(u"", u"anim", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, 0));
      CGifAnim anim;
      ASSERT_EQ(anim.Load(WString::FromUtf8(FixturePath(std::string("gifanim/") + c.name + ".gif")).c_str(), nullptr, 0,
                          0, 0),
                1);
      auto page = Bitmap::CreateColor(40, 40);
      page->Fill(PixelFromColor(colour));
      anim.SetBackground(page, POINT{3, 3});
      auto same = [&](const RgbPicture& want) {
        auto bitmap = Bitmap::CreateColor(anim.GetWidth(), anim.GetHeight());
        auto dc = DC::CreateMemory();
        dc->SelectBitmap(bitmap);
        anim.Draw(*dc, 0, 0);
        ASSERT_EQ(anim.GetWidth(), want.width);
        ASSERT_EQ(anim.GetHeight(), want.height);
        for (int y = 0; y < want.height; ++y) {
          for (int x = 0; x < want.width; ++x) {
            const uint8_t* p = want.At(x, y);
            ASSERT_EQ(ColorFromPixel(bitmap->PixelAt(x, y)), RGB(p[0], p[1], p[2])) << x << "," << y;
          }
        }
      };
      {
        SCOPED_TRACE("before the start");
        same(wants[0]);
      }
      anim.Start(&shown, &shown);
      const int count = int(wants.size());
      for (int k = 1; k <= count * (c.loops ? 2 : 1); ++k) {
        SCOPED_TRACE("pass " + std::to_string((k - 1) / count + 1) + ", frame " + std::to_string((k - 1) % count + 1));
        if (k > 1) host.Advance(100);
        ASSERT_TRUE(WaitFor([&] { return shown.frames >= k; }));
        ASSERT_TRUE(CaughtUp(anim));
        ASSERT_EQ(shown.frames, k);  // each frame keeps its delay
        same(wants[size_t((k - 1) % count)]);
      }
      anim.Stop();
    }
  }
}

// A frame strip of a transparent animation whose frames cross the screen's
// right and bottom edges: each cell's mask is the page wherever no frame
// drew (the frames never write into the mask half). An opaque frame over a
// clear area covers the page there.
TEST_F(GifAnimator, StripFramesStayInsideTheScreen) {
  std::shared_ptr<Bitmap> strip;
  bool masked = false;
  int count = 0;
  const WString path = WString::FromUtf8(FixturePath("gifanim/outside.gif"));
  ASSERT_EQ(LoadGifFrameStrip(path.c_str(), &strip, &masked, &count, nullptr, 0, nullptr, nullptr), 1);
  ASSERT_TRUE(masked);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(strip->Width(), 40);
  ASSERT_EQ(strip->Height(), 60);
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  auto mask = [&](int x, int y) { return ColorFromPixel(strip->PixelAt(20 + x, y)); };
  for (int cell = 0; cell < 3; ++cell) {
    SCOPED_TRACE(cell);
    const int top = cell * 20;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(mask(x, top + y), white) << x << "," << y;  // the clear left half
    EXPECT_EQ(mask(15, top + 10), black);                                               // the red right half
  }
  EXPECT_EQ(ColorFromPixel(strip->PixelAt(17, 20 + 17)), RGB(0, 0, 255));
  EXPECT_EQ(ColorFromPixel(strip->PixelAt(18, 40 + 4)), RGB(0, 0, 255));

  const WString opaque = WString::FromUtf8(FixturePath("gifanim/firstprev.gif"));
  ASSERT_EQ(LoadGifFrameStrip(opaque.c_str(), &strip, &masked, &count, nullptr, 0, nullptr, nullptr), 1);
  ASSERT_TRUE(masked);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(mask(3, 3), white);
  EXPECT_EQ(mask(3, 20 + 3), black);
  EXPECT_EQ(ColorFromPixel(strip->PixelAt(3, 20 + 3)), RGB(0, 0, 255));
}

}  // namespace
