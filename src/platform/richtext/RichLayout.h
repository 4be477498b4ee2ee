// Lays a RichDocument out in pixels with Pango, one layout per paragraph (or
// per part of a paragraph where it flows beside a wrap frame), and draws it.
// Coordinates are pixels of the text area at the layout's zoom, (0, 0) at the
// top left of the first paragraph.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/richtext/RichDocument.h"
#include "platform/types/Types.h"

// A place in the text: paragraph index and UTF-16 offset in the paragraph's
// runs (hidden runs included).
struct TextPos {
  int para = 0;
  int col = 0;
  auto operator<=>(const TextPos&) const = default;
};

class RichLayout {
 public:
  struct Options {
    int width = 100;                    // wrap width in pixels
    int zoom = 100;                     // percent
    COLORREF textColor = RGB(0, 0, 0);  // of runs in the automatic colour
    // Changes with every change of the document's content (0: unknown). A
    // new build of the same document and generation reuses the layouts of
    // the previous one.
    uint64_t generation = 0;
    // Rectangles the text flows around, pixels of the text area.
    std::vector<RECT> frames;
    // Laying out stops once the text reaches below this (0: never): a probe
    // of whether the text is taller than that.
    int stopBelow = 0;
    // Size in pixels (as drawn) of an embedded object; false: from the
    // object's own goal or picture size at the zoom.
    std::function<bool(int objectIndex, SIZE* size)> objectSize;
  };

  struct Selection {
    TextPos from, to;  // from < to when anything is selected
    COLORREF color = RGB(173, 214, 255);
  };

  RichLayout();
  ~RichLayout();
  RichLayout(const RichLayout&) = delete;
  RichLayout& operator=(const RichLayout&) = delete;

  void Build(const RichDocument& doc, const Options& options);

  // Laid-out height and the right edge of the widest line.
  int Height() const { return height_; }
  int Width() const { return width_; }

  // Draws the part of the layout inside `clip` (layout coordinates) with the
  // layout's (0, 0) at (x, y) of `dc`. Transparent: only the text, table
  // shading and borders, picture frames and the selection are painted.
  void Draw(DC& dc, int x, int y, const RECT& clip, const Selection* selection = nullptr) const;

  // The place nearest to a point (before or after the character there, by
  // the half it lies in); `onText` tells whether the point lies on a
  // character (not beside a line or below the text), `under` which one.
  TextPos HitTest(POINT p, bool* onText = nullptr, TextPos* under = nullptr) const;
  // Rectangle of the character at a place (zero width at a line's end);
  // false when the place is not laid out.
  bool CharRect(TextPos pos, RECT* rect) const;
  // Rectangle of an embedded object; false when it is not laid out.
  bool ObjectRect(int objectIndex, RECT* rect) const;
  // Places of the start of the line above or below the one at `pos`, at the
  // same x; `pos` itself at the first or last line.
  TextPos LineUpDown(TextPos pos, int direction) const;

  // Bytes of text whose Pango layouts are held now (the rest are made again
  // when drawn or hit): bounded however long the text.
  size_t LiveLayoutBytes() const { return liveBytes_; }

  struct Piece;
  // The leader drawn in a tab's space (pixels of the layout).
  struct Leader {
    int left, right, baseline, lineHeight;
    TabStop::Leader kind;
    COLORREF color;
  };
  struct Cell {
    RECT rect;
    COLORREF shading;
    int borders;    // bits (1 << CellSide)
    int widths[4];  // by side, in pixels
  };

 private:
  void Paint(struct _cairo* cr, const RECT& clip, const Selection* selection) const;
  // The piece's Pango layout, made again when it was let go (with the font
  // set's lock held).
  struct _PangoLayout* LayoutOf(const Piece& piece) const;

  Options options_;
  const RichDocument* doc_ = nullptr;
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::vector<Cell> cells_;
  std::vector<std::pair<int, RECT>> objects_;
  std::vector<Leader> leaders_;
  std::vector<ObjectKind> kindOf_;
  // Decoded pictures by object index, kept while the text stays the same.
  std::vector<std::unique_ptr<class RichPicture>> pictures_;
  int height_ = 0;
  int width_ = 0;
  std::vector<std::string> families_;  // installed family of each font of the document
  // Pieces that hold their Pango layouts, oldest first, and their text's
  // bytes; the others hold none until drawn or hit.
  mutable std::deque<const Piece*> live_;
  mutable size_t liveBytes_ = 0;
};
