// The standard look of the small frame controls: check boxes, radio
// buttons, scroll-bar arrows and the drop button of a combo box, and a whole
// scroll bar (arrows, track, thumb). One drawing path for the controls, the
// windows' own scroll bars and the pictures of pages.
#pragma once
#include "platform/gfx/DC.h"

namespace ui {

constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;

// Draws the control into `rect` (logical coordinates); false for a type or
// state it does not know.
bool DrawFrameControl(DC* dc, const RECT& rect, UINT type, UINT state);

// The focus mark of a control: a dotted frame of `colour` along the inside
// of `rect`.
void DrawFocusRect(DC* dc, const RECT& rect, COLORREF colour);

// Draws a scroll bar into `bar`: an arrow button at each end and the track
// between; with a thumb (`thumb` not null) the thumb over the track.
void DrawScrollBar(DC* dc, const RECT& bar, bool vertical, const RECT* thumb, bool enabled = true);

}  // namespace ui
