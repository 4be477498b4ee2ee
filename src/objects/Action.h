// An action: a child object that says when something happens (trigger, key,
// timer, delay) and what happens (the then item, and the else item when the
// then item's conditions fail).
#pragma once
#include <cstdint>

#include "model/ActionCodes.h"
#include "model/BaseObject.h"
#include "model/TitleNodes.h"
#include "objects/ActionItem.h"

// KeyModifiers
constexpr uint32_t KEYMOD_ALT = 0x1;
constexpr uint32_t KEYMOD_CTRL = 0x2;
constexpr uint32_t KEYMOD_SHIFT = 0x4;

// Bit of m_nActionFlags: the else item is in use.
constexpr uint32_t ACTIONFLAG_ELSE = 0x1;

class CAction : public CBaseObject, public IActionNode {
 public:
  // Trigger mouse click, no title, no parent.
  CAction();
  // Trigger show under a container, mouse click otherwise. Does not add
  // itself to the parent's children.
  CAction(CTitleData* title, CBaseObject* parent, const WString& name);

  // An "action" element: the base part, trigger, key and modifiers, then
  // the items, delays, position or size and timer interval.
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  // A legacy record; the title's format version decides its layout.
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CBaseObject::GetRecordSize() + 28; }
  // Raises the action's time when an item in use acts on `object`.
  void PropagateLastUpdated(uint32_t time, CBaseObject* object) override;
  // The items' object ids into objects (a thisobj target stays as it is;
  // a variable subtarget too), and the objects of the then item's
  // conditions.
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;

  bool HasElseItem() const { return (m_nActionFlags & ACTIONFLAG_ELSE) != 0; }
  int32_t Trigger() const override { return m_nTrigger; }

  // A button drawn as a status indicator.
  static bool IsStatusIndicator(const CBaseObject* object);
  // The key code of a key name of the title file; any other name gives the
  // code of its first character (0 for none).
  static int32_t KeyCodeFromName(const WString& name);
  // The key code of a virtual key and the modifiers held down now; false
  // when the key has no code.
  static bool KeyCodeFromVirtualKey(uint32_t virtualKey, int32_t* code, uint32_t* modifiers);

  int32_t m_nTrigger = TRIGGER_MOUSECLICK;
  int32_t m_nDelay = 0;
  int32_t m_nKey = 0;
  uint32_t m_nModifiers = 0;
  uint32_t m_nTimerInterval = 1000;
  CActionItem m_thenItem;
  uint32_t m_nActionFlags = 0;
  CActionItem m_elseItem;
};
