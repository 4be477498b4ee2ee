/*
 * Lets the user rearrange, rename and delete bookmarks in a list box, and touches the caller's
 * vector only on OK. Each list item carries a borrowed pointer to its bookmark, while the vector
 * keeps ownership, so the vector must not change while the dialog is open. Button handlers and
 * drops both edit the list through ReplaceItem and end in Changed, which sets m_bModified and
 * refreshes the buttons. OnOK then rebuilds the vector from the order and texts in the list.
 */
#include "shell/EditBookmarksDlg.h"

#include <algorithm>

#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowClass.h"
#include "shell/Bookmark.h"
#include "shell/EditBookmarkNameDlg.h"

namespace {

const ui::DialogTemplate& BookmarksTemplate() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    d.cx = 299;
    d.cy = 220;
    d.caption = u"Edit Bookmarks";
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    d.items = {
        {ui::kListBoxClass, u"", CEditBookmarksDlg::IDC_LIST, 7, 7, 199, 175,
         LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {ui::kButtonClass, u"Move Up ", CEditBookmarksDlg::IDC_MOVE_UP, 209, 46, 83, 14, button},
        {ui::kButtonClass, u"Move Down", CEditBookmarksDlg::IDC_MOVE_DOWN, 209, 75, 83, 14, button},
        {ui::kButtonClass, u"Rename", CEditBookmarksDlg::IDC_RENAME, 209, 104, 83, 14, button},
        {ui::kButtonClass, u"Delete", CEditBookmarksDlg::IDC_DELETE, 209, 133, 83, 14, button},
        {ui::kButtonClass, u"&Ok", IDOK, 88, 199, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED},
        {ui::kButtonClass, u"&Cancel", IDCANCEL, 154, 199, 50, 14, button},
    };
    return d;
  }();
  return t;
}

CBookmark* BookmarkAt(ui::ListBox* list, int index) { return static_cast<CBookmark*>(list->GetItemDataPtr(index)); }

}  // namespace

void CEditBookmarksDragList::OnLButtonDown(UINT flags, POINT point) {
  ui::ListBox::OnLButtonDown(flags, point);
  m_nDragged = ItemFromPoint(point);
}

// A drop moves the item to the index under the mouse: with A, B, C, dragging 0 to 2 gives B, C, A.
// Released outside the items, it goes to the top when the point is above the list and to the end
// otherwise. m_nDragged is reset before the early returns, so one press can cause at most one
// move.
void CEditBookmarksDragList::OnLButtonUp(UINT flags, POINT point) {
  ui::ListBox::OnLButtonUp(flags, point);
  const int from = m_nDragged;
  m_nDragged = -1;
  if (from < 0 || from >= GetCount()) return;
  int to = ItemFromPoint(point);
  if (to < 0) to = point.y < 0 ? 0 : GetCount() - 1;
  if (to == from) return;
  ReplaceItem(from, to, ItemText(from), to);
  if (auto* dialog = dynamic_cast<CEditBookmarksDlg*>(GetParent())) dialog->PostTask([dialog] { dialog->BookmarkDropped(); });
}

// The data pointer must be read before DeleteString, which removes the item that carries it. `to`
// counts positions in the list after that removal.
void CEditBookmarksDragList::ReplaceItem(int from, int to, const WString& text, int select) {
  void* data = GetItemDataPtr(from);
  DeleteString(from);
  InsertString(to, text.c_str());
  SetItemDataPtr(to, data);
  SetCurSel(select);
}

CEditBookmarksDlg::CEditBookmarksDlg(std::vector<std::unique_ptr<CBookmark>>* bookmarks, ui::Window* parent)
    : ui::Dialog(BookmarksTemplate(), parent), m_pBookmarks(bookmarks) {}

std::unique_ptr<ui::Window> CEditBookmarksDlg::CreateControl(const ui::DialogItem& item) {
  if (item.id == IDC_LIST) return std::make_unique<CEditBookmarksDragList>();
  return ui::Dialog::CreateControl(item);
}

bool CEditBookmarksDlg::OnInitDialog() {
  SetIcon(kIconId, true);
  SetIcon(kIconId, false);
  ui::Dialog::OnInitDialog();
  if (CEditBookmarksDragList* list = List(); list && m_pBookmarks) {
    for (const auto& bookmark : *m_pBookmarks) {
      // A cancelled run can have left the mark set on bookmarks that are still in the vector, so
      // each opening starts by clearing it.
      bookmark->m_bDeleted = 0;
      list->SetItemDataPtr(list->AddString(bookmark->m_strName.c_str()), bookmark.get());
    }
  }
  SetWindowText(CAppCommon::TitleText(IDS_EDIT_BOOKMARKS));
  SetDlgItemText(IDOK, CAppCommon::TitleText(IDS_BUTTON_OK));
  SetDlgItemText(IDCANCEL, CAppCommon::TitleText(IDS_BUTTON_CANCEL));
  SetDlgItemText(IDC_MOVE_UP, CAppCommon::TitleText(IDS_BUTTON_MOVE_UP));
  SetDlgItemText(IDC_MOVE_DOWN, CAppCommon::TitleText(IDS_BUTTON_MOVE_DOWN));
  SetDlgItemText(IDC_RENAME, CAppCommon::TitleText(IDS_BUTTON_RENAME));
  SetDlgItemText(IDC_DELETE, CAppCommon::TitleText(IDS_BUTTON_DELETE));
  UpdateButtons();
  return true;
}

int CEditBookmarksDlg::Selection() const {
  CEditBookmarksDragList* list = List();
  return list ? list->GetCurSel() : -1;
}

int CEditBookmarksDlg::Count() const {
  CEditBookmarksDragList* list = List();
  return list ? list->GetCount() : 0;
}

// Works out all button states from the selection and the count. With 3 items and the first
// selected, Move Up is off and Move Down is on; with no selection (-1) all four edit buttons are
// off. OK stays off until something has changed.
void CEditBookmarksDlg::UpdateButtons() {
  const int s = Selection(), c = Count();
  bool focusLost = false;
  auto enable = [&](UINT id, bool on) {
    ui::Window* w = GetDlgItem(id);
    if (!w) return;
    // The focus has to be tested before EnableWindow, while the button can still hold it.
    if (!on && ui::GetFocus() == w) focusLost = true;
    w->EnableWindow(on);
  };
  enable(IDC_DELETE, s >= 0);
  enable(IDC_RENAME, s >= 0);
  enable(IDC_MOVE_UP, s > 0);
  enable(IDC_MOVE_DOWN, s >= 0 && s < c - 1);
  enable(IDOK, m_bModified);
  // A button disabled under the keyboard's focus hands it to the list, which
  // the buttons act on.
  if (focusLost) GotoDlgCtrl(List());
}

void CEditBookmarksDlg::Changed() {
  m_bModified = true;
  UpdateButtons();
}

void CEditBookmarksDlg::OnMoveUp() {
  const int s = Selection();
  // Catches both no selection (-1) and the first item (0), which has nothing above it.
  if (s < 1) {
    host::MessageBeep(MB_ICONWARNING);
    return;
  }
  // The item above goes below the selection.
  List()->ReplaceItem(s - 1, s, List()->ItemText(s - 1), s - 1);
  Changed();
}

void CEditBookmarksDlg::OnMoveDown() {
  const int s = Selection();
  if (s < 0 || s >= Count() - 1) {
    host::MessageBeep(MB_ICONWARNING);
    return;
  }
  // Moves the neighbour instead of the selected item. With A, B, C and s = 0, B is taken out and
  // put in at 0, giving B, A, C, and s + 1 = 1 selects A again.
  List()->ReplaceItem(s + 1, s, List()->ItemText(s + 1), s + 1);
  Changed();
}

void CEditBookmarksDlg::OnRename() {
  const int s = Selection();
  CEditBookmarksDragList* list = List();
  if (s < 0 || !list) return;
  // The name dialog edits this local copy, so the list changes only after its OK.
  WString name = list->ItemText(s);
  CEditBookmarkNameDlg dialog(&name, this);
  if (dialog.DoModal() != IDOK) return;
  list->ReplaceItem(s, s, name, s);
  Changed();
}

void CEditBookmarksDlg::OnDelete() {
  const int s = Selection();
  CEditBookmarksDragList* list = List();
  if (s < 0 || !list) {
    host::MessageBeep(MB_ICONWARNING);
    return;
  }
  // The bookmark is only marked here and stays in the vector, because Cancel must still be able to
  // keep it. It is freed in OnOK, when no list item leads to it.
  if (CBookmark* bookmark = BookmarkAt(list, s)) bookmark->m_bDeleted = 1;
  list->DeleteString(s);
  Changed();
}

void CEditBookmarksDlg::OnOK() {
  CEditBookmarksDragList* list = List();
  if (!m_pBookmarks || !list) {
    EndDialog(IDOK);
    return;
  }
  // The list's items in their order, renamed as shown; deleted ones go.
  std::vector<std::unique_ptr<CBookmark>> kept;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    CBookmark* bookmark = BookmarkAt(list, i);
    // Ownership is found by address, so two bookmarks with the same name stay distinct. With A, B,
    // C in the vector and C, A in the list, `kept` becomes C, A, and B is destroyed when the
    // vector is replaced.
    auto owned = std::find_if(m_pBookmarks->begin(), m_pBookmarks->end(),
                              [&](const std::unique_ptr<CBookmark>& b) { return b.get() == bookmark; });
    // Slots already moved from are null, and an item without data would match one of them; the
    // second test keeps that from being dereferenced.
    if (owned == m_pBookmarks->end() || !*owned) continue;
    (*owned)->m_strName = list->ItemText(i);
    kept.push_back(std::move(*owned));
  }
  *m_pBookmarks = std::move(kept);
  EndDialog(IDOK);
}

bool CEditBookmarksDlg::OnCommand(UINT id, UINT code, ui::Window* control) {
  switch (id) {
    case IDC_LIST:
      // Only a new selection matters here; edits made in code refresh the buttons through Changed.
      if (code == LBN_SELCHANGE) UpdateButtons();
      return true;
    case IDC_MOVE_UP:
      OnMoveUp();
      return true;
    case IDC_MOVE_DOWN:
      OnMoveDown();
      return true;
    case IDC_RENAME:
      OnRename();
      return true;
    case IDC_DELETE:
      OnDelete();
      return true;
    default:
      return ui::Dialog::OnCommand(id, code, control);
  }
}


