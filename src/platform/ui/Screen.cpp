/*
 * Gives out and copies the pixels that top-level windows have drawn, as one surface, a composed
 * screen or a picture of one window. The free functions first wake surfaces given back at rest,
 * then call the WindowSystem member that reads them. Those members hold the tree lock while
 * reading window fields, and both copying members take a surface's own lock inside it; keep that
 * order.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {

// Surfaces given back at rest are made and painted again before they are
// read (on the UI thread).
void WakeSurfaces(const Window* only) {
  WindowSystem& ws = WindowSystem::Get();
  // From another thread nothing is woken, and the caller gets the surfaces as they stand.
  if (!ws.IsUiThread()) return;
  std::vector<HWND> tops;
  for (Window* t : ws.TopLevels())
    if (!only || t == only) tops.push_back(t->GetSafeHwnd());
  // Works from handles because waking a surface paints, which may destroy windows or change the
  // list.
  for (HWND h : tops)
    if (Window* t = ws.Lookup(h)) ws.WakeSurface(t, true);
}

}  // namespace

std::shared_ptr<Bitmap> GetWindowSurface(const Window* topLevel) {
  WakeSurfaces(topLevel);
  return WindowSystem::Get().SurfaceOf(topLevel);
}

std::shared_ptr<Bitmap> ComposeScreen(int width, int height) {
  WakeSurfaces(nullptr);
  return WindowSystem::Get().ComposeScreen(width, height);
}

std::shared_ptr<Bitmap> CaptureWindow(const Window* window) {
  // A child has no surface of its own, so its top-level window is the one to wake.
  if (window) WakeSurfaces(window->GetTopLevel());
  return WindowSystem::Get().CaptureWindow(window);
}

namespace {

// Copies src (whole) to dst at (x, y), clipped.
void CopyInto(Bitmap& dst, const Bitmap& src, int x, int y, int sx = 0, int sy = 0, int w = -1, int h = -1) {
  if (w < 0) w = src.Width();
  if (h < 0) h = src.Height();
  int left = std::max(0, x), top = std::max(0, y);
  int right = std::min(dst.Width(), x + w), bottom = std::min(dst.Height(), y + h);
  for (int row = top; row < bottom; ++row) {
    // Skips what was clipped on the left and top: with x = -3, column 0 of dst takes column 3 of
    // src.
    const uint32_t* s = src.Row(row - y + sy) + (left - x + sx);
    std::copy(s, s + (right - left), dst.Row(row) + left);
  }
}

}  // namespace

std::shared_ptr<Bitmap> WindowSystem::SurfaceOf(const Window* w) {
  std::lock_guard lock(treeMutex_);
  return (w && !w->parent_) ? w->surface_ : nullptr;
}

std::shared_ptr<Bitmap> WindowSystem::ComposeScreen(int width, int height) {
  // At least one pixel each way, so a zero or negative size still asks for a valid bitmap.
  auto screen = Bitmap::CreateColor(std::max(width, 1), std::max(height, 1));
  if (!screen) return nullptr;
  screen->Fill(PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
  std::lock_guard lock(treeMutex_);
  for (Window* t : topLevels_) {
    if (!IsVisibleChain(t) || !t->surface_) continue;
    std::lock_guard surfaceLock(t->surface_->Mutex());
    CopyInto(*screen, *t->surface_, t->rect_.left, t->rect_.top);
  }
  return screen;
}

std::shared_ptr<Bitmap> WindowSystem::CaptureWindow(const Window* w) {
  std::lock_guard lock(treeMutex_);
  if (!w || !w->hwnd_) return nullptr;
  const Window* top = w;
  while (top->parent_) top = top->parent_;
  int cw = std::max(w->rect_.Width(), 1), chh = std::max(w->rect_.Height(), 1);
  auto out = Bitmap::CreateColor(cw, chh);
  // Without a surface the result keeps the window's size, with nothing copied in.
  if (!out || !top->surface_) return out;
  POINT o = SurfaceOrigin(w);
  std::lock_guard surfaceLock(top->surface_->Mutex());
  const Bitmap& s = *top->surface_;
  int left = std::max(0, o.x), topY = std::max(0, o.y);
  int right = std::min(s.Width(), o.x + cw), bottom = std::min(s.Height(), o.y + chh);
  for (int y = topY; y < bottom; ++y) std::copy(s.Row(y) + left, s.Row(y) + right, out->Row(y - o.y) + (left - o.x));
  return out;
}

}  // namespace ui
