/*
 * Implements a single-line or multi-line text box over one UTF-16 string. The selection lies
 * between the offsets anchor_ and caret_, in either order, and typing, pasting and deleting go
 * through Insert or DeleteRange. Those end in Changed, which marks the layout stale, scrolls to
 * the caret, repaints and notifies the parent. Layout rebuilds lines_ on demand as offset ranges
 * into the text, and caret placement, hit testing and Draw all measure from those ranges. Code
 * that reads lines_ must call Layout, directly or through LineOf, after a change.
 */
#include "platform/ui/Edit.h"

#include <algorithm>

#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

// Pixels kept free at the left, right and top of the client area.
constexpr int kMargin = 1;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Line breaks in inserted text: a single-line edit keeps the first line;
// a multi-line edit writes every break as "\r\n".
std::u16string NormalizeBreaks(std::u16string_view s, bool multi) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\r' || c == u'\n') {
      if (!multi) break;
      out += u"\r\n";
      // Skips the second half of a pair so it counts as one break: "a\nb\r\nc" becomes
      // "a\r\nb\r\nc".
      if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// ---- Messages ----

LRESULT Edit::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      if (GetStyle() & ES_PASSWORD) passwordChar_ = u'*';
      // The initial text is stored directly, so creation sends no change notification.
      if (cs && cs->name) text_ = NormalizeBreaks(cs->name, Multi());
      layoutDirty_ = true;
      return Control::WindowProc(msg, wp, lp);
    }
    case WM_SETTEXT: {
      const char16_t* s = reinterpret_cast<const char16_t*>(lp);
      text_ = s ? (Multi() ? NormalizeBreaks(s, true) : std::u16string(s)) : std::u16string();
      // The old offsets may lie beyond the new text, so they are reset before Changed uses the
      // caret.
      anchor_ = caret_ = 0;
      scrollX_ = 0;
      firstLine_ = 0;
      modified_ = false;
      layoutDirty_ = true;
      // Only a single-line edit notifies its parent when the text is set by message.
      Changed(!Multi());
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wp == 0 || !lp) return 0;
      char16_t* out = reinterpret_cast<char16_t*>(lp);
      // The buffer size in wp includes the terminator: with wp = 4, "hello" is copied as "hel"
      // plus a zero, and the answer is 3.
      size_t n = std::min(text_.size(), size_t(wp) - 1);
      std::copy_n(text_.data(), n, out);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(text_.size());
    case WM_SETFONT: {
      // The base class handles the font first, so that the new layout is measured afterwards.
      LRESULT r = Control::WindowProc(msg, wp, lp);
      layoutDirty_ = true;
      EnsureCaretVisible();
      return r;
    }
    case WM_GETDLGCODE: {
      // Tab is not claimed, so in a dialog it moves to the next control.
      UINT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      // Only the Enter key press itself is claimed; without ES_WANTRETURN, Enter goes to the
      // dialog's default button.
      if (Multi() && (GetStyle() & ES_WANTRETURN) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case EM_GETSEL: {
      int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(lo);
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(hi);
      // The packed answer holds 16 bits per end, so larger offsets are capped at 65535. The two
      // pointers receive the full values.
      return LRESULT(MAKELONG(WORD(std::min(lo, 0xFFFF)), WORD(std::min(hi, 0xFFFF))));
    }
    case EM_SETSEL: {
      int len = int(text_.size());
      int start = int(wp), end = int(lp);
      if (start < 0) {
        // Removes the selection, keeping the caret.
        SetSelection(caret_, caret_);
        return 0;
      }
      // The pair 0, -1 selects everything: on a text of 5 units the end becomes 5. A start after
      // the end is kept, which puts the caret before the anchor.
      if (end < 0 || end > len) end = len;
      start = std::min(start, len);
      SetSelection(start, end);
      return 0;
    }
    case EM_REPLACESEL: {
      const char16_t* s = reinterpret_cast<const char16_t*>(lp);
      // Passed as a program edit, so it also works on a read-only control.
      Insert(s ? std::u16string(s) : std::u16string(), false);
      return 0;
    }
    case EM_LIMITTEXT: {
      int n = int(wp);
      // Zero or less means the largest limit. Text already longer than the limit is not shortened.
      limit_ = n <= 0 ? kMaxLimit : n;
      return 0;
    }
    case EM_GETLIMITTEXT:
      return limit_;
    case EM_SETPASSWORDCHAR:
      passwordChar_ = char16_t(wp);
      // The first argument of ModifyStyle is removed and the second added, so a zero character
      // turns password mode off.
      ModifyStyle(wp ? 0 : ES_PASSWORD, wp ? ES_PASSWORD : 0);
      layoutDirty_ = true;
      Invalidate();
      return 0;
    case EM_GETPASSWORDCHAR:
      return passwordChar_;
    case EM_SETREADONLY:
      ModifyStyle(wp ? 0 : ES_READONLY, wp ? ES_READONLY : 0);
      Invalidate();
      return TRUE;
    case EM_GETMODIFY:
      return modified_;
    case EM_SETMODIFY:
      modified_ = wp != 0;
      return 0;
    case EM_GETLINECOUNT:
      return GetLineCount();
    case EM_LINEINDEX: {
      Layout();
      // A negative index means the caret's line; one past the last line answers -1.
      int line = int(wp) < 0 ? LineOf(caret_) : int(wp);
      return line < int(lines_.size()) ? lines_[size_t(line)].start : -1;
    }
    case EM_LINEFROMCHAR: {
      Layout();
      return LineOf(int(wp) < 0 ? caret_ : std::min(int(wp), int(text_.size())));
    }
    case EM_LINELENGTH: {
      Layout();
      // The argument is a character position, not a line number, and the length leaves out the
      // line break.
      int pos = int(wp) < 0 ? caret_ : std::min(int(wp), int(text_.size()));
      const Line& l = lines_[size_t(LineOf(pos))];
      return l.end - l.start;
    }
    case EM_GETFIRSTVISIBLELINE:
      return Multi() ? firstLine_ : 0;
    case EM_SCROLLCARET:
      EnsureCaretVisible();
      Invalidate();
      return TRUE;
    case EM_GETRECT: {
      if (lp) *reinterpret_cast<RECT*>(lp) = GetFormatRect();
      return 0;
    }
    case WM_COPY:
      // Masked text must not reach the clipboard. CopyToClipboard does not check this itself, so
      // WM_COPY and WM_CUT do.
      if (!Password()) CopyToClipboard();
      return 0;
    case WM_CUT:
      if (!Password() && !ReadOnly() && anchor_ != caret_) {
        CopyToClipboard();
        DeleteRange(std::min(anchor_, caret_), std::max(anchor_, caret_), true);
      }
      return 0;
    case WM_CLEAR:
      if (!ReadOnly() && anchor_ != caret_) DeleteRange(std::min(anchor_, caret_), std::max(anchor_, caret_), true);
      return 0;
    case WM_PASTE: {
      if (ReadOnly()) return 0;
      std::string utf8;
      host::IHost* h = host::Current();
      // Pasting counts as a user edit, so the length limit and break rules of Insert apply to
      // clipboard text.
      if (h && h->GetClipboard("text", &utf8)) Insert(Utf8ToUtf16(utf8), true);
      return 0;
    }
    default:
      return Control::WindowProc(msg, wp, lp);
  }
}

void Edit::GetSel(int* start, int* end) const {
  if (start) *start = std::min(anchor_, caret_);
  if (end) *end = std::max(anchor_, caret_);
}

int Edit::GetLineCount() {
  Layout();
  return int(lines_.size());
}

RECT Edit::GetFormatRect() const {
  RECT r;
  GetClientRect(&r);
  r.left += kMargin;
  r.right -= kMargin;
  r.top += kMargin;
  // Keeps the width from going negative in a very narrow control.
  r.right = std::max(r.right, r.left);
  return r;
}

// ---- Layout ----

std::u16string Edit::Shown(int start, int end) const {
  // One mask character stands for each UTF-16 unit, so offsets into the text also fit the masked
  // string.
  if (Password()) return std::u16string(size_t(end - start), passwordChar_);
  return text_.substr(size_t(start), size_t(end - start));
}

// Measures the shown text, so password carets and clicks line up with the mask.
int Edit::Width(int start, int end) const {
  if (end <= start) return 0;
  return font_->MeasureText(Shown(start, end)).cx;
}

int Edit::LineHeight() const {
  const TEXTMETRICW& tm = font_->Metrics();
  // At least 1, since other methods divide by this height.
  return std::max<int>(tm.tmHeight, 1);
}

// Leaves at least one line even for empty text, which lets callers index lines_ without checking.
// Line ranges leave out the break characters.
void Edit::Layout() {
  if (!layoutDirty_) return;
  layoutDirty_ = false;
  lines_.clear();
  int len = int(text_.size());
  if (!Multi()) {
    lines_.push_back(Line{0, len});
    return;
  }
  // Without ES_AUTOHSCROLL a multi-line edit wraps at the format width instead of scrolling
  // sideways.
  bool wrap = !(GetStyle() & ES_AUTOHSCROLL);
  int width = GetFormatRect().Width();
  int pos = 0;
  for (;;) {
    int pe = pos;
    while (pe < len && text_[size_t(pe)] != u'\r' && text_[size_t(pe)] != u'\n') ++pe;
    // An empty paragraph still needs its own line, and the wrapping loop below would add none for
    // it.
    if (!wrap || pe == pos) {
      lines_.push_back(Line{pos, pe});
    } else {
      int start = pos;
      while (start < pe) {
        int end = start;
        int lastBreak = -1;
        while (end < pe) {
          int next = NextPos(end);
          // The second test accepts at least one character per line, so the loop also advances
          // when the control is narrower than a character.
          if (Width(start, next) > width && end > start) break;
          if (text_[size_t(end)] == u' ') lastBreak = next;
          end = next;
        }
        // Goes back to just after the last blank. If "one two" has room only for "one tw", the
        // lines are 0 to 4 and 4 to 7, with the blank on the upper one.
        if (end < pe && lastBreak > start) end = lastBreak;
        lines_.push_back(Line{start, end});
        start = end;
      }
    }
    if (pe >= len) break;
    pos = pe + ((text_[size_t(pe)] == u'\r' && pe + 1 < len && text_[size_t(pe) + 1] == u'\n') ? 2 : 1);
    // Text ending in a break gets an empty last line for the caret: "ab\r\n" gives 0 to 2 and 4 to
    // 4.
    if (pos >= len) {
      lines_.push_back(Line{len, len});
      break;
    }
  }
}

int Edit::LineOf(int pos) {
  Layout();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    bool last = i + 1 == lines_.size();
    if (pos < l.end || (pos == l.end && (last || lines_[i + 1].start > l.end))) return int(i);
    // Catches a position between the "\r" and "\n" of a break.
    if (!last && pos < lines_[i + 1].start) return int(i);
  }
  return int(lines_.size()) - 1;
}

int Edit::CaretX(int pos) {
  const Line& l = lines_[size_t(LineOf(pos))];
  // The result is relative to the line start, before scrolling; a position inside a break counts
  // as the line's end.
  return Width(l.start, std::min(pos, l.end));
}

int Edit::PosFromPoint(POINT p) {
  Layout();
  RECT fr = GetFormatRect();
  int line = 0;
  if (Multi()) {
    line = firstLine_ + (p.y - fr.top) / LineHeight();
    // Points above or below the text use the first or last line, so dragging outside still
    // selects.
    line = std::clamp(line, 0, int(lines_.size()) - 1);
  }
  const Line& l = lines_[size_t(line)];
  int x = p.x - fr.left + scrollX_;
  int best = l.start;
  int bestDist = std::abs(x);
  // Finds the nearest character boundary. With boundaries at 0, 7 and 14, x = 9 has distances 9, 2
  // and 5 and picks the middle one; a tie keeps the earlier.
  for (int pos = l.start; pos < l.end;) {
    pos = NextPos(pos);
    int d = std::abs(Width(l.start, pos) - x);
    if (d < bestDist) {
      best = pos;
      bestDist = d;
    }
  }
  return best;
}

void Edit::EnsureCaretVisible() {
  Layout();
  RECT fr = GetFormatRect();
  int width = std::max<int>(fr.Width(), 1);
  if (Multi()) {
    int visible = std::max<int>(fr.Height() / LineHeight(), 1);
    int line = LineOf(caret_);
    if (line < firstLine_) firstLine_ = line;
    // Scrolls just far enough to make the caret's line the last fully visible one.
    if (line >= firstLine_ + visible) firstLine_ = line - visible + 1;
    firstLine_ = std::clamp(firstLine_, 0, std::max(0, int(lines_.size()) - 1));
  }
  const Line& line = lines_[size_t(LineOf(caret_))];
  int x = CaretX(caret_);
  // Puts the caret on the last pixel column: with width 100 and x = 150, the scroll becomes 51 and
  // the caret shows at 99.
  if (x - scrollX_ > width - 1) scrollX_ = x - width + 1;
  // Scrolling left leaves a quarter of the width in view before the caret: x = 40 with width 100
  // gives 15.
  if (x < scrollX_) scrollX_ = std::max(0, x - width / 4);
  if (!Multi() || (GetStyle() & ES_AUTOHSCROLL)) {
    // A caret at the line's end (where typing puts it) has measured it.
    int total = caret_ >= line.end ? x : Width(line.start, line.end);
    // Pulls the text back after it shrinks, so no needless gap stays at the right. With total 120,
    // width 100 and scroll 51, the scroll drops to 21.
    if (total - scrollX_ < width - 1) scrollX_ = std::max(0, std::min(scrollX_, total - width + 1));
  } else {
    scrollX_ = 0;
  }
}

// ---- Editing ----

int Edit::PrevPos(int pos) const {
  if (pos <= 0) return 0;
  --pos;
  // A "\r\n" pair or a surrogate pair is crossed as one step, so neither moving nor deleting
  // splits it.
  if (pos > 0 && ((text_[size_t(pos)] == u'\n' && text_[size_t(pos) - 1] == u'\r') ||
                  (IsLowSurrogate(text_[size_t(pos)]) && IsHighSurrogate(text_[size_t(pos) - 1]))))
    --pos;
  return pos;
}

// The forward twin of PrevPos, with the same rule for pairs; at the end of the text it stays put.
int Edit::NextPos(int pos) const {
  int len = int(text_.size());
  if (pos >= len) return len;
  ++pos;
  if (pos < len && ((text_[size_t(pos) - 1] == u'\r' && text_[size_t(pos)] == u'\n') ||
                    (IsHighSurrogate(text_[size_t(pos) - 1]) && IsLowSurrogate(text_[size_t(pos)]))))
    ++pos;
  return pos;
}

// Skips whitespace and then the word before it: in "foo bar", position 5 goes to 4, and 4 goes to
// 0.
int Edit::WordStart(int pos) const {
  while (pos > 0 && IsSpace(text_[size_t(pos) - 1])) --pos;
  while (pos > 0 && !IsSpace(text_[size_t(pos) - 1])) --pos;
  return pos;
}

int Edit::WordEnd(int pos) const {
  int len = int(text_.size());
  while (pos < len && !IsSpace(text_[size_t(pos)])) ++pos;
  while (pos < len && text_[size_t(pos)] == u' ') ++pos;
  return pos;
}

// Both ends are clamped to the text but not sorted, because the caret must stay at the end that
// moves.
void Edit::SetSelection(int anchor, int caret) {
  int len = int(text_.size());
  anchor_ = std::clamp(anchor, 0, len);
  caret_ = std::clamp(caret, 0, len);
  EnsureCaretVisible();
  Invalidate();
}

// Extending keeps the anchor; otherwise both ends meet at the new position and the selection is
// gone.
void Edit::MoveCaret(int pos, bool extend) { SetSelection(extend ? anchor_ : pos, pos); }

void Edit::Changed(bool notify) {
  layoutDirty_ = true;
  EnsureCaretVisible();
  Invalidate();
  if (!notify) return;
  // The parent may destroy the control while handling EN_UPDATE, hence the second lookup. For the
  // same reason, callers must not touch members after Changed returns.
  HWND h = GetSafeHwnd();
  Notify(EN_UPDATE);
  if (Window::FromHandle(h)) Notify(EN_CHANGE);
}

bool Edit::Insert(std::u16string s, bool user) {
  if (user && ReadOnly()) {
    host::MessageBeep(0xFFFFFFFF);
    return false;
  }
  s = NormalizeBreaks(s, Multi());
  int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
  // The selected text is about to be replaced, so it does not count: limit 10 with 8 units, 3 of
  // them selected, leaves room for 5. Room is negative when the text already exceeds the limit.
  long long room = (long long)limit_ - ((long long)text_.size() - (hi - lo));
  bool cut = false;
  if ((long long)s.size() > room) {
    size_t keep = size_t(std::max(0LL, room));
    // Moves the cut back by one if it would split a line break or a surrogate pair.
    if (keep > 0 && keep < s.size() &&
        ((s[keep - 1] == u'\r' && s[keep] == u'\n') || (IsHighSurrogate(s[keep - 1]) && IsLowSurrogate(s[keep]))))
      --keep;
    s.resize(keep);
    cut = true;
  }
  HWND h = GetSafeHwnd();
  if (cut) {
    Notify(EN_MAXTEXT);
    if (!Window::FromHandle(h)) return false;
  }
  // Empty input still replaces a selection, but with nothing selected the text and the modified
  // flag stay as they are.
  if (s.empty() && lo == hi) return false;
  text_.replace(size_t(lo), size_t(hi - lo), s);
  anchor_ = caret_ = lo + int(s.size());
  modified_ = true;
  Changed(true);
  return true;
}

bool Edit::DeleteRange(int start, int end, bool user) {
  if (user && ReadOnly()) {
    host::MessageBeep(0xFFFFFFFF);
    return false;
  }
  if (end <= start) return false;
  text_.erase(size_t(start), size_t(end - start));
  // The caret goes to the start of the removed range, because the old offsets may now lie past the
  // end.
  anchor_ = caret_ = start;
  modified_ = true;
  Changed(true);
  return true;
}

void Edit::CopyToClipboard() {
  // An empty selection leaves the clipboard as it was.
  if (anchor_ == caret_) return;
  int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
  if (host::IHost* h = host::Current())
    h->SetClipboard({host::ClipboardItem{"text", Utf16ToUtf8(text_.substr(size_t(lo), size_t(hi - lo)))}});
}

// ---- Input ----

void Edit::OnChar(UINT ch, UINT, UINT) {
  char16_t c = char16_t(ch);
  if (c == 0x08) {
    // Backspace removes the selection if there is one, otherwise the step before the caret, which
    // may be a whole pair.
    if (anchor_ != caret_) DeleteRange(std::min(anchor_, caret_), std::max(anchor_, caret_), true);
    else if (caret_ > 0) DeleteRange(PrevPos(caret_), caret_, true);
    return;
  }
  if (c == u'\r') {
    if (Multi()) Insert(u"\r\n", true);
    return;
  }
  if (c == u'\t') {
    if (Multi()) Insert(u"\t", true);
    return;
  }
  // Ctrl with a letter also arrives as a control character on Windows; OnKeyDown handles those
  // shortcuts, so nothing is inserted here.
  if (c < 0x20 || c == 0x7F) return;
  Insert(std::u16string(1, c), true);
}

void Edit::OnKeyDown(UINT key, UINT, UINT) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
  Layout();
  // Up and Down aim for a remembered x, and any other key forgets it. Starting at x = 70, a line
  // only 20 wide puts the caret at 20, but the next Down aims for 70 again.
  if (key != VK_UP && key != VK_DOWN) desiredX_ = -1;
  switch (key) {
    case VK_LEFT:
      // With text selected, a plain Left only collapses the selection to its left edge.
      if (!shift && lo != hi && !ctrl) MoveCaret(lo, false);
      else MoveCaret(ctrl ? WordStart(caret_) : PrevPos(caret_), shift);
      break;
    case VK_RIGHT:
      if (!shift && lo != hi && !ctrl) MoveCaret(hi, false);
      else MoveCaret(ctrl ? WordEnd(caret_) : NextPos(caret_), shift);
      break;
    case VK_HOME:
      MoveCaret(ctrl ? 0 : lines_[size_t(LineOf(caret_))].start, shift);
      break;
    case VK_END:
      MoveCaret(ctrl ? int(text_.size()) : lines_[size_t(LineOf(caret_))].end, shift);
      break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multi()) {
        MoveCaret(key == VK_UP ? PrevPos(caret_) : NextPos(caret_), shift);
        break;
      }
      int line = LineOf(caret_);
      int target = line + (key == VK_UP ? -1 : 1);
      if (target < 0 || target >= int(lines_.size())) break;
      if (desiredX_ < 0) desiredX_ = CaretX(caret_);
      const Line& l = lines_[size_t(target)];
      // The line start lies at x = 0, so its distance is desiredX_ itself.
      int best = l.start, bestDist = desiredX_;
      for (int pos = l.start; pos < l.end;) {
        pos = NextPos(pos);
        int d = std::abs(Width(l.start, pos) - desiredX_);
        if (d < bestDist) {
          best = pos;
          bestDist = d;
        }
      }
      int keep = desiredX_;
      MoveCaret(best, shift);
      desiredX_ = keep;
      break;
    }
    case VK_DELETE:
      if (shift) {
        // Sent as a message so the password and read-only checks in WindowProc apply.
        SendMessage(WM_CUT);
      } else if (lo != hi) {
        DeleteRange(lo, hi, true);
      } else if (caret_ < int(text_.size())) {
        DeleteRange(caret_, NextPos(caret_), true);
      }
      break;
    case VK_INSERT:
      if (ctrl) SendMessage(WM_COPY);
      if (shift) SendMessage(WM_PASTE);
      break;
    case 'C':
      if (ctrl) SendMessage(WM_COPY);
      break;
    case 'X':
      if (ctrl) SendMessage(WM_CUT);
      break;
    case 'V':
      if (ctrl) SendMessage(WM_PASTE);
      break;
    default:
      break;
  }
}

void Edit::OnLButtonDown(UINT, POINT point) {
  if (GetFocus() != this) SetFocus();
  int pos = PosFromPoint(point);
  MoveCaret(pos, GetKeyState(VK_SHIFT) < 0);
  tracking_ = true;
  // Capture keeps mouse moves coming while the button is held outside the control.
  SetCapture();
}

void Edit::OnLButtonDblClk(UINT, POINT point) {
  int pos = PosFromPoint(point);
  int start = pos, end = pos;
  while (start > 0 && !IsSpace(text_[size_t(start) - 1])) --start;
  while (end < int(text_.size()) && !IsSpace(text_[size_t(end)])) ++end;
  // Selects everything, since stopping at a word edge would reveal where the blanks are in a
  // password.
  if (Password()) {
    start = 0;
    end = int(text_.size());
  }
  SetSelection(start, end);
}

void Edit::OnMouseMove(UINT, POINT point) {
  if (!tracking_) return;
  // The anchor stays where the press put it, and only the caret follows the mouse.
  MoveCaret(PosFromPoint(point), true);
}

void Edit::OnLButtonUp(UINT, POINT) {
  if (!tracking_) return;
  // Cleared first because releasing the capture can call back into OnCaptureChanged.
  tracking_ = false;
  ReleaseCapture();
}

// Another window taking the capture also ends the drag, without a button release.
void Edit::OnCaptureChanged(Window*) { tracking_ = false; }

void Edit::OnSetFocus(Window*) {
  // Draw shows the caret and normally the selection only with focus, so a focus change needs a
  // repaint.
  Invalidate();
  Notify(EN_SETFOCUS);
}

void Edit::OnKillFocus(Window*) {
  Invalidate();
  Notify(EN_KILLFOCUS);
}

void Edit::OnSize(UINT, int, int) {
  // The wrap width comes from the client size, so the old lines no longer hold.
  layoutDirty_ = true;
  EnsureCaretVisible();
}

// ---- Drawing ----

void Edit::Draw(DC* dc) {
  RECT rc;
  GetClientRect(&rc);
  bool greyed = ReadOnly() || !IsWindowEnabled();
  Brush* brush = PrepareColors(dc, greyed ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  dc->FillRect(rc, brush);
  Layout();
  COLORREF textColor = IsWindowEnabled() ? dc->GetTextColor() : GetSysColor(COLOR_GRAYTEXT);
  bool focused = GetFocus() == this;
  bool showSel = (focused || (GetStyle() & ES_NOHIDESEL)) && anchor_ != caret_;
  int lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
  RECT fr = GetFormatRect();
  int lh = LineHeight();
  int saved = dc->SaveDC();
  // Keeps text that is scrolled sideways out of the left and right margins.
  dc->IntersectClipRect(fr.left, fr.top, fr.right, rc.bottom);
  dc->SetBkMode(TRANSPARENT);
  int first = Multi() ? firstLine_ : 0;
  for (int i = first; i < int(lines_.size()); ++i) {
    int y = fr.top + (i - first) * lh;
    if (y >= rc.bottom) break;
    const Line& l = lines_[size_t(i)];
    int x0 = fr.left - scrollX_;
    // Splits the line into parts before, inside and after the selection. For a line from 4 to 9
    // and a selection from 6 to 20, a = 6 and b = 9, so 4 to 6 is plain and 6 to 9 highlighted.
    // Without a visible selection both are the line's end and only the first part is drawn.
    int a = showSel ? std::clamp(lo, l.start, l.end) : l.end;
    int b = showSel ? std::clamp(hi, l.start, l.end) : l.end;
    dc->SetTextColor(textColor);
    if (a > l.start) dc->TextOut(x0, y, Shown(l.start, a));
    if (b > a) {
      int xa = x0 + Width(l.start, a);
      int xb = x0 + Width(l.start, b);
      dc->FillSolidRect(RECT{xa, y, xb, y + lh}, GetSysColor(COLOR_HIGHLIGHT));
      dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
      dc->TextOut(xa, y, Shown(a, b));
      dc->SetTextColor(textColor);
    }
    if (l.end > b) dc->TextOut(x0 + Width(l.start, b), y, Shown(b, l.end));
  }
  if (focused) {
    int line = LineOf(caret_);
    // A caret scrolled off above the first visible line is not drawn.
    if (line >= first) {
      int x = fr.left - scrollX_ + CaretX(caret_);
      int y = fr.top + (line - first) * lh;
      dc->FillSolidRect(RECT{x, y, x + 1, y + lh}, textColor);
    }
  }
  dc->RestoreDC(saved);
}

}  // namespace ui
