// Base of the standard controls: keeps the font (WM_SETFONT / WM_GETFONT),
// paints through one Draw function (WM_PAINT and WM_PRINTCLIENT), asks the
// parent for its colours and tells it what happened (WM_COMMAND).
#pragma once
#include <memory>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Window.h"

namespace ui {

// Owner drawing: what a control asks its parent to draw (WM_DRAWITEM, wParam
// the control id, lParam this record).
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;
constexpr UINT ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  DC* hDC = nullptr;
  RECT rcItem{};
  void* itemData = nullptr;
};

class Control : public Window {
 public:
  Control();
  ~Control() override;

  const std::shared_ptr<Font>& font() const { return font_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnPrintClient(DC* dc, UINT flags) override { Draw(dc); }
  bool OnEraseBkgnd(DC*) override { return TRUE; }
  void OnEnable(bool) override { Invalidate(); }

  // Draws the whole client area into `dc` (client coordinates).
  virtual void Draw(DC* dc) = 0;
  // Sends WM_COMMAND(id, code) to the parent.
  void Notify(UINT code);
  // Sends WM_DRAWITEM to the parent; answers whether it drew.
  bool DrawItem(DRAWITEMSTRUCT& item);
  // Selects the font and asks the parent (WM_CTLCOLOR...) for the text and
  // background colours; answers the background brush.
  Brush* PrepareColors(DC* dc, UINT ctlColorMessage);

  std::shared_ptr<Font> font_;
};

}  // namespace ui
