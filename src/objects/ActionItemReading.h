// Reading of the action items that content objects embed (hyperlink actions
// of texts, click actions of buttons, the items of questions). The items'
// own readers are used unless a test puts others in their place.
#pragma once
#include <cstdint>

#include "model/BaseObject.h"

class CActionItem;
class CBinaryFile;
class CTitleData;
class TiXmlElement;

using ActionItemXmlReader = void (*)(CActionItem& item, CTitleData* title, const TiXmlElement* element);
// Answers the bytes consumed.
using ActionItemBinaryReader = uint32_t (*)(CActionItem& item, CTitleData* title, CBinaryFile& file);

// None restores the item's own reader of that form.
void SetActionItemReaders(ActionItemXmlReader xml, ActionItemBinaryReader binary);

void ReadActionItemXml(CActionItem& item, CTitleData* title, const TiXmlElement* element);
uint32_t ReadActionItemBinary(CActionItem& item, CTitleData* title, CBinaryFile& file);

// Forgets the objects and variables of the item that `removed` holds.
void DropActionItemReferences(CActionItem& item, const RemovedObjectSet& removed);
