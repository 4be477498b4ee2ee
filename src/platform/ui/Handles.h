// Handles and message records of the window system.
#pragma once
#include <cstdint>

#include "platform/types/Types.h"

// A window handle: an opaque value that stays unique for the whole run, so a
// message posted to a window that has gone is dropped instead of reaching
// another window. Null means "no window".
struct HWND__;
using HWND = HWND__*;

// Special values of SetWindowPos' insert-after argument.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(uintptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));

// Default position or size of a top-level window.
constexpr int CW_USEDEFAULT = int(0x80000000u);

namespace ui {
class Cursor;
class Window;
}  // namespace ui
using HCURSOR = const ui::Cursor*;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

struct CREATESTRUCT {
  void* lpCreateParams;
  ui::Window* parent;  // the parent (child windows) or the owner (top-level)
  UINT id;
  int cy;
  int cx;
  int y;
  int x;
  DWORD style;
  const char16_t* name;
  const char16_t* className;
  DWORD exStyle;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

class DC;
struct PAINTSTRUCT {
  DC* hdc = nullptr;
  bool fErase = false;  // true when the background still needs erasing
  RECT rcPaint{};       // bounding box of the area to paint, client coordinates
};

struct NMHDR {
  HWND hwndFrom;
  uintptr_t idFrom;
  UINT code;
};
