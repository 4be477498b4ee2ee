// Reading of the action items that content objects embed (hyperlink actions
// of texts, click actions of buttons). The item readers belong to the
// actions library, which registers them here at start-up; until then the
// fallbacks keep the record framing and read the few fields that the content
// objects themselves look at (the id, and in legacy records the kind and the
// target object).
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

// None restores the fallback of that form.
void SetActionItemReaders(ActionItemXmlReader xml, ActionItemBinaryReader binary);

void ReadActionItemXml(CActionItem& item, CTitleData* title, const TiXmlElement* element);
uint32_t ReadActionItemBinary(CActionItem& item, CTitleData* title, CBinaryFile& file);

// Forgets the target object, second object and target variable of the item
// when `removed` holds them.
void DropActionItemReferences(CActionItem& item, const RemovedObjectSet& removed);
