// The results page of a test (tag TRST): the objects that show the title,
// the learner's name, the score and the pass, fail or not-graded status, and
// the layout of its question groups.
#pragma once
#include <cstdint>

#include "model/Plate.h"
#include "model/TitleNodes.h"

class CTest;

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

class CTestResults : public CPlate, public ITestNode {
 public:
  // Inherit mode none, page size 412 x 430.
  explicit CTestResults(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CPlate::GetRecordSize() + 48; }
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;

  // The question groups are laid out again when the page size is next asked.
  void RequestLayout() { m_bLayoutNeeded = 1; }
  // Fills the texts, leaves out the groups that the include flags exclude,
  // stacks the others between header and footer groups and raises the size
  // to what the layout needs.
  void LayoutQuestionGroups(int32_t* width, int32_t* height) override;
  // Shows the status object of the test's score and writes the score and
  // the learner's name into their text objects.
  void UpdateResults(CTest* test);

  // Rewrites a text object's text with `text` in the page's font, measured
  // at the width of `bounds`; the object grows to the measured rectangle.
  // Answers the measured rectangle (the bounds when nothing was measured).
  RECT ReplaceObjectText(CBaseObject* object, const WString* text, const RECT& bounds);
  // The width that texts are measured against: the designed page width
  // while a layout runs.
  int32_t GetTextPageWidth();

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

 private:
  // Widens `right` and `bottom` by the object (a content object, or the
  // content objects of a group) with `refTop` as the reference top.
  void Measure(CBaseObject* object, int32_t refTop, int32_t& right, int32_t& bottom);

  bool m_bLayingOut = false;
  int32_t m_nDesignWidth = 0;  // the page's own width while a layout runs
};
