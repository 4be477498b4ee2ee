// Condition lists: reading from title XML and legacy records, comparisons on
// variables, question correctness, test passing and the visited state of
// containers, joined by AND or OR.
#include "QuestionFixture.h"
#include "actions/Test.h"
#include "objects/CWObject.h"
#include "objects/ConditionList.h"

class ConditionTest : public QuestionTest {
 protected:
  // Reading needs the title because ids in the markup become variable pointers at this point. The
  // document is local, so the returned list must hold copies of its texts. A CXMLParsingError
  // thrown by the reader passes through to the caller, which ConditionAttributes relies on.
  CConditionList List(const std::string& xml) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
    CConditionList list;
    list.ReadXml(&title_, doc.RootElement());
    return list;
  }

  // Type, comparison variable and object id keep their defaults, which makes this a condition that
  // compares a variable with the literal.
  CConditionItem VariableItem(CVariable* v, int32_t op, const char16_t* literal) {
    CConditionItem item;
    item.m_pVariable = v;
    item.m_nOperator = op;
    item.m_strLiteral = literal;
    return item;
  }

  // Sets no variable and no object id. That is enough for conditions on the current page or its
  // containers, but an object condition also needs m_nObjectId from the caller.
  CConditionItem StatusItem(int32_t type, int32_t op) {
    CConditionItem item;
    item.m_nType = type;
    item.m_nOperator = op;
    return item;
  }
};

TEST_F(ConditionTest, VariableComparisons) {
  CVariable* v = AddVariable(800, u"V");
  // Ordering operators compare the leading numbers and turn to the texts when the numbers are
  // equal. "7" is below "10" because 7 < 10, although as text it sorts after it. "12abc" reads as
  // 12, ties with "12" and is then greater as the longer text. Equality looks at the texts alone,
  // so "5" and "5.0" differ.
  struct Case {
    const char16_t* value;
    int32_t op;
    // The emptiness operators take no comparand, so their rows leave this empty. For the contains
    // operators an empty text is a real comparand that is found in any value.
    const char16_t* literal;
    // An operator that does not apply to a plain variable gives true, the negated ones too: both
    // ISCORRECT and ISNOTPASSED hold for "abc".
    bool result;
  } cases[] = {
      {u"7", CONDOP_LESSTHAN, u"10", true},  // numbers
      {u"10", CONDOP_GREATERTHAN, u"9", true},
      {u"abc", CONDOP_LESSTHAN, u"abd", true},  // both 0: ordinal text
      {u"5", CONDOP_EQUAL, u"5.0", false},      // equal numbers, other texts
      {u"12abc", CONDOP_GREATERTHAN, u"12", true},
      {u"abc", CONDOP_EQUAL, u"ABC", false},
      {u" 3", CONDOP_LESSTHAN, u"3", true},  // equal numbers; the blank sorts first
      {u"3", CONDOP_NOTEQUAL, u"3", false},
      {u"3", CONDOP_LESSTHANOREQUAL, u"3", true},
      {u"2", CONDOP_GREATERTHANOREQUAL, u"3", false},
      {u"-1.5", CONDOP_LESSTHAN, u"-1", true},
      {u"", CONDOP_ISEMPTY, u"", true},
      {u"x", CONDOP_ISNOTEMPTY, u"", true},
      {u"0", CONDOP_ISEMPTY, u"", false},
      {u"hello world", CONDOP_CONTAINS, u"lo w", true},
      {u"Hello", CONDOP_CONTAINS, u"hello", false},
      {u"abc", CONDOP_CONTAINS, u"", true},
      {u"abc", CONDOP_DOESNOTCONTAIN, u"", false},
      {u"abc", CONDOP_DOESNOTCONTAIN, u"x", true},
      {u"abc", CONDOP_NONE, u"zzz", true},
      {u"abc", CONDOP_ISNOTSTARTED, u"", true},
      {u"abc", CONDOP_ISCORRECT, u"", true},    // not a question's variable
      {u"abc", CONDOP_ISNOTPASSED, u"", true},  // not a score variable
  };
  for (const Case& c : cases) {
    v->m_strValue = c.value;
    CConditionItem item = VariableItem(v, c.op, c.literal);
    // The failure message indexes kConditionOperatorNames by the operator, so the order of that
    // table has to follow the operator values.
    EXPECT_EQ(item.Evaluate(Plate(4)), c.result)
        << WString(c.value).ToUtf8() << " " << WString(kConditionOperatorNames[c.op]).ToUtf8() << " "
        << WString(c.literal).ToUtf8();
  }
  // An operator that does not apply is not an invalid condition. Beeps are kept for references
  // that cannot be resolved.
  EXPECT_TRUE(host_.beeps.empty());
}

TEST_F(ConditionTest, ComparandFromVariableOrExpandedLiteral) {
  CVariable* v = AddVariable(800, u"V", u"42");
  CVariable* other = AddVariable(801, u"Other", u"42");
  // The value 7 differs from the literal 42 used below, so the result shows which of the two
  // comparands was taken.
  CVariable* third = AddVariable(802, u"Third", u"7");

  // The reference is expanded at evaluation time: the same item turns false once Other changes
  // from 42 to 43.
  CConditionItem item = VariableItem(v, CONDOP_EQUAL, u"VAR(Other)");
  EXPECT_TRUE(item.Evaluate(Plate(4)));
  other->m_strValue = u"43";
  EXPECT_FALSE(item.Evaluate(Plate(4)));

  // A comparison variable of the title wins over the literal.
  item = VariableItem(v, CONDOP_EQUAL, u"42");
  // With both comparands set, 42 is compared with 7 and fails, although the literal alone would
  // match.
  item.m_pCompareVariable = third;
  EXPECT_FALSE(item.Evaluate(Plate(4)));
  third->m_strValue = u"42";
  EXPECT_TRUE(item.Evaluate(Plate(4)));

  // One that is no longer the title's: the literal counts, and the reference
  // becomes -1.
  title_.m_variables.erase(std::find(title_.m_variables.begin(), title_.m_variables.end(), third));
  // The item still holds the address of the deleted variable. Evaluate may therefore look for that
  // address in the title's list but must not read through it.
  delete third;
  EXPECT_TRUE(item.Evaluate(Plate(4)));
  // The value -1 marks a reference that was lost, as distinct from null, which means that none is
  // set.
  EXPECT_EQ(item.m_pCompareVariable, MinusOnePtr<CVariable>());
}

TEST_F(ConditionTest, MissingVariableBeepsAndIsFalse) {
  CVariable* v = AddVariable(800, u"V", u"1");
  CConditionItem item = VariableItem(v, CONDOP_ISNOTEMPTY, u"");
  EXPECT_TRUE(item.IsValid());
  // Takes out v, the variable added last. It leaves the title before it is deleted, so the title
  // never holds a dead pointer.
  title_.m_variables.pop_back();
  delete v;
  EXPECT_FALSE(item.Evaluate(Plate(4)));
  // By now the reference is already -1. It must still count as a missing variable and beep again,
  // not pass as an item without one.
  EXPECT_FALSE(item.Evaluate(Plate(4)));
  EXPECT_EQ(host_.beeps, (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
  EXPECT_EQ(item.m_pVariable, MinusOnePtr<CVariable>());

  // A default item is a variable condition without a variable, and so is not valid.
  CConditionItem none;
  EXPECT_FALSE(none.IsValid());
  // A condition on the current test needs no operand, so its type alone makes it valid.
  EXPECT_TRUE(StatusItem(CONDTYPE_THISTEST, CONDOP_EQUAL).IsValid());
  EXPECT_TRUE(StatusItem(CONDTYPE_THISTEST, CONDOP_EQUAL).IsValidOfType(CONDTYPE_THISTEST));
  // An object condition that names no object is invalid even with a fitting operator.
  EXPECT_FALSE(StatusItem(CONDTYPE_OBJECT, CONDOP_ISCOMPLETED).IsValid());
}

TEST_F(ConditionTest, QuestionCorrectness) {
  // The variable and the question refer to each other: 40 is the question's id here, and
  // idvar="900" names this variable below. The variable comes first so that the question can find
  // it while loading.
  AddVariable(900, u"Answer", u"", VARF_QUESTION, 40);
  LoadQuestion(R"(<objquestion id="40" questiontype="multchoice" idvar="900">
      <objchoice correctanswer="true"><choicetext>A</choicetext></objchoice>
      <objchoice><choicetext>B</choicetext></objchoice></objquestion>)");
  CVariable* answer = title_.FindVariableById(900);
  // With a page as its owner there is no question to ask, so both correctness operators give true
  // in the last two rows.
  CVariable* orphan = AddVariable(901, u"Orphan", u"B", VARF_QUESTION, 4);  // names a page
  // Correctness is worked out from the variable's text against the choice marked correct, here A.
  // An empty answer is not correct.
  struct Case {
    CVariable* variable;
    const char16_t* value;
    int32_t op;
    bool result;
  } cases[] = {
      {answer, u"A", CONDOP_ISCORRECT, true},    {answer, u"A", CONDOP_ISNOTCORRECT, false},
      {answer, u"B", CONDOP_ISCORRECT, false},   {answer, u"B", CONDOP_ISNOTCORRECT, true},
      {answer, u"", CONDOP_ISCORRECT, false},    {orphan, u"B", CONDOP_ISCORRECT, true},
      {orphan, u"B", CONDOP_ISNOTCORRECT, true},
  };
  for (const Case& c : cases) {
    c.variable->m_strValue = c.value;
    EXPECT_EQ(VariableItem(c.variable, c.op, u"").Evaluate(Plate(4)), c.result)
        << c.variable->m_strName.ToUtf8() << "=" << WString(c.value).ToUtf8() << " " << c.op;
  }
}

TEST_F(ConditionTest, TestPassing) {
  auto* test = new CTest(&title_);
  test->m_nId = 30;
  test->m_nPassingGrade = 50;
  title_.m_pRoot->AppendChild(test);
  auto* page = new CPlate(&title_, nullptr, TAG_PAGE, WString());
  page->m_nId = 31;
  test->AppendChild(page);
  AddVariable(900, u"Answer", u"", VARF_QUESTION, 40);
  // The autoscore flag together with the owner id 30 ties this variable to the test.
  CVariable* score = AddVariable(910, u"Test_Score", u"0", VARF_AUTOSCORE, 30);
  // Has the same owner id but lacks the flag, so the passing operators do not apply to it and both
  // give true, even for a failed test.
  CVariable* notScore = AddVariable(911, u"Plain", u"0", 0, 30);
  std::vector<CBaseObject*> objects =
      Load(R"(<objects><objquestion id="40" parent="31" questiontype="truefalse" idvar="900">
      <objchoice correctanswer="true"><choicetext>True</choicetext></objchoice>
      <objchoice><choicetext>False</choicetext></objchoice></objquestion></objects>)");
  // Runs after the load, once the question hangs below its page.
  title_.ResolveTreeLinks(title_.m_pRoot);
  // The test was built by hand, so its list of questions has to be filled by hand as well.
  test->m_questions = {objects.at(0)};
  CVariable* answer = title_.FindVariableById(900);

  struct Case {
    const char16_t* answer;
    CVariable* variable;
    int32_t op;
    bool result;
  } cases[] = {
      {u"True", score, CONDOP_ISPASSED, true},     {u"True", score, CONDOP_ISNOTPASSED, false},
      {u"False", score, CONDOP_ISPASSED, false},   {u"False", score, CONDOP_ISNOTPASSED, true},
      {u"False", notScore, CONDOP_ISPASSED, true}, {u"False", notScore, CONDOP_ISNOTPASSED, true},
  };
  for (const Case& c : cases) {
    // The loop sets the answer and not the score variable, so the outcome has to come from the
    // test's questions. "True" scores 100 against a passing grade of 50; "False" falls short of
    // it.
    answer->m_strValue = c.answer;
    EXPECT_EQ(VariableItem(c.variable, c.op, u"").Evaluate(page), c.result)
        << WString(c.answer).ToUtf8() << " " << c.variable->m_strName.ToUtf8() << " " << c.op;
  }
  // At the boundary: a score equal to the passing grade passes, one point
  // short does not.
  answer->m_strValue = u"True";
  // The grades below are chosen around a score of 100, so the test stops here if the score is
  // another.
  ASSERT_EQ(test->GetScore(), 100);
  // A single question gives few possible scores, so the grade moves instead: 100 passes against 99
  // and 100 and fails against 101.
  for (const auto& [grade, passes] : {std::pair{99, true}, std::pair{100, true}, std::pair{101, false}}) {
    test->m_nPassingGrade = grade;
    EXPECT_EQ(VariableItem(score, CONDOP_ISPASSED, u"").Evaluate(page), passes) << grade;
    EXPECT_EQ(VariableItem(score, CONDOP_ISNOTPASSED, u"").Evaluate(page), !passes) << grade;
  }
}

TEST_F(ConditionTest, ContainerStatus) {
  CPlate* page = Plate(4);
  // An image has no visited state of its own, which makes it the counterexample for object
  // conditions.
  auto* image = new CCWObject(&title_, nullptr, CONTENT_IMAGE, nullptr, WString());
  image->m_nId = 20;
  page->AppendChild(image);
  // State 0 is not started, 1 is in progress and 2 is completed. Page 4 lies in section 3, which
  // is completed, and in chapter 2, which is in progress.
  services_.visited = {{Plate(4), 1}, {Plate(3), 2}, {Plate(2), 1}, {Plate(5), 0}};

  // The type selects a container, looked up from the page being evaluated or by object id. If
  // there is no such container the condition is true. If there is one, an operator that names no
  // state, such as EQUAL on page 5, is false.
  struct Case {
    int32_t type;
    int32_t objectId;
    CPlate* page;
    int32_t op;
    bool result;
  } cases[] = {
      {CONDTYPE_THISPAGE, 0, Plate(4), CONDOP_ISINPROGRESS, true},
      {CONDTYPE_THISPAGE, 0, Plate(4), CONDOP_ISCOMPLETED, false},
      {CONDTYPE_THISPAGE, 0, Plate(5), CONDOP_ISNOTSTARTED, true},
      {CONDTYPE_THISPAGE, 0, Plate(5), CONDOP_EQUAL, false},
      {CONDTYPE_THISSECT, 0, Plate(4), CONDOP_ISCOMPLETED, true},
      {CONDTYPE_THISCHAP, 0, Plate(5), CONDOP_ISINPROGRESS, true},
      {CONDTYPE_THISSECT, 0, Plate(6), CONDOP_ISCOMPLETED, true},  // no section: true
      {CONDTYPE_THISPAGE, 0, nullptr, CONDOP_ISCOMPLETED, true},
      {CONDTYPE_OBJECT, 3, Plate(6), CONDOP_ISCOMPLETED, true},
      {CONDTYPE_OBJECT, 3, Plate(6), CONDOP_ISNOTSTARTED, false},
      {CONDTYPE_OBJECT, 20, Plate(6), CONDOP_ISNOTSTARTED, true},  // not a container
      {CONDTYPE_THISTSECT, 0, Plate(4), CONDOP_ISCOMPLETED, true},
      {CONDTYPE_THISTEST, 0, Plate(4), CONDOP_EQUAL, true},
  };
  for (const Case& c : cases) {
    CConditionList list;
    // Without this flag the list would be true whatever its item says, and the rows that expect
    // false would fail.
    list.m_nFlags = CONDLIST_ENABLED;
    auto item = std::make_unique<CConditionItem>(StatusItem(c.type, c.op));
    item->m_nObjectId = c.objectId;
    list.m_items.push_back(std::move(item));
    // Turns the object ids into pointers. Id 20 names an object too, but not a container, so its
    // row is true without a beep.
    list.ResolveObjects(&title_);
    EXPECT_EQ(list.Evaluate(c.page), c.result) << c.type << " " << c.objectId << " " << c.op;
  }
  EXPECT_TRUE(host_.beeps.empty());

  // A list that nothing resolved finds its object when it is evaluated; an
  // id that names nothing is an invalid condition.
  CConditionItem unresolved = StatusItem(CONDTYPE_OBJECT, CONDOP_ISCOMPLETED);
  unresolved.m_nObjectId = 3;
  EXPECT_TRUE(unresolved.Evaluate(Plate(6)));
  // The first evaluation may have stored the object it found. Clearing it makes the next one look
  // up the new id.
  unresolved.m_pObject = nullptr;
  unresolved.m_nObjectId = 999;
  EXPECT_FALSE(unresolved.Evaluate(Plate(6)));
  // The beep belongs to id 999; finding object 3 late is silent.
  EXPECT_EQ(host_.beeps.size(), 1u);
}

TEST_F(ConditionTest, ListsFromXmlJoinWithOrAndAnd) {
  CVariable* a = AddVariable(801, u"A", u"1");
  CVariable* b = AddVariable(802, u"B", u"0");
  // Holds while A is "1", and its counterpart below while B is "1", so the two values of a row
  // decide each condition separately.
  const std::string one =
      R"(<condition varcondition="801" comparecondition="equal"><stringcomparison>1</stringcomparison></condition>)";
  const std::string two =
      R"(<condition varcondition="802" comparecondition="equal"><stringcomparison>1</stringcomparison></condition>)";
  // Without the attribute the conditions are joined by OR, the same as with "false". A list
  // element that contains no condition is still enabled and evaluates to true.
  struct Case {
    std::string xml;
    const char16_t *a, *b;
    bool result;
  } cases[] = {
      {"<conditionlist>" + one + "</conditionlist>", u"1", u"0", true},
      {"<conditionlist>" + one + "</conditionlist>", u"0", u"1", false},
      {"<conditionlist>" + one + two + "</conditionlist>", u"1", u"0", true},
      {"<conditionlist>" + one + two + "</conditionlist>", u"0", u"1", true},
      {"<conditionlist>" + one + two + "</conditionlist>", u"0", u"0", false},
      {"<conditionlist all_of_the_conditions=\"true\">" + one + two + "</conditionlist>", u"1", u"0", false},
      {"<conditionlist all_of_the_conditions=\"true\">" + one + two + "</conditionlist>", u"1", u"1", true},
      {"<conditionlist all_of_the_conditions=\"false\">" + one + two + "</conditionlist>", u"0", u"1", true},
      {"<conditionlist><other/></conditionlist>", u"0", u"0", true},
  };
  for (const Case& c : cases) {
    a->m_strValue = c.a;
    b->m_strValue = c.b;
    CConditionList list = List(c.xml);
    EXPECT_TRUE(list.IsEnabled());
    EXPECT_EQ(list.Evaluate(Plate(4)), c.result) << c.xml << " A=" << WString(c.a).ToUtf8();
  }
  // A list that was never read is disabled and true, so an owner without conditions is not held
  // back.
  EXPECT_TRUE(CConditionList().Evaluate(Plate(4)));
  EXPECT_FALSE(CConditionList().IsEnabled());

  // An invalid condition fails an AND list and leaves an OR list to the others.
  const std::string gone = R"(<condition varcondition="-1" comparecondition="isempty"/>)";
  // Makes the second condition of both lists below true, so that the invalid one alone decides how
  // they differ.
  a->m_strValue = u"1";
  EXPECT_FALSE(
      List("<conditionlist all_of_the_conditions=\"true\">" + gone + one + "</conditionlist>").Evaluate(Plate(4)));
  EXPECT_TRUE(List("<conditionlist>" + gone + one + "</conditionlist>").Evaluate(Plate(4)));
  // One beep for each of the two lists: the invalid condition is reported even where OR lets the
  // list hold.
  EXPECT_EQ(host_.beeps.size(), 2u);
}

TEST_F(ConditionTest, ConditionAttributes) {
  CVariable* a = AddVariable(801, u"A");
  CVariable* b = AddVariable(802, u"B");
  // The elements carry attributes that compete. An unknown conditiontype gives way to the
  // variable, objcomparison="3" makes an object condition although a variable id is present too,
  // and comparison ids of 0 name nothing.
  CConditionList list = List(R"(<conditionlist>
      <condition varcondition="801" varcomparison="802" comparecondition="greaterthanorequal" conditiontype="whatever">
        <stringcomparison>VAR(B)</stringcomparison><other>x</other></condition>
      <condition varcondition="777" varcomparison="0" objcomparison="3" comparecondition="iscompleted"/>
      <condition conditiontype="thischap" comparecondition="isinprogress" objcomparison="0"/>
      <condition conditiontype="thistest" comparecondition=" "/>
    </conditionlist>)");
  ASSERT_EQ(list.m_items.size(), 4u);
  // Four conditions set the multi-item flag, and the AND flag stays off because the attribute is
  // absent.
  EXPECT_EQ(list.m_nFlags, CONDLIST_ENABLED | CONDLIST_MULTIITEM);
  const CConditionItem& first = *list.m_items[0];
  EXPECT_EQ(first.m_nType, CONDTYPE_VARIABLE);
  EXPECT_EQ(first.m_pVariable, a);
  EXPECT_EQ(first.m_pCompareVariable, b);
  EXPECT_EQ(first.m_nOperator, CONDOP_GREATERTHANOREQUAL);
  // The literal is kept as written, since the reference in it is expanded at evaluation.
  EXPECT_EQ(first.m_strLiteral, u"VAR(B)");
  const CConditionItem& second = *list.m_items[1];
  EXPECT_EQ(second.m_nType, CONDTYPE_OBJECT);
  EXPECT_EQ(second.m_nObjectId, 3);
  // No variable has the id 777, so the pointer stays null.
  EXPECT_EQ(second.m_pVariable, nullptr);
  EXPECT_EQ(list.m_items[2]->m_nType, CONDTYPE_THISCHAP);
  EXPECT_EQ(list.m_items[3]->m_nType, CONDTYPE_THISTEST);
  // A blank operator is accepted as none, whereas an empty one is rejected below.
  EXPECT_EQ(list.m_items[3]->m_nOperator, CONDOP_NONE);
  list.ResolveObjects(&title_);
  // The reference taken before ResolveObjects still names the item inside the list, so the
  // resolved pointer shows through it.
  EXPECT_EQ(second.m_pObject, Plate(3));

  // Operator names must match exactly: a capital letter, an inserted underscore and an empty text
  // are all errors.
  for (const char* name : {"Equal", "is_correct", ""}) {
    try {
      List(std::string("<conditionlist><condition comparecondition=\"") + name + "\"/></conditionlist>");
      // Reached when no exception was thrown, which would mean that the name was accepted.
      ADD_FAILURE() << name;
    } catch (const CXMLParsingError& error) {
      EXPECT_EQ(error.m_nCode, 1);
      EXPECT_EQ(error.m_strName, u"comparecondition");
    }
  }
}

TEST_F(ConditionTest, StatusOnlyLeavesVariablesOut) {
  CVariable* a = AddVariable(801, u"A", u"0");
  services_.visited = {{Plate(4), 2}};
  CConditionList list = List(R"(<conditionlist all_of_the_conditions="false">
      <condition varcondition="801" comparecondition="equal"><stringcomparison>1</stringcomparison></condition>
      <condition conditiontype="thispage" comparecondition="iscompleted"/>
      <condition conditiontype="thistest" comparecondition="equal"/></conditionlist>)");
  EXPECT_TRUE(list.EvaluateStatusOnly(Plate(4)));
  // Page 5 has not been visited, so the page condition fails. The result is false although the
  // condition on the test holds in the full evaluation below, so that kind is left out along with
  // variables.
  EXPECT_FALSE(list.EvaluateStatusOnly(Plate(5)));
  EXPECT_TRUE(list.Evaluate(Plate(5)));  // OR: the test condition holds
  a->m_strValue = u"1";
  // With the flags cleared the list is disabled, and the status evaluation is true like the full
  // one.
  list.m_nFlags = 0;
  EXPECT_TRUE(list.EvaluateStatusOnly(Plate(5)));
}

TEST_F(ConditionTest, LegacyListCountsOnlyItsFirstItemWithoutTheMultiFlag) {
  CVariable* a = AddVariable(801, u"A", u"1");
  AddVariable(802, u"B", u"2");
  // Writes the fields in record order. An item has no length word of its own.
  auto item = [](int32_t var, int32_t type, const char* literal, int32_t compare, int32_t op) {
    return Bytes().I32(var).I32(type).Str(literal).I32(compare).I32(op);
  };
  Bytes items;
  // The conditions are A = 1, A = 5 and B < A, with B at 2. For A = 1 the first alone holds; for A
  // = 9 the third alone does, since 2 < 9. The second fails both times, which is what makes the
  // AND row false.
  items.Append(item(801, 0, "1", 0, CONDOP_EQUAL))
      .Append(item(801, 0, "5", 0, CONDOP_EQUAL))
      .Append(item(802, 0, "", 801, CONDOP_LESSTHAN));
  struct Case {
    uint32_t flags;
    bool resultWhenFirstHolds, resultWhenFirstFails;
  } cases[] = {
      {CONDLIST_ENABLED, true, false},
      {CONDLIST_ENABLED | CONDLIST_MULTIITEM, true, true},  // OR: B (2) below A (9) holds
      {CONDLIST_ENABLED | CONDLIST_MULTIITEM | CONDLIST_AND, false, false},
      {0, true, true},
  };
  for (const Case& c : cases) {
    // The 12 is made up of the length word itself, the flags and the count, at four bytes each.
    const Bytes record = Bytes().U32(12 + items.Size()).U32(c.flags).U32(3).Append(items);
    CBinaryFile file(Bytes(record).U32(0xA5A5A5A5).Data());
    CConditionList list;
    // A further word follows the record in the file, so the returned size shows that the reader
    // stopped at the end.
    EXPECT_EQ(list.ReadBinary(&title_, file), record.Size());
    // All three items are read whatever the flags say. The multi-item flag matters to evaluation,
    // not to reading.
    ASSERT_EQ(list.m_items.size(), 3u);
    EXPECT_EQ(list.m_items[2]->m_pCompareVariable, a);
    EXPECT_EQ(list.m_items[2]->m_nOperator, CONDOP_LESSTHAN);
    a->m_strValue = u"1";
    EXPECT_EQ(list.Evaluate(Plate(4)), c.resultWhenFirstHolds) << c.flags;
    a->m_strValue = u"9";
    EXPECT_EQ(list.Evaluate(Plate(4)), c.resultWhenFirstFails) << c.flags;
  }

  // Short records stop where they end.
  CBinaryFile shortList(Bytes().U32(8).U32(CONDLIST_ENABLED).Data());
  CConditionList empty;
  // The length of 8 covers itself and the flags. With no room for a count, the list stays empty.
  EXPECT_EQ(empty.ReadBinary(&title_, shortList), 8u);
  EXPECT_TRUE(empty.m_items.empty());
  CBinaryFile shortItem(Bytes().I32(801).I32(1).Data());
  CConditionItem legacyObject;
  // The caller passes the size, here enough for the first two fields. The stored type 1 becomes an
  // object condition, and as nothing follows that names an object, it is not valid.
  EXPECT_EQ(legacyObject.ReadBinary(&title_, shortItem, 8), 8u);
  EXPECT_EQ(legacyObject.m_nType, CONDTYPE_OBJECT);
  EXPECT_FALSE(legacyObject.IsValid());
}

TEST_F(ConditionTest, CopyCompareAndDropReferences) {
  CVariable* a = AddVariable(801, u"A", u"1");
  CConditionList list = List(R"(<conditionlist all_of_the_conditions="true">
      <condition varcondition="801" varcomparison="801" comparecondition="equal"/>
      <condition objcomparison="3" comparecondition="iscompleted"/></conditionlist>)");
  // Resolves the object of the second item, so that DropReferences has a pointer to clear below.
  list.ResolveObjects(&title_);
  CConditionList copy;
  copy.CopyFrom(list);
  EXPECT_TRUE(copy == list);
  // The copy must own items of its own, or the change made to it next would alter the original as
  // well.
  EXPECT_NE(copy.m_items[0].get(), list.m_items[0].get());
  copy.m_items[1]->m_strLiteral = u"x";
  EXPECT_TRUE(copy != list);
  // Copying a list onto itself must not clear the items before they are read.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.m_items.size(), 2u);

  // Both objects are still alive here; the set just names them as removed. Every reference to them
  // becomes null, including both uses of the same variable in the first item.
  list.DropReferences(RemovedObjectSet{a, Plate(3)});
  EXPECT_EQ(list.m_items[0]->m_pVariable, nullptr);
  EXPECT_EQ(list.m_items[0]->m_pCompareVariable, nullptr);
  EXPECT_EQ(list.m_items[1]->m_pObject, nullptr);
}
