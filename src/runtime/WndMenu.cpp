/*
 * Lays out, paints and drives a menu on a page together with its chain of cascading pop-ups. The
 * menu window and each pop-up hold a CMenuLevel with the item rectangles, the hot item and the
 * press and capture flags, and the level owns the pop-up opened from it. Mouse and timer messages
 * go through the level's steps, whose results tell the window whether to open, close or run
 * something. Pop-ups borrow layout, item drawing and action posting from the menu window, so that
 * window and the item they show must outlive them. Closing travels upwards as posted tasks, one
 * level at a time.
 */
#include "runtime/WndMenu.h"

#include <algorithm>

#include "actions/RunActionRecord.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "platform/gfx/Pen.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Host.h"
#include "platform/ui/Input.h"
#include "runtime/ResourcePicture.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

// Items() returns a reference, so the case without a menu needs an empty list that outlives the
// call.
const MenuItemList kNoItems;

// The object's own index title wins over the application's; the result is null when there is
// neither.
CTitleData* TitleOf(const CBaseObject* object) {
  if (object && object->m_pIndexTitle) return object->m_pIndexTitle;
  return CAppCommon::Instance() ? &CAppCommon::Instance()->g_TitleData : nullptr;
}

// `lf` is a copy, so the style in the model keeps its unzoomed height. The product is taken in 64
// bits, and the division keeps the sign and cuts towards zero: height -13 at 150 percent gives
// -19.
std::shared_ptr<Font> ZoomedFont(LOGFONTW lf, int zoom) {
  lf.lfHeight = int32_t(int64_t(zoom) * lf.lfHeight / 100);
  return Font::Create(lf);
}

// Each channel stops at 255 on its own, so strong colours shift in hue: (200, 100, 0) by 120 gives
// (255, 220, 120).
COLORREF Lighter(COLORREF c, int by) {
  return RGB(std::min(255, GetRValue(c) + by), std::min(255, GetGValue(c) + by), std::min(255, GetBValue(c) + by));
}
// Each channel stops at 0 on its own: (200, 100, 0) by 120 gives (80, 0, 0).
COLORREF Darker(COLORREF c, int by) {
  return RGB(std::max(0, GetRValue(c) - by), std::max(0, GetGValue(c) - by), std::max(0, GetBValue(c) - by));
}

void Line(DC* dc, COLORREF colour, std::initializer_list<POINT> points) {
  auto old = dc->SelectPen(Pen::Create(PS_SOLID, 1, colour));
  const std::vector<POINT> p(points);
  dc->Polyline(p);
  dc->SelectPen(old);
}

void Tile(CBmp& picture, DC* dc, const RECT& r) {
  // A side of zero would keep the loops below from ever advancing.
  if (picture.m_cx <= 0 || picture.m_cy <= 0) return;
  const int saved = dc->SaveDC();
  // The last copies run past the rectangle, so they are clipped: a picture 30 wide in a rectangle
  // from 0 to 100 is drawn at 0, 30, 60 and 90, and the last would end at 120. Restoring the saved
  // DC brings the caller's clip back.
  dc->IntersectClipRect(r.left, r.top, r.right, r.bottom);
  for (int y = r.top; y < r.bottom; y += picture.m_cy)
    for (int x = r.left; x < r.right; x += picture.m_cx) picture.Draw(dc, x, y);
  dc->RestoreDC(saved);
}

void Arrow(DC* dc, const RECT& r, COLORREF colour) {
  const int mid = r.top + (r.bottom - r.top) / 2;
  auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 1, colour));
  auto oldBrush = dc->SelectBrush(Brush::CreateSolid(colour));
  // The triangle points right, 7 pixels from the right edge. For a row from 0 to 20 that ends at x
  // 100, the tip is at (93, 10) and the base runs from (90, 7) to (90, 13).
  const POINT p[] = {{r.right - 10, mid - 3}, {r.right - 7, mid}, {r.right - 10, mid + 3}};
  dc->Polygon(p);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}

// The plain frame wins over the 3D one, and the 3D one is drawn for vertical menus only; in other
// cases nothing is drawn. `base` matters only for the 3D shades.
void DrawMenuFrame(DC* dc, const RECT& c, const MenuStyle& style, COLORREF base) {
  const int x = c.left, y = c.top, w = c.Width(), h = c.Height();
  if (style.nFlags & MENUSTYLE_FRAME) {
    auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 1, style.crOutline));
    // The null brush leaves the interior as it is, which matters when the frame is drawn again
    // over finished items.
    auto oldBrush = dc->SelectBrush(Brush::Stock(NULL_BRUSH));
    dc->Rectangle(c.left, c.top, c.right, c.bottom);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
  } else if ((style.nFlags & MENUSTYLE_3D) && (style.nFlags & MENUSTYLE_VERTICAL)) {
    // A light line at the top and left, with a dark and a softer dark line at the bottom and
    // right, makes the menu look raised.
    Line(dc, Lighter(base, 120), {{x + 1, y + h - 1}, {x + 1, y + 1}, {x + w, y + 1}});
    Line(dc, Darker(base, 120), {{x + w - 1, y}, {x + w - 1, y + h - 1}, {x, y + h - 1}});
    Line(dc, Darker(base, 60), {{x + w - 2, y + 1}, {x + w - 2, y + h - 2}, {x + 1, y + h - 2}});
  }
}

}  // namespace

// ---- One level ----

int CMenuLevel::ItemAt(POINT point) const {
  // The rectangles run parallel to the item list they were laid out for, so the index serves both.
  // Callers still check it against the item count.
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains(point)) return int(i);
  return -1;
}

// `captured` is the level's own record of holding the capture. The windows' OnCaptureChanged
// treats a change as a loss only while it is set, so code that gives the capture up on purpose
// clears it first.
void CMenuLevel::Capture(ui::Window& window) {
  if (captured) return;
  window.SetCapture();
  captured = true;
}

// `i` must be a valid index into `items`. The capture is taken even when nothing else changes, so
// that moves outside the window still arrive here.
bool CMenuLevel::Hover(ui::Window& window, const MenuItemList& items, int i) {
  Capture(window);
  // A separator never becomes hot: the item before it stays highlighted, and its pop-up stays open
  // because the caller gets false.
  if (items[size_t(i)]->IsSeparator() || i == hot) return false;
  hot = i;
  window.Invalidate(false);
  // Painting is finished before the caller opens a pop-up, which may copy the screen as its
  // background.
  window.UpdateWindow();
  return true;
}

// The timer and its flag change together; LeaveToOpen relies on the flag to know whether a close
// is already running.
void CMenuLevel::KeepOpen(ui::Window& window) {
  window.KillTimer(kTimerMenuCloseChild);
  closePending = false;
}

void CMenuLevel::CloseOpen(ui::Window& window) {
  KeepOpen(window);
  // Destroying the pop-up also closes the deeper ones, since its destructor drops its own open
  // pop-up first.
  open.reset();
}

// `screen` is in screen coordinates, as is the window rectangle it is compared with.
bool CMenuLevel::LeaveToOpen(ui::Window& window, POINT screen) {
  if (!open) return false;
  RECT r;
  open->GetWindowRect(&r);
  if (r.Contains(screen)) {
    // The pop-up takes over.
    captured = false;
    // The flag is already false here, so OnCaptureChanged returns early. Otherwise it would reset
    // the level and destroy the pop-up that the pointer has just entered.
    if (ui::GetCapture() == &window) ui::ReleaseCapture();
  } else if (!closePending) {
    // Set once per departure: setting it again on each mouse move would restart the wait, and the
    // pop-up would stay as long as the pointer kept moving.
    window.SetTimer(kTimerMenuCloseChild, kMenuCloseMs);
    closePending = true;
  }
  return true;
}

bool CMenuLevel::OnCloseTimer(ui::Window& window) {
  // Window timers repeat, so this one is ended even when there is no pop-up left to close.
  KeepOpen(window);
  if (!open) return false;
  open.reset();
  // Unlike in LeaveToOpen and EndPress, `captured` is not cleared first, so a capture change that
  // follows counts as a loss and resets the level.
  if (ui::GetCapture() == &window) ui::ReleaseCapture();
  return true;
}

// The hot item is chosen, not the one under `point`; the point only decides `over`. Letting go
// outside the menu thus still returns the item, with `over` false, and the caller ends the press
// without running it. `over` is not written when the result is null, so callers start it at false.
const CMenuItem* CMenuLevel::ReleasedItem(const MenuItemList& items, POINT point, bool* over) const {
  if (hot < 0 || size_t(hot) >= items.size() || !pressed) return nullptr;
  const CMenuItem& item = *items[size_t(hot)];
  if (!item.m_subItems.empty() || item.IsSeparator()) return nullptr;
  *over = size_t(hot) < rects.size() && rects[size_t(hot)].Contains(point);
  return &item;
}

// Both flags go before the capture is released, so that OnCaptureChanged does not take the release
// for a loss. The hot item stays highlighted.
void CMenuLevel::EndPress(ui::Window& window) {
  pressed = captured = false;
  if (ui::GetCapture() == &window) ui::ReleaseCapture();
}

// Only the flag is cleared; the window's real capture is not released here.
void CMenuLevel::Reset(ui::Window& window) {
  open.reset();
  pressed = captured = false;
  hot = -1;
  window.Invalidate(false);
}

namespace {

// Tells `parent` (a menu bar or pop-up) on its turn that its pop-up closed.
void PostMenuClosed(ui::Window* parent) {
  // The parent owns the pop-up and destroys it when it resets. Posting lets the pop-up's own
  // handler return first; a direct call would delete the object whose method is still running.
  if (parent) parent->PostTask([parent] {
      if (auto* level = dynamic_cast<IMenuLevelWindow*>(parent)) level->OnMenuClosed();
    });
}

}  // namespace

// ---- Menu window ----

CWndMenu::CWndMenu() = default;

CWndMenu::~CWndMenu() {
  // The pop-ups draw through this window and were created with it as their owner, so they go
  // before it does.
  level_.open.reset();
  DestroyWindow();
}

CObjMenu* CWndMenu::Menu() const { return dynamic_cast<CObjMenu*>(object_); }

int CWndMenu::Zoom() const { return page_ ? page_->GetZoomPercent() : 100; }

// A table-of-contents menu has its items generated on the first call and kept from then on, so the
// item pointers that pop-ups hold stay the same. Other menus hand out the model's own list.
const MenuItemList& CWndMenu::Items() const {
  CObjMenu* menu = Menu();
  if (!menu) return kNoItems;
  CTitleData* title = TitleOf(menu);
  if (title && menu->IsTocMenu(title)) {
    auto* self = const_cast<CWndMenu*>(this);
    // A flag and not a test for emptiness: a title that yields no items would otherwise be walked
    // again at every call.
    if (!self->generatedBuilt_) {
      menu->BuildTocItems(title, self->generated_);
      self->generatedBuilt_ = true;
    }
    return generated_;
  }
  return menu->m_items;
}

// Fills `rects` and returns the size of the whole level. Text is measured with the font it will be
// drawn in, or with the style's unzoomed font when none is given. Without a menu the size is 0 by
// 0 and `rects` is left alone.
SIZE CWndMenu::Layout(const MenuStyle& style, const std::shared_ptr<Font>& font, const MenuItemList& items,
                      std::vector<RECT>& rects, bool subMenu) const {
  SIZE size{0, 0};
  CObjMenu* menu = Menu();
  if (!menu) return size;
  const LOGFONTW lf = font ? font->GetLogFont() : style.font;
  menu->LayoutItems(TitleOf(menu), &size, style, items, rects, subMenu,
                    [lf](const WString& text, int maxWidth) { return MeasureText(text, maxWidth, lf); });
  return size;
}

// Returns 1 when the window exists and 0 otherwise. The order counts: Items() and Layout() need
// the object, and the laid-out size must be in the model before CreateObjectWnd, which reads the
// size and position from there.
int CWndMenu::CreateForObject(CWndPage* page, CObjMenu* menu) {
  if (!page || !menu) return 0;
  page_ = page;
  object_ = menu;
  const int zoom = page->GetZoomPercent();
  const bool useTop = (menu->m_nMenuType & MENUTYPE_USETOP) != 0;
  mainFont_ = ZoomedFont(menu->m_top.font, zoom);
  subFont_ = useTop ? mainFont_ : ZoomedFont(menu->m_sub.font, zoom);

  const SIZE size = Layout(menu->m_top, mainFont_, Items(), level_.rects, false);
  // -1 marks a menu without a place or size yet. PlaceDefaultRect then centres it on the placement
  // point if x is -1, or else starts from the stored x and y. Only the corner of its answer is
  // used; the size remains that of the layout.
  if (menu->m_nX == -1 || menu->m_nWidth == -1) {
    RECT r{};
    PlaceDefaultRect(size.cx, size.cy, &r, menu->m_nX == -1, menu->m_nX, menu->m_nY);
    menu->m_nX = r.left;
    menu->m_nY = r.top;
    menu->m_nWidth = size.cx;
    menu->m_nHeight = size.cy;
  } else if (menu->m_nWidth != size.cx || menu->m_nHeight != size.cy) {
    // The item rectangles belong to the layout just made, so a stored size that differs from it
    // gives way.
    menu->m_nWidth = size.cx;
    menu->m_nHeight = size.cy;
  }

  if (IsValidResource(menu->m_pRes)) LoadResourcePicture(menu->m_pRes, picture_, 1);
  CRes* sub = useTop ? menu->m_pRes : menu->m_pSubBackground;
  if (IsValidResource(sub)) LoadResourcePicture(sub, subPicture_, 1);
  CTitleData* title = TitleOf(menu);
  // The completed picture decides whether visited states are shown; the other two are loaded only
  // along with it.
  if (title && menu->IsTocMenu(title) && IsValidResource(menu->m_pCompletedImage)) {
    LoadResourcePicture(menu->m_pCompletedImage, completed_, 1);
    if (IsValidResource(menu->m_pNotStartedImage)) LoadResourcePicture(menu->m_pNotStartedImage, notStarted_, 1);
    if (IsValidResource(menu->m_pInProgressImage)) LoadResourcePicture(menu->m_pInProgressImage, inProgress_, 1);
  }
  int cx = 0, cy = 0;
  ScalePictureToZoom(picture_, zoom, &cx, &cy);
  ScalePictureToZoom(subPicture_, zoom, &cx, &cy);

  if (!CreateObjectWnd(page, menu)) return 0;
  const RECT r = ObjectRect();
  CBmp* pagePicture = page->GetPageBitmap();
  // A copy of the page under the menu serves as the background of a transparent menu and wipes the
  // hot item before it is drawn again. It is optional: if it can't be made, the window is still
  // created and 1 is returned.
  if (pageBack_.m_cx <= 0 && r.Width() > 0 && r.Height() > 0 && r.Width() <= kMaxWindowSide &&
      r.Height() <= kMaxWindowSide && pageBack_.Create(r.Width(), r.Height()) && pagePicture && pagePicture->m_pDC)
    pageBack_.m_pDC->BitBlt(0, 0, r.Width(), r.Height(), pagePicture->m_pDC.get(), r.left, r.top, SRCCOPY);
  return 1;
}

void CWndMenu::RefreshVisitedStates() {
  // The next paint asks for each state again, because VisitedPicture finds nothing in the cache.
  visited_.clear();
  Invalidate(false);
}

// Null means no picture is drawn: the item has no real target, or the picture for its state was
// not loaded.
CBmp* CWndMenu::VisitedPicture(const CMenuItem& item) {
  CBaseObject* target = item.m_action.m_pTargetObject;
  if (!IsRealPointer(target)) return nullptr;
  auto it = visited_.find(target);
  int32_t state = 0;
  if (it == visited_.end()) {
    CWndPage::GetVisitedState(target, state, &visited_);
    // The map itself was passed to the call and may have changed, so the result is stored by a new
    // lookup and not through `it`.
    visited_[target] = state;
  } else {
    state = it->second;
  }
  // Whatever is neither done nor partly done counts as not started.
  CBmp* p = state == VISIT_DONE ? &completed_ : state == VISIT_SOME ? &inProgress_ : &notStarted_;
  return p->m_cx > 0 ? p : nullptr;
}

// The item rectangles are relative to the level, and `ox` and `oy` move everything to its place in
// `dc`. The order is background, frame, the items at rest, and then the hot item once more on top.
void CWndMenu::DrawItems(DC* dc, const RECT& client, const MenuItemList& items, const std::vector<RECT>& rects, int hot,
                         const MenuStyle& style, const std::shared_ptr<Font>& font, CBmp* background, int ox, int oy,
                         CBmp* hover) {
  CObjMenu* menu = Menu();
  if (!dc || !menu) return;
  // An item width of -1 lets the text decide the width. With a fixed width the margin is 15 and
  // long text wraps.
  const bool fixedWidth = style.nItemWidth != -1;
  const int margin = fixedWidth ? 15 : style.nXMargin;
  const UINT align = (style.nFlags & MENUSTYLE_LEFT)    ? DT_LEFT
                     : (style.nFlags & MENUSTYLE_RIGHT) ? DT_RIGHT
                                                        : DT_CENTER;
  CTitleData* title = TitleOf(menu);
  // Only tested for zero: it turns on the column for the visited pictures.
  const int visitedWidth = (title && menu->IsTocMenu(title) && menu->m_pCompletedImage) ? 16 : 0;
  const bool transparent = style.crBackground == COLORREF(-1);
  // Without a background colour the 3D shades are derived from a middle grey.
  const COLORREF base = transparent ? RGB(127, 127, 127) : style.crBackground;
  const int zoom = Zoom();
  const bool vertical = (style.nFlags & MENUSTYLE_VERTICAL) != 0;
  RECT c = client;
  c.Offset(ox, oy);

  if (!transparent) dc->FillSolidRect(c, style.crBackground);
  if (background && background->m_cx > 0) Tile(*background, dc, c);
  DrawMenuFrame(dc, c, style, base);
  if (items.empty()) return;

  auto oldFont = dc->SelectFont(font);
  dc->SetBkMode(TRANSPARENT);
  // Both lists are indexed together, so the shorter one sets the limit.
  const size_t count = std::min(items.size(), rects.size());
  auto drawText = [&](size_t i, COLORREF colour) {
    const CMenuItem& item = *items[i];
    RECT r = rects[i];
    r.Offset(ox, oy);
    int left = r.left;
    if (visitedWidth) {
      if (CBmp* p = VisitedPicture(item); p && p->m_cx > 0 && p->m_cy > 0) {
        // Fits the picture into 16 by 16 and keeps its proportions: 32 by 20 becomes 16 by 10.
        const int w = p->m_cx >= p->m_cy ? 16 : 16 * p->m_cx / p->m_cy,
                  h = p->m_cy >= p->m_cx ? 16 : 16 * p->m_cy / p->m_cx;
        p->StretchDraw(dc, r.left + margin / 2, r.top + (r.Height() - 16) / 2, w, h, 0, 0, p->m_cx, p->m_cy);
      }
      // The text moves right even for an item without a picture, so that all the items line up.
      left += 20;
    }
    // The side margin grows with the zoom: 15 at 200 percent leaves 30 on each side.
    const int inset = zoom * margin / 100;
    const SIZE text = MeasureText(item.m_strText, std::max(1, int(r.right - left) - 2 * inset), font->GetLogFont());
    // At 100 percent the spare height is split evenly: text 16 high in a row of 30 gets 7 above
    // and 7 below.
    const int vInset = ((r.Height() - text.cy) * zoom / 100) / 2;
    RECT t{left + inset, r.top + vInset, r.right - inset, r.bottom - vInset};
    dc->SetTextColor(colour);
    // DT_NOPREFIX shows an ampersand as it is, where it would otherwise underline the next letter.
    dc->DrawText(item.m_strText.view(), &t, (fixedWidth ? DT_WORDBREAK : 0) | align | DT_NOPREFIX);
    if (!item.m_subItems.empty() && vertical) Arrow(dc, r, colour);
  };
  for (size_t i = 0; i < count; ++i) {
    const CMenuItem& item = *items[i];
    RECT r = rects[i];
    if (r.IsEmpty()) continue;
    r.Offset(ox, oy);
    if (style.nFlags & MENUSTYLE_OUTLINE) {
      // With outlines the edges of the boxes divide the items, so separators are not drawn at all.
      if (item.IsSeparator()) continue;
      if (i == 0) {
        auto oldPen = dc->SelectPen(Pen::Create(PS_SOLID, 1, style.crOutline));
        auto oldBrush = dc->SelectBrush(Brush::Stock(NULL_BRUSH));
        dc->Rectangle(r.left, r.top, r.right, r.bottom);
        dc->SelectPen(oldPen);
        dc->SelectBrush(oldBrush);
      } else if (vertical) {
        // The top edge is left out because the item above has drawn it as its bottom; the left
        // line reaches one pixel up to join it.
        Line(dc, style.crOutline,
             {{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top - 1}});
      } else {
        // In a bar it is the left edge that the previous item has already drawn, and the bottom
        // line reaches one pixel left to join it.
        Line(dc, style.crOutline,
             {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}});
      }
    }
    if (item.IsSeparator()) {
      const bool win3d = (style.nFlags & MENUSTYLE_3D) != 0;
      // The 3D separator is a groove: a light line with a darker one just above it, or to its left
      // in a bar.
      const COLORREF first = win3d ? Lighter(base, 120) : style.crSeparator;
      if (vertical) {
        const int y = r.top + r.Height() / 2;
        Line(dc, first, {{r.left + 3, y}, {r.right - 3, y}});
        if (win3d) Line(dc, Darker(base, 60), {{r.left + 3, y - 1}, {r.right - 3, y - 1}});
      } else {
        const int x = r.left + r.Width() / 2;
        Line(dc, first, {{x, r.top + 3}, {x, r.bottom - 3}});
        if (win3d) Line(dc, Darker(base, 60), {{x - 1, r.top + 3}, {x - 1, r.bottom - 3}});
      }
      continue;
    }
    drawText(i, style.crText);
  }
  if (hot >= 0 && size_t(hot) < count && !items[size_t(hot)]->IsSeparator()) {
    RECT r = rects[size_t(hot)];
    r.Offset(ox, oy);
    if (style.crHighlightBackground != COLORREF(-1)) {
      dc->FillSolidRect(r, style.crHighlightBackground);
    } else if (hover && hover->m_pDC) {
      // Without a highlight colour the text drawn at rest has to be wiped first, or both colours
      // would show. `hover` holds what lies under the menu in the menu's own coordinates, hence
      // the subtraction of the offset.
      dc->BitBlt(r.left, r.top, r.Width(), r.Height(), hover->m_pDC.get(), r.left - ox, r.top - oy, SRCCOPY);
      // The copy may have covered part of the frame, so the frame is drawn again.
      DrawMenuFrame(dc, c, style, base);
    }
    drawText(size_t(hot), style.crHighlightText);
  }
  if (oldFont) dc->SelectFont(oldFont);
}

void CWndMenu::Draw(DC* dc, int x, int y, int flag) {
  CObjMenu* menu = Menu();
  if (!dc || !menu || !MayDraw(flag)) return;
  const TextChildClip clip(this, dc, x, y);
  // The model's size serves while there is no window to ask.
  RECT client{0, 0, menu->m_nWidth, menu->m_nHeight};
  if (IsWindow()) GetClientRect(&client);
  const int hot = (level_.hot >= 0 && size_t(level_.hot) < Items().size()) ? level_.hot : -1;
  if (menu->m_top.crBackground != COLORREF(-1)) {
    DrawItems(dc, client, Items(), level_.rects, hot, menu->m_top, mainFont_, &picture_, x, y, &pageBack_);
    return;
  }
  // A transparent menu draws over the page under it.
  CBmp back;
  if (!back.Create(std::max(1, int(client.Width())), std::max(1, int(client.Height()))) || !back.m_pDC) return;
  // The page copy and the menu picture are put together off screen first. As `back` has the size
  // of the client area, the tiling in DrawItems lays it down just once.
  if (pageBack_.m_pDC) back.m_pDC->BitBlt(0, 0, client.Width(), client.Height(), pageBack_.m_pDC.get(), 0, 0, SRCCOPY);
  Tile(picture_, back.m_pDC.get(), client);
  DrawItems(dc, client, Items(), level_.rects, hot, menu->m_top, mainFont_, &back, x, y, &pageBack_);
}

void CWndMenu::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}

// The pop-up that was open goes first, even when `index` turns out to be invalid. The new one may
// copy the screen and must not find the old one on it.
void CWndMenu::OpenPopup(int index) {
  level_.open.reset();
  const MenuItemList& items = Items();
  if (index < 0 || size_t(index) >= items.size() || size_t(index) >= level_.rects.size()) return;
  const RECT& r = level_.rects[size_t(index)];
  CObjMenu* menu = Menu();
  // A column opens its pop-ups to the right of the item, a bar below it.
  POINT at = (menu->m_top.nFlags & MENUSTYLE_VERTICAL) ? POINT{r.right, r.top} : POINT{r.left, r.bottom};
  ClientToScreen(&at);
  auto popup = std::make_unique<CPopMenu>();
  // The level only ever holds a pop-up whose window was created; a failed one is dropped here.
  if (popup->Create(this, this, at, items[size_t(index)].get())) level_.open = std::move(popup);
}

void CWndMenu::RunItem(const CMenuItem& item) {
  if (!page_ || !page_->GetMainView()) return;
  auto record = std::make_unique<RunActionRecord>();
  // The record gets its own copy of the action, because it runs later, when the menu may have
  // closed.
  record->thenItem = std::make_unique<CActionItem>(item.m_action);
  record->source = object_;
  PostRunAction(page_->GetMainView(), std::move(record), page_);
}

void CWndMenu::OnMouseMove(UINT, POINT point) {
  const int i = level_.ItemAt(point);
  const MenuItemList& items = Items();
  if (i >= 0 && size_t(i) < items.size()) {
    level_.KeepOpen(*this);
    // False for the item that is already hot, so moving within it does not open its pop-up again.
    if (level_.Hover(*this, items, i)) {
      if (!items[size_t(i)]->m_subItems.empty()) OpenPopup(i);
      else level_.CloseOpen(*this);
    }
    return;
  }
  POINT screen = point;
  ClientToScreen(&screen);
  if (level_.LeaveToOpen(*this, screen)) return;
  // The level still counts as captured here, so the capture change resets it and the highlight
  // goes away.
  if (ui::GetCapture() == this) ui::ReleaseCapture();
}

void CWndMenu::OnLButtonDown(UINT, POINT) {
  // With the capture held, the button's release arrives here even outside the window. The base
  // handler is not called, so a press fires none of the object's click actions.
  level_.Capture(*this);
  level_.pressed = true;
}

void CWndMenu::OnLButtonUp(UINT, POINT point) {
  bool over = false;
  const CMenuItem* item = level_.ReleasedItem(Items(), point, &over);
  // An item with sub-items gives null: the press goes on and its pop-up stays open.
  if (!item) return;
  if (over) RunItem(*item);
  level_.EndPress(*this);
  Invalidate(false);
}

void CWndMenu::OnCaptureChanged(ui::Window* newCapture) {
  CWndObject::OnCaptureChanged(newCapture);
  // Cleared beforehand when the level itself let the capture go, to a pop-up or at the end of a
  // press; nothing is to be reset then.
  if (!level_.captured) return;
  if (level_.open) level_.CloseOpen(*this);
  level_.Reset(*this);
}

void CWndMenu::OnTimer(UINT id) {
  // Handled before the base class, which ends any timer that is neither its own nor an action's.
  if (id == kTimerMenuCloseChild) {
    if (level_.OnCloseTimer(*this)) level_.Reset(*this);
    return;
  }
  CWndObject::OnTimer(id);
}

void CWndMenu::OnMenuClosed() { level_.Reset(*this); }

void CWndMenu::DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  auto* menu = dynamic_cast<CObjMenu*>(object);
  if (!dc || !menu) return;
  // Without a page, the window that the object itself points to is used, if it has one.
  CWndObject* live = page ? page->FindObjectWindow(menu) : menu->m_pWnd;
  if (auto* w = dynamic_cast<CWndMenu*>(live)) {
    w->Draw(dc, x + menu->GetLeft(plate), y + menu->GetTop(plate), 0);
    return;
  }
  // Without a window: the items at rest, laid out as the window would.
  CWndMenu temp;
  // This object never gets a window of its own; it only lends its layout and drawing code to the
  // menu.
  temp.object_ = menu;
  temp.page_ = page;
  temp.mainFont_ = ZoomedFont(menu->m_top.font, 100);
  const SIZE size = temp.Layout(menu->m_top, temp.mainFont_, temp.Items(), temp.level_.rects, false);
  if (IsValidResource(menu->m_pRes)) LoadResourcePicture(menu->m_pRes, temp.picture_, 0);
  const RECT client{0, 0, size.cx, size.cy};
  const TextChildClip clip(menu, dc, x + menu->GetLeft(plate), y + menu->GetTop(plate));
  // No hot item and no hover picture: a menu drawn this way has no pointer state.
  temp.DrawItems(dc, client, temp.Items(), temp.level_.rects, -1, menu->m_top, temp.mainFont_, &temp.picture_,
                 x + menu->GetLeft(plate), y + menu->GetTop(plate), nullptr);
  // Detached before `temp` is destroyed, so that its tear-down has no model object to write to.
  temp.object_ = nullptr;
}

// ---- Pop-up ----

CPopMenu::CPopMenu() = default;

CPopMenu::~CPopMenu() {
  // The chain is taken down from the innermost pop-up outwards, as a deeper one keeps this window
  // as its parent.
  level_.open.reset();
  DestroyWindow();
}

// Needs an owner that has a menu; Create checks that before the first call.
const MenuStyle& CPopMenu::Style() const {
  CObjMenu* menu = owner_->Menu();
  return (menu->m_nMenuType & MENUTYPE_USETOP) ? menu->m_top : menu->m_sub;
}

// The owner, the parent and the item are borrowed, not owned. The parent is the level that opened
// this pop-up, while the owner is the menu window at the root for every level.
bool CPopMenu::Create(CWndMenu* owner, ui::Window* parent, POINT screen, const CMenuItem* item) {
  owner_ = owner;
  parent_ = parent;
  item_ = item;
  if (!owner || !item || !owner->Menu()) return false;
  const MenuStyle& style = Style();
  const SIZE size = owner->Layout(style, owner->SubFont(), item->m_subItems, level_.rects, true);
  const int w = std::clamp(int(size.cx), 1, kMaxWindowSide), h = std::clamp(int(size.cy), 1, kMaxWindowSide);
  // Prepared before the window is shown: once it is on the screen, a copy of the screen would
  // contain the pop-up itself.
  if (background_.Create(w, h) && background_.m_pDC) {
    auto screenDC = DC::CreateScreen();
    if (style.crBackground == COLORREF(-1))
      background_.m_pDC->BitBlt(0, 0, w, h, screenDC.get(), screen.x, screen.y, SRCCOPY);
    else background_.m_pDC->FillSolidRect(RECT{0, 0, w, h}, style.crBackground);
    // Only needed without a highlight colour, when DrawItems uses it to wipe the hot item's text.
    if (style.crHighlightBackground == COLORREF(-1)) {
      hover_ = std::make_unique<CBmp>();
      if (hover_->Create(w, h) && hover_->m_pDC)
        hover_->m_pDC->BitBlt(0, 0, w, h, screenDC.get(), screen.x, screen.y, SRCCOPY);
    }
    Tile(owner->SubPicture(), background_.m_pDC.get(), RECT{0, 0, w, h});
  }
  if (!CreateEx(WS_EX_TOOLWINDOW, u"", u"", WS_POPUP, RECT{screen.x, screen.y, screen.x + w, screen.y + h}, owner, 0)) {
    host::MessageBox(nullptr, LoadResString(IDS_WINDOW_ERROR), LoadResString(IDS_APP_TITLE), MB_OK);
    return false;
  }
  // Shown without taking the activation from the page.
  ShowWindow(SW_SHOWNOACTIVATE);
  return true;
}

void CPopMenu::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc) {
    RECT client;
    GetClientRect(&client);
    if (background_.m_pDC) background_.Draw(dc, 0, 0);
    // No background is passed, because the prepared picture has just been drawn.
    owner_->DrawItems(dc, client, item_->m_subItems, level_.rects, level_.hot, Style(), owner_->SubFont(), nullptr, 0,
                      0, level_.hot >= 0 ? hover_.get() : nullptr);
  }
  EndPaint(&ps);
}

void CPopMenu::OnMouseMove(UINT, POINT point) {
  const int i = level_.ItemAt(point);
  const MenuItemList& items = item_->m_subItems;
  if (i >= 0 && size_t(i) < items.size()) {
    // The pointer may have crossed other ground on its way here and started the parent's close
    // timer; being on an item calls that off.
    if (auto* parent = dynamic_cast<IMenuLevelWindow*>(parent_); parent && parent->MenuLevel().closePending)
      parent->MenuLevel().KeepOpen(*parent_);
    level_.KeepOpen(*this);
    KillTimer(kTimerMenuClosePopup);
    leaving_ = false;
    if (level_.Hover(*this, items, i)) {
      // The old child goes before the new one may copy the screen, and also when the new item has
      // no sub-items.
      level_.open.reset();
      if (!items[size_t(i)]->m_subItems.empty()) {
        POINT at{level_.rects[size_t(i)].right, level_.rects[size_t(i)].top};
        ClientToScreen(&at);
        auto child = std::make_unique<CPopMenu>();
        if (child->Create(owner_, this, at, items[size_t(i)].get())) level_.open = std::move(child);
      }
    }
    return;
  }
  POINT screen = point;
  ClientToScreen(&screen);
  RECT parentClient{};
  if (parent_) {
    parent_->GetClientRect(&parentClient);
    parent_->ClientToScreen(&parentClient);
  }
  // Back over the parent, this pop-up stays open but hands the mouse over. `captured` is cleared
  // before the release, or the change would be taken for a loss and close the chain.
  if (parent_ && parentClient.Contains(screen)) {
    level_.captured = false;
    if (ui::GetCapture() == this) ui::ReleaseCapture();
    level_.hot = -1;
    Invalidate(false);
    return;
  }
  if (level_.LeaveToOpen(*this, screen)) return;
  // Outside the parent and any open child the pop-up starts its own close, once per departure, so
  // that further moves don't extend the wait.
  if (!leaving_) {
    SetTimer(kTimerMenuClosePopup, kMenuCloseMs);
    leaving_ = true;
  }
}

void CPopMenu::OnLButtonDown(UINT, POINT) {
  level_.Capture(*this);
  level_.pressed = true;
}

void CPopMenu::OnLButtonUp(UINT, POINT point) {
  bool over = false;
  const CMenuItem* item = level_.ReleasedItem(item_->m_subItems, point, &over);
  if (!item) return;
  if (over) owner_->RunItem(*item);
  // Also clears `captured`, so that the release does not close the chain a second time through
  // OnCaptureChanged. The pop-ups close even if the release missed the item.
  level_.EndPress(*this);
  PostMenuClosed(parent_);
}

void CPopMenu::OnCaptureChanged(ui::Window*) {
  // Clear when the capture went to the parent or a child on purpose; only a loss to something else
  // closes the whole chain.
  if (!level_.captured) return;
  level_.CloseOpen(*this);
  level_.Reset(*this);
  PostMenuClosed(parent_);
}

void CPopMenu::OnTimer(UINT id) {
  if (id == kTimerMenuCloseChild) {
    level_.OnCloseTimer(*this);
    return;
  }
  if (id == kTimerMenuClosePopup) {
    KillTimer(id);
    leaving_ = false;
    // The pop-up can't delete itself; the parent does so when it resets.
    PostMenuClosed(parent_);
  }
}

void CPopMenu::OnMenuClosed() {
  // Drops this pop-up's child. The post below then has the parent drop this pop-up, and so on up
  // to the menu window.
  level_.Reset(*this);
  // The chain closes one level per post.
  PostMenuClosed(parent_);
}
