// System colours, brushes and metrics of the one screen: true colour, 96 DPI,
// size from the host; frame sizes fixed.
#pragma once
#include <memory>

#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"
#include "platform/types/Types.h"

namespace ui {

COLORREF GetSysColor(int index);
// A brush of the system colour, shared and kept for the whole run.
Brush* GetSysColorBrush(int index);
int GetSystemMetrics(int index);
// The usable part of the screen.
RECT GetWorkArea();
// Double-click time in milliseconds.
constexpr unsigned kDoubleClickTime = 500;

// The font controls and dialogs use unless told otherwise ("MS Sans Serif",
// 8 points).
std::shared_ptr<Font> GetDialogFont();

}  // namespace ui
