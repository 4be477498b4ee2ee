/*
 * Ties XML element names and legacy record tags to functions that create the matching objects. An
 * XML entry pairs a maker with Read, which passes the element to the object's own ReadXml; a
 * legacy entry has a maker only.
 */
#include "actions/TitleObjectMakers.h"

#include "actions/OldQuestion.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestResultsQuestionGroup.h"
#include "actions/TestSection.h"
#include "model/ObjectMakers.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"

namespace {

template <class T>
CBaseObject* Make(CTitleData* title) {
  return new T(title);
}

// A survey is a CTest with one more flag, set at creation and so already present when Read runs.
// Only the XML name leads here; TAG_TEST makes a CTest without adding the flag.
CBaseObject* MakeSurvey(CTitleData* title) {
  auto* test = new CTest(title);
  test->m_nTestFlags |= TESTFLAG_SURVEY;
  return test;
}

void Read(CBaseObject* object, CTitleData* title, const TiXmlElement* element) { object->ReadXml(title, element); }

void RegisterTestObjectMakers() {
  RegisterXmlObjectMaker("test", {Make<CTest>, Read});
  RegisterXmlObjectMaker("survey", {MakeSurvey, Read});
  RegisterXmlObjectMaker("question", {Make<COldQuestion>, Read});
  RegisterXmlObjectMaker("testsection", {Make<CTestSection>, Read});
  RegisterXmlObjectMaker("testresults", {Make<CTestResults>, Read});
  RegisterXmlObjectMaker("trquestiongroup", {Make<CTestResultsQuestionGroup>, Read});
  RegisterLegacyTagMaker(TAG_TEST, Make<CTest>);
  RegisterLegacyTagMaker(TAG_TSEC, Make<CTestSection>);
  RegisterLegacyTagMaker(TAG_TRST, Make<CTestResults>);
  RegisterLegacyTagMaker(TAG_QUST, Make<COldQuestion>);
  RegisterLegacyTagMaker(TAG_TRQG, Make<CTestResultsQuestionGroup>);
}

}  // namespace

void RegisterTitleObjectMakers() {
  // The static's initialiser runs once, even with concurrent callers, and the comma operator keeps
  // the order: content, questions, tests.
  static const bool registered =
      (RegisterContentObjectMakers(), RegisterQuestionObjectMakers(), RegisterTestObjectMakers(), true);
  (void)registered;
}
