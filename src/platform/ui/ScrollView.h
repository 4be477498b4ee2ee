// A window whose content may be larger than its client area: a total size,
// page and line steps and a scroll position; the scroll bars are shown only
// when the content does not fit. WM_HSCROLL / WM_VSCROLL move the position
// (line, page, thumb), clicks on the bars' arrows and tracks send them, and
// the thumbs can be dragged.
// Units are pixels (the text mapping mode).
#pragma once
#include "platform/ui/Window.h"

namespace ui {

constexpr int MM_TEXT = 1;

// Bars and the codes of WM_HSCROLL / WM_VSCROLL.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

class ScrollView : public Window {
 public:
  // Zero page or line steps take the defaults: a tenth of the total for a
  // page, a tenth of the page for a line.
  void SetScrollSizes(int mapMode, SIZE total, SIZE page = SIZE{0, 0}, SIZE line = SIZE{0, 0});
  void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
  SIZE GetTotalSize() const { return total_; }
  POINT GetScrollPosition() const { return pos_; }
  POINT GetDeviceScrollPosition() const { return pos_; }
  // Moves to `pos`, limited to the scroll range.
  void ScrollToPosition(POINT pos);
  // Largest position of a bar (SB_HORZ or SB_VERT): total less client, at
  // least 0.
  int GetScrollLimit(int bar) const;

  // Where the bar parts lie, in window coordinates (tests, drawing).
  enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };
  Part PartAt(int bar, POINT screen) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnHScroll(UINT code, UINT pos, Window* scrollBar) override;
  void OnVScroll(UINT code, UINT pos, Window* scrollBar) override;

 protected:
  // After the position changed; the default moves the children by the
  // change and repaints.
  virtual void OnScrolled(POINT oldPos, POINT newPos);

 private:
  void UpdateBars();
  void Scroll(int bar, UINT code, UINT thumb);
  // The bar's track in window coordinates, between the arrows.
  bool BarRect(int bar, RECT* rect) const;
  bool ThumbRect(int bar, RECT* thumb) const;
  void DrawBars();
  // Thumb dragging: the position for a pointer at `window` (window
  // coordinates) along the bar.
  void DragTo(POINT window);

  int mapMode_ = MM_TEXT;
  SIZE total_{0, 0};
  SIZE page_{0, 0};
  SIZE line_{0, 0};
  POINT pos_{0, 0};
  bool updating_ = false;
  int dragBar_ = -1;    // the bar whose thumb is dragged, -1 for none
  int dragOffset_ = 0;  // the pointer's place in the thumb
};

}  // namespace ui
