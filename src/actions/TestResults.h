// The results page of a test (tag TRST): the objects that show the title,
// the learner's name, the score and the pass, fail or not-graded status, and
// the layout of its question groups.
#pragma once
#include <cstdint>

#include "model/Plate.h"

// Bits of m_nResultsFlags.
constexpr uint32_t RESULTSFLAG_OPENINPOPUP = 0x1;
constexpr uint32_t RESULTSFLAG_SHOWSCORE = 0x2;
constexpr uint32_t RESULTSFLAG_SHOWPFSTATUS = 0x4;
constexpr uint32_t RESULTSFLAG_INCLUDECORRECT = 0x10;
constexpr uint32_t RESULTSFLAG_INCLUDEINCORRECT = 0x20;
constexpr uint32_t RESULTSFLAG_INCLUDEUNANSWERED = 0x40;
constexpr uint32_t RESULTSFLAG_SHOWNUMBER = 0x100;
constexpr uint32_t RESULTSFLAG_SHOWQUESTION = 0x200;
constexpr uint32_t RESULTSFLAG_SHOWSTUDENTANSWER = 0x400;
constexpr uint32_t RESULTSFLAG_SHOWCORRECTANSWER = 0x800;
constexpr uint32_t RESULTSFLAG_INCLUDELINKBACK = 0x1000;
constexpr uint32_t RESULTSFLAG_DEFAULT = 0xF77;

class CTestResults : public CPlate {
 public:
  // Inherit mode none, page size 412 x 430.
  explicit CTestResults(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t GetRecordSize() const override { return CPlate::GetRecordSize() + 48; }

  void RequestLayout() { m_bLayoutNeeded = 1; }
  // Lays out the question groups and raises the size to what the layout
  // needs.
  void LayoutQuestionGroups(int32_t* width, int32_t* height);

  uint32_t m_nResultsFlags = RESULTSFLAG_DEFAULT;
  // Object ids as read; the pointers after references are resolved.
  int32_t m_nTitleTextId = 0;
  CBaseObject* m_pTitleText = nullptr;
  int32_t m_nStudentNameLabelId = 0;
  CBaseObject* m_pStudentNameLabel = nullptr;
  int32_t m_nStudentNameId = 0;
  CBaseObject* m_pStudentName = nullptr;
  int32_t m_nScoreLabelId = 0;
  CBaseObject* m_pScoreLabel = nullptr;
  int32_t m_nScoreId = 0;
  CBaseObject* m_pScore = nullptr;
  int32_t m_nStatusPassId = 0;
  CBaseObject* m_pStatusPass = nullptr;
  int32_t m_nStatusFailId = 0;
  CBaseObject* m_pStatusFail = nullptr;
  int32_t m_nStatusNotGradedId = 0;
  CBaseObject* m_pStatusNotGraded = nullptr;
  int32_t m_nOkButtonId = 0;
  CBaseObject* m_pOkButton = nullptr;
  int32_t m_nPrintButtonId = 0;
  CBaseObject* m_pPrintButton = nullptr;
  int32_t m_bLayoutNeeded = 1;
  int32_t m_nLayoutWidth = 0;
  int32_t m_nLayoutHeight = 0;
};
