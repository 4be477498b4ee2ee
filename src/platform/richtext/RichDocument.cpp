/*
 * Answers questions about the document model and builds a model from plain text. Text queries walk
 * the paragraphs and their runs in order, while font and field queries follow the indexes held in
 * formats and runs, checking their range before use. Field instructions are parsed again on each
 * call, so a changed instruction takes effect at once. The code page search goes from the font to
 * its character set and then to the document, a 0 passing the question on to the next step.
 */
#include "platform/richtext/RichDocument.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Splits an instruction into its words; a quoted word loses its quotes.
std::vector<std::u16string> Words(std::u16string_view s) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    std::u16string w;
    // A quote counts only at the start of a word; without a closing quote the word runs to the
    // end. An empty pair of quotes gives an empty word.
    if (s[i] == u'"') {
      ++i;
      while (i < s.size() && s[i] != u'"') w += s[i++];
      if (i < s.size()) ++i;
    } else {
      while (i < s.size() && !IsBlank(s[i])) w += s[i++];
    }
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace

std::u16string RichField::Kind() const {
  std::u16string kind;
  size_t i = 0;
  while (i < instruction.size() && IsBlank(instruction[i])) ++i;
  for (; i < instruction.size() && !IsBlank(instruction[i]); ++i) {
    char16_t c = instruction[i];
    kind += (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  }
  return kind;
}

std::u16string RichField::LinkCode() const {
  if (!IsHyperlink()) return std::u16string();
  std::u16string_view rest(instruction);
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  while (i < rest.size() && !IsBlank(rest[i])) ++i;
  std::vector<std::u16string> words = Words(rest.substr(i));
  for (size_t k = 0; k < words.size(); ++k) {
    // HYPERLINK \l "a" "b" yields the words \l, a and b: the first two are passed over and b is
    // the target. A switch at the very end just ends the loop.
    if (!words[k].empty() && words[k][0] == u'\\') {
      ++k;  // a switch and its argument
      continue;
    }
    return words[k];
  }
  return std::u16string();
}

std::u16string RichDocument::GetPlainText() const {
  std::u16string out;
  for (const Paragraph& p : paragraphs) {
    for (const Run& r : p.runs) {
      if (r.object >= 0 || r.format.hidden) continue;
      // Soft hyphens are only hints for breaking a line, so they are not part of the text.
      for (char16_t c : r.text) {
        if (c == kLineBreak) out += u"\r\n";
        else if (c != u'\u00AD') out += c;
      }
    }
    switch (p.end) {
      case ParaEnd::Paragraph:
      case ParaEnd::Row:
        out += u"\r\n";
        break;
      case ParaEnd::Cell:
        out += u'\t';
        break;
      // A paragraph without an end adds nothing, so a text cut off inside a paragraph gains no
      // line break.
      case ParaEnd::None:
        break;
    }
  }
  return out;
}

RichDocument RichDocument::FromPlainText(std::u16string_view text, const RichFont& font, const CharFormat& format) {
  RichDocument doc;
  doc.fonts.push_back(font);
  CharFormat fmt = format;
  // The new document has a single font, at index 0, so an index the caller's format held for
  // another font table must not survive.
  fmt.font = 0;
  doc.paragraphs.emplace_back();
  std::u16string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    Run run;
    run.text = std::move(pending);
    run.format = fmt;
    doc.paragraphs.back().runs.push_back(std::move(run));
    // A moved-from string has no specified content; clearing it makes it fit for the next run.
    pending.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n' || c == u'\u0015' || c == u'\u2029') {
      // CR LF is one end, not two: "a\r\nb" gives two paragraphs, but "a\n\rb" gives three.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      flush();
      doc.paragraphs.back().end = ParaEnd::Paragraph;
      doc.paragraphs.emplace_back();
    } else if (c == u'\v' || c == kLineBreak) {
      pending += kLineBreak;
    } else if (c == u'\t' || c >= 0x20) {
      pending += c;
    }
  }
  flush();
  // Each paragraph end opens a new paragraph, so "a\r\n" leaves an empty one behind, which goes.
  // Empty input keeps its only paragraph.
  if (doc.paragraphs.size() > 1 && doc.paragraphs.back().runs.empty()) doc.paragraphs.pop_back();
  for (Paragraph& p : doc.paragraphs)
    if (p.runs.empty()) p.mark = fmt;
  return doc;
}

CharFormat RichDocument::FirstCharFormat() const {
  const Run* first = nullptr;
  for (const Paragraph& p : paragraphs) {
    for (const Run& r : p.runs) {
      // Kept as the fallback for a document whose runs hold only objects or no text.
      if (!first) first = &r;
      if (!r.text.empty() && r.object < 0) return r.format;
    }
  }
  if (first) return first->format;
  CharFormat fmt;
  fmt.font = defaultFont;
  return fmt;
}

const RichFont* RichDocument::FontOf(const CharFormat& format) const {
  // The sign is tested first, since a negative index would turn into a huge size_t.
  if (format.font < 0 || size_t(format.font) >= fonts.size()) return nullptr;
  return &fonts[size_t(format.font)];
}

uint32_t RichDocument::CharsetCodePage(int charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 2:
      return 28591;  // symbol fonts: bytes are glyph numbers, kept as they are
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    // Also reached by -1, a font without a character set; CodePageOf then uses the document's code
    // page.
    default:
      return 0;
  }
}

uint32_t RichDocument::CodePageOf(const CharFormat& format) const {
  if (const RichFont* f = FontOf(format)) {
    if (f->codePage > 0) return uint32_t(f->codePage);
    if (uint32_t cp = CharsetCodePage(f->charset)) return cp;
  }
  return codePage;
}

std::vector<int> RichDocument::Hyperlinks() const {
  std::vector<int> out;
  // A field can span many runs but is listed once. A nested link comes before its enclosing one if
  // the first run met lies in both.
  std::vector<bool> seen(fields.size(), false);
  for (const Paragraph& p : paragraphs) {
    for (const Run& r : p.runs) {
      // Parents come before their children; anything else ends the walk.
      for (int f = r.field; f >= 0 && size_t(f) < fields.size();
           f = fields[size_t(f)].parent < f ? fields[size_t(f)].parent : -1) {
        if (seen[size_t(f)]) continue;
        seen[size_t(f)] = true;
        if (fields[size_t(f)].IsHyperlink()) out.push_back(f);
      }
    }
  }
  return out;
}
