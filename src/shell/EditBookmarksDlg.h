// The dialog that edits the bookmark list: reorder (buttons or dragging),
// rename and delete; OK applies the list as it is shown.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"

class CBookmark;

// A list box whose items can be dragged to another place; a drop tells the
// dialog (posted BookmarkDropped).
class CEditBookmarksDragList : public ui::ListBox {
 public:
  // Removes the item at `from` and inserts `text` with the item's data at
  // `to`, then selects `select`.
  void ReplaceItem(int from, int to, const WString& text, int select);
  WString ItemText(int index) const { return WString(Items()[size_t(index)].text); }

 protected:
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  int m_nDragged = -1;
};

class CEditBookmarksDlg : public ui::Dialog {
 public:
  static constexpr UINT IDD = 147;
  static constexpr UINT IDC_LIST = 1000;
  static constexpr UINT IDC_MOVE_UP = 1003;
  static constexpr UINT IDC_MOVE_DOWN = 1004;
  static constexpr UINT IDC_RENAME = 1005;
  static constexpr UINT IDC_DELETE = 1006;
  static constexpr int kIconId = 128;

  CEditBookmarksDlg(std::vector<std::unique_ptr<CBookmark>>* bookmarks, ui::Window* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  // The list's drag moved a bookmark.
  void BookmarkDropped() { Changed(); }

 protected:
  std::unique_ptr<ui::Window> CreateControl(const ui::DialogItem& item) override;
  bool OnCommand(UINT id, UINT code, ui::Window* control) override;

 private:
  CEditBookmarksDragList* List() const { return dynamic_cast<CEditBookmarksDragList*>(GetDlgItem(IDC_LIST)); }
  int Selection() const;
  int Count() const;
  void UpdateButtons();
  void Changed();
  void OnMoveUp();
  void OnMoveDown();
  void OnRename();
  void OnDelete();

  std::vector<std::unique_ptr<CBookmark>>* m_pBookmarks;
  bool m_bModified = false;
};
