// What tables of contents and progress bars share: the container whose
// pages they cover, chosen by a scope and the object's place in the tree,
// and the pages they leave out.
#pragma once
#include <cstdint>
#include <vector>

#include "model/BaseObject.h"

class CPlate;
class CTitleData;

// The container covered from `parent` with `scope` (TITL, CHAP, SECT, TEST
// or TSEC); `frame` is the object chosen for titles shown in frames.
CPlate* GetScopePlate(CTitleData* title, CBaseObject* parent, ObjectTypeTag scope, CBaseObject* frame);

// Excluded pages: ids as read, objects once resolved.
class CExcludedPages {
 public:
  // Old titles hand their title-level list to every holder; otherwise each
  // id (other than 0 and -1) becomes the object of that id, none when no
  // object has it. With `dropNone` entries that name nothing are dropped.
  void Resolve(CTitleData* title, bool fromTitle, bool dropNone);
  void Drop(const RemovedObjectSet& removed);

  std::vector<int32_t> m_ids;
  std::vector<CBaseObject*> m_pages;
};
