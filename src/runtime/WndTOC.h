// The window of a table of contents: the chapters, sections, tests and
// (optionally) pages of part of the title as a tree or an indented list.
// Choosing an entry goes to it; each page shown in the frame that the table
// follows selects its entry (or its nearest listed container). Optional
// pictures mark entries as not started, in progress or completed.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "media/Bmp.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TreeCtrl.h"
#include "runtime/WndObject.h"

class CObjTOC;
class Brush;
class Font;

using TocStateMap = std::unordered_map<const CBaseObject*, int32_t>;

// The tree appearance: draws the state picture of each entry's object over
// the state column after the row was painted.
class CTOCTree : public ui::TreeCtrl {
 public:
  void SetColors(COLORREF text, COLORREF background);
  // Completed, in progress, not started; false when the completed picture
  // did not load.
  bool LoadStatePictures(CRes* completed, CRes* inProgress, CRes* notStarted);
  // Depth first from `item` (none: the whole tree) for the entry of `object`.
  ui::HTREEITEM FindItem(ui::HTREEITEM item, const CBaseObject* object) const;
  void SetStates(const TocStateMap& states);

 protected:
  void OnItemPostPaint(DC* dc, ui::HTREEITEM item, const RECT& row) override;

 private:
  TocStateMap states_;
  CBmp pictures_[3];  // not started, in progress, completed
};

class CWndTOC : public CWndObject {
 public:
  ~CWndTOC() override;

  // 1 on success, 0 when the window cannot be made.
  int CreateForObject(CWndPage* page, CCWObject* object);
  // Builds the control and its entries.
  int FillContents(CObjTOC* toc);
  // Refreshes the state pictures from the visited states of the title.
  void UpdateVisitedStates();
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  void Draw(DC* dc, int x, int y, int flag) override;
  bool OnDrawItem(UINT id, const ui::DRAWITEMSTRUCT* item) override;
  void OnPageShown(CBaseObject* page, CBaseObject* frame) override { FollowPage(page, frame); }
  bool OnNotify(const NMHDR* header, intptr_t* result) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;

  // The tree (none for the other appearances).
  ui::TreeCtrl* Control() const { return control_.get(); }
  ui::ListBox* List() const { return list_.get(); }
  ui::ComboBox* DropDown() const { return combo_.get(); }
  // The tree entry of `object`, or none.
  ui::HTREEITEM EntryOf(const CBaseObject* object) const;
  Brush* OnCtlColor(DC* dc, ui::Window* control, UINT ctlColorMessage) override;

 private:
  CObjTOC* Toc() const;
  ui::HTREEITEM AddEntry(CBaseObject* object, bool tree);
  void FollowPage(CBaseObject* page, CBaseObject* frame);
  void Choose(CBaseObject* object);
  // The list and drop-down appearances (the drop-down's height fixed to one
  // line first).
  int FillRows(CObjTOC* toc, const std::vector<CBaseObject*>& entries, CBaseObject* current, int zoom);
  // An owner-drawn row of the list or drop-down.
  void DrawRow(DC* dc, const CBaseObject* object, const RECT& row, bool selected);
  ui::Window* ControlWindow() const;

  std::unique_ptr<ui::TreeCtrl> control_;
  std::unique_ptr<ui::ListBox> list_;
  std::unique_ptr<ui::ComboBox> combo_;
  std::unordered_map<const CBaseObject*, int> rowIndex_;
  std::shared_ptr<Brush> backgroundBrush_;
  bool tree_ = false;
  std::shared_ptr<Font> font_;
  int lineHeight_ = 20;
  COLORREF background_ = 0xFFFFFF;
  COLORREF text_ = 0;
  TocStateMap states_;
  // Pictures of the list rows: not started, in progress, completed.
  CBmp pictures_[3];
  std::unordered_map<const CBaseObject*, ui::HTREEITEM> entries_;
  int suppress_ = 0;
  int following_ = 0;
};
