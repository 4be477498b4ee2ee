/*
 * Checks the action, test and question objects of a title, first as their constructors leave them
 * and then as parts of a tree loaded from short XML strings. In those strings each node names its
 * parent by id, and the tests look objects up by the same ids. SelectQuestions turns the tree
 * below a test into flat lists of pages and questions, either whole or as a random draw. The last
 * test fills several places that point at the same objects and then clears the title, relying on a
 * leak check to notice anything left behind.
 */
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "objects/QuestionChoice.h"
#include "platform/text/ManualClock.h"

namespace {

TEST(ActionsInTree, ConstructorDefaults) {
  CTitleData title;
  CPlate page(&title, nullptr, TAG_PAGE, u"p");
  CBaseObject button(&title, nullptr, TAG_CWOB, u"b");
  CAction onPage(&title, &page, u"a");
  CAction onButton(&title, &button, u"a");
  CAction alone(&title, nullptr, u"a");
  // The default trigger depends on the parent: a page gives show, while another object or no
  // parent at all gives a mouse click.
  EXPECT_EQ(onPage.m_nTrigger, TRIGGER_SHOW);
  EXPECT_EQ(onButton.m_nTrigger, TRIGGER_MOUSECLICK);
  EXPECT_EQ(alone.m_nTrigger, TRIGGER_MOUSECLICK);
  EXPECT_EQ(onPage.m_nType, TAG_ACTN);
  EXPECT_EQ(onPage.m_nId, 3);
  EXPECT_EQ(onPage.m_nTimerInterval, 1000u);
  EXPECT_EQ(onPage.m_thenItem.m_nKind, ACTION_NONE);
  EXPECT_EQ(onPage.m_elseItem.m_nTarget, TARGET_NONE);
  EXPECT_EQ(onPage.GetRecordSize(), 28u);

  CActionItem item;
  EXPECT_EQ(item.m_nSpeed, 7);
  EXPECT_EQ(item.m_nEffect, 1);
  EXPECT_EQ(item.m_nWindowWidth, -1);
  EXPECT_EQ(item.m_nCharacterPose, -1);

  CTest test(&title);
  EXPECT_EQ(test.m_nType, TAG_TEST);
  EXPECT_EQ(test.GetKind(), TAG_TEST);
  EXPECT_EQ(test.m_nInherit, INHERIT_NONE);
  EXPECT_EQ(test.m_strSubject.str(), u"Test Results");
  EXPECT_EQ(test.m_nPassingGrade, 75);
  EXPECT_EQ(test.m_nTestFlags, TESTFLAG_PROMPTSUCCESS);
  EXPECT_EQ(test.m_completionItem.m_nKind, ACTION_GOTO);
  EXPECT_EQ(test.m_cancelItem.m_nTarget, TARGET_NEXTPAGE);
  // GetKind is worked out from the flags at each call, so setting the survey bit changes its
  // answer while the stored m_nType stays TAG_TEST.
  test.m_nTestFlags |= TESTFLAG_SURVEY;
  EXPECT_EQ(test.GetKind(), TAG_SURV);
  EXPECT_EQ(test.m_nType, TAG_TEST);

  CTestResults results(&title);
  EXPECT_EQ(results.m_nInherit, INHERIT_NONE);
  EXPECT_EQ(results.m_nResultsFlags, 0xF77u);
  int32_t w = 0, h = 0;
  results.GetPageSize(&w, &h);
  EXPECT_EQ(w, 412);
  EXPECT_EQ(h, 430);

  CTestResultsQuestionGroup group(&title);
  EXPECT_EQ(group.m_nType, TAG_TRQG);
  EXPECT_EQ(group.m_nChoiceIndex, -1);

  ManualClock clock(1234);
  // The question reads its start time while being constructed, so the clock need only be set
  // around that line. It is reset at once because the clock is a local object.
  SetClock(&clock);
  COldQuestion question(&title);
  SetClock(nullptr);
  EXPECT_EQ(question.m_nInherit, INHERIT_NONE);
  EXPECT_EQ(question.FindFirstPage(), &question);
  EXPECT_EQ(question.m_choiceTexts, (WStringArray{u"True", u"False"}));
  EXPECT_EQ(question.m_choiceValues, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(question.m_nImageAlign, IMAGEALIGN_RIGHT);
  EXPECT_EQ(question.m_startTime, 1234);
  question.m_nQuestionType = OLDQUESTION_MATCHING;
  question.ResetAnswer();
  EXPECT_EQ(question.m_answerValues, (std::vector<uint32_t>(3, uint32_t(-1))));
  question.m_nNumChoices = 0x7FFFFFFF;  // a count from a file is kept within bounds
  // Taken as it stands, this count would ask for about 8 GB of four-byte values; the size stops at
  // kMaxAnswerValues instead.
  question.ResetAnswer();
  EXPECT_EQ(question.m_answerValues.size(), size_t(kMaxAnswerValues));

  CQuestionChoice choice;
  EXPECT_EQ(choice.m_nChoiceType, CHOICE_PAIR);
  EXPECT_EQ(choice.m_choiceItem.m_nKind, ACTION_NONE);
}

TEST(ActionsInTree, SelectQuestions) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><test id='2' parent='1'/><page id='3' parent='2'/>"
           "<objquestion id='30' parent='3'/><objgroup id='31' parent='3'/><objquestion id='32' parent='31'/>"
           "<section id='4' parent='2'/><page id='5' parent='4'/><section id='6' parent='4'/><page id='7' parent='6'/>"
           "<testsection id='8' parent='2'/><page id='9' parent='8'/><page id='10' parent='8'/>"
           "<testresults id='11' parent='2'/><objquestion id='33' parent='5'/></t>");
  auto* test = Find<CTest>(title, 2);
  test->SelectQuestions();
  std::vector<CBaseObject*> pages(test->m_pages.begin(), test->m_pages.end());
  // Nested sections are walked in tree order: 3, then 5 and 7 from sections 4 and 6, then 9 and
  // 10. The results page 11 is left out.
  EXPECT_EQ(Ids(pages), (std::vector<int32_t>{3, 5, 7, 9, 10}));
  // Question 32 is found inside group 31, and 33 through its page 5 although it is declared last.
  EXPECT_EQ(Ids(test->m_questions), (std::vector<int32_t>{30, 32, 33}));

  // A random draw takes each page at most once, from the pages and test
  // sections only.
  test->m_nRandomCount = 2;
  test->SelectQuestions();
  ASSERT_EQ(test->m_pages.size(), 2u);
  EXPECT_NE(test->m_pages[0], test->m_pages[1]);
  for (CPlate* p : test->m_pages) EXPECT_TRUE(p->m_nId == 3 || p->m_nId == 9 || p->m_nId == 10) << p->m_nId;
  // Asking for more than the pool holds yields the whole pool: 3, 9 and 10.
  test->m_nRandomCount = 10;
  test->SelectQuestions();
  EXPECT_EQ(test->m_pages.size(), 3u);

  // A section that draws itself contributes its own draw at its place.
  test->m_nRandomCount = 0;
  auto* section = Find<CTestSection>(title, 8);
  section->m_nRandomCount = 1;
  // Each call replaces the earlier lists. Here 3, 5 and 7 come first, then one page drawn from 9
  // and 10, making four.
  test->SelectQuestions();
  ASSERT_EQ(test->m_pages.size(), 4u);
  EXPECT_EQ(section->m_pages.size(), 1u);
  EXPECT_EQ(test->m_pages[3], section->m_pages[0]);
  EXPECT_EQ(section->FindFirstPage(), section->m_pages[0]);
}

TEST(ActionsInTree, DeletingTheTreeFreesEveryObject) {
  // Every kind of object in one tree; the sanitizer's leak check fails the
  // suite when anything stays behind.
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><assignableunit id='2' parent='1'/><test id='3' parent='2'/>"
           "<testsection id='4' parent='3'/><page id='5' parent='4'/><testresults id='6' parent='3'/>"
           "<trquestiongroup id='7' parent='6'/><question id='8' parent='2'/><frame id='9' parent='1'/>"
           "<objgroup id='10' parent='5'/><text id='11' parent='10'/></t>");
  CBaseObject* page = title.m_pRoot->FindById(5);
  // The tree owns the appended action, so nothing here deletes it.
  page->AppendChild(new CAction(&title, page, u"go"));
  Find<CTest>(title, 3)->SelectQuestions();
  // Page 5 is now reachable from the root and from this list, yet Clear must free it just once.
  title.m_pageList = {page};
  title.Clear();
  EXPECT_EQ(title.m_pRoot, nullptr);
}

}  // namespace
