/*
 * Reads RTF in one pass into a RichDocument. Parse hands braces, control tokens and literal bytes
 * to their methods; State holds what a group inherits and gives back at its '}', while the run,
 * paragraph, row and font being built belong to the parser and outlast groups. 8-bit text waits in
 * bytes_ until Flush decodes it and Emit routes it by destination; runs then gather in para_, and
 * paragraphs in the document. Control words are found in a sorted table of member functions.
 * FinishDocument closes what is open and turns font numbers into indexes, so it has to come last.
 */
#include "platform/richtext/RtfReader.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"

namespace {

constexpr size_t kMaxDepth = 256;  // deeper groups share their parent's state
constexpr size_t kMaxWordLength = 32;
constexpr size_t kMaxTabs = 32;
constexpr size_t kMaxCells = 64;
constexpr int kMaxFieldDepth = 8;     // deeper fields add their result to the enclosing one
// 1048576 twips, about 728 inches; sums of many such lengths still fit an int.
constexpr int kMaxTwips = 0x100000;   // bound for lengths kept in the model
constexpr int kMaxPadding = 14400;    // ten inches of cell padding
constexpr int kMaxBorderWidth = 255;  // twips of a cell's border line

// What the text of a group is used for. Emit sends characters to runs for Text, to the font's name
// for FontTable and to the instruction for FieldInst, and drops them otherwise; Picture takes its
// hex digits in LiteralByte. FieldGroup, Object and Upr are waiting states: their own text is
// dropped until a word in them, mostly in an inner group, switches to a destination that is read.
enum class Dest { Text, Skip, FontTable, ColorTable, FieldGroup, FieldInst, Picture, Object, Upr };

// Saved whole at '{' and restored at '}', so a change made inside a group ends with it. PushGroup
// clears the star and the three owner flags for the inner group; an owner flag therefore marks the
// one group whose closing has to complete the field, result or object.
struct State {
  Dest dest = Dest::Text;
  CharFormat chr;
  ParaFormat para;
  int uc = 1;
  int field = -1;       // field whose result receives text
  int fieldGroup = -1;  // the field of the enclosing \field group
  int picture = -1;     // object filled by a \pict group
  TabStop tab;          // kind and leader of the next tab stop
  bool star = false;    // "\*" seen
  bool fieldOwner = false;
  bool resultOwner = false;
  bool objectOwner = false;
  bool marker = false;  // in a list marker's group, before its first character
};

// An \object group still open. It reaches doc_.objects when the group closes, and only if
// objectRuns_ still equals objectRunsAtStart, meaning that nothing in its result was stored as an
// object already.
struct PendingObject {
  EmbeddedObject object;
  size_t objectRunsAtStart = 0;
};

int RtfClamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
int Twips(int v) { return RtfClamp(v, -kMaxTwips, kMaxTwips); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 sequence at `p`, 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s, size_t p) {
  uint8_t b = uint8_t(s[p]);
  size_t len;
  // Bounds for the second byte; later ones may be 80 to BF. Starting at A0 after E0 and at 90
  // after F0 shuts out overlong forms, ending at 9F after ED shuts out surrogates, and ending at
  // 8F after F4 stops at U+10FFFF. So ED A0 80 gives 0.
  uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 could begin only overlong forms and are refused, like a continuation byte without a
  // lead.
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else return 0;
  if (p + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    uint8_t c = uint8_t(s[p + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

// True when the text has non-ASCII bytes and all of them form valid UTF-8.
bool IsUtf8Text(std::string_view s) {
  bool any = false;
  for (size_t p = 0; p < s.size();) {
    if (uint8_t(s[p]) < 0x80) {
      ++p;
      continue;
    }
    size_t len = Utf8SequenceLength(s, p);
    // One bad sequence is enough for the high bytes of the whole input to be read by code page
    // instead.
    if (len == 0) return false;
    any = true;
    p += len;
  }
  return any;
}

// Unpaired surrogates become U+FFFD.
void MendSurrogates(std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const CodePoint c = CodePointAt(s, i);
    if (IsSurrogate(c.value)) s[i] = u'\uFFFD';
    // Together with the loop's own ++i this advances by c.units, so the second half of a proper
    // pair is not looked at alone.
    i += c.units - 1;
  }
}

void TrimBlanks(std::u16string& s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

// Keeps a view of the input, which must outlive the parser, and serves for a single Parse, as that
// moves the document out.
class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in), utf8Literals_(IsUtf8Text(in)) {
    size_t first = in.find_first_not_of(" \t\r\n");
    // Without an opening brace there is no outermost group, so the end of a top-level group must
    // not end the document. Empty input counts as this case too.
    implicitOuter_ = first == std::string_view::npos || in[first] != '{';
  }

  RichDocument Parse() {
    while (pos_ < in_.size() && !done_) {
      char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        PushGroup();
      } else if (c == '}') {
        ++pos_;
        PopGroup();
      } else if (c == '\\') {
        ++pos_;
        ControlToken();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        LiteralByte();
      }
    }
    while (!done_ && (overflow_ > 0 || !stack_.empty())) PopGroup();
    // Needed for input without an outermost group, where popping the last group does not finish
    // the document.
    if (!done_) FinishDocument();
    return std::move(doc_);
  }

 private:
  // ---- groups

  void PushGroup() {
    Flush();
    skip_ = 0;
    if (stack_.size() >= kMaxDepth) {
      // Such a group has no saved state, just a count. PopGroup uses up the count before it
      // touches stack_, so braces still pair correctly.
      ++overflow_;
      return;
    }
    stack_.push_back(st_);
    st_.star = false;
    st_.fieldOwner = false;
    st_.resultOwner = false;
    st_.objectOwner = false;
  }

  void PopGroup() {
    // The waiting bytes belong to the closing group. Decoded after st_ is restored, they would get
    // the outer group's format and destination.
    Flush();
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.empty()) {  // a '}' with no group open ends the text
      FinishDocument();
      return;
    }
    // Works on the closing group's own state and therefore comes before st_ is restored.
    CloseGroup();
    // With one saved state left, the group closing now is the outermost, and whatever follows it
    // is not read. st_ is not restored here, because FinishDocument takes the format of the last
    // paragraph from it.
    if (stack_.size() == 1 && !implicitOuter_) {  // the outermost group ends the document
      FinishDocument();
      return;
    }
    st_ = stack_.back();
    stack_.pop_back();
  }

  void CloseGroup() {
    // Completes an entry that has no ';' before its brace. After a ';' no entry is open and the
    // call does nothing.
    if (st_.dest == Dest::FontTable) FinishFontEntry();
    // A field with an empty result keeps its place as an empty run, in the
    // format of its result group (or of the field group without one).
    if (st_.resultOwner && st_.field >= 0) {
      FieldEnd& end = fieldEnds_[size_t(st_.field)];
      end.resultFormat = st_.chr;
      end.hasResult = true;
    }
    // The result group lies inside this one and has closed already, so fieldEnds_ holds its format
    // by now.
    if (st_.fieldOwner && st_.fieldGroup >= 0) AddEmptyFieldRun(st_.fieldGroup);
    if (st_.objectOwner && !objects_.empty()) {
      PendingObject pending = std::move(objects_.back());
      objects_.pop_back();
      // A picture in the object's result stands for the object, which is then dropped. If
      // objectRuns_ was 2 at the start and is 3 now, something was shown; if it is still 2, the
      // object gets a run of its own.
      if (objectRuns_ == pending.objectRunsAtStart) {
        doc_.objects.push_back(std::move(pending.object));
        AddObjectRun(int(doc_.objects.size() - 1));
      }
    }
    if (st_.dest == Dest::Picture && hexNibble_ >= 0) hexNibble_ = -1;
  }

  void FinishDocument() {
    if (done_) return;
    Flush();
    FinishRun();
    // Fields whose groups never closed still get their place; inner ones
    // (later in the list) first, as their run holds their parents' too.
    for (size_t f = fieldEnds_.size(); f-- > 0;) {
      if (!fieldEnds_[f].used) AddEmptyFieldRun(int(f));
      // An instruction arrives in pieces that may split a surrogate pair, so it can be judged only
      // when complete.
      MendSurrogates(doc_.fields[f].instruction);
      TrimBlanks(doc_.fields[f].instruction);
    }
    // Text after the last \par is a paragraph too: "a\par b" gives two, "a\par" gives one. A
    // document without any content still gets one empty paragraph.
    if (!para_.runs.empty() || doc_.paragraphs.empty()) {
      para_.format = st_.para;
      if (para_.runs.empty()) para_.mark = st_.chr;
      doc_.paragraphs.push_back(std::move(para_));
    }
    // Fonts are referred to by their number while reading, by index after.
    auto index = [&](int number) {
      auto it = fontIndex_.find(number);
      if (it != fontIndex_.end()) return it->second;
      it = fontIndex_.find(deff_);
      return it != fontIndex_.end() ? it->second : 0;
    };
    doc_.defaultFont = index(deff_);
    for (Paragraph& p : doc_.paragraphs) {
      if (p.mark) p.mark->font = index(p.mark->font);
      // If fonts 7 and 9 are both missing from the table, their runs now have the same font and
      // can join. Empty runs and object runs stay separate, since they hold the place of a field
      // or an object.
      std::vector<Run> merged;
      for (Run& r : p.runs) {
        r.format.font = index(r.format.font);
        // Neighbours that now share font and everything else become one run.
        if (!merged.empty() && r.object < 0 && merged.back().object < 0 && !r.text.empty() &&
            !merged.back().text.empty() && merged.back().field == r.field && merged.back().format == r.format)
          merged.back().text += r.text;
        else merged.push_back(std::move(r));
      }
      p.runs = std::move(merged);
    }
    done_ = true;
  }

  // ---- tokens

  void ControlToken() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (IsAlpha(c)) {
      size_t start = pos_;
      while (pos_ < in_.size() && IsAlpha(in_[pos_])) ++pos_;
      // Cut one letter past the limit, so that an overlong word fails the length test in Word
      // instead of matching by its first 32 letters.
      std::string_view word = in_.substr(start, std::min(pos_ - start, kMaxWordLength + 1));
      bool hasParam = false;
      bool negative = false;
      int64_t value = 0;
      // A '-' belongs to the word only before a digit; in "\par-x" it is text.
      if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
        negative = true;
        ++pos_;
      }
      while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        hasParam = true;
        // Stops growing once past INT32_MAX, so no run of digits overflows the 64 bits, yet the
        // digits are all consumed. 99999999999 stops at 9999999999 and is clamped to 2147483647
        // below.
        if (value <= INT32_MAX) value = value * 10 + (in_[pos_] - '0');
        ++pos_;
      }
      // One space ends the word and is part of it; a second one is text.
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      if (negative) value = -value;
      int param = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
      Word(word, hasParam, param);
      return;
    }
    ++pos_;
    if (c == '\'') {
      int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      // The character that is not a hex digit stays unread, so a brace or backslash in its place
      // keeps its meaning.
      if (hi < 0) return;
      ++pos_;
      int lo = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      if (lo < 0) return;  // a truncated escape gives nothing
      ++pos_;
      // Asked after the whole escape is consumed: \'e9 counts as one fallback character.
      if (Skipping()) return;
      AddByte(char(hi * 16 + lo));
      return;
    }
    if (c == '*') {
      // Just a note for Word, which decides by the next control word whether the group is read.
      st_.star = true;
      return;
    }
    if (Skipping()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        AddByte(c);
        break;
      case '~':
        Emit(u"\u00A0");
        break;
      case '-':
        Emit(u"\u00AD");
        break;
      case '_':
        Emit(u"\u2011");
        break;
      case '\t':
        Emit(u"\t");
        break;
      case '\r':
      case '\n':
        // A backslash before a line end acts as \par. EndParagraph files the open run but does not
        // decode bytes_, so this has to happen first; for control words Word does it.
        Flush();
        if (st_.dest == Dest::Text) EndParagraph(ParaEnd::Paragraph);
        break;
      default:
        break;
    }
  }

  void LiteralByte() {
    char c = in_[pos_];
    if (utf8Literals_ && uint8_t(c) >= 0x80) {
      // A raw UTF-8 character is taken whole: it counts as one fallback character and is not
      // decoded by the font's code page.
      size_t len = Utf8SequenceLength(in_, pos_);
      if (len == 0) len = 1;  // cannot happen for valid input
      std::string_view seq = in_.substr(pos_, len);
      pos_ += len;
      if (Skipping()) return;
      Flush();
      Emit(Utf8ToUtf16(seq));
      return;
    }
    ++pos_;
    if (Skipping()) return;
    if (st_.dest == Dest::Picture) {
      int v = HexValue(c);
      if (v < 0 || st_.picture < 0) return;
      // Digits pair up across line ends and blanks, high half first: '4' waits as 4, then 'D'
      // gives 4 * 16 + 13 = 77, the byte 4D.
      if (hexNibble_ < 0) {
        hexNibble_ = v;
      } else {
        doc_.objects[size_t(st_.picture)].data += char(hexNibble_ * 16 + v);
        hexNibble_ = -1;
      }
      return;
    }
    if (c == ';' && (st_.dest == Dest::FontTable || st_.dest == Dest::ColorTable)) {
      // The last letters of a font's name may still wait in bytes_ and must reach fontName_ before
      // the entry is finished.
      Flush();
      if (st_.dest == Dest::FontTable) FinishFontEntry();
      else FinishColor();
      return;
    }
    if (c == '\t') {
      Emit(u"\t");
      return;
    }
    // Other control characters, NUL among them, are dropped.
    if (uint8_t(c) < 0x20) return;
    AddByte(c);
  }

  // Fallback characters after \u are skipped one token at a time.
  bool Skipping() {
    // Not a plain query: a call that returns true uses up one count. Ask once for each token,
    // after moving past it.
    if (skip_ <= 0) return false;
    --skip_;
    return true;
  }

  // ---- text

  uint32_t CurrentCodePage() const {
    // A font's own code page wins over its charset, and both over the document's. Within the font
    // table the entry being read decides, as its name may be written in its own charset. Fonts are
    // still known by number here, hence the lookup in fontIndex_.
    if (st_.dest == Dest::FontTable) {
      if (fontOpen_) {
        if (font_.codePage > 0) return uint32_t(font_.codePage);
        if (uint32_t cp = RichDocument::CharsetCodePage(font_.charset)) return cp;
      }
      return doc_.codePage;
    }
    auto it = fontIndex_.find(st_.chr.font);
    if (it != fontIndex_.end()) {
      const RichFont& f = doc_.fonts[size_t(it->second)];
      if (f.codePage > 0) return uint32_t(f.codePage);
      if (uint32_t cp = RichDocument::CharsetCodePage(f.charset)) return cp;
    }
    return doc_.codePage;
  }

  void AddByte(char b) {
    uint32_t cp = CurrentCodePage();
    // Bytes wait instead of being decoded singly, because a character in a double-byte code page
    // such as 932 needs two of them, often written as two \' escapes. Bytes of different code
    // pages must not be decoded together.
    if (!bytes_.empty() && cp != bytesCodePage_) Flush();
    bytesCodePage_ = cp;
    bytes_ += b;
  }

  void Flush() {
    if (bytes_.empty()) return;
    // ASCII reads the same in every code page the reader meets.
    bool ascii = std::all_of(bytes_.begin(), bytes_.end(), [](char b) { return uint8_t(b) < 0x80; });
    std::u16string text =
        ascii ? std::u16string(bytes_.begin(), bytes_.end()) : CodePageToUtf16(bytesCodePage_, bytes_);
    // Has to come before Emit, which calls Flush while bytes_ is not empty and would recurse
    // without end.
    bytes_.clear();
    Emit(text);
  }

  void Emit(std::u16string_view text) {
    if (st_.marker && st_.dest == Dest::Text) {
      // Word processors place a list's marker at the item's indent from the
      // list's own definition; blanks that a writer puts before the marker
      // text it keeps for other readers would move it right.
      const size_t start = text.find_first_not_of(u' ');
      text = start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
      // The flag stays on while nothing but spaces arrives, so leading spaces spread over several
      // calls are all removed.
      if (!text.empty()) st_.marker = false;
    }
    if (text.empty()) return;
    if (!bytes_.empty()) Flush();  // keeps the order of bytes and characters
    switch (st_.dest) {
      case Dest::Text:
        // An id given in advance is meant for an object that follows directly; text in between
        // cancels it.
        pendingObjectId_ = -1;
        // Formats are compared when text arrives, not when a word changes them, so "a\b\b0 b"
        // stays one run. A change of field splits a run just as a change of format does.
        if (runOpen_ && (runFormat_ != st_.chr || runField_ != st_.field)) FinishRun();
        if (!runOpen_) {
          runOpen_ = true;
          runFormat_ = st_.chr;
          runField_ = st_.field;
        }
        runText_ += text;
        break;
      case Dest::FontTable:
        if (fontOpen_) fontName_ += text;
        break;
      case Dest::FieldInst:
        if (st_.fieldGroup >= 0) doc_.fields[size_t(st_.fieldGroup)].instruction += text;
        break;
      default:
        break;
    }
  }

  void MarkFieldUsed(int field) {
    // Text in an inner field also fills the fields around it, so the mark climbs through the
    // parents. It can stop at a used one, whose parents were marked along with it.
    for (int f = field; f >= 0 && !fieldEnds_[size_t(f)].used; f = doc_.fields[size_t(f)].parent)
      fieldEnds_[size_t(f)].used = true;
  }

  void FinishRun() {
    if (!runOpen_) return;
    runOpen_ = false;
    if (runText_.empty()) return;
    MendSurrogates(runText_);
    Run run;
    run.text = std::move(runText_);
    run.format = runFormat_;
    run.field = runField_;
    // A moved-from string has unspecified content, so it is emptied for the next run.
    runText_.clear();
    if (run.field >= 0) MarkFieldUsed(run.field);
    para_.runs.push_back(std::move(run));
  }

  void AddEmptyFieldRun(int field) {
    // The open run may be this field's own result. Filing it first sets the used mark; otherwise a
    // field with text would get an empty run as well.
    FinishRun();
    const FieldEnd& end = fieldEnds_[size_t(field)];
    if (end.used) return;
    Run run;
    run.format = end.hasResult ? end.resultFormat : st_.chr;
    run.field = field;
    para_.runs.push_back(std::move(run));
    MarkFieldUsed(field);
  }

  void AddObjectRun(int object) {
    FinishRun();
    Run run;
    run.text = std::u16string(1, kObjectChar);
    run.format = st_.chr;
    run.field = st_.field;
    run.object = object;
    if (run.field >= 0) MarkFieldUsed(run.field);
    para_.runs.push_back(std::move(run));
    ++objectRuns_;
  }

  void EndParagraph(ParaEnd end) {
    FinishRun();
    para_.format = st_.para;
    // A cell or row end shows that the paragraph is in a table even without \intbl. If the flag
    // stayed off, rowStart_ would move past the paragraph and EndRow would not give it its row.
    if (end == ParaEnd::Cell || end == ParaEnd::Row) para_.format.inTable = true;
    para_.end = end;
    // Without runs there is no other place for the character format, so the paragraph's mark keeps
    // it.
    if (para_.runs.empty()) para_.mark = st_.chr;
    doc_.paragraphs.push_back(std::move(para_));
    para_ = Paragraph();
    // rowStart_ is the first paragraph of the row being built. It stays put during table
    // paragraphs and follows the end of the list outside tables.
    if (!doc_.paragraphs.back().format.inTable) rowStart_ = doc_.paragraphs.size();
  }

  void EndRow() {
    FinishRun();
    // The last \cell has normally closed its paragraph already, so \row turns that end into a row
    // end: "a\cell b\cell\row" leaves the ends Cell and Row. Text after the last \cell becomes a
    // final cell that the row itself ends.
    bool cellBefore = !doc_.paragraphs.empty() && doc_.paragraphs.back().end == ParaEnd::Cell;
    if (para_.runs.empty()) {
      if (!cellBefore) return;  // a row without cells
      doc_.paragraphs.back().end = ParaEnd::Row;
    } else {
      EndParagraph(ParaEnd::Row);
    }
    // Rows that repeat the previous definition share it.
    if (doc_.rows.empty() || !(doc_.rows.back() == rowDef_)) doc_.rows.push_back(rowDef_);
    int index = int(doc_.rows.size() - 1);
    // The row is known only at its end, so its paragraphs are given the index afterwards.
    for (size_t i = rowStart_; i < doc_.paragraphs.size(); ++i) doc_.paragraphs[i].row = index;
    rowStart_ = doc_.paragraphs.size();
  }

  // ---- tables of fonts and colours

  void FinishFontEntry() {
    if (!fontOpen_) return;
    fontOpen_ = false;
    MendSurrogates(fontName_);
    TrimBlanks(fontName_);
    font_.face = std::move(fontName_);
    fontName_.clear();
    auto it = fontIndex_.find(fontNumber_);
    if (it != fontIndex_.end()) {
      // A number defined twice keeps its index and takes the later font.
      doc_.fonts[size_t(it->second)] = font_;
    } else {
      doc_.fonts.push_back(font_);
      fontIndex_[fontNumber_] = int(doc_.fonts.size() - 1);
    }
  }

  void FinishColor() {
    // An entry without components has no colour of its own. In "{\colortbl;\red255\green0\blue0;}"
    // the first ';' stores kNoColor at index 0 and the second stores red, so \cf1 is red and \cf0
    // has no set colour.
    colors_.push_back(colorSet_ ? RGB(red_, green_, blue_) : kNoColor);
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
  }

  // Colours are resolved when the word is read, not kept as indexes, so the table must come before
  // the text that uses it. An index outside the table gives kNoColor.
  COLORREF Color(int index) const {
    return index >= 0 && size_t(index) < colors_.size() ? colors_[size_t(index)] : kNoColor;
  }

  // ---- control words

  // A control word's numeric parameter.
  struct Param {
    bool given = false;
    int value = 0;  // 0 when not given
    // Toggles are on without a parameter and with any but 0.
    bool On() const { return !given || value != 0; }
  };

  enum class WordKind : uint8_t {
    Plain,
    Destination,  // begins a destination this reader understands: kept after "\*"
    Data,         // \bin: its parameter counts bytes that are never read as RTF
  };

  // Links a control word to the member that carries it out. Template arguments on the handlers let
  // many words share one body.
  struct Keyword {
    std::string_view word;
    void (Parser::*handler)(Param);
    WordKind kind = WordKind::Plain;
  };

  static const Keyword* FindKeyword(std::string_view word);

  void Word(std::string_view word, bool hasParam, int param) {
    // Earlier bytes must be decoded before a handler changes the format, font or destination.
    // Handlers rely on this and do not flush for themselves.
    Flush();
    const Keyword* k = word.size() <= kMaxWordLength ? FindKeyword(word) : nullptr;
    // Tested ahead of everything else, even in skipped groups and after "\*": the bytes that
    // follow may contain braces or backslashes and must be stepped over in any case.
    if (k && k->kind == WordKind::Data) {
      Binary(hasParam ? param : 0);
      return;
    }
    if (st_.star) {  // after "\*" a word this reader does not take as a destination skips the group
      st_.star = false;
      if (!k || k->kind != WordKind::Destination) {
        st_.dest = Dest::Skip;
        return;
      }
    }
    if (!k && word.size() > 2 && word.substr(0, 2) == "ul" && word != "ulc") k = FindKeyword("ul");  // underline kinds
    if (!k) {
      // An unknown word has no effect, but it still uses up one fallback character.
      Skipping();
      return;
    }
    // No handler runs in a skipped group, so the destination stays Skip until the group closes.
    if (st_.dest == Dest::Skip || Skipping()) return;
    (this->*k->handler)(Param{hasParam, param});
  }

  // -- document

  void Ignore(Param) {}

  template <uint32_t CodePage>
  void CharacterSet(Param) {
    // An explicit \ansicpg wins in either order; \mac after it changes nothing.
    if (!ansiCpgSet_) doc_.codePage = CodePage;
  }

  void AnsiCodePage(Param p) {
    if (p.given && p.value > 0) {
      doc_.codePage = uint32_t(p.value);
      ansiCpgSet_ = true;
    }
  }

  void DefaultFont(Param p) {
    if (!p.given) return;
    deff_ = p.value;
    // In the outermost group the font also becomes the current one, so text that names no font
    // gets it. Further in, it matters only to \plain and as the fallback for unknown numbers.
    if (stack_.size() <= 1) st_.chr.font = p.value;
  }

  void FallbackLength(Param p) {
    if (p.given) st_.uc = RtfClamp(p.value, 0, 16);
  }

  void UnicodeChar(Param p) { Unicode(p.given, p.value); }

  void BinaryData(Param) {}  // read by Word before any state applies

  // -- destinations

  void FontTableStart(Param) { st_.dest = Dest::FontTable; }

  void ColorTableStart(Param) {
    st_.dest = Dest::ColorTable;
    colors_.clear();
  }

  void FieldStart(Param) {
    if (st_.dest != Dest::Text) return;  // fields inside instructions add their result text
    st_.dest = Dest::FieldGroup;
    // Inside a field of depth 8 no further field is made. With fieldGroup at -1 its instruction is
    // dropped, and because st_.field is unchanged its result text counts towards the enclosing
    // field.
    if (st_.field >= 0 && fieldEnds_[size_t(st_.field)].depth >= kMaxFieldDepth) {
      st_.fieldGroup = -1;
      return;
    }
    // fields and fieldEnds_ grow together and share their indexes. A parent is always added before
    // its inner fields, which lets FinishDocument go backwards to meet inner ones first.
    doc_.fields.push_back(RichField{std::u16string(), st_.field});
    fieldEnds_.emplace_back();
    fieldEnds_.back().depth = st_.field >= 0 ? fieldEnds_[size_t(st_.field)].depth + 1 : 1;
    st_.fieldGroup = int(doc_.fields.size() - 1);
    st_.fieldOwner = true;
  }

  // A field inside an instruction leaves its group at FieldInst. Its own instruction is then
  // skipped here, while FieldResultStart changes nothing, so its result text flows into the outer
  // instruction.
  void FieldInstructionStart(Param) { st_.dest = st_.dest == Dest::FieldGroup ? Dest::FieldInst : Dest::Skip; }

  void FieldResultStart(Param) {
    if (st_.dest != Dest::FieldGroup) return;
    st_.dest = Dest::Text;
    if (st_.fieldGroup >= 0) {
      st_.field = st_.fieldGroup;
      st_.resultOwner = true;
    }
  }

  void PictureStart(Param) { StartPicture(); }

  void ObjectStart(Param) {
    if (st_.dest != Dest::Text) {
      st_.dest = Dest::Skip;
      return;
    }
    st_.dest = Dest::Object;
    st_.objectOwner = true;
    // Kept apart from the document until CloseGroup knows whether the result showed anything.
    // Objects can nest through their results, hence a stack.
    objects_.push_back(PendingObject{EmbeddedObject{}, objectRuns_});
    objects_.back().object.kind = ObjectKind::Embedded;
    objects_.back().object.id = pendingObjectId_;
    pendingObjectId_ = -1;
  }

  void ObjectResultStart(Param) {
    // The result is read as ordinary content, so a picture in it adds an object run and takes the
    // object's place.
    if (st_.dest == Dest::Object) st_.dest = Dest::Text;
  }

  void ShapePictureStart(Param) {}  // its picture is read as text content

  void UnicodePairStart(Param) {
    if (st_.dest == Dest::Text) st_.dest = Dest::Upr;
  }

  void UnicodeTextStart(Param) {
    if (st_.dest == Dest::Upr) st_.dest = Dest::Text;
  }

  void NextObjectId(Param p) {
    if (p.given) pendingObjectId_ = p.value >= 0 ? p.value : -1;  // negative: none
  }

  void SkippedGroupStart(Param) { st_.dest = Dest::Skip; }

  // -- font table

  void FontNumber(Param p) {
    if (st_.dest == Dest::FontTable) {
      // In the font table \f begins an entry, and it also completes one that had no ';'. Elsewhere
      // the same word selects a font.
      FinishFontEntry();
      fontOpen_ = true;
      fontNumber_ = p.given ? p.value : 0;
      font_ = RichFont();
      fontName_.clear();
    } else if (p.given) {
      st_.chr.font = p.value;
    }
  }

  void FontCharset(Param p) {
    // Like the other font properties, this counts only while an entry is open; after its ';' it
    // changes nothing.
    if (fontOpen_ && p.given) font_.charset = RtfClamp(p.value, 0, 255);
  }

  template <int Family>
  void FontFamily(Param) {
    if (fontOpen_) font_.family = Family;
  }

  void FontPitch(Param p) {
    if (fontOpen_ && p.given) font_.pitch = RtfClamp(p.value, 0, 2);
  }

  void FontCodePage(Param p) {
    if (fontOpen_ && p.given) font_.codePage = RtfClamp(p.value, 0, 65535);
  }

  // -- colour table

  template <int Parser::*Component>
  void ColorComponent(Param p) {
    if (st_.dest != Dest::ColorTable) return;
    this->*Component = p.given ? RtfClamp(p.value, 0, 255) : 0;
    // Keeps black apart from no colour: \red0\green0\blue0 stores RGB(0, 0, 0), an entry without
    // any component stores kNoColor.
    colorSet_ = true;
  }

  // -- character format

  void PlainFormat(Param) {
    st_.chr = CharFormat();
    // The cleared format would name font 0, which need not be the document's default.
    st_.chr.font = deff_;
  }

  template <bool CharFormat::*Flag>
  void CharToggle(Param p) {
    st_.chr.*Flag = p.On();
  }

  void UnderlineOff(Param) { st_.chr.underline = false; }

  template <int Script>
  void CharScript(Param) {
    st_.chr.script = Script;
  }

  // \up and \dn: raised or lowered unless their offset is 0 or less.
  template <int Script>
  void CharOffset(Param p) {
    st_.chr.script = (!p.given || p.value > 0) ? Script : 0;
  }

  // Half points: \fs24 is 12 points, which is also the size without a parameter. The range is 1 to
  // 1638 points.
  void FontSize(Param p) { st_.chr.halfPoints = p.given ? RtfClamp(p.value, 2, 3276) : 24; }

  void ForeColor(Param p) { st_.chr.color = Color(p.given ? p.value : 0); }

  void BackColor(Param p) { st_.chr.background = Color(p.given ? p.value : 0); }

  // -- paragraph format

  void ParagraphDefaults(Param) {
    st_.para = ParaFormat();
    // A kind or leader that no \tx has used yet would otherwise pass to the first stop of the next
    // paragraph definition.
    st_.tab = TabStop();
  }

  template <ParaAlign Align>
  void Alignment(Param) {
    st_.para.align = Align;
  }

  template <int ParaFormat::*Length>
  void ParaLength(Param p) {
    st_.para.*Length = Twips(p.value);
  }

  void LineSpacing(Param p) { st_.para.lineSpacing = p.given ? Twips(p.value) : 0; }

  void LineMultiple(Param p) { st_.para.lineMultiple = p.On(); }

  void InTable(Param) { st_.para.inTable = true; }

  template <TabStop::Kind Kind>
  void TabKind(Param) {
    st_.tab.kind = Kind;
  }

  template <TabStop::Leader Leader>
  void TabLeader(Param) {
    st_.tab.leader = Leader;
  }

  // \tx and \tb: a tab stop of the kind and leader given before it (\tb: a bar).
  template <bool Bar>
  void TabPosition(Param p) {
    TabStop tab = st_.tab;
    if (Bar) tab.kind = TabStop::Kind::Bar;
    tab.position = Twips(p.value);
    // Kind and leader hold for one stop; the next one starts as a plain stop again.
    st_.tab = TabStop();
    auto& tabs = st_.para.tabs;
    // The stops stay sorted by position, with no two at the same one. "\tx720\tqr\tx720" leaves a
    // single right-aligned stop at 720. With 32 stops stored, a new position is dropped, but an
    // existing one can still be replaced.
    auto at = std::lower_bound(tabs.begin(), tabs.end(), tab.position,
                               [](const TabStop& t, int position) { return t.position < position; });
    if (at != tabs.end() && at->position == tab.position) *at = tab;
    else if (tabs.size() < kMaxTabs) tabs.insert(at, tab);
  }

  // -- special characters

  template <ParaEnd End>
  void ParagraphEnd(Param) {
    // In a destination other than text, such as a field's instruction, the word ends nothing.
    if (st_.dest == Dest::Text) EndParagraph(End);
  }

  void RowEnd(Param) {
    if (st_.dest == Dest::Text) EndRow();
  }

  template <char16_t Char>
  void Character(Param) {
    static constexpr char16_t kChar = Char;
    Emit(std::u16string_view(&kChar, 1));
  }

  // The table gives \listtext and \pntext no destination kind, so their groups are read as text,
  // but skipped when the word follows "\*".
  void MarkerStart(Param) { st_.marker = true; }

  // -- tables

  void RowDefaults(Param) {
    // EndRow does not clear the definition, so a row without its own \trowd uses the previous one.
    rowDef_ = TableRow();
    cell_ = TableCell();
    borderSide_ = 0;
  }

  void CellEdge(Param p) {
    // \cellx completes a cell: the borders, padding and shading gathered in cell_ belong to it,
    // and the parameter is its right edge. In "\clcbpat2\cellx3000\cellx6000" only the first cell
    // is shaded. cell_ is reset even past the limit of 64, so that nothing leaks into a later
    // definition.
    cell_.right = Twips(p.value);
    if (rowDef_.cells.size() < kMaxCells) rowDef_.cells.push_back(cell_);
    cell_ = TableCell();
    borderSide_ = 0;
  }

  // A side's line: its keyword, then the line's kind ("none" takes it away).
  template <int Side>
  void CellBorder(Param) {
    // The inner assignment runs first and leaves borderSide_ with this side's bit alone, which is
    // then added to the cell's borders. Naming a side is enough to turn its line on, so kinds such
    // as \brdrs need no entry in the table.
    cell_.borders |= borderSide_ = 1 << Side;
  }

  void BorderNone(Param) { cell_.borders &= ~borderSide_; }

  void BorderWidth(Param p) {
    // After \trowd or \cellx no side is chosen, so a width that then comes without one, as in a
    // paragraph's border, changes nothing.
    for (int side = 0; side < 4; ++side)
      if (borderSide_ & (1 << side)) cell_.borderWidth[side] = RtfClamp(p.value, 0, kMaxBorderWidth);
  }

  template <int Side>
  void RowPadding(Param p) {
    rowDef_.padding[Side] = RtfClamp(p.value, 0, kMaxPadding);
  }

  // Word processors write a cell's top padding as "left" and its left
  // padding as "top"; the table maps them to the sides they mean.
  template <int Side>
  void CellPadding(Param p) {
    cell_.padding[Side] = RtfClamp(p.value, 0, kMaxPadding);
  }

  void CellShading(Param p) { cell_.shading = Color(p.value); }

  void RowGap(Param p) { rowDef_.gap = Twips(p.value); }

  void RowLeft(Param p) { rowDef_.left = Twips(p.value); }

  // -- pictures and objects

  EmbeddedObject* PictureBeingRead() {
    // The pointer goes into a vector that grows with later objects, so use it at once and do not
    // keep it. Null outside a \pict group makes the picture words do nothing there.
    return st_.dest == Dest::Picture && st_.picture >= 0 ? &doc_.objects[size_t(st_.picture)] : nullptr;
  }

  template <int EmbeddedObject::*Size>
  void PictureSize(Param p) {
    if (EmbeddedObject* o = PictureBeingRead()) o->*Size = RtfClamp(p.value, 0, kMaxTwips);
  }

  template <int EmbeddedObject::*Scale>
  void PictureScale(Param p) {
    // A percentage: 100 when the parameter is missing, and \picscalex0 becomes 1 rather than 0.
    if (EmbeddedObject* o = PictureBeingRead()) o->*Scale = p.given ? RtfClamp(p.value, 1, 10000) : 100;
  }

  template <PictureFormat Format>
  void PictureKind(Param) {
    if (EmbeddedObject* o = PictureBeingRead()) o->format = Format;
  }

  void Metafile(Param p) {
    if (EmbeddedObject* o = PictureBeingRead()) {
      o->format = PictureFormat::Wmf;
      // The parameter is the Windows mapping mode, so \wmetafile8 stores 8, the anisotropic mode.
      o->mapMode = p.given ? RtfClamp(p.value, 0, 8) : 0;
    }
  }

  void WindowPlaceholder(Param) {
    if (EmbeddedObject* o = PictureBeingRead()) o->kind = ObjectKind::Window;
  }

  template <int EmbeddedObject::*Goal>
  void ObjectGoal(Param p) {
    if (st_.dest == Dest::Object && !objects_.empty()) objects_.back().object.*Goal = RtfClamp(p.value, 0, kMaxTwips);
  }

  void StartPicture() {
    if (st_.dest != Dest::Text) {
      st_.dest = Dest::Skip;
      return;
    }
    EmbeddedObject o;
    o.id = pendingObjectId_;
    pendingObjectId_ = -1;
    doc_.objects.push_back(std::move(o));
    int index = int(doc_.objects.size() - 1);
    // Unlike an \object, a picture gets its entry and its run at once. Its place in the text is
    // fixed before the data is read, and the data is then appended to the stored object.
    AddObjectRun(index);
    st_.dest = Dest::Picture;
    st_.picture = index;
    hexNibble_ = -1;
  }

  void Unicode(bool hasParam, int param) {
    if (!hasParam) return;
    char16_t c = char16_t(uint32_t(param) & 0xFFFF);  // negative values count from 65536
    if (c != 0) Emit(std::u16string_view(&c, 1));
    skip_ = st_.uc;
  }

  void Binary(int count) {
    // A count beyond the end of the input takes what is left, and a negative one takes nothing.
    size_t n = count > 0 ? std::min(size_t(count), in_.size() - pos_) : 0;
    std::string_view data = in_.substr(pos_, n);
    pos_ += n;
    // pos_ has moved on already, as the bytes are not RTF whether they are used or not. The whole
    // block counts as one fallback character.
    if (Skipping()) return;
    if (st_.dest == Dest::Picture && st_.picture >= 0) doc_.objects[size_t(st_.picture)].data += data;
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool utf8Literals_ = false;
  bool implicitOuter_ = false;  // text that does not begin with a group
  bool done_ = false;
  RichDocument doc_;

  State st_;
  std::vector<State> stack_;
  size_t overflow_ = 0;
  int skip_ = 0;

  std::string bytes_;  // 8-bit text not yet decoded
  uint32_t bytesCodePage_ = 0;

  Paragraph para_;
  bool runOpen_ = false;
  std::u16string runText_;
  CharFormat runFormat_;
  int runField_ = -1;
  struct FieldEnd {
    bool used = false;       // some run holds (part of) the result
    bool hasResult = false;  // a result group was read
    int depth = 1;           // 1 for a field that is in no other field's result
    CharFormat resultFormat;
  };
  // One entry for each of doc_.fields, under the same index.
  std::vector<FieldEnd> fieldEnds_;

  // A font number as written in the text, not an index into doc_.fonts.
  int deff_ = 0;
  bool ansiCpgSet_ = false;
  std::unordered_map<int, int> fontIndex_;  // font number -> index
  bool fontOpen_ = false;
  int fontNumber_ = 0;
  RichFont font_;
  std::u16string fontName_;

  std::vector<COLORREF> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;

  TableRow rowDef_;
  TableCell cell_;      // the cell being defined
  int borderSide_ = 0;  // bit of the side whose line is being defined
  size_t rowStart_ = 0;

  int pendingObjectId_ = -1;
  std::vector<PendingObject> objects_;
  size_t objectRuns_ = 0;
  int hexNibble_ = -1;
};

// The control words, sorted for a binary search; a word missing here is
// skipped (with its group when it follows "\*").
const Parser::Keyword* Parser::FindKeyword(std::string_view word) {
  // The order is by byte, so a word comes before its longer forms: "ul", "ulnone", "up". Groups to
  // be skipped need their entries although unknown words are ignored: in "{\info{\title X}}" the X
  // would otherwise become document text.
  static constexpr Keyword kKeywords[] = {
      {"aftncn", &Parser::SkippedGroupStart, WordKind::Destination},
      {"aftnsep", &Parser::SkippedGroupStart, WordKind::Destination},
      {"aftnsepc", &Parser::SkippedGroupStart, WordKind::Destination},
      {"annotation", &Parser::SkippedGroupStart, WordKind::Destination},
      {"ansi", &Parser::Ignore},
      {"ansicpg", &Parser::AnsiCodePage},
      {"atnauthor", &Parser::SkippedGroupStart, WordKind::Destination},
      {"atndate", &Parser::SkippedGroupStart, WordKind::Destination},
      {"atnid", &Parser::SkippedGroupStart, WordKind::Destination},
      {"atnref", &Parser::SkippedGroupStart, WordKind::Destination},
      {"author", &Parser::SkippedGroupStart, WordKind::Destination},
      {"b", &Parser::CharToggle<&CharFormat::bold>},
      {"bin", &Parser::BinaryData, WordKind::Data},
      {"bkmkend", &Parser::SkippedGroupStart, WordKind::Destination},
      {"bkmkstart", &Parser::SkippedGroupStart, WordKind::Destination},
      {"blipuid", &Parser::SkippedGroupStart, WordKind::Destination},
      {"blue", &Parser::ColorComponent<&Parser::blue_>},
      {"brdrnil", &Parser::BorderNone},
      {"brdrnone", &Parser::BorderNone},
      {"brdrtbl", &Parser::BorderNone},
      {"brdrw", &Parser::BorderWidth},
      {"bullet", &Parser::Character<u'\u2022'>},
      {"buptim", &Parser::SkippedGroupStart, WordKind::Destination},
      {"category", &Parser::SkippedGroupStart, WordKind::Destination},
      {"cb", &Parser::BackColor},
      {"cell", &Parser::ParagraphEnd<ParaEnd::Cell>},
      {"cellx", &Parser::CellEdge},
      {"cf", &Parser::ForeColor},
      {"chcbpat", &Parser::BackColor},
      {"clbrdrb", &Parser::CellBorder<kCellBottom>},
      {"clbrdrl", &Parser::CellBorder<kCellLeft>},
      {"clbrdrr", &Parser::CellBorder<kCellRight>},
      {"clbrdrt", &Parser::CellBorder<kCellTop>},
      {"clcbpat", &Parser::CellShading},
      {"clpadb", &Parser::CellPadding<kCellBottom>},
      {"clpadl", &Parser::CellPadding<kCellTop>},
      {"clpadr", &Parser::CellPadding<kCellRight>},
      {"clpadt", &Parser::CellPadding<kCellLeft>},
      {"colorschememapping", &Parser::SkippedGroupStart, WordKind::Destination},
      {"colortbl", &Parser::ColorTableStart, WordKind::Destination},
      {"comment", &Parser::SkippedGroupStart, WordKind::Destination},
      {"company", &Parser::SkippedGroupStart, WordKind::Destination},
      {"cpg", &Parser::FontCodePage},
      {"creatim", &Parser::SkippedGroupStart, WordKind::Destination},
      {"datafield", &Parser::SkippedGroupStart, WordKind::Destination},
      {"datastore", &Parser::SkippedGroupStart, WordKind::Destination},
      {"deff", &Parser::DefaultFont},
      {"dibitmap", &Parser::PictureKind<PictureFormat::Dib>},
      {"dn", &Parser::CharOffset<-1>},
      {"doccomm", &Parser::SkippedGroupStart, WordKind::Destination},
      {"docvar", &Parser::SkippedGroupStart, WordKind::Destination},
      {"emdash", &Parser::Character<u'\u2014'>},
      {"emfblip", &Parser::PictureKind<PictureFormat::Emf>},
      {"emspace", &Parser::Character<u'\u2003'>},
      {"endash", &Parser::Character<u'\u2013'>},
      {"enspace", &Parser::Character<u'\u2002'>},
      {"f", &Parser::FontNumber},
      {"falt", &Parser::SkippedGroupStart, WordKind::Destination},
      {"fbidi", &Parser::FontFamily<7>},
      {"fcharset", &Parser::FontCharset},
      {"fdecor", &Parser::FontFamily<5>},
      {"fi", &Parser::ParaLength<&ParaFormat::firstIndent>},
      {"field", &Parser::FieldStart, WordKind::Destination},
      {"filetbl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"fldinst", &Parser::FieldInstructionStart, WordKind::Destination},
      {"fldrslt", &Parser::FieldResultStart, WordKind::Destination},
      {"fldtype", &Parser::SkippedGroupStart, WordKind::Destination},
      {"fmodern", &Parser::FontFamily<3>},
      {"fnil", &Parser::FontFamily<0>},
      {"fonttbl", &Parser::FontTableStart, WordKind::Destination},
      {"footer", &Parser::SkippedGroupStart, WordKind::Destination},
      {"footerf", &Parser::SkippedGroupStart, WordKind::Destination},
      {"footerl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"footerr", &Parser::SkippedGroupStart, WordKind::Destination},
      {"footnote", &Parser::SkippedGroupStart, WordKind::Destination},
      {"fprq", &Parser::FontPitch},
      {"froman", &Parser::FontFamily<1>},
      {"fs", &Parser::FontSize},
      {"fscript", &Parser::FontFamily<4>},
      {"fswiss", &Parser::FontFamily<2>},
      {"ftech", &Parser::FontFamily<6>},
      {"ftncn", &Parser::SkippedGroupStart, WordKind::Destination},
      {"ftnsep", &Parser::SkippedGroupStart, WordKind::Destination},
      {"ftnsepc", &Parser::SkippedGroupStart, WordKind::Destination},
      {"generator", &Parser::SkippedGroupStart, WordKind::Destination},
      {"green", &Parser::ColorComponent<&Parser::green_>},
      {"header", &Parser::SkippedGroupStart, WordKind::Destination},
      {"headerf", &Parser::SkippedGroupStart, WordKind::Destination},
      {"headerl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"headerr", &Parser::SkippedGroupStart, WordKind::Destination},
      {"highlight", &Parser::BackColor},
      {"i", &Parser::CharToggle<&CharFormat::italic>},
      {"info", &Parser::SkippedGroupStart, WordKind::Destination},
      {"intbl", &Parser::InTable},
      {"jpegblip", &Parser::PictureKind<PictureFormat::Jpeg>},
      {"keywords", &Parser::SkippedGroupStart, WordKind::Destination},
      {"latentstyles", &Parser::SkippedGroupStart, WordKind::Destination},
      {"ldblquote", &Parser::Character<u'\u201C'>},
      {"li", &Parser::ParaLength<&ParaFormat::leftIndent>},
      {"lin", &Parser::ParaLength<&ParaFormat::leftIndent>},
      {"line", &Parser::Character<kLineBreak>},
      {"listoverridetable", &Parser::SkippedGroupStart, WordKind::Destination},
      {"listpicture", &Parser::SkippedGroupStart, WordKind::Destination},
      {"listtable", &Parser::SkippedGroupStart, WordKind::Destination},
      {"listtext", &Parser::MarkerStart},
      {"lquote", &Parser::Character<u'\u2018'>},
      {"ltrmark", &Parser::Character<u'\u200E'>},
      {"mac", &Parser::CharacterSet<10000>},
      {"macpict", &Parser::PictureKind<PictureFormat::Mac>},
      {"manager", &Parser::SkippedGroupStart, WordKind::Destination},
      {"mmathPr", &Parser::SkippedGroupStart, WordKind::Destination},
      {"nestcell", &Parser::ParagraphEnd<ParaEnd::Cell>},
      {"nestrow", &Parser::RowEnd},
      {"nonesttables", &Parser::SkippedGroupStart, WordKind::Destination},
      {"nonshppict", &Parser::SkippedGroupStart, WordKind::Destination},
      {"nosupersub", &Parser::CharScript<0>},
      {"objalias", &Parser::SkippedGroupStart, WordKind::Destination},
      {"objclass", &Parser::SkippedGroupStart, WordKind::Destination},
      {"objdata", &Parser::SkippedGroupStart, WordKind::Destination},
      {"object", &Parser::ObjectStart, WordKind::Destination},
      {"objh", &Parser::ObjectGoal<&EmbeddedObject::goalHeight>},
      {"objname", &Parser::SkippedGroupStart, WordKind::Destination},
      {"objsect", &Parser::SkippedGroupStart, WordKind::Destination},
      {"objtime", &Parser::SkippedGroupStart, WordKind::Destination},
      {"objw", &Parser::ObjectGoal<&EmbeddedObject::goalWidth>},
      {"operator", &Parser::SkippedGroupStart, WordKind::Destination},
      {"page", &Parser::ParagraphEnd<ParaEnd::Paragraph>},
      {"panose", &Parser::SkippedGroupStart, WordKind::Destination},
      {"par", &Parser::ParagraphEnd<ParaEnd::Paragraph>},
      {"pard", &Parser::ParagraphDefaults},
      {"pc", &Parser::CharacterSet<437>},
      {"pca", &Parser::CharacterSet<850>},
      {"pgdsctbl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"pich", &Parser::PictureSize<&EmbeddedObject::height>},
      {"pichgoal", &Parser::PictureSize<&EmbeddedObject::goalHeight>},
      {"picprop", &Parser::SkippedGroupStart, WordKind::Destination},
      {"picscalex", &Parser::PictureScale<&EmbeddedObject::scaleX>},
      {"picscaley", &Parser::PictureScale<&EmbeddedObject::scaleY>},
      {"pict", &Parser::PictureStart, WordKind::Destination},
      {"picw", &Parser::PictureSize<&EmbeddedObject::width>},
      {"picwgoal", &Parser::PictureSize<&EmbeddedObject::goalWidth>},
      {"plain", &Parser::PlainFormat},
      {"pn", &Parser::SkippedGroupStart, WordKind::Destination},
      {"pngblip", &Parser::PictureKind<PictureFormat::Png>},
      {"pnseclvl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"pntext", &Parser::MarkerStart},
      {"pntxta", &Parser::SkippedGroupStart, WordKind::Destination},
      {"pntxtb", &Parser::SkippedGroupStart, WordKind::Destination},
      {"printim", &Parser::SkippedGroupStart, WordKind::Destination},
      {"private", &Parser::SkippedGroupStart, WordKind::Destination},
      {"qc", &Parser::Alignment<ParaAlign::Center>},
      {"qd", &Parser::Alignment<ParaAlign::Justify>},
      {"qj", &Parser::Alignment<ParaAlign::Justify>},
      {"ql", &Parser::Alignment<ParaAlign::Left>},
      {"qmspace", &Parser::Character<u'\u2005'>},
      {"qr", &Parser::Alignment<ParaAlign::Right>},
      {"rdblquote", &Parser::Character<u'\u201D'>},
      {"red", &Parser::ColorComponent<&Parser::red_>},
      {"result", &Parser::ObjectResultStart, WordKind::Destination},
      {"revtbl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"revtim", &Parser::SkippedGroupStart, WordKind::Destination},
      {"ri", &Parser::ParaLength<&ParaFormat::rightIndent>},
      {"rin", &Parser::ParaLength<&ParaFormat::rightIndent>},
      {"row", &Parser::RowEnd},
      {"rquote", &Parser::Character<u'\u2019'>},
      {"rsidtbl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"rtf", &Parser::Ignore},
      {"rtlmark", &Parser::Character<u'\u200F'>},
      {"rxe", &Parser::SkippedGroupStart, WordKind::Destination},
      {"sa", &Parser::ParaLength<&ParaFormat::spaceAfter>},
      {"sb", &Parser::ParaLength<&ParaFormat::spaceBefore>},
      {"sect", &Parser::ParagraphEnd<ParaEnd::Paragraph>},
      {"shpinst", &Parser::SkippedGroupStart, WordKind::Destination},
      {"shppict", &Parser::ShapePictureStart, WordKind::Destination},
      {"shprslt", &Parser::SkippedGroupStart, WordKind::Destination},
      {"sl", &Parser::LineSpacing},
      {"slmult", &Parser::LineMultiple},
      {"sscharaux", &Parser::NextObjectId, WordKind::Destination},
      {"sshlink", &Parser::CharToggle<&CharFormat::linkStyle>},
      {"sswindow", &Parser::WindowPlaceholder},
      {"strike", &Parser::CharToggle<&CharFormat::strike>},
      {"striked", &Parser::CharToggle<&CharFormat::strike>},
      {"stylesheet", &Parser::SkippedGroupStart, WordKind::Destination},
      {"sub", &Parser::CharScript<-1>},
      {"subject", &Parser::SkippedGroupStart, WordKind::Destination},
      {"super", &Parser::CharScript<1>},
      {"tab", &Parser::Character<u'\t'>},
      {"tb", &Parser::TabPosition<true>},
      {"tc", &Parser::SkippedGroupStart, WordKind::Destination},
      {"template", &Parser::SkippedGroupStart, WordKind::Destination},
      {"themedata", &Parser::SkippedGroupStart, WordKind::Destination},
      {"title", &Parser::SkippedGroupStart, WordKind::Destination},
      {"tldot", &Parser::TabLeader<TabStop::Leader::Dots>},
      {"tleq", &Parser::TabLeader<TabStop::Leader::Equals>},
      {"tlhyph", &Parser::TabLeader<TabStop::Leader::Hyphens>},
      {"tlmdot", &Parser::TabLeader<TabStop::Leader::MiddleDots>},
      {"tlth", &Parser::TabLeader<TabStop::Leader::ThickLine>},
      {"tlul", &Parser::TabLeader<TabStop::Leader::Underline>},
      {"tqc", &Parser::TabKind<TabStop::Kind::Center>},
      {"tqdec", &Parser::TabKind<TabStop::Kind::Decimal>},
      {"tqr", &Parser::TabKind<TabStop::Kind::Right>},
      {"trgaph", &Parser::RowGap},
      {"trleft", &Parser::RowLeft},
      {"trowd", &Parser::RowDefaults},
      {"trpaddb", &Parser::RowPadding<kCellBottom>},
      {"trpaddl", &Parser::RowPadding<kCellLeft>},
      {"trpaddr", &Parser::RowPadding<kCellRight>},
      {"trpaddt", &Parser::RowPadding<kCellTop>},
      {"tx", &Parser::TabPosition<false>},
      {"txe", &Parser::SkippedGroupStart, WordKind::Destination},
      {"u", &Parser::UnicodeChar},
      {"uc", &Parser::FallbackLength},
      {"ud", &Parser::UnicodeTextStart, WordKind::Destination},
      {"ul", &Parser::CharToggle<&CharFormat::underline>},
      {"ulnone", &Parser::UnderlineOff},
      {"up", &Parser::CharOffset<1>},
      {"upr", &Parser::UnicodePairStart, WordKind::Destination},
      {"userprops", &Parser::SkippedGroupStart, WordKind::Destination},
      {"v", &Parser::CharToggle<&CharFormat::hidden>},
      {"wbitmap", &Parser::PictureKind<PictureFormat::Bitmap>},
      {"wmetafile", &Parser::Metafile},
      {"xe", &Parser::SkippedGroupStart, WordKind::Destination},
      {"xmlnstbl", &Parser::SkippedGroupStart, WordKind::Destination},
      {"zwj", &Parser::Character<u'\u200D'>},
      {"zwnj", &Parser::Character<u'\u200C'>},
  };
  // A misplaced entry would make the search miss words without a sign, so the order is checked at
  // compile time.
  static_assert(std::ranges::is_sorted(kKeywords, {}, &Keyword::word));
  const Keyword* k = std::ranges::lower_bound(kKeywords, word, {}, &Keyword::word);
  // lower_bound gives the first entry that is not less than the word, which need not be equal:
  // "bo" stops at "brdrnil".
  return k != std::end(kKeywords) && k->word == word ? k : nullptr;
}

}  // namespace

// The prefix alone is not enough; at least one more byte must follow. Blanks before the brace are
// refused here, though the parser would accept them.
bool RtfReader::IsRtf(std::string_view bytes) { return bytes.size() > 5 && bytes.substr(0, 5) == "{\\rtf"; }

// Does not ask IsRtf first: input without an opening brace is read too, with its plain characters
// as text.
RichDocument RtfReader::Read(std::string_view rtf) { return Parser(rtf).Parse(); }
