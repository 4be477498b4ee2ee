#include "objects/ActionItemReading.h"

#include <tinyxml.h>

#include "actions/ActionItem.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"

namespace {

void FallbackXml(CActionItem& item, CTitleData*, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (XmlNameIs(a, "id")) item.m_nItemId = XmlGetInt(a);
}

// The record begins with its total length (counting itself); fields after
// the item id are skipped.
uint32_t FallbackBinary(CActionItem& item, CTitleData*, CBinaryFile& file) {
  CRecordReader r(file, 4);
  uint32_t total = 0;
  r.U32(total);
  if (total <= 4) return 4;
  CRecordReader record(file, total, 4);
  record.I32(item.m_nKind);
  record.I32(item.m_nTarget);
  record.I32(item.m_nTargetObjectId);
  record.String(item.m_strTargetString);
  uint32_t resource = 0;
  record.U32(resource);
  record.I32(item.m_bNewWindow);
  record.I32(item.m_nItemId);
  if (record.Consumed() < total) {
    file.Seek(int64_t(total - record.Consumed()), CBinaryFile::kCurrent);
    return total;
  }
  return record.Consumed();
}

ActionItemXmlReader g_xmlReader = FallbackXml;
ActionItemBinaryReader g_binaryReader = FallbackBinary;

}  // namespace

void SetActionItemReaders(ActionItemXmlReader xml, ActionItemBinaryReader binary) {
  g_xmlReader = xml ? xml : FallbackXml;
  g_binaryReader = binary ? binary : FallbackBinary;
}

void ReadActionItemXml(CActionItem& item, CTitleData* title, const TiXmlElement* element) {
  g_xmlReader(item, title, element);
}

uint32_t ReadActionItemBinary(CActionItem& item, CTitleData* title, CBinaryFile& file) {
  return g_binaryReader(item, title, file);
}

void DropActionItemReferences(CActionItem& item, const RemovedObjectSet& removed) {
  if (item.m_pTargetObject && removed.count(item.m_pTargetObject)) item.m_pTargetObject = nullptr;
  if (item.m_pSubTarget && removed.count(item.m_pSubTarget)) item.m_pSubTarget = nullptr;
  if (item.m_pTargetVariable && removed.count(item.m_pTargetVariable)) item.m_pTargetVariable = nullptr;
}
