// Plays an animated GIF in a window. The GIF is decoded once into the image
// library's record list; a worker thread per playing animation composes each
// frame into the animation's own pictures and asks the window to repaint
// through a task posted to it (GifAnimListener::OnGifAnimFrame); the window's
// paint handler calls Draw, so all drawing into the window happens on its own
// thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "media/imagelib/GifRecords.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/ui/Handles.h"

namespace ui {
class Window;
}

// What a frame leaves behind when the next one is drawn, by the disposal
// method number its graphic control gives.
enum class GifDisposal : int {
  None = 0,
  LeaveInPlace = 1,
  RestoreToBackground = 2,
  RestoreToPrevious = 3,  // the display as it was before the frame
};

// What the window an animation plays in is told. Each notice is a task
// posted to the window: it runs on the window's thread in the order of its
// posted messages, and is dropped unrun once the window is gone.
class GifAnimListener {
 public:
  // A new frame changed `changed` (client coordinates): invalidate it; the
  // paint handler calls CGifAnim::Draw.
  virtual void OnGifAnimFrame(const RECT& changed) = 0;
  // The animation ended by itself.
  virtual void OnGifAnimDone() {}

 protected:
  ~GifAnimListener() = default;
};

// Decodes a GIF (from `path`, or `size` bytes at `buffer`) into a blank canvas
// (the size of the screen and every image, twice as wide with transparency)
// and its record list, whose frames are made into bitmaps here unless
// `convert` is false. Answers 1 when the canvas was made. Data without a list
// (not a GIF) leave it empty.
int LoadGifAnimation(std::shared_ptr<Bitmap>* canvas, GifBlockList* list, const char16_t* path, const void* buffer,
                     size_t size, bool convert = true);

// Decodes an animated GIF into one picture with all frames stacked from the
// top, each composed as it shows after the frames before it. With
// transparency the picture is masked: `*target` is twice as wide, its right
// half the mask (white where no frame is opaque) and `*masked` true.
// `transparentIndex` and `colorTable` (256 entries) are optional. 1 on
// success, 0 when the data cannot be decoded or hold no animation list.
int LoadGifFrameStrip(const char16_t* path, std::shared_ptr<Bitmap>* target, bool* masked, int* frameCount,
                      const void* buffer, size_t size, int* transparentIndex, RGBQUAD* colorTable);

class CGifAnim {
 public:
  CGifAnim();
  virtual ~CGifAnim();
  CGifAnim(const CGifAnim&) = delete;
  CGifAnim& operator=(const CGifAnim&) = delete;

  // Decodes the GIF and sizes the display (cx or cy 0: the screen's size).
  // 1 on success, 0 when the decode fails. Unload before loading again.
  int Load(const char16_t* path, const void* buffer, size_t size, int cx, int cy);
  // Display size in pixels; a negative value keeps the current one.
  void SetSize(int cx, int cy);
  // The area of `background` (the page picture) under the animation, whose
  // top-left corner is at `at`, becomes the background.
  void SetBackground(const std::shared_ptr<Bitmap>& background, POINT at);
  // Starts playing in `window`, whose notices go to `listener`, or resumes a
  // paused animation.
  void Start(ui::Window* window, GifAnimListener* listener);
  void Pause();
  // Stops the worker and waits for it.
  void Stop();
  // Paints the animation at (x, y) of `dc` (the window's paint handler).
  void Draw(DC& dc, int x, int y);
  // Stops and frees everything but the canvas.
  void Unload();

  int IsTransparent() const;
  int GetFrameCount() const;
  int IsAnimated() const { return GetFrameCount() > 1; }
  int GetWidth() const { return m_cx; }
  int GetHeight() const { return m_cy; }
  bool IsPlaying() const { return m_bRunning.load(); }
  // For tests: the platform clock time the worker waits for (a frame's
  // delay ends then; UINT64_MAX while paused). While it is later than the
  // clock, the worker posts nothing more.
  uint64_t WaitingUntil() const { return m_waitUntil.load(); }

 private:
  static constexpr size_t kNone = size_t(-1);

  void ThreadProc();
  // Goes back to the first record over the background, as at the start.
  void StartPass();
  // Sleeps until `tick` of the platform clock; false when stopped.
  bool SleepUntil(uint64_t tick);
  // Composes image record `index` onto the work picture and copies the
  // result into the frame picture. Answers the changed rectangle (empty when
  // nothing was drawn) through `changed`; false when the record has no bitmap.
  // `fromBackground` starts from the background alone (a still preview).
  bool ComposeRecord(size_t index, bool transparent, bool fromBackground, bool redrawAll, RECT* changed);
  bool ComposeFrame();
  void FillBackground(COLORREF color);
  void PostFrame(const RECT& changed);
  void PostDone();

  std::shared_ptr<Bitmap> m_bmpCanvas;
  std::shared_ptr<Bitmap> m_bmpWork;
  std::shared_ptr<Bitmap> m_bmpFrame;
  // What shows where the animation has drawn nothing (the page under it, or
  // the screen's colour): a frame disposed to the background leaves this in
  // its rectangle. The display's size.
  std::shared_ptr<Bitmap> m_bmpBackground;
  // The display as it was before the last frame whose disposal restores it.
  std::shared_ptr<Bitmap> m_bmpSaved;
  bool m_bPageBackground = false;  // SetBackground gave the page under the animation
  int m_cx = 0, m_cy = 0;
  int m_nScaleX = 100, m_nScaleY = 100;
  // Set by Start while no worker runs; read by the worker.
  HWND m_hWnd = nullptr;
  GifAnimListener* m_listener = nullptr;
  GifBlockList m_records;

  std::atomic<int> m_bStop{0};
  std::atomic<int> m_bPause{0};
  bool m_bComposed = false;
  bool m_bRedrawAll = false;
  // The graphic control of the next image (it holds for that image only).
  bool m_bTransparent = false;
  GifDisposal m_nDisposal = GifDisposal::None;
  // What the frame drawn last leaves behind when the next one comes: its
  // disposal and its rectangle.
  GifDisposal m_nPendingDisposal = GifDisposal::None;
  RECT m_rcPending{};

  // Held while a frame is composed, the size changes or a background is
  // taken; SetBackground composes while holding it.
  mutable std::recursive_mutex m_mutex;
  std::atomic<size_t> m_current{kNone};
  std::atomic<size_t> m_previous{kNone};
  // The worker ended by itself: Draw keeps showing its last frame.
  std::atomic<bool> m_bEnded{false};
  // Platform clock when the last frame was composed: its delay counts from there.
  std::atomic<uint64_t> m_frameTick{0};
  std::atomic<uint64_t> m_waitUntil{0};

  std::thread m_thread;
  std::atomic<bool> m_bRunning{false};
  std::mutex m_waitMutex;
  std::condition_variable m_wake;
};
