/*
 * These functions carry messages from the queues to the windows, all through the one WindowSystem
 * object that LoopSys() returns. A loop turn takes a message, offers it to PreTranslate, and goes
 * on to TranslateMessage and DispatchMessage only if no window took it. Characters made by
 * translation are posted, so they come round as later messages. Modal waits nest inside a
 * dispatch, and a window may die during a call, so windows are kept as handles and looked up again
 * afterwards.
 */
#include "platform/ui/MessageLoop.h"

#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {
WindowSystem& LoopSys() { return WindowSystem::Get(); }
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = LoopSys().Lookup(hwnd);
  // Off the UI thread the window is not called here: the message is handed over and the call
  // returns its result.
  if (!LoopSys().IsUiThread()) return w ? LoopSys().SendFromOtherThread(hwnd, message, wParam, lParam) : 0;
  return w ? WindowSystem::Call(w, message, wParam, lParam) : 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null handle skips the liveness test, since such a message is meant for the loop and not for
  // a window.
  if (hwnd && !LoopSys().Lookup(hwnd)) return false;
  LoopSys().Post(hwnd, message, wParam, lParam);
  return true;
}

bool PostTask(HWND hwnd, std::unique_ptr<PostedTask> task) {
  // All checks come before release(): on refusal the parameter still owns the task and destroys it
  // on return.
  if (!task || !hwnd || !LoopSys().Lookup(hwnd)) return false;
  // The queue owns the task until it runs or is dropped (DisposeUndelivered).
  LoopSys().Post(hwnd, WM_POSTED_TASK, 0, LPARAM(reinterpret_cast<intptr_t>(task.release())));
  return true;
}

void PostQuitMessage(int exitCode) { LoopSys().PostQuit(exitCode); }

void SetPostedMessageDisposer(UINT message, PostedMessageDisposer dispose) { LoopSys().SetDisposer(message, dispose); }

bool PeekMessage(MSG* msg, UINT removeFlags) {
  return LoopSys().NextMessage(msg, false, (removeFlags & PM_REMOVE) != 0);
}

BOOL GetMessage(MSG* msg) {
  // On WM_QUIT the message is filled in as well, so the caller can read the exit code from wParam.
  LoopSys().NextMessage(msg, true, true);
  return msg->message != WM_QUIT;
}

namespace {

// The character a key makes by itself when the host sent none with it:
// control characters, Ctrl+letter (0x01 - 0x1A), Alt+letter or digit.
char16_t CharOfKey(UINT vk, bool ctrl, bool alt, bool shift) {
  // Ctrl and Alt held together follow the Alt rules further down, so Ctrl+Alt+A gives 'a', not
  // 0x01.
  if (ctrl && !alt) {
    // Ctrl+C: 0x43 - 0x41 + 1 = 0x03.
    if (vk >= 'A' && vk <= 'Z') return char16_t(vk - 'A' + 1);
    switch (vk) {
      case VK_RETURN:
        return 0x0A;
      case VK_BACK:
        return 0x7F;
      case VK_OEM_4:
        return 0x1B;
      case VK_OEM_5:
        return 0x1C;
      case VK_OEM_6:
        return 0x1D;
      default:
        // Returning here keeps Ctrl+Tab and Ctrl+Escape from reaching the plain-key switch, so
        // they make no character.
        return 0;
    }
  }
  switch (vk) {
    case VK_RETURN:
      return u'\r';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return 0x08;
    default:
      break;
  }
  if (alt) {
    // A letter's key code is its capital, so Alt+Shift+A keeps 0x41 and Alt+A becomes 0x61.
    if (vk >= 'A' && vk <= 'Z') return char16_t(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return char16_t(vk);
    if (vk == VK_SPACE) return u' ';
  }
  return 0;
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WindowSystem& ws = LoopSys();
  bool sys = msg->message == WM_SYSKEYDOWN;
  UINT charMsg = sys ? WM_SYSCHAR : WM_CHAR;
  // Posted like any message: after those already waiting, before the
  // next input, to the window that got the key even if the focus moved.
  std::vector<char16_t> chars;
  // Text from the host wins over CharOfKey. Each char16_t is a message of its own, so a surrogate
  // pair arrives as two.
  if (ws.TakeKeyChars(*msg, &chars) && !chars.empty()) {
    for (char16_t c : chars) ws.Post(msg->hwnd, charMsg, c, msg->lParam);
    return TRUE;
  }
  // 0x80 is the bit that marks a key as held; the other bits of the entry are masked off.
  bool ctrl = (ws.keyState[VK_CONTROL] & 0x80) != 0;
  bool alt = (ws.keyState[VK_MENU] & 0x80) != 0;
  bool shift = (ws.keyState[VK_SHIFT] & 0x80) != 0;
  char16_t ch = CharOfKey(UINT(msg->wParam), ctrl, alt, shift);
  if (!ch) return FALSE;
  ws.Post(msg->hwnd, charMsg, ch, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  WindowSystem& ws = LoopSys();
  if (!msg || !msg->hwnd) return 0;
  Window* w = ws.Lookup(msg->hwnd);
  if (!w) {
    // The window died after the message was queued; what the parameters own, such as a posted
    // task, has to be freed here.
    ws.DisposeUndelivered(*msg);
    return 0;
  }
  // Set before the handler runs, so that GetMessageTime and GetMessagePos describe the message
  // being handled.
  ws.lastMessageTime = msg->time;
  ws.lastMessagePos = msg->pt;
  if (msg->message == WM_PAINT) {
    ws.UpdateTree(w, false);
    return 0;
  }
  if (msg->message == WM_POSTED_TASK) {
    // Ownership is taken back before Run, so the task is freed even if Run throws.
    std::unique_ptr<PostedTask> task(reinterpret_cast<PostedTask*>(msg->lParam));
    if (task) task->Run();
    return 0;
  }
  return WindowSystem::Call(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PreTranslate(MSG* msg) {
  WindowSystem& ws = LoopSys();
  // A task is no message a window could take: only dispatch runs it.
  if (!msg->hwnd || msg->message == WM_POSTED_TASK) return FALSE;
  std::vector<HWND> chain;
  // Handles are collected first because a PreTranslateMessage call may destroy windows further up
  // the chain; each is looked up again before use.
  for (Window* w = ws.Lookup(msg->hwnd); w; w = w->GetParent()) chain.push_back(w->GetSafeHwnd());
  for (HWND h : chain) {
    Window* w = ws.Lookup(h);
    if (!w) continue;
    if (w->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

bool PumpMessage() {
  MSG msg;
  if (!GetMessage(&msg)) return false;
  if (!PreTranslate(&msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

bool RunModalUntil(const std::function<bool()>& done) { return LoopSys().RunModalUntil(done); }

namespace {

// The waits that take a close of the window they disabled, innermost last.
struct CloseTaker {
  HWND top;
  std::function<void()> onClose;
};
std::vector<CloseTaker>& CloseTakers() {
  static std::vector<CloseTaker> takers;
  return takers;
}

}  // namespace

bool RunHostModal(HWND owner, const std::function<bool()>& done, std::function<void()> onClose) {
  Window* o = LoopSys().Lookup(owner);
  Window* top = o ? o->GetTopLevel() : nullptr;
  CloseTakers().push_back({HandleOf(top), std::move(onClose)});
  // The destructor removes the entry even when the wait throws. Waits nest strictly, so the last
  // entry is this call's own.
  struct Pop {
    ~Pop() { CloseTakers().pop_back(); }
  } pop;
  return RunHostModal(owner, done);
}

bool AskCloseWhileDisabled(HWND top) {
  if (!IsUiThread()) return false;
  for (auto it = CloseTakers().rbegin(); it != CloseTakers().rend(); ++it) {
    if (it->top != top || !it->onClose) continue;
    // Called through a copy: the callback may start another wait, which grows the vector and can
    // move its entries.
    std::function<void()> onClose = it->onClose;
    onClose();
    return true;
  }
  return false;
}

bool RunHostModal(HWND owner, const std::function<bool()>& done) {
  WindowSystem& ws = LoopSys();
  Window* o = ws.Lookup(owner);
  Window* top = o ? o->GetTopLevel() : nullptr;
  HWND topHandle = HandleOf(top);
  bool disabled = false;
  // The dialog takes the mouse: a window holding the capture (a button
  // showing its hover look) is told it lost it.
  if (ws.capture) ReleaseCapture();
  // Only a window found enabled is disabled and later restored, so an inner wait on the same
  // window leaves re-enabling to the outer one.
  if (top && top->IsWindowEnabled()) {
    top->EnableWindow(false);
    disabled = true;
  }
  bool ok = RunModalUntil(done);
  // The window may have been destroyed during the wait, hence the new lookup by handle.
  if (Window* t = ws.Lookup(topHandle); t && disabled) {
    t->EnableWindow(true);
    if (ws.appActive) t->SetActiveWindow();
  }
  return ok;
}

void SetIdleHandler(std::function<bool(long)> handler) { LoopSys().idleHandler = std::move(handler); }

void SetRestHandler(std::function<void()> handler) { LoopSys().restHandler = std::move(handler); }

void RunRestHandler() {
  if (LoopSys().restHandler && IsUiThread()) LoopSys().restHandler();
}

bool RunIdle(long count) {
  // The copy keeps the running handler alive if it calls SetIdleHandler itself.
  auto handler = LoopSys().idleHandler;
  return handler ? handler(count) : false;
}

int RunMessageLoop() {
  long idleCount = 0;
  bool idle = true;
  for (;;) {
    MSG peek;
    while (idle && !PeekMessage(&peek, PM_NOREMOVE)) {
      if (!RunIdle(idleCount++)) idle = false;
    }
    do {
      MSG msg;
      if (!GetMessage(&msg)) return int(msg.wParam);
      if (!PreTranslate(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      // Painting leaves the idle state alone and a timer resumes idling at the next count; other
      // messages restart it. If the handler answered false at 2, it gets 3 after a timer but 0
      // after a key.
      if (msg.message != WM_PAINT && msg.message != WM_TIMER) {
        idle = true;
        idleCount = 0;
      } else if (msg.message == WM_TIMER) {
        idle = true;
      }
    } while (PeekMessage(&peek, PM_NOREMOVE));
  }
}

int RunPending() {
  int count = 0;
  MSG msg;
  while (LoopSys().NextMessage(&msg, false, true)) {
    if (msg.message == WM_QUIT) {
      // Put back for the enclosing loop, which must end too; it is not counted as handled.
      LoopSys().PostQuit(int(msg.wParam));
      break;
    }
    ++count;
    if (!PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return count;
}

uint64_t QuietTurns() { return LoopSys().QuietTurns(); }

// Cut to 32 bits, this wraps after about 49.7 days; measure intervals by unsigned subtraction.
DWORD GetTickCount() { return DWORD(LoopSys().Now()); }
uint64_t GetTickCount64() { return LoopSys().Now(); }
DWORD GetMessageTime() { return LoopSys().lastMessageTime; }
POINT GetMessagePos() { return LoopSys().lastMessagePos; }
bool IsUiThread() { return LoopSys().IsUiThread(); }
void BindToCurrentThread() { LoopSys().SetUiThread(); }
void ResetQueues() { LoopSys().ResetQueues(); }

}  // namespace ui
