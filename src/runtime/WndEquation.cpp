/*
 * Prepares the windows of equations and of external objects. An equation is only given a usable
 * size before the image window code takes over; an external object without a place or width gets a
 * default rectangle first, then a window that paints itself as a black-edged white box.
 */
#include "runtime/WndEquation.h"

#include "model/Plate.h"
#include "objects/CWObject.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Pen.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

int CWndEquation::CreateForObject(CWndPage* page, CCWObject* object) {
  if (!page || !object) return 0;
  // Both sides are replaced even when one is usable: without a valid resource, 250 by 0 becomes
  // 100 by 100.
  if (!IsValidResource(object->m_pRes) && (object->m_nWidth <= 0 || object->m_nHeight <= 0)) {
    object->SetWidth(100);
    object->SetHeight(100);
  }
  return CWndImage::CreateForObject(page, object);
}

namespace {

constexpr int kEquationWidth = 300;
constexpr int kEquationHeight = 200;

}  // namespace

CWndOther::~CWndOther() { DestroyWindow(); }

int CWndOther::CreateForObject(CWndPage* page, CCWObject* object) {
  if (!page || !object) return 0;
  page_ = page;
  object_ = object;
  CPlate* plate = page->GetPage();
  const bool area = object->HasDisplayArea();
  // An area at x 40 with width -1 keeps its left and top and takes the 300 by 200 default size; x
  // -1 asks for a centred place instead.
  if (!area || object->m_nX == -1 || object->m_nWidth == -1) {
    const bool centred = !area || object->m_nX == -1;
    RECT r;
    PlaceDefaultRect(kEquationWidth, kEquationHeight, &r, centred, centred ? 0 : object->GetLeft(plate),
                     centred ? 0 : object->GetTop(plate));
    object->SetRect(r, plate);
  }
  if (!CreateObjectWnd(page, object)) return 0;
  // An object without an area still gets its window, which starts out not visible.
  if (!area) visible_ = false;
  return 1;
}

int CWndOther::Show() {
  CWndObject::Show();
  Invalidate(false);
  return 1;
}

void CWndOther::Draw(DC* dc, int x, int y, int flag) {
  if (!dc || !MayDraw(flag)) return;
  RECT client{};
  if (IsWindow()) GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) return;
  const TextChildClip clip(this, dc, x, y);
  auto pen = Pen::Stock(BLACK_PEN);
  auto brush = Brush::Stock(WHITE_BRUSH);
  auto oldPen = dc->SelectPen(pen);
  auto oldBrush = dc->SelectBrush(brush);
  dc->Rectangle(x, y, WrapAdd(x, client.right), WrapAdd(y, client.bottom));
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}

void CWndOther::OnPaint() {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(&ps);
  if (dc && !IsFloating()) Draw(dc, 0, 0, 0);
  EndPaint(&ps);
}
