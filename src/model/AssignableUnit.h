// The container of one learning-management unit (tag ASSU) directly under
// the title: its number and identifier, type, scores, time limit and
// prerequisites.
#pragma once
#include <cstdint>
#include <vector>

#include "model/Plate.h"

// TimeLimitAction
enum TimeLimitAction : int32_t {
  TIMELIMIT_CONTINUENOMESSAGE = 0,
  TIMELIMIT_CONTINUEMESSAGE = 1,
  TIMELIMIT_EXITNOMESSAGE = 2,
  TIMELIMIT_EXITMESSAGE = 3,
};

// PrerequisiteType
enum PrerequisiteType : int32_t {
  PREREQ_DEFAULT = 0,
  PREREQ_ALL = 1,
  PREREQ_ANY = 2,
};

class CAssignableUnit : public CPlate {
 public:
  // Number one above the title's highest unit, the type of that unit (or
  // "Lesson"), system id and name "A%03d" of the number.
  CAssignableUnit(CTitleData* title, CBaseObject* parent, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // Sum of the maximum scores of the unit's tests that count toward the
  // overall score (100 when that is 0); computed once.
  int32_t GetMaxScore();
  void ResetTimes() { m_nTime1 = m_nTime2 = 0; }

  // Turns the prerequisite ids into units found from `root`; ids that name
  // nothing or no unit are dropped.
  void ResolvePrerequisites(CBaseObject* root);

  int32_t m_nUnitNumber = 1;
  WString m_strUnitType;
  int32_t m_nMaxScore = 0;
  int32_t m_nMasteryScore = 75;
  int32_t m_nTimeAllowed = 0;
  int32_t m_nTimeLimitAction = TIMELIMIT_CONTINUENOMESSAGE;
  WString m_strDeveloperId;
  WString m_strUnitDescription;
  WString m_strLegacyText[4];
  WString m_strLegacyText2[2];
  int64_t m_nTime1 = 0;
  int64_t m_nTime2 = 0;
  WString m_strSubmitTarget;
  WString m_strSystemId;
  int32_t m_nPrereqType = PREREQ_ALL;
  std::vector<int32_t> m_prereqIds;  // as read
  std::vector<CAssignableUnit*> m_prerequisites;
  std::vector<int32_t> m_uncheckedPrereqIds;  // as read
  std::vector<CAssignableUnit*> m_uncheckedPrerequisites;
  int32_t m_nCachedMaxScore = 0;
};

// Seconds of a "h:m:s", "m:s" or "s" text.
int32_t ParseTimeAllowed(const WString& text);
