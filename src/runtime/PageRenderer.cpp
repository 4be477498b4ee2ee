/*
 * Composes a page in an off-screen bitmap and copies the finished picture to the destination at
 * the end. The page's objects are collected first and the excluded ones removed; then the back
 * colour, the tiled picture and the objects are painted over one another. Each object that passes
 * the visibility and bounds checks goes to the static drawing of its window class, chosen by
 * content kind. Text blocks share one hidden text control, which lives until both passes are done.
 */
#include "runtime/PageRenderer.h"

#include <algorithm>
#include <vector>

#include "media/Bmp.h"
#include "model/Plate.h"
#include "objects/CWObject.h"
#include "objects/ObjText.h"
#include "platform/richtext/TerKit.h"
#include "runtime/FormWindows.h"
#include "runtime/NavigationWindows.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndButton.h"
#include "runtime/WndDocument.h"
#include "runtime/WndImage.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

constexpr int kProbe = 128;

// Copies `source` to the destination in blocks of at most 128 x 128.
void CopyInBlocks(DC* dest, DC* source, int width, int height, int x, int y) {
  // A 300 x 200 picture gives columns at 0, 128 and 256 and rows at 0 and 128; the last block is
  // trimmed to 44 x 72.
  for (int by = 0; by < height; by += kProbe)
    for (int bx = 0; bx < width; bx += kProbe)
      dest->BitBlt(x + bx, y + by, std::min(kProbe, width - bx), std::min(kProbe, height - by), source, bx, by,
                   SRCCOPY);
}

}  // namespace

void RenderPageToDC(DC* dest, CWndPage* live, CPlate* page, int width, int height, int x, int y,
                    bool leaveOutInTransition, bool forPrinting) {
  (void)forPrinting;
  if (!dest || !page) return;
  std::vector<CBaseObject*> objects;
  CPlate::CollectPageObjects(page, objects, COLLECT_MEMBERS | COLLECT_QUESTIONPARTS);
  CPlate::RemoveExcludedObjects(page, objects);
  // A -1 in either dimension replaces both with the page's own size, so a width given alone is not
  // kept.
  if (width == -1 || height == -1) {
    int32_t w = 0, h = 0;
    page->GetPageSize(&w, &h);
    width = w;
    height = h;
  }
  if (width <= 0 || height <= 0) return;

  CBmp work;
  if (!work.Create(width, height, false) || !work.m_pDC) return;
  work.m_pDC->PatBlt(0, 0, width, height, WHITENESS);
  const int pw = std::min(width, kProbe), ph = std::min(height, kProbe);
  // Trial copy of a white corner of at most 128 x 128, made before any drawing so that a bitmap
  // the destination refuses can be replaced without losing work.
  if (!dest->BitBlt(x, y, pw, ph, work.m_pDC.get(), 0, 0, SRCCOPY)) {
    // Rebuilt compatible with the destination; without a DC nothing more is
    // drawn.
    work.Free(0);
    if (!work.CreateCompatible(dest, width, height) || !work.m_pDC) return;
  }
  DC* dc = work.m_pDC.get();
  const COLORREF colour = page->GetBackColor();
  dc->FillSolidRect(RECT{0, 0, width, height}, colour == COLORREF(-1) ? kDefaultBackColor : colour);

  {
    CBmp background;
    if (LoadResourcePicture(page->GetBackgroundImage(), background, 1))
      for (int top = 0; top < height; top += background.m_cy)
        for (int left = 0; left < width; left += background.m_cx) background.Draw(dc, left, top);
  }

  HWND control = nullptr;
  // Pass 0 takes the objects without m_bOnTop and pass 1 those with it; within a pass, later
  // objects in the collected order cover earlier ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (CBaseObject* o : objects) {
      if (o->GetType() != TAG_CWOB) continue;
      auto* cw = dynamic_cast<CCWObject*>(o);
      if (!cw || (cw->m_bOnTop ? 1 : 0) != pass) continue;
      if (leaveOutInTransition) {
        if (cw->GetTransitionType(true) != 0 || !cw->m_bVisible) continue;
      } else if (CWndObject* w = live ? live->FindObjectWindow(cw) : nullptr) {
        // The live window's state outranks m_bVisible, so an object shown or hidden while the page
        // runs is drawn as it stands now.
        if (!w->IsWindowVisible()) continue;
      } else if (!cw->m_bVisible) {
        continue;
      }
      RECT bounds;
      cw->GetRect(&bounds, page);
      if (!RectMeets(bounds, width, height)) continue;  // nothing of it on the page
      int ox = 0, oy = 0;
      // An object inside another content object is drawn with its parent's page position as
      // offset; without such a parent the offset stays 0, 0.
      if (auto* parent = dynamic_cast<CCWObject*>(cw->GetParent())) {
        ox = parent->GetLeft(page);
        oy = parent->GetTop(page);
      }
      auto* text = dynamic_cast<CObjText*>(cw);
      const bool asImage = text && text->m_bPublishAsImage && IsValidResource(cw->m_pRes);
      switch (cw->m_nContentKind) {
        case CONTENT_TEXT:
          if (asImage) {
            CWndImage::DrawStatic(live, dc, cw, page, ox, oy);
          } else {
            // Made at the first text block that needs it and reused by later ones. After a failure
            // control is still null, so the next text block tries again.
            if (!control) {
              TerCreateParams params;
              params.style = TER_STYLE_HIDDEN;
              // A block whose control cannot be made is left out.
              if (!CreateTerWindow(&params) || !params.control) continue;
              control = params.control;
            }
            CWndText::DrawStatic(live, dc, cw, page, 0, 0, control, &objects);
          }
          break;
        case CONTENT_IMAGE:
          CWndImage::DrawStatic(live, dc, cw, page, ox, oy);
          break;
        case CONTENT_BUTTON:
          CWndButton::DrawStatic(live, dc, cw, page, ox, oy);
          break;
        case CONTENT_FORMBASE:
        case CONTENT_MENU:
          DrawFormOrMenuStatic(live, dc, cw, page, ox, oy);
          break;
        case CONTENT_DOCUMENT:
        case CONTENT_REFERENCELIST:
          CWndTextView::DrawStatic(live, dc, cw, page, ox, oy);
          break;
        default:
          if (IsNavigationKind(cw->m_nContentKind)) DrawNavigationStatic(live, dc, cw, page, ox, oy);
          // Kinds without a window class yet draw nothing.
          break;
      }
    }
  }
  if (control) CloseTer(control);

  // If the destination refuses the whole picture in one copy, it is sent again in small blocks.
  if (!dest->BitBlt(x, y, width, height, dc, 0, 0, SRCCOPY)) CopyInBlocks(dest, dc, width, height, x, y);
}
