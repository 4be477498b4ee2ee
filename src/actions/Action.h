// An action: a child object that says when something happens (trigger, key,
// timer, delay) and what happens (the then item, and the else item when the
// then item's conditions fail).
#pragma once
#include <cstdint>

#include "actions/ActionItem.h"
#include "model/BaseObject.h"

// TriggerCode (the XML name's index in its table).
enum TriggerCode : int32_t {
  TRIGGER_MOUSEENTER = 0,
  TRIGGER_MOUSEEXIT = 1,
  TRIGGER_MOUSECLICK = 2,
  TRIGGER_MOUSEDOUBLECLICK = 3,
  TRIGGER_KEYSTROKE = 4,
  TRIGGER_SHOW = 5,
  TRIGGER_DONEPLAYING = 6,
  TRIGGER_ANYKEY = 7,
  TRIGGER_HIDE = 8,
  TRIGGER_RIGHTMOUSECLICK = 9,
  TRIGGER_TIMER = 10,
  TRIGGER_PAGESHOW = 11,
  TRIGGER_SELECTCHANGE = 12,
  TRIGGER_SWIPERIGHT = 13,
  TRIGGER_SWIPELEFT = 14,
  TRIGGER_GROUPRUN = 1001,
};

// Bit of m_nActionFlags: the else item is in use.
constexpr uint32_t ACTIONFLAG_ELSE = 0x1;

class CAction : public CBaseObject {
 public:
  // Trigger mouse click, no title, no parent.
  CAction();
  // Trigger show under a container, mouse click otherwise. Does not add
  // itself to the parent's children.
  CAction(CTitleData* title, CBaseObject* parent, const WString& name);

  uint32_t GetRecordSize() const override { return CBaseObject::GetRecordSize() + 28; }

  int32_t m_nTrigger = TRIGGER_MOUSECLICK;
  int32_t m_nDelay = 0;
  int32_t m_nKey = 0;
  uint32_t m_nModifiers = 0;
  uint32_t m_nTimerInterval = 1000;
  CActionItem m_thenItem;
  uint32_t m_nActionFlags = 0;
  CActionItem m_elseItem;
};
