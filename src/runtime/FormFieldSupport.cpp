#include "runtime/FormFieldSupport.h"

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
  if (correctWhite && (colour & 0xFFFFFF) == 0xFFFFFF && (background == COLORREF(-1) || (background & 0xFFFFFF) == 0xFFFFFF))
    colour = 0;
  lf.lfHeight = int32_t(int64_t(zoom) * lf.lfHeight / 100);
  return FormFieldFont{Font::Create(lf), colour};
}

CObjQuestion* FieldQuestion(const CBaseObject* field) {
  CBaseObject* p = field ? field->GetParent() : nullptr;
  return (p && p->GetType() == TAG_OQST) ? dynamic_cast<CObjQuestion*>(p) : nullptr;
}

CWndObject* FindFieldWindow(CWndPage* page, const CCWObject* field) {
  if (!field) return nullptr;
  if (page) return page->FindObjectWindow(field);
  return field->m_pWnd;
}
