/*
 * Runs the window of a rich-text control: loads RTF or plain text, lays it out, paints and scrolls
 * it, and turns mouse and key messages into caret, selection, link and edit actions. Edits end in
 * Changed, which marks the layout stale; Relayout rebuilds it on the next use, settles whether the
 * scroll bar shows and reports embedded windows. An owner window that is a TerListener hears of
 * events before and after they are handled. Such a call may destroy the control, which is why
 * handlers keep the handle in a local and ask Find before they touch members again.
 */
#include "platform/richtext/TerControl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/text/Codec.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"

namespace {

// Scroll codes of WM_VSCROLL.
constexpr UINT kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5, kTop = 6,
               kBottom = 7;
// Pixels moved by a line scroll; a wheel notch moves three times as much, 48.
constexpr int kLineStep = 16;

// One message function serves all controls. As a local static it exists from the first call on,
// whatever the order of start-up.
TerLackOfMemoryMessage& LackOfMemoryMessage() {
  static TerLackOfMemoryMessage message;
  return message;
}

// An entry lives from WM_CREATE until the window or the control goes, so a handle missing here
// means that its control must not be touched.
std::map<HWND, TerControl*>& Registry() {
  static std::map<HWND, TerControl*> controls;
  return controls;
}

// Decides whether plain bytes are read as UTF-8 or as ANSI by matching lead bytes with their
// continuation bytes. Pure ASCII passes, and so does an empty text.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    // The number of continuation bytes the lead byte calls for, or 99 when it cannot start a
    // character. For 0xC3, c >> 5 is 6, so one more byte must follow.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    // Refuses a sequence cut off by the end: a 0xC3 as the last of 5 bytes has i = 4 and n = 1,
    // and 4 + 1 >= 5. An ASCII byte cannot fail here.
    if (n == 99 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

// The link must be a valid index into doc.fields, since its code is read without a check.
void TerControl::LinkTexts(int link, char* code, size_t codeSize, char* text, size_t textSize, TextPos* at) const {
  TextPos from{-1, -1}, to;
  if (!richedit::FieldRange(doc, link, &from, &to)) to = from;
  if (code) CopyCut(code, codeSize, "\"" + Utf16ToUtf8(doc.fields[size_t(link)].LinkCode()) + "\"");
  if (text) CopyCut(text, textSize, from.para < 0 ? std::string() : Utf16ToUtf8(richedit::PlainText(doc, from, to)));
  if (at) *at = from;
}

void TerControl::CopyCut(char* out, size_t size, const std::string& text) {
  // The size must be at least 1: size - 1 is unsigned, and the terminator needs a byte. The loop
  // below steps back out of a split character: "aé" has three bytes, so with size 3 n starts at 2,
  // inside the é, and falls to 1.
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

TerControl::TerControl(const TerCreateParams& p, const DWORD defaultFlags[8]) : params(p) {
  std::copy(defaultFlags, defaultFlags + 8, flags);
  // The buffer belongs to the caller, and CreateTerWindow reads it from the caller's own record,
  // so the copy kept here holds no pointer that could dangle.
  params.buffer = nullptr;
  params.bufferLength = 0;
  defaultFace = Utf8ToUtf16(p.fontFace.empty() ? std::string("Arial") : p.fontFace);
  // Sizes are kept in half points and the sign is dropped: -12 becomes 24. A size of 0 is raised
  // to 1 point, stored as 2.
  defaultFormat.halfPoints = std::clamp(std::abs(p.pointSize), 1, 1638) * 2;
  // Black is stored as the automatic colour, so such text is drawn in params.textColor and follows
  // it when that changes.
  defaultFormat.color = p.textColor == RGB(0, 0, 0) ? kNoColor : p.textColor;
  doc = RichDocument::FromPlainText(u"", RichFont{defaultFace}, defaultFormat);
  insertFormat = defaultFormat;
}

TerControl::~TerControl() {
  // Must come first: DestroyWindow leads to PostNcDestroy, which would otherwise delete the object
  // a second time.
  deleting_ = true;
  if (hwnd_) Registry().erase(hwnd_);
  DestroyWindow();
}

TerControl* TerControl::Find(HWND control) {
  if (!control) return nullptr;
  auto it = Registry().find(control);
  return it == Registry().end() ? nullptr : it->second;
}

// A control whose window is destroyed deletes itself here, unless its destructor is already
// running. Controls must therefore be made with new, and nobody may use the pointer afterwards.
void TerControl::PostNcDestroy() {
  Registry().erase(hwnd_);
  if (!deleting_) delete this;
}

void TerControl::SetSel(int start, int end) {
  if (start == 0 && end == -1) Select(TextPos{}, richedit::End(doc));
  else if (start < 0) Select(caret, caret);
  else Select(richedit::FromOffset(doc, start), richedit::FromOffset(doc, end));
}

ui::Window* TerControl::Owner() const {
  return GetParent() ? GetParent() : ui::Window::FromHandle(params.parent);
}

// The cast gives null when there is no owner or it does not listen. It is looked up anew for each
// event, so no listener pointer is kept that could go stale.
TerListener* TerControl::Listener() const { return dynamic_cast<TerListener*>(Owner()); }

// True when the listener took the event over. Mouse and WM_SETCURSOR stop on it; paint, command,
// size, character, scroll and focus events go on whatever it answers.
bool TerControl::Before(const TerEventInfo& e) {
  TerListener* l = Listener();
  return l && l->OnTerBefore(e);
}

void TerControl::After(const TerEventInfo& e) {
  if (TerListener* l = Listener()) l->OnTerAfter(e);
}

// Format id 0 tells the listener that there is no run at the caret; real ids start at 1.
void TerControl::NotifyCaret() {
  const Run* run = richedit::RunAt(doc, caret);
  if (TerListener* l = Listener()) l->OnTerCaret(hwnd_, run ? FormatId(run->format) : 0);
}

// A face not yet in the document's font table is added at the end, so the indexes that runs
// already hold stay right.
int TerControl::FontIndex(const std::u16string& face) {
  for (size_t i = 0; i < doc.fonts.size(); ++i)
    if (doc.fonts[i].face == face) return int(i);
  RichFont f;
  f.face = face;
  doc.fonts.push_back(f);
  return int(doc.fonts.size() - 1);
}

// An id is a place in formats_ counted from 1, and the list only grows, so an id stays valid as
// long as the control. The first format seen gets 1, the next different one 2, and an equal one
// its old id.
int TerControl::FormatId(const CharFormat& f) {
  auto it = std::find(formats_.begin(), formats_.end(), f);
  if (it != formats_.end()) return int(it - formats_.begin()) + 1;
  formats_.push_back(f);
  return int(formats_.size());
}

// The pointer reaches into formats_ and must not be kept across a call of FormatId, which may grow
// the list and move it.
const CharFormat* TerControl::FormatOf(int id) const {
  return id >= 1 && size_t(id) <= formats_.size() ? &formats_[size_t(id) - 1] : nullptr;
}

int TerControl::WindowObject(int id) const {
  for (size_t i = 0; i < doc.objects.size(); ++i)
    if (doc.objects[i].kind == ObjectKind::Window && doc.objects[i].id == id) return int(i);
  return -1;
}

// Replaces the whole document. Bytes that are not RTF take the default font and format, and those
// that are not valid UTF-8 are read as ANSI. The modified mark is left as it was.
bool TerControl::Load(std::string_view bytes) {
  bool read = true;
  try {
    if (RtfReader::IsRtf(bytes)) {
      doc = RtfReader::Read(bytes);
    } else {
      std::u16string text = ValidUtf8(bytes) ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
      doc = RichDocument::FromPlainText(text, RichFont{defaultFace}, CharFormat{defaultFormat});
    }
  } catch (const std::bad_alloc&) {
    DropForLackOfMemory();
    read = false;
  }
  // Old positions mean nothing in the new text, so selection and scrolling start at the top.
  // Clearing lastPos below makes the next layout report the positions of embedded windows again.
  anchor = caret = TextPos{};
  insertFormat = doc.FirstCharFormat();
  for (auto& [id, e] : embedded) e.lastPos.reset();
  scrollY_ = 0;
  Changed(false);
  return read;
}

// Memory ran out while the text was read or laid out: the control shows no
// text, and the learner is told.
void TerControl::DropForLackOfMemory() {
  // The document goes first, which releases its memory before the message is worded and shown. The
  // new generation number marks the text as another one for the layout.
  doc = RichDocument();
  ++generation_;
  const TerLackOfMemoryMessage& message = LackOfMemoryMessage();
  const auto [text, caption] =
      message ? message() : std::pair{WString(u"There is not enough memory to show this text."), WString()};
  host::MessageBox(nullptr, text, caption, MB_OK);
}

void TerSetLackOfMemoryMessage(TerLackOfMemoryMessage message) { LackOfMemoryMessage() = std::move(message); }

void TerControl::Changed(bool notify) {
  // The listener hears of the first change only, until modified is cleared again. The mark is set
  // before the call, so a change made from inside it does not notify twice.
  if (notify && !params.readOnly && !modified) {
    modified = true;
    if (TerListener* l = Listener()) l->OnTerModified(hwnd_);
  }
  // The text may have shrunk, so both ends of the selection are brought back into it before they
  // are used.
  anchor = richedit::Clamp(doc, anchor);
  caret = richedit::Clamp(doc, caret);
  // Nothing is laid out yet, so several changes in a row cost a single build.
  stale_ = true;
  ++generation_;
  if (IsWindow()) Invalidate(false);
}

// Depends on barShown_, so it must be asked again after the bar comes or goes. A window narrower
// than the bar still gives 1.
int TerControl::TextWidth() const {
  RECT rc;
  GetClientRect(&rc);
  return std::max(int(rc.Width()) - (barShown_ ? kBarWidth : 0), 1);
}

void TerControl::Relayout() {
  if (!stale_) return;
  // Cleared before the work: a listener called from ReportWindows can ask for the layout without
  // starting it again, and one that changes the text leaves it stale for the next call.
  stale_ = false;
  ++builds_;
  RECT rc;
  GetClientRect(&rc);
  RichLayout::Options o;
  o.zoom = zoom;
  o.textColor = params.textColor;
  // Frames are stored at 100 percent and scaled here: at zoom 150 a left edge of 10 becomes 15.
  // Frames not placed are left out.
  for (const auto& [id, f] : frames)
    if (f.placed)
      o.frames.push_back(RECT{f.rect.left * zoom / 100, f.rect.top * zoom / 100, f.rect.right * zoom / 100,
                              f.rect.bottom * zoom / 100});
  // Gives the layout the room of a window placeholder. False means that no size is known, because
  // the object is of another kind or no window was inserted under its id.
  o.objectSize = [this](int index, SIZE* size) {
    const EmbeddedObject& obj = doc.objects[size_t(index)];
    if (obj.kind != ObjectKind::Window) return false;
    auto it = embedded.find(obj.id);
    if (it == embedded.end()) return false;
    *size = it->second.size;
    return true;
  };
  o.width = TextWidth();
  o.generation = generation_;
  // Without the bar, the text is laid out only as far as it takes to know
  // that it needs one; then it is laid out whole beside it.
  if (params.scrollBars && !barShown_) o.stopBelow = std::max(int(rc.Height()), 1);
  try {
    layout_.Build(doc, o);
    // A setting of 2 or more keeps the bar up, any other non-zero value shows it when the text is
    // taller than the window, and 0 hides it.
    const bool need = params.scrollBars >= 2 || (params.scrollBars && layout_.Height() > rc.Height());
    if (need != barShown_) {
      barShown_ = need;
      // The bar changes the width, so the lines break anew. The need is not judged a second time,
      // so the two widths cannot send the bar back and forth.
      o.width = TextWidth();
      o.stopBelow = 0;
      layout_.Build(doc, o);
    }
  } catch (const std::bad_alloc&) {
    DropForLackOfMemory();
    anchor = caret = TextPos{};
    // DropForLackOfMemory raised generation_, so the options need the new number before the empty
    // document is laid out.
    o.generation = generation_;
    o.stopBelow = 0;
    layout_.Build(doc, o);
  }
  // The new text may end above the old scroll position. A text of 500 in a window of 200 allows at
  // most 300; one that fits goes back to 0.
  scrollY_ = std::clamp(scrollY_, 0, std::max(layout_.Height() - int(rc.Height()), 0));
  ReportWindows();
}

const RichLayout& TerControl::Layout() {
  Relayout();
  return layout_;
}

void TerControl::ReportWindows() {
  RECT rc;
  GetClientRect(&rc);
  struct Note {
    bool moved;
    int id;
    POINT at;
    int state;
  };
  // Changes are gathered first and told afterwards, because a listener may insert windows or
  // destroy the control, which would pull the map from under the loop.
  std::vector<Note> notes;
  for (auto& [id, e] : embedded) {
    const int index = WindowObject(id);
    RECT r;
    // A window whose placeholder is gone or has no place in the layout is passed over and keeps
    // its last position and state.
    if (index < 0 || !layout_.ObjectRect(index, &r)) continue;
    POINT p{r.left, r.top - scrollY_};
    if (!e.lastPos || e.lastPos->x != p.x || e.lastPos->y != p.y) {
      e.lastPos = p;
      notes.push_back({true, id, p, 0});
    }
    // One visible pixel row is enough: a window 20 high counts as shown at y = -19 and as hidden
    // at -20.
    const int state = (p.y + r.bottom - r.top > 0 && p.y < rc.bottom) ? TER_WINDOW_SHOWN : TER_WINDOW_HIDDEN;
    if (state != e.lastState) {
      e.lastState = state;
      notes.push_back({false, id, {}, state});
    }
  }
  const HWND self = hwnd_;
  for (const Note& n : notes) {
    // Find works on the saved handle alone, so it is asked before Listener() touches the object.
    // Once the control is gone, the remaining notes are dropped.
    TerListener* l = Find(self) ? Listener() : nullptr;
    if (!l) break;
    if (n.moved) l->OnTerWindowMoved(n.id, n.at);
    else l->OnTerWindowShown(n.id, n.state);
  }
}

void TerControl::ScrollTo(int y) {
  RECT rc;
  GetClientRect(&rc);
  // The limit comes from the text height, so a stale layout is rebuilt first. Callers may pass
  // values beyond either end.
  Relayout();
  y = std::clamp(y, 0, std::max(layout_.Height() - int(rc.Height()), 0));
  if (y == scrollY_) return;
  scrollY_ = y;
  ReportWindows();
  Invalidate(false);
}

void TerControl::Select(TextPos a, TextPos c, bool repaint) {
  anchor = richedit::Clamp(doc, a);
  caret = richedit::Clamp(doc, c);
  // Text typed next takes the format found at the start of the selection; with no run there, the
  // earlier insert format stays.
  if (const Run* r = richedit::RunAt(doc, SelFrom())) insertFormat = r->format;
  if (repaint && IsWindow()) Invalidate(false);
}

void TerControl::CopyToClipboard(TextPos from, TextPos to) {
  host::IHost* h = host::Current();
  // An empty range leaves the clipboard as it was.
  if (!h || !(from < to)) return;
  RichDocument part = richedit::Slice(doc, from, to);
  h->SetClipboard({{"Rich Text Format", RtfWriter::Write(part)}, {"text", Utf16ToUtf8(part.GetPlainText())}});
}

void TerControl::RenderText(DC& dc, int x, int y) {
  Relayout();
  RECT rc;
  GetClientRect(&rc);
  // The clip is in text coordinates, while x and y belong to dc. Scrolled by 100 in a window 200
  // high, rows 100 to 300 are drawn and row 100 lands on y.
  RECT clip{0, scrollY_, TextWidth(), scrollY_ + rc.Height()};
  RichLayout::Selection sel{SelFrom(), SelTo()};
  layout_.Draw(dc, x, y - scrollY_, clip, HasSelection() ? &sel : nullptr);
}

uint64_t TerControl::RenderStamp() {
  Relayout();
  RECT rc;
  GetClientRect(&rc);
  // Without a selection both ends are zeroed, so moving the bare caret does not raise the stamp.
  // After the first layout builds_ is at least 1, which differs from the empty key, so the first
  // call raises it too.
  RenderKey key{builds_,
                scrollY_,
                TextWidth(),
                int(rc.Height()),
                HasSelection() ? SelFrom() : TextPos{},
                HasSelection() ? SelTo() : TextPos{}};
  if (!(key == renderKey_)) {
    renderKey_ = key;
    ++renderStamp_;
  }
  return renderStamp_;
}

bool TerControl::OnBar(POINT p) const {
  RECT rc;
  GetClientRect(&rc);
  return barShown_ && p.x >= rc.right - kBarWidth;
}

RECT TerControl::Thumb() const {
  RECT rc;
  GetClientRect(&rc);
  const int h = rc.Height(), total = std::max(layout_.Height(), 1);
  // The thumb is to the window as the window is to the text, but at least 16 high. For h = 200 and
  // a text of 800 it is 200 * 200 / 800 = 50.
  const int len = std::clamp(h * h / total, 16, std::max(h, 16));
  // Scrolled by 300 of the possible 600, that thumb starts at 150 * 300 / 600 = 75. The product is
  // 64-bit, so tall texts do not overflow it.
  const int top = int(int64_t(h - len) * scrollY_ / std::max(total - h, 1));
  return RECT{rc.right - kBarWidth + 2, top, rc.right - 2, top + len};
}

bool TerControl::Scrolls() {
  Relayout();
  RECT rc;
  GetClientRect(&rc);
  return barShown_ && layout_.Height() > rc.Height();
}

void TerControl::DrawAll(DC& dc) {
  Relayout();
  RECT rc;
  GetClientRect(&rc);
  // With the flag and a DC set, the picture behind the control is copied in as its background;
  // otherwise a plain colour is used, white when none was given.
  if ((flags[7] & TER_FLAG7_BACKGROUND_DC) && params.backgroundDC)
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), params.backgroundDC, params.backgroundX, params.backgroundY, SRCCOPY);
  else dc.FillSolidRect(rc, params.backgroundColor == kNoColor ? RGB(255, 255, 255) : params.backgroundColor);
  RenderArea(dc);
}

void TerControl::RenderArea(DC& dc) {
  Relayout();
  RECT rc;
  GetClientRect(&rc);
  RenderText(dc, 0, 0);
  if (barShown_) {
    dc.FillSolidRect(RECT{rc.right - kBarWidth, 0, rc.right, rc.bottom}, RGB(240, 240, 240));
    // A bar kept for text that fits has no thumb.
    if (Scrolls()) dc.FillSolidRect(Thumb(), RGB(192, 192, 192));
  }
}

void TerControl::Paint() {
  const HWND self = hwnd_;
  Before({TER_EVENT_PAINT});
  if (!Find(self)) return;
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (!dc) return;
  DrawAll(*dc);
  EndPaint(&ps);
  After({TER_EVENT_PAINT});
  if (!Find(self)) return;
  // Sent after painting and only when the height differs from the last one told. lastHeight_
  // begins at -1, so the first paint reports it.
  if (layout_.Height() != lastHeight_) {
    lastHeight_ = layout_.Height();
    if (TerListener* l = Listener()) l->OnTerHeight(lastHeight_);
  }
}

TextPos TerControl::PosAt(POINT client, bool* onText, TextPos* under) {
  Relayout();
  // Adds in 64 bits and then clamps, so a point far outside the window cannot overflow.
  return layout_.HitTest(POINT{client.x, int(std::clamp<int64_t>(int64_t(client.y) + scrollY_, INT32_MIN, INT32_MAX))},
                         onText, under);
}

int TerControl::LinkAtPoint(POINT client, TextPos* pos) {
  // Over the bar the answer is -1 and *pos is left untouched.
  if (OnBar(client)) return -1;
  bool onText = false;
  TextPos under;
  *pos = PosAt(client, &onText, &under);
  // The link is the one of the character under the point, not of the
  // place nearest to it.
  return onText ? richedit::LinkAt(doc, under) : -1;
}

void TerControl::Command(UINT id) {
  const HWND self = hwnd_;
  Before({TER_EVENT_COMMAND, id});
  if (!Find(self)) return;
  const bool shift = ui::GetKeyState(VK_SHIFT) < 0;
  bool moved = true;
  switch (id) {
    case TER_CMD_UP:
    case TER_CMD_DOWN:
      caret = Layout().LineUpDown(caret, id == TER_CMD_UP ? -1 : 1);
      break;
    case TER_CMD_LEFT:
      // Without Shift an arrow key drops the selection and stops at its edge instead of moving one
      // step further.
      if (!shift && HasSelection()) caret = SelFrom();
      else if (caret.col > 0) --caret.col;
      else if (caret.para > 0)
        caret = TextPos{caret.para - 1, richedit::ParaLength(doc.paragraphs[size_t(caret.para) - 1])};
      break;
    case TER_CMD_RIGHT:
      if (!shift && HasSelection()) caret = SelTo();
      else if (!doc.paragraphs.empty() && caret.col < richedit::ParaLength(doc.paragraphs[size_t(caret.para)]))
        ++caret.col;
      else if (size_t(caret.para) + 1 < doc.paragraphs.size()) caret = TextPos{caret.para + 1, 0};
      break;
    case TER_CMD_DELETE:
      if (!params.readOnly) {
        TextPos to = HasSelection() ? SelTo() : richedit::FromOffset(doc, richedit::ToOffset(doc, caret) + 1);
        TextPos from = HasSelection() ? SelFrom() : caret;
        richedit::DeleteRange(doc, from, to);
        anchor = caret = from;
        Changed();
      }
      moved = false;
      break;
    case TER_CMD_COPY:
    case TER_CMD_CUT:
      CopyToClipboard(SelFrom(), SelTo());
      // Cut in a read-only control still copies. SelFrom() can be read after the deletion, because
      // DeleteRange changes the document and not anchor and caret.
      if (id == TER_CMD_CUT && !params.readOnly && HasSelection()) {
        richedit::DeleteRange(doc, SelFrom(), SelTo());
        anchor = caret = SelFrom();
        Changed();
      }
      moved = false;
      break;
    default:
      moved = false;
      break;
  }
  if (moved) {
    caret = richedit::Clamp(doc, caret);
    // With Shift held the anchor stays, so the selection grows or shrinks with the caret.
    if (!shift) anchor = caret;
    RECT r, rc;
    GetClientRect(&rc);
    if (Layout().CharRect(caret, &r)) {
      // Scrolls just far enough: a character whose bottom is at 230, in a window 200 high scrolled
      // to 0, takes it to 30.
      if (r.top < scrollY_) ScrollTo(r.top);
      else if (r.bottom > scrollY_ + rc.Height()) ScrollTo(r.bottom - rc.Height());
    }
    Invalidate(false);
    NotifyCaret();
    if (!Find(self)) return;
  }
  After({TER_EVENT_COMMAND, id});
}

bool TerControl::Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The parent gets the point in its own coordinates. True is returned even without a parent, so a
  // pass-through control does not act on the mouse itself.
  if (params.passThru) {
    if (ui::Window* parent = GetParent()) {
      POINT q = p;
      MapWindowPoints(parent, &q, 1);
      parent->SendMessage(message, wParam, MakePointLParam(q.x, q.y));
    }
    return true;
  }
  TerEvent type{};
  switch (message) {
    case WM_LBUTTONDOWN:
      type = TER_EVENT_LBUTTONDOWN;
      break;
    case WM_RBUTTONDOWN:
      type = TER_EVENT_RBUTTONDOWN;
      break;
    case WM_LBUTTONUP:
      type = TER_EVENT_LBUTTONUP;
      break;
    case WM_RBUTTONUP:
      type = TER_EVENT_RBUTTONUP;
      break;
    case WM_LBUTTONDBLCLK:
      type = TER_EVENT_LBUTTONDBLCLK;
      break;
    case WM_RBUTTONDBLCLK:
      type = TER_EVENT_RBUTTONDBLCLK;
      break;
    case WM_MOUSEMOVE:
      type = TER_EVENT_MOUSEMOVE;
      break;
    default:
      return false;
  }
  const HWND self = hwnd_;
  // A non-zero answer: the parent handled the mouse event itself.
  const TerEventInfo event{type, 0, p};
  const bool handled = Before(event);
  if (!Find(self) || handled) return true;
  RECT rc;
  GetClientRect(&rc);
  if (message == WM_LBUTTONDOWN) {
    // Beside the thumb a click moves by one window height. On it, the distance from its top is
    // kept, so the thumb does not jump to the pointer.
    if (OnBar(p)) {
      const RECT thumb = Thumb();
      if (p.y < thumb.top) ScrollTo(scrollY_ - rc.Height());
      else if (p.y >= thumb.bottom) ScrollTo(scrollY_ + rc.Height());
      else {
        dragBar_ = p.y - thumb.top;
        SetCapture();
      }
    } else {
      TextPos pos;
      const int link = LinkAtPoint(p, &pos);
      // A link click notifies the listener and starts no selection. The record tells where the
      // link's text begins, not where the click fell.
      if (link >= 0) {
        TerLinkNotifyRecord record;
        record.control = hwnd_;
        TextPos from;
        LinkTexts(link, record.code, sizeof(record.code), record.text, sizeof(record.text), &from);
        record.line = from.para;
        record.column = from.col;
        anchor = caret = pos;
        if (TerListener* l = Listener()) l->OnTerLink(record);
        if (!Find(self)) return true;
      } else {
        if (flags[7] & TER_FLAG7_CLICK_TO_PARENT)
          if (ui::Window* owner = Owner()) owner->SendMessage(WM_LBUTTONDOWN, wParam, lParam);
        if (!Find(self)) return true;
        // Shift keeps the old anchor, so the click extends the selection.
        if (!(wParam & MK_SHIFT)) anchor = pos;
        caret = pos;
        selecting_ = true;
        SetCapture();
        Invalidate(false);
      }
      NotifyCaret();
      if (!Find(self)) return true;
    }
  } else if (message == WM_MOUSEMOVE) {
    if (dragBar_ >= 0) {
      const int h = rc.Height(), total = std::max(layout_.Height(), 1);
      const int len = Thumb().bottom - Thumb().top;
      // The reverse of Thumb: with h = 200, total = 800 and len = 50, a pointer at 85 that grabbed
      // the thumb 10 below its top gives 75 * 600 / 150 = 300.
      ScrollTo(int((int64_t(p.y) - dragBar_) * std::max(total - h, 1) / std::max(h - len, 1)));
    } else if (selecting_) {
      caret = PosAt(p);
      Invalidate(false);
    }
  } else if (message == WM_LBUTTONUP) {
    selecting_ = false;
    dragBar_ = -1;
    if (ui::GetCapture() == this) ui::ReleaseCapture();
  } else if (message == WM_LBUTTONDBLCLK && !OnBar(p)) {
    TextPos pos = PosAt(p);
    const Run* run = richedit::RunAt(doc, pos);
    if (run && !doc.paragraphs.empty()) {
      // The word under the point.
      std::u16string text;
      // A word may run across a change of format, so the runs of the paragraph are joined first.
      for (const Run& r : doc.paragraphs[size_t(pos.para)].runs) text += r.text;
      // Any character above a space belongs to the word, punctuation too. In "ab cd" a
      // double-click at column 4 walks left to 3 and right to 5, selecting "cd".
      auto isWord = [&](int i) { return i >= 0 && size_t(i) < text.size() && text[size_t(i)] > u' '; };
      int a = pos.col, b = pos.col;
      while (isWord(a - 1)) --a;
      while (isWord(b)) ++b;
      Select(TextPos{pos.para, a}, TextPos{pos.para, b});
    }
  }
  After(event);
  return true;
}

LRESULT TerControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // From here on Find knows the control, which the kit functions and the checks after events
      // rely on.
      hwnd_ = GetSafeHwnd();
      Registry()[hwnd_] = this;
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reported as done, since DrawAll fills the background itself.
      return 1;
    case WM_PRINTCLIENT:
      // Here wParam is a pointer to a DC object, not a device context handle.
      if (wParam) DrawAll(*reinterpret_cast<DC*>(wParam));
      return 0;
    case WM_SIZE: {
      LRESULT r = ui::Window::WindowProc(message, wParam, lParam);
      const HWND self = hwnd_;
      const TerEventInfo event{TER_EVENT_SIZE, 0, {}, SIZE{LOWORD(uint32_t(lParam)), HIWORD(uint32_t(lParam))}};
      Before(event);
      if (!Find(self)) return r;
      stale_ = true;
      Invalidate(false);
      After(event);
      return r;
    }
    case WM_SETCURSOR: {
      if (params.passThru) {
        if (ui::Window* parent = GetParent()) return parent->SendMessage(message, wParam, lParam);
        return 0;
      }
      const HWND self = hwnd_;
      if (Before({TER_EVENT_SETCURSOR}) || !Find(self)) return TRUE;
      POINT p{};
      ui::GetCursorPos(&p);
      ScreenToClient(&p);
      TextPos pos;
      int id = params.readOnly ? IDC_ARROW : IDC_IBEAM;
      if (OnBar(p)) id = IDC_ARROW;
      else if ((flags[7] & TER_FLAG7_HAND_CURSOR) || LinkAtPoint(p, &pos) >= 0) id = IDC_HAND;
      ui::SetCursor(ui::Cursor::Standard(id));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      if (Mouse(message, wParam, lParam)) return 0;
      break;
    case WM_MOUSEWHEEL: {
      // Three lines a notch; text that cannot scroll leaves the wheel to
      // the windows around it.
      if (!Scrolls()) break;
      // A full notch is 120, so 240 gives 2 and scrolls up by 96 pixels.
      const int notches = int16_t(HIWORD(uint32_t(wParam))) / 120;
      ScrollTo(scrollY_ - notches * 3 * kLineStep);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool ctrl = ui::GetKeyState(VK_CONTROL) < 0;
      RECT rc;
      GetClientRect(&rc);
      switch (wParam) {
        case VK_UP:
          Command(TER_CMD_UP);
          return 0;
        case VK_DOWN:
          Command(TER_CMD_DOWN);
          return 0;
        case VK_LEFT:
          Command(TER_CMD_LEFT);
          return 0;
        case VK_RIGHT:
          Command(TER_CMD_RIGHT);
          return 0;
        case VK_DELETE:
          Command(TER_CMD_DELETE);
          return 0;
        case VK_PRIOR:
          SendMessage(WM_VSCROLL, kPageUp, 0);
          return 0;
        case VK_NEXT:
          SendMessage(WM_VSCROLL, kPageDown, 0);
          return 0;
        case VK_INSERT:
          if (ctrl) Command(TER_CMD_COPY);
          return 0;
        default:
          if (ctrl && (wParam == 'C' || wParam == 'X')) Command(wParam == 'C' ? TER_CMD_COPY : TER_CMD_CUT);
          else if (ctrl && wParam == 'A') Select(TextPos{}, richedit::End(doc));
          return 0;
      }
    }
    case WM_CHAR: {
      const HWND self = hwnd_;
      Before({TER_EVENT_CHAR, UINT(wParam)});
      if (!Find(self)) return 0;
    }
      // Control characters, backspace and Enter among them, are not inserted, but After still
      // reports them.
      if (!params.readOnly && wParam >= 0x20 && wParam != 0x7F) {
        const char16_t c[2] = {char16_t(wParam), 0};
        TerReplaceSelU(hwnd_, c);
      }
      After({TER_EVENT_CHAR, UINT(wParam)});
      return 0;
    case WM_VSCROLL: {
      const HWND self = hwnd_;
      Before({TER_EVENT_VSCROLL, LOWORD(uint32_t(wParam))});
      if (!Find(self)) return 0;
      RECT rc;
      GetClientRect(&rc);
      switch (LOWORD(uint32_t(wParam))) {
        case kLineUp:
          ScrollTo(scrollY_ - kLineStep);
          break;
        case kLineDown:
          ScrollTo(scrollY_ + kLineStep);
          break;
        case kPageUp:
          ScrollTo(scrollY_ - rc.Height());
          break;
        case kPageDown:
          ScrollTo(scrollY_ + rc.Height());
          break;
        case kThumbPosition:
        case kThumbTrack:
          ScrollTo(int(HIWORD(uint32_t(wParam))));
          break;
        case kTop:
          ScrollTo(0);
          break;
        case kBottom:
          // ScrollTo cuts this down to the lowest possible position.
          ScrollTo(INT32_MAX / 2);
          break;
      }
      After({TER_EVENT_VSCROLL, LOWORD(uint32_t(wParam))});
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const TerEventInfo event{message == WM_SETFOCUS ? TER_EVENT_SETFOCUS : TER_EVENT_KILLFOCUS};
      const HWND self = hwnd_;
      Before(event);
      if (Find(self)) After(event);
      return 0;
    }
    case WM_COMMAND:
      Command(LOWORD(uint32_t(wParam)));
      return 0;
    case EM_SETSEL:
      SetSel(int(int32_t(wParam)), int(int32_t(lParam)));
      return 0;
    case WM_GETTEXT: {
      // Always terminated inside the buffer.
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      const size_t size = size_t(wParam);
      if (!buffer || size == 0) return 0;
      const std::u16string text = doc.GetPlainText();
      // The size counts the terminator, the answer does not: with room for 5, "Hello" is stored as
      // "Hell" and 4 is returned.
      const size_t n = std::min(text.size(), size - 1);
      std::copy(text.begin(), text.begin() + ptrdiff_t(n), buffer);
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(doc.GetPlainText().size());
    default:
      break;
  }
  return ui::Window::WindowProc(message, wParam, lParam);
}
