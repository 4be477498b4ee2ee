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

// The pointer state of one level of a menu (the bar or a pop-up) and the
// pop-up open from it: the steps the menu window and its pop-ups share.
struct CMenuLevel {
  std::vector<RECT> rects;
  int hot = -1;
  bool captured = false;
  bool pressed = false;
  // The open pop-up closes when the close timer fires.
  bool closePending = false;
  std::unique_ptr<CPopMenu> open;

  // The item under `point`, or -1.
  int ItemAt(POINT point) const;
  // `window` takes the capture unless the level holds it.
  void Capture(ui::Window& window);
  // The pointer is over item `i`: the level takes the capture and, when `i`
  // is another item than the hot one and no separator, makes it hot and
  // repaints at once; true then.
  bool Hover(ui::Window& window, const MenuItemList& items, int i);
  // The pending close of the open pop-up is called off.
  void KeepOpen(ui::Window& window);
  // The open pop-up closes, and a pending close with it.
  void CloseOpen(ui::Window& window);
  // The pointer left the items for `screen` while a pop-up is open: over the
  // pop-up it takes over (the level lets the capture go), elsewhere the
  // pop-up's close starts. False when no pop-up is open.
  bool LeaveToOpen(ui::Window& window, POINT screen);
  // The close timer fired: the open pop-up closes and the capture goes;
  // false when none was open.
  bool OnCloseTimer(ui::Window& window);
  // The hot item on a button release, when it was pressed and has an action
  // (no sub-items, no separator); `over` tells whether the release is over
  // it. None otherwise.
  const CMenuItem* ReleasedItem(const MenuItemList& items, POINT point, bool* over) const;
  // The press ends and the capture goes.
  void EndPress(ui::Window& window);
  // The open pop-up closes and nothing is hot, pressed or captured.
  void Reset(ui::Window& window);
};

// The menu bar and each pop-up: the window that a pop-up of its level asks
// and tells.
class IMenuLevelWindow {
 public:
  virtual CMenuLevel& MenuLevel() = 0;
  // A pop-up of this level closed (posted): the level resets; a pop-up
  // passes it on to its parent, one level per post.
  virtual void OnMenuClosed() = 0;

 protected:
  ~IMenuLevelWindow() = default;
};

class CWndMenu : public CWndObject, public IMenuLevelWindow {
 public:
  CWndMenu();
  ~CWndMenu() override;

  int CreateForObject(CWndPage* page, CObjMenu* menu);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);
  // Reads the visited state of every container again and repaints.
  void RefreshVisitedStates();

  void Draw(DC* dc, int x, int y, int flag) override;
  void Moved(int x, int y) override { Invalidate(false); }

  int GetHotItem() const { return level_.hot; }
  CPopMenu* GetOpenPopup() const { return level_.open.get(); }
  const std::vector<RECT>& GetItemRects() const { return level_.rects; }
  const MenuItemList& Items() const;

  CMenuLevel& MenuLevel() override { return level_; }
  void OnMenuClosed() override;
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
  void OpenPopup(int index);
  CBmp* VisitedPicture(const CMenuItem& item);

  std::shared_ptr<Font> mainFont_, subFont_;
  CBmp picture_, subPicture_, pageBack_;
  CBmp notStarted_, inProgress_, completed_;
  MenuItemList generated_;
  bool generatedBuilt_ = false;
  std::unordered_map<const CBaseObject*, int32_t> visited_;
  CMenuLevel level_;
};

class CPopMenu : public ui::Window, public IMenuLevelWindow {
 public:
  CPopMenu();
  ~CPopMenu() override;

  // A pop-up of `item`'s sub-items at `screen`, owned by `parent`.
  bool Create(CWndMenu* owner, ui::Window* parent, POINT screen, const CMenuItem* item);
  int GetHotItem() const { return level_.hot; }
  CPopMenu* GetOpenPopup() const { return level_.open.get(); }
  const std::vector<RECT>& GetItemRects() const { return level_.rects; }

  CMenuLevel& MenuLevel() override { return level_; }
  void OnMenuClosed() override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnCaptureChanged(ui::Window* newCapture) override;
  void OnTimer(UINT id) override;
  int OnMouseActivate(ui::Window*, UINT, UINT) override { return MA_NOACTIVATE; }

 private:
  const MenuStyle& Style() const;

  CWndMenu* owner_ = nullptr;
  ui::Window* parent_ = nullptr;
  const CMenuItem* item_ = nullptr;
  CMenuLevel level_;
  CBmp background_;
  std::unique_ptr<CBmp> hover_;
  bool leaving_ = false;
};
