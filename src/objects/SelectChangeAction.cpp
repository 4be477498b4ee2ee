/*
 * Builds an action with the trigger selectchange, fills its then-item from XML or a binary record,
 * and gives it to the owner as child 0. A unique_ptr holds the action until that hand-over, so an
 * early return frees it.
 */
#include "objects/SelectChangeAction.h"

#include <memory>

#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ActionItemReading.h"

namespace {

std::unique_ptr<CAction> NewAction(CBaseObject* owner, CTitleData* title) {
  auto action = std::make_unique<CAction>(title, owner, WString());
  action->m_nTrigger = TRIGGER_SELECTCHANGE;
  return action;
}

// First among the owner's children, and in the title's id index when the
// owner is already in the tree.
void InsertFirst(CBaseObject* owner, std::unique_ptr<CAction> action) { owner->InsertChild(0, action.release()); }

}  // namespace

void ReadSelectChangeActionXml(CBaseObject* owner, CTitleData* title, const TiXmlElement* element) {
  std::unique_ptr<CAction> action = NewAction(owner, title);
  ReadActionItemXml(action->m_thenItem, title, element);
  if (action->m_thenItem.m_nKind == ACTION_NONE) return;
  // Set before the insertion, which may enter the action in the title's id index; a none item has
  // returned already and uses up no id.
  if (title) action->SetId(title->TakeNextId());
  InsertFirst(owner, std::move(action));
}

uint32_t ReadSelectChangeActionBinary(CBaseObject* owner, CTitleData* title, CBinaryFile& file) {
  std::unique_ptr<CAction> action = NewAction(owner, title);
  const uint32_t consumed = ReadActionItemBinary(action->m_thenItem, title, file);
  InsertFirst(owner, std::move(action));
  return consumed;
}
