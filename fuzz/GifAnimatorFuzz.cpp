// libFuzzer harness for the animated GIF's two consumers: the frame strip
// (every frame composed after the ones before it, stacked in one picture)
// and the animator, which plays the frames into a window of the headless
// host at a size taken from the input, over a page background, through
// every record until the animation ends or has run a while. Nothing may
// fault; a strip has as many frame heights as it says frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "media/GifAnimator.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Window.h"

namespace {

// Records how far the animation got.
class AnimWindow : public ui::Window, public GifAnimListener {
 public:
  ~AnimWindow() override { DestroyWindow(); }
  void OnGifAnimFrame(const RECT&) override {}
  void OnGifAnimDone() override { done = true; }
  bool done = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static host::HeadlessHost* host = new host::HeadlessHost;
  std::shared_ptr<Bitmap> strip;
  bool masked = false;
  int frames = 0, transparentIndex = -1;
  RGBQUAD colors[256]{};
  if (LoadGifFrameStrip(nullptr, &strip, &masked, &frames, data, size, &transparentIndex, colors)) {
    if (!strip || frames < 0 || strip->Height() % std::max(frames, 1) != 0) __builtin_trap();
  }
  strip.reset();

  // The display size: the last two bytes, or the GIF's own (0).
  const int cx = size > 2 ? data[size - 2] % 97 : 0;
  const int cy = size > 2 ? data[size - 1] % 89 : 0;
  CGifAnim anim;
  if (!anim.Load(nullptr, data, size, cx, cy)) return 0;
  AnimWindow window;
  if (!window.Create(u"", u"anim", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0)) return 0;
  auto page = Bitmap::CreateColor(200, 150);
  auto shown = Bitmap::CreateColor(std::max(1, anim.GetWidth()), std::max(1, anim.GetHeight()));
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(shown);
  anim.Draw(*dc, 0, 0);  // the still first image
  anim.Start(&window, &window);
  for (int turn = 0; turn < 400 && anim.IsPlaying(); ++turn) {
    if (turn == 3 && page) anim.SetBackground(page, POINT{5, 7});
    if (turn == 5) anim.SetSize(cy, cx);
    host->Advance(1000);
    host->RunUntilIdle();
    anim.Draw(*dc, 0, 0);
    std::this_thread::yield();
  }
  anim.Stop();
  anim.Draw(*dc, 0, 0);
  return 0;
}
