/*
 * Helpers for form field windows, covering fonts, lookups and drawing. DrawFieldPicture builds a
 * field's look off screen, taking it from the live window that FindFieldWindow returns or else
 * from the caller's fallback, and then copies it to the page.
 */
#include "runtime/FormFieldSupport.h"

#include "media/Bmp.h"
#include "model/BaseObject.h"
#include "objects/CWObject.h"
#include "objects/ObjFormBase.h"
#include "objects/QuestionObject.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

FormFieldFont MakeFormFieldFont(const CObjFormBase* field, int zoom, bool correctWhite, COLORREF background) {
  LOGFONTW lf{};
  COLORREF colour = 0;
  field->GetDefaultFont(&lf, &colour);
  if (correctWhite && (colour & 0xFFFFFF) == 0xFFFFFF &&
      (background == COLORREF(-1) || (background & 0xFFFFFF) == 0xFFFFFF))
    colour = 0;
  // The product is formed in 64 bits so it cannot overflow, and the division truncates toward
  // zero: a height of -13 at zoom 150 becomes -19.
  lf.lfHeight = int32_t(int64_t(zoom) * lf.lfHeight / 100);
  return FormFieldFont{Font::Create(lf), colour};
}

CObjQuestion* FieldQuestion(const CBaseObject* field) {
  CBaseObject* p = field ? field->GetParent() : nullptr;
  // Looks one level up only; a field nested deeper inside a question gets null.
  return (p && p->GetType() == TAG_OQST) ? dynamic_cast<CObjQuestion*>(p) : nullptr;
}

CWndObject* FindFieldWindow(CWndPage* page, const CCWObject* field) {
  if (!field) return nullptr;
  if (page) return page->FindObjectWindow(field);
  return field->m_pWnd;
}

void DrawFieldPicture(CWndPage* page, DC* dc, CCWObject* field, CPlate* plate, int x, int y, COLORREF back,
                      const std::function<void(DC* picture, int width, int height)>& standIn) {
  const int w = field->GetWidth(), h = field->GetHeight();
  if (w <= 0 || h <= 0 || w > kMaxWindowSide || h > kMaxWindowSide) return;
  const int left = x + field->GetLeft(plate), top = y + field->GetTop(plate);
  CBmp picture;
  if (!picture.Create(w, h) || !picture.m_pDC) return;
  DC* pdc = picture.m_pDC.get();
  // With no background colour, the page pixels under the field are copied in first, so whatever
  // the field leaves undrawn still shows the page when the picture is put back.
  if (back == COLORREF(-1)) pdc->BitBlt(0, 0, w, h, dc, left, top, SRCCOPY);
  else pdc->FillSolidRect(RECT{0, 0, w, h}, back);
  if (CWndObject* live = FindFieldWindow(page, field)) live->Draw(pdc, 0, 0, 0);
  else standIn(pdc, w, h);
  picture.Draw(dc, left, top);
}
