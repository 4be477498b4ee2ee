// The codes of actions that the title model reads as well as the actions:
// the trigger that runs an action and the target of a navigation item.
#pragma once
#include <cstdint>

class CBaseObject;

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

// The bit of a trigger (0-31) in a mask of the triggers that a page or an
// object answers.
constexpr uint32_t TriggerBit(int32_t trigger) { return 1u << trigger; }

// ActionTarget (the XML name's index in its table).
enum ActionTarget : int32_t {
  TARGET_NONE = -1,
  TARGET_NEXTPAGE = 0,
  TARGET_PREVPAGE = 1,
  TARGET_NEXTCHAPTER = 2,
  TARGET_PREVCHAPTER = 3,
  TARGET_NEXTSECTION = 4,
  TARGET_PREVSECTION = 5,
  TARGET_CHAPSECTPAGE = 6,
  TARGET_URL = 7,
  TARGET_TITLE = 8,
  TARGET_OBJECT = 9,
  TARGET_FIRSTPAGE = 10,
  TARGET_VARIABLE = 11,
  TARGET_BACK = 12,
  TARGET_CUSTOMMSG = 13,
  TARGET_STANDARDMSG = 14,
  TARGET_CURRPAGE = 15,
  TARGET_THISOBJ = 16,
  TARGET_THISPAGE = 17,
  TARGET_THISSECT = 18,
  TARGET_THISCHAP = 19,
  TARGET_THISTSECT = 20,
  TARGET_THISTEST = 21,
  TARGET_NEXTREFPAGE = 50,
};

// What the title model needs of a navigation item to find the page it leads
// to: the target code, whether the run made the item (its run flag bit 0)
// and the target object.
struct NavigationRequest {
  int32_t target = TARGET_NONE;
  bool runtimeItem = false;
  CBaseObject* targetObject = nullptr;
};
