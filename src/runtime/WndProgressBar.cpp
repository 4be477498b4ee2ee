/*
 * Shows a progress bar in a window of a page and moves it either by values set from outside or by
 * elapsed time. Both modes go through SetPosition, which caps the position, captures the page
 * under the bar again and asks for a repaint. Draw then composes the bar off screen: PrepareFill
 * keeps a picture of the completely filled bar, and PaintBar copies out the share that the
 * position has reached. CreateForObject must run first, because the other methods work on the
 * object and page it stores. DrawStatic uses the same painting steps for a bar that has no window.
 */
#include "runtime/WndProgressBar.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/ObjProgressBar.h"
#include "platform/gfx/Brush.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Host.h"
#include "runtime/ResourcePicture.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndPage.h"

namespace {

constexpr UINT kDefaultBarVertical = 329;    // 15 x 8 picture
constexpr UINT kDefaultBarHorizontal = 328;  // 8 x 15 picture

uint64_t NowMs() {
  host::IHost* h = host::Current();
  return h ? h->Now() : 0;
}

CTitleData* ProgressTitleOf(CBaseObject* object) {
  if (object && object->m_pIndexTitle) return object->m_pIndexTitle;
  CAppCommon* app = CAppCommon::Instance();
  return app ? &app->g_TitleData : nullptr;
}

// The inner area of the bar: its size less the border on each side, and
// 6 pixels less across the bar where the ticks go.
RECT InnerRect(CObjProgressBar* bar) {
  // With the border held to this range, 64-bit arithmetic cannot overflow. A horizontal bar of 200
  // x 20 with border 1 and ticks gives 198 x 12. The 6 pixels equal the tick strip PaintBar takes
  // at 100 percent zoom, 5 for the ticks and 1 for the gap.
  const int64_t b = std::clamp(bar->m_nBorderSize, 0, 100000);
  int64_t w = int64_t(bar->GetWidth()) - 2 * b, h = int64_t(bar->GetHeight()) - 2 * b;
  if (bar->HasFlag(BARFLAG_SHOWTICKS)) {
    if (bar->HasFlag(BARFLAG_VERTICAL)) w -= 6;
    else h -= 6;
  }
  return RECT{0, 0, LONG(std::clamp<int64_t>(w, 0, kMaxWindowSide)), LONG(std::clamp<int64_t>(h, 0, kMaxWindowSide))};
}

// Black (0) counts as no colour here, just as -1 does.
bool Paints(COLORREF c) { return c != 0 && c != COLORREF(-1); }

void BarLine(DC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

}  // namespace

CWndProgressBar::~CWndProgressBar() {
  DestroyWindow();
  fill_.Free(0);
  compose_.Free(0);
}

CObjProgressBar* CWndProgressBar::Bar() const { return dynamic_cast<CObjProgressBar*>(object_); }

// Holds the properties PrepareFill builds the picture from; one missing here would leave a stale
// fill on screen after it changes. The position is left out because the picture always shows the
// full length.
CWndProgressBar::FillKey CWndProgressBar::KeyOf(CObjProgressBar* bar) {
  FillKey k;
  k.defaultBar = bar->HasFlag(BARFLAG_DEFAULTBAR);
  k.vertical = bar->HasFlag(BARFLAG_VERTICAL);
  k.ticks = bar->HasFlag(BARFLAG_SHOWTICKS);
  k.colour = bar->m_crBar;
  k.resource = bar->m_pRes;
  k.inner = InnerRect(bar);
  return k;
}

int CWndProgressBar::CreateForObject(CWndPage* page, CCWObject* object) {
  auto* bar = dynamic_cast<CObjProgressBar*>(object);
  if (!page || !bar) return 0;
  page_ = page;
  object_ = object;
  // A value of -1 means the object has no place or size yet. If only the width is missing, the
  // left and top are kept; otherwise the bar is centred. The result is stored in the object before
  // the window is created.
  if (object->m_nX == -1 || object->m_nWidth == -1) {
    const bool vertical = bar->HasFlag(BARFLAG_VERTICAL);
    RECT r;
    CPlate* plate = page->GetPage();
    const bool centred = object->m_nX == -1;
    PlaceDefaultRect(vertical ? 20 : 200, vertical ? 200 : 20, &r, centred, centred ? 0 : object->GetLeft(plate),
                     centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  if (bar->HasFlag(BARFLAG_CUSTOM) && bar->m_pVariable) position_ = ParseInt32(bar->m_pVariable->GetValue().view());
  if (!CreateObjectWnd(page, object)) return 0;
  if (bar->HasFlag(BARFLAG_TIMER) && bar->HasFlag(BARFLAG_AUTOSTART)) Play();
  return 1;
}

// Only the upper end is limited: with a range of 100, a step of 10 from 95 stops at 100 and
// returns 95, the position before the call. For a timed bar the limit is the total time in
// milliseconds.
int CWndProgressBar::SetPosition(int value) {
  CObjProgressBar* bar = Bar();
  const int previous = position_;
  if (!bar) return previous;
  const int limit = bar->HasFlag(BARFLAG_TIMER) ? bar->m_nTotalTime : bar->m_nRange;
  position_ = std::min(value, limit);
  if (bar->HasFlag(BARFLAG_CUSTOM)) SetProgressBarVariable(bar, position_);
  // The background must be fresh before the repaint, since Draw lays it under the bar.
  UpdateBackground();
  Invalidate(false);
  return previous;
}

int CWndProgressBar::StepProgress() {
  CObjProgressBar* bar = Bar();
  if (!bar || !bar->HasFlag(BARFLAG_CUSTOM)) return -1;
  return SetPosition(WrapAdd(position_, bar->m_nStep));
}

int CWndProgressBar::SetProgress(int value) {
  CObjProgressBar* bar = Bar();
  if (!bar || !bar->HasFlag(BARFLAG_CUSTOM)) return -1;
  return SetPosition(value);
}

int CWndProgressBar::Play() {
  CObjProgressBar* bar = Bar();
  if (!bar || !bar->HasFlag(BARFLAG_TIMER)) return -1;
  // Playing again while running changes nothing and reports the position; after a Stop it starts
  // over from zero.
  if (running_) return position_;
  SetPosition(0);
  startMs_ = NowMs();
  running_ = true;
  // The timer runs at half the tick time, but not faster than every 10 ms: a tick time of 1000
  // gives 500.
  SetTimer(kTimerProgressStep, UINT(std::clamp(bar->m_nTickTime / 2, 10, INT_MAX)));
  return 0;
}

int CWndProgressBar::Stop() {
  CObjProgressBar* bar = Bar();
  if (!bar || !bar->HasFlag(BARFLAG_TIMER)) return -1;
  if (!running_) return 0;
  KillTimer(kTimerProgressStep);
  running_ = false;
  return position_;
}

int CWndProgressBar::Show() {
  CWndObject::Show();
  return 1;
}

int CWndProgressBar::IsTransparent() {
  CObjProgressBar* bar = Bar();
  return bar && bar->m_crBackground == COLORREF(-1) ? 1 : 0;
}

void CWndProgressBar::OnTimer(UINT id) {
  if (id != kTimerProgressStep) {
    CWndObject::OnTimer(id);
    return;
  }
  CObjProgressBar* bar = Bar();
  // A tick that finds the bar stopped or no longer timed only ends the timer.
  if (!bar || !bar->HasFlag(BARFLAG_TIMER) || !running_) {
    KillTimer(id);
    running_ = false;
    return;
  }
  // Whole seconds, in milliseconds.
  const uint64_t seconds = (NowMs() - startMs_) / 1000;
  // The cap on seconds keeps the product within an int. Because part seconds are dropped, a total
  // of 2500 still shows 2000 at 2999 ms and finishes on the first tick from 3000 ms on.
  const int64_t elapsed = int64_t(std::min<uint64_t>(seconds, INT_MAX / 1000)) * 1000;
  if (elapsed < bar->m_nTotalTime) {
    SetPosition(int(elapsed));
    return;
  }
  // The timer and running_ are cleared before the event fires, so a Play called from it starts
  // afresh instead of returning early.
  KillTimer(id);
  running_ = false;
  SetPosition(bar->m_nTotalTime);
  if (triggerMask_ & TriggerBit(TRIGGER_DONEPLAYING)) FireEvent(TRIGGER_DONEPLAYING);
}

int CWndProgressBar::UpdateBackground() {
  if (!object_) return 0;
  RECT r;
  GetRect(&r);
  // The page under the bar, without the bar itself.
  if (page_ && IsWindow()) {
    // The earlier setting is put back, not simply cleared, because the bar may already have been
    // excluded.
    const bool was = IsExcludedFromPagePicture();
    SetExcludedFromPagePicture(true);
    page_->RedrawPage(&r);
    SetExcludedFromPagePicture(was);
  }
  CaptureBackground(background_, r);
  return 1;
}

void CWndProgressBar::Moved(int, int) {
  UpdateBackground();
  Invalidate(false);
}

void CWndProgressBar::OnMove(int x, int y) {
  CWndObject::OnMove(x, y);
  CObjProgressBar* bar = Bar();
  if (!bar || !page_) return;
  // These bars let the page show through, in the tick strip or behind the whole bar, so a move
  // makes the captured background outdated.
  if (bar->HasFlag(BARFLAG_SHOWTICKS) || (IsTransparent() && !IsNested())) {
    UpdateBackground();
    Invalidate(false);
  }
}

void CWndProgressBar::OnSize(UINT type, int cx, int cy) {
  CWndObject::OnSize(type, cx, cy);
  if (!page_) return;
  UpdateBackground();
  Invalidate(false);
}

void CWndProgressBar::PrepareFill(CObjProgressBar* bar, CWndProgressBar* window, CBmp& picture) {
  const FillKey key = KeyOf(bar);
  if (window) {
    // With a window, the picture is its cache and is reused while the key matches. A null window
    // means a temporary picture that is always built.
    if (key == window->key_ && picture.m_cx > 0) return;
    window->key_ = key;
  }
  const int w = key.inner.right, h = key.inner.bottom;
  picture.Free(0);
  // An empty picture is a valid outcome: PaintBar then draws no fill.
  if (w <= 0 || h <= 0 || !picture.Create(w, h) || !picture.m_pDC) return;
  DC* dc = picture.m_pDC.get();
  const bool colour = Paints(bar->m_crBar);
  if (colour) dc->FillSolidRect(RECT{0, 0, w, h}, bar->m_crBar & 0xFFFFFF);
  CBmp source;
  bool loaded = false;
  if (key.defaultBar)
    loaded = source.LoadImageResource(key.vertical ? kDefaultBarVertical : kDefaultBarHorizontal, 0) != 0;
  else if (IsValidResource(bar->m_pRes)) loaded = LoadResourcePicture(bar->m_pRes, source, 0);
  // Without a usable picture the fill is left with the bar colour alone.
  if (!loaded || source.m_cx <= 0 || source.m_cy <= 0) return;
  // One tile across the bar, repeated along it; the last copy is cut.
  const int tw = key.vertical ? w : source.m_cx, th = key.vertical ? source.m_cy : h;
  // An inner area of 198 x 18 with an 8 x 15 source gives a tile of 8 x 18 and 25 copies, the last
  // one 6 pixels wide.
  CBmp tile;
  if (!tile.Create(tw, th) || !tile.m_pDC) return;
  if (colour) tile.m_pDC->FillSolidRect(RECT{0, 0, tw, th}, bar->m_crBar & 0xFFFFFF);
  source.StretchDraw(tile.m_pDC.get(), 0, 0, tw, th, 0, 0, source.m_cx, source.m_cy);
  if (key.vertical)
    for (int y = 0; y < h; y += th) tile.DrawPart(dc, 0, y, tw, std::min(th, h - y), 0, 0);
  else
    for (int x = 0; x < w; x += tw) tile.DrawPart(dc, x, 0, std::min(tw, w - x), th, 0, 0);
}

void CWndProgressBar::PaintBar(DC* dc, CObjProgressBar* bar, int dx, int dy, int position, const Brush* background,
                               const Brush* border, CBmp& fill, int zoom, CPlate* page) {
  if (!dc || !bar) return;
  int32_t step = 1, range = 1, pos = position;
  GetProgressBarState(ProgressTitleOf(bar), bar, &step, &range, &pos, page);
  // The range is a divisor below, so zero becomes an empty bar.
  if (range == 0) {
    range = 1;
    pos = 0;
  }
  const bool vertical = bar->HasFlag(BARFLAG_VERTICAL);
  RECT r{0, 0, bar->GetWidth(), bar->GetHeight()};
  const bool shifted = dx != 0 || dy != 0;
  if (shifted) dc->OffsetWindowOrg(-dx, -dy);

  if (bar->HasFlag(BARFLAG_SHOWTICKS)) {
    const int length = vertical ? r.Height() : r.Width();
    float m = float(length) * float(step) / float(range);
    // Written as a negated test so that NaN is caught too. The minimum rounds to 1 below, which
    // lets the doubling reach 4; from 0 it would never end.
    if (!(m >= 0.5f)) m = 0.5f;
    int middle = -1;
    // An even number of steps has a tick at the centre, drawn longer: step 10 in range 100 makes
    // it the fifth.
    if (step > 0 && range % step == 0 && (range / step) % 2 == 0) middle = range / step / 2;
    // Ticks closer than 4 pixels are thinned by doubling the spacing. A length of 200 with step 1
    // and range 100 gives 2, then 4, so one tick stands for two steps and the middle index no
    // longer applies.
    if (m < 4) {
      m = std::round(m);
      while (m < 4) m *= 2;
      middle = -1;
    }
    m = m * float(zoom) / 100.0f;
    const int d = zoom * 5 / 100, shortLength = zoom * 2 / 100, gap = zoom / 100;
    if (vertical) {
      BarLine(dc, r.right - d, r.bottom - 1, r.right, r.bottom - 1);
      for (int i = 1;; ++i) {
        const int y = int(float(r.bottom) - float(i) * m);
        // Stopping short of the end keeps the last step tick clear of the closing line drawn after
        // the loop.
        if (y <= r.top + 4) break;
        BarLine(dc, r.right - d, y, i == middle ? r.right : r.right - d + shortLength, y);
      }
      BarLine(dc, r.right - d, r.top + 1, r.right, r.top + 1);
      r.right -= d + gap;
    } else {
      BarLine(dc, r.left, r.bottom - d, r.left, r.bottom);
      for (int i = 1;; ++i) {
        const int x = int(float(r.left) + float(i) * m) - 1;
        if (x >= r.right - 4) break;
        BarLine(dc, x, r.bottom - d, x, i == middle ? r.bottom : r.bottom - d + shortLength);
      }
      BarLine(dc, r.right - 1, r.bottom - d, r.right - 1, r.bottom);
      r.bottom -= d + gap;
    }
  }
  // The tick strip is already taken off the rectangle, so the ticks stay on the page background.
  if (background) dc->FillRect(r, background);
  const int b = std::clamp(bar->m_nBorderSize, 0, 100000);
  if (b > 0 && border) {
    dc->FillRect(RECT{r.left, r.top, r.right, r.top + b}, border);
    dc->FillRect(RECT{r.left, r.top + b, r.left + b, r.bottom - b}, border);
    dc->FillRect(RECT{r.right - b, r.top + b, r.right, r.bottom - b}, border);
    dc->FillRect(RECT{r.left, r.bottom - b, r.right, r.bottom}, border);
  }
  r = RECT{r.left + b, r.top + b, r.right - b, r.bottom - b};
  const int iw = r.Width(), ih = r.Height();
  if (fill.m_cx > 0 && iw > 0 && ih > 0 && pos > 0) {
    // The tick strip scales with zoom while InnerRect takes a fixed 6 pixels, so the sizes can
    // differ. For a window this resizes its cached fill, which later draws reuse.
    if (fill.m_cx != iw || fill.m_cy != ih) fill.Resize(iw, ih);
    if (vertical) {
      // The product is formed in 64 bits and capped at the full length. A vertical bar grows
      // upwards from the bottom edge.
      const int o = int(std::min<int64_t>(int64_t(ih) * pos / range, ih));
      if (o > 0) fill.DrawPart(dc, r.left, r.bottom - o, iw, o, 0, 0);
    } else {
      // With 198 pixels inside, position 25 of 100 fills 49.
      const int o = int(std::min<int64_t>(int64_t(iw) * pos / range, iw));
      if (o > 0) fill.DrawPart(dc, r.left, r.top, o, ih, 0, 0);
    }
  }
  if (shifted) dc->OffsetWindowOrg(dx, dy);
}

void CWndProgressBar::Draw(DC* dc, int x, int y, int flag) {
  CObjProgressBar* bar = Bar();
  if (!dc || !bar || !MayDraw(flag)) return;
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  else client = RECT{0, 0, bar->GetWidth(), bar->GetHeight()};
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  PrepareFill(bar, this, fill_);
  // The work bitmap is kept between draws and made again only when the size changes.
  if (compose_.m_cx != w || compose_.m_cy != h) {
    compose_.Free(0);
    if (!compose_.Create(w, h)) return;
  }
  DC* work = compose_.m_pDC.get();
  if (!work) return;
  if (background_.m_pDC) work->BitBlt(0, 0, w, h, background_.m_pDC.get(), 0, 0, SRCCOPY);
  std::shared_ptr<Brush> back;
  if (bar->m_crBackground != COLORREF(-1)) back = Brush::CreateSolid(bar->m_crBackground & 0xFFFFFF);
  auto border = Brush::CreateSolid(bar->m_crBorder & 0xFFFFFF);
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  PaintBar(work, bar, 0, 0, position_, back.get(), border.get(), fill_, zoom, page_ ? page_->GetPage() : nullptr);
  dc->BitBlt(x, y, w, h, work, 0, 0, SRCCOPY);
}

void CWndProgressBar::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // BeginPaint and EndPaint run even if nothing is drawn, so that the update region is cleared.
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndProgressBar::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* bar = dynamic_cast<CObjProgressBar*>(object);
  if (!dc || !bar) return;
  const int w = bar->GetWidth(), h = bar->GetHeight();
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  const int left = WrapAdd(x, bar->GetLeft(plate)), top = WrapAdd(y, bar->GetTop(plate));
  CBmp picture;
  if (!picture.Create(w, h) || !picture.m_pDC) return;
  DC* work = picture.m_pDC.get();
  // What is already at the target is copied in first, so it shows through wherever the bar paints
  // nothing.
  work->BitBlt(0, 0, w, h, dc, left, top, SRCCOPY);
  // A live window draws its current position; if it declines to draw, the copied pixels go back
  // unchanged.
  if (CWndObject* window = page ? page->FindObjectWindow(object) : nullptr) {
    window->Draw(work, 0, 0, 0);
  } else {
    CBmp fill;
    PrepareFill(bar, nullptr, fill);
    std::shared_ptr<Brush> back;
    if (bar->m_crBackground != COLORREF(-1)) back = Brush::CreateSolid(bar->m_crBackground & 0xFFFFFF);
    auto border = Brush::CreateSolid(bar->m_crBorder & 0xFFFFFF);
    // There is no window position to pass, so -1 goes in, and a fill appears only if
    // GetProgressBarState turns it into a positive one.
    PaintBar(work, bar, 0, 0, -1, back.get(), border.get(), fill, 100, plate);
  }
  dc->BitBlt(left, top, w, h, work, 0, 0, SRCCOPY);
}
