// Tests, surveys, test sections, results pages and their question groups
// read from title XML and legacy records, and their references.
#include <gtest/gtest.h>

#include "ActionsFixture.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestResultsQuestionGroup.h"
#include "actions/TestSection.h"

namespace {

// The expectations rest on ids set up by the base fixture: object 3 is button_ and object 4 is
// text_, while 5 and 404 name no object.
class TestReaders : public ActionsTest {
 protected:
  // A test (or survey) read from one element and placed under the title.
  CTest* ReadTest(const std::string& xml, bool survey = false) {
    // The parsed element ends with this call, while the test object lives on under the title's
    // root.
    XmlSnippet s(xml);
    auto* test = new CTest(&title_);
    // Set before the read, because the reader must already know that it fills a survey in order to
    // pass over the grading settings.
    if (survey) test->m_nTestFlags |= TESTFLAG_SURVEY;
    title_.m_pRoot->AppendChild(test);
    test->ReadXml(&title_, s.Root());
    return test;
  }
  // Reads into a test that is never placed under the title and gives back the error text. For a
  // value that is not accepted, that text is the attribute's name.
  std::u16string TestError(const std::string& xml) {
    XmlSnippet s(xml);
    CTest test(&title_);
    return ErrorOf([&] { test.ReadXml(&title_, s.Root()); });
  }
};

TEST_F(TestReaders, TestAttributesAndChildren) {
  CTest* t = ReadTest(
      "<test resultaction='submit' autograde='true' showfeedback='true' showresults='true' submitxml='1' "
      "showallquestions='true' showscoreonly='true' forceanswerall='false' promptforname='false' "
      "methodget='true' includevariables='true' receiveresponse='true' persist='true' promptsuccess='false' "
      "notinoverallscore='true' responsevar='7' testtimerid='4'>"
      "<resultstring>https://example.org/r</resultstring><subjectstring>Quiz</subjectstring>"
      "<time>5</time><numberrandomquestions>2</numberrandomquestions><passinggrade>60</passinggrade>"
      "<actionitem actiontaken='goto' target='firstpage'/><actitemcancel actiontaken='exit'/></test>");
  EXPECT_EQ(t->m_nResultAction, RESULT_SUBMIT);
  EXPECT_EQ(t->m_bAutoGrade, 1);
  EXPECT_EQ(t->m_bShowFeedback, 1);
  // Reading only notes that results are wanted. Whether they appear as a page or as text is
  // settled when references are resolved.
  EXPECT_EQ(t->m_nShowResultsType, SHOWRESULTS_YES);
  EXPECT_EQ(t->m_bSubmitXml, 1);
  EXPECT_EQ(t->m_bShowAllQuestions, 1);
  EXPECT_EQ(t->m_bShowScoreOnly, 1);
  EXPECT_EQ(t->m_bForceAnswerAll, 0);
  EXPECT_EQ(t->m_bPromptForName, 0);
  // Compared as a whole, so it also shows that promptsuccess='false' takes away
  // TESTFLAG_PROMPTSUCCESS, which a plain test has by default.
  EXPECT_EQ(t->m_nTestFlags, TESTFLAG_METHODGET | TESTFLAG_INCLUDEVARIABLES | TESTFLAG_RECEIVERESPONSE |
                                 TESTFLAG_PERSIST | TESTFLAG_NOTINOVERALLSCORE);
  EXPECT_EQ(t->m_pResponseVar, Var(7));
  EXPECT_EQ(t->m_nTestTimerId, 4);
  EXPECT_EQ(t->m_strResultString, u"https://example.org/r");
  EXPECT_EQ(t->m_strSubject, u"Quiz");
  EXPECT_EQ(t->m_nTimeLimit, 5);
  EXPECT_EQ(t->m_nRandomCount, 2);
  EXPECT_EQ(t->m_nPassingGrade, 60);
  EXPECT_EQ(t->m_completionItem.m_nTarget, TARGET_FIRSTPAGE);
  EXPECT_EQ(t->m_cancelItem.m_nKind, ACTION_EXIT);

  // The show-feedback flag is cleared before reading; a test without items
  // goes to the next page after a submit and on cancel.
  CTest* plain = ReadTest("<test/>");
  EXPECT_EQ(plain->m_bShowFeedback, 0);
  EXPECT_EQ(plain->m_nTestFlags, TESTFLAG_PROMPTSUCCESS);
  EXPECT_EQ(plain->m_strSubject, u"Test Results");
  plain->ResolveReferences(&title_);
  EXPECT_EQ(plain->m_completionItem.m_nKind, ACTION_GOTO);
  EXPECT_EQ(plain->m_cancelItem.m_nTarget, TARGET_NEXTPAGE);

  // An item read as "none" goes to the next page after references are
  // resolved.
  CTest* none = ReadTest("<test><actionitem actiontaken='none'/></test>");
  EXPECT_EQ(none->m_completionItem.m_nKind, ACTION_NONE);
  none->ResolveReferences(&title_);
  EXPECT_EQ(none->m_completionItem.m_nKind, ACTION_GOTO);
  EXPECT_EQ(none->m_completionItem.m_nTarget, TARGET_NEXTPAGE);
}

TEST_F(TestReaders, SurveysIgnoreGrading) {
  CTest* s = ReadTest(
      "<survey autograde='true' showresults='true' notinoverallscore='true' persist='true'>"
      "<passinggrade>50</passinggrade><numberrandomquestions>3</numberrandomquestions><time>4</time>"
      "<showresultstype>10</showresultstype></survey>",
      true);
  EXPECT_EQ(s->GetKind(), TAG_SURV);
  EXPECT_EQ(s->m_bAutoGrade, 0);
  EXPECT_EQ(s->m_nShowResultsType, 0);
  // The grade of 50 in the XML is passed over and the default of 75 stays. The draw count and the
  // time limit likewise stay 0.
  EXPECT_EQ(s->m_nPassingGrade, 75);
  EXPECT_EQ(s->m_nRandomCount, 0);
  EXPECT_EQ(s->m_nTimeLimit, 0);
  // Persist is kept for a survey, while notinoverallscore is dropped along with the grading
  // settings.
  EXPECT_EQ(s->m_nTestFlags, TESTFLAG_SURVEY | TESTFLAG_PROMPTSUCCESS | TESTFLAG_PERSIST);
}

TEST_F(TestReaders, ResultActionsAndResponseVariables) {
  // The order matters: each name's index is compared with the stored result action, so "none" is 0
  // and "gdocs" is 3.
  const char* names[] = {"none", "email", "submit", "gdocs"};
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ReadTest(std::string("<test resultaction='") + names[i] + "'/>")->m_nResultAction, i);
  EXPECT_EQ(TestError("<test resultaction='mail'/>"), u"resultaction");
  EXPECT_EQ(TestError("<test autograde='sometimes'/>"), u"autograde");

  struct Case {
    const char* id;
    CVariable* var;
  };
  const Case cases[] = {{"7", Var(7)}, {"0", nullptr}, {"-1", nullptr}, {"99", nullptr}};
  for (const Case& c : cases) {
    XmlSnippet s(std::string("<test responsevar='") + c.id + "'/>");
    CTest t(&title_);
    // Starts from another variable, so a null afterwards proves that the read cleared the pointer
    // and did not merely leave it alone.
    t.m_pResponseVar = Var(8);
    t.ReadXml(&title_, s.Root());
    EXPECT_EQ(t.m_pResponseVar, c.var) << c.id;
  }
}

TEST_F(TestReaders, ShowResultsAndTimers) {
  // These two tests differ only in having a results page as a child, and that decides between
  // SHOWRESULTS_PAGE and SHOWRESULTS_TEXT once links are resolved.
  CTest* withPage = ReadTest("<test showresults='true'/>");
  withPage->AppendChild(new CTestResults(&title_));
  CTest* withoutPage = ReadTest("<test showresults='true'/>");
  CTest* typed = ReadTest("<test><showresultstype>10</showresultstype></test>");

  // Timers: a timer id names the object in a current title; older titles
  // with a time limit take the last timer among the test's children.
  auto* timerA = new CCWObject(&title_, nullptr, CONTENT_TESTTIMER, nullptr, u"a");
  timerA->m_nId = 70;
  auto* timerB = new CCWObject(&title_, nullptr, CONTENT_TESTTIMER, nullptr, u"b");
  timerB->m_nId = 71;
  // Id 70 names timerA, while the last timer child is timerB, so the resolved pointer tells which
  // of the two rules was used.
  CTest* timed = ReadTest("<test testtimerid='70'><time>5</time></test>");
  timed->AppendChild(timerA);
  timed->AppendChild(timerB);

  title_.ResolveTreeLinks(title_.m_pRoot);
  EXPECT_EQ(withPage->m_nShowResultsType, SHOWRESULTS_PAGE);
  EXPECT_EQ(withoutPage->m_nShowResultsType, SHOWRESULTS_TEXT);
  EXPECT_EQ(typed->m_nShowResultsType, SHOWRESULTS_TEXT);
  EXPECT_EQ(timed->m_pTestTimer, timerA);

  title_.m_nVersion = 11;
  timed->ResolveReferences(&title_);
  EXPECT_EQ(timed->m_pTestTimer, timerB);
  // Without a time limit the rule for older titles does not apply, and the id decides again even
  // at version 11.
  timed->m_nTimeLimit = 0;
  timed->ResolveReferences(&title_);
  EXPECT_EQ(timed->m_pTestTimer, timerA);
}

// A test record after its container part.
Bytes TestFields(const Bytes& completion, const Bytes& cancel) {
  Bytes b;
  // The fields follow the record's order: result string, result action, auto grade, show feedback
  // and show results type, then the two framed action items.
  b.Str("mailto@example.org").I32(RESULT_EMAIL).I32(1).I32(1).I32(10).Append(completion).Append(cancel);
  b.I32(1).I32(1).I32(1).I32(0).I32(15).I32(3).I32(80);  // submitxml .. passing grade
  // The name prompt, the flags, the response variable's id and the subject come last, so a
  // shortened record loses these first.
  b.I32(0).U32(TESTFLAG_SURVEY | TESTFLAG_PERSIST).I32(8).Str("Subject");
  return b;
}

TEST_F(TestReaders, TestRecords) {
  Bytes item = Bytes().I32(ACTION_EXIT).Framed();
  const Bytes fields = TestFields(item, item);
  Bytes whole = ContainerPart(30, 1);
  whole.Append(fields);
  CTest t(&title_);
  ReadRecord(t, whole, 12);
  EXPECT_EQ(t.m_nId, 30);
  EXPECT_EQ(t.m_strResultString, u"mailto@example.org");
  EXPECT_EQ(t.m_nResultAction, RESULT_EMAIL);
  // Unlike the XML reader, the record reader keeps grading values for a survey: auto grade stays 1
  // and the passing grade 80, although the survey flag is set in the same record.
  EXPECT_EQ(t.m_bAutoGrade, 1);
  EXPECT_EQ(t.m_bShowFeedback, 1);
  EXPECT_EQ(t.m_nShowResultsType, 10);
  EXPECT_EQ(t.m_completionItem.m_nKind, ACTION_EXIT);
  EXPECT_EQ(t.m_cancelItem.m_nKind, ACTION_EXIT);
  EXPECT_EQ(t.m_bForceAnswerAll, 0);
  EXPECT_EQ(t.m_nTimeLimit, 15);
  EXPECT_EQ(t.m_nRandomCount, 3);
  EXPECT_EQ(t.m_nPassingGrade, 80);
  EXPECT_EQ(t.m_bPromptForName, 0);
  EXPECT_EQ(t.m_nTestFlags, TESTFLAG_SURVEY | TESTFLAG_PERSIST);
  EXPECT_EQ(t.GetKind(), TAG_SURV);
  EXPECT_EQ(t.m_pResponseVar, Var(8));
  EXPECT_EQ(t.m_strSubject, u"Subject");
  // Reading the record has linked this stack object into the tree. It must be taken out before it
  // goes out of scope, or the title would keep a pointer to a dead object.
  title_.m_pRoot->RemoveChild(&t);

  // Cut after the passing grade: the name prompt, the flags and the subject
  // keep their defaults.
  const uint32_t throughGrade = 4 + 18 + 16 + 2 * item.Size() + 28;
  Bytes cut = ContainerPart(31, 1);
  // The cut point adds up the fields before it: a length word of 4 bytes and 18 characters for the
  // result string, 16 bytes for four numbers, the two items, and 28 bytes for the seven numbers
  // that end with the passing grade.
  cut.Append(fields.Cut(throughGrade));
  CTest c(&title_);
  ReadRecord(c, cut, 12);
  EXPECT_EQ(c.m_nPassingGrade, 80);
  EXPECT_EQ(c.m_bPromptForName, 1);
  EXPECT_EQ(c.m_nTestFlags, TESTFLAG_PROMPTSUCCESS);
  EXPECT_EQ(c.m_strSubject, u"Test Results");
  EXPECT_EQ(c.m_bShowFeedback, 1);
  title_.m_pRoot->RemoveChild(&c);
}

TEST_F(TestReaders, TestSections) {
  // The unknown child element must be passed over without an error.
  XmlSnippet s("<testsection><numberrandomquestions>2</numberrandomquestions><other>1</other></testsection>");
  CTestSection x(&title_);
  x.ReadXml(&title_, s.Root());
  EXPECT_EQ(x.m_nRandomCount, 2);

  Bytes record = ContainerPart(32, 1);
  record.I32(4).U32(77);
  CTestSection b(&title_);
  ReadRecord(b, record, 12);
  EXPECT_EQ(b.m_nRandomCount, 4);
  EXPECT_EQ(b.m_nLegacyWord, 77u);
  title_.m_pRoot->RemoveChild(&b);
  // This record ends right after the container part, so the draw count keeps its default of 0 and
  // the short record is not an error.
  Bytes cut = ContainerPart(33, 1);
  CTestSection c(&title_);
  ReadRecord(c, cut, 12);
  EXPECT_EQ(c.m_nRandomCount, 0);
  title_.m_pRoot->RemoveChild(&c);
}

TEST_F(TestReaders, ResultsPages) {
  XmlSnippet s(
      "<testresults openinpopup='true' showscore='false' includelinkback='true' titleid='3' scoreid='4' "
      "studentnameid='5' statuspassid='6' statusfailid='0' statusnotgradedid='-1' okbuttonid='404'/>");
  auto* r = new CTestResults(&title_);
  title_.m_pRoot->AppendChild(r);
  r->ReadXml(&title_, s.Root());
  // Reading starts from the default flags, and each attribute turns its own bit on or off:
  // showscore='false' removes a bit that the defaults contain.
  EXPECT_EQ(r->m_nResultsFlags,
            (RESULTSFLAG_DEFAULT | RESULTSFLAG_OPENINPOPUP | RESULTSFLAG_INCLUDELINKBACK) & ~RESULTSFLAG_SHOWSCORE);
  // Reading stores only ids, and this step turns them into pointers. An id of 0, a negative one or
  // one that no object has gives null.
  r->ResolveReferences(&title_);
  EXPECT_EQ(r->m_pTitleText, button_);
  EXPECT_EQ(r->m_pScore, text_);
  EXPECT_EQ(r->m_pStudentName, nullptr);  // no object 5
  EXPECT_EQ(r->m_pStatusFail, nullptr);
  EXPECT_EQ(r->m_pStatusNotGraded, nullptr);
  EXPECT_EQ(r->m_pOkButton, nullptr);
  // Clears only the pointers to objects in the set, so the title text, which points to button_,
  // stays.
  r->DropReferences(RemovedObjectSet{text_});
  EXPECT_EQ(r->m_pScore, nullptr);
  EXPECT_EQ(r->m_pTitleText, button_);

  Bytes record = ContainerPart(34, 1);
  // The ten ids run from 3 to 12 without a gap, so that any two fields read in swapped order show
  // up in the loop below.
  record.U32(0x13).I32(3).I32(4).I32(5).I32(6).I32(7).I32(8).I32(9).I32(10).I32(11).I32(12);
  CTestResults b(&title_);
  ReadRecord(b, record, 12);
  EXPECT_EQ(b.m_nResultsFlags, 0x13u);
  // Lists the members in the order of the record, which is not that of the XML attributes. Entry i
  // must therefore hold 3 + i.
  const int32_t ids[] = {b.m_nScoreLabelId,  b.m_nTitleTextId,      b.m_nStatusPassId, b.m_nStatusFailId,
                         b.m_nOkButtonId,    b.m_nPrintButtonId,    b.m_nScoreId,      b.m_nStudentNameLabelId,
                         b.m_nStudentNameId, b.m_nStatusNotGradedId};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ids[i], 3 + i);
  title_.m_pRoot->RemoveChild(&b);
}

TEST_F(TestReaders, QuestionGroups) {
  // The link button's first action hands its goto to the main view.
  auto* link = new CCWObject(&title_, nullptr, CONTENT_BUTTON, nullptr, u"link");
  link->m_nId = 40;
  page_->AppendChild(link);
  auto* first = new CAction(&title_, link, WString());
  link->AppendChild(first);
  // A second action on the same button, there to show that only the first one is changed.
  auto* second = new CAction(&title_, link, WString());
  link->AppendChild(second);

  XmlSnippet s(
      "<trquestiongroup questionid='4' quessubidx='2' quesnumid='3' quesnumtxtid='4' questextid='404' "
      "studansid='4' corransid='0' linktoquesid='40'/>");
  auto* g = new CTestResultsQuestionGroup(&title_);
  page_->AppendChild(g);
  // A position other than 0 before the read, so that the 0 checked afterwards proves that reading
  // resets it.
  g->m_nTop = 33;
  g->ReadXml(&title_, s.Root());
  EXPECT_EQ(g->m_nTop, 0);
  EXPECT_EQ(g->m_nChoiceIndex, 2);
  // Resolving also changes another object: it sets the run flag on the link button's first action.
  g->ResolveReferences(&title_);
  EXPECT_EQ(g->m_pQuestion, text_);
  EXPECT_EQ(g->m_pNumberObject, button_);
  EXPECT_EQ(g->m_pQuestionTextObject, nullptr);
  EXPECT_EQ(g->m_pCorrectAnswerObject, nullptr);
  EXPECT_EQ(g->m_pLinkObject, link);
  EXPECT_EQ(first->m_thenItem.m_nRunFlags, RUNFLAG_TOMAINVIEW);
  EXPECT_EQ(second->m_thenItem.m_nRunFlags, 0);
  // text_ serves as both the question and the student's answer here, so one removed object has to
  // clear every pointer to it.
  g->DropReferences(RemovedObjectSet{text_, link});
  EXPECT_EQ(g->m_pQuestion, nullptr);
  EXPECT_EQ(g->m_pStudentAnswerObject, nullptr);
  EXPECT_EQ(g->m_pLinkObject, nullptr);
  EXPECT_EQ(g->m_pNumberObject, button_);

  // Legacy: the group part (base and transitions) with its length word, an
  // ignored word, then the ids.
  Bytes groupPart = BasePart(41, 2);
  // Six words for the transitions. Framed then puts the length word in front of base and
  // transitions together.
  groupPart.I32(0).I32(0).I32(10).I32(0).I32(0).I32(10);
  Bytes record = groupPart.Framed();
  // The leading 0 is the ignored word. Question id and choice index follow, then the object ids 11
  // to 16, with the number text's id last, after the link's.
  record.U32(0).I32(4).I32(3).I32(11).I32(12).I32(13).I32(14).I32(15).I32(16);
  CTestResultsQuestionGroup b(&title_);
  ReadRecord(b, record, 12);
  EXPECT_EQ(b.m_nQuestionId, 4);
  EXPECT_EQ(b.m_nChoiceIndex, 3);
  EXPECT_EQ(b.m_nNumberObjectId, 11);
  EXPECT_EQ(b.m_nQuestionTextObjectId, 12);
  EXPECT_EQ(b.m_nStudentAnswerObjectId, 13);
  EXPECT_EQ(b.m_nCorrectAnswerObjectId, 14);
  EXPECT_EQ(b.m_nLinkObjectId, 15);
  EXPECT_EQ(b.m_nNumberTextObjectId, 16);
  // This group was linked under the page and not under the root, so it has to be taken out there
  // before it goes out of scope.
  page_->RemoveChild(&b);
}

}  // namespace
