// The rich-text control kit: controls of window class "Ter13Class" that show
// a RichDocument, driven through these functions. A control is named by its
// window handle; every function answers 0 (false, none) for a handle that is
// not a live control, so a failed creation leaves callers with no text.
//
// Places in the text are (line, column): the line is the paragraph index,
// the column the UTF-16 offset in it. Format ids name character formats of
// one control (1 up); 0 is no id.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/gfx/DC.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"
#include "platform/ui/Handles.h"

// Whether an embedded window lies in the visible part of the text.
constexpr int TER_WINDOW_HIDDEN = 3;
constexpr int TER_WINDOW_SHOWN = 4;

// Types of the events a control reports before and after it handles them.
enum TerEvent : int {
  TER_EVENT_COMMAND = 1,
  TER_EVENT_VSCROLL = 2,
  TER_EVENT_HSCROLL = 3,
  TER_EVENT_CHAR = 4,
  TER_EVENT_LBUTTONDOWN = 5,
  TER_EVENT_RBUTTONDOWN = 6,
  TER_EVENT_LBUTTONUP = 7,
  TER_EVENT_RBUTTONUP = 8,
  TER_EVENT_LBUTTONDBLCLK = 9,
  TER_EVENT_RBUTTONDBLCLK = 10,
  TER_EVENT_SIZE = 11,
  TER_EVENT_SETFOCUS = 12,
  TER_EVENT_KILLFOCUS = 13,
  TER_EVENT_MOUSEMOVE = 14,
  TER_EVENT_QUERYENDSESSION = 15,
  TER_EVENT_EMBEDDED = 16,
  TER_EVENT_PAINT = 17,
  TER_EVENT_SETCURSOR = 18,
};

// Caret commands (WM_COMMAND ids) and the edit commands the control answers.
constexpr UINT TER_CMD_UP = 602;
constexpr UINT TER_CMD_DOWN = 603;
constexpr UINT TER_CMD_LEFT = 604;
constexpr UINT TER_CMD_RIGHT = 605;
constexpr UINT TER_CMD_DELETE = 606;
constexpr UINT TER_CMD_COPY = 57634;
constexpr UINT TER_CMD_CUT = 57635;

// Flag word bits. The control acts on the first three; the others are bits
// the text blocks set that this kit ignores: the words only keep them.
constexpr DWORD TER_FLAG7_BACKGROUND_DC = 0x10000;    // paint the background from the background DC
constexpr DWORD TER_FLAG7_CLICK_TO_PARENT = 0x20000;  // a click off a link goes to the parent
constexpr DWORD TER_FLAG7_HAND_CURSOR = 0x40000;      // hand cursor over the whole text
constexpr DWORD TER_FLAG1_TEXT_BLOCK = 0x300004;      // ignored
constexpr DWORD TER_FLAG2_TEXT_BLOCK = 0x92002;       // ignored
constexpr DWORD TER_FLAG3_TEXT_BLOCK = 0x24002000;    // ignored
// Ignored: the record's scrollBars (and TerSetScroll) decide the bar.
constexpr DWORD TER_FLAG1_SCROLL_BAR = 0x8000;
constexpr DWORD TER_FLAG2_SCROLL_BAR = 0x200;
constexpr DWORD TER_FLAG3_NO_SCROLL_BAR = 0x80;
constexpr DWORD TER_FLAG3_TEXT_WINDOW = 0x40000;       // ignored
constexpr DWORD TER_FLAG3_MATCHING_ITEM = 0x40000000;  // ignored: an item of a matching question
constexpr DWORD TER_FLAG4_TEXT_WINDOW = 0x1;           // ignored
constexpr DWORD TER_FLAG5_TEXT_WINDOW = 0x80000;       // ignored
constexpr DWORD TER_FLAG7_TEXT_WINDOW = 0x200000;      // ignored
constexpr DWORD TER_FLAG7_NOT_TEXT_WINDOW = 0x80000;   // ignored: cleared for a text window

// Output formats of GetTerBuffer.
constexpr int TER_OUTPUT_RTF = 3;
constexpr int TER_OUTPUT_WIDE = 6;

// Style bits of SetTerDefaultFont, TerGetFontInfo and SetTerCharStyle.
constexpr UINT TER_STYLE_UNDERLINE = 1;
constexpr UINT TER_STYLE_BOLD = 2;
constexpr UINT TER_STYLE_ITALIC = 4;

// Line break character of TerReplaceSelU.
constexpr char16_t kTerLineBreak = u'\u0015';
// First character of the wide-text output (callers skip it).
constexpr char16_t kTerWideMarker = u'\uFEFF';

constexpr size_t kTerLinkCodeSize = 1002;
constexpr size_t kTerLinkTextSize = 1006;
constexpr size_t kTerLinkBufferSize = 1004;

// What a click on a hyperlink reports. Strings are UTF-8, cut to fit and always
// NUL-terminated; the code is the field's argument in its double quotes.
struct TerLinkNotifyRecord {
  HWND control = nullptr;
  char code[kTerLinkCodeSize] = {};
  char text[kTerLinkTextSize] = {};
  int line = -1;
  int column = -1;
};

// An event as a control reports it to its listener.
struct TerEventInfo {
  TerEvent type{};
  UINT value = 0;   // command id, character or scroll code
  POINT point{};    // mouse events: where, in the control's client area
  SIZE size{};      // size events: the new client size
};

// What a control tells the window it was made in, when that window
// implements this. Each call comes while the control handles the input that
// caused it, in that order; the control may have been closed when it returns.
class TerListener {
 public:
  // Before the control handles an event; true: the listener handled a mouse
  // event or the cursor itself and the control leaves it.
  virtual bool OnTerBefore(const TerEventInfo&) { return false; }
  virtual void OnTerAfter(const TerEventInfo&) {}
  virtual void OnTerModified(HWND) {}               // the first change
  virtual void OnTerLink(const TerLinkNotifyRecord&) {}
  virtual void OnTerCaret(HWND, int) {}             // format id at the caret
  virtual void OnTerWindowShown(int, int) {}        // object id, TER_WINDOW_HIDDEN or TER_WINDOW_SHOWN
  virtual void OnTerWindowMoved(int, POINT) {}      // object id, top left in the control
  virtual void OnTerHeight(int) {}                  // laid-out height, after a paint that changed it

  virtual ~TerListener() = default;
};

// The creation record.
struct TerCreateParams {
  int x = 0, y = 0, width = 0, height = 0;
  int limit = 0;       // kit limit value (kept)
  int ownBarArea = 0;  // 0: no own bar area
  int menuBar = 0;     // not offered
  int scrollBars = 0;  // vertical scroll bar: 0 none, 1 when the text is taller, 2 always
  bool readOnly = false;
  int mode = 1;
  char inputKind = 'B';  // 'B': the document comes from buffer/bufferLength
  std::string fileName;  // window title
  const char* buffer = nullptr;
  int bufferLength = 0;
  char lineDelimiter = 13;
  int outputFormat = TER_OUTPUT_RTF;
  HWND parent = nullptr;
  HWND control = nullptr;          // out
  DWORD style = 0;                 // WS_CHILD; 0x1000: not shown at creation
  std::string fontFace = "Arial";  // UTF-8
  int pointSize = 10;
  bool passThru = false;
  DC* backgroundDC = nullptr;
  int backgroundX = 0, backgroundY = 0;
  COLORREF backgroundColor = kNoColor;
  COLORREF textColor = RGB(0, 0, 0);
};
constexpr DWORD TER_STYLE_HIDDEN = 0x1000;

// ---- Library ----
int TerLibraryAttach(void* instance, int attach);
int LoadTerControl(int reserved);
// The message box (text, caption) shown when memory runs out while a control
// reads or lays out its text: the program words it, asked each time. None
// set: the kit's own English text without a caption.
using TerLackOfMemoryMessage = std::function<std::pair<WString, WString>()>;
void TerSetLackOfMemoryMessage(TerLackOfMemoryMessage message);

// ---- Default flag words (control null) or a control's own ----
// set: 1 sets the bits of `mask`, 0 clears them. Answers the new word.
DWORD TerSetFlags(HWND control, int set, DWORD mask);
DWORD TerSetFlags2(HWND control, int set, DWORD mask);
DWORD TerSetFlags3(HWND control, int set, DWORD mask);
DWORD TerSetFlags4(HWND control, int set, DWORD mask);
DWORD TerSetFlags5(HWND control, int set, DWORD mask);
DWORD TerSetFlags7(HWND control, int set, DWORD mask);

// What sets one text block's control apart from another's.
struct TerTextBlock {
  bool verticalScroll = false;
  // The control of a text window on the page: its background from the
  // background DC, clicks off links to the window. The hidden controls that
  // convert or measure text leave these bits as they find them.
  bool window = false;
  bool matchingItem = false;  // with `window`
  bool handCursor = false;    // with `window`: the block answers a click
  // Every other bit of the words is cleared: a control made for measuring
  // must not keep what the last text window left in the defaults.
  bool exact = false;
};
// Puts a text block's bits into the default words (control null) or into a
// control's own; false for a handle that is not a control.
bool TerSetTextBlockFlags(HWND control, const TerTextBlock& block);

// A text block's default font, from the page's font.
struct TerBlockFont {
  std::string face = "Arial";  // UTF-8
  int points = 10;
  UINT style = 0;  // TER_STYLE_* bits
  int charset = 0;
};
// None gives Arial 10 points. Pixels at 96 per inch become the nearest
// point; a height of 0 is the usual 13 pixels.
TerBlockFont TerBlockFontOf(const LOGFONTW* font);

// ---- Life ----
// Creates the control (a child of the record's parent with WS_CHILD, else a
// hidden top-level window), loads the record's buffer, writes the handle
// into the record. False when the window cannot be made.
bool CreateTerWindow(TerCreateParams* params);
bool CloseTer(HWND control, int reserved = 1);
bool IsTerControl(HWND control);

// ---- Content ----
bool TerSetZoom(HWND control, int percent);
// RTF when the bytes begin with "{\rtf", else plain text (UTF-8 when valid,
// else the ANSI code page) in the default font.
bool SetTerBuffer(HWND control, const char* bytes, int length, const char* title = nullptr, int keep = 0);
// The font of plain text loaded into the control; `color` is also the colour
// of text in the automatic colour.
bool SetTerDefaultFont(HWND control, const char* face, int points, UINT style, int charset, COLORREF color,
                       bool repaint);
bool SetTerDefaultFont(HWND control, const TerBlockFont& font, COLORREF color, bool repaint);
// column -1: at the caret.
bool TerInsertTextU(HWND control, const char16_t* text, int line, int column, bool repaint);
bool TerReplaceSelU(HWND control, const char16_t* text);
// Replaces the whole text by `text` in the format of its first character
// and leaves nothing selected, the caret after the new text.
bool TerReplaceAllU(HWND control, const char16_t* text);
bool TerSetModify(HWND control, bool modified);
bool TerIsModified(HWND control);
bool TerSetReadOnly(HWND control, bool readOnly);
bool TerSetPassThru(HWND control, bool passThru);
// The whole document in the record's output format: RTF bytes, or UTF-16LE
// bytes with the marker first, paragraph ends as the record's line delimiter
// (CR LF without one) and the final paragraph end kept.
std::optional<std::string> GetTerBuffer(HWND control, long* length = nullptr, void* reserved = nullptr);
// Creates the shared control from the record (create set) or loads the
// record's buffer into it; marks it modified; answers the marker and the
// text.
std::optional<std::u16string> TerTranslateRTF(TerCreateParams* params, bool create);

// ---- Drawing ----
// A null DC only makes the control forget its background (no repaint).
bool TerUpdateBackground(HWND control, DC* dc, int x, int y, COLORREF color);
// Paints the text and, when shown, the scroll bar over what `dc` holds.
bool TerRenderToBackground(HWND control, DC* dc, bool surface);
// Changes whenever what TerRenderToBackground paints may change (text,
// layout, size, scroll, selection); 0 for no control.
uint64_t TerGetRenderStamp(HWND control);
bool TerQuickRepaint(HWND control);
bool TerSetScroll(HWND control, bool on);
// The rectangle the text needs at the control's width: rect keeps its left
// and top, gets the widest line's width and the laid-out height.
bool TerGetOptimalWindowRect(HWND control, RECT* rect);
// Laid-out height in pixels, or -1.
int TerGetTextHeight(HWND control);
// Scroll position (pixels from the top of the text).
int TerGetScrollPos(HWND control);
// Scrolls to a position (kept within the text).
bool TerSetScrollPos(HWND control, int y);
// Whether the scroll bar is showing.
bool TerIsScrollBarShown(HWND control);

// ---- Wrap frames ----
bool TerInvalidatetObjFrames(HWND control);
bool TerPlaceObjFrame(HWND control, int id, int x, int y, int width, int height);
bool TerRemoveUnusedObjFrames(HWND control);

// ---- Embedded windows ----
bool TerInsertWindow(HWND control, HWND child, int id, bool resizable, bool proportional, bool repaint, int height,
                     int width);
bool TerGetWindowPos(HWND control, int id, POINT* point, void* reserved = nullptr);
bool TerSetWindowSize(HWND control, int id, int width, int height, bool repaint);

// ---- Selection ----
bool TerGetSelection(HWND control, int* line1 = nullptr, int* col1 = nullptr, int* line2 = nullptr,
                     int* col2 = nullptr);
bool SelectTerText(HWND control, int line1, int col1, int line2, int col2, bool repaint);
bool DeselectTerText(HWND control, bool repaint);
// From one character offset to another; (0, -1) selects all, a negative
// start leaves no selection at the caret.
bool TerSetSelection(HWND control, long start, long end);
// Runs a caret or edit command (TER_CMD_*) as if chosen.
bool TerCommand(HWND control, UINT id);
// The whole text without its formats.
std::optional<std::u16string> TerGetPlainTextU(HWND control);
// column -1: `pos` counts characters from the start (paragraph ends count one).
bool SetTerCursorPos(HWND control, long pos, int column, bool repaint);
// The selected text; none without a selection. `bytes` receives its size in
// bytes.
std::optional<std::u16string> TerGetTextSelU(HWND control, long* bytes = nullptr);

// ---- Formats ----
// Length of a line; with `ids`, its characters' format ids (room for the
// length).
int TerGetLine(HWND control, int line, char16_t* text, int* ids);
bool TerGetFontInfo(HWND control, int id, std::string* face, int* points, UINT* style);
bool TerGetTextColor(HWND control, int id, COLORREF* text, COLORREF* background);
bool SetTerFont(HWND control, const char* face, bool repaint);
bool SetTerPointSize(HWND control, int points, bool repaint);
bool SetTerColor(HWND control, COLORREF color, bool repaint);
bool SetTerBkColor(HWND control, COLORREF color, bool repaint);
bool SetTerCharStyle(HWND control, UINT style, bool on, bool repaint);

// ---- Links ----
// line/column -1: at the caret. Buffers of kTerLinkBufferSize bytes.
bool TerGetHypertextFullLink(HWND control, int line, int column, char* text, char* code, int full);
bool TerDeleteHypertext(HWND control, int line, int column, bool repaint);
bool TerDeleteBlock(HWND control, bool repaint);
bool TerCopyAllToClipboard(HWND control);
