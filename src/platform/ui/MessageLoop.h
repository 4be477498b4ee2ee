// Messages and the loop of the UI thread.
//
// Order in which GetMessage hands out work, as the programs expect it:
// messages sent from other threads (handled inside the call), posted
// messages first in first out, WM_QUIT, input (turned into messages when
// taken: hit-testing, capture, focus), then WM_PAINT and last WM_TIMER; paint
// and timers only when nothing else waits.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/ui/Handles.h"

namespace ui {

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// Synchronous; re-entrant on the UI thread. From another thread the call
// waits until the UI thread has handled the message. 0 for a dead window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Any thread. A null window posts to the loop itself (dispatch then does
// nothing). False only for a window that is not live.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int exitCode);
// A posted message that owns what its parameters point at (a record, say)
// has it freed by `dispose` when the message is dropped undelivered: its
// window was destroyed before it came, or the queues were reset. Set once
// per message, on the UI thread; null takes it back.
using PostedMessageDisposer = void (*)(WPARAM wParam, LPARAM lParam);
void SetPostedMessageDisposer(UINT message, PostedMessageDisposer dispose);

// Work posted to a window, typed: it waits in the same queue as posted
// messages (so its order against them, input, paint and timers is a posted
// message's) and runs on the UI thread if the window still lives when its
// turn comes; otherwise it is destroyed undelivered, freeing what it owns.
class PostedTask {
 public:
  virtual ~PostedTask() = default;
  virtual void Run() = 0;
};
template <class F>
std::unique_ptr<PostedTask> MakePostedTask(F&& f) {
  struct Task final : PostedTask {
    explicit Task(F&& fn) : fn(std::forward<F>(fn)) {}
    void Run() override { fn(); }
    std::decay_t<F> fn;
  };
  return std::make_unique<Task>(std::forward<F>(f));
}
// Any thread. False, with the task destroyed, when the window is not live.
bool PostTask(HWND hwnd, std::unique_ptr<PostedTask> task);
template <class F>
  requires std::is_invocable_v<F&>
bool PostTask(HWND hwnd, F&& f) {
  return PostTask(hwnd, MakePostedTask(std::forward<F>(f)));
}

// Next message without waiting; false when none. PM_NOREMOVE leaves it.
bool PeekMessage(MSG* msg, UINT removeFlags = PM_REMOVE);
// Waits for the next message; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg);
// After a key-down (WM_KEYDOWN, WM_SYSKEYDOWN) posts its characters as
// WM_CHAR (WM_SYSCHAR) to the window that got the key: the text the host
// typed with the key, else the key's own character (Return, Tab, Escape,
// Backspace, Ctrl+letter control characters, Alt+letter or digit).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// PreTranslateMessage of the target window and its ancestors up to its
// top-level window; TRUE when one of them took the message.
BOOL PreTranslate(MSG* msg);
// Get, pre-translate, translate, dispatch one message; false at WM_QUIT.
bool PumpMessage();

// A nested loop that dispatches every message (timers, painting, other
// threads' SendMessage) until `done` answers true; false when WM_QUIT ended
// it (posted again for the outer loop).
bool RunModalUntil(const std::function<bool()>& done);
// The same for a dialog that the host shows (message box, file chooser),
// with `owner`'s top-level window disabled meanwhile.
bool RunHostModal(HWND owner, const std::function<bool()>& done);
// The same for a wait that the learner may end by closing the window: a
// close asked of the disabled top-level window meanwhile (the window
// manager's close, Alt+F4) calls `onClose` rather than being dropped.
bool RunHostModal(HWND owner, const std::function<bool()>& done, std::function<void()> onClose);
// Hosts and windows call it for a close asked of a disabled top-level
// window: true when a wait (the RunHostModal above) took the close.
bool AskCloseWhileDisabled(HWND top);

// Idle work of the application, called with 0, 1, 2 ... while the queue is
// empty, until it answers false.
void SetIdleHandler(std::function<bool(long count)> handler);
// Called by a host that finds the program at rest (nothing drawn for a
// while, the queue dry), before it gives back the windows' surfaces: the
// application gives back what it can make again when next needed.
void SetRestHandler(std::function<void()> handler);
void RunRestHandler();
// The main loop: runs until WM_QUIT and answers its exit code.
int RunMessageLoop();
// Handles every message that is ready now (including paint and due
// timers) without waiting; answers how many were handled.
int RunPending();
// Runs the idle handler once with `count`; answers its result.
bool RunIdle(long count);
// Counts the turns at which the loop found no posted message waiting, the
// only turns at which the user's input is taken: unchanged between two
// points, the user had no say in between.
uint64_t QuietTurns();

// Milliseconds of the host clock (virtual in tests).
DWORD GetTickCount();
uint64_t GetTickCount64();
// Time and cursor position of the message last taken.
DWORD GetMessageTime();
POINT GetMessagePos();

bool IsUiThread();
// Makes the calling thread the UI thread (hosts call it at start-up).
void BindToCurrentThread();
// Drops every queued message and input and clears the key state (a host
// starting afresh, for example between tests).
void ResetQueues();

}  // namespace ui
