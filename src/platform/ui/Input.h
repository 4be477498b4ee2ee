// Input, focus, capture and activation.
//
// Hosts report input here in screen coordinates; it queues and becomes
// messages when the loop takes it. Keys are virtual-key codes (VK_...),
// characters UTF-16 units.
#pragma once
#include <string_view>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Handles.h"
#include "platform/ui/MessageLoop.h"

namespace ui {

namespace input {
void MouseMove(POINT screen);
// button 0 left, 1 right, 2 middle.
void MouseButton(int button, bool down, POINT screen);
// A press that a window of the host took itself (an entry of its popup
// menu): it makes no message, but a press that follows within the
// double-click time and place is the second of a double-click.
void PressTakenByHost(int button, POINT screen);
// delta in WHEEL_DELTA units (positive: away from the user).
void MouseWheel(int delta, POINT screen);
void Key(UINT vk, bool down, UINT scanCode = 0, bool extended = false);
void Char(char16_t ch);
// Which modifier keys are down now, as the display says (with the next key,
// or when the application gets the focus back): key presses and releases
// that went to other programs or dialogs do not leave a key stuck.
enum : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };
void Modifiers(unsigned down);
void Text(std::u16string_view text);
// The application lost the display's activation to another program (or got
// it back, with `top` the window the user activated).
void AppActivation(bool active, Window* top = nullptr);
// The display now shows what the top-level window `top` drew.
void Presented(Window* top);
}  // namespace input

// Posts `task` to `window` once the display has shown its top-level
// window's picture after this call (at once where the host shows drawings
// at once). Nothing is posted while the window stays off the display.
void PostWhenPresented(HWND window, std::unique_ptr<PostedTask> task);

// State of a key as the message being handled sees it: high bit (negative)
// when down, low bit toggled by each press.
short GetKeyState(int vk);
// State as last reported by the host.
short GetAsyncKeyState(int vk);

Window* GetFocus();
Window* GetCapture();
bool ReleaseCapture();
Window* GetActiveWindow();
// The window that a click at this screen point reaches: the deepest visible
// window there, skipping disabled children and windows that answer
// HTTRANSPARENT.
Window* WindowFromPoint(POINT screen);
// A top-level window by class name and/or caption (null arguments match any).
Window* FindWindow(const WString* className, const WString* windowName);
bool IsWindow(HWND hwnd);
// Top-level windows from the top of the z-order down.
std::vector<Window*> GetTopLevelWindows();

}  // namespace ui
