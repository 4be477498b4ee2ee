#include "actions/TestResultsQuestionGroup.h"

#include "model/TitleData.h"

CTestResultsQuestionGroup::CTestResultsQuestionGroup(CTitleData* title, CBaseObject* parent, const WString& name)
    : CBaseObject(title, parent, TAG_TRQG, name) {
  if (title) title->NotifyObjectCreated(this);
}
