// The run-state reset of an opened title and the unit score bookkeeping.
#include <gtest/gtest.h>

#include <memory>

#include "actions/RunState.h"
#include "actions/Test.h"
#include "model/AppCommon.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"

namespace {

// Fixture with a title, a chapter and a page. The title is the one inside app_, because several of
// the tested functions take no title or unit and work on what app_ holds.
class RunState : public ::testing::Test {
 protected:
  void SetUp() override {
    title_ = &app_.g_TitleData;
    title_->m_pRoot = new CPlate(title_, nullptr, TAG_TITL, u"Course");
    chapter_ = new CPlate(title_, nullptr, TAG_CHAP, u"Chapter");
    title_->m_pRoot->AppendChild(chapter_);
    page_ = new CPlate(title_, nullptr, TAG_PAGE, u"Page");
    chapter_->AppendChild(page_);
  }
  void TearDown() override { title_->Clear(); }

  // Each variable begins with the value "start", so one that a reset has not touched can be
  // recognised. The reference is the id of the form element it is bound to, or 0 for none.
  CVariable* AddVariable(int32_t id, const char16_t* name, uint32_t flags, int32_t reference = 0) {
    auto* v = new CVariable(title_, WString(name), WString(u"start"), flags, reference);
    v->m_nId = id;
    title_->m_variables.push_back(v);
    return v;
  }
  // Sets the id before the object enters the tree and returns the object with its own type, so
  // tests can go on to set its fields.
  template <class T>
  T* Add(CBaseObject* parent, T* object, int32_t id) {
    object->m_nId = id;
    parent->AppendChild(object);
    return object;
  }

  CAppCommon app_;
  CTitleData* title_ = nullptr;
  CPlate* chapter_ = nullptr;
  CPlate* page_ = nullptr;
};

TEST_F(RunState, ResetClearsMarksTimersAndAttemptsOfContainersOnly) {
  chapter_->m_nVisitState = 2;
  page_->m_nVisitState = 1;
  auto* down = Add(page_, new CObjTestTimer(title_, nullptr, u"Down"), 10);
  // A timer that counts down goes back to its full time, here from 12 to 300, and runs. One that
  // counts up goes back to 0.
  down->m_nTimerTime = 300;
  down->m_nCurrentTime = 12;
  auto* up = Add(page_, new CObjTestTimer(title_, nullptr, u"Up"), 11);
  up->m_nTimerType = TIMERTYPE_UP;
  up->m_nCurrentTime = 40;
  up->m_pTimerVariable = AddVariable(20, u"T", 0);
  // The up timer's variable starts as a pause, so after the reset this timer is expected to be
  // paused; the other has no variable and is not.
  up->m_pTimerVariable->m_strInitialValue = WString(u"pause:0");
  auto* question = Add(page_, new CObjQuestion(title_, nullptr, u"Q"), 12);
  question->m_nAttemptsMade = 3;
  // A question inside a group keeps its attempts.
  auto* group = Add(page_, new CPlate(title_, nullptr, TAG_OGRP, u"G"), 13);
  auto* grouped = Add(group, new CObjQuestion(title_, nullptr, u"Q2"), 14);
  grouped->m_nAttemptsMade = 2;

  ResetObjectState(title_->m_pRoot, title_);
  EXPECT_EQ(chapter_->m_nVisitState, 0);
  EXPECT_EQ(page_->m_nVisitState, 0);
  EXPECT_EQ(down->m_nCurrentTime, 300);
  EXPECT_EQ(down->m_bPaused, 0);
  EXPECT_EQ(up->m_nCurrentTime, 0);
  EXPECT_EQ(up->m_bPaused, 1);
  EXPECT_EQ(question->m_nAttemptsMade, 0);
  EXPECT_EQ(grouped->m_nAttemptsMade, 2);
}

// Each element and its variable refer to each other: the element by pointer, the variable by the
// element's id. The test covers a radio group, check boxes, both kinds of list and a missing
// element.
TEST_F(RunState, FormBoundVariablesTakeTheirElementsStartValues) {
  const uint32_t bound = VARF_AUTOMATIC | VARF_FORM;
  auto* radios = Add(page_, new CObjFormRadioGroup(title_, nullptr, u"Colours"), 30);
  radios->m_pVariable = AddVariable(40, u"Colour", bound, 30);
  auto* red = Add(radios, new CObjFormRadio(title_, nullptr, FIELD_RADO, u"Red"), 31);
  auto* blue = Add(radios, new CObjFormRadio(title_, nullptr, FIELD_RADO, u"Blue"), 32);
  // The group's variable takes the text of its checked button, so Blue is expected although Red
  // comes first.
  blue->m_nFieldFlags |= FIELDFLAG_CHECKED;
  (void)red;
  // A checked box inside a radio group starts empty.
  auto* grouped = Add(radios, new CObjFormRadio(title_, nullptr, FIELD_CHKB, u"Box"), 33);
  grouped->m_nFieldFlags |= FIELDFLAG_CHECKED;
  grouped->m_pVariable = AddVariable(41, u"Box", bound, 33);
  auto* loose = Add(page_, new CObjFormRadio(title_, nullptr, FIELD_CHKB, u"Loose"), 34);
  loose->m_nFieldFlags |= FIELDFLAG_CHECKED;
  // Outside a group a checked box gives "on".
  loose->m_pVariable = AddVariable(42, u"Loose", bound, 34);
  for (bool multi : {true, false}) {
    auto* list = Add(page_, new CObjFormList(title_, nullptr, FIELD_LIST, u"List"), multi ? 35 : 36);
    if (multi) list->m_nFieldFlags |= FIELDFLAG_MULTISELECT;
    for (const char16_t* text : {u"one", u"two", u"three"}) {
      list->m_items.push_back(std::make_unique<CCheckListItem>());
      list->m_items.back()->m_strText = WString(text);
      // Looks at the second letter: "two" is left out, "one" and "three" are selected. The list
      // with multiple selection joins both as "one,three"; the other, given the same two
      // selections, keeps only the first.
      list->m_items.back()->m_bSelected = text[1] != u'w';
    }
    list->m_pVariable = AddVariable(multi ? 43 : 44, multi ? u"Multi" : u"Single", bound, multi ? 35 : 36);
  }
  // A bound variable whose element is gone keeps its value.
  AddVariable(45, u"Gone", bound, 99);

  InitRunVariables(title_);
  EXPECT_EQ(title_->FindVariableById(40)->m_strValue, u"Blue");
  EXPECT_EQ(title_->FindVariableById(41)->m_strValue, u"");
  EXPECT_EQ(title_->FindVariableById(42)->m_strValue, u"on");
  EXPECT_EQ(title_->FindVariableById(43)->m_strValue, u"one,three");
  EXPECT_EQ(title_->FindVariableById(44)->m_strValue, u"one");
  EXPECT_EQ(title_->FindVariableById(45)->m_strValue, u"start");
  // The start value is written to the initial value too, not just to the current one.
  EXPECT_EQ(title_->FindVariableById(43)->m_strInitialValue, u"one,three");
}

TEST_F(RunState, UnitScores) {
  auto* unit = Add(title_->m_pRoot, new CAssignableUnit(title_, nullptr, u"Unit"), 50);
  auto* inner = Add(unit, new CPlate(title_, nullptr, TAG_CHAP, u"Inner"), 51);
  auto* test = Add(inner, new CTest(title_, nullptr, u"Quiz"), 52);
  (void)test;
  // The variable that UpdateScoreVariable fills in further down.
  CVariable* score = AddVariable(-274, u"AICC_Score", VARF_RESERVED);

  // The unit's only test lies in a chapter: the unit counts as one without
  // a test.
  app_.m_pCurrentUnit = unit;
  ScoreUnitWithoutTest();
  EXPECT_EQ(GetUnitScore(unit), 100);
  // Put back to 0 so that the next call can be judged: with a test directly under the unit the
  // score must stay 0 and not become 100 again.
  SetUnitScore(unit, 0);
  Add(unit, new CTest(title_, nullptr, u"Direct"), 53);
  ScoreUnitWithoutTest();
  EXPECT_EQ(GetUnitScore(unit), 0);

  // Without a current unit the sum runs over the title and no unit changes.
  app_.m_pCurrentUnit = nullptr;
  // An arbitrary mark that no calculation here would give, so any write to the unit would show.
  SetUnitScore(unit, 7);
  UpdateScoreVariable();
  EXPECT_EQ(score->m_strValue, u"0");
  EXPECT_EQ(GetUnitScore(unit), 7);

  // Scores go with their title: a unit of the next title, even one made at
  // the same address with the same id, starts without one.
  ForgetUnitScores();
  // The same unit object had 7 a moment ago. It reads 0 now, which is also what a unit without a
  // stored score gives.
  EXPECT_EQ(GetUnitScore(unit), 0);
}

TEST_F(RunState, UnitTimeCountsFromTheUnitsStartAndNeverGoesBelowZero) {
  auto* unit = Add(title_->m_pRoot, new CAssignableUnit(title_, nullptr, u"Unit"), 50);
  CVariable* time = AddVariable(-275, u"AICC_Time", VARF_RESERVED);
  CVariable* elapsed = AddVariable(-266, u"ElapsedTime", VARF_RESERVED | VARF_CURRDATETIME);
  app_.m_pCurrentUnit = unit;
  // The first use is a point in time, while m_tTime is the number of seconds counted since then. A
  // unit without a start takes the first use as its start and so gets the whole 125 seconds.
  elapsed->m_tFirstUse = 1000000;
  elapsed->m_tTime = 125;
  UpdateTimeVariable(elapsed);
  EXPECT_EQ(unit->m_nTime1, 1000000);
  EXPECT_EQ(unit->m_nTime2, 125);
  // Only the length is checked: eight characters, as in 00:02:05.
  EXPECT_EQ(time->m_strValue.GetLength(), 8);
  // A start restored from an earlier run, long before this run's first use.
  unit->m_nTime1 = 1000000 - 5000;
  UpdateTimeVariable(elapsed);
  // The start now lies 5000 seconds before the first use, more than the 125 counted, and the
  // result stops at 0 where a plain difference would be negative.
  EXPECT_EQ(unit->m_nTime2, 0);
  // app_ would otherwise still point to the unit while TearDown clears the title.
  app_.m_pCurrentUnit = nullptr;
}

}  // namespace
