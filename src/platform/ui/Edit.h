// Edit control, single- or multi-line (ES_MULTILINE; lines wrap at words
// unless ES_AUTOHSCROLL). Text, caret and selection in UTF-16 units; lines
// end with "\r\n". Keyboard: arrows, Home/End (with Ctrl: whole text),
// Shift to select, Backspace/Delete, Ctrl+C/X/V and Ctrl/Shift+Insert,
// Shift+Delete; Enter makes a new line in a multi-line edit. Mouse: click
// places the caret, drag or Shift+click selects, double click selects a word.
//
// ES_PASSWORD shows every character as the password character and refuses to
// copy or cut. ES_READONLY refuses the user's changes (programs may still set
// the text). The text limit (EM_LIMITTEXT) bounds typing, pasting and
// EM_REPLACESEL, not WM_SETTEXT; a cut insertion sends EN_MAXTEXT. Changes
// send EN_UPDATE and EN_CHANGE; WM_SETTEXT sends them only for single-line
// edits. The clipboard is the host's ("text", UTF-8).
#pragma once
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

class Edit : public Control {
 public:
  static constexpr int kDefaultLimit = 30000;
  static constexpr int kMaxLimit = 0x7FFFFFFE;

  // Typed forms of the edit messages.
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
  void GetSel(int* start, int* end) const;
  void ReplaceSel(const WString& text) { SendMessage(EM_REPLACESEL, 0, LPARAM(text.c_str())); }
  void SetLimitText(int limit) { SendMessage(EM_LIMITTEXT, WPARAM(limit)); }
  char16_t GetPasswordChar() const { return passwordChar_; }
  bool GetModify() const { return modified_; }
  int GetLineCount();
  // The first character of `line` (-1: the caret's line); -1 past the last.
  int LineIndex(int line) { return int(SendMessage(EM_LINEINDEX, WPARAM(line))); }
  // The length of the line that holds character `pos` (-1: the caret's).
  int LineLength(int pos) { return int(SendMessage(EM_LINELENGTH, WPARAM(pos))); }
  void ScrollCaret() { SendMessage(EM_SCROLLCARET); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
  // The formatting rectangle (client coordinates).
  RECT GetFormatRect() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(DC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(Window* oldFocus) override;
  void OnKillFocus(Window* newFocus) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(Window* newCapture) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;

 private:
  struct Line {
    int start;
    int end;  // before the line break
  };

  bool Multi() const { return (GetStyle() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
  bool Password() const { return !Multi() && passwordChar_ != 0; }
  std::u16string Shown(int start, int end) const;
  int Width(int start, int end) const;
  int LineHeight() const;
  void Layout();
  int LineOf(int pos);
  int PosFromPoint(POINT point);
  int CaretX(int pos);
  void EnsureCaretVisible();
  void SetSelection(int anchor, int caret);
  void MoveCaret(int pos, bool extend);
  // User edits: answer whether the text changed.
  bool Insert(std::u16string text, bool user);
  bool DeleteRange(int start, int end, bool user);
  void Changed(bool notify);
  void CopyToClipboard();
  int PrevPos(int pos) const;
  int NextPos(int pos) const;
  int WordStart(int pos) const;
  int WordEnd(int pos) const;

  std::u16string text_;
  int anchor_ = 0;
  int caret_ = 0;
  int limit_ = kDefaultLimit;
  char16_t passwordChar_ = 0;
  bool modified_ = false;
  bool tracking_ = false;
  int scrollX_ = 0;
  int firstLine_ = 0;
  int desiredX_ = -1;
  std::vector<Line> lines_;
  bool layoutDirty_ = true;
};

}  // namespace ui
