#include "actions/TestResults.h"

#include "model/TitleData.h"

CTestResults::CTestResults(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_TRST, name) {
  m_nInherit = INHERIT_NONE;
  m_nWidth = 412;
  m_nHeight = 430;
  if (title) title->NotifyObjectCreated(this);
}

void CTestResults::LayoutQuestionGroups(int32_t* width, int32_t* height) {
  if (!m_bLayoutNeeded) {
    *width = m_nLayoutWidth;
    *height = m_nLayoutHeight;
    return;
  }
  if (m_nWidth == 0 && m_nHeight == 0) {
    *width = 0;
    *height = 0;
  }
  // The stacking of the question groups comes with the content objects'
  // geometry; until then the page keeps the size it was given.
}
