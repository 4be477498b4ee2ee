/*
 * Picks the window class for a form field or menu by the model object's dynamic type. Creation and
 * static drawing each walk their own chain of casts over the same four types, so a new kind has to
 * be added to both.
 */
#include "runtime/FormWindows.h"

#include "objects/CWObject.h"
#include "objects/ObjFormFields.h"
#include "runtime/WndFormEntry.h"
#include "runtime/WndFormList.h"
#include "runtime/WndFormRadio.h"
#include "runtime/WndMenu.h"

bool IsFormOrMenuObject(const CCWObject* object) {
  return object && (object->m_nContentKind == CONTENT_FORMBASE || object->m_nContentKind == CONTENT_MENU);
}

// The content kind is checked before the casts, so an object of one of these classes with another
// kind gets no window. When CreateForObject fails, the half-made window is destroyed on return and
// the caller sees null.
std::unique_ptr<CWndObject> CreateFormOrMenuWindow(CWndPage* page, CCWObject* object) {
  if (!IsFormOrMenuObject(object)) return nullptr;
  if (auto* entry = dynamic_cast<CObjFormEntry*>(object)) {
    auto w = std::make_unique<CWndFormEntry>();
    if (!w->CreateForObject(page, entry)) return nullptr;
    return w;
  }
  if (auto* list = dynamic_cast<CObjFormList*>(object)) {
    auto w = std::make_unique<CWndFormList>();
    if (!w->CreateForObject(page, list)) return nullptr;
    return w;
  }
  if (auto* menu = dynamic_cast<CObjMenu*>(object)) {
    auto w = std::make_unique<CWndMenu>();
    if (!w->CreateForObject(page, menu)) return nullptr;
    return w;
  }
  if (auto* box = dynamic_cast<CObjFormRadio*>(object)) {
    auto w = std::make_unique<CWndFormRadio>();
    if (!w->CreateForObject(page, box)) return nullptr;
    return w;
  }
  return nullptr;
}

// Unlike creation, this goes by the class alone and does not check the content kind. A null object
// fails every cast and draws nothing.
void DrawFormOrMenuStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  if (dynamic_cast<CObjFormEntry*>(object)) CWndFormEntry::DrawStatic(page, dc, object, plate, x, y);
  else if (dynamic_cast<CObjFormList*>(object)) CWndFormList::DrawStatic(page, dc, object, plate, x, y);
  else if (dynamic_cast<CObjFormRadio*>(object)) CWndFormRadio::DrawStatic(page, dc, object, plate, x, y);
  else if (dynamic_cast<CObjMenu*>(object)) CWndMenu::DrawStatic(page, dc, object, plate, x, y);
}
