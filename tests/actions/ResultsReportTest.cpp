// The results reports of tests and surveys, compared with whole texts.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "actions/ResultsReport.h"
#include "actions/Test.h"
#include "actions/TestSection.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"
#include "support/RecordedFixture.h"

namespace {

// Fixture for the report builders: a title whose root holds one test with one page. The tests add
// questions through Add, then call Xml or Text, which build the report from the test's current
// state, so one test may change a setting and build again. Nothing here deletes the objects made
// with new; title_.Clear() in TearDown is the only step that takes the tree down.
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.LoadDefaultMessages();
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, u"t");
    test_ = new CTest(&title_, nullptr, u"Quiz");
    title_.m_pRoot->AppendChild(test_);
    page_ = new CPlate(&title_, nullptr, TAG_PAGE, u"p");
    test_->AppendChild(page_);
    test_->m_bPromptForName = 0;
  }
  void TearDown() override { title_.Clear(); }

  // Makes a question together with the variable that holds its answer and enters it in two places:
  // as a child of the page and in the test's own list. A choice gets only its display text here;
  // tests of matching or number entry set m_strChoiceText, m_strChoiceTextRight and the
  // relationship afterwards. An empty answer stands for a question left unanswered.
  CObjQuestion* Add(int32_t type, const char16_t* text, const char16_t* answer,
                    std::initializer_list<std::pair<const char16_t*, bool>> choices = {}, int32_t weight = 1) {
    // The name counts the variables before this one is pushed, so the first is Q0. The cast is
    // needed because %d reads an int, not a size_t.
    auto* var = new CVariable(&title_, WString::Format(u"Q%d", int(title_.m_variables.size())), WString(), 0, 0);
    var->m_strValue = answer;
    title_.m_variables.push_back(var);
    auto* q = new CObjQuestion(&title_, nullptr, u"q", type);
    // Taken before the push into m_questions, so the first question gets 100 and the second 101.
    // The expected markup spells these ids out, so a new order of the steps here would break it.
    q->m_nId = 100 + int32_t(test_->m_questions.size());
    page_->AppendChild(q);
    q->m_strQuestionText = text;
    q->m_nWeight = weight;
    q->m_pAnswerVar = var;
    for (const auto& [t, correct] : choices) {
      auto c = std::make_unique<CQuestionChoice>();
      c->m_strDisplayText = t;
      // The flag is added with |=, so whatever flags the choice was constructed with stay set.
      if (correct) c->m_nChoiceFlags |= CHOICEFLAG_CORRECT;
      q->m_choices.push_back(std::move(c));
    }
    test_->m_questions.push_back(q);
    return q;
  }
  // The choice True is the one marked correct, so the answer "True" is right and "False" is wrong.
  // The weight stays at the default of 1.
  CObjQuestion* TrueFalse(const char16_t* answer) {
    return Add(QTYPE_TRUEFALSE, u"Sky is blue?", answer, {{u"True", true}, {u"False", false}});
  }
  // An elapsed time of -1 means that none is given, and a null pointer that there are no
  // variables. The check is an EXPECT because an ASSERT returns without a value and can't be used
  // in a function that returns a string; a failed build still hands back whatever was written.
  std::string Xml(int32_t elapsed = -1, const WString* variables = nullptr) {
    WString out;
    EXPECT_EQ(test_->BuildResultsXml(out, elapsed, variables), 1);
    return out.ToUtf8();
  }
  // With flags 0 the report is the full one; with 1 it leaves out the times and the variables, as
  // TimesEscapesAndVariables shows.
  std::string Text(uint32_t flags = 0, int32_t elapsed = -1, const WString* variables = nullptr) {
    WString out;
    EXPECT_EQ(test_->BuildResultsText(out, elapsed, variables, flags), 1);
    return out.ToUtf8();
  }

  CAppCommon app_;
  CTitleData title_;
  CTest* test_ = nullptr;
  CPlate* page_ = nullptr;
};

// The survey flag swaps the outer element and the name element and leaves out weights, correct
// answers and scores. The second question has an empty answer and must still be listed, as "(not
// answered)".
TEST_F(Reports, SurveyMarkup) {
  test_->m_nTestFlags |= TESTFLAG_SURVEY;
  test_->m_strName = u"Feedback";
  Add(QTYPE_MULTCHOICE, u"Pace?", u"Good", {{u"Good", false}, {u"Slow", false}});
  Add(QTYPE_MULTCHOICE, u"Again?", u"", {{u"Yes", false}, {u"No", false}});
  EXPECT_EQ(Xml(),
            "<vendulesurvey>\r\n"
            "\t<surveyname>Feedback</surveyname>\r\n"
            "\t<question>\r\n\t\t<questionnumber>1</questionnumber>\r\n\t\t<questiontext>Pace?</questiontext>\r\n"
            "\t\t<id>100</id>\r\n\t\t<questiontype>2</questiontype>\r\n\t\t<answer>Good</answer>\r\n\t</question>\r\n"
            "\t<question>\r\n\t\t<questionnumber>2</questionnumber>\r\n\t\t<questiontext>Again?</questiontext>\r\n"
            "\t\t<id>101</id>\r\n\t\t<questiontype>2</questiontype>\r\n\t\t<answer>(not answered)</answer>\r\n"
            "\t</question>\r\n"
            "</vendulesurvey>\r\n");
}

// Builds both reports from the same three answers: right, wrong, right. Every question has the
// same text and weight, so only the number, the id and the answer differ between the blocks.
TEST_F(Reports, GradedTrueFalseMarkupAndText) {
  test_->m_bAutoGrade = 1;
  test_->m_nPassingGrade = 75;
  TrueFalse(u"True");
  TrueFalse(u"False");
  TrueFalse(u"True");
  const std::string q = "\t\t<questiontext>Sky is blue?</questiontext>\r\n";
  // Builds the expected markup of question n. Add numbers ids from 100 while questions count from
  // 1, hence 99 + n: question 3 has id 102.
  auto block = [&](int n, const char* answer) {
    return "\t<question>\r\n\t\t<questionnumber>" + std::to_string(n) + "</questionnumber>\r\n" + q + "\t\t<id>" +
           std::to_string(99 + n) + "</id>\r\n\t\t<questionweight>1</questionweight>\r\n" +
           "\t\t<questiontype>1</questiontype>\r\n\t\t<correctanswer>True</correctanswer>\r\n\t\t<answer>" + answer +
           "</answer>\r\n\t</question>\r\n";
  };
  // Two of three questions of weight 1 are right: 66.67 percent, rounded to 67. That is below the
  // passing grade of 75, so the failed element is expected, while the count line keeps the plain
  // 2/3.
  EXPECT_EQ(Xml(), "<venduletest>\r\n\t<testname>Quiz</testname>\r\n" + block(1, "True") + block(2, "False") +
                       block(3, "True") +
                       "\t<passinggrade>75</passinggrade>\r\n\t<score>67</score>\r\n\t<failed />\r\n"
                       "\t<truefalsescore>2/3</truefalsescore>\r\n\t<multiplechoicescore>0/0</multiplechoicescore>\r\n"
                       "</venduletest>\r\n");
  // The name is set only after the markup has been compared, so this test fixes how a student name
  // looks in the text report and says nothing about the markup.
  app_.m_strStudentName = u"Ann";
  // A right answer is marked on its own line and needs no more; a wrong one is followed by the
  // correct answer. The exact number of line breaks at the end is part of the comparison.
  EXPECT_EQ(Text(),
            "Quiz\r\n\r\nStudent: Ann\r\n\r\nSCORE: 67%\r\nFAILED\r\n\r\n"
            "Question 1\r\nSky is blue?\r\nYour answer (correct): True\r\n\r\n"
            "Question 2\r\nSky is blue?\r\nYour answer: False\r\nCorrect answer: True\r\n\r\n"
            "Question 3\r\nSky is blue?\r\nYour answer (correct): True\r\n\r\n\r\n\r\n");
}

// Covers the two ends of the weighting: a test whose weights add up to nothing, and one with a
// weighted essay.
TEST_F(Reports, ScoreLinesByWeights) {
  test_->m_bAutoGrade = 1;
  test_->m_nPassingGrade = 50;
  test_->m_bShowScoreOnly = 1;
  // With a weight of 0 there is nothing to divide by; the expected score is then 100, which passes
  // the grade of 50. As only the score is shown, neither the question nor the count lines appear.
  Add(QTYPE_TRUEFALSE, u"q", u"True", {{u"True", true}}, 0);
  EXPECT_EQ(Xml(),
            "<venduletest>\r\n\t<testname>Quiz</testname>\r\n\t<passinggrade>50</passinggrade>\r\n"
            "\t<score>100</score>\r\n\t<passed />\r\n</venduletest>\r\n");

  test_->m_bShowScoreOnly = 0;
  // The first question is still in the test, so the essay is the second one. With its weight of 5
  // the score and the passing grade both disappear from the markup. The count for true or false
  // reads 0/0 although that question was answered rightly, because its weight is 0.
  Add(QTYPE_ESSAY, u"Why?", u"Because", {}, 5);
  std::string xml = Xml();
  EXPECT_EQ(xml.find("<score>"), std::string::npos);
  EXPECT_EQ(xml.find("<passinggrade>"), std::string::npos);
  EXPECT_NE(xml.find("\t\t<questiontype>4</questiontype>\r\n\t\t<answer>Because</answer>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("\t<truefalsescore>0/0</truefalsescore>\r\n\t<multiplechoicescore>0/0</multiplechoicescore>"),
            std::string::npos);
}

// Checks how times are limited and formatted, how question and answer text is escaped, and where
// the variables go in each kind of report.
TEST_F(Reports, TimesEscapesAndVariables) {
  auto* timer = new CObjTestTimer(&title_, nullptr, u"timer");
  // The limit is in seconds: 600 is printed as 00:10:00.
  timer->m_nTimerTime = 600;
  test_->AppendChild(timer);
  test_->m_pTestTimer = timer;
  test_->m_nTestFlags |= TESTFLAG_INCLUDEVARIABLES;
  Add(QTYPE_SHORTANSWER, u"a < b & c?", u"x<y", {});
  // The variables arrive as finished markup. They are expected unescaped, inside an element of
  // their own that follows the closing tag of the test.
  const WString vars = u"\t<variable>\r\n\t\t<variablename>V</variablename>\r\n\t</variable>\r\n";
  // Both values must print the full 00:10:00: 754 seconds is cut down to the limit of 600, and
  // with -1, no time given, the limit itself is shown.
  for (int elapsed : {754, -1}) {
    std::string xml = Xml(elapsed, &vars);
    EXPECT_NE(xml.find("<allowedtime>00:10:00</allowedtime>\r\n\t<elapsedtesttime>00:10:00</elapsedtesttime>"),
              std::string::npos);
    EXPECT_NE(xml.find("<questiontext>a &lt; b &amp; c?</questiontext>"), std::string::npos);
    EXPECT_NE(xml.find("<answer>x&lt;y</answer>"), std::string::npos);
    EXPECT_NE(xml.find("</venduletest>\r\n<vendulevariables>\r\n\t<variable>"), std::string::npos);
  }
  // A time below the limit stands as it is: 125 seconds are 2 minutes and 5 seconds.
  EXPECT_NE(Xml(125).find("<elapsedtesttime>00:02:05</elapsedtesttime>"), std::string::npos);
  const WString textVars = u"V=1\r\n";
  std::string full = Text(0, 61, &textVars);
  EXPECT_NE(full.find("AllowedTime=00:10:00\r\nElapsedTestTime=00:01:01\r\nV=1\r\n\r\n\r\n"), std::string::npos);
  // The arguments are the same as for the full text except for the flag, so the missing lines can
  // only come from the flag.
  std::string shown = Text(1, 61, &textVars);
  EXPECT_EQ(shown.find("AllowedTime"), std::string::npos);
  EXPECT_EQ(shown.find("V=1"), std::string::npos);
  // The timer is also a child of the test, so the extra pointer is dropped before TearDown clears
  // the title.
  test_->m_pTestTimer = nullptr;
}

// A question graded choice by choice is reported as one question per choice. The four choices take
// the numbers 1 to 4, and the true or false question after them moves from 2 to 5.
TEST_F(Reports, ChoicesGradedOneByOne) {
  test_->m_bAutoGrade = 1;
  CObjQuestion* q =
      Add(QTYPE_MULTRESPONSE, u"Pick", u"A,C", {{u"A", true}, {u"B", true}, {u"C", false}, {u"D", false}});
  q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
  TrueFalse(u"True");
  std::string xml = Xml();
  for (int n = 1; n <= 5; ++n)
    EXPECT_NE(xml.find("<questionnumber>" + std::to_string(n) + "</questionnumber>"), std::string::npos) << n;
  EXPECT_NE(xml.find("<questionnumber>5</questionnumber>\r\n\t\t<questiontext>Sky is blue?"), std::string::npos);
  size_t opens = 0, closes = 0;
  // The closing bracket in the search text keeps questionnumber and questiontext from being
  // counted. Stepping p on by one after each hit stops the search from finding the same place
  // again.
  for (size_t p = 0; (p = xml.find("\t<question>", p)) != std::string::npos; ++p) ++opens;
  for (size_t p = 0; (p = xml.find("\t</question>", p)) != std::string::npos; ++p) ++closes;
  EXPECT_EQ(opens, 5u);
  EXPECT_EQ(closes, 5u);
  EXPECT_NE(xml.find("<answer>A</answer>"), std::string::npos);
  // A choice that was left out still names itself after the "(not answered)" mark, so a reader can
  // tell which part of the question it is. The correct answer remains that of the whole question,
  // A,B.
  EXPECT_NE(xml.find("<answer>(not answered), B</answer>"), std::string::npos);
  EXPECT_NE(xml.find("<correctanswer>A,B</correctanswer>"), std::string::npos);

  std::string text = Text();
  EXPECT_NE(text.find("Question 1\r\nPick\r\nYour answer (correct, selected): A\r\n\r\n"
                      "Question 2\r\nPick\r\nYour answer (incorrect, not selected): B\r\n"),
            std::string::npos)
      << text;
}

// Shows how a correct answer is worded when it is a list of accepted texts or a set of number
// conditions.
TEST_F(Reports, FillInAndNumberEntryText) {
  test_->m_bAutoGrade = 1;
  CObjQuestion* fill = Add(QTYPE_FILLBLANK, u"Capital?", u"Rome", {});
  fill->m_answers = {u"Paris", u"paris"};
  // With this flag the accepted texts are joined with "or" in the text report. The markup checked
  // at the end of the test names only the first of them, Paris.
  fill->m_nQuestionFlags |= QFLAG_ANYANSWER;
  CObjQuestion* number = Add(QTYPE_NUMBERENTRY, u"How many?", u"", {{u"3", false}, {u"10", false}});
  // A range needs both sides: 3 on the left and 5 on the right become ">= 3 and <= 5". Without the
  // any-answer flag the next condition is joined with "and", giving "and != 10".
  number->m_choices[0]->m_nRelationship = RELATION_BETWEENINCLUDING;
  number->m_choices[0]->m_strChoiceTextRight = u"5";
  number->m_choices[0]->m_strChoiceText = u"3";
  number->m_choices[1]->m_nRelationship = RELATION_NOTEQUALTO;
  number->m_choices[1]->m_strChoiceText = u"10";
  std::string text = Text();
  EXPECT_NE(text.find("Your answer: Rome\r\nCorrect answer: Paris or paris\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Your answer: (not answered)\r\nCorrect answer: >= 3 and <= 5 and != 10\r\n"), std::string::npos)
      << text;
  std::string xml = Xml();
  EXPECT_NE(xml.find("<questiontype>5</questiontype>\r\n\t\t<correctanswer>Paris</correctanswer>\r\n"
                     "\t\t<answer>Rome</answer>"),
            std::string::npos);
}

// The correct answer pairs each left text with the right text of the same choice; the answer pairs
// it with the right text of the partner it was matched to.
TEST_F(Reports, MatchingPlacements) {
  test_->m_bAutoGrade = 1;
  CObjQuestion* q = Add(QTYPE_MATCHING, u"Match", u"", {{u"", false}, {u"", false}});
  q->m_choices[0]->m_strChoiceText = u"Cat";
  q->m_choices[0]->m_strChoiceTextRight = u"Meow";
  q->m_choices[1]->m_strChoiceText = u"Dog";
  q->m_choices[1]->m_strChoiceTextRight = u"Woof";
  // Cat is matched to the second choice and so reads Cat-Woof. Dog has no partner and is reported
  // as not answered, in its own place in the list. The pointer only refers to the choice, which
  // m_choices owns.
  q->m_choices[0]->m_pMatchedPartner = q->m_choices[1].get();
  std::string xml = Xml();
  EXPECT_NE(xml.find("<questiontype>6</questiontype>\r\n\t\t<correctanswer>Cat-Meow,Dog-Woof</correctanswer>\r\n"
                     "\t\t<answer>Cat-Woof,(not answered)</answer>"),
            std::string::npos)
      << xml;
  std::string text = Text();
  EXPECT_NE(text.find("Your answer: Cat-Woof,(not answered)\r\nCorrect answer: Cat-Meow,Dog-Woof\r\n"),
            std::string::npos)
      << text;
}

// The text report of question kinds and gradings the tests above leave out,
// each compared with its whole text in fixtures/actions/results_text/<name>.txt
// (VENDULE_WRITE_FIXTURE=1 writes them anew).
class ResultsTextCases;
// One row of the table below. The name serves both as the fixture's file name and as the test's
// name, so it must be unique and made of letters, digits or underscores. A plain function pointer
// is enough because the lambdas capture nothing.
struct TextCase {
  const char* name;
  void (*setUp)(ResultsTextCases&);
  uint32_t flags;
};

// The using lines make the protected helpers public. The lambdas in the table stand outside the
// class and could not reach them otherwise.
class ResultsTextCases : public Reports, public testing::WithParamInterface<TextCase> {
 public:
  using Reports::Add;
  using Reports::app_;
  using Reports::test_;
  using Reports::Text;
  using Reports::TrueFalse;
};

// Fills the left and right texts by position. A list may be shorter than the choices, whose
// remaining texts then stay as they were, but it must not be longer, since the index is not
// checked.
void Choices(CObjQuestion* q, std::initializer_list<const char16_t*> left,
             std::initializer_list<const char16_t*> right) {
  size_t i = 0;
  for (const char16_t* t : left) q->m_choices[i++]->m_strChoiceText = t;
  i = 0;
  for (const char16_t* t : right) q->m_choices[i++]->m_strChoiceTextRight = t;
}

// Each row runs on a fixture of its own, after SetUp and before the timer is put in place. A
// change to a row's questions or settings needs its recorded text written anew.
const TextCase kTextCases[] = {
    {"OrdinalOneByOne",
     [](ResultsTextCases& r) {
       r.test_->m_bAutoGrade = 1;
       // The answer names two of three items, and in the wrong order, so the report has to deal
       // with misplaced items as well as with C, which is missing.
       CObjQuestion* q = r.Add(QTYPE_ORDINAL, u"Order", u"B,A", {{u"A", true}, {u"B", true}, {u"C", true}});
       q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
     },
     0},
    {"ChoicesOneByOneUngraded",
     [](ResultsTextCases& r) {
       // Automatic grading is not switched on here, so the flag for single choices is tried
       // without any grading.
       CObjQuestion* q = r.Add(QTYPE_MULTRESPONSE, u"Pick", u"B", {{u"A", true}, {u"B", false}});
       q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
     },
     0},
    {"ChoicesWholeRightAndWrong",
     [](ResultsTextCases& r) {
       r.test_->m_bAutoGrade = 1;
       r.Add(QTYPE_MULTCHOICE, u"Right", u"A", {{u"A", true}, {u"B", false}});
       r.Add(QTYPE_MULTCHOICE, u"Wrong", u"B", {{u"A", true}, {u"B", false}});
       r.Add(QTYPE_LIKERT, u"Scale", u"", {{u"Low", false}, {u"High", false}});
     },
     0},
    {"TrueFalseWrongWithStudentAndEssay",
     [](ResultsTextCases& r) {
       r.test_->m_bAutoGrade = 1;
       r.test_->m_nPassingGrade = 50;
       r.app_.m_strStudentName = u"Ann";
       r.TrueFalse(u"False");
       r.Add(QTYPE_ESSAY, u"Explain", u"one\r\ntwo", {});
       r.Add(QTYPE_SHORTANSWER, u"Name", u"", {});
     },
     0},
    {"NumberEntryEveryRelation",
     [](ResultsTextCases& r) {
       r.test_->m_bAutoGrade = 1;
       // The same nine conditions are set up twice: once where all must hold, answered with 4, and
       // once where any will do, left unanswered.
       for (bool any : {false, true}) {
         CObjQuestion* q = r.Add(QTYPE_NUMBERENTRY, any ? u"Any" : u"All", any ? u"" : u"4",
                                 {{u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false},
                                  {u"", false}});
         if (any) q->m_nQuestionFlags |= QFLAG_ANYANSWER;
         // Only the second and third choices are ranges, 2 to 20 and 3 to 30, so the right texts
         // stop after three. The empty first entry keeps them in step with the relations below.
         Choices(q, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}, {u"", u"20", u"30"});
         // The order matches the choices above, one relation for each of the nine. The loop below
         // runs over the choices, so a tenth choice would read past the end of this array.
         const int32_t relations[] = {RELATION_EQUALTO,       RELATION_BETWEENINCLUDING, RELATION_BETWEENEXCLUDING,
                                      RELATION_GREATERTHAN,   RELATION_GREATERTHANEQUAL, RELATION_LESSTHAN,
                                      RELATION_LESSTHANEQUAL, RELATION_NOTEQUALTO,       RELATION_INVALID};
         for (size_t i = 0; i < q->m_choices.size(); ++i) q->m_choices[i]->m_nRelationship = relations[i];
       }
     },
     0},
    {"MatchingUngraded",
     [](ResultsTextCases& r) {
       for (bool individually : {false, true}) {
         CObjQuestion* q = r.Add(QTYPE_MATCHING, u"Match", u"", {{u"", false}, {u"", false}});
         if (individually) q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
         Choices(q, {u"Cat", u"Dog"}, {u"Meow", u"Woof"});
         // Dog is matched to Cat's right text while Cat itself has no partner, the reverse of the
         // placement in MatchingPlacements.
         q->m_choices[1]->m_pMatchedPartner = q->m_choices[0].get();
       }
     },
     0},
    {"MatchingGradedOneByOne",
     [](ResultsTextCases& r) {
       r.test_->m_bAutoGrade = 1;
       CObjQuestion* q = r.Add(QTYPE_MATCHING, u"Match", u"", {{u"", false}, {u"", false}});
       q->m_nQuestionFlags |= QFLAG_GRADEINDIVIDUALLY;
       Choices(q, {u"Cat", u"Dog"}, {u"Meow", u"Woof"});
       q->m_choices[0]->m_pMatchedPartner = q->m_choices[0].get();
       // Both choices name the first as their partner: Cat with Meow is right, Dog with Meow is
       // wrong.
       q->m_choices[1]->m_pMatchedPartner = q->m_choices[0].get();
       r.Add(QTYPE_DRAGDROP, u"Drag", u"", {{u"Item", false}});
     },
     0},
    {"DisplayLeavesOutTimesAndVariables",
     [](ResultsTextCases& r) {
       // Asks for the variables in the test's flags while the row's own flag of 1 asks for the
       // display form, so the two settings meet in one report.
       r.test_->m_nTestFlags |= TESTFLAG_INCLUDEVARIABLES;
       r.TrueFalse(u"True");
     },
     1},
};

// Runs one row: lets it set up its questions, adds the same timer and variables for every row, and
// compares the text with the recorded one.
TEST_P(ResultsTextCases, MatchTheirText) {
  const TextCase& c = GetParam();
  c.setUp(*this);
  // The timer lives on the stack and is therefore not appended to the tree that the title clears.
  // Its 90 seconds lie above the 30 passed as elapsed, so no limit applies.
  CObjTestTimer timer(&title_, nullptr, u"timer");
  timer.m_nTimerTime = 90;
  test_->m_pTestTimer = &timer;
  const WString variables = u"v=1\r\n";
  const std::string text = Text(c.flags, 30, &variables);
  // Cleared here, before the checks below can leave the test early, because the timer is gone by
  // the time TearDown runs.
  test_->m_pTestTimer = nullptr;
  const std::string path = std::string(VENDULE_FIXTURES) + "/actions/results_text/" + c.name + ".txt";
  const testsupport::Recorded expected = testsupport::ReadRecorded(path, text);
  // A text that has just been written would only be compared with itself, so the test is reported
  // as skipped and not as passed.
  if (expected.written) GTEST_SKIP() << "wrote " << path;
  ASSERT_TRUE(expected.found) << path;
  EXPECT_EQ(text, expected.text) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultsTextCases, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
