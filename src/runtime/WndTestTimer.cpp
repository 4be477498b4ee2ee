/*
 * Shows the time of a test on a page and drives it with a one-second window timer. Each tick
 * advances the model through Tick, fires the doneplaying event when Tick reports the end, and
 * repaints. Play, Pause and Stop change the model and leave the window timer running; StopTimer is
 * what ends it. For a timer without a background colour, background_ holds the page beneath it,
 * captured on creation and again after a move, and Draw copies it before the frame and the text.
 */
#include "runtime/WndTestTimer.h"

#include <algorithm>

#include "model/Plate.h"
#include "objects/Action.h"
#include "objects/ObjTestTimer.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"
#include "runtime/RichTextService.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndPage.h"

namespace {

std::shared_ptr<Font> ZoomedTimerFont(const LOGFONTW& font, int zoom) {
  LOGFONTW f = font;
  f.lfHeight = int32_t(int64_t(f.lfHeight) * zoom / 100);
  return Font::Create(f);
}

// Thick borders on a small timer can make a band's edges cross; such a band is skipped.
void FillBand(DC* dc, int left, int top, int right, int bottom, const Brush* brush) {
  if (right > left && bottom > top) dc->FillRect(RECT{left, top, right, bottom}, brush);
}

}  // namespace

// Destroyed here, while the object is still a whole CWndTestTimer, so virtual calls made on the
// way still reach this class.
CWndTestTimer::~CWndTestTimer() { DestroyWindow(); }

CObjTestTimer* CWndTestTimer::Timer() const { return dynamic_cast<CObjTestTimer*>(object_); }

int CWndTestTimer::CreateForObject(CWndPage* page, CCWObject* object) {
  auto* timer = dynamic_cast<CObjTestTimer*>(object);
  if (!page || !timer) return 0;
  // The font comes before the window so that the first paint already finds it.
  font_ = ZoomedTimerFont(timer->m_font, page->GetZoomPercent());
  if (!CreateObjectWnd(page, object)) return 0;
  SetTimer(kTimerTestTimerTick, 1000);
  UpdateBackground();
  return 1;
}

void CWndTestTimer::StopTimer() { KillTimer(kTimerTestTimerTick); }

int CWndTestTimer::Play() {
  // Clearing the flag is enough, as the window timer has been running since creation. After
  // StopTimer this brings no ticks back.
  if (CObjTestTimer* t = Timer()) t->m_bPaused = 0;
  return 1;
}

int CWndTestTimer::Stop() {
  if (CObjTestTimer* t = Timer()) {
    t->m_bPaused = 1;
    // Stopping also rewinds, unlike Pause: a 600 second countdown returns to 600, a timer counting
    // up to 0. A negative limit counts as 0.
    t->m_nCurrentTime = t->CountsDown() ? std::max(t->m_nTimerTime, 0) : 0;
    Invalidate(false);
  }
  return 1;
}

int CWndTestTimer::Pause() {
  if (CObjTestTimer* t = Timer()) t->m_bPaused = 1;
  return 1;
}

int CWndTestTimer::IsPlaying() {
  CObjTestTimer* t = Timer();
  return t && !t->m_bPaused ? 1 : 0;
}

void CWndTestTimer::OnTimer(UINT id) {
  if (id != kTimerTestTimerTick) {
    CWndObject::OnTimer(id);
    return;
  }
  CObjTestTimer* t = Timer();
  // Tick stands first in the condition because it advances the time; behind the trigger test it
  // would be skipped for objects without doneplaying actions.
  if (t && t->Tick() && (triggerMask_ & TriggerBit(TRIGGER_DONEPLAYING))) FireEvent(TRIGGER_DONEPLAYING);
  Invalidate(false);
}

int CWndTestTimer::UpdateBackground() {
  CObjTestTimer* t = Timer();
  // A timer with its own colour covers the page, so it needs no capture and 0 is answered.
  if (!t || t->m_crBackground != COLORREF(-1)) return 0;
  RECT r;
  GetRect(&r);
  CaptureBackground(background_, r);
  return 1;
}

void CWndTestTimer::Moved(int, int) {
  // The captured picture belongs to the old place, so it is taken anew before the repaint.
  UpdateBackground();
  Invalidate(false);
}

void CWndTestTimer::Draw(DC* dc, int x, int y, int flag) {
  CObjTestTimer* t = Timer();
  if (!dc || !t || !MayDraw(flag)) return;
  RECT r{};
  // Without a window the size comes from the model, so the timer can still be drawn.
  if (IsWindow()) GetClientRect(&r);
  else r = RECT{0, 0, t->GetWidth(), t->GetHeight()};
  if (r.right <= 0 || r.bottom <= 0) return;
  // Background: the page under a transparent timer, else its colour.
  if (t->m_crBackground == COLORREF(-1)) {
    if (background_.m_pDC) dc->BitBlt(x, y, r.right, r.bottom, background_.m_pDC.get(), 0, 0, SRCCOPY);
  } else {
    dc->FillSolidRect(RECT{x, y, x + r.right, y + r.bottom}, t->m_crBackground & 0xFFFFFF);
  }
  r.Offset(x, y);
  const WString text = t->FormatTime();

  auto outline = Brush::CreateSolid(t->m_crOutline & 0xFFFFFF);
  if (t->m_bOutline) dc->FrameRect(r, outline.get());
  const int b = std::clamp(t->m_nBorderSize, 0, 1000);
  if (b > 0) {
    const COLORREF c = t->m_crBorder & 0xFFFFFF;
    if (t->m_nBorderStyle == TIMERBORDER_SUNKEN || t->m_nBorderStyle == TIMERBORDER_RAISED) {
      DrawFrameBevel(*dc, r, b, GetRValue(c), GetGValue(c), GetBValue(c), t->m_nBorderStyle == TIMERBORDER_SUNKEN);
    } else {
      auto brush = Brush::CreateSolid(c);
      // Four bands, each b thick, start one pixel in to leave room for the outline. For b = 3 on a
      // 100 x 40 timer the top band covers rows 1 to 3, and the text area below becomes (4, 4, 96,
      // 36).
      FillBand(dc, r.left + 1, r.top + 1, r.right - 1, r.top + b + 1, brush.get());
      FillBand(dc, r.left + 1, r.top + b, r.left + b + 1, r.bottom - b - 1, brush.get());
      FillBand(dc, r.left + 1, r.bottom - b - 1, r.right - 1, r.bottom - 1, brush.get());
      FillBand(dc, r.right - b - 1, r.top + b - 1, r.right - 1, r.bottom - b - 1, brush.get());
    }
    // The bevel is given the full rectangle, edge included, so the outline is drawn once more on
    // top.
    if (t->m_bOutline) dc->FrameRect(r, outline.get());
  }
  r = RECT{r.left + b + 1, r.top + b + 1, r.right - b - 1, r.bottom - b - 1};
  if (t->m_nMarginSize != 0) r.Offset(t->m_nMarginSize, t->m_nMarginSize);

  auto oldFont = dc->SelectFont(font_);
  const COLORREF oldColour = dc->SetTextColor(t->m_crText & 0xFFFFFF);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text.view(), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  // Mode, colour and font are put back because the DC belongs to the caller.
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  dc->SelectFont(oldFont);
}

void CWndTestTimer::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  // A floating window skips the drawing, but the begin and end pair still validates its area.
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

void CWndTestTimer::DrawStatic(CWndPage*, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* t = dynamic_cast<CObjTestTimer*>(object);
  if (!dc || !t) return;
  RECT r;
  t->GetRect(&r, plate);
  r.Offset(x, y);
  // Without a colour of its own the timer leaves what the page has already drawn there.
  if (t->m_crBackground != COLORREF(-1)) dc->FillSolidRect(r, t->m_crBackground & 0xFFFFFF);
  auto oldFont = dc->SelectFont(Font::Create(t->m_font));
  const COLORREF oldColour = dc->SetTextColor(t->m_crText & 0xFFFFFF);
  dc->DrawText(WString::Format(u"%d:%02d %02d", 0, 0, 0).view(), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  dc->SetTextColor(oldColour);
  dc->SelectFont(oldFont);
}
