/*
 * Gives the model's variables access to objects it does not know itself, through one object handed
 * to SetVariableServices. Questions about an object are answered by its type tag and then a
 * checked cast, so an unsuitable object gives false or no change.
 */
#include "shell/VariableServicesImpl.h"

#include "actions/RunState.h"
#include "model/VariableServices.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/QuestionObject.h"

namespace {

class CVariableServicesImpl : public IVariableServices {
 public:
  // The leading :: is needed: without it the method would call itself without end.
  void UpdateTimeVariable(CVariable* elapsed) override { ::UpdateTimeVariable(elapsed); }

  bool GetPersistSetting(const CBaseObject* object) override {
    if (!object) return false;
    switch (object->GetType()) {
      case TAG_FORM:
        if (auto* form = dynamic_cast<const CObjForm*>(object)) return (form->m_nFormFlags & FORMFLAG_PERSIST) != 0;
        return false;
      case TAG_RGRP:
        if (auto* group = dynamic_cast<const CObjFormRadioGroup*>(object))
          return (group->m_nGroupFlags & RADIOGROUPFLAG_PERSIST) != 0;
        return false;
      case TAG_OQST:
        if (auto* question = dynamic_cast<const CObjQuestion*>(object)) return question->HasFlag(QFLAG_PERSIST);
        return false;
      // Remaining tags are tried as form fields; an object that is none does not persist.
      default:
        if (auto* field = dynamic_cast<const CObjFormBase*>(object)) return field->HasFlag(FIELDFLAG_PERSIST);
        return false;
    }
  }

  void ClearAnswerProcessed(CBaseObject* question) override {
    if (auto* q = dynamic_cast<CObjQuestion*>(question)) q->m_bProcessed = 0;
  }
};

}  // namespace

void RegisterVariableServices() {
  // Static, so the registered pointer stays valid after this function returns.
  static CVariableServicesImpl services;
  SetVariableServices(&services);
}
