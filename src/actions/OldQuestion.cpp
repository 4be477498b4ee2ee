#include "actions/OldQuestion.h"

#include <algorithm>

#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

COldQuestion::COldQuestion(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_QUST, name) {
  m_nInherit = INHERIT_NONE;
  m_choiceTexts = {LoadResString(32167), LoadResString(32168)};
  ResetAnswer();
}

void COldQuestion::ResetAnswer() {
  m_strAnswer.Empty();
  m_answerValues.clear();
  if (m_nQuestionType == OLDQUESTION_MATCHING || m_nQuestionType == OLDQUESTION_DRAGDROP)
    m_answerValues.assign(std::min<uint32_t>(m_nNumChoices, kMaxAnswerValues), uint32_t(-1));
  m_nAnswerState1 = 0;
  m_nAnswerState2 = 0;
  m_startTime = GetClock().Now();
}
