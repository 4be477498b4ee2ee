/*
 * Edits a RichDocument in place and converts between paragraph and column positions and flat
 * offsets. Columns count UTF-16 units over the text of all runs, hidden text and object characters
 * included. The editing functions clamp their positions, split runs at the edges of the range and
 * then work on whole runs; split runs are not joined again. Insertions answer the position behind
 * the new content, while other positions and run pointers a caller holds may no longer fit after
 * an edit. Slice cuts copies and leaves its source alone.
 */
#include "platform/richtext/RichEdit.h"

#include <algorithm>

namespace richedit {

int ParaLength(const Paragraph& p) {
  int n = 0;
  for (const Run& r : p.runs) n += int(r.text.size());
  return n;
}

TextPos End(const RichDocument& doc) {
  if (doc.paragraphs.empty()) return TextPos{};
  return TextPos{int(doc.paragraphs.size()) - 1, ParaLength(doc.paragraphs.back())};
}

TextPos Clamp(const RichDocument& doc, TextPos pos) {
  if (doc.paragraphs.empty()) return TextPos{};
  // The paragraph has to be settled first, because the limit for the column is that paragraph's
  // length.
  pos.para = std::clamp(pos.para, 0, int(doc.paragraphs.size()) - 1);
  pos.col = std::clamp(pos.col, 0, ParaLength(doc.paragraphs[size_t(pos.para)]));
  return pos;
}

int ToOffset(const RichDocument& doc, TextPos pos) {
  pos = Clamp(doc, pos);
  int offset = 0;
  // The 1 stands for the paragraph's end. With paragraphs "ab" and "cd", paragraph 1, column 1 is
  // offset 2 + 1 + 1 = 4.
  for (int i = 0; i < pos.para; ++i) offset += ParaLength(doc.paragraphs[size_t(i)]) + 1;
  return offset + pos.col;
}

TextPos FromOffset(const RichDocument& doc, int offset) {
  if (offset < 0) return End(doc);
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    const int len = ParaLength(doc.paragraphs[i]);
    // Offset len still belongs to this paragraph, as its end; the next one starts at len + 1. For
    // "ab" and "cd", offset 4 becomes 4 - 3 = 1 in the second paragraph. Offsets that are negative
    // or too large give the document's end.
    if (offset <= len) return TextPos{int(i), offset};
    offset -= len + 1;
  }
  return End(doc);
}

const Run* RunAt(const RichDocument& doc, TextPos pos) {
  if (pos.para < 0 || size_t(pos.para) >= doc.paragraphs.size()) return nullptr;
  const Paragraph& p = doc.paragraphs[size_t(pos.para)];
  int col = 0;
  for (const Run& r : p.runs) {
    col += int(r.text.size());
    // On the border of two runs the right one wins: with "ab" and "c", column 2 finds "c". At the
    // paragraph's end the last run answers.
    if (pos.col < col) return &r;
  }
  return p.runs.empty() ? nullptr : &p.runs.back();
}

namespace {

// Splits the runs so that one begins at `col`; answers its index (the count
// of runs for the paragraph's end).
size_t SplitAt(Paragraph& p, int col) {
  int at = 0;
  for (size_t i = 0; i < p.runs.size(); ++i) {
    const int len = int(p.runs[i].text.size());
    // An existing border needs no split. With runs "ab" and "cd", column 2 answers 1 at once;
    // column 3 cuts "cd" into "c" and "d" and answers 2.
    if (col == at) return i;
    if (col < at + len) {
      // Copying the whole run lets the second half keep the format and field of the first.
      Run tail = p.runs[i];
      tail.text = p.runs[i].text.substr(size_t(col - at));
      p.runs[i].text.resize(size_t(col - at));
      p.runs.insert(p.runs.begin() + ptrdiff_t(i) + 1, std::move(tail));
      return i + 1;
    }
    at += len;
  }
  return p.runs.size();
}

// Clamp cannot give a usable position in a document without paragraphs, so insertions call this
// before they index one.
void EnsureParagraph(RichDocument& doc) {
  if (doc.paragraphs.empty()) doc.paragraphs.emplace_back();
}

}  // namespace

void DeleteRange(RichDocument& doc, TextPos from, TextPos to) {
  from = Clamp(doc, from);
  to = Clamp(doc, to);
  // Besides empty and reversed ranges this stops an empty document, where both ends clamp to the
  // same position, before a paragraph is indexed.
  if (!(from < to)) return;
  Paragraph& first = doc.paragraphs[size_t(from.para)];
  if (from.para == to.para) {
    // The start is split first, since that split can shift later indexes. Deleting columns 1 to 3
    // of "abcd" gives a = 1, then b = 2, and leaves "a" and "d".
    size_t a = SplitAt(first, from.col);
    size_t b = SplitAt(first, to.col);
    first.runs.erase(first.runs.begin() + ptrdiff_t(a), first.runs.begin() + ptrdiff_t(b));
    return;
  }
  Paragraph& last = doc.paragraphs[size_t(to.para)];
  size_t b = SplitAt(last, to.col);
  // What survives of the last paragraph is copied out before the erase below destroys it.
  std::vector<Run> tail(last.runs.begin() + ptrdiff_t(b), last.runs.end());
  const ParaEnd end = last.end;
  const int row = last.row;
  size_t a = SplitAt(first, from.col);
  first.runs.erase(first.runs.begin() + ptrdiff_t(a), first.runs.end());
  first.runs.insert(first.runs.end(), tail.begin(), tail.end());
  // The first paragraph's own end lies in the deleted range, so the joined paragraph ends as the
  // last one did; its format stays that of the first.
  first.end = end;
  if (first.row < 0) first.row = row;
  doc.paragraphs.erase(doc.paragraphs.begin() + from.para + 1, doc.paragraphs.begin() + to.para + 1);
}

TextPos InsertText(RichDocument& doc, TextPos at, std::u16string_view text, const CharFormat& format) {
  EnsureParagraph(doc);
  at = Clamp(doc, at);
  std::u16string piece;
  // Puts the collected text in as one run and moves `at` behind it. It must run before a paragraph
  // is split, so that the split falls after the text. The new run belongs to no field.
  auto flush = [&] {
    if (piece.empty()) return;
    Paragraph& p = doc.paragraphs[size_t(at.para)];
    size_t i = SplitAt(p, at.col);
    Run r;
    r.text = piece;
    r.format = format;
    p.runs.insert(p.runs.begin() + ptrdiff_t(i), std::move(r));
    at.col += int(piece.size());
    piece.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n' || c == u'\u0015' || c == u'\u2029') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      flush();
      Paragraph& p = doc.paragraphs[size_t(at.para)];
      size_t k = SplitAt(p, at.col);
      Paragraph next;
      next.format = p.format;
      // Taken before p.end is overwritten: when a cell's text is split, the later part keeps the
      // cell end and the earlier part gets a plain paragraph end.
      next.end = p.end;
      next.row = p.row;
      next.runs.assign(p.runs.begin() + ptrdiff_t(k), p.runs.end());
      p.runs.erase(p.runs.begin() + ptrdiff_t(k), p.runs.end());
      p.end = ParaEnd::Paragraph;
      // An emptied paragraph's mark takes the inserted format.
      next.mark = next.runs.empty() ? std::optional<CharFormat>(format) : std::nullopt;
      if (p.runs.empty()) p.mark = format;
      // May move the paragraphs in memory, so p is not valid after this. Inserting "x\ny" between
      // "ab" and "cd" gives "abx" and "ycd", and the answer is paragraph 1, column 1.
      doc.paragraphs.insert(doc.paragraphs.begin() + at.para + 1, std::move(next));
      at = TextPos{at.para + 1, 0};
    } else if (c == u'\u000B' || c == kLineBreak) {
      piece += kLineBreak;
    } else if (c >= 0x20 || c == u'\t') {
      piece += c;
    }
  }
  flush();
  return at;
}

TextPos InsertObject(RichDocument& doc, TextPos at, int object, const CharFormat& format) {
  EnsureParagraph(doc);
  at = Clamp(doc, at);
  Paragraph& p = doc.paragraphs[size_t(at.para)];
  size_t i = SplitAt(p, at.col);
  Run r;
  r.text = std::u16string(1, kObjectChar);
  r.format = format;
  // The index is stored unchecked; the object's entry in the document's table is the caller's
  // concern.
  r.object = object;
  p.runs.insert(p.runs.begin() + ptrdiff_t(i), std::move(r));
  return TextPos{at.para, at.col + 1};
}

void FormatRange(RichDocument& doc, TextPos from, TextPos to, const std::function<void(CharFormat&)>& change) {
  from = Clamp(doc, from);
  to = Clamp(doc, to);
  // The test for paragraphs is needed because an empty document clamps both ends to the same
  // position, which would let the loop start.
  for (int k = from.para; k <= to.para && !doc.paragraphs.empty(); ++k) {
    Paragraph& p = doc.paragraphs[size_t(k)];
    size_t a = k == from.para ? SplitAt(p, from.col) : 0;
    size_t b = k == to.para ? SplitAt(p, to.col) : p.runs.size();
    for (size_t i = a; i < b; ++i) change(p.runs[i].format);
  }
}

RichDocument Slice(const RichDocument& doc, TextPos from, TextPos to) {
  RichDocument out;
  out.codePage = doc.codePage;
  out.defaultFont = doc.defaultFont;
  // The tables are copied whole, so the indexes in the copied runs and paragraphs stay valid
  // without renumbering.
  out.fonts = doc.fonts;
  out.fields = doc.fields;
  out.objects = doc.objects;
  out.rows = doc.rows;
  from = Clamp(doc, from);
  to = Clamp(doc, to);
  if (!(from < to)) return out;
  for (int k = from.para; k <= to.para; ++k) {
    Paragraph p = doc.paragraphs[size_t(k)];
    // The end is cut before the start, as cutting the start would shift the columns of a range
    // within one paragraph. A range that reaches the paragraph's end keeps that end, and PlainText
    // then includes its line break or tab.
    if (k == to.para) {
      const bool whole = to.col >= ParaLength(p);
      const size_t cut = SplitAt(p, to.col);
      p.runs.erase(p.runs.begin() + ptrdiff_t(cut), p.runs.end());
      if (!whole) p.end = ParaEnd::None;
    }
    if (k == from.para) {
      const size_t cut = SplitAt(p, from.col);
      p.runs.erase(p.runs.begin(), p.runs.begin() + ptrdiff_t(cut));
    }
    out.paragraphs.push_back(std::move(p));
  }
  return out;
}

std::u16string PlainText(const RichDocument& doc, TextPos from, TextPos to) {
  return Slice(doc, from, to).GetPlainText();
}

int LinkAt(const RichDocument& doc, TextPos pos) {
  if (pos.para < 0 || size_t(pos.para) >= doc.paragraphs.size()) return -1;
  const Paragraph& p = doc.paragraphs[size_t(pos.para)];
  int col = 0;
  for (const Run& r : p.runs) {
    const int len = int(r.text.size());
    // Only a character inside a run counts, so the paragraph's end is never on a link, unlike in
    // RunAt.
    if (pos.col >= col && pos.col < col + len) {
      // Climbs from the innermost field outwards, so a nested link wins over its enclosing one.
      // The limit of 64 steps ends the walk if parents form a loop.
      for (int f = r.field, guard = 0; f >= 0 && size_t(f) < doc.fields.size() && guard < 64;
           f = doc.fields[size_t(f)].parent, ++guard)
        if (doc.fields[size_t(f)].IsHyperlink()) return f;
      return -1;
    }
    col += len;
  }
  return -1;
}

bool FieldRange(const RichDocument& doc, int field, TextPos* from, TextPos* to) {
  bool found = false;
  for (size_t k = 0; k < doc.paragraphs.size(); ++k) {
    int col = 0;
    for (const Run& r : doc.paragraphs[k].runs) {
      bool inside = false;
      for (int f = r.field, guard = 0; f >= 0 && size_t(f) < doc.fields.size() && guard < 64;
           f = doc.fields[size_t(f)].parent, ++guard)
        if (f == field) inside = true;
      if (inside) {
        // The start is set once and the end moves with every match, so the range spans from the
        // first run to the last, with anything between them. Without a match neither output is
        // written.
        if (!found) *from = TextPos{int(k), col};
        *to = TextPos{int(k), col + int(r.text.size())};
        found = true;
      }
      col += int(r.text.size());
    }
  }
  return found;
}

}  // namespace richedit
