// The state of the window system behind Window and the free functions: the
// handle table, the top-level windows, focus, capture and activation, the
// message queues, timers, key state and modal loops. Internal to the ui
// area; other code uses Window, MessageLoop.h, Input.h and Focus.h.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/Region.h"
#include "platform/ui/ChildGrid.h"
#include "platform/ui/Handles.h"
#include "platform/ui/Host.h"
#include "platform/ui/Window.h"

namespace ui {

// Raw input from the host, turned into messages when it is taken from the
// queue (hit-testing, capture and focus apply at that moment).
struct InputEvent {
  // Modifiers: the host's word on which of Shift, Ctrl and Alt are down
  // (`modifiers`, MODIFIER_* bits); it makes no message. HostPress: a press
  // a window of the host took; it only starts a double-click.
  enum class Kind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Char, Modifiers, HostPress };
  Kind kind = Kind::MouseMove;
  int button = 0;  // 0 left, 1 right, 2 middle
  POINT pt{};      // screen coordinates
  int delta = 0;   // wheel
  UINT vk = 0;
  UINT scanCode = 0;
  bool extended = false;
  char16_t ch = 0;
  unsigned modifiers = 0;
  uint64_t time = 0;
};

class WindowSystem {
 public:
  static WindowSystem& Get();

  host::IHost& Host();
  bool IsUiThread() const;
  // Calls the window procedure, keeping exceptions inside.
  static LRESULT Call(Window* w, UINT msg, WPARAM wp, LPARAM lp);
  void SetUiThread();

  // ---- Handles ----
  HWND AddHandle(Window* w);
  void RemoveHandle(HWND h);
  Window* Lookup(HWND h) const;

  // Taken by the UI thread while it changes what the visible area of a
  // window depends on, and by any thread that computes one.
  std::recursive_mutex& TreeMutex() { return treeMutex_; }
  // Counts changes of the tree, geometry and visibility (under TreeMutex),
  // so that window DCs know when to look again.
  void TreeChanged() { treeGeneration_.fetch_add(1, std::memory_order_release); }
  uint64_t TreeGeneration() const { return treeGeneration_.load(std::memory_order_acquire); }

  // ---- Tree and geometry ----
  std::vector<Window*>& TopLevels() { return topLevels_; }
  // The window's corner in its top-level window's surface.
  POINT SurfaceOrigin(const Window* w) const;
  // The window's corner on the screen.
  POINT ScreenOrigin(const Window* w) const;
  POINT ClientScreenOrigin(const Window* w) const;
  // Visible part of the window (whole or client area) in surface
  // coordinates.
  Region VisibleRegion(const Window* w, bool whole, bool clipChildren, bool clipSiblings) const;
  static RECT ComputeClientInWindow(DWORD style, DWORD exStyle, int cx, int cy);
  static bool IsVisibleChain(const Window* w);
  Window* HitTest(POINT screen, bool sendHitTest, int* hitCode);
  void SetSurfaceSize(Window* top);
  // A new top-level window has no surface until something first draws in
  // it or reads it, at the size it has then: a window sized to its content
  // before it is shown fills and copies one surface, not two.
  void DeferSurface(Window* top);
  // At rest the host may give back a top-level window's surface, what it
  // shows being on the screen already: only when nothing waits to be
  // painted in it and no DC holds it. True when given back.
  bool RestSurface(Window* top);
  // A surface given back is made again and the whole window marked for
  // painting, and with `paintNow` painted at once (UI thread; elsewhere
  // nothing happens and drawing finds no surface). True when it was given
  // back.
  bool WakeSurface(Window* top, bool paintNow);

  // ---- Painting ----
  // RedrawWindow: region in client coordinates (null: the whole client).
  void Redraw(Window* w, const Region* clientRegion, UINT flags);
  void InvalidateInParent(Window* w, const RECT& rectInParent);
  void ClearUpdate(Window* w, bool subtree);
  Window* FindPaintCandidate() const;
  void UpdateTree(Window* w, bool children);
  void NotifyDrawn(const Window* w, const RECT* areaInWindow);
  // The same by handle, from any thread (nothing when the window is gone).
  void NotifyDrawn(HWND h, const RECT* areaInWindow);
  std::shared_ptr<Bitmap> SurfaceOf(const Window* w);
  std::shared_ptr<Bitmap> ComposeScreen(int width, int height);
  std::shared_ptr<Bitmap> CaptureWindow(const Window* w);

  // ---- Focus, capture, activation ----
  Window* focus = nullptr;
  Window* capture = nullptr;
  Window* active = nullptr;
  Window* SetFocus(Window* w);
  Window* SetCapture(Window* w);
  void ReleaseCapture();
  void Activate(Window* top, UINT state);
  void ActivateAnother(Window* leaving);
  // The application lost (or got back) activation from the host: the active
  // window is deactivated (or `top` activated) and every top-level window
  // gets WM_ACTIVATEAPP.
  void ActivateApp(bool active, Window* top);
  bool appActive = true;
  void BringToTop(Window* top);

  // ---- Queues ----
  void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT SendFromOtherThread(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void PostQuit(int code);
  void PushInput(const InputEvent& e, bool front = false);
  // Takes the next message. With `wait` it blocks (through the host) until
  // one exists; `remove` false only peeks (input and paint stay).
  bool NextMessage(MSG* msg, bool wait, bool remove);
  // How many times taking a message found no posted one waiting: the turns
  // at which input, painting and timers get their chance.
  uint64_t QuietTurns() const { return quietTurns_; }
  // Characters that came with the key-down last taken, for TranslateMessage
  // to post to the window that got the key; dropped when not translated.
  bool TakeKeyChars(const MSG& keyDown, std::vector<char16_t>* chars);
  void ResetQueues();
  // What a posted message dropped undelivered owns (see
  // SetPostedMessageDisposer).
  void SetDisposer(UINT msg, void (*dispose)(WPARAM, LPARAM));
  void DisposeUndelivered(const MSG& m) const;
  uint64_t Now() { return Host().Now(); }
  DWORD lastMessageTime = 0;
  POINT lastMessagePos{};

  // ---- Timers ----
  bool SetTimer(Window* w, UINT id, UINT period);
  bool KillTimer(Window* w, UINT id);
  void KillTimers(HWND h);
  uint64_t NextTimerDue() const;

  // ---- Key state ----
  BYTE keyState[256] = {};    // as the messages being handled see it
  BYTE asyncState[256] = {};  // as the host last reported it
  UINT MouseKeyFlags() const;
  // Makes Shift, Ctrl and Alt in `state` agree with `down` (MODIFIER bits of
  // input::Modifiers), keeping the toggle bits.
  static void SyncModifiers(BYTE (&state)[256], unsigned down);

  // ---- Modal loops ----
  struct ModalFrame {
    HWND hwnd;
    bool ended;
    int result;
  };
  std::vector<ModalFrame*> modalFrames;
  // Runs every message until `done` answers true; false when WM_QUIT ended
  // it (the quit is posted again for the outer loop).
  bool RunModalUntil(const std::function<bool()>& done);

  // ---- Idle ----
  std::function<bool(long)> idleHandler;
  std::function<void()> restHandler;

 private:
  WindowSystem() = default;
  bool TakeInput(MSG* msg);
  bool TakeTimer(MSG* msg, bool remove);
  void ProcessSent();
  void InvalidateTree(Window* w, const Region& clientRegion, bool erase, bool frame, bool all);
  // Takes out of `rgn` the shown children of `p` from place `first` up,
  // offset by `o` (the corner of p's client area in the surface).
  void SubtractChildren(Region& rgn, const Window* p, size_t first, POINT o) const;
  // The place of `c` among its siblings.
  size_t PlaceAmongSiblings(const Window* c) const;

  // The children of a window with many, filed by place and by area, kept
  // while the tree stays the same (read and made under the tree lock).
  struct ChildIndex {
    ChildGrid grid;
    std::vector<std::pair<const Window*, uint32_t>> places;  // by address
  };
  const ChildIndex* IndexOfChildren(const Window* p) const;
  void HostTurn();

  struct Timer {
    HWND hwnd;
    uint32_t id;
    uint32_t period;
    uint64_t due;
    uint64_t seq;
  };
  struct SentRecord {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result = 0;
    bool done = false;
  };

  std::thread::id uiThread_{};
  bool uiThreadSet_ = false;

  mutable std::mutex handleMutex_;
  std::unordered_map<uintptr_t, Window*> handles_;
  uintptr_t nextHandle_ = 0x1000;

  std::recursive_mutex treeMutex_;
  std::atomic<uint64_t> treeGeneration_{0};
  std::vector<Window*> topLevels_;  // bottom to top
  // Counts the calls that mark windows for painting; with the tree's
  // generation it tells FindPaintCandidate where it may resume.
  uint64_t dirtGeneration_ = 0;
  // Where the last paint search stopped: the windows and child positions
  // from a top-level window down to the candidate, and the counts then.
  struct PaintScan {
    std::vector<Window*> windows;
    std::vector<size_t> positions;
    uint64_t tree = 0, dirt = 0;
  };
  mutable PaintScan paintScan_;
  mutable std::unordered_map<const Window*, ChildIndex> childIndexes_;
  mutable uint64_t childIndexesTree_ = 0;

  std::mutex queueMutex_;
  std::condition_variable sentDone_;
  std::deque<MSG> posted_;
  std::vector<std::pair<UINT, void (*)(WPARAM, LPARAM)>> disposers_;
  std::deque<SentRecord*> sent_;
  std::deque<InputEvent> input_;
  bool quit_ = false;
  int quitCode_ = 0;

  std::vector<Timer> timers_;
  // When the host last handled its own events (display, input).
  uint64_t lastHostTurn_ = 0;
  uint64_t quietTurns_ = 0;
  // Key-down last taken and the characters that came with it.
  MSG keyMsg_{};
  std::vector<char16_t> keyChars_;
  uint64_t timerSeq_ = 0;

  // Double-click detection.
  int lastClickButton_ = -1;
  uint64_t lastClickTime_ = 0;
  POINT lastClickPt_{};
};

}  // namespace ui
