/*
 * Builds actions and picks the default trigger from the parent's type, a null parent giving mouse
 * click.
 */
#include "actions/Action.h"

CAction::CAction() : CBaseObject(nullptr, nullptr, TAG_ACTN, WString()) {}

CAction::CAction(CTitleData* title, CBaseObject* parent, const WString& name)
    : CBaseObject(title, parent, TAG_ACTN, name),
      m_nTrigger(parent && IsContainerTag(parent->m_nType) ? TRIGGER_SHOW : TRIGGER_MOUSECLICK) {}
