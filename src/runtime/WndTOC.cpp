/*
 * Fills a child control with the entries of part of the title and keeps its selection in step with
 * the page shown. FillContents gathers the entries and builds a tree itself or, through FillRows,
 * a list or drop-down, so one of control_, list_ and combo_ holds the control. entries_ and
 * rowIndex_ lead from an object back to its tree item or row, which is how FollowPage finds what
 * to select. A learner's choice arrives in OnNotify or OnCommand and leaves through Choose as a
 * go-to action. UpdateVisitedStates rebuilds states_, which the list rows read directly and the
 * tree receives as a copy.
 */
#include "runtime/WndTOC.h"

#include <algorithm>

#include "actions/RunActionRecord.h"
#include "common/Geometry.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ActionItem.h"
#include "objects/ObjTOC.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Font.h"
#include "platform/ui/WindowClass.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"

namespace {

constexpr UINT kTreeId = 100;
constexpr UINT kListId = 99;
constexpr UINT kDropDownId = 101;
constexpr int kStateBox = 18;

// An object with its own m_pIndexTitle uses that title; otherwise the application's title serves.
// The answer is null when there is no application instance either, so callers test it.
CTitleData* TocTitleOf(CBaseObject* object) {
  if (object && object->m_pIndexTitle) return object->m_pIndexTitle;
  CAppCommon* app = CAppCommon::Instance();
  return app ? &app->g_TitleData : nullptr;
}

bool IsSet(const CRes* res) { return IsValidResource(res); }

// Ancestors from the parent up to the first title, frame or unit.
int ListDepth(const CBaseObject* object) {
  // The title, frame or unit that ends the climb is not counted: an object with two ancestors
  // below the title gets 2, which DrawRow turns into an indent of 40 pixels at 100% zoom.
  int depth = 0;
  for (const CBaseObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent()) {
    const ObjectTypeTag tag = p->GetType();
    if (tag == TAG_TITL || tag == TAG_FRAM || tag == TAG_ASSU) break;
    ++depth;
  }
  return depth;
}

// Draws `picture` fitted into an 18 x 18 box at (x, y).
void DrawStatePicture(DC* dc, CBmp& picture, int x, int y) {
  // A picture that was not loaded has no size; leaving here keeps zero extents out of the fitting
  // and stretching below.
  if (picture.m_cx <= 0 || picture.m_cy <= 0) return;
  RECT fit{0, 0, picture.m_cx, picture.m_cy};
  FitRectKeepAspect(RECT{0, 0, kStateBox, kStateBox}, fit, true);
  picture.StretchDraw(dc, x + fit.left, y + fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0, picture.m_cx,
                      picture.m_cy);
}

// States double as indexes into the picture arrays: 0 not started, 1 in progress, 2 completed. An
// object missing from the map also answers 2, so `found` is what tells it from a stored 2.
int32_t StateOf(const TocStateMap& states, const CBaseObject* object, bool* found) {
  auto it = states.find(object);
  *found = it != states.end();
  return *found ? it->second : 2;
}

}  // namespace

// ---- Tree ----

void CTOCTree::SetColors(COLORREF text, COLORREF background) {
  SetTextColor(text);
  SetBkColor(background);
}

bool CTOCTree::LoadStatePictures(CRes* completed, CRes* inProgress, CRes* notStarted) {
  // The parameters are turned round here so that a picture's index equals the state it stands for.
  CRes* res[3] = {notStarted, inProgress, completed};
  for (int i = 0; i < 3; ++i)
    if (IsSet(res[i])) LoadResourcePicture(res[i], pictures_[i], 0);
  // The completed picture alone decides: FillContents adds the checkbox style on this answer, and
  // OnItemPostPaint draws nothing without that picture. The other two may be absent.
  return pictures_[2].m_cx > 0;
}

ui::HTREEITEM CTOCTree::FindItem(ui::HTREEITEM item, const CBaseObject* object) const {
  // Depth first without recursion.
  std::vector<ui::HTREEITEM> stack;
  // Each top-level item goes in at the front, so the first one ends up at the back of the vector,
  // where the loop pops it first.
  if (item) stack.push_back(item);
  else
    for (ui::HTREEITEM top = GetRootItem(); top; top = GetNextSiblingItem(top)) stack.insert(stack.begin(), top);
  while (!stack.empty()) {
    ui::HTREEITEM at = stack.back();
    stack.pop_back();
    if (GetItemData(at) == object) return at;
    std::vector<ui::HTREEITEM> children;
    for (ui::HTREEITEM c = GetChildItem(at); c; c = GetNextSiblingItem(c)) children.push_back(c);
    // Children are pushed in reverse for the same reason: the first child is popped next, which
    // keeps the search in display order.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

void CTOCTree::SetStates(const TocStateMap& states) {
  states_.clear();
  states_ = states;
  Invalidate(false);
}

void CTOCTree::OnItemPostPaint(DC* dc, ui::HTREEITEM item, const RECT& row) {
  if (row.IsEmpty() || pictures_[2].m_cx <= 0) return;
  RECT fit{0, 0, pictures_[2].m_cx, pictures_[2].m_cy};
  FitRectKeepAspect(RECT{0, 0, kStateBox, kStateBox}, fit, true);
  // The box sits in the column just left of the entry's text. With a depth of 1 and an indent of
  // 20 it starts 2 * 20 - 3 = 37 pixels right of row.left.
  const int x = (GetItemDepth(item) + 1) * GetIndent() + row.left - 3;
  // The whole box is cleared first, because a picture fitted by its aspect ratio can leave strips
  // of it uncovered, where earlier drawing would show through.
  dc->FillSolidRect(RECT{x, row.top, x + kStateBox, row.top + kStateBox}, GetBkColor() & 0xFFFFFF);
  bool found = false;
  const int32_t state = StateOf(states_, static_cast<const CBaseObject*>(GetItemData(item)), &found);
  CBmp& picture = pictures_[std::clamp(found ? state : 2, 0, 2)];
  DrawStatePicture(dc, picture, x, row.top);
}

// ---- Window ----

CWndTOC::~CWndTOC() {
  // The controls are children of this window, so they are released while it still exists.
  control_.reset();
  list_.reset();
  combo_.reset();
  DestroyWindow();
}

CObjTOC* CWndTOC::Toc() const { return dynamic_cast<CObjTOC*>(object_); }

int CWndTOC::CreateForObject(CWndPage* page, CCWObject* object) {
  auto* toc = dynamic_cast<CObjTOC*>(object);
  if (!page || !toc) return 0;
  page_ = page;
  object_ = object;
  const int zoom = page->GetZoomPercent();
  // An m_nX of -1 asks for a default size and a centred place; an m_nWidth of -1 alone keeps the
  // position and takes the default size. At 200% zoom that is 300 wide and 600 high, or 50 high
  // for a drop-down.
  if (object->m_nX == -1 || object->m_nWidth == -1) {
    RECT r;
    CPlate* plate = page->GetPage();
    const bool centred = object->m_nX == -1;
    const int height = toc->m_nAppearance == TOCLOOK_DROPDOWNLIST ? zoom * 25 / 100 : zoom * 300 / 100;
    PlaceDefaultRect(zoom * 150 / 100, height, &r, centred, centred ? 0 : object->GetLeft(plate),
                     centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  // The window has to exist before FillContents runs, since the control is created as its child
  // and sized from its client area.
  if (!CreateObjectWnd(page, object)) return 0;
  return FillContents(toc);
}

ui::HTREEITEM CWndTOC::AddEntry(CBaseObject* object, bool tree) {
  ui::HTREEITEM parent = nullptr;
  // The parent item is the nearest ancestor that already has an entry. Containers must therefore
  // be added before their contents; where one is not listed, its contents move up to the next
  // listed ancestor, or to the top level if there is none.
  if (tree)
    for (CBaseObject* p = object->GetParent(); p && !parent; p = p->GetParent()) parent = EntryOf(p);
  // The item carries the bare object pointer as its data, which OnNotify and the tree's painting
  // read back; the object must outlive the entry.
  ui::HTREEITEM item = control_->InsertItem(object->m_strName, parent, object, tree ? 3 : 0);
  entries_.emplace(object, item);
  return item;
}

ui::HTREEITEM CWndTOC::EntryOf(const CBaseObject* object) const {
  auto it = entries_.find(object);
  return it == entries_.end() ? nullptr : it->second;
}

// Runs for a real page and for the temporary window of DrawStatic. In the second case page_ is
// null, so zoom is 100 and no entry counts as current.
int CWndTOC::FillContents(CObjTOC* toc) {
  CTitleData* title = TocTitleOf(toc);
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  CPlate* root = toc->GetScopePlate(title);
  std::vector<CBaseObject*> list;
  if (title && root) title->GetPageList(root, &list, 1, false);

  LOGFONTW lf = toc->m_font;
  // The product is formed in 64 bits so that a large height cannot overflow before the division.
  // The sign survives: -16 at 150% becomes -24.
  lf.lfHeight = int32_t(int64_t(lf.lfHeight) * zoom / 100);
  font_ = Font::Create(lf);
  {
    auto dc = DC::CreateMemory();
    dc->SelectFont(font_);
    TEXTMETRICW tm{};
    dc->GetTextMetrics(&tm);
    // Measured on a memory DC because no control exists yet. The floor is 20 pixels at 100% zoom,
    // so a 15 pixel font still gets rows of 20, enough for the 18 pixel state box.
    lineHeight_ = std::max<int>(tm.tmHeight + tm.tmExternalLeading, zoom * 20 / 100);
  }
  // A colour of -1 means the table has none of its own: the parent plate's colour is taken, or
  // white when the parent is no plate. The mask then drops the high byte, leaving plain RGB.
  background_ = toc->m_crBackground == COLORREF(-1) ? (toc->GetParent() && dynamic_cast<CPlate*>(toc->GetParent())
                                                           ? static_cast<CPlate*>(toc->GetParent())->GetBackColor()
                                                           : 0xFFFFFF)
                                                    : toc->m_crBackground;
  background_ &= 0xFFFFFF;
  text_ = toc->m_crText & 0xFFFFFF;

  const bool isPage = page_ && page_->IsWindow();
  CPlate* current = isPage ? page_->GetPage() : nullptr;
  if (toc->m_nAppearance != TOCLOOK_TREEVIEW) {
    // The entries in reading order, each once.
    std::vector<CBaseObject*> entries;
    // A test section is added when its first page comes by, ahead of that page. `seen` stops a
    // second row if the section also turns up in the list itself.
    std::unordered_map<const CBaseObject*, bool> seen;
    const std::vector<CBaseObject*>& excluded = toc->m_excluded.m_pages;
    for (CBaseObject* e : list) {
      if (CPlate* t = CPlate::GetTestSection(e))
        if (t != root && !seen.count(t) && IsTrackedPage(t, excluded) && t->FindFirstPage() == e) {
          seen[t] = true;
          entries.push_back(t);
        }
      // Objects of type TAG_PAGE need m_bShowPages; other types are listed regardless of it, as
      // long as they are tracked and not yet seen.
      if (IsTrackedPage(e, excluded) && (toc->m_bShowPages || e->GetType() != TAG_PAGE) && !seen.count(e)) {
        seen[e] = true;
        entries.push_back(e);
      }
    }
    // With nothing to list, the root of the scope stands as the single entry, so the control is
    // not left empty.
    if (entries.empty() && root) entries.push_back(root);
    return FillRows(toc, entries, current, zoom);
  }
  tree_ = true;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
  if (!toc->m_bTransparentFrame) style |= WS_BORDER;
  RECT client{};
  GetClientRect(&client);
  auto tree = std::make_unique<CTOCTree>();
  style |=
      ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_DISABLEDRAGDROP | ui::TVS_SHOWSELALWAYS;
  CRes* completed = toc->m_pRes;
  // The pictures are loaded before the control is made because their success decides whether the
  // checkbox style is part of its creation.
  if (IsSet(completed) && title && title->IsKnownResource(completed, false) &&
      tree->LoadStatePictures(completed, toc->m_pInProgressImage, toc->m_pNotStartedImage))
    style |= ui::TVS_CHECKBOXES;
  if (!tree->CreateEx(0, u"", u"", style, client, this, kTreeId)) return 0;
  tree->SetColors(text_, background_);
  // Ownership passes over once creation has succeeded, so after a failure control_ stays null. It
  // must be set before the loop, since AddEntry inserts through it.
  control_ = std::move(tree);
  control_->SetFont(font_, false);

  entries_.reserve(list.size() + 1);
  ui::HTREEITEM remembered = nullptr;
  const std::vector<CBaseObject*>& excluded = toc->m_excluded.m_pages;
  for (CBaseObject* e : list) {
    // A test section gets its entry just before its first page.
    if (CPlate* t = CPlate::GetTestSection(e)) {
      if (t != root && !EntryOf(t) && IsTrackedPage(t, excluded) && t->FindFirstPage() == e) {
        ui::HTREEITEM item = AddEntry(t, true);
        if (t == current) remembered = item;
      }
    }
    if (IsTrackedPage(e, excluded) && (toc->m_bShowPages || e->GetType() != TAG_PAGE)) {
      ui::HTREEITEM item = AddEntry(e, true);
      if (e == current) remembered = item;
    }
  }
  if (entries_.empty() && root) {
    ui::HTREEITEM item = AddEntry(root, true);
    if (root == current) remembered = item;
  }
  // Every entry shows from the start; the learner may close a branch.
  control_->ExpandAll();
  if (remembered) {
    // The flag brackets the selection so that OnNotify takes the change as the program's own and
    // does not navigate to the page already shown.
    following_ = 1;
    control_->SelectItem(remembered);
    following_ = 0;
  }
  return 1;
}

int CWndTOC::FillRows(CObjTOC* toc, const std::vector<CBaseObject*>& entries, CBaseObject* current, int zoom) {
  RECT client{};
  GetClientRect(&client);
  const bool dropDown = toc->m_nAppearance == TOCLOOK_DROPDOWNLIST;
  // The wanted height is one line plus a zoomed 5 pixels: a line of 20 at 100% gives 25. It is
  // stored in the object itself, so the test fails next time with the same font and zoom.
  if (dropDown && toc->GetHeight() != lineHeight_ + zoom * 5 / 100) {
    // One line high, whatever the title stored; the dropped list is 200
    // pixels below the stored height.
    const RECT old = GetRectInParent();
    toc->SetHeight(lineHeight_ + zoom * 5 / 100);
    if (IsWindow() && page_) {
      const RECT r = ObjectRect();
      SetWindowPos(static_cast<const ui::Window*>(nullptr), r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      RECT both;
      // Old and new places are repainted together, because a window that shrinks uncovers part of
      // the page.
      UnionRect(&both, old, r);
      page_->RedrawPage(&both);
      Invalidate(false);
    }
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
  if (!toc->m_bTransparentFrame) style |= WS_BORDER;
  ui::Window* control = nullptr;
  if (dropDown) {
    combo_ = std::make_unique<ui::ComboBox>();
    if (!combo_->Create(ui::kComboBoxClass, u"", style | CBS_DROPDOWNLIST,
                        RECT{0, 0, client.right, client.bottom + 200}, this, kDropDownId))
      return 0;
    control = combo_.get();
  } else {
    list_ = std::make_unique<ui::ListBox>();
    if (!list_->Create(ui::kListBoxClass, u"", style | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, client,
                       this, kListId))
      return 0;
    // Owner-drawn rows of fixed height take their size from here and not from the font, so this
    // must be the height measured in FillContents.
    list_->SetItemHeight(lineHeight_);
    control = list_.get();
  }
  control->SetFont(font_, false);
  // The brush is kept in a member because OnCtlColor hands out a bare pointer to it that the
  // control uses after the call.
  backgroundBrush_ = Brush::CreateSolid(background_);
  rowIndex_.reserve(entries.size());
  // The list's rows are drawn by the window and their text is one space;
  // the drop-down's rows show the names.
  for (CBaseObject* e : entries) {
    int at = 0;
    if (combo_) {
      at = combo_->AddString(e->m_strName.c_str());
      combo_->SetItemDataPtr(at, e);
      if (e == current) combo_->SetCurSel(at);
    } else {
      at = list_->AddString(u" ");
      list_->SetItemDataPtr(at, e);
      if (e == current) list_->SetCurSel(at);
    }
    // The index stored is the one the control answered, so FollowPage can pass it straight back to
    // SetCurSel.
    rowIndex_.emplace(e, at);
  }
  return 1;
}

ui::Window* CWndTOC::ControlWindow() const {
  if (combo_) return combo_.get();
  if (list_) return list_.get();
  return control_.get();
}

Brush* CWndTOC::OnCtlColor(DC* dc, ui::Window*, UINT) {
  dc->SetTextColor(text_);
  dc->SetBkColor(background_);
  // A control can ask for its colours while it is still being created, before FillRows has made
  // the brush, so it is made on demand here.
  if (!backgroundBrush_) backgroundBrush_ = Brush::CreateSolid(background_);
  return backgroundBrush_.get();
}

void CWndTOC::DrawRow(DC* dc, const CBaseObject* object, const RECT& row, bool selected) {
  CObjTOC* toc = Toc();
  if (!dc || !IsRealPointer(object) || !toc) return;
  const int zoom = page_ ? page_->GetZoomPercent() : 100;
  // Selection is shown by inverting both colours: black on white becomes white on black.
  const COLORREF back = selected ? (background_ ^ 0xFFFFFF) : background_;
  const COLORREF fore = selected ? (text_ ^ 0xFFFFFF) : text_;
  dc->FillSolidRect(row, back);
  // The indent is 4 pixels plus 20 for each level, both zoomed. Depth 2 at 150% gives 6 + 60 = 66.
  int x = zoom * 4 / 100 + ListDepth(object) * zoom * 20 / 100;
  if (IsSet(toc->m_pRes)) {
    bool found = false;
    const int32_t state = StateOf(states_, object, &found);
    if (found) DrawStatePicture(dc, pictures_[std::clamp(state, 0, 2)], row.left + x, row.top);
    // The room for the box, 18 pixels and one of gap, is taken even when no state is known, so
    // that the names of one level stay aligned.
    x += 19;
  }
  RECT text{row.left + x, row.top, row.right, row.bottom};
  dc->SetBkMode(TRANSPARENT);
  const COLORREF old = dc->SetTextColor(fore);
  dc->DrawText(object->m_strName.view(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  dc->SetTextColor(old);
}

void CWndTOC::FollowPage(CBaseObject* page, CBaseObject* frame) {
  CObjTOC* toc = Toc();
  // A page shown in some other frame leaves the selection alone; two null frames count as a match.
  if (!toc || frame != toc->m_pFrameObject) return;
  if (combo_ || list_) {
    // The climb from the page stops at the first ancestor that has a row, or short of the title.
    // If none has one, -1 goes to SetCurSel and clears the selection.
    int index = -1;
    for (CBaseObject* o = page; o && o->GetType() != TAG_TITL && index < 0; o = o->GetParent())
      if (auto it = rowIndex_.find(o); it != rowIndex_.end()) index = it->second;
    if (combo_) combo_->SetCurSel(index);
    else list_->SetCurSel(index);
    return;
  }
  if (!control_) return;
  ui::HTREEITEM found = nullptr;
  // The same climb over tree items; a null result deselects, so no stale entry stays marked.
  for (CBaseObject* o = page; o && o->GetType() != TAG_TITL && !found; o = o->GetParent()) found = EntryOf(o);
  following_ = 1;
  control_->SelectItem(found);
  following_ = 0;
}

void CWndTOC::Choose(CBaseObject* object) {
  // A null object is an ordinary case: OnNotify passes one when the selection was cleared.
  if (!IsRealPointer(object) || !page_ || !page_->GetMainView()) return;
  auto record = std::make_unique<RunActionRecord>();
  record->thenItem = std::make_unique<CActionItem>();
  record->thenItem->m_nKind = ACTION_GOTO;
  record->thenItem->m_nTarget = TARGET_CHAPSECTPAGE;
  record->thenItem->m_pTargetObject = object;
  // The record is handed over with its ownership, and the navigation is posted instead of being
  // carried out inside the control's own notification.
  PostRunAction(page_->GetMainView(), std::move(record), page_);
}

bool CWndTOC::OnNotify(const NMHDR* header, intptr_t* result) {
  if (!header || !control_ || header->hwndFrom != control_->GetSafeHwnd()) return false;
  // The table's control sends tree notifications only.
  const auto* n = reinterpret_cast<const ui::TreeNotify*>(header);
  *result = 0;
  if (n->hdr.code == ui::NM_SETFOCUS) {
    // The table's page window (a frame's) becomes the active one.
    if (page_) page_->OnPaneFocus();
    return true;
  }
  if (n->hdr.code == ui::TVN_SELCHANGED) {
    // While suppress_ is set, a selection the control makes is taken back at once. Clearing it can
    // raise this notification again with no new item, which ends here without another round.
    if (suppress_) {
      if (n->itemNew) control_->SelectItem(nullptr);
      return true;
    }
    // Navigation needs both a mouse or keyboard cause and following_ at 0, so selections made by
    // FillContents or FollowPage go nowhere.
    if (!following_ && (n->action == ui::TVC_BYMOUSE || n->action == ui::TVC_BYKEYBOARD))
      Choose(n->itemNew ? static_cast<CBaseObject*>(control_->GetItemData(n->itemNew)) : nullptr);
    return true;
  }
  // Expanding or closing a branch while nothing is selected could bring a selection the learner
  // did not ask for. The flag holds until the posted task runs, after the current message.
  if (n->hdr.code == ui::TVN_ITEMEXPANDED && tree_ && !control_->GetSelectedItem()) {
    suppress_ = 1;
    PostTask([this] { suppress_ = 0; });
  }
  return true;
}

bool CWndTOC::OnCommand(UINT id, UINT code, ui::Window*) {
  // A learner's choice: the list's selection change, the drop-down's OK.
  if (combo_ && id == kDropDownId && code == CBN_SELENDOK) {
    if (const int at = combo_->GetCurSel(); at >= 0) Choose(static_cast<CBaseObject*>(combo_->GetItemDataPtr(at)));
    return true;
  }
  if (list_ && id == kListId && code == LBN_SELCHANGE) {
    if (const int at = list_->GetCurSel(); at >= 0) Choose(static_cast<CBaseObject*>(list_->GetItemDataPtr(at)));
    return true;
  }
  return false;
}

bool CWndTOC::OnDrawItem(UINT, const ui::DRAWITEMSTRUCT* d) {
  // The platform sends an itemID of -1 for an empty list. The field is unsigned, so the cast is
  // what lets the test catch it.
  if (int(d->itemID) >= 0)
    DrawRow(d->hDC, static_cast<const CBaseObject*>(d->itemData), d->rcItem, (d->itemState & ui::ODS_SELECTED) != 0);
  return true;
}

void CWndTOC::UpdateVisitedStates() {
  CTitleData* title = TocTitleOf(object_);
  CObjTOC* toc = Toc();
  // Without a completed picture no states are shown, so the walk over the title is spared.
  if (!title || !title->m_pRoot || !toc || !IsSet(toc->m_pRes)) return;
  states_.clear();
  // One cache is passed to all the GetVisitedState calls of this walk and dropped afterwards, so
  // the next refresh starts from nothing.
  std::unordered_map<const CBaseObject*, int32_t> cache;
  std::vector<CBaseObject*> stack{title->m_pRoot};
  while (!stack.empty()) {
    CBaseObject* o = stack.back();
    stack.pop_back();
    int32_t state = 0;
    CWndPage::GetVisitedState(o, state, &cache);
    states_[o] = state;
    // The walk starts at the title's root, not at the table's scope, and goes down through
    // containers alone. Its order does not matter, as the results land in a map.
    for (CBaseObject* child : o->GetChildren())
      if (IsContainerTag(child->GetType())) stack.push_back(child);
  }
  if (auto* tree = dynamic_cast<CTOCTree*>(control_.get())) tree->SetStates(states_);
  if (control_) control_->Invalidate(false);
  Invalidate(false);
}

void CWndTOC::OnSize(UINT type, int cx, int cy) {
  CWndObject::OnSize(type, cx, cy);
  if (type == 0 && control_ && control_->IsWindow()) control_->MoveWindow(0, 0, cx, cy);
  // A drop-down's window height includes its opened list, hence the extra 200 pixels; at the bare
  // height the list would have no room to open.
  if (type == 0 && combo_ && combo_->IsWindow()) combo_->MoveWindow(0, 0, cx, cy + 200);
  if (type == 0 && list_ && list_->IsWindow()) list_->MoveWindow(0, 0, cx, cy);
}

void CWndTOC::OnPaint() {
  // The child control does the visible drawing. The begin and end pair is still needed to validate
  // the area, or paint messages would keep coming.
  PAINTSTRUCT ps;
  BeginPaint(&ps);
  EndPaint(&ps);
}

void CWndTOC::Draw(DC* dc, int x, int y, int flag) {
  ui::Window* control = ControlWindow();
  if (!dc || !control || !MayDraw(flag)) return;
  const bool shifted = x != 0 || y != 0;
  // Moving the window origin by (-x, -y) shifts what the control prints by (x, y). It is moved
  // back at the end because the DC belongs to the caller.
  if (shifted) dc->OffsetWindowOrg(-x, -y);
  if (combo_ && Toc())
    dc->FillSolidRect(RECT{0, 0, Toc()->GetWidth(), Toc()->GetHeight()}, Toc()->m_crBackground & 0xFFFFFF);
  control->Print(dc, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED);
  if (shifted) dc->OffsetWindowOrg(x, y);
}

void CWndTOC::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* toc = dynamic_cast<CObjTOC*>(object);
  if (!dc || !toc) return;
  const int w = toc->GetWidth(), h = toc->GetHeight();
  // Empty sizes and sides above kMaxWindowSide are refused before a bitmap of that size is
  // allocated.
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  CBmp picture;
  if (!picture.Create(w, h) || !picture.m_pDC) return;
  picture.m_pDC->FillSolidRect(RECT{0, 0, w, h}, toc->m_crBackground & 0xFFFFFF);
  // A live window is preferred, since it shows the current selection and states; otherwise a
  // control is built for this one picture.
  if (CWndObject* window = page ? page->FindObjectWindow(object) : nullptr) {
    window->Draw(picture.m_pDC.get(), 0, 0, 0);
  } else {
    // A hidden stand-in holds the control while it prints.
    CWndTOC temporary;
    // Set directly because CreateForObject insists on a page. The window is a popup without
    // WS_VISIBLE, and the destructor removes it at the end of the block.
    temporary.object_ = toc;
    if (temporary.CreateEx(0, u"", u"", WS_POPUP, RECT{0, 0, w, h}, nullptr, 0) && temporary.FillContents(toc) &&
        temporary.ControlWindow())
      temporary.ControlWindow()->Print(picture.m_pDC.get(), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  }
  // Reached even when the temporary control could not be made; the picture then shows the plain
  // background filled in above.
  picture.Draw(dc, WrapAdd(x, toc->GetLeft(plate)), WrapAdd(y, toc->GetTop(plate)));
}
