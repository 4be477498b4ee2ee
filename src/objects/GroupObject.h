// Base of the objects that hold other objects on a page without being drawn
// themselves: forms, radio-button groups, object groups, question objects
// and the question groups of a results page. A group's in and out
// transitions take over from those of the content objects inside it.
#pragma once
#include <cstdint>

#include "model/BaseObject.h"
#include "model/Transition.h"

// True for the tags of group objects (FORM, OGRP, RGRP, OQST, TRQG).
bool IsGroupTag(ObjectTypeTag tag);

class CGroupObject : public CBaseObject {
 public:
  CGroupObject(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name);

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // The group's own values for the in (true) or out (false) side.
  int32_t GetTransitionType(bool in) const { return m_transition.GetType(in); }
  int32_t GetTransitionDelay(bool in) const { return m_transition.GetDelay(in); }
  int32_t GetTransitionSpeed(bool in) const { return m_transition.GetSpeed(in); }
  int32_t GetTransitionEffect(bool in) const { return m_transition.GetEffect(in); }
  // Fly bits of a legacy flags word into fly transitions; answers the flags
  // without them.
  uint32_t SetTransitionFromFlags(uint32_t flags, int32_t inDelay, int32_t inSpeed, int32_t inEffect, int32_t outDelay,
                                  int32_t outSpeed, int32_t outEffect) {
    return m_transition.SetFromFlags(flags, inDelay, inSpeed, inEffect, outDelay, outSpeed, outEffect);
  }

  int32_t m_bVisible = 1;
  int32_t m_bOnTop = 0;
  CTransition m_transition;
  int32_t m_bReadLast = 0;
};
