// The page runtime's services around the rich-text control: the shared
// hidden control that turns stored texts into plain words, and the drawing
// of a text block (frame, background, text) without a text window.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

class CBaseObject;
class CObjText;
class CPlate;

// Makes the shared control (with an empty text); answers the kit's status.
int InitRichTextControl();
// Closes the shared control.
int CloseSharedTextWindow();
// The words of a stored text (RTF or plain; none allowed): a marker
// character first, then the text without a final line break. None when the
// kit gives nothing.
std::optional<WString> ConvertTextToRtf(const char* text);

// Bevelled frame of width `width` inside `rect`: darker top and left when
// sunken, lighter when raised, in steps of 120 / (width + 1).
void DrawFrameBevel(DC& dc, const RECT& rect, int width, int red, int green, int blue, bool sunken);

// The frame of a text block inside `all`: a one-pixel outline (when
// `outline`), then inside it a border `border` pixels wide, bevelled for the
// cutout and ridge kinds (text flags), else four bands. A part whose colour
// is kNoColor is not drawn.
void DrawTextBlockFrame(DC& dc, const RECT& all, int outline, COLORREF outlineColour, int border, COLORREF borderColour,
                        uint32_t borderKind);

// Plain text as a text block's control takes it: each CR LF becomes a line
// break, and one space per break at the end keeps the length.
std::u16string TextForControl(std::u16string_view text);

// A text block's picture without its text, `all` being the whole block: what
// lies under it (`under` at `underAt`, when it has no background colour or
// wraps), its background colour, then its frame (as DrawTextBlockFrame).
struct TextBlockLook {
  COLORREF background = kNoColor;
  bool showUnder = true;  // copy what lies under the block first
  int outline = 0;
  COLORREF outlineColour = kNoColor;
  int border = 0;
  COLORREF borderColour = kNoColor;
  uint32_t borderKind = 0;
};
void DrawTextBlockBackground(DC& dc, const RECT& all, const TextBlockLook& look, DC* under, POINT underAt);

// The text area of a block: `background`'s part at `from` as its ground,
// then the control's text and scroll bar over it, into `area` (a picture of
// the text area's size). The one way a block's text is drawn, for its window
// and without one.
void DrawTextArea(DC& area, int width, int height, DC& background, POINT from, HWND control);

// Draws a text block at (x, y) of `dc` through `control`, a hidden control
// sized to the block's text area. `windowControl` is the control of the
// block's text window when the page has one (its current document is
// drawn); `wideCopy` the block's current wide text, else the stored text is
// drawn. `pageObjects` serves the wrap frames.
void RenderTextObject(DC& dc, CObjText* text, CPlate* page, int x, int y, HWND control,
                      const std::vector<CBaseObject*>* pageObjects, HWND windowControl = nullptr,
                      const WString* wideCopy = nullptr);
