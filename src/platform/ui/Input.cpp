/*
 * Turns host reports into time-stamped InputEvent records on the WindowSystem's queue, and answers
 * questions about keys, focus, capture and top-level windows from that same object. It also holds
 * back tasks that must wait for a picture to reach the display: PostWhenPresented stores them and
 * Presented later moves them to the message queue. That waiting list is a plain static without a
 * lock, so both functions belong on the UI thread.
 */
#include "platform/ui/Input.h"

#include <vector>

#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowSystem.h"

namespace ui {

namespace {

WindowSystem& InputSys() { return WindowSystem::Get(); }

// Stamps the time of the report, not of the later handling, so a delay in the queue does not
// change the interval between two events.
void Push(InputEvent e) {
  e.time = InputSys().Now();
  InputSys().PushInput(e);
}

// Tasks waiting for their window's top-level window to be presented (UI
// thread only).
struct PresentedPost {
  // Kept as a handle rather than a pointer, so a window destroyed while its task waits is noticed
  // at lookup.
  HWND window;
  std::unique_ptr<PostedTask> task;
};
std::vector<PresentedPost>& PresentedPosts() {
  static std::vector<PresentedPost> posts;
  return posts;
}

}  // namespace

namespace input {

void MouseMove(POINT screen) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.pt = screen;
  Push(e);
}

void MouseButton(int button, bool down, POINT screen) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  e.button = button;
  e.pt = screen;
  Push(e);
}

void PressTakenByHost(int button, POINT screen) {
  InputEvent e;
  e.kind = InputEvent::Kind::HostPress;
  e.button = button;
  e.pt = screen;
  Push(e);
}

void MouseWheel(int delta, POINT screen) {
  InputEvent e;
  e.kind = InputEvent::Kind::Wheel;
  e.delta = delta;
  e.pt = screen;
  Push(e);
}

void Key(UINT vk, bool down, UINT scanCode, bool extended) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  // Keeps the code within 0 to 255, the same mask that the key state lookups apply.
  e.vk = vk & 0xFF;
  e.scanCode = scanCode;
  e.extended = extended;
  Push(e);
}

void Char(char16_t ch) {
  InputEvent e;
  e.kind = InputEvent::Kind::Char;
  e.ch = ch;
  Push(e);
}

void Modifiers(unsigned down) {
  InputEvent e;
  e.kind = InputEvent::Kind::Modifiers;
  e.modifiers = down;
  Push(e);
}

void Text(std::u16string_view text) {
  // Goes unit by unit, so a character outside the basic plane arrives as two Char events, high
  // surrogate first.
  for (char16_t c : text) Char(c);
}

void AppActivation(bool active, Window* top) { InputSys().ActivateApp(active, top); }

void Presented(Window* top) {
  std::vector<PresentedPost>& posts = PresentedPosts();
  std::vector<PresentedPost> due;
  // Due tasks leave the list before any is posted, so posting cannot disturb the list while it is
  // being filtered. Tasks of vanished windows are dropped whichever window was presented, and
  // those under another top-level window stay. The parent chain is looked up now, not when the
  // task was stored.
  std::erase_if(posts, [&](PresentedPost& p) {
    Window* w = Window::FromHandle(p.window);
    if (!w) return true;  // gone
    if (w->GetTopLevel() != top) return false;
    due.push_back(std::move(p));
    return true;
  });
  for (PresentedPost& p : due) PostTask(p.window, std::move(p.task));
}

}  // namespace input

void PostWhenPresented(HWND window, std::unique_ptr<PostedTask> task) {
  host::IHost* h = host::Current();
  if (!h || !h->PresentsLater()) {
    PostTask(window, std::move(task));
    return;
  }
  PresentedPosts().push_back(PresentedPost{window, std::move(task)});
}

short GetKeyState(int vk) {
  BYTE s = InputSys().keyState[vk & 0xFF];
  // 0xFF80 makes the result negative as a short while leaving bit 0 free for the toggle: a state
  // byte of 0x81 gives 0xFF81, or -127.
  return short(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
}

short GetAsyncKeyState(int vk) {
  BYTE s = InputSys().asyncState[vk & 0xFF];
  return short((s & 0x80) ? 0x8000 : 0);
}

Window* GetFocus() { return InputSys().focus; }
Window* GetCapture() { return InputSys().capture; }

bool ReleaseCapture() {
  InputSys().ReleaseCapture();
  return true;
}

Window* GetActiveWindow() { return InputSys().active; }

Window* WindowFromPoint(POINT screen) { return InputSys().HitTest(screen, true, nullptr); }

Window* FindWindow(const WString* className, const WString* windowName) {
  auto& tops = InputSys().TopLevels();
  // The list runs from bottom to top, so walking it backwards finds the topmost match first. The
  // class name ignores case; the caption must match exactly.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = *it;
    if (className && !w->GetClassName().EqualsNoCase(className->view())) continue;
    if (windowName && w->GetWindowText() != *windowName) continue;
    return w;
  }
  return nullptr;
}

bool IsWindow(HWND hwnd) { return InputSys().Lookup(hwnd) != nullptr; }

std::vector<Window*> GetTopLevelWindows() {
  auto& tops = InputSys().TopLevels();
  // Answers a copy, so the caller's loop survives changes to the window list, though a pointer in
  // it can outlive its window.
  return std::vector<Window*>(tops.rbegin(), tops.rend());
}

}  // namespace ui
