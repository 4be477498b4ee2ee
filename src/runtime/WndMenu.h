// The window of a menu object: a bar or column of items drawn on the page,
// with cascading pop-up windows for items that have sub-items. The pointer
// highlights items; an item with sub-items opens its pop-up at once; a
// pop-up closes a second after the pointer left it; releasing the button on
// an item without sub-items sends its action to the view and closes the
// pop-ups. A table-of-contents menu shows the title's containers (and pages)
// with a picture of each one's visited state.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "media/Bmp.h"
#include "objects/ObjMenu.h"
#include "runtime/WndObject.h"

class CPopMenu;

class CWndMenu : public CWndObject {
 public:
  CWndMenu();
  ~CWndMenu() override;

  int CreateForObject(CWndPage* page, CObjMenu* menu);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);
  // Reads the visited state of every container again and repaints.
  void RefreshVisitedStates();

  void Draw(DC* dc, int x, int y, int flag) override;
  void Moved(int x, int y) override { Invalidate(FALSE); }

  int GetHotItem() const { return hot_; }
  CPopMenu* GetOpenPopup() const { return popup_.get(); }
  const std::vector<RECT>& GetItemRects() const { return rects_; }
  const MenuItemList& Items() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(ui::Window* newCapture) override;
  void OnTimer(UINT id) override;

  // ---- Shared with the pop-ups ----
  CObjMenu* Menu() const;
  const std::shared_ptr<Font>& SubFont() const { return subFont_; }
  CBmp& SubPicture() { return subPicture_; }
  // Draws one level's items.
  void DrawItems(DC* dc, const RECT& client, const MenuItemList& items, const std::vector<RECT>& rects, int hot,
                 const MenuStyle& style, const std::shared_ptr<Font>& font, CBmp* background, int ox, int oy,
                 CBmp* hover);
  // Sends the item's action to the view.
  void RunItem(const CMenuItem& item);
  // Lays a level out with the font the window draws it in.
  SIZE Layout(const MenuStyle& style, const std::shared_ptr<Font>& font, const MenuItemList& items,
              std::vector<RECT>& rects, bool subMenu) const;
  int Zoom() const;

 private:
  int ItemAt(POINT point) const;
  void OpenPopup(int index);
  void ClosePopup();
  CBmp* VisitedPicture(const CMenuItem& item);

  std::shared_ptr<Font> mainFont_, subFont_;
  CBmp picture_, subPicture_, pageBack_;
  CBmp notStarted_, inProgress_, completed_;
  std::vector<RECT> rects_;
  MenuItemList generated_;
  bool generatedBuilt_ = false;
  std::unordered_map<const CBaseObject*, int32_t> visited_;
  bool captured_ = false;
  bool pressed_ = false;
  int hot_ = -1;
  std::unique_ptr<CPopMenu> popup_;
  bool closePending_ = false;
};

class CPopMenu : public ui::Window {
 public:
  CPopMenu();
  ~CPopMenu() override;

  // A pop-up of `item`'s sub-items at `screen`, owned by `parent`.
  BOOL Create(CWndMenu* owner, ui::Window* parent, POINT screen, const CMenuItem* item);
  int GetHotItem() const { return hot_; }
  CPopMenu* GetOpenPopup() const { return child_.get(); }
  const std::vector<RECT>& GetItemRects() const { return rects_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(ui::Window* newCapture) override;
  void OnTimer(UINT id) override;
  int OnMouseActivate(ui::Window*, UINT, UINT) override { return MA_NOACTIVATE; }

 private:
  int ItemAt(POINT point) const;
  void CloseChild();
  const MenuStyle& Style() const;

  CWndMenu* owner_ = nullptr;
  ui::Window* parent_ = nullptr;
  const CMenuItem* item_ = nullptr;
  std::vector<RECT> rects_;
  bool captured_ = false;
  bool pressed_ = false;
  int hot_ = -1;
  CBmp background_;
  std::unique_ptr<CBmp> hover_;
  std::unique_ptr<CPopMenu> child_;
  bool closePending_ = false;
  bool leaving_ = false;
};
