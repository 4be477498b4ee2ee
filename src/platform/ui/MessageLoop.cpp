#include "platform/ui/MessageLoop.h"

#include "platform/ui/Input.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {
WindowSystem& Sys() { return WindowSystem::Get(); }
}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Sys().Lookup(hwnd);
  if (!Sys().IsUiThread()) return w ? Sys().SendFromOtherThread(hwnd, message, wParam, lParam) : 0;
  return w ? WindowSystem::Call(w, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Sys().Lookup(hwnd)) return FALSE;
  Sys().Post(hwnd, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) { Sys().PostQuit(exitCode); }

BOOL PeekMessage(MSG* msg, UINT removeFlags) {
  return Sys().NextMessage(msg, false, (removeFlags & PM_REMOVE) != 0);
}

BOOL GetMessage(MSG* msg) {
  Sys().NextMessage(msg, true, true);
  return msg->message != WM_QUIT;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  if (Sys().keyState[VK_CONTROL] & 0x80) return FALSE;
  char16_t ch = 0;
  switch (msg->wParam) {
    case VK_RETURN:
      ch = u'\r';
      break;
    case VK_TAB:
      ch = u'\t';
      break;
    case VK_ESCAPE:
      ch = 0x1B;
      break;
    case VK_BACK:
      ch = 0x08;
      break;
    default:
      return FALSE;
  }
  InputEvent e;
  e.kind = InputEvent::Kind::Char;
  e.ch = ch;
  e.time = msg->time;
  Sys().PushInput(e, true);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  WindowSystem& ws = Sys();
  if (!msg || !msg->hwnd) return 0;
  Window* w = ws.Lookup(msg->hwnd);
  if (!w) return 0;
  ws.lastMessageTime = msg->time;
  ws.lastMessagePos = msg->pt;
  if (msg->message == WM_PAINT) {
    ws.UpdateTree(w, false);
    return 0;
  }
  return WindowSystem::Call(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PreTranslate(MSG* msg) {
  WindowSystem& ws = Sys();
  if (!msg->hwnd) return FALSE;
  std::vector<HWND> chain;
  for (Window* w = ws.Lookup(msg->hwnd); w; w = w->GetParent()) chain.push_back(w->GetSafeHwnd());
  for (HWND h : chain) {
    Window* w = ws.Lookup(h);
    if (!w) continue;
    if (w->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

BOOL PumpMessage() {
  MSG msg;
  if (!GetMessage(&msg)) return FALSE;
  if (!PreTranslate(&msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return TRUE;
}

void SetIdleHandler(std::function<bool(long)> handler) { Sys().idleHandler = std::move(handler); }

bool RunIdle(long count) {
  auto handler = Sys().idleHandler;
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
  while (Sys().NextMessage(&msg, false, true)) {
    if (msg.message == WM_QUIT) {
      Sys().PostQuit(int(msg.wParam));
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

DWORD GetTickCount() { return DWORD(Sys().Now()); }
uint64_t GetTickCount64() { return Sys().Now(); }
DWORD GetMessageTime() { return Sys().lastMessageTime; }
POINT GetMessagePos() { return Sys().lastMessagePos; }
bool IsUiThread() { return Sys().IsUiThread(); }
void BindToCurrentThread() { Sys().SetUiThread(); }
void ResetQueues() { Sys().ResetQueues(); }

}  // namespace ui
