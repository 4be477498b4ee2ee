/*
 * Sends the reading of embedded action items through two file-wide function pointers, one for XML
 * and one for binary, which start at the item's own readers.
 */
#include "objects/ActionItemReading.h"

#include "objects/ActionItem.h"

namespace {

void OwnXml(CActionItem& item, CTitleData* title, const TiXmlElement* element) { item.ReadXml(title, element); }

uint32_t OwnBinary(CActionItem& item, CTitleData* title, CBinaryFile& file) { return item.ReadBinary(title, file); }

ActionItemXmlReader g_xmlReader = OwnXml;
ActionItemBinaryReader g_binaryReader = OwnBinary;

}  // namespace

void SetActionItemReaders(ActionItemXmlReader xml, ActionItemBinaryReader binary) {
  // Each call sets both pointers, so passing null for one form restores its default even if only
  // the other was meant to change.
  g_xmlReader = xml ? xml : OwnXml;
  g_binaryReader = binary ? binary : OwnBinary;
}

void ReadActionItemXml(CActionItem& item, CTitleData* title, const TiXmlElement* element) {
  g_xmlReader(item, title, element);
}

uint32_t ReadActionItemBinary(CActionItem& item, CTitleData* title, CBinaryFile& file) {
  return g_binaryReader(item, title, file);
}

void DropActionItemReferences(CActionItem& item, const RemovedObjectSet& removed) { item.DropReferences(removed); }
