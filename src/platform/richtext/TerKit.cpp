/*
 * Lets a program drive rich-text controls through their window handles. Calls look the handle up
 * with TerControl::Find and report failure when it belongs to no control. Edits change the
 * document directly, put the selection where the change ended and finish with Changed, so the
 * layout is rebuilt on its next use; a repaint argument mostly decides whether that happens at
 * once. CreateTerWindow copies a set of default flags into each new control, and the flag setters
 * change those defaults when they are given a null handle.
 */
#include "platform/richtext/TerKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/richtext/TerControl.h"
#include "platform/text/Codec.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowClass.h"

namespace {

// Copied into a control when it is made, so a later change here does not reach controls that
// already exist.
DWORD g_flags[8] = {};

// Sets or clears the bits of mask in one flag word and returns the whole new word; the other bits
// stay. Clearing mask 1 in a word of 5 gives 4. A null handle addresses the defaults, while an
// unknown one changes nothing and returns 0.
DWORD SetFlagWord(HWND control, int word, int set, DWORD mask) {
  DWORD* w;
  if (control) {
    TerControl* c = TerControl::Find(control);
    if (!c) return 0;
    w = &c->flags[word];
  } else {
    w = &g_flags[word];
  }
  *w = set ? (*w | mask) : (*w & ~mask);
  return *w;
}

// The layout is marked stale either way; the flag only decides whether the window is painted now
// or with its next paint message.
void Repaint(TerControl* c, bool repaint) {
  c->Changed(false);
  if (repaint) c->UpdateWindow();
}

// Applies a format change to the selection and to the format of inserted
// text.
bool Format(HWND control, bool repaint, const std::function<void(CharFormat&)>& change) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // Without a selection only the format of text inserted later changes, so the document is not
  // marked as modified.
  if (c->HasSelection()) {
    richedit::FormatRange(c->doc, c->SelFrom(), c->SelTo(), change);
    c->Changed();
  }
  change(c->insertFormat);
  if (repaint) c->UpdateWindow();
  return true;
}

// Paragraph ends become the record's line delimiter (CR LF when it has none).
std::u16string WideText(TerControl* c) {
  std::u16string text = c->doc.GetPlainText();
  // A delimiter of 0 or '\n' leaves the CR LF pairs as they are. With '\r', "a", CR, LF, "b"
  // becomes "a", CR, "b"; a CR or LF standing alone is copied unchanged.
  const char delimiter = c->params.lineDelimiter;
  if (delimiter && delimiter != '\n') {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        // Widened through uint8_t, so a delimiter above 0x7F is not sign-extended: 0xA7 becomes
        // U+00A7 and not U+FFA7.
        out += char16_t(uint8_t(delimiter));
        ++i;
      } else {
        out += text[i];
      }
    }
    text = std::move(out);
  }
  return kTerWideMarker + text;
}

// A negative line or column stands for the caret; other places are brought into the document, so
// callers need not check them.
TextPos PlaceOf(TerControl* c, int line, int column) {
  return line < 0 || column < 0 ? c->caret : richedit::Clamp(c->doc, TextPos{line, column});
}

// The hyperlink at a place or just before it.
int LinkNear(TerControl* c, TextPos pos) {
  // A caret just behind the last character of a link is no longer on it, so the character before
  // is tried as well.
  int link = richedit::LinkAt(c->doc, pos);
  if (link < 0 && pos.col > 0) link = richedit::LinkAt(c->doc, TextPos{pos.para, pos.col - 1});
  return link;
}

}  // namespace

int TerLibraryAttach(void*, int) { return 1; }
int LoadTerControl(int) { return 1; }

DWORD TerSetFlags(HWND control, int set, DWORD mask) { return SetFlagWord(control, 1, set, mask); }
DWORD TerSetFlags2(HWND control, int set, DWORD mask) { return SetFlagWord(control, 2, set, mask); }
DWORD TerSetFlags3(HWND control, int set, DWORD mask) { return SetFlagWord(control, 3, set, mask); }
DWORD TerSetFlags4(HWND control, int set, DWORD mask) { return SetFlagWord(control, 4, set, mask); }
DWORD TerSetFlags5(HWND control, int set, DWORD mask) { return SetFlagWord(control, 5, set, mask); }
DWORD TerSetFlags7(HWND control, int set, DWORD mask) { return SetFlagWord(control, 7, set, mask); }

// Sets the flag words for a text block, in one control or, with a null handle, in the defaults. An
// unknown handle is refused before any word changes.
bool TerSetTextBlockFlags(HWND control, const TerTextBlock& block) {
  if (control && !TerControl::Find(control)) return false;
  auto set = [control](int word, bool on, DWORD mask) { SetFlagWord(control, word, on ? 1 : 0, mask); };
  // Must run before the other calls, or it would wipe what they set. Without exact, flags from
  // earlier calls stay unless they are named below.
  if (block.exact)
    for (int word : {1, 2, 3, 4, 5, 7}) set(word, false, ~DWORD(0));
  set(1, true, TER_FLAG1_TEXT_BLOCK);
  set(2, true, TER_FLAG2_TEXT_BLOCK);
  set(3, true, TER_FLAG3_TEXT_BLOCK);
  set(1, block.verticalScroll, TER_FLAG1_SCROLL_BAR);
  set(2, block.verticalScroll, TER_FLAG2_SCROLL_BAR);
  set(3, !block.verticalScroll, TER_FLAG3_NO_SCROLL_BAR);
  // Blocks without a window end here, and window flags set earlier are not taken back unless exact
  // cleared them.
  if (!block.window) return true;
  set(3, true, TER_FLAG3_TEXT_WINDOW);
  set(3, block.matchingItem, TER_FLAG3_MATCHING_ITEM);
  set(4, true, TER_FLAG4_TEXT_WINDOW);
  set(5, true, TER_FLAG5_TEXT_WINDOW);
  set(7, true, TER_FLAG7_BACKGROUND_DC | TER_FLAG7_CLICK_TO_PARENT | TER_FLAG7_TEXT_WINDOW);
  set(7, block.handCursor, TER_FLAG7_HAND_CURSOR);
  set(7, false, TER_FLAG7_NOT_TEXT_WINDOW);
  return true;
}

// Turns a system font record into the face, point size and style that the kit takes. A null record
// gives the default TerBlockFont, and an empty face name keeps that default's face.
TerBlockFont TerBlockFontOf(const LOGFONTW* font) {
  TerBlockFont f;
  if (!font) return f;
  // A name that fills the whole array has no terminator, so the search stops at LF_FACESIZE.
  const std::u16string_view face(font->lfFaceName,
                                 std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, u'\0') - font->lfFaceName);
  if (!face.empty()) f.face = Utf16ToUtf8(face);
  // Pixels at 96 to the inch become points: -16 gives 12, and a missing height counts as -13,
  // where 9.75 rounds to 10. The sign is dropped, so cell and character heights are treated alike.
  f.points = std::max(1, std::abs(MulDiv(font->lfHeight ? font->lfHeight : -13, 72, 96)));
  f.style = (font->lfWeight >= 700 ? TER_STYLE_BOLD : 0) | (font->lfItalic ? TER_STYLE_ITALIC : 0) |
            (font->lfUnderline ? TER_STYLE_UNDERLINE : 0);
  f.charset = font->lfCharSet;
  return f;
}

bool IsTerControl(HWND control) { return TerControl::Find(control) != nullptr; }

// Makes the window and stores its handle in params->control, which stays null when creation fails.
// The control belongs to its window from then on and goes with it, for example through CloseTer.
bool CreateTerWindow(TerCreateParams* params) {
  if (!params) return false;
  // The window class is registered once, by the first call that has a record to work with.
  static bool registered = false;
  if (!registered) {
    ui::RegisterWindowClass(TerControl::kClassName, CS_DBLCLKS, ui::Cursor::Standard(IDC_ARROW), nullptr);
    registered = true;
  }
  params->control = nullptr;
  ui::Window* parent = ui::Window::FromHandle(params->parent);
  const bool child = (params->style & WS_CHILD) != 0;
  // A child window cannot exist without a parent; a popup may go without one.
  if (child && !parent) return false;
  DWORD style = child ? (WS_CHILD | WS_CLIPSIBLINGS) : WS_POPUP;
  if (!(params->style & TER_STYLE_HIDDEN)) style |= WS_VISIBLE;
  style |= params->style & WS_BORDER;
  // The control keeps its own copy of the record and of the default flags. Its document is still
  // empty, because the text is loaded only once the window exists.
  auto* c = new TerControl(*params, g_flags);
  const RECT rect{params->x, params->y, params->x + std::max(params->width, 1),
                  params->y + std::max(params->height, 1)};
  // A window that failed after it was made is destroyed by CreateEx, which
  // deletes its control; memory that ran out on the way leaves the control
  // to be deleted here.
  bool created = false;
  try {
    created = c->CreateEx(0, TerControl::kClassName, Utf8ToUtf16(params->fileName), style, rect, parent, 0);
  } catch (const std::bad_alloc&) {
    if (c->GetSafeHwnd())
      c->DestroyWindow();
    else
      delete c;
    throw;
  }
  // The control has already deleted itself at this point, so c must not be used.
  if (!created) return false;
  params->control = c->GetSafeHwnd();
  // The bytes may be RTF or plain text, as Load tells them apart. The result of this function
  // speaks of the window only: if memory runs out in Load, the control stays, without text.
  if (params->inputKind == 'B' && params->buffer && params->bufferLength > 0)
    c->Load(std::string_view(params->buffer, size_t(params->bufferLength)));
  return true;
}

// Destroying the window ends in PostNcDestroy, which deletes the control, so neither c nor the
// handle may be used afterwards.
bool CloseTer(HWND control, int) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->DestroyWindow();
  return true;
}

bool TerSetZoom(HWND control, int percent) {
  TerControl* c = TerControl::Find(control);
  if (!c || percent <= 0) return false;
  // Zoom is limited to 10 to 1000 percent: 5 becomes 10, while 0 and negative values were refused
  // above. Placed frames are scaled by it at the next layout.
  c->zoom = std::clamp(percent, 10, 1000);
  Repaint(c, false);
  return true;
}

// A null pointer or a length of 0 or less empties the control. False means an unknown handle or
// memory that ran out.
bool SetTerBuffer(HWND control, const char* bytes, int length, const char*, int) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  return c->Load(bytes && length > 0 ? std::string_view(bytes, size_t(length)) : std::string_view()) ? true : false;
}

// Changes the format of text loaded or inserted from now on; runs already in the document keep
// their own. A null or empty face keeps the present default face.
bool SetTerDefaultFont(HWND control, const char* face, int points, UINT style, int, COLORREF color, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  if (face && *face) c->defaultFace = Utf8ToUtf16(face);
  CharFormat f;
  f.font = c->FontIndex(c->defaultFace);
  f.halfPoints = std::clamp(std::abs(points), 1, 1638) * 2;
  f.bold = style & TER_STYLE_BOLD;
  f.italic = style & TER_STYLE_ITALIC;
  f.underline = style & TER_STYLE_UNDERLINE;
  f.color = color;
  c->defaultFormat = f;
  c->insertFormat = f;
  // Text in the automatic colour (RTF without a colour of its own) too.
  if (c->params.textColor != color) {
    // Runs without a colour of their own are drawn in this colour, so existing text changes here
    // too.
    c->params.textColor = color;
    c->Changed(false);
  }
  Repaint(c, repaint);
  return true;
}

bool SetTerDefaultFont(HWND control, const TerBlockFont& font, COLORREF color, bool repaint) {
  return SetTerDefaultFont(control, font.face.c_str(), font.points, font.style, font.charset, color, repaint);
}

// Inserts without replacing the selection, which then collapses to the position InsertText
// returns.
bool TerInsertTextU(HWND control, const char16_t* text, int line, int column, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c || !text) return false;
  TextPos at = richedit::InsertText(c->doc, PlaceOf(c, line, column), text, c->insertFormat);
  c->anchor = c->caret = at;
  c->Changed();
  if (repaint) c->UpdateWindow();
  return true;
}

bool TerReplaceSelU(HWND control, const char16_t* text) {
  TerControl* c = TerControl::Find(control);
  if (!c || !text) return false;
  // The start is taken before the deletion and stays valid after it, since only text behind it
  // goes. With nothing selected this is a plain insertion; typed characters arrive here too.
  const TextPos from = c->SelFrom();
  richedit::DeleteRange(c->doc, from, c->SelTo());
  c->anchor = c->caret = richedit::InsertText(c->doc, from, text, c->insertFormat);
  c->Changed();
  return true;
}

bool TerReplaceAllU(HWND control, const char16_t* text) {
  TerControl* c = TerControl::Find(control);
  if (!c || !text) return false;
  // Selecting everything without a repaint lets TerReplaceSelU do the work. Select may also change
  // insertFormat, so the format of the first character is put in afterwards.
  c->Select(TextPos{}, richedit::End(c->doc), false);
  // An empty text keeps the format the control would insert.
  const bool any = std::any_of(c->doc.paragraphs.begin(), c->doc.paragraphs.end(),
                               [](const Paragraph& p) { return !p.runs.empty(); });
  if (any) c->insertFormat = c->doc.FirstCharFormat();
  TerReplaceSelU(control, text);
  c->Select(c->caret, c->caret);
  return true;
}

// Sets the mark without telling the listener. Clearing it makes the next change call OnTerModified
// again.
bool TerSetModify(HWND control, bool modified) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->modified = modified;
  return true;
}

bool TerIsModified(HWND control) {
  TerControl* c = TerControl::Find(control);
  return c && c->modified;
}

// Read-only stops typing, Delete and the removing half of Cut. The editing functions of the kit
// still change the text, but Changed then leaves the modified mark alone.
bool TerSetReadOnly(HWND control, bool readOnly) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->params.readOnly = readOnly;
  return true;
}

bool TerSetPassThru(HWND control, bool passThru) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->params.passThru = passThru;
  return true;
}

// Gives the text as UTF-16LE bytes or as RTF, depending on the record's outputFormat. The length
// is in bytes, so in the wide form it is twice the number of UTF-16 units, the marker included.
std::optional<std::string> GetTerBuffer(HWND control, long* length, void*) {
  TerControl* c = TerControl::Find(control);
  if (!c) return std::nullopt;
  std::string out = c->params.outputFormat == TER_OUTPUT_WIDE ? TextToUtf16Le(WideText(c)) : RtfWriter::Write(c->doc);
  if (length) *length = long(out.size());
  return out;
}

// Loads the record's bytes into a control and returns its plain text. With create, or when
// params->control is unknown, a new window is made and stays open; the caller finds its handle in
// params->control and has to close it.
std::optional<std::u16string> TerTranslateRTF(TerCreateParams* params, bool create) {
  if (!params) return std::nullopt;
  TerControl* c = create ? nullptr : TerControl::Find(params->control);
  if (!c) {
    if (!CreateTerWindow(params)) return std::nullopt;
    c = TerControl::Find(params->control);
  } else {
    // An existing control is reloaded whatever the inputKind, unlike in CreateTerWindow; an empty
    // buffer clears it.
    c->Load(params->buffer && params->bufferLength > 0 ? std::string_view(params->buffer, size_t(params->bufferLength))
                                                       : std::string_view());
  }
  c->modified = true;
  return WideText(c);
}

// The DC is kept by pointer and read at each later paint when TER_FLAG7_BACKGROUND_DC is set, so
// it must outlive that use. Pass null before it is destroyed.
bool TerUpdateBackground(HWND control, DC* dc, int x, int y, COLORREF color) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->params.backgroundDC = dc;
  c->params.backgroundX = x;
  c->params.backgroundY = y;
  c->params.backgroundColor = color;
  if (!dc) return true;  // the background is forgotten; nothing is painted now
  c->Invalidate(false);
  c->UpdateWindow();
  return true;
}

// Draws the text and the scroll bar into dc but no background, so what is already there shows
// through.
bool TerRenderToBackground(HWND control, DC* dc, bool) {
  TerControl* c = TerControl::Find(control);
  if (!c || !dc) return false;
  c->RenderArea(*dc);
  return true;
}

bool TerSetScrollPos(HWND control, int y) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->ScrollTo(y);
  return true;
}

// Equal stamps from two calls mean that the drawn text need not be rendered again. 0 is kept for
// an unknown handle, since the stamps of a control start above it.
uint64_t TerGetRenderStamp(HWND control) {
  TerControl* c = TerControl::Find(control);
  return c ? c->RenderStamp() : 0;
}

bool TerQuickRepaint(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->Invalidate(false);
  c->UpdateWindow();
  return true;
}

bool TerSetScroll(HWND control, bool on) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // Stores 0 or 1, so a bar that was kept up by a setting of 2 now shows only when the text needs
  // it.
  c->params.scrollBars = on;
  Repaint(c, true);
  return true;
}

// The left and top edges are input and stay; the others follow from the laid-out text. A left edge
// of 10 and a width of 200 give a right edge of 310 - 100 = 210.
bool TerGetOptimalWindowRect(HWND control, RECT* rect) {
  TerControl* c = TerControl::Find(control);
  if (!c || !rect) return false;
  const RichLayout& layout = c->Layout();
  rect->right = rect->left + std::max(layout.Width(), 1);
  rect->bottom = rect->top + std::max(layout.Height(), 1);
  return true;
}

// An unknown handle gives -1, which no text height can be mistaken for.
int TerGetTextHeight(HWND control) {
  TerControl* c = TerControl::Find(control);
  return c ? c->Layout().Height() : -1;
}

int TerGetScrollPos(HWND control) {
  TerControl* c = TerControl::Find(control);
  return c ? c->ScrollPos() : 0;
}

bool TerIsScrollBarShown(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // The bar is decided during layout, so without this step the answer could describe the text
  // before its last change.
  c->Relayout();
  return c->BarShown();
}

// First step of a frame update: all frames are marked as not placed, TerPlaceObjFrame marks those
// still in use, and TerRemoveUnusedObjFrames drops the rest. The layout is not made stale here.
bool TerInvalidatetObjFrames(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  for (auto& [id, f] : c->frames) f.placed = false;
  return true;
}

// Adds the frame or moves the one with that id. Position and size are meant at 100 percent, since
// Relayout applies the zoom.
bool TerPlaceObjFrame(HWND control, int id, int x, int y, int width, int height) {
  TerControl* c = TerControl::Find(control);
  if (!c || width <= 0 || height <= 0) return false;
  c->frames[id] = TerControl::Frame{RECT{x, y, x + width, y + height}, true};
  c->Changed(false);
  return true;
}

bool TerRemoveUnusedObjFrames(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // The layout only goes stale when a frame goes.
  if (std::erase_if(c->frames, [](const auto& entry) { return !entry.second.placed; }) > 0) c->Changed(false);
  return true;
}

bool TerInsertWindow(HWND control, HWND child, int id, bool resizable, bool proportional, bool repaint, int height,
                     int width) {
  TerControl* c = TerControl::Find(control);
  if (!c || !ui::Window::FromHandle(child)) return false;
  // A placeholder with this id may already be in the text, as after loading RTF; the window is
  // then attached to it and the caret stays. Otherwise the object is added to the document first,
  // because InsertObject is given its index.
  if (c->WindowObject(id) < 0) {
    EmbeddedObject o;
    o.kind = ObjectKind::Window;
    o.id = id;
    c->doc.objects.push_back(o);
    c->caret = richedit::InsertObject(c->doc, c->caret, int(c->doc.objects.size() - 1), c->insertFormat);
    c->anchor = c->caret;
  }
  TerControl::Embedded& e = c->embedded[id];
  e.window = child;
  e.size = SIZE{std::max(width, 1), std::max(height, 1)};
  e.resizable = resizable;
  e.proportional = proportional;
  // Forgetting the last position makes the next layout report it even if it has not changed, so a
  // new child window learns where to go.
  e.lastPos.reset();
  e.lastState = 0;
  c->Changed(false);
  // Laying out now tells the listener the window's place before this call returns.
  if (repaint) c->Relayout();
  return true;
}

bool TerGetWindowPos(HWND control, int id, POINT* point, void*) {
  TerControl* c = TerControl::Find(control);
  if (!c || !point) return false;
  const int index = c->WindowObject(id);
  RECT r;
  // The layout may pull the scroll position back, so it is brought up to date before ScrollPos is
  // read. An object at 300 in a text scrolled by 250 is at 50 in the window.
  if (index < 0 || !c->Layout().ObjectRect(index, &r)) return false;
  *point = POINT{r.left, r.top - c->ScrollPos()};
  return true;
}

// The size lives with the embedded window, not in the document; the next layout asks for it and
// moves the text around it.
bool TerSetWindowSize(HWND control, int id, int width, int height, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  auto it = c->embedded.find(id);
  if (it == c->embedded.end()) return false;
  it->second.size = SIZE{std::max(width, 1), std::max(height, 1)};
  c->Changed(false);
  if (repaint) c->Relayout();
  return true;
}

bool TerGetSelection(HWND control, int* line1, int* col1, int* line2, int* col2) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // The ends are given in text order, whichever way the selection was made. When nothing is
  // selected both are the caret, and they are filled in although the result is false.
  const TextPos a = c->SelFrom(), b = c->SelTo();
  if (line1) *line1 = a.para;
  if (col1) *col1 = a.col;
  if (line2) *line2 = b.para;
  if (col2) *col2 = b.col;
  return c->HasSelection();
}

// The first place becomes the anchor and the second the caret; Select brings both into the
// document.
bool SelectTerText(HWND control, int line1, int col1, int line2, int col2, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->Select(TextPos{line1, col1}, TextPos{line2, col2}, repaint);
  return true;
}

bool DeselectTerText(HWND control, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->Select(c->caret, c->caret, repaint);
  return true;
}

bool TerSetSelection(HWND control, long start, long end) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->SetSel(int(start), int(end));
  return true;
}

bool TerCommand(HWND control, UINT id) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  c->Command(id);
  return true;
}

std::optional<std::u16string> TerGetPlainTextU(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return std::nullopt;
  return c->doc.GetPlainText();
}

bool SetTerCursorPos(HWND control, long pos, int column, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // With a negative column pos is a character offset, otherwise it is a paragraph index. The clamp
  // keeps a large long from wrapping when it becomes an int.
  const TextPos at =
      column < 0 ? richedit::FromOffset(c->doc, int(std::clamp<long>(pos, -1, INT32_MAX))) : TextPos{int(pos), column};
  c->Select(at, at, repaint);
  return true;
}

std::optional<std::u16string> TerGetTextSelU(HWND control, long* bytes) {
  TerControl* c = TerControl::Find(control);
  if (!c || !c->HasSelection()) return std::nullopt;
  std::u16string text = richedit::PlainText(c->doc, c->SelFrom(), c->SelTo());
  // Counts two bytes for each UTF-16 unit and no terminator: "abc" gives 6.
  if (bytes) *bytes = long(text.size() * 2);
  return text;
}

// A line here is a whole paragraph, not a wrapped row. Call it with null buffers to learn the
// length, then with room for that many units; no terminator is written. An empty line and one out
// of range both give 0.
int TerGetLine(HWND control, int line, char16_t* text, int* ids) {
  TerControl* c = TerControl::Find(control);
  if (!c || line < 0 || size_t(line) >= c->doc.paragraphs.size()) return 0;
  int n = 0;
  for (const Run& r : c->doc.paragraphs[size_t(line)].runs) {
    // Each unit gets the id of its run's format, which TerGetFontInfo and TerGetTextColor accept.
    const int id = ids ? c->FormatId(r.format) : 0;
    for (char16_t ch : r.text) {
      if (text) text[n] = ch;
      if (ids) ids[n] = id;
      ++n;
    }
  }
  return n;
}

bool TerGetFontInfo(HWND control, int id, std::string* face, int* points, UINT* style) {
  TerControl* c = TerControl::Find(control);
  const CharFormat* f = c ? c->FormatOf(id) : nullptr;
  if (!f) return false;
  if (face) {
    const RichFont* font = c->doc.FontOf(*f);
    *face = Utf16ToUtf8(font ? font->face : c->defaultFace);
  }
  // Half a point is lost: 21 half points are reported as 10.
  if (points) *points = f->halfPoints / 2;
  if (style)
    *style =
        (f->bold ? TER_STYLE_BOLD : 0) | (f->italic ? TER_STYLE_ITALIC : 0) | (f->underline ? TER_STYLE_UNDERLINE : 0);
  return true;
}

bool TerGetTextColor(HWND control, int id, COLORREF* text, COLORREF* background) {
  TerControl* c = TerControl::Find(control);
  const CharFormat* f = c ? c->FormatOf(id) : nullptr;
  if (!f) return false;
  if (text) *text = f->color;
  if (background) *background = f->background;
  return true;
}

bool SetTerFont(HWND control, const char* face, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c || !face) return false;
  const int index = c->FontIndex(Utf8ToUtf16(face));
  return Format(control, repaint, [index](CharFormat& f) { f.font = index; });
}

// The sign is dropped, so -12 sets 24 half points, and 0 is refused.
bool SetTerPointSize(HWND control, int points, bool repaint) {
  if (points == 0) return false;
  const int half = std::clamp(std::abs(points), 1, 1638) * 2;
  return Format(control, repaint, [half](CharFormat& f) { f.halfPoints = half; });
}

bool SetTerColor(HWND control, COLORREF color, bool repaint) {
  return Format(control, repaint, [color](CharFormat& f) { f.color = color; });
}

bool SetTerBkColor(HWND control, COLORREF color, bool repaint) {
  return Format(control, repaint, [color](CharFormat& f) { f.background = color; });
}

// Only the styles named in the mask change. Turning bold off leaves italic and underline as they
// are in each run.
bool SetTerCharStyle(HWND control, UINT style, bool on, bool repaint) {
  return Format(control, repaint, [style, on](CharFormat& f) {
    if (style & TER_STYLE_BOLD) f.bold = on;
    if (style & TER_STYLE_ITALIC) f.italic = on;
    if (style & TER_STYLE_UNDERLINE) f.underline = on;
  });
}

// Both buffers, where given, must hold kTerLinkBufferSize bytes; longer texts are cut to fit.
bool TerGetHypertextFullLink(HWND control, int line, int column, char* text, char* code, int) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  const int link = LinkNear(c, PlaceOf(c, line, column));
  if (link < 0) return false;
  c->LinkTexts(link, code, kTerLinkBufferSize, text, kTerLinkBufferSize, nullptr);
  return true;
}

bool TerDeleteHypertext(HWND control, int line, int column, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  const int link = LinkNear(c, PlaceOf(c, line, column));
  if (link < 0) return false;
  // The link's text stays and moves up to the enclosing field. If link 2 lies in field 0, runs of
  // field 2 now belong to 0, and a field nested in 2 gets 0 as its parent. The entry itself stays
  // in doc.fields, so other indexes keep their meaning.
  const int parent = c->doc.fields[size_t(link)].parent;
  for (Paragraph& p : c->doc.paragraphs)
    for (Run& r : p.runs)
      if (r.field == link) {
        r.field = parent;
        r.format.linkStyle = false;
      }
  for (RichField& f : c->doc.fields)
    if (f.parent == link) f.parent = parent;
  c->Changed();
  if (repaint) c->UpdateWindow();
  return true;
}

bool TerDeleteBlock(HWND control, bool repaint) {
  TerControl* c = TerControl::Find(control);
  if (!c || !c->HasSelection()) return false;
  // Taken before the deletion, as the caret goes back to where the selection began.
  const TextPos from = c->SelFrom();
  richedit::DeleteRange(c->doc, from, c->SelTo());
  c->anchor = c->caret = from;
  c->Changed();
  if (repaint) c->UpdateWindow();
  return true;
}

bool TerCopyAllToClipboard(HWND control) {
  TerControl* c = TerControl::Find(control);
  if (!c) return false;
  // Copies without selecting, so the caret stays where it was; any selection is dropped
  // afterwards.
  c->CopyToClipboard(TextPos{}, richedit::End(c->doc));
  c->Select(c->caret, c->caret);
  return true;
}
