// Driving a dialog of the window system by real keys (xdotool) while it runs
// modally on a real display. The keys go wherever the display's keyboard
// focus is, as a learner's do (no window is focused for them); after each
// step the driver waits for what the keys must do (the focus moving, a text
// typed, the dialog closing) and keeps what the display then shows of the
// dialog, with the control that had the focus.
#pragma once
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "support/GtkTestHost.h"

namespace gtktest {

struct KeyStep {
  std::string xdotool;  // xdotool's arguments: "key Tab", "type Bea"
  // What the keys must have done, asked until it answers true, with the
  // window that had the focus before them; null: the dialog closes.
  std::function<bool(ui::Dialog&, HWND focusBefore)> done;
};

inline bool FocusMoved(ui::Dialog&, HWND before) {
  ui::Window* f = ui::GetFocus();
  return f && f->GetSafeHwnd() != before;
}

// The keys of a Tab step and of a Shift+Tab step.
inline KeyStep TabKey() { return {"key Tab", FocusMoved}; }
inline KeyStep BackTabKey() { return {"key shift+Tab", FocusMoved}; }

// What the display showed of the dialog after a step, and which control
// had the focus then (0: none of the dialog's).
struct DialogShot {
  UINT focusId = 0;
  std::shared_ptr<Bitmap> pixels;
};

inline bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.Width()) * 4) != 0) return false;
  return true;
}

class DialogKeys {
 public:
  // The result Run answers when a step did not do what it must in time
  // (the dialog is then ended by the driver).
  static constexpr int kGaveUp = -77;

  DialogKeys(hostgtk::GtkHost& host, HWND mainWindow, std::vector<KeyStep> steps)
      : host_(host), main_(mainWindow), steps_(std::move(steps)) {}
  DialogKeys(const DialogKeys&) = delete;
  DialogKeys& operator=(const DialogKeys&) = delete;
  ~DialogKeys() { Finish(); }

  // Runs `open` (which runs the dialog modally and answers its result)
  // while the steps are played; answers its result.
  int Run(const std::function<int()>& open) {
    source_ = g_timeout_add(20, &DialogKeys::Tick, this);
    const int result = open();
    Finish();
    if (!failure_.empty()) return kGaveUp;
    if (next_ < steps_.size() - 1 || !dialog_) failure_ = "the dialog closed before step " + std::to_string(next_);
    return result;
  }

  const std::string& Failure() const { return failure_; }
  // One shot at the opening, then one after each step but the last.
  const std::vector<DialogShot>& Shots() const { return shots_; }
  // The focused control's id at the opening and after each step but the last.
  std::vector<UINT> FocusOrder() const {
    std::vector<UINT> ids;
    for (const DialogShot& s : shots_) ids.push_back(s.focusId);
    return ids;
  }
  // Shots `a` and `b` differ inside control `id`.
  bool DiffersInside(UINT id, size_t a, size_t b) const {
    auto r = rects_.find(id);
    if (r == rects_.end() || a >= shots_.size() || b >= shots_.size()) return false;
    const Bitmap& x = *shots_[a].pixels;
    const Bitmap& y = *shots_[b].pixels;
    if (x.Width() != y.Width() || x.Height() != y.Height()) return true;
    for (int row = std::max<LONG>(r->second.top, 0); row < std::min<LONG>(r->second.bottom, x.Height()); ++row)
      for (int col = std::max<LONG>(r->second.left, 0); col < std::min<LONG>(r->second.right, x.Width()); ++col)
        if (x.PixelAt(col, row) != y.PixelAt(col, row)) return true;
    return false;
  }
  // The controls that had the focus in a shot and looked the same there as
  // in a shot where another control had it: no visible focus mark.
  std::vector<UINT> WithoutFocusMark() const {
    std::vector<UINT> missing;
    for (size_t a = 0; a < shots_.size(); ++a) {
      const UINT id = shots_[a].focusId;
      bool marked = false, compared = false;
      for (size_t b = 0; b < shots_.size(); ++b) {
        if (shots_[b].focusId == id) continue;
        compared = true;
        if (DiffersInside(id, a, b)) marked = true;
      }
      if (compared && !marked && std::find(missing.begin(), missing.end(), id) == missing.end())
        missing.push_back(id);
    }
    return missing;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kStepTime = std::chrono::seconds(10);
  static constexpr auto kStillTime = std::chrono::milliseconds(1500);

  static gboolean Tick(gpointer self) {
    static_cast<DialogKeys*>(self)->Turn();
    return G_SOURCE_CONTINUE;
  }

  void Finish() {
    if (source_) g_source_remove(source_);
    source_ = 0;
    if (input_.joinable()) input_.join();
  }

  void GiveUp(const std::string& why) {
    failure_ = why;
    if (auto* d = dynamic_cast<ui::Dialog*>(ui::Window::FromHandle(handle_))) d->EndDialog(kGaveUp);
  }

  UINT FocusId() const {
    ui::Window* f = ui::GetFocus();
    ui::Window* d = ui::Window::FromHandle(handle_);
    return f && d && d->IsChild(f) ? f->GetDlgCtrlID() : 0;
  }

  // Where the dialog's controls lie in what the display shows of it: its
  // client where a window manager frames it, else the whole window.
  void KeepRects(ui::Dialog& d, const Bitmap& shot) {
    RECT window, client;
    d.GetWindowRect(&window);
    d.GetClientRect(&client);
    POINT origin{0, 0};
    if (shot.Width() == client.Width() && shot.Height() == client.Height()) d.ClientToScreen(&origin);
    else origin = POINT{window.left, window.top};
    for (ui::Window* c : d.GetChildren()) {
      RECT r;
      c->GetWindowRect(&r);
      rects_[c->GetDlgCtrlID()] = RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    }
  }

  void Turn() {
    if (!failure_.empty()) return;
    if (!dialog_) {
      auto* d = dynamic_cast<ui::Dialog*>(ui::GetActiveWindow());
      if (!d || d->GetSafeHwnd() == main_ || !d->IsWindowVisible() || host_.DrawCount(d->GetSafeHwnd()) == 0) {
        if (Clock::now() - created_ > kStepTime) GiveUp("no dialog became active");
        return;
      }
      dialog_ = d;
      handle_ = d->GetSafeHwnd();
      stepStart_ = Clock::now();
    }
    auto* d = dynamic_cast<ui::Dialog*>(ui::Window::FromHandle(handle_));
    if (!d) return;  // closed: the modal run ends
    switch (phase_) {
      case Phase::kShot: {
        std::shared_ptr<Bitmap> shot = host_.CaptureFromDisplay(handle_);
        const bool still = shot && last_ && SamePixels(*shot, *last_);
        const bool changed = shots_.empty() || !SamePixels(*shot, *shots_.back().pixels);
        last_ = shot;
        if (!still || (!changed && Clock::now() - stepStart_ < kStillTime)) return;
        if (rects_.empty()) KeepRects(*d, *shot);
        shots_.push_back(DialogShot{FocusId(), shot});
        last_.reset();
        phase_ = Phase::kSend;
        [[fallthrough]];
      }
      case Phase::kSend: {
        if (next_ >= steps_.size()) return;
        ui::Window* f = ui::GetFocus();
        focusBefore_ = f ? f->GetSafeHwnd() : nullptr;
        sent_ = false;
        const std::string command = "timeout 10 xdotool " + steps_[next_].xdotool + " >/dev/null 2>&1";
        input_ = std::thread([this, command] {
          (void)std::system(command.c_str());
          sent_ = true;
        });
        stepStart_ = Clock::now();
        phase_ = Phase::kAwait;
        return;
      }
      case Phase::kAwait: {
        const KeyStep& step = steps_[next_];
        const bool timedOut = Clock::now() - stepStart_ > kStepTime;
        if (!step.done) {
          if (timedOut) GiveUp("the dialog did not close after \"" + step.xdotool + "\"");
          return;
        }
        if (sent_ && step.done(*d, focusBefore_)) {
          input_.join();
          ++next_;
          stepStart_ = Clock::now();
          phase_ = Phase::kShot;
        } else if (timedOut) {
          GiveUp("step " + std::to_string(next_) + " (\"" + step.xdotool + "\") did not do what it must");
        }
        return;
      }
    }
  }

  enum class Phase { kShot, kSend, kAwait };

  hostgtk::GtkHost& host_;
  HWND main_;
  std::vector<KeyStep> steps_;
  guint source_ = 0;
  ui::Dialog* dialog_ = nullptr;
  HWND handle_ = nullptr;
  Phase phase_ = Phase::kShot;
  size_t next_ = 0;
  HWND focusBefore_ = nullptr;
  std::thread input_;
  std::atomic<bool> sent_{false};
  Clock::time_point created_ = Clock::now();
  Clock::time_point stepStart_ = Clock::now();
  std::shared_ptr<Bitmap> last_;
  std::vector<DialogShot> shots_;
  std::map<UINT, RECT> rects_;
  std::string failure_;
};

}  // namespace gtktest
