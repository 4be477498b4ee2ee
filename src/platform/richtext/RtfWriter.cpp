/*
 * Turns a RichDocument into RTF text, built up in one string by a writer that lives for a single
 * call. Two passes over the document come first: one numbers the colors, the other finds the run
 * at which each field ends. The header, font table and color table follow, then the paragraphs in
 * order. Formats refer to fonts and colors by their place in those tables, so the passes must run
 * before any output that uses them. Fields may span runs and paragraphs, so a stack of open fields
 * is carried from run to run and decides when their groups open and close.
 */
#include "platform/richtext/RtfWriter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"

namespace {

// Indexed by the font's family number, so the order matters; WriteFonts uses entry 0 for a number
// outside 0 to 7.
const char* const kFamilies[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"};
const char kHex[] = "0123456789abcdef";

class Writer {
 public:
  explicit Writer(const RichDocument& doc) : doc_(doc) {}

  std::string Write() {
    CollectColors();
    FindLastRuns();
    out_ += "{\\rtf1\\ansi";
    if (doc_.codePage != 0) Number("\\ansicpg", int(doc_.codePage));
    // A default font outside the font table falls back to font 0.
    int deff = doc_.defaultFont >= 0 && size_t(doc_.defaultFont) < doc_.fonts.size() ? doc_.defaultFont : 0;
    Number("\\deff", deff);
    out_ += "\\uc1\r\n";
    WriteFonts();
    WriteColors();
    for (size_t i = 0; i < doc_.paragraphs.size(); ++i) WriteParagraph(i);
    CloseFields(0);
    out_ += "}\r\n";
    return std::move(out_);
  }

 private:
  void Number(const char* word, int value) {
    out_ += word;
    out_ += std::to_string(value);
  }

  // ---- tables

  void CollectColors() {
    // The emplace only filters out repeats here, with 0 as a placeholder. The vector keeps the
    // order of first use, which becomes the table order.
    auto add = [&](COLORREF c) {
      if (c != kNoColor && colorIndex_.emplace(c, 0).second) colors_.push_back(c);
    };
    for (const Paragraph& p : doc_.paragraphs) {
      for (const Run& r : p.runs) {
        add(r.format.color);
        add(r.format.background);
      }
      if (p.mark) {
        add(p.mark->color);
        add(p.mark->background);
      }
    }
    for (const TableRow& row : doc_.rows)
      for (const TableCell& cell : row.cells) add(cell.shading);
    // Numbering starts at 1 because entry 0 is the empty one that WriteColors puts first. Red,
    // blue, red gives red 1 and blue 2.
    for (size_t i = 0; i < colors_.size(); ++i) colorIndex_[colors_[i]] = int(i + 1);
  }

  void WriteFonts() {
    out_ += "{\\fonttbl";
    for (size_t i = 0; i < doc_.fonts.size(); ++i) {
      const RichFont& f = doc_.fonts[i];
      // The number is the font's index in the document, which is what Format writes for a run.
      Number("{\\f", int(i));
      out_ += '\\';
      out_ += kFamilies[f.family >= 0 && f.family < 8 ? f.family : 0];
      if (f.charset >= 0) Number("\\fcharset", f.charset);
      if (f.pitch > 0) Number("\\fprq", f.pitch);
      if (f.codePage > 0) Number("\\cpg", f.codePage);
      out_ += ' ';
      // The font's own code page wins, then the one of its character set; when both give 0, the
      // document's is used for the name.
      uint32_t cp = f.codePage > 0 ? uint32_t(f.codePage) : RichDocument::CharsetCodePage(f.charset);
      Text(f.face, cp ? cp : doc_.codePage, true);
      out_ += ";}";
    }
    out_ += "}\r\n";
  }

  void WriteColors() {
    if (colors_.empty()) return;
    // The lone ';' is entry 0, the automatic color. Without it every index would be off by one.
    out_ += "{\\colortbl;";
    for (COLORREF c : colors_) {
      Number("\\red", GetRValue(c));
      Number("\\green", GetGValue(c));
      Number("\\blue", GetBValue(c));
      out_ += ';';
    }
    out_ += "}\r\n";
  }

  // ---- text

  // The bytes of one character in a code page, "" when it has none.
  const std::string& Fallback(uint32_t cp, char16_t c) {
    // The character fills the low 16 bits and the code page sits above them, so no two pairs share
    // a key. Empty results are cached too.
    uint64_t key = (uint64_t(cp) << 16) | c;
    auto it = fallback_.find(key);
    if (it != fallback_.end()) return it->second;
    std::string bytes;
    // Half of a surrogate pair can't be converted alone, so it gets the empty result and Text
    // writes '?' for it.
    if (!IsSurrogate(c)) {
      bytes = Utf16ToCodePage(cp, std::u16string_view(&c, 1));
      // A single byte beyond ASCII is a faithful fallback; '?' and ASCII
      // look-alikes are not.
      if (bytes.size() != 1 || uint8_t(bytes[0]) < 0x80) bytes.clear();
    }
    // The reference stays valid as the cache grows, since map nodes don't move.
    return fallback_.emplace(key, std::move(bytes)).first->second;
  }

  // `fontName`: a ';' would end the font table entry, so it is escaped.
  void Text(std::u16string_view text, uint32_t cp, bool fontName = false) {
    for (char16_t c : text) {
      if (fontName && c == u';') {
        out_ += "\\'3b";
        continue;
      }
      switch (c) {
        case u'\\':
          out_ += "\\\\";
          continue;
        case u'{':
          out_ += "\\{";
          continue;
        case u'}':
          out_ += "\\}";
          continue;
        case u'\t':
          out_ += "\\tab ";
          continue;
        case kLineBreak:
          out_ += "\\line ";
          continue;
        case u'\u00A0':
          out_ += "\\~";
          continue;
        case u'\u00AD':
          out_ += "\\-";
          continue;
        case u'\u2011':
          out_ += "\\_";
          continue;
        default:
          break;
      }
      if (c < 0x20) {
        out_ += "\\'";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 15];
      } else if (c < 0x80) {
        out_ += char(c);
      } else {
        Number("\\u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
        const std::string& fb = Fallback(cp, c);
        if (fb.empty()) {
          out_ += '?';
        } else {
          out_ += "\\'";
          out_ += kHex[uint8_t(fb[0]) >> 4];
          out_ += kHex[uint8_t(fb[0]) & 15];
        }
      }
    }
  }

  // Writes only what is switched on and never resets anything, so it relies on the surrounding
  // group to keep one run's format from reaching the next. It adds no closing space; a caller that
  // writes text next must do so.
  void Format(const CharFormat& f) {
    Number("\\f", f.font >= 0 ? f.font : 0);
    Number("\\fs", f.halfPoints);
    if (f.bold) out_ += "\\b";
    if (f.italic) out_ += "\\i";
    if (f.underline) out_ += "\\ul";
    if (f.strike) out_ += "\\strike";
    if (f.hidden) out_ += "\\v";
    if (f.linkStyle) out_ += "\\sshlink";
    if (f.script > 0) out_ += "\\super";
    if (f.script < 0) out_ += "\\sub";
    // The lookup would insert index 0 for an unknown color, so each color used here must have been
    // seen by CollectColors.
    if (f.color != kNoColor) Number("\\cf", colorIndex_[f.color]);
    if (f.background != kNoColor) Number("\\highlight", colorIndex_[f.background]);
  }

  // ---- paragraphs

  void ParaProps(const ParaFormat& p) {
    // \pard clears the previous paragraph's properties, which is why zero values and left
    // alignment can be left out below.
    out_ += "\\pard";
    if (p.inTable) out_ += "\\intbl";
    switch (p.align) {
      case ParaAlign::Left:
        break;
      case ParaAlign::Center:
        out_ += "\\qc";
        break;
      case ParaAlign::Right:
        out_ += "\\qr";
        break;
      case ParaAlign::Justify:
        out_ += "\\qj";
        break;
    }
    if (p.leftIndent) Number("\\li", p.leftIndent);
    if (p.rightIndent) Number("\\ri", p.rightIndent);
    if (p.firstIndent) Number("\\fi", p.firstIndent);
    if (p.spaceBefore) Number("\\sb", p.spaceBefore);
    if (p.spaceAfter) Number("\\sa", p.spaceAfter);
    if (p.lineSpacing) Number("\\sl", p.lineSpacing);
    if (p.lineMultiple) out_ += "\\slmult1";
    for (const TabStop& t : p.tabs) {
      switch (t.leader) {
        case TabStop::Leader::None:
          break;
        case TabStop::Leader::Dots:
          out_ += "\\tldot";
          break;
        case TabStop::Leader::Hyphens:
          out_ += "\\tlhyph";
          break;
        case TabStop::Leader::Underline:
          out_ += "\\tlul";
          break;
        case TabStop::Leader::ThickLine:
          out_ += "\\tlth";
          break;
        case TabStop::Leader::Equals:
          out_ += "\\tleq";
          break;
        case TabStop::Leader::MiddleDots:
          out_ += "\\tlmdot";
          break;
      }
      switch (t.kind) {
        case TabStop::Kind::Left:
          break;
        case TabStop::Kind::Center:
          out_ += "\\tqc";
          break;
        case TabStop::Kind::Right:
          out_ += "\\tqr";
          break;
        case TabStop::Kind::Decimal:
          out_ += "\\tqdec";
          break;
        case TabStop::Kind::Bar:
          break;
      }
      // The position word completes a tab stop, so leader and kind must come before it. A centered
      // stop with dots at 4320 is \tldot\tqc\tx4320; a bar has its own position word instead.
      Number(t.kind == TabStop::Kind::Bar ? "\\tb" : "\\tx", t.position);
    }
    out_ += ' ';
  }

  void RowDefinition(const TableRow& row) {
    out_ += "\\trowd";
    Number("\\trgaph", row.gap);
    Number("\\trleft", row.left);
    static const char* const rowPad[4] = {"\\trpaddl", "\\trpaddt", "\\trpaddr", "\\trpaddb"};
    // Cell paddings are written as word processors read them: top as "left"
    // and left as "top".
    static const char* const cellPad[4] = {"\\clpadt", "\\clpadl", "\\clpadr", "\\clpadb"};
    static const char* const units[4] = {"\\trpaddfl3", "\\trpaddft3", "\\trpaddfr3", "\\trpaddfb3"};
    // Sides run left, top, right, bottom. A negative padding means not set, while zero is written
    // out; each row width is paired with its unit word.
    for (int side = 0; side < 4; ++side)
      if (row.padding[side] >= 0) {
        Number(rowPad[side], row.padding[side]);
        out_ += units[side];
      }
    for (const TableCell& cell : row.cells) {
      if (cell.shading != kNoColor) Number("\\clcbpat", colorIndex_[cell.shading]);
      static const char* const sides[4] = {"\\clbrdrl\\brdrs", "\\clbrdrt\\brdrs", "\\clbrdrr\\brdrs",
                                           "\\clbrdrb\\brdrs"};
      for (int side = 0; side < 4; ++side) {
        // Bit n stands for side n in the same order, so a value of 5 draws the left and right
        // borders.
        if (cell.borders & (1 << side)) {
          out_ += sides[side];
          if (cell.borderWidth[side] > 0) Number("\\brdrw", cell.borderWidth[side]);
        }
        if (cell.padding[side] >= 0) Number(cellPad[side], cell.padding[side]);
      }
      // \cellx ends the cell's definition, so shading, borders and paddings have to precede it.
      Number("\\cellx", cell.right);
    }
    out_ += "\r\n";
  }

  void WriteParagraph(size_t i) {
    const Paragraph& p = doc_.paragraphs[i];
    // A row also starts when the previous paragraph ended one, even if both carry the same row
    // index.
    bool rowStart = p.row >= 0 && size_t(p.row) < doc_.rows.size() &&
                    (i == 0 || doc_.paragraphs[i - 1].row != p.row || doc_.paragraphs[i - 1].end == ParaEnd::Row);
    if (rowStart) RowDefinition(doc_.rows[size_t(p.row)]);  // not group-scoped: fields may stay open
    // Must be set before the runs are written, as WriteRun stamps newly opened fields with it and
    // CloseFields compares against it.
    paragraph_ = i;
    ParaProps(p.format);
    for (size_t k = 0; k < p.runs.size(); ++k) {
      WriteRun(p.runs[k]);
      // Closes the fields that end at this run, innermost first. If field 1 inside field 0 ends
      // here but field 0 goes on, keep drops from 2 to 1 and only field 1 closes.
      size_t keep = open_.size();
      while (keep > 0 && lastRun_[size_t(open_[keep - 1].field)] == std::pair<size_t, size_t>(i, k)) --keep;
      CloseFields(keep);
    }
    // The mark of an empty paragraph keeps its format (and so its height);
    // the last one, which no \par ends, takes it from the format in force
    // at the end.
    const bool mark = p.mark && p.runs.empty();
    // The group stops the mark's format from reaching the next paragraph. With no end mark there
    // is no group, as closing it would discard the format at once.
    const bool grouped = mark && p.end != ParaEnd::None;
    if (grouped) out_ += '{';
    if (mark) Format(*p.mark);
    switch (p.end) {
      case ParaEnd::None:
        break;
      case ParaEnd::Paragraph:
        out_ += "\\par";
        break;
      case ParaEnd::Cell:
      // The last paragraph of a row ends its cell as well, so \cell is written here and \row
      // follows after the group.
      case ParaEnd::Row:
        out_ += "\\cell";
        break;
    }
    if (grouped) out_ += '}';
    if (p.end == ParaEnd::Row) out_ += "\\row";
    if (p.end != ParaEnd::None) out_ += "\r\n";
  }

  // ---- fields

  // Where each field's result ends, so that its group closes right there.
  void FindLastRuns() {
    lastRun_.assign(doc_.fields.size(), {SIZE_MAX, SIZE_MAX});
    for (size_t p = 0; p < doc_.paragraphs.size(); ++p) {
      const auto& runs = doc_.paragraphs[p].runs;
      // Later runs overwrite earlier ones, leaving the last. The whole chain is recorded, so a
      // parent never ends before its child.
      for (size_t r = 0; r < runs.size(); ++r)
        for (int f : Chain(runs[r].field)) lastRun_[size_t(f)] = {p, r};
    }
  }

  // Outermost first; a parent always has a lower index than its child.
  std::vector<int> Chain(int field) const {
    std::vector<int> chain;
    for (int f = field; f >= 0 && size_t(f) < doc_.fields.size();) {
      chain.push_back(f);
      int parent = doc_.fields[size_t(f)].parent;
      // Accepting only a lower parent index makes the walk strictly descend, so a cycle in the
      // data can't loop forever.
      f = parent < f ? parent : -1;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
  }

  void CloseFields(size_t keep) {
    bool spanned = false;
    while (open_.size() > keep) {
      // One brace ends the result, the other the field itself.
      out_ += "}}";
      if (open_.back().paragraph != paragraph_) spanned = true;
      open_.pop_back();
    }
    // Paragraph properties set inside a closed group are lost with it.
    if (spanned && paragraph_ < doc_.paragraphs.size()) ParaProps(doc_.paragraphs[paragraph_].format);
  }

  void WriteRun(const Run& r) {
    std::vector<int> chain = Chain(r.field);
    size_t common = 0;
    while (common < chain.size() && common < open_.size() && open_[common].field == chain[common]) ++common;
    // Keeps the shared outer fields open and closes the rest. With fields 0 and 1 open and a run
    // in 0 and 2, common is 1: field 1 closes, field 2 opens and field 0 continues.
    CloseFields(common);
    for (size_t k = common; k < chain.size(); ++k) {
      const RichField& f = doc_.fields[size_t(chain[k])];
      out_ += "{\\field{\\*\\fldinst ";
      Text(f.instruction, doc_.CodePageOf(r.format));
      // The result group is left open on purpose; later runs of the field are added to it until
      // CloseFields ends it.
      out_ += "}{\\fldrslt";
      open_.push_back(OpenField{chain[k], paragraph_});
      if (k + 1 < chain.size()) out_ += ' ';
    }
    // A valid object takes precedence over the run's text; an index out of range falls through to
    // the text.
    if (r.object >= 0 && size_t(r.object) < doc_.objects.size()) {
      out_ += '{';
      Format(r.format);
      WriteObject(doc_.objects[size_t(r.object)]);
      out_ += '}';
    } else if (r.text.empty()) {
      // An empty field result keeps its format in the result group itself.
      if (!chain.empty()) {
        Format(r.format);
        out_ += ' ';
      }
    } else {
      out_ += '{';
      Format(r.format);
      // The space ends the last control word. Without it, text starting with 5 after \fs24 would
      // read as \fs245.
      out_ += ' ';
      Text(r.text, doc_.CodePageOf(r.format));
      out_ += '}';
    }
  }

  // ---- objects

  void WriteObject(const EmbeddedObject& o) {
    // An embedded object without picture data is written as its size alone.
    if (o.kind == ObjectKind::Embedded && o.format == PictureFormat::None && o.data.empty()) {
      if (o.id >= 0) Number("\\sscharaux", o.id);
      out_ += "{\\object\\objemb";
      Number("\\objw", o.goalWidth);
      Number("\\objh", o.goalHeight);
      out_ += '}';
      return;
    }
    if (o.id >= 0) Number("\\sscharaux", o.id);
    out_ += "{\\pict";
    if (o.kind == ObjectKind::Window) out_ += "\\sswindow";
    // A mapping mode read before another format's keyword stays with the picture.
    if (o.format != PictureFormat::Wmf && o.mapMode != 0) Number("\\wmetafile", o.mapMode);
    switch (o.format) {
      case PictureFormat::None:
        break;
      case PictureFormat::Png:
        out_ += "\\pngblip";
        break;
      case PictureFormat::Jpeg:
        out_ += "\\jpegblip";
        break;
      case PictureFormat::Emf:
        out_ += "\\emfblip";
        break;
      case PictureFormat::Wmf:
        // Written even when the mode is 0, because this word also names the format.
        Number("\\wmetafile", o.mapMode);
        break;
      case PictureFormat::Dib:
        out_ += "\\dibitmap0";
        break;
      case PictureFormat::Bitmap:
        out_ += "\\wbitmap0";
        break;
      case PictureFormat::Mac:
        out_ += "\\macpict";
        break;
    }
    Number("\\picw", o.width);
    Number("\\pich", o.height);
    if (o.goalWidth) Number("\\picwgoal", o.goalWidth);
    if (o.goalHeight) Number("\\pichgoal", o.goalHeight);
    if (o.scaleX != 100) Number("\\picscalex", o.scaleX);
    if (o.scaleY != 100) Number("\\picscaley", o.scaleY);
    for (size_t i = 0; i < o.data.size(); ++i) {
      // Breaks the hex into lines of 64 bytes. The break before the first byte also ends the
      // preceding control word, whose number would otherwise absorb leading hex digits.
      if (i % 64 == 0) out_ += "\r\n";
      out_ += kHex[uint8_t(o.data[i]) >> 4];
      out_ += kHex[uint8_t(o.data[i]) & 15];
    }
    out_ += '}';
  }

  struct OpenField {
    int field;
    size_t paragraph;
  };

  const RichDocument& doc_;
  std::string out_;
  std::vector<COLORREF> colors_;
  std::map<COLORREF, int> colorIndex_;
  std::map<uint64_t, std::string> fallback_;
  // Outermost first, in the same order as Chain returns, so WriteRun can compare the two position
  // by position.
  std::vector<OpenField> open_;
  std::vector<std::pair<size_t, size_t>> lastRun_;  // paragraph and run
  size_t paragraph_ = 0;
};

}  // namespace

std::string RtfWriter::Write(const RichDocument& doc) { return Writer(doc).Write(); }
