/*
 * Keeps a pixel scroll position over content of a given total size and draws its own scroll bars
 * in the frame area outside the client. WS_HSCROLL and WS_VSCROLL record which bars are present:
 * UpdateBars sets them, and the geometry and drawing code reads them back. Arrow and track clicks
 * become WM_HSCROLL or WM_VSCROLL messages, while thumb drags call Scroll directly. Both end in
 * ScrollToPosition, which limits the position, redraws the bars and calls OnScrolled to move the
 * children. Bar geometry is in window coordinates, so mouse points are converted before they are
 * compared with it.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/FrameControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

// The lower bound wins if hi is below lo.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// Works per axis: a total of 1000 with no steps given yields a page of 100 and a line of 10. The
// order matters, since page_ is derived from the limited total and line_ from the final page.
// Before the window exists the sizes are only stored, and a later WM_SIZE works out the bars.
void ScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line) {
  mapMode_ = mapMode;
  total_ = SIZE{std::max<int>(total.cx, 0), std::max<int>(total.cy, 0)};
  page_ = SIZE{page.cx ? page.cx : total_.cx / 10, page.cy ? page.cy : total_.cy / 10};
  line_ = SIZE{line.cx ? line.cx : page_.cx / 10, line.cy ? line.cy : page_.cy / 10};
  if (IsWindow()) UpdateBars();
}

void ScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
  mapMode = mapMode_;
  total = total_;
  page = page_;
  line = line_;
}

// Uses the present client area, which is smaller while the other bar is shown, so the limit
// changes when bars come or go. A total height of 1000 in a client height of 234 gives 766.
int ScrollView::GetScrollLimit(int bar) const {
  RECT client{};
  GetClientRect(&client);
  return bar == SB_HORZ ? std::max<int>(0, total_.cx - client.Width()) : std::max<int>(0, total_.cy - client.Height());
}

void ScrollView::ScrollToPosition(POINT pos) {
  const POINT next{Clamp(pos.x, 0, GetScrollLimit(SB_HORZ)), Clamp(pos.y, 0, GetScrollLimit(SB_VERT))};
  if (next.x == pos_.x && next.y == pos_.y) return;
  const POINT old = pos_;
  // Must be stored before DrawBars, because ThumbRect places the thumb from pos_.
  pos_ = next;
  if (GetStyle() & (WS_HSCROLL | WS_VSCROLL)) DrawBars();
  OnScrolled(old, next);
}

void ScrollView::OnScrolled(POINT oldPos, POINT newPos) {
  // Children move against the scroll: going from y 0 to y 30 gives dy = -30.
  const int dx = oldPos.x - newPos.x, dy = oldPos.y - newPos.y;
  // Iterates over a copy, so a change to the child list while children are being moved cannot
  // upset the loop.
  for (Window* child : std::vector<Window*>(GetChildren())) {
    const RECT r = child->GetRectInParent();
    child->SetWindowPos(static_cast<const Window*>(nullptr), r.left + dx, r.top + dy, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Invalidate();
}

void ScrollView::UpdateBars() {
  // ModifyStyle below can change the client size and so bring WM_SIZE back here; the flag stops
  // that nested call.
  if (updating_) return;
  updating_ = true;
  // The client area the window would have without bars.
  RECT client{};
  GetClientRect(&client);
  int w = client.Width(), h = client.Height();
  // Adding back the bars now shown makes the result independent of the previous state, so bars do
  // not flicker on and off between calls.
  if (GetStyle() & WS_VSCROLL) w += GetSystemMetrics(SM_CXVSCROLL);
  if (GetStyle() & WS_HSCROLL) h += GetSystemMetrics(SM_CYHSCROLL);
  bool needH = total_.cx > w, needV = total_.cy > h;
  // One bar takes room from the other axis. With 17 pixel bars, a 300 x 200 area and a 310 x 190
  // total, the width needs a bar, only 183 pixels of height remain, and 190 no longer fits, so
  // both bars appear.
  if (needH && !needV) needV = total_.cy > h - GetSystemMetrics(SM_CYHSCROLL);
  if (needV && !needH) needH = total_.cx > w - GetSystemMetrics(SM_CXVSCROLL);
  const DWORD want = (needH ? WS_HSCROLL : 0) | (needV ? WS_VSCROLL : 0);
  ModifyStyle((WS_HSCROLL | WS_VSCROLL) & ~want, want, SWP_FRAMECHANGED);
  updating_ = false;
  // A larger client area may leave the position past the end.
  const POINT old = pos_;
  // Read only after the style change, since GetScrollLimit depends on the new client area.
  const POINT next{Clamp(pos_.x, 0, GetScrollLimit(SB_HORZ)), Clamp(pos_.y, 0, GetScrollLimit(SB_VERT))};
  if (next.x != old.x || next.y != old.y) {
    pos_ = next;
    OnScrolled(old, next);
  }
  // Redrawn even when the same bars stay, as a new total or client size changes the thumb.
  if (want) DrawBars();
}

// Turns a scroll code into a target position on one axis and leaves the other alone. Steps may
// overshoot either end here, because ScrollToPosition limits the result.
void ScrollView::Scroll(int bar, UINT code, UINT thumb) {
  const bool horz = bar == SB_HORZ;
  int pos = horz ? pos_.x : pos_.y;
  // At least one pixel, or small totals would not move: a total of 50 gives a page of 5 and a line
  // of 0.
  const int line = std::max<int>(1, horz ? line_.cx : line_.cy);
  const int page = std::max<int>(1, horz ? page_.cx : page_.cy);
  switch (code) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      pos = int(thumb);
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = GetScrollLimit(bar);
      break;
    default:
      return;
  }
  ScrollToPosition(horz ? POINT{pos, pos_.y} : POINT{pos_.x, pos});
}

void ScrollView::OnHScroll(UINT code, UINT pos, Window*) { Scroll(SB_HORZ, code, pos); }
void ScrollView::OnVScroll(UINT code, UINT pos, Window*) { Scroll(SB_VERT, code, pos); }

// Gives the whole bar including its arrows, lying just outside the client's right or bottom edge.
// Returns false and leaves rect untouched when the style bit is off.
bool ScrollView::BarRect(int bar, RECT* rect) const {
  if (!(GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return false;
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  ClientToScreen(&client);
  client.Offset(-window.left, -window.top);
  if (bar == SB_VERT)
    *rect = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  else *rect = RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// The thumb's share of the track equals the visible share of the total. For a 234 pixel high
// vertical bar with 17 pixel arrows the track is 200; with a total of 1000 the thumb is 200 * 234
// / 1000 = 46. At position 383 of 766 its offset is 154 * 383 / 766 = 77.
bool ScrollView::ThumbRect(int bar, RECT* thumb) const {
  RECT r{};
  if (!BarRect(bar, &r)) return false;
  const bool vert = bar == SB_VERT;
  // Arrows are square, as long as the bar is thick.
  const int arrow = vert ? r.Width() : r.Height();
  const int start = (vert ? r.top : r.left) + arrow;
  const int length = std::max(0, (vert ? r.Height() : r.Width()) - 2 * arrow);
  const int total = vert ? total_.cy : total_.cx;
  if (total <= 0 || length <= 0) return false;
  RECT client{};
  GetClientRect(&client);
  const int visible = vert ? client.Height() : client.Width();
  // The 64-bit product avoids overflow with large totals. The thumb is kept at 8 pixels or more so
  // it can be grabbed, unless the track itself is shorter.
  const int size = std::max(std::min(length, int(int64_t(length) * visible / total)), std::min(length, 8));
  const int limit = GetScrollLimit(bar);
  const int offset = limit > 0 ? int(int64_t(length - size) * (vert ? pos_.y : pos_.x) / limit) : 0;
  *thumb = vert ? RECT{r.left, start + offset, r.right, start + offset + size}
                : RECT{start + offset, r.top, start + offset + size, r.bottom};
  return true;
}

// LineUp and PageUp also stand for left on the horizontal bar. In a 234 pixel bar with 17 pixel
// arrows, offsets 0 to 16 are LineUp and 217 onwards LineDown. Arrows are tested first, so they
// still answer when there is no thumb.
ScrollView::Part ScrollView::PartAt(int bar, POINT screen) const {
  RECT r{}, window{};
  if (!BarRect(bar, &r)) return Part::None;
  GetWindowRect(&window);
  const POINT p{screen.x - window.left, screen.y - window.top};
  if (!r.Contains(p)) return Part::None;
  const bool vert = bar == SB_VERT;
  const int arrow = vert ? r.Width() : r.Height();
  const int at = vert ? p.y - r.top : p.x - r.left;
  const int length = vert ? r.Height() : r.Width();
  if (at < arrow) return Part::LineUp;
  if (at >= length - arrow) return Part::LineDown;
  RECT thumb{};
  if (!ThumbRect(bar, &thumb)) return Part::None;
  const int thumbStart = vert ? thumb.top : thumb.left, thumbEnd = vert ? thumb.bottom : thumb.right;
  const int abs = vert ? p.y : p.x;
  if (abs < thumbStart) return Part::PageUp;
  if (abs >= thumbEnd) return Part::PageDown;
  return Part::Thumb;
}

void ScrollView::DrawBars() {
  // Hidden, nothing shows: the frame's painting when it shows draws the bars
  // (and a DC now would make a surface that is not drawn yet).
  if (!IsWindowVisible()) return;
  // A window DC has its origin at the window's corner, matching the coordinates from BarRect.
  std::unique_ptr<DC> dc = GetDCEx(DCX_WINDOW);
  if (!dc) return;
  for (int bar : {SB_HORZ, SB_VERT}) {
    RECT r{};
    if (!BarRect(bar, &r)) continue;
    RECT thumb{};
    const bool hasThumb = ThumbRect(bar, &thumb);
    DrawScrollBar(dc.get(), r, bar == SB_VERT, hasThumb ? &thumb : nullptr, IsWindowEnabled());
  }
  // Each bar stops at the client's edge, so the square where the two meet belongs to neither and
  // is filled here.
  if ((GetStyle() & WS_HSCROLL) && (GetStyle() & WS_VSCROLL)) {
    RECT v{}, h{};
    BarRect(SB_VERT, &v);
    BarRect(SB_HORZ, &h);
    dc->FillSolidRect(RECT{v.left, h.top, v.right, h.bottom}, GetSysColor(COLOR_BTNFACE));
  }
  ReleaseDC(std::move(dc));
}

// Inverse of ThumbRect: with a 200 pixel track and a 46 pixel thumb, 154 pixels are free, and a
// thumb start of 77 gives 77 * 766 / 154 = 383.
void ScrollView::DragTo(POINT p) {
  RECT r{}, thumb{};
  if (!BarRect(dragBar_, &r) || !ThumbRect(dragBar_, &thumb)) return;
  const bool vert = dragBar_ == SB_VERT;
  const int arrow = vert ? r.Width() : r.Height();
  const int trackStart = (vert ? r.top : r.left) + arrow;
  const int free = (vert ? r.Height() : r.Width()) - 2 * arrow - (vert ? thumb.Height() : thumb.Width());
  // A thumb that fills the track has nowhere to go, and free is the divisor below.
  if (free <= 0) return;
  const int start = (vert ? p.y : p.x) - dragOffset_ - trackStart;
  // A pointer before the track gives a negative value, which must become 0 before the cast to
  // UINT. The upper end is limited by ScrollToPosition.
  Scroll(dragBar_, SB_THUMBTRACK, UINT(Clamp(int(int64_t(start) * GetScrollLimit(dragBar_) / free), 0, INT32_MAX)));
}

LRESULT ScrollView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      if (dragBar_ < 0) break;
      // Client to window coordinates.
      RECT window{}, client{};
      GetWindowRect(&window);
      GetClientRect(&client);
      ClientToScreen(&client);
      const POINT p = PointFromLParam(lParam);
      DragTo(POINT{p.x + client.left - window.left, p.y + client.top - window.top});
      if (message == WM_LBUTTONUP) {
        // Cleared before the release, so the drag is already over when WM_CAPTURECHANGED arrives.
        dragBar_ = -1;
        ReleaseCapture();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture ends the drag where it is; without this, later mouse moves would go on
      // scrolling.
      dragBar_ = -1;
      break;
    case WM_SIZE: {
      const LRESULT r = Window::WindowProc(message, wParam, lParam);
      UpdateBars();
      return r;
    }
    case WM_NCPAINT: {
      // The base class paints the frame first, and the bars then go on top of it.
      const LRESULT r = Window::WindowProc(message, wParam, lParam);
      if (GetStyle() & (WS_HSCROLL | WS_VSCROLL)) DrawBars();
      return r;
    }
    case WM_NCLBUTTONDOWN: {
      const int hit = int(wParam);
      if (hit != HTVSCROLL && hit != HTHSCROLL) break;
      const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
      const POINT screen = PointFromLParam(lParam);
      // SB_ENDSCROLL serves here as the mark for "no action".
      UINT code = SB_ENDSCROLL;
      const Part part = PartAt(bar, screen);
      RECT window{}, thumb{};
      if (part == Part::Thumb && ThumbRect(bar, &thumb)) {
        GetWindowRect(&window);
        const POINT p{screen.x - window.left, screen.y - window.top};
        dragBar_ = bar;
        // Remembers where in the thumb it was grabbed, so the thumb does not jump to the pointer
        // on the first move.
        dragOffset_ = bar == SB_VERT ? p.y - thumb.top : p.x - thumb.left;
        SetCapture();
        return 0;
      }
      switch (part) {
        case Part::LineUp:
          code = SB_LINEUP;
          break;
        case Part::PageUp:
          code = SB_PAGEUP;
          break;
        case Part::PageDown:
          code = SB_PAGEDOWN;
          break;
        case Part::LineDown:
          code = SB_LINEDOWN;
          break;
        default:
          break;
      }
      // Sent as a message, so overrides of OnHScroll and OnVScroll see these clicks too.
      if (code != SB_ENDSCROLL) SendMessage(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, 0);
      return 0;
    }
    default:
      break;
  }
  return Window::WindowProc(message, wParam, lParam);
}

}  // namespace ui
