/*
 * Decodes a GIF into a list of block records, plays it on a worker thread, and can also lay its
 * frames out as one strip. The worker walks the records: control blocks set the state for the next
 * image, and each image is composed into a work bitmap, then copied to the frame bitmap that Draw
 * shows. Changed areas are posted to the window as tasks. One mutex guards the bitmaps; a second
 * one, with a condition variable, serves pausing, stopping and timed sleeps. The worker reads the
 * records without a lock, so they must not change while it runs.
 */
#include "media/GifAnimator.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/StringIds.h"
#include "media/imagelib/ImageLib.h"
#include "platform/gfx/Palette.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace {

// Longest real wait between looks at the platform clock while sleeping
// (the clock of the headless host moves only when a test moves it).
constexpr int kClockPollMs = 5;

std::unique_ptr<DC> DcFor(const std::shared_ptr<Bitmap>& bitmap) {
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(bitmap);
  return dc;
}

std::shared_ptr<Bitmap> BitmapFromDib(const ImageBlock& dib) {
  // Without this check the unsigned subtraction below could wrap round to a huge row size.
  if (dib.Size() < kDibRowsOffset) return nullptr;
  return Bitmap::CreateFromDib(*DibHeader(dib), DibColors(dib), int(kDibColorSlots), DibRows(dib),
                               dib.Size() - kDibRowsOffset);
}

}  // namespace

// Success depends on the canvas alone. A frame that could not be converted brings up the message
// but stays in the list without a bitmap, and playback ends its pass there.
int LoadGifAnimation(std::shared_ptr<Bitmap>* canvas, GifBlockList* list, const char16_t* path, const void* buffer,
                     size_t size, bool convert) {
  canvas->reset();
  list->clear();
  ImagePair pair;
  uint32_t flags = ImageFlagMask;
  if (ImageLoadGIFAnimation(path, buffer, size, &pair, list, &flags) != ImageDone) return 0;
  *canvas = BitmapFromDib(pair.dib);
  bool failed = !*canvas;
  // Frames become bitmaps here, on the loading thread, once for every pass.
  for (GifBlockRecord& r : *list) {
    // Unconverted records keep their DIBs, from which LoadGifFrameStrip still needs the colour
    // tables.
    if (!convert) break;
    if (r.type != GifBlockImage) continue;
    if (r.dib) {
      r.bitmap = BitmapFromDib(r.dib);
      failed = failed || !r.bitmap;
    }
    if (r.logPalette) {
      const LOGPALETTE* lp = PaletteHeader(r.logPalette);
      // The entries follow the two 16-bit fields, version and count, at the head of a LOGPALETTE,
      // hence the 4 bytes.
      r.palette = Palette::Create(reinterpret_cast<const PALETTEENTRY*>(r.logPalette.Data() + 4),
                                  std::min<int>(lp->palNumEntries, 256));
    }
    r.dib.Reset();
    r.logPalette.Reset();
  }
  if (failed)
    host::MessageBox(nullptr, LoadResString(IDS_DIB_ERROR), LoadResString(IDS_APP_TITLE), MB_TOPMOST | MB_ICONERROR);
  return *canvas ? 1 : 0;
}

CGifAnim::CGifAnim() = default;

CGifAnim::~CGifAnim() { Unload(); }

int CGifAnim::Load(const char16_t* path, const void* buffer, size_t size, int cx, int cy) {
  if (!LoadGifAnimation(&m_bmpCanvas, &m_records, path, buffer, size)) return 0;
  if (!m_records.empty()) {
    m_cx = m_records[0].width;
    m_cy = m_records[0].height;
  } else {
    m_cx = m_bmpCanvas->Width();
    m_cy = m_bmpCanvas->Height();
  }
  // A zero size is passed on as -1, which keeps the size just taken from the GIF; the call is
  // needed even then, because it creates the bitmaps.
  SetSize(cx ? cx : -1, cy ? cy : -1);
  return 1;
}

void CGifAnim::SetSize(int cx, int cy) {
  std::lock_guard lock(m_mutex);
  if (cx >= 0) m_cx = cx;
  if (cy >= 0) m_cy = cy;
  if (!m_bmpCanvas) return;
  // Scale in percent of the logical screen (of the canvas without a list);
  // an empty screen is not scaled.
  const int sw = m_records.empty() ? m_bmpCanvas->Width() : m_records[0].width;
  const int sh = m_records.empty() ? m_bmpCanvas->Height() : m_records[0].height;
  // A screen 200 wide shown at 150 gives 75 percent. The 64-bit product keeps large sizes from
  // overflowing before the division.
  m_nScaleX = sw > 0 ? int(int64_t(m_cx) * 100 / sw) : 100;
  m_nScaleY = sh > 0 ? int(int64_t(m_cy) * 100 / sh) : 100;
  // Whole percents are cut down, so a small canvas could vanish: 3 pixels at 33 percent come to 0,
  // which is raised to 1.
  const int ww = std::max(1, int(int64_t(m_bmpCanvas->Width()) * m_nScaleX / 100));
  const int wh = std::max(1, int(int64_t(m_bmpCanvas->Height()) * m_nScaleY / 100));
  m_bmpWork = Bitmap::CreateColor(ww, wh);
  if (m_bmpWork) {
    auto work = DcFor(m_bmpWork);
    auto canvas = DcFor(m_bmpCanvas);
    work->SetStretchBltMode(COLORONCOLOR);
    work->StretchBlt(0, 0, ww, wh, canvas.get(), 0, 0, m_bmpCanvas->Width(), m_bmpCanvas->Height(), SRCCOPY);
  }
  m_bmpFrame = m_cx > 0 && m_cy > 0 ? Bitmap::CreateColor(m_cx, m_cy) : nullptr;
  m_bmpBackground = m_cx > 0 && m_cy > 0 ? Bitmap::CreateColor(m_cx, m_cy) : nullptr;
  if (m_bmpBackground && m_bmpWork)
    DcFor(m_bmpBackground)->BitBlt(0, 0, m_cx, m_cy, DcFor(m_bmpWork).get(), 0, 0, SRCCOPY);
  // The saved display and the pending rectangle belong to the old size, so neither may be applied
  // to the new bitmaps.
  m_bmpSaved.reset();
  m_bPageBackground = false;
  m_nPendingDisposal = GifDisposal::None;
}

void CGifAnim::SetBackground(const std::shared_ptr<Bitmap>& background, POINT at) {
  std::lock_guard lock(m_mutex);
  if (!m_bmpWork || !background) return;
  auto bg = DcFor(background);
  auto work = DcFor(m_bmpWork);
  work->BitBlt(0, 0, m_cx, m_cy, bg.get(), at.x, at.y, SRCCOPY);
  if (m_bmpBackground) DcFor(m_bmpBackground)->BitBlt(0, 0, m_cx, m_cy, bg.get(), at.x, at.y, SRCCOPY);
  // From here on FillBackground leaves the background bitmap alone, so disposal uncovers the page
  // and not the GIF's own colour.
  m_bPageBackground = true;
  // The frames are drawn again from the new background.
  m_nPendingDisposal = GifDisposal::None;
  if (m_bmpFrame) {
    auto frame = DcFor(m_bmpFrame);
    frame->BitBlt(0, 0, m_cx, m_cy, bg.get(), at.x, at.y, SRCCOPY);
    m_bComposed = true;
  }
  m_bRedrawAll = true;
  const size_t current = m_current;
  if (current < m_records.size() && m_records[current].type == GifBlockImage && m_records[current].bitmap) {
    m_previous = kNone;
    // ComposeFrame locks m_mutex again while this method holds it, so the mutex has to be a
    // recursive one.
    ComposeFrame();
  } else {
    PostFrame(RECT{0, 0, m_cx, m_cy});
  }
}

// Starting a paused animation resumes it where it was, with the window and listener it already
// had; starting one that is playing changes nothing.
void CGifAnim::Start(ui::Window* window, GifAnimListener* listener) {
  m_bStop = 0;
  if (m_bRunning) {
    if (m_bPause) {
      // The flag changes under the mutex the worker waits with. Otherwise the wake could fall
      // between its test of the flag and its sleep, and be lost.
      std::lock_guard lock(m_waitMutex);
      m_bPause = 0;
      m_wake.notify_all();
    }
    return;
  }
  // Assigning a new thread to m_thread while the old one is still joinable would terminate the
  // program.
  if (m_thread.joinable()) m_thread.join();  // a worker that ended by itself
  m_bEnded = false;
  m_hWnd = window ? window->GetSafeHwnd() : nullptr;
  m_listener = listener;
  if (!m_records.empty()) {
    // Set before the thread exists, so a Draw or a second Start right after this one already sees
    // the animation as running.
    m_bRunning = true;
    m_waitUntil = 0;
    m_thread = std::thread(&CGifAnim::ThreadProc, this);
    return;
  }
  PostFrame(RECT{0, 0, m_cx, m_cy});
  PostDone();
}

// Takes effect when the worker next looks at the flag, between two records; a frame delay already
// being slept through runs to its end.
void CGifAnim::Pause() {
  if (m_bRunning) m_bPause = 1;
}

void CGifAnim::Stop() {
  if (m_thread.joinable()) {
    {
      std::lock_guard lock(m_waitMutex);
      m_bStop = 1;
      m_bPause = 0;
      m_wake.notify_all();
    }
    // The wait mutex is released by now. The worker needs it to leave its wait, so joining while
    // holding it would never return.
    m_thread.join();
  }
  m_current = kNone;
  m_bEnded = false;
}

// True when the tick clock has reached `end`, false when stopped first. The clock is read again
// after each short wait: with 12 ms to go the waits are at most 5, 5 and 2 ms.
bool CGifAnim::SleepUntil(uint64_t end) {
  std::unique_lock lock(m_waitMutex);
  m_waitUntil = end;
  while (!m_bStop) {
    const uint64_t now = ui::GetTickCount64();
    if (now >= end) return true;
    m_wake.wait_for(lock, std::chrono::milliseconds(std::min<uint64_t>(end - now, kClockPollMs)));
  }
  return false;
}

void CGifAnim::StartPass() {
  std::lock_guard lock(m_mutex);
  m_current = 0;
  m_previous = kNone;
  m_bTransparent = false;
  m_nDisposal = m_nPendingDisposal = GifDisposal::None;
  // Every pass starts from what lay under the animation, not from a still
  // preview or the last pass's last frame.
  if (m_bmpWork && m_bmpBackground)
    DcFor(m_bmpWork)->BitBlt(0, 0, m_cx, m_cy, DcFor(m_bmpBackground).get(), 0, 0, SRCCOPY);
  m_bRedrawAll = true;
}

void CGifAnim::ThreadProc() {
  StartPass();
  int passes = 0;
  bool loopSeen = false;
  uint32_t loopCount = 0;
  bool drawn = false;
  uint64_t delay = 0;
  while (!m_bStop) {
    if (!ui::IsWindow(m_hWnd)) break;
    if (m_bPause) {
      std::unique_lock lock(m_waitMutex);
      m_waitUntil = UINT64_MAX;
      m_wake.wait(lock, [this] { return !m_bPause || m_bStop; });
      m_waitUntil = 0;
      continue;
    }
    size_t cur = m_current;
    if (cur >= m_records.size() || m_records[cur].type == GifBlockEnd) {
      // The loop count is the number of repeats after the first pass: with 2, passes 1 and 2 go on
      // and pass 3 ends, as 3 > 2. Zero repeats without end, and a list without a loop block plays
      // once.
      ++passes;
      // A pass that showed nothing would only spin.
      if (!loopSeen || !drawn || (loopCount != 0 && uint32_t(passes) > loopCount)) {
        m_current = kNone;
        break;
      }
      // A new pass replays the list from its start: the first image's
      // graphic control may come before the loop block.
      StartPass();
      cur = 0;
      drawn = false;
    }
    const GifBlockRecord& r = m_records[cur];
    switch (r.type) {
      case GifBlockImage:
        if (ComposeFrame()) {
          drawn = true;
          m_previous = cur;
          // The delay counts from the moment the frame was composed, so time spent since then is
          // not added to it. It is then cleared, so an image without a graphic control of its own
          // does not inherit it.
          if (delay > 0) SleepUntil(m_frameTick + delay);
          delay = 0;
        }
        break;
      case GifBlockScreen: {
        std::lock_guard lock(m_mutex);
        if (m_bmpWork && m_cx == m_bmpWork->Width()) FillBackground(COLORREF(r.backgroundColor));
        m_bComposed = true;
        break;
      }
      case GifBlockGraphicControl: {
        std::lock_guard lock(m_mutex);
        // GIF delays are in hundredths of a second: 7 becomes 70 ms.
        delay = uint64_t(r.delay) * 10;
        m_bTransparent = r.transparent != 0;
        m_nDisposal = GifDisposal(r.Disposal());
        break;
      }
      case GifBlockLoop:
        // Each new pass meets the loop block again, but only the first one met sets the count.
        if (!loopSeen) {
          loopSeen = true;
          loopCount = r.loopCount;
        }
        break;
      default:
        break;
    }
    // A failed ComposeFrame has set kNone, which must survive this step so that the next turn sees
    // the list as finished.
    if (m_current != kNone) m_current = m_current + 1;
  }
  if (m_current == kNone && !m_bStop) {
    // Set before m_bRunning is cleared, so Draw keeps showing the last frame and does not fall
    // back to the still preview in between.
    m_bEnded = true;
    PostDone();
  }
  m_bRunning = false;
}

// Expects m_mutex to be held. The order is fixed: undo the previous frame, save the display if
// this frame will need it back, draw, then copy the result to the frame bitmap. With
// `fromBackground` the previous frame is ignored and the whole background laid down first, as the
// still preview needs.
bool CGifAnim::ComposeRecord(size_t index, bool transparent, bool fromBackground, bool redrawAll, RECT* changed) {
  *changed = RECT{0, 0, 0, 0};
  const GifBlockRecord& r = m_records[index];
  if (!r.bitmap || !m_bmpWork || !m_bmpFrame) return false;
  auto work = DcFor(m_bmpWork);
  auto src = DcFor(r.bitmap);
  work->SetStretchBltMode(COLORONCOLOR);
  // Source: the picture (the left half of a masked frame).
  const int sw = transparent ? r.width / 2 : r.width, sh = r.height;
  int x = int(int64_t(r.left) * m_nScaleX / 100), y = int(int64_t(r.top) * m_nScaleY / 100);
  // A masked record counts both halves in its width: 80 at 50 percent is 40, of which the picture
  // shows 20.
  const int fullW = int(int64_t(r.width) * m_nScaleX / 100 / (transparent ? 2 : 1));
  const int fullH = int(int64_t(r.height) * m_nScaleY / 100);
  int w = fullW, h = fullH;
  // Clipping to the display cuts the source by the same share.
  int sx = 0, sy = 0, srcW = sw, srcH = sh;
  // A frame 20 wide at x 90 on a display 100 wide keeps 10 columns; from a source 40 wide that
  // takes 40 * 10 / 20 = 20, so the clipping does not squeeze the picture.
  if (w > 0 && x + w > m_cx) {
    w = std::max(0, m_cx - x);
    srcW = int(int64_t(sw) * w / fullW);
  }
  if (h > 0 && y + h > m_cy) {
    h = std::max(0, m_cy - y);
    srcH = int(int64_t(sh) * h / fullH);
  }
  const RECT area = w > 0 && h > 0 ? RECT{x, y, x + w, y + h} : RECT{0, 0, 0, 0};
  RECT dirty{0, 0, 0, 0};
  if (fromBackground) {
    if (m_bmpBackground) work->BitBlt(0, 0, m_cx, m_cy, DcFor(m_bmpBackground).get(), 0, 0, SRCCOPY);
    dirty = RECT{0, 0, m_cx, m_cy};
  } else if (m_nPendingDisposal == GifDisposal::RestoreToBackground ||
             m_nPendingDisposal == GifDisposal::RestoreToPrevious) {
    // What the frame before leaves: its rectangle cleared to the background,
    // or the display as it was before that frame.
    const std::shared_ptr<Bitmap>& from =
        m_nPendingDisposal == GifDisposal::RestoreToBackground ? m_bmpBackground : m_bmpSaved;
    const RECT& p = m_rcPending;
    if (from && p.right > p.left && p.bottom > p.top) {
      work->BitBlt(p.left, p.top, p.right - p.left, p.bottom - p.top, DcFor(from).get(), p.left, p.top, SRCCOPY);
      dirty = p;
    }
  }
  // A frame that restores the display when it goes keeps what lies under it.
  const GifDisposal disposal = fromBackground ? GifDisposal::None : m_nDisposal;
  if (disposal == GifDisposal::RestoreToPrevious) {
    if (!m_bmpSaved || m_bmpSaved->Width() != m_cx || m_bmpSaved->Height() != m_cy)
      m_bmpSaved = Bitmap::CreateColor(m_cx, m_cy);
    // The copy is taken after the previous frame's disposal and before this frame is drawn; at
    // another moment it would bring back the wrong picture.
    if (m_bmpSaved) DcFor(m_bmpSaved)->BitBlt(0, 0, m_cx, m_cy, work.get(), 0, 0, SRCCOPY);
  }
  if (area.right > area.left) {
    if (transparent) {
      // The right half is the mask: its white pixels keep what lies below and its black ones clear
      // it, and the left half is then ORed into the cleared places.
      work->StretchBlt(x, y, w, h, src.get(), sw + sx, sy, srcW, srcH, SRCAND);
      work->StretchBlt(x, y, w, h, src.get(), sx, sy, srcW, srcH, SRCPAINT);
    } else {
      work->StretchBlt(x, y, w, h, src.get(), sx, sy, srcW, srcH, SRCCOPY);
    }
  }
  // A frame's disposal is carried out only when the next one is composed, so its kind and
  // rectangle are remembered here.
  m_nPendingDisposal = disposal;
  m_rcPending = area;
  // The listener has to repaint both what was uncovered and what was drawn, so the two rectangles
  // are joined when neither is empty.
  if (dirty.right <= dirty.left) *changed = area;
  else if (area.right <= area.left) *changed = dirty;
  else UnionRect(changed, dirty, area);
  if (redrawAll) *changed = RECT{0, 0, m_cx, m_cy};
  auto frame = DcFor(m_bmpFrame);
  frame->BitBlt(0, 0, m_cx, m_cy, work.get(), 0, 0, SRCCOPY);
  m_bComposed = true;
  return true;
}

bool CGifAnim::ComposeFrame() {
  std::lock_guard lock(m_mutex);
  const size_t index = m_current;
  if (index >= m_records.size()) return false;
  RECT changed;
  const bool ok = ComposeRecord(index, m_bTransparent, false, m_bRedrawAll, &changed);
  // The graphic control held for this image only.
  m_bTransparent = false;
  m_nDisposal = GifDisposal::None;
  if (!ok) {
    m_current = kNone;  // the list ends here for this pass
    return false;
  }
  m_bRedrawAll = false;
  m_frameTick = ui::GetTickCount64();
  PostFrame(changed);
  return true;
}

// Takes no lock itself; both callers hold m_mutex. The mask strips the top byte, which in a
// COLORREF is not part of the colour.
void CGifAnim::FillBackground(COLORREF color) {
  if (m_bmpWork) DcFor(m_bmpWork)->FillSolidRect(RECT{0, 0, m_cx, m_cy}, color & 0x00FFFFFF);
  // Disposal shows the page under the animation where there is one, else
  // the screen's colour.
  if (m_bmpBackground && !m_bPageBackground)
    DcFor(m_bmpBackground)->FillSolidRect(RECT{0, 0, m_cx, m_cy}, color & 0x00FFFFFF);
  if (m_bmpFrame) DcFor(m_bmpFrame)->FillSolidRect(RECT{0, 0, m_cx, m_cy}, color & 0x00FFFFFF);
}

void CGifAnim::PostFrame(const RECT& changed) {
  GifAnimListener* listener = m_listener;
  if (!listener || changed.right <= changed.left || changed.bottom <= changed.top) return;
  // The task holds a plain pointer, so the listener must still exist when the task runs.
  ui::PostTask(m_hWnd, [listener, changed] { listener->OnGifAnimFrame(changed); });
}

void CGifAnim::PostDone() {
  if (GifAnimListener* listener = m_listener) ui::PostTask(m_hWnd, [listener] { listener->OnGifAnimDone(); });
}

void CGifAnim::Draw(DC& dc, int x, int y) {
  std::lock_guard lock(m_mutex);
  if (!m_bmpFrame) return;
  auto frame = DcFor(m_bmpFrame);
  // While playing, or after playing to the end, the composed frame is shown as it is. Before that,
  // the records are walked up to the first image and composed here, on the calling thread.
  if (m_bRunning || m_bEnded || m_records.empty()) {
    if (m_bComposed || m_records.empty()) dc.BitBlt(x, y, m_cx, m_cy, frame.get(), 0, 0, SRCCOPY);
    return;
  }
  // Not playing: the first image over the screen's start.
  bool transparent = false;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const GifBlockRecord& r = m_records[i];
    if (r.type == GifBlockScreen) {
      if (m_bmpWork && m_cx == m_bmpWork->Width()) FillBackground(COLORREF(r.backgroundColor));
      m_bComposed = true;
    } else if (r.type == GifBlockGraphicControl) {
      transparent = r.transparent != 0;
    } else if (r.type == GifBlockImage) {
      RECT changed;
      ComposeRecord(i, transparent, true, true, &changed);
      break;
    }
  }
  if (m_bComposed) dc.BitBlt(x, y, m_cx, m_cy, frame.get(), 0, 0, SRCCOPY);
}

void CGifAnim::Unload() {
  // Has to come before the lock: the worker takes m_mutex to compose, so joining it with the mutex
  // held could wait for ever.
  Stop();
  std::lock_guard lock(m_mutex);
  m_bmpWork.reset();
  m_bmpFrame.reset();
  m_bComposed = false;
  m_cx = m_cy = 0;
  m_records.clear();
}

int CGifAnim::IsTransparent() const {
  for (const GifBlockRecord& r : m_records)
    if (r.type == GifBlockGraphicControl && r.transparent) return 1;
  return 0;
}

int CGifAnim::GetFrameCount() const {
  int n = 0;
  for (const GifBlockRecord& r : m_records) n += r.type == GifBlockImage;
  return n;
}

// Stacks one cell per image from top to bottom. If a frame is transparent, each cell gets a mask
// half to its right: four frames on a 32 by 32 screen then make a strip of 64 by 128.
int LoadGifFrameStrip(const char16_t* path, std::shared_ptr<Bitmap>* target, bool* masked, int* frameCount,
                      const void* buffer, size_t size, int* transparentIndex, RGBQUAD* colorTable) {
  std::shared_ptr<Bitmap> canvas;
  GifBlockList list;
  *frameCount = 0;
  *masked = false;
  target->reset();
  if (!LoadGifAnimation(&canvas, &list, path, buffer, size, false) || list.empty()) return 0;
  int stripW = 0, cellH = 0;
  for (GifBlockRecord& r : list) {
    if (r.type == GifBlockGraphicControl) {
      if (!*masked) *masked = r.transparent != 0;
      if (r.transparent && transparentIndex) *transparentIndex = int(r.transparentIndex);
    } else if (r.type == GifBlockScreen) {
      stripW = r.width;
      cellH = r.height;
    } else if (r.type == GifBlockImage) {
      ++*frameCount;
      if (r.dib) {
        if (colorTable) std::memcpy(colorTable, DibColors(r.dib), sizeof(RGBQUAD) * kDibColorSlots);
        r.bitmap = BitmapFromDib(r.dib);
        r.dib.Reset();
        if (!r.bitmap) {
          host::MessageBox(nullptr, LoadResString(IDS_DIB_ERROR), LoadResString(IDS_APP_TITLE),
                           MB_TOPMOST | MB_ICONERROR);
          break;
        }
      }
    }
  }
  const int halfW = stripW;
  if (*masked) stripW *= 2;
  // The product is formed in 64 bits, so many tall frames are refused here and cannot overflow the
  // strip height below.
  if (stripW <= 0 || cellH <= 0 || int64_t(cellH) * *frameCount > Bitmap::kMaxSide) return 0;
  auto strip = Bitmap::CreateColor(stripW, cellH * std::max(*frameCount, 1));
  if (!strip) return 0;
  auto dc = DcFor(strip);
  // The mask starts white, meaning transparent, so places that no frame covers let the page show
  // through.
  if (*masked) dc->PatBlt(halfW, 0, halfW, strip->Height(), WHITENESS);
  bool transparent = false, dispose = false;
  int y0 = 0;
  for (const GifBlockRecord& r : list) {
    if (r.type == GifBlockGraphicControl) {
      transparent = r.transparent != 0;
      dispose = r.disposeToBackground != 0;
      continue;
    }
    if (r.type != GifBlockImage) continue;
    const int x = r.left, y = r.top + y0, fw = r.width / 2;
    // A frame is cut at the screen's edges: it never reaches the mask half
    // or the next cell.
    const int w = std::min(transparent ? fw : r.width, halfW - x);
    const int h = std::min(r.height, cellH - r.top);
    if (r.bitmap && w > 0 && h > 0) {
      auto frame = DcFor(r.bitmap);
      if (transparent && !dispose && y0 > 0) {
        // The copy spans both halves, so the cell inherits picture and mask from the one above.
        // ANDing the new mask into the old then leaves a pixel transparent only where both frames
        // are.
        dc->BitBlt(0, y0, stripW, cellH, dc.get(), 0, y0 - cellH, SRCCOPY);
        dc->BitBlt(x, y, w, h, frame.get(), fw, 0, SRCAND);
        dc->BitBlt(x, y, w, h, frame.get(), 0, 0, SRCPAINT);
        dc->BitBlt(halfW + x, y, w, h, frame.get(), fw, 0, SRCAND);
      } else if (transparent) {
        // A transparent frame marked for disposal, or the first one, is not laid over an earlier
        // cell; its picture and mask are copied as they are.
        dc->BitBlt(x, y, w, h, frame.get(), 0, 0, SRCCOPY);
        dc->BitBlt(halfW + x, y, w, h, frame.get(), fw, 0, SRCCOPY);
      } else {
        if (y0 > 0) dc->BitBlt(0, y0, stripW, cellH, dc.get(), 0, 0, SRCCOPY);
        dc->BitBlt(x, y, w, h, frame.get(), 0, 0, SRCCOPY);
        // An opaque frame covers the page in its rectangle.
        if (*masked) dc->PatBlt(halfW + x, y, w, h, BLACKNESS);
      }
    } else if (y0 > 0 && !(transparent && dispose)) {
      // Nothing of the frame shows: the cell starts as the frame's would.
      dc->BitBlt(0, y0, stripW, cellH, dc.get(), 0, transparent ? y0 - cellH : 0, SRCCOPY);
    }
    y0 += cellH;
  }
  *target = strip;
  return 1;
}
