// Grading the answers that question objects keep in their variables, and
// the answer texts that the learner's actions make and that are read back.
#include "QuestionFixture.h"
#include "actions/Test.h"
#include "model/Res.h"
#include "platform/text/ManualClock.h"
#include "platform/text/Random15.h"

namespace {

// One answer text with the grade it must get. An index of -1 grades the whole question, while 0
// and up picks one choice by position. Indexes past the last choice are legal input and must grade
// as false.
struct GradeCase {
  const char16_t* answer;
  int32_t index;
  bool correct;
};

// One question to build and the answers to try on it. The label serves just the failure messages,
// so several rows can share a question type and differ in attributes or children.
struct TypeTable {
  const char* label;
  std::string attributes;  // of "objquestion"
  std::string body;        // its children
  std::vector<GradeCase> cases;
};

// A and C are correct and B is not, each with its own button. Button 64 also exists in the title
// but belongs to no choice here, so tests use it as the object that matches nothing.
const std::string kABC = R"(<objchoice correctanswer="true" idbutton="61"><choicetext>A</choicetext></objchoice>
    <objchoice idbutton="62"><choicetext>B</choicetext></objchoice>
    <objchoice correctanswer="true" idbutton="63"><choicetext>C</choicetext></objchoice>)";
// Four choices: indexes 0 to 2 are real pairs whose two sides carry the same number, and index 3
// is a left item without a partner. A right answer links each number to itself and may leave out
// or misplace item 4.
const std::string kPairs =
    R"(<objmatchingpair><choicetext>1</choicetext><choicetextright>1</choicetextright></objmatchingpair>
    <objmatchingpair><choicetext>2</choicetext><choicetextright>2</choicetextright></objmatchingpair>
    <objmatchingpair><choicetext>3</choicetext><choicetextright>3</choicetextright></objmatchingpair>
    <objmatchingpair choicetype="leftdistractor"><choicetext>4</choicetext></objmatchingpair>)";
// The numbers in possiblecorrect are zero-based positions in the zone list, so 0 is A and 1 is B.
// Item 1 belongs in A, item 2 in either zone, and item 3 nowhere. Item 2 lists B first, and the
// expected text "2-B|A" further down depends on that order.
const std::string kZones =
    R"(<dropzones><dropzone><name>A</name></dropzone><dropzone><name>B</name></dropzone></dropzones>
    <objchoice><dragitemname>1</dragitemname><possiblecorrect>0</possiblecorrect></objchoice>
    <objchoice><dragitemname>2</dragitemname><possiblecorrect>1</possiblecorrect><possiblecorrect>0</possiblecorrect></objchoice>
    <objchoice><dragitemname>3</dragitemname></objchoice>)";

}  // namespace

// Builds a question inside a small title and grades answer texts against it. Question() has to run
// before Grade() or Object(), because it sets answer_ and the title they work on. After a second
// Question() call, go on with the newest question, since answer_ then belongs to the new title.
class QuestionGradingTest : public QuestionTest {
 protected:
  // A fresh title with the answer variable 900, the variable Limit (8), the
  // image objects 70 "spotA" (with a resource) and 71 "spotB" (without),
  // buttons 61 to 64, and the question 40.
  CObjQuestion* Question(const std::string& attributes, const std::string& body) {
    // Starting over lets one test build many questions that reuse the ids 40, 61 to 64, 70, 71 and
    // 900 without meeting leftovers of the question before.
    MakeTitle();
    auto* res = new CRes();
    res->m_nId = 300;
    // The resource is in the title before the XML is read, so that resource="300" on image 70 has
    // something to refer to.
    title_.m_resources.push_back(res);
    // The variable has to exist before the question loads: idvar="900" is looked up by id, and an
    // id without a variable leaves the question with no place for its answer.
    answer_ = AddVariable(900, u"Answer");
    AddVariable(901, u"Limit", u"8");
    // The caller's attributes land inside the opening tag after idvar, so they must be plain
    // attribute text without a closing bracket. The body goes in unchanged as the children of the
    // question.
    return LoadQuestion(R"(<image id="70" resource="300"><name>spotA</name></image>
        <image id="71"><name>spotB</name></image>
        <button id="61"/><button id="62"/><button id="63"/><button id="64"/>
        <objquestion id="40" idvar="900" )" +
                        attributes + ">" + body + "</objquestion>");
  }

  // Sets the answer (matching and drag-and-drop answers are read back into
  // links and placements) and grades it.
  bool Grade(CObjQuestion* q, const char16_t* answer, int32_t index) {
    // Grade() runs many times on one question, so links from the previous answer must go first.
    // Otherwise, after "1-1,2-2,3-3", the shorter "1-1,2-2" would still find pair 3 linked and
    // could pass.
    q->ResetAnswer();
    answer_->SetValue(answer);
    q->ApplyAnswerText();
    return q->IsAnswerCorrect(index);
  }

  // Looks the id up in the current title, so the result is good for the question built last.
  CBaseObject* Object(int32_t id) { return title_.m_pRoot->FindById(id); }

  // Variable 900 of the current title, null until Question() has run. Tests set it to play the
  // learner's answer and read it to see what an action composed.
  CVariable* answer_ = nullptr;
};

// One table per question type: correct, wrong, partly right and empty
// answers, for the whole question (-1) and for single choices.
TEST_F(QuestionGradingTest, EveryTypeGradesItsAnswer) {
  // A single choice is right when its own state is right, chosen or not. In the multchoice row A
  // is correct and the answer is "B": index 0 fails because A is missing, index 1 fails because B
  // is picked, and index 2 passes because C is rightly left out. In the multresponse row the whole
  // answer must list the correct texts in choice order without spaces, so "A,C" passes while "C,A"
  // and "A, C" fail.
  const TypeTable tables[] = {
      {"invalid", R"(questiontype="invalid")", kABC, {{u"A", -1, false}, {u"", -1, false}}},
      {"truefalse",
       R"(questiontype="truefalse")",
       R"(<objchoice correctanswer="true"><choicetext>True</choicetext></objchoice>
          <objchoice><choicetext>False</choicetext></objchoice>)",
       {{u"true", -1, true}, {u"True", 1, true}, {u"False", -1, false}, {u"Tru", -1, false}, {u"", -1, false}}},
      {"multchoice",
       R"(questiontype="multchoice" gradeindividually="true")",
       R"(<objchoice correctanswer="true"><choicetext>A</choicetext></objchoice>
          <objchoice><choicetext>B</choicetext></objchoice><objchoice><choicetext>C</choicetext></objchoice>)",
       {{u"A", -1, true},
        {u"a", -1, false},
        {u"B", -1, false},
        {u"", -1, false},
        {u"B", 0, false},
        {u"B", 1, false},
        {u"B", 2, true},
        {u"A", 5, false}}},
      {"shortanswer", R"(questiontype="shortanswer")", "<answer>x</answer>", {{u"x", -1, false}, {u"", -1, false}}},
      {"essay", R"(questiontype="essay")", "", {{u"Anything at all", -1, false}}},
      {"fillblank",
       R"(questiontype="fillblank")",
       "<answer>Paris</answer>",
       {{u"I think paris", -1, true}, {u"PARIS", -1, true}, {u"Lyon", -1, false}, {u"", -1, false}}},
      {"fillblank all of two",
       R"(questiontype="fillblank")",
       "<answer>red</answer><answer>blue</answer>",
       {{u"blue and red", -1, true}, {u"only red", -1, false}, {u"", -1, false}}},
      {"fillblank anyanswer",
       R"(questiontype="fillblank" anyanswer="true")",
       "<answer>Paris</answer><answer>Rome</answer>",
       {{u"paris", -1, true}, {u"ROME", -1, true}, {u"I think paris", -1, false}, {u"Lyon\r\nParis", -1, false}}},
      {"fillblank anyanswer multiline",
       R"(questiontype="fillblank" anyanswer="true" multiline="true")",
       "<answer>Paris</answer>",
       {{u"Lyon\r\nParis", -1, true}, {u"Lyon\n\nparis\n", -1, true}, {u"Lyon\r\nRome", -1, false}}},
      {"fillblank casesensitive",
       R"(questiontype="fillblank" casesensitive="true")",
       "<answer>Paris</answer>",
       {{u"I think Paris", -1, true}, {u"I think paris", -1, false}}},
      {"fillblank anyanswer casesensitive",
       R"(questiontype="fillblank" anyanswer="true" casesensitive="true")",
       "<answer>Paris</answer>",
       {{u"Paris", -1, true}, {u"paris", -1, false}}},
      {"fillblank without expected answers", R"(questiontype="fillblank")", "", {{u"x", -1, false}}},
      {"matching",
       R"(questiontype="matching" gradeindividually="true")",
       kPairs,
       {{u"1-1,2-2,3-3", -1, true},
        {u"1-1,2-2,3-3,4-2", -1, true},
        {u"1-2,2-1,3-3", -1, false},
        {u"1-1,2-2", -1, false},
        {u"1-1,2-2", 0, true},
        {u"1-1,2-2", 2, false},
        {u"1-1,2-2", 9, false},
        {u"", -1, false}}},
      {"dragdrop",
       R"(questiontype="dragdrop" gradeindividually="true")",
       kZones,
       {{u"1-A,2-B,3-", -1, true},
        {u"1-A,2-A,3-", -1, true},
        {u"1-B,2-A,3-", -1, false},
        {u"1-A,2-B,3-A", -1, false},
        {u"1-A,2-,3-", -1, false},
        {u"1-A,2-,3-", 0, true},
        {u"1-A,2-,3-", 1, false},
        {u"1-A,2-,3-", 2, true},
        {u"", -1, false}}},
      {"instructions", R"(questiontype="instructions")", "", {{u"x", -1, true}, {u"", -1, false}}},
      // Hot spots without a value are numbered by position when resolved.
      {"hotspot",
       R"(questiontype="hotspot")",
       R"(<objchoice idimage="70"/><objchoice idimage="71" correctanswer="true"/>)",
       {{u"1", -1, true}, {u"0", -1, false}, {u"0,1", -1, false}, {u"", -1, false}}},
      // A choice without a text stands for its image's name.
      {"multchoice of images",
       R"(questiontype="multchoice")",
       R"(<objchoice idimage="70" correctanswer="true"/><objchoice idimage="71"/>)",
       {{u"spotA", -1, true}, {u"spotB", -1, false}, {u"", -1, false}}},
      {"likert", R"(questiontype="likert")", kABC, {{u"A", -1, false}}},
      {"ordinal",
       R"(questiontype="ordinal" gradeindividually="true")",
       R"(<objchoice><choicetext>First</choicetext></objchoice><objchoice><choicetext>Second</choicetext></objchoice>
          <objchoice><choicetext>Third</choicetext></objchoice>)",
       {{u"First,Second,Third", -1, true},
        {u"Second,First,Third", -1, false},
        {u"Second,First,Third", 2, true},
        {u"Second,First,Third", 0, false},
        {u"first,,third", 0, true},
        {u"first,,third", 1, false},
        {u"first", 2, false},
        {u"", -1, false}}},
      {"likerttable", R"(questiontype="likerttable")", kABC, {{u"A", -1, false}}},
      {"numberentry between",
       R"(questiontype="numberentry")",
       R"(<objchoice relationshiptype="betweenincluding"><choicetext>1</choicetext><choicetextright>5</choicetextright></objchoice>)",
       {{u"1", -1, true},
        {u"5", -1, true},
        {u" 3.5kg", -1, true},
        {u"5.01", -1, false},
        {u"abc", -1, false},
        {u"", -1, false}}},
      {"numberentry equal",
       R"(questiontype="numberentry")",
       R"(<objchoice relationshiptype="equalto"><choicetext>5</choicetext></objchoice>)",
       {{u"5", -1, true}, {u"5.0", -1, false}}},
      {"numberentry all of two",
       R"(questiontype="numberentry")",
       R"(<objchoice relationshiptype="greaterthanequal"><choicetext>1</choicetext></objchoice>
          <objchoice relationshiptype="lessthanequal"><choicetext>10</choicetext></objchoice>
          <objchoice relationshiptype="invalid"><choicetext>999</choicetext></objchoice>)",
       {{u"3", -1, true}, {u"10", -1, true}, {u"11", -1, false}, {u"0", -1, false}}},
      {"numberentry anyanswer",
       R"(questiontype="numberentry" anyanswer="true")",
       R"(<objchoice relationshiptype="equalto"><choicetext>5</choicetext></objchoice>
          <objchoice relationshiptype="greaterthan"><choicetext>100</choicetext></objchoice>)",
       {{u"5", -1, true}, {u"101", -1, true}, {u"50", -1, false}}},
      {"numberentry variable limit",
       R"(questiontype="numberentry")",
       R"(<objchoice relationshiptype="betweenexcluding"><choicetext>1</choicetext><choicetextright>VAR(Limit)</choicetextright></objchoice>)",
       {{u"7", -1, true}, {u"8", -1, false}, {u"1", -1, false}}},
      {"numberentry others",
       R"(questiontype="numberentry" anyanswer="true")",
       R"(<objchoice relationshiptype="lessthan"><choicetext>0</choicetext></objchoice>
          <objchoice relationshiptype="notequalto"><choicetext>VAR( limit )</choicetext></objchoice>)",
       {{u"-1", -1, true}, {u"9", -1, true}, {u"8", -1, false}}},
      {"multresponse",
       R"(questiontype="multchoice" allowmultiple="true" gradeindividually="true")",
       kABC,
       {{u"A,C", -1, true},
        {u"C,A", -1, false},
        {u"A, C", -1, false},
        {u"A", -1, false},
        {u"A", 0, true},
        {u"A", 1, true},
        {u"A", 2, false},
        {u"A,B,C", 1, false},
        {u"", -1, false}}},
      {"ranksequence", R"(questiontype="ranksequence")", kABC, {{u"A,C", -1, false}}},
  };
  for (const TypeTable& table : tables) {
    // The question is built once per table and shared by its cases, which is why Grade() has to
    // clear the earlier answer itself.
    CObjQuestion* q = Question(table.attributes, table.body);
    // Stops the test here, because the loop below would otherwise call through a null question.
    ASSERT_NE(q, nullptr) << table.label;
    // A failing case does not end the loop, so one run shows the failures of the whole table. The
    // message carries answer and index, since the same text is graded at several positions.
    for (const GradeCase& c : table.cases)
      EXPECT_EQ(Grade(q, c.answer, c.index), c.correct)
          << table.label << ": \"" << WString(c.answer).ToUtf8() << "\" at " << c.index;
  }
}

// Checks what a question is worth. With a weight of 2, kABC graded choice by choice gives 3 times
// 2, or 6, while a question graded as a whole gives the plain weight. A survey question is worth 0
// in spite of its weight.
TEST_F(QuestionGradingTest, SurveyQuestionsAndPoints) {
  struct Case {
    const char* attributes;
    // Points at one of the shared bodies above, so it stays valid for the whole test.
    const std::string* body;
    bool survey;
    int32_t points;
  } cases[] = {
      {R"(questiontype="multchoice" gradeindividually="true")", &kABC, false, 6},
      {R"(questiontype="matching" gradeindividually="true")", &kPairs, false, 7},
      {R"(questiontype="matching")", &kPairs, false, 2},
      {R"(questiontype="fillblank" gradeindividually="true")", &kABC, false, 2},
      {R"(questiontype="multchoice")", &kABC, true, 0},
  };
  for (const Case& c : cases) {
    CObjQuestion* q = Question(std::string(c.attributes) + " ", *c.body + "<questionweight>2</questionweight>");
    // The survey mark is set by hand after loading, because the XML used here says nothing about
    // it. It has to be in place before the points are asked for.
    if (c.survey) q->m_nQuestionFlags |= QFLAG_SURVEY;
    EXPECT_EQ(q->GetMaxPoints(), c.points) << c.attributes;
    if (c.survey) {
      // A survey has no right answer, so even "A", a choice marked correct in kABC, grades as
      // false.
      EXPECT_FALSE(Grade(q, u"A", -1));
    }
  }
  CObjQuestion* q = Question(R"(questiontype="multchoice")", kABC);
  EXPECT_EQ(q->CountCorrectChoices(), 2);

  // A weight at the 32-bit limit times the choices stays at the limit.
  for (const char* weight : {"2147483647", "-2147483648"}) {
    // Three choices times 2147483647 is 6442450941, far beyond 32 bits. Plain 32-bit arithmetic
    // would overflow, so the result has to be limited instead of wrapping to some other number.
    CObjQuestion* big = Question(R"(questiontype="multchoice" gradeindividually="true")",
                                 kABC + "<questionweight>" + weight + "</questionweight>");
    // The sign of the weight text picks the limit: a negative weight ends at the lowest value, a
    // positive one at the highest.
    EXPECT_EQ(big->GetMaxPoints(), weight[0] == '-' ? INT32_MIN : INT32_MAX) << weight;
  }
}

// Follows a click from the button object to the answer text. With single selection the clicked
// choice replaces the old answer; with multiple selection the text is put together from the list
// of selected buttons.
TEST_F(QuestionGradingTest, AnswerFromClickedChoices) {
  CObjQuestion* q = Question(R"(questiontype="truefalse")",
                             R"(<objchoice idbutton="61"><choicetext>True</choicetext></objchoice>
                                <objchoice idbutton="62"><choicetext>False</choicetext></objchoice>)");
  q->AnswerWithChoice(Object(62), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"False");
  // A click must leave the variable marked as changed as well as holding the new text.
  EXPECT_TRUE(answer_->IsChanged());
  EXPECT_TRUE(q->IsChoiceInAnswer(Object(62)));
  EXPECT_FALSE(q->IsChoiceInAnswer(Object(61)));
  q->AnswerWithChoice(Object(61), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"True");

  // Covers choices whose value is not simply their own text. Two have just an image, and button 62
  // is shared by an image choice and by B.
  q = Question(R"(questiontype="multchoice")",
               R"(<objchoice idbutton="61"><choicetext>A</choicetext></objchoice>
                  <objchoice idbutton="62" idimage="70"/><objchoice idbutton="62"><choicetext>B</choicetext></objchoice>
                  <objchoice idbutton="63" idimage="70"/>)");
  q->AnswerWithChoice(Object(63), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"spotA");
  // Button 62 stands for two choices, first image 70 and then B. The answer must come from B, the
  // later one and the one with a text, and not from the image name "spotA".
  q->AnswerWithChoice(Object(62), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"B");
  // Button 64 belongs to no choice, so this click empties the answer instead of keeping "B".
  q->AnswerWithChoice(Object(64), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"");

  q = Question(R"(questiontype="multchoice" allowmultiple="true")", kABC);
  // The buttons are deliberately out of choice order, with one in the middle that belongs to no
  // choice. The answer follows this list and skips button 64 without leaving an empty item, giving
  // "C,A". Grading is strict about order, so whoever fills the list decides whether the text can
  // pass.
  const std::vector<CBaseObject*> selected{Object(63), Object(64), Object(61)};
  q->AnswerWithChoice(Object(61), &selected);
  EXPECT_EQ(answer_->m_strValue, u"C,A");
  // With multiple selection, a click that comes without a list has nothing to compose from and
  // leaves the earlier answer alone.
  q->AnswerWithChoice(Object(62), nullptr);
  EXPECT_EQ(answer_->m_strValue, u"C,A");

  // A choice is in the answer when a full item between commas equals its text. "AB,C" does not
  // contain A, nor does "BA", though both hold the letter.
  struct InAnswer {
    const char16_t* answer;
    int32_t button;
    bool in;
  } inCases[] = {
      {u"A,C", 61, true}, {u"A,C", 62, false}, {u"A,C", 63, true}, {u"AB,C", 61, false},
      {u"C", 63, true},   {u"B,A", 61, true},  {u"BA", 61, false}, {u"", 61, false},
  };
  for (const InAnswer& c : inCases) {
    answer_->SetValue(c.answer);
    EXPECT_EQ(q->IsChoiceInAnswer(Object(c.button)), c.in) << WString(c.answer).ToUtf8() << " " << c.button;
  }
}

// Checks the round trip between links in memory and the answer text. A link goes from the left
// side of one choice to the right side of another, and a choice linked to itself is a correct
// match.
TEST_F(QuestionGradingTest, MatchingAnswerComposedAndReadBack) {
  CObjQuestion* q = Question(R"(questiontype="matching")", kPairs);
  auto& c = q->m_choices;
  // Left item 1 goes to the right side of pair 2, which composes as "1-2". Just the forward
  // pointers are set here, as that is enough for composing.
  c[0]->m_pMatchedPartner = c[1].get();
  c[2]->m_pMatchedPartner = c[2].get();
  q->ComposeAnswer();
  // Choices without a link are left out of the text, so neither pair 2 nor distractor 4 appears.
  // Drag-and-drop answers differ here and list their unplaced items too.
  EXPECT_EQ(answer_->m_strValue, u"1-2,3-3");

  // Resetting clears the links but not the variable. The next call depends on that, as it rebuilds
  // the links from the text "1-2,3-3" that is still stored.
  q->ResetAnswer();
  EXPECT_EQ(c[0]->m_pMatchedPartner, nullptr);
  q->ApplyAnswerText();
  EXPECT_EQ(c[0]->m_pMatchedPartner, c[1].get());
  // Reading back sets both directions. The setup above never filled the backward pointer, so this
  // value can come from nowhere else.
  EXPECT_EQ(c[1]->m_pMatchedBy, c[0].get());
  EXPECT_EQ(c[2]->m_pMatchedPartner, c[2].get());
  EXPECT_EQ(c[1]->m_pMatchedPartner, nullptr);

  // Items that name no pair, or have no hyphen, are passed over.
  q->ResetAnswer();
  answer_->SetValue(u"0-1,1-9,x,2-1,,abc-def");
  q->ApplyAnswerText();
  // In "1-9" the left side exists but no right side 9 does, so pair 1 must stay unlinked. The
  // later "2-1" still counts, which shows that bad items do not end the reading.
  EXPECT_EQ(c[0]->m_pMatchedPartner, nullptr);
  EXPECT_EQ(c[1]->m_pMatchedPartner, c[0].get());
}

// Runs the same round trip for items dropped on zones. The zone remembers its occupant in addition
// to the item's own pointer, and both sides must be set and cleared together.
TEST_F(QuestionGradingTest, DragDropAnswerComposedAndReadBack) {
  CObjQuestion* q = Question(R"(questiontype="dragdrop")", kZones);
  auto& c = q->m_choices;
  CQuestionDropZone* a = q->FindDropZoneByName(u"A");
  CQuestionDropZone* b = q->FindDropZoneByName(u"B");
  ASSERT_TRUE(a && b);
  // Zone names are compared with case, so a lower-case "a" must not find zone A.
  EXPECT_EQ(q->FindDropZoneByName(u"a"), nullptr);
  c[0]->m_pDroppedZone = b;
  c[2]->m_pDroppedZone = a;
  q->ComposeAnswer();
  // Items that lie nowhere keep their entry with an empty zone name, as in "2-". The text
  // therefore names the three items whatever the learner has placed.
  EXPECT_EQ(answer_->m_strValue, u"1-B,2-,3-A");

  q->ResetAnswer();
  EXPECT_EQ(c[0]->m_pDroppedZone, nullptr);
  q->ApplyAnswerText();
  EXPECT_EQ(c[0]->m_pDroppedZone, b);
  EXPECT_EQ(b->m_pOccupant, c[0].get());
  EXPECT_EQ(c[1]->m_pDroppedZone, nullptr);
  EXPECT_EQ(c[2]->m_pDroppedZone, a);
  EXPECT_EQ(a->m_pOccupant, c[2].get());
  // The reset must also reach the zones. An occupant left behind would name an item that no longer
  // lies there.
  q->ResetAnswer();
  EXPECT_EQ(a->m_pOccupant, nullptr);
}

// Covers ordinal questions in two forms. First the choices are ranked through their own buttons,
// then the same question is switched to drop-down lists, which changes what an index means to
// GetChoiceRank.
TEST_F(QuestionGradingTest, RanksAndDropLists) {
  // The text "A" is the start of "AB" and the third choice has just an image name, so a careless
  // text search would find the wrong choice.
  CObjQuestion* q = Question(R"(questiontype="ordinal")",
                             R"(<objchoice idbutton="61"><choicetext>A</choicetext></objchoice>
                                <objchoice idbutton="62"><choicetext>AB</choicetext></objchoice>
                                <objchoice idbutton="63" idimage="70"/>)");
  // Ranks count from 1 while choice indexes count from 0. In "A,spotA,AB" the image choice at
  // index 2 has rank 2 and AB at index 1 has rank 3. A choice that is missing, or an index past
  // the end, gives -1.
  struct Rank {
    const char16_t* answer;
    int32_t index, rank;
  } ranks[] = {
      {u"AB,A", 0, 2},   {u"AB,A", 1, 1}, {u"A,spotA,AB", 2, 2}, {u"A,spotA,AB", 1, 3},
      {u"ABC,A", 0, -1}, {u"X", 0, -1},   {u"", 0, -1},          {u"AB,A", 7, -1},
  };
  for (const Rank& r : ranks)
    EXPECT_EQ(q->GetChoiceRank(r.answer, r.index), r.rank) << WString(r.answer).ToUtf8() << " " << r.index;

  answer_->SetValue(u"AB,A");
  EXPECT_EQ(q->GetChoiceRankByObject(Object(61)), 2);
  EXPECT_EQ(q->GetChoiceRankByObject(Object(64)), -1);
  // The old text makes sure that the calls below really write their result, also when that result
  // is empty.
  WString text = u"old";
  q->GetDropListText(Object(62), text);
  EXPECT_EQ(text, u"1");
  q->GetDropListText(Object(63), text);
  EXPECT_EQ(text, u"");

  // Entries that stand for buttons; a list without a selection gives an
  // empty item.
  q->AnswerFromDropLists({},
                         {{true, u"AB", nullptr, Object(62)}, QuestionListPick{}, {true, u"A", nullptr, Object(61)}});
  EXPECT_EQ(answer_->m_strValue, u"AB,,A");

  // Drop-down lists filled with the shuffled choice texts.
  q->m_nQuestionFlags |= QFLAG_DROPLISTBOX;
  QuestionRandom().Seed(7);
  const WStringArray order = q->GetChoiceOrder();
  // The shuffled order itself is not fixed by this test, so a sorted copy is compared. The empty
  // string comes from the third choice, which has an image but no text.
  WStringArray sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (WStringArray{u"", u"A", u"AB"}));
  // A new seed would give a second shuffle a different start. The order must stay the same, so the
  // question keeps its first shuffle and the lists do not change while the learner works.
  QuestionRandom().Seed(99);
  EXPECT_EQ(q->GetChoiceOrder(), order);

  q->AnswerFromDropLists({},
                         {{true, u"AB", q->m_choices[1].get(), nullptr}, {true, u"A", q->m_choices[0].get(), nullptr}});
  EXPECT_EQ(answer_->m_strValue, u"AB,A");
  // With lists the index counts lists and no longer choices. In "AB,A" list 1 holds the second
  // item and gets rank 2, where the same arguments gave 1 in the table above. A list whose item is
  // empty gives -1, as list 0 does in ",A".
  struct ListRank {
    const char16_t* answer;
    int32_t index, rank;
  } listRanks[] = {
      {u"AB,A", 1, 2}, {u"AB,A", 2, -1}, {u",A", 0, -1}, {u"A,AB,", 2, -1}, {u"A,AB,", 1, 2}, {u"", 0, -1},
  };
  for (const ListRank& r : listRanks)
    EXPECT_EQ(q->GetChoiceRank(r.answer, r.index), r.rank) << WString(r.answer).ToUtf8() << " " << r.index;

  q = Question(R"(questiontype="multchoice" mcdroplistbox="true")", kABC);
  // A multiple-choice question has one list, passed as the first argument, while ordinal questions
  // pass theirs in the second.
  q->AnswerFromDropLists({true, u"B", nullptr, nullptr}, {});
  EXPECT_EQ(answer_->m_strValue, u"B");
  // For this single list the shown text is the answer itself and not a rank, and no object is
  // needed to ask for it.
  q->GetDropListText(nullptr, text);
  EXPECT_EQ(text, u"B");
}

TEST_F(QuestionGradingTest, ChoicesFoundByObjectAndValue) {
  // The left column has both a text object and an image, the right column just a text object. That
  // shows which of the two left objects stands for the pair.
  CObjQuestion* q = Question(R"(questiontype="matching")",
                             R"(<objmatchingpair><objleftcolumn idtext="61" idimage="70"/><objrightcolumn idtext="62"/>
                                  <choicetext>Left</choicetext><choicetextright>Right</choicetextright></objmatchingpair>)");
  CQuestionChoice* pair = q->m_choices[0].get();
  EXPECT_EQ(q->FindChoiceByObject(Object(70)), pair);
  EXPECT_EQ(q->FindChoiceByObject(Object(61)), nullptr);  // the left image stands for it
  EXPECT_EQ(q->FindChoiceByObject(Object(62)), pair);
  // The flag selects the side: true searches the left text and false the right one. Case is
  // ignored here, unlike in multiple-choice grading, where "a" does not pass for "A".
  EXPECT_EQ(q->FindChoiceByValue(u"left", true), pair);
  EXPECT_EQ(q->FindChoiceByValue(u"left", false), nullptr);
  EXPECT_EQ(q->FindChoiceByValue(u"RIGHT", false), pair);
  // Changing the type in place keeps the same choice and objects, so the lookup below can fail
  // just because of the type. The image of a column counts for matching and not for multiple
  // choice.
  q->m_nQuestionType = QTYPE_MULTCHOICE;
  EXPECT_EQ(q->FindChoiceByObject(Object(70)), nullptr);
}

// Checks the readable form of the correct answer. Fillblank texts are quoted, and lowered unless
// case matters. A drag item joins its allowed zones with "|", or shows "(na)" when it has none.
TEST_F(QuestionGradingTest, CorrectAnswerTexts) {
  const std::string zonesWithNames =
      R"(<dropzones><dropzone><name>A</name></dropzone><dropzone><name>B</name></dropzone></dropzones>
      <objchoice><dragitemname>1</dragitemname><possiblecorrect>0</possiblecorrect><possiblecorrect>1</possiblecorrect></objchoice>
      <objchoice><dragitemname>2</dragitemname></objchoice>)";
  // In number entries a between relation becomes two comparisons joined by "and", even when
  // anyanswer joins the choices with "or": "> 1 and < 2 or <= 0". An equalto shows the bare
  // number, and VAR(Limit) stays as written and is not replaced by 8.
  struct Case {
    std::string attributes, body;
    const char16_t* expression;
  } cases[] = {
      {R"(questiontype="truefalse")",
       R"(<objchoice correctanswer="true"><choicetext>True</choicetext></objchoice><objchoice><choicetext>False</choicetext></objchoice>)",
       u"True"},
      {R"(questiontype="multchoice" allowmultiple="true")", kABC, u"A,C"},
      {R"(questiontype="multchoice")", R"(<objchoice idimage="70" correctanswer="true"/>)", u"spotA"},
      {R"(questiontype="fillblank")", "<answer>Paris</answer><answer>Rome</answer>", u"\"paris\" and \"rome\""},
      {R"(questiontype="fillblank" anyanswer="true" casesensitive="true")",
       "<answer>Paris</answer><answer>Rome</answer>", u"\"Paris\" or \"Rome\""},
      {R"(questiontype="matching")", kPairs, u"1-1,2-2,3-3"},
      {R"(questiontype="dragdrop")", zonesWithNames, u"1-A|B,2-(na)"},
      {R"(questiontype="numberentry")",
       R"(<objchoice relationshiptype="betweenincluding"><choicetext>1</choicetext><choicetextright>VAR(Limit)</choicetextright></objchoice>
          <objchoice relationshiptype="notequalto"><choicetext>3</choicetext></objchoice>
          <objchoice relationshiptype="equalto"><choicetext>4</choicetext></objchoice>)",
       u">= 1 and <= VAR(Limit) and != 3 and 4"},
      {R"(questiontype="numberentry" anyanswer="true")",
       R"(<objchoice relationshiptype="betweenexcluding"><choicetext>1</choicetext><choicetextright>2</choicetextright></objchoice>
          <objchoice relationshiptype="lessthanequal"><choicetext>0</choicetext></objchoice>)",
       u"> 1 and < 2 or <= 0"},
      {R"(questiontype="essay")", kABC, u""},
  };
  for (const Case& c : cases) {
    CObjQuestion* q = Question(c.attributes, c.body);
    // The essay row expects an empty text, so the old content has to be cleared and not merely
    // left unwritten.
    WString out = u"old";
    q->GetAnswerExpression(out);
    EXPECT_EQ(out, c.expression) << c.attributes;
  }
}

// Asks for the text of one choice, which works for some types and just when the question is graded
// individually. B is returned although it is not a correct choice, so the text alone does not say
// that it should be picked.
TEST_F(QuestionGradingTest, ExpectedAnswerOfOneChoice) {
  // Two kinds of refusal are told apart by what happens to the text. A question that cannot answer
  // by choice clears it, while index 3 on three choices returns false and leaves "old" standing.
  struct Case {
    std::string attributes, body;
    int32_t index;
    bool answered;
    const char16_t* text;
  } cases[] = {
      {R"(questiontype="multchoice" gradeindividually="true")", kABC, 1, true, u"B"},
      {R"(questiontype="multchoice")", kABC, 1, false, u""},
      {R"(questiontype="matching" gradeindividually="true")", kPairs, 2, true, u"3-3"},
      {R"(questiontype="dragdrop" gradeindividually="true")", kZones, 1, true, u"2-B|A"},
      {R"(questiontype="dragdrop" gradeindividually="true")", kZones, 2, true, u"3-(na)"},
      {R"(questiontype="truefalse" gradeindividually="true")", kABC, 0, false, u""},
      {R"(questiontype="multchoice" gradeindividually="true")", kABC, 3, false, u"old"},
  };
  for (const Case& c : cases) {
    CObjQuestion* q = Question(c.attributes, c.body);
    WString out = u"old";
    EXPECT_EQ(q->GetChoiceAnswerText(c.index, &out), c.answered) << c.attributes << " " << c.index;
    EXPECT_EQ(out, c.text) << c.attributes << " " << c.index;
  }
  // The result pointer may be null when the question refuses, as it does here for lack of
  // individual grading.
  EXPECT_FALSE(Question(R"(questiontype="multchoice")", kABC)->GetChoiceAnswerText(0, nullptr));
}

TEST_F(QuestionGradingTest, AnsweringTimeAccumulates) {
  ManualClock clock(1000);
  // The clock is replaced before the question is built, because a new question takes the current
  // time as its start, which the first check reads back as 1000.
  SetClock(&clock);
  CObjQuestion* q = Question(R"(questiontype="essay")", "");
  EXPECT_EQ(q->m_tInteraction, 1000);
  // Without StartTimer() no time is counted, so this call must leave the total at 0.
  q->AccumulateTime();
  EXPECT_EQ(q->m_nTimeSpent, 0);
  q->StartTimer();
  clock.SetNow(1030);
  q->AccumulateTime();
  clock.SetNow(1045);
  q->AccumulateTime();
  // The first step adds 1030 minus 1000, or 30, and the second adds 1045 minus 1030, or 15. Each
  // call moves the start time up to now; without that the second step would count the first 30
  // again.
  EXPECT_EQ(q->m_nTimeSpent, 45);
  EXPECT_EQ(q->m_tInteraction, 1045);
  // The mark is set while the timer runs, so the 55 units up to 1100 would be added if survey
  // questions were timed.
  q->m_nQuestionFlags |= QFLAG_SURVEY;
  clock.SetNow(1100);
  q->AccumulateTime();
  EXPECT_EQ(q->m_nTimeSpent, 45);
  q->ResetAnswer();
  EXPECT_EQ(q->m_bTiming, 0);
  // The clock is a local object, so it has to be taken out before the test returns. The checks
  // above do not end the test when they fail, so this line is still reached.
  SetClock(nullptr);
}

// A test scores an individually graded question choice by choice: matching
// and drag-and-drop count their pairs (a left distractor is no pair),
// ordinal questions every choice.
TEST_F(QuestionGradingTest, TestScoresCountChoicesByType) {
  const std::string kOrdinal = R"(<objchoice><choicetext>First</choicetext></objchoice>
      <objchoice><choicetext>Second</choicetext></objchoice><objchoice><choicetext>Third</choicetext></objchoice>)";
  // A score is the share of right choices in percent, rounded to a whole number: 2 of 3 gives 67
  // and 1 of 3 gives 33. In "1-B,2-A,3-A" just item 2 lies in a zone it may use, and in
  // "Second,First,Third" just Third is in place.
  struct Case {
    const char* type;
    const std::string* body;
    const char16_t* answer;
    int32_t score;
  } cases[] = {
      {"matching", &kPairs, u"1-1,2-2", 67},  // pairs 1 and 2 of 3; the distractor does not count
      {"matching", &kPairs, u"1-1,2-2,3-3", 100},
      {"matching", &kPairs, u"", 0},
      {"dragdrop", &kZones, u"1-A,2-,3-", 67},  // items 1 and 3 (it belongs nowhere) of 3
      {"dragdrop", &kZones, u"1-B,2-A,3-A", 33},
      {"ordinal", &kOrdinal, u"Second,First,Third", 33},
      {"ordinal", &kOrdinal, u"First,Second,Third", 100},
  };
  for (const Case& c : cases) {
    CObjQuestion* q = Question(std::string("questiontype=\"") + c.type + "\" gradeindividually=\"true\"", *c.body);
    ASSERT_NE(q, nullptr) << c.type;
    // Each case has a question of its own, so there are no earlier links to reset, but the text
    // still has to be applied for the pair and zone types.
    answer_->SetValue(c.answer);
    q->ApplyAnswerText();
    CTest test(&title_);
    // The test holds this one question, so its score is that question's share and nothing else is
    // mixed in.
    test.m_questions = {q};
    EXPECT_EQ(test.GetScore(), c.score) << c.type << " " << WString(c.answer).ToUtf8();
  }
}
