/*
 * Paints check boxes, radio buttons, scroll arrows and whole scroll bars from filled rectangles,
 * lines and polygons in the system colours. DrawFrameControl picks the shape from the type and the
 * low byte of the state; the pushed, inactive and checked bits then adjust colours and marks.
 * DrawScrollBar goes through it for the two end buttons but paints the thumb with ButtonFace
 * directly. Nothing is kept between calls, and code that selects a pen or brush puts the old one
 * back before it returns.
 */
#include "platform/ui/FrameControls.h"

#include <algorithm>
#include <array>

#include "platform/ui/Styles.h"
#include "platform/ui/SystemMetrics.h"

namespace ui {

namespace {

// The top and left strips stop one pixel short, so the top-right and bottom-left corners take the
// `bottomRight` colour.
void Edge(DC* dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  dc->FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  dc->FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  dc->FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  dc->FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Does not check the size: callers first test that both sides exceed 2 pixels, since an inset of 1
// would leave nothing of a smaller rectangle.
RECT Inset(RECT r, int n) { return RECT{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

// A raised (or, pushed, flat) button face.
void ButtonFace(DC* dc, const RECT& r, bool pushed) {
  dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
  if (pushed) {
    Edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    return;
  }
  Edge(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  if (r.Width() > 2 && r.Height() > 2)
    Edge(dc, Inset(r, 1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

// A filled triangle pointing `direction` (0 up, 1 down, 2 left, 3 right),
// centred in `r`.
void Arrow(DC* dc, const RECT& r, int direction, COLORREF colour, bool pushed) {
  // In a 16 by 16 rect at the origin `side` is 5 and `h` is 3: the down arrow's base runs from x 3
  // to 13 at y 7 and its tip is at y 12. Setting the base h / 2 behind the centre balances the
  // shape.
  const int side = std::max(1, std::min(r.Width(), r.Height()) / 3);
  int cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
  // The glyph moves one pixel right and down, so it seems to sink with the button.
  if (pushed) {
    ++cx;
    ++cy;
  }
  const int h = (side + 1) / 2;
  std::array<POINT, 3> p{};
  switch (direction) {
    case 0:
      p = {POINT{cx - side, cy + h / 2}, POINT{cx + side, cy + h / 2}, POINT{cx, cy - side + h / 2}};
      break;
    case 1:
      p = {POINT{cx - side, cy - h / 2}, POINT{cx + side, cy - h / 2}, POINT{cx, cy + side - h / 2}};
      break;
    case 2:
      p = {POINT{cx + h / 2, cy - side}, POINT{cx + h / 2, cy + side}, POINT{cx - side + h / 2, cy}};
      break;
    default:
      p = {POINT{cx - h / 2, cy - side}, POINT{cx - h / 2, cy + side}, POINT{cx + side - h / 2, cy}};
      break;
  }
  auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 1, colour));
  auto oldBrush = dc->SelectBrush(Brush::CreateSolid(colour));
  dc->Polygon(p);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}

// Both axes scale with the width, so `box` has to be square. Multiplying before dividing keeps
// small boxes accurate: 13 pixels at the origin give (2,6), (5,9) and (10,3), with a pen 2 wide.
void CheckMark(DC* dc, const RECT& box, COLORREF colour) {
  const int w = box.Width();
  const int x0 = box.left + w * 2 / 10, y0 = box.top + w * 5 / 10;
  const int x1 = box.left + w * 4 / 10, y1 = box.top + w * 7 / 10;
  const int x2 = box.left + w * 8 / 10, y2 = box.top + w * 3 / 10;
  auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, std::max(1, w / 6), colour));
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectPen(oldPen);
}

}  // namespace

bool DrawFrameControl(DC* dc, const RECT& rect, UINT type, UINT state) {
  if (!dc || rect.Width() <= 0 || rect.Height() <= 0) return false;
  const bool inactive = (state & DFCS_INACTIVE) != 0;
  const bool pushed = (state & DFCS_PUSHED) != 0;
  const COLORREF mark = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  if (type == DFC_BUTTON) {
    // The low byte holds the kind; the inactive, pushed and checked flags start at 0x100 and so
    // never disturb the comparison.
    const UINT kind = state & 0xFF;
    const int side = std::min(rect.Width(), rect.Height());
    // The mark is a square at the top left of `rect`; a wider or taller rectangle leaves the rest
    // unpainted.
    const RECT box{rect.left, rect.top, rect.left + side, rect.top + side};
    const COLORREF face = GetSysColor(inactive || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
    if (kind == DFCS_BUTTONCHECK) {
      dc->FillSolidRect(box, face);
      // Shadow at the top left and highlight at the bottom right make the box look sunken, the
      // reverse of a raised ButtonFace.
      Edge(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      if (side > 2) Edge(dc, Inset(box, 1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
      if (state & DFCS_CHECKED) CheckMark(dc, box, mark);
      return true;
    }
    if (kind == DFCS_BUTTONRADIO) {
      auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
      auto oldBrush = dc->SelectBrush(Brush::CreateSolid(face));
      dc->Ellipse(box.left, box.top, box.right, box.bottom);
      if (state & DFCS_CHECKED) {
        // The dot is four tenths of the circle but at least 2 pixels: a side of 13 gives a dot of
        // 5, inset by 4.
        const int dot = std::max(2, side * 4 / 10), l = box.left + (side - dot) / 2, t = box.top + (side - dot) / 2;
        dc->SelectPen(Pen::Create(PS_SOLID, 1, mark));
        dc->SelectBrush(Brush::CreateSolid(mark));
        dc->Ellipse(l, t, l + dot, t + dot);
      }
      dc->SelectPen(oldPen);
      dc->SelectBrush(oldBrush);
      return true;
    }
    return false;
  }
  if (type == DFC_SCROLL) {
    const UINT kind = state & 0xFF;
    // Kinds 0 to 3 equal Arrow's direction numbers and pass straight through; 5, the combo box
    // button, borrows the down arrow. Others are refused before anything is painted.
    if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX) return false;
    ButtonFace(dc, rect, pushed);
    const int direction = kind == DFCS_SCROLLCOMBOBOX ? 1 : int(kind);
    Arrow(dc, rect, direction, GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT), pushed);
    return true;
  }
  return false;
}

void DrawScrollBar(DC* dc, const RECT& bar, bool vertical, const RECT* thumb, bool enabled) {
  if (!dc || bar.Width() <= 0 || bar.Height() <= 0) return;
  dc->FillSolidRect(bar, GetSysColor(COLOR_SCROLLBAR));
  // The buttons are square until the bar gets too short, then each takes half its length so they
  // cannot overlap: a vertical bar 16 wide and 20 high gets two buttons of 10.
  const int arrow = std::min(vertical ? bar.Width() : bar.Height(), (vertical ? bar.Height() : bar.Width()) / 2);
  const RECT first = vertical ? RECT{bar.left, bar.top, bar.right, bar.top + arrow}
                              : RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
  const RECT last = vertical ? RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom}
                             : RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
  const UINT inactive = enabled ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  // Painted last so that it lies over the track. The caller computes its place; it is not clipped
  // to the space between the arrows.
  if (thumb && thumb->Width() > 0 && thumb->Height() > 0) ButtonFace(dc, *thumb, false);
}

void DrawFocusRect(DC* dc, const RECT& rect, COLORREF colour) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  // Every second pixel is set, counting from the left or top edge. Right and bottom are exclusive,
  // hence the - 1 on the far sides.
  for (int x = rect.left; x < rect.right; x += 2) {
    dc->SetPixel(x, rect.top, colour);
    dc->SetPixel(x, rect.bottom - 1, colour);
  }
  for (int y = rect.top; y < rect.bottom; y += 2) {
    dc->SetPixel(rect.left, y, colour);
    dc->SetPixel(rect.right - 1, y, colour);
  }
}

}  // namespace ui
