// The document model of the rich-text engine: paragraphs of formatted runs,
// with the font table, fields (hyperlinks, merge fields), embedded objects and
// table rows that the reader fills, the writer saves and the layout draws.
// Lengths are in twips (1/1440 inch) unless a field says otherwise.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/Types.h"

struct RichFont {
  std::u16string face;
  int charset = -1;  // -1: not given (the document's code page applies)
  int family = 0;    // 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 7 bidi
  int pitch = 0;     // 0 default, 1 fixed, 2 variable
  int codePage = 0;  // explicit code page of the font; 0: from the charset
  bool operator==(const RichFont&) const = default;
};

struct CharFormat {
  int font = 0;         // index into RichDocument::fonts
  int halfPoints = 24;  // size in half points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;
  bool linkStyle = false;          // shown as a hyperlink
  int script = 0;                  // 1 superscript, -1 subscript
  COLORREF color = kNoColor;       // kNoColor: automatic
  COLORREF background = kNoColor;  // highlight; kNoColor: none
  bool operator==(const CharFormat&) const = default;
};

enum class ParaAlign { Left, Center, Right, Justify };

struct TabStop {
  enum class Kind { Left, Center, Right, Decimal, Bar };
  enum class Leader { None, Dots, Hyphens, Underline, ThickLine, Equals, MiddleDots };
  int position = 0;
  Kind kind = Kind::Left;
  Leader leader = Leader::None;
  bool operator==(const TabStop&) const = default;
};

struct ParaFormat {
  ParaAlign align = ParaAlign::Left;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;  // relative to the left indent; negative for a hanging indent
  int spaceBefore = 0;
  int spaceAfter = 0;
  int lineSpacing = 0;        // 0 automatic; > 0 at least, < 0 exactly |value|
  bool lineMultiple = false;  // lineSpacing is 240ths of single spacing
  bool inTable = false;
  std::vector<TabStop> tabs;  // ascending positions
  bool operator==(const ParaFormat&) const = default;
};

// How a paragraph ends: a paragraph mark, a table cell, the last cell of a
// table row, or nothing (the last paragraph of a text without a final mark).
enum class ParaEnd { None, Paragraph, Cell, Row };

// Line break inside a paragraph.
constexpr char16_t kLineBreak = u'\u2028';
// Text of a run that holds an embedded object.
constexpr char16_t kObjectChar = u'\uFFFC';

struct Run {
  std::u16string text;
  CharFormat format;
  int field = -1;   // innermost field whose result holds this run
  int object = -1;  // index into RichDocument::objects; text is kObjectChar
  bool operator==(const Run&) const = default;
};

struct Paragraph {
  ParaFormat format;
  std::vector<Run> runs;
  ParaEnd end = ParaEnd::None;
  int row = -1;  // index into RichDocument::rows for table paragraphs
  // Format of the paragraph mark of a paragraph without text: it gives the
  // empty line its height.
  std::optional<CharFormat> mark;
  bool operator==(const Paragraph&) const = default;
};

// A field: its instruction ("HYPERLINK \"##Action 12\"", "MERGEFIELD name")
// and, through the runs that name it, its result.
struct RichField {
  std::u16string instruction;
  int parent = -1;  // enclosing field when nested in another field's result
  bool operator==(const RichField&) const = default;

  // First word of the instruction in upper case ("HYPERLINK").
  std::u16string Kind() const;
  bool IsHyperlink() const { return Kind() == u"HYPERLINK"; }
  // The link target of a HYPERLINK field: its first argument without the
  // quotes ("##Action 12", "http://x"); empty for other fields.
  std::u16string LinkCode() const;
};

enum class ObjectKind { Picture, Window, Embedded };
enum class PictureFormat { None, Png, Jpeg, Emf, Wmf, Dib, Bitmap, Mac };

// A picture, a window placeholder (an object of the title shown inside the
// text, named by its id) or an embedded object. The layout sizes it from the
// goal size, else from the picture size.
struct EmbeddedObject {
  ObjectKind kind = ObjectKind::Picture;
  int id = -1;  // title object id of a window placeholder
  PictureFormat format = PictureFormat::None;
  int mapMode = 0;                    // metafile mapping mode
  int width = 0, height = 0;          // picture size (pixels, or metafile units)
  int goalWidth = 0, goalHeight = 0;  // wanted size in twips, 0: none
  int scaleX = 100, scaleY = 100;     // percent
  std::string data;                   // picture bytes
  bool operator==(const EmbeddedObject&) const = default;
};

// Sides of a table cell, as bits of TableCell::borders and indexes of the
// padding arrays.
enum CellSide { kCellLeft = 0, kCellTop = 1, kCellRight = 2, kCellBottom = 3 };

struct TableCell {
  int right = 0;  // right edge, from the row's left
  COLORREF shading = kNoColor;
  int borders = 0;                    // bit (1 << side) for every side with a line
  int borderWidth[4] = {0, 0, 0, 0};  // by side, in twips; 0: a hairline
  int padding[4] = {-1, -1, -1, -1};  // by side; -1: the row's
  bool operator==(const TableCell&) const = default;
};

struct TableRow {
  int left = 0;
  int gap = 0;  // half the space between cells
  std::vector<TableCell> cells;
  int padding[4] = {-1, -1, -1, -1};  // by side; -1: the gap left and right, none above and below
  bool operator==(const TableRow&) const = default;
};

class RichDocument {
 public:
  uint32_t codePage = 0;  // 0: the program's ANSI code page
  int defaultFont = 0;
  std::vector<RichFont> fonts;
  std::vector<Paragraph> paragraphs;
  std::vector<RichField> fields;
  std::vector<EmbeddedObject> objects;
  std::vector<TableRow> rows;

  bool operator==(const RichDocument&) const = default;

  // The words of the document: field results included, instructions,
  // hidden text and objects left out; paragraphs and table rows end with
  // CR LF, cells with a tab, line breaks are CR LF.
  std::u16string GetPlainText() const;

  // A document of plain text in one format. CR LF, CR, LF, U+0015 and
  // U+2029 end paragraphs; U+000B and U+2028 break lines; other control
  // characters but the tab are dropped.
  static RichDocument FromPlainText(std::u16string_view text, const RichFont& font = RichFont(),
                                    const CharFormat& format = CharFormat());

  // Format of the first character (of the first run that holds text, else of
  // the first run); the default format for an empty document.
  CharFormat FirstCharFormat() const;

  // The font of a format, or nullptr when the index is out of range.
  const RichFont* FontOf(const CharFormat& format) const;
  // Code page of 8-bit text in a format: the font's own code page, else the
  // one of its character set, else the document's.
  uint32_t CodePageOf(const CharFormat& format) const;
  static uint32_t CharsetCodePage(int charset);  // 0 when the charset names none

  // Indexes of the hyperlink fields, in document order.
  std::vector<int> Hyperlinks() const;
};
