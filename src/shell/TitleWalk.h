// Walks over a title's tree that the saved state and the results file share.
#pragma once
#include <functional>
#include <set>
#include <vector>

#include "actions/Test.h"
#include "model/AssignableUnit.h"
#include "model/BaseObject.h"
#include "model/Variable.h"
#include "objects/ObjFormBase.h"
#include "objects/QuestionObject.h"

// The nearest assignable unit that holds `object` (itself included).
inline CAssignableUnit* EnclosingUnit(CBaseObject* object) {
  for (CBaseObject* o = object; o; o = o->GetParent())
    if (o->GetType() == TAG_ASSU) return static_cast<CAssignableUnit*>(o);
  return nullptr;
}

// The assignable units directly under the title, in order.
inline std::vector<CAssignableUnit*> TitleUnits(CBaseObject* root) {
  std::vector<CAssignableUnit*> units;
  for (CBaseObject* child : root->GetChildren())
    if (child->GetType() == TAG_ASSU) units.push_back(static_cast<CAssignableUnit*>(child));
  return units;
}

// `visit` for `object` and every object below it, depth first in child order.
inline void ForEachObject(CBaseObject* object, const std::function<void(CBaseObject*)>& visit) {
  if (!object) return;
  visit(object);
  for (CBaseObject* child : object->GetChildren()) ForEachObject(child, visit);
}

// Variables bound to password fields: never stored. Found by one walk of the
// title, kept while the trees stay as they are.
inline const std::set<const CVariable*>& PasswordVariables(CBaseObject* root) {
  static std::set<const CVariable*> secret;
  static const CBaseObject* walked = nullptr;
  static uint64_t stamp = 0;
  if (walked == root && stamp == TreeStamp()) return secret;
  secret.clear();
  ForEachObject(root, [&](CBaseObject* o) {
    if (auto* field = dynamic_cast<CObjFormBase*>(o))
      if (field->HasFlag(FIELDFLAG_PASSWORD) && field->m_pVariable) secret.insert(field->m_pVariable);
  });
  walked = root;
  stamp = TreeStamp();
  return secret;
}

// The tests and question objects at and below `object`, in walk order: whose
// flags and times the saved state keeps. Found by one walk, kept for the
// object last asked about while the trees stay as they are, so that a page
// change does not walk the whole title.
inline const std::vector<CBaseObject*>& InteractionObjects(CBaseObject* object) {
  static std::vector<CBaseObject*> found;
  static const CBaseObject* walked = nullptr;
  static uint64_t stamp = 0;
  if (walked == object && stamp == TreeStamp()) return found;
  found.clear();
  ForEachObject(object, [&](CBaseObject* o) {
    if (dynamic_cast<CTest*>(o) || (o->GetType() == TAG_OQST && dynamic_cast<CObjQuestion*>(o))) found.push_back(o);
  });
  walked = object;
  stamp = TreeStamp();
  return found;
}
