/*
 * Finds a covering container by climbing parent links, with the title's root as the last resort,
 * and turns excluded page ids into object pointers. Resolve fills the pointer list from the ids;
 * Drop then edits only the pointers, so a later Resolve looks every id up again.
 */
#include "objects/PageScope.h"

#include <algorithm>

#include "model/Plate.h"
#include "model/TitleData.h"

CPlate* GetScopePlate(CTitleData* title, CBaseObject* parent, ObjectTypeTag scope, CBaseObject* frame) {
  CPlate* root = title ? title->m_pRoot : nullptr;
  if (scope == TAG_TSEC) {
    CPlate* random = CPlate::GetRandomQuestionContainer(parent);
    if (random && random->GetType() == TAG_TEST) scope = TAG_TEST;
  }
  if (scope == TAG_SECT || scope == TAG_CHAP || scope == TAG_TEST || scope == TAG_TSEC) {
    const bool sectionScope = scope == TAG_SECT || scope == TAG_TSEC;
    for (CBaseObject* o = parent; o; o = o->GetParent()) {
      const ObjectTypeTag tag = o->GetType();
      if (!IsContainerTag(tag)) continue;
      if (tag == scope) return static_cast<CPlate*>(o);
      // Pages are passed over, and CHAP and TEST scopes also climb past SECT and TSEC: CHAP from a
      // page in a SECT in a CHAP gives the CHAP.
      if (tag == TAG_PAGE || (!sectionScope && (tag == TAG_SECT || tag == TAG_TSEC))) continue;
      return static_cast<CPlate*>(o);
    }
    return root;
  }
  if (!root || root->m_nFrameStyle == FRAMESTYLE_NONE) {
    for (CBaseObject* o = parent; o; o = o->GetParent())
      if (o->GetType() == TAG_ASSU || o->GetType() == TAG_TITL) return static_cast<CPlate*>(o);
    return root;
  }
  const auto& top = root->GetChildren();
  // The address is looked up among the root's children before GetType is called, so a frame that
  // is not there is not dereferenced.
  if (frame && std::find(top.begin(), top.end(), frame) != top.end() && IsContainerTag(frame->GetType()))
    return static_cast<CPlate*>(frame);
  return root;
}

void CExcludedPages::Resolve(CTitleData* title, bool fromTitle, bool dropNone) {
  if (fromTitle && title && title->m_nVersion < 12 && !title->m_excludedPageIds.empty())
    m_ids = title->m_excludedPageIds;
  m_pages.clear();
  for (int32_t id : m_ids) {
    CBaseObject* page = FindObjectOrNone(title, id);
    // Without dropNone a null entry holds the place, which keeps m_pages index for index with
    // m_ids.
    if (page || !dropNone) m_pages.push_back(page);
  }
}

void CExcludedPages::Drop(const RemovedObjectSet& removed) {
  std::erase_if(m_pages, [&](CBaseObject* p) { return p && removed.count(p) != 0; });
}
