/*
 * Loads learning-management units from XML or binary records and works out their numbers, scores
 * and prerequisites. The constructor sets defaults that follow on from the title's highest unit,
 * and either reader then overwrites what its input holds. Both readers store prerequisites as
 * plain ids; ResolvePrerequisites turns them into unit pointers later and needs the tree to hold
 * those units by then.
 */
#include "model/AssignableUnit.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Numbers.h"

namespace {

// Pads to three digits but does not cut: 7 gives A007 and 1234 gives A1234.
WString SystemIdOf(int32_t number) { return WString::Format(u"A%03d", number); }

int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Does not look below a test, so a test left out by its flag takes everything under it out of the
// sum.
int64_t SumTestScores(const CBaseObject* object) {
  int64_t sum = 0;
  for (const CBaseObject* child : object->m_children) {
    if (child->m_nType == TAG_TEST) {
      if (const ITestNode* test = AsTestNode(child); test && !(test->TestFlags() & TESTFLAG_NOTINOVERALLSCORE))
        sum += test->MaxScore();
    } else {
      sum += SumTestScores(child);
    }
  }
  return sum;
}

void ResolveUnits(CBaseObject* root, const std::vector<int32_t>& ids, std::vector<CAssignableUnit*>& out) {
  // Clearing first lets a repeated call rebuild the list instead of doubling it.
  out.clear();
  if (!root) return;
  for (int32_t id : ids) {
    if (id == 0 || id == -1) continue;
    if (auto* unit = dynamic_cast<CAssignableUnit*>(root->FindById(id))) out.push_back(unit);
  }
}

}  // namespace

// Each colon multiplies what came before by 60: 1:30:15 goes from 1 to 1 * 60 + 30 = 90 and then
// to 90 * 60 + 15 = 5415.
int32_t ParseTimeAllowed(const WString& text) {
  std::u16string_view t = text;
  int64_t seconds = ParseInt32(t);
  size_t colon = t.find(u':');
  if (colon != std::u16string_view::npos) {
    t.remove_prefix(colon + 1);
    seconds = seconds * 60 + ParseInt32(t);
    colon = t.find(u':');
    if (colon != std::u16string_view::npos) seconds = seconds * 60 + ParseInt32(t.substr(colon + 1));
  }
  return Clamp32(seconds);
}

CAssignableUnit::CAssignableUnit(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_ASSU, name),
      m_strUnitType(u"Lesson"),
      m_strUnitDescription(LoadResString(IDS_UNIT_DESCRIPTION)) {
  const CAssignableUnit* last = title ? title->HighestRootUnit(this) : nullptr;
  // With 4 as the highest number this unit gets 5, system id and name A005 and developer id
  // A005-Dev. Adding in 64 bits and clamping keeps the step from overflowing.
  m_nUnitNumber = last ? Clamp32(int64_t(last->m_nUnitNumber) + 1) : 1;
  if (last) m_strUnitType = last->m_strUnitType;
  m_strSystemId = SystemIdOf(m_nUnitNumber);
  m_strName = m_strSystemId;
  m_strDeveloperId = m_strSystemId + u"-Dev";
}

void CAssignableUnit::DropReferences(const RemovedObjectSet& removed) {
  // The ids in m_prereqIds stay, so a later ResolvePrerequisites looks them up again.
  std::erase_if(m_prerequisites, [&](const CAssignableUnit* u) { return removed.count(u) != 0; });
  CPlate::DropReferences(removed);
}

int32_t CAssignableUnit::GetMaxScore() {
  // 0 marks the score as not yet computed. As a zero sum is stored as 100, later calls do not walk
  // the tree again, and changes to the tests do not show until the field is set back to 0.
  if (m_nCachedMaxScore == 0) {
    const int32_t sum = Clamp32(SumTestScores(this));
    m_nCachedMaxScore = sum == 0 ? 100 : sum;
  }
  return m_nCachedMaxScore;
}

void CAssignableUnit::ResolvePrerequisites(CBaseObject* root) {
  ResolveUnits(root, m_prereqIds, m_prerequisites);
  ResolveUnits(root, m_uncheckedPrereqIds, m_uncheckedPrerequisites);
}

void CAssignableUnit::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CPlate::ReadXml(title, element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    // The position of a name in the list becomes the stored value, so both lists must keep the
    // order of their enums: exitmessage, at 3, is TIMELIMIT_EXITMESSAGE.
    if (XmlNameIs(a, "timelimitaction"))
      m_nTimeLimitAction =
          RequireNameIndex(a, {"continuenomessage", "continuemessage", "exitnomessage", "exitmessage"});
    else if (XmlNameIs(a, "prereqtype")) m_nPrereqType = RequireNameIndex(a, {"default", "all", "any"});
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "autype")) m_strUnitType = XmlGetText(c);
    else if (XmlNameIs(c, "maxscore")) m_nMaxScore = XmlGetInt(c);
    else if (XmlNameIs(c, "masteryscore")) m_nMasteryScore = XmlGetInt(c);
    else if (XmlNameIs(c, "developerid")) m_strDeveloperId = XmlGetText(c);
    else if (XmlNameIs(c, "description")) m_strUnitDescription = XmlGetText(c);
    else if (XmlNameIs(c, "maxtimeallowed")) m_nTimeAllowed = ParseTimeAllowed(XmlGetText(c));
    else if (XmlNameIs(c, "systemid")) m_strSystemId = XmlGetText(c);
    else if (XmlNameIs(c, "systemidint")) m_nUnitNumber = XmlGetInt(c);
    else if (XmlNameIs(c, "prereq") || XmlNameIs(c, "uncheckedprereq")) {
      // The id attribute is required; a prerequisite without one is malformed.
      const TiXmlAttribute* id = XmlFindAttribute(c, "id");
      if (!id) throw CXMLParsingError(XMLERROR_INVALIDDATA, XmlGetNodeName(c));
      (XmlNameIs(c, "prereq") ? m_prereqIds : m_uncheckedPrereqIds).push_back(XmlGetInt(id));
    }
  }
}

uint32_t CAssignableUnit::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CPlate::ReadBinary(title, file, part); });

  // The reads follow the layout of the record and cannot change places. The system id is rebuilt
  // from the number here, while XML supplies the two separately.
  if (r.I32(m_nUnitNumber)) m_strSystemId = SystemIdOf(m_nUnitNumber);
  r.String(m_strUnitType);
  r.String(m_strLegacyText2[0]);
  r.String(m_strLegacyText2[1]);
  r.I32(m_nMaxScore);
  r.I32(m_nMasteryScore);
  r.I32(m_nTimeAllowed);
  r.I32(m_nTimeLimitAction);
  for (WString& text : m_strLegacyText) r.String(text);
  if (r.String(m_strUnitDescription) && m_strUnitDescription.IsEmpty())
    m_strUnitDescription = LoadResString(IDS_UNIT_DESCRIPTION);
  r.String(m_strDeveloperId);
  r.I32(m_nPrereqType);
  uint32_t count = 0;
  if (r.U32(count)) {
    // HasMore ends the loop when the stored count promises more ids than the record holds.
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      int32_t id;
      r.I32(id);
      m_prereqIds.push_back(id);
    }
  }
  return r.Consumed();
}
