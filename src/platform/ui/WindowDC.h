// Device contexts of a window for the length of a scope: PaintDC (BeginPaint
// and EndPaint) and ClientDC (GetDCEx and ReleaseDC; usable from a worker
// thread).
#pragma once
#include <memory>

#include "platform/gfx/DC.h"
#include "platform/ui/Window.h"

namespace ui {

class PaintDC {
 public:
  explicit PaintDC(Window* window) : window_(window) { dc_ = window->BeginPaint(&ps_); }
  ~PaintDC() { window_->EndPaint(&ps_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;

  // Null when the window was gone.
  DC* get() const { return dc_; }
  DC* operator->() const { return dc_; }
  DC& operator*() const { return *dc_; }
  const PAINTSTRUCT& ps() const { return ps_; }

 private:
  Window* window_;
  PAINTSTRUCT ps_;
  DC* dc_;
};

class ClientDC {
 public:
  explicit ClientDC(const Window* window, DWORD flags = 0) : dc_(GetDCEx(HandleOf(window), flags)) {}
  ~ClientDC() { ReleaseDC(std::move(dc_)); }
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;

  DC* get() const { return dc_.get(); }
  DC* operator->() const { return dc_.get(); }
  DC& operator*() const { return *dc_; }

 private:
  std::unique_ptr<DC> dc_;
};

}  // namespace ui
