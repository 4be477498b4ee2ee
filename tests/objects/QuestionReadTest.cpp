// Reading question objects and their choices from title XML and legacy
// records, and what resolving references after the load does to them.
#include <tuple>

#include "QuestionFixture.h"

namespace {

// Reads one choice without the right to change it. An index past the end throws instead of reading
// foreign memory, so a wrong choice count shows up as a failed test. The reference lasts as long
// as the question keeps the choice.
const CQuestionChoice& Choice(const CObjQuestion* q, size_t i) { return *q->m_choices.at(i); }

}  // namespace

// The position of a name in kQuestionTypeNames is its type code, so the table and the QTYPE values
// have to stay in the same order. Moving an entry would make titles load as another type.
TEST_F(QuestionTest, QuestionTypesReadByNameAndUnknownNameFails) {
  for (int32_t code = 0; code < 16; ++code) {
    const std::string name = WString(kQuestionTypeNames[code]).ToUtf8();
    CObjQuestion* q = LoadQuestion("<objquestion id=\"40\" questiontype=\"" + name + "\"/>");
    ASSERT_NE(q, nullptr) << name;
    EXPECT_EQ(q->m_nQuestionType, code) << name;
    EXPECT_EQ(q->GetKind(), TAG_OQST);
  }
  // Type names are compared with case, so "TrueFalse" is unknown. An unknown name refuses the
  // question as a whole and does not fall back to some default type.
  EXPECT_EQ(LoadQuestion("<objquestion questiontype=\"TrueFalse\"/>"), nullptr);
  // The sixteen loads above must have left no error, or the count would be higher. The list is
  // checked before its first entry is read.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], u"questiontype");
}

// In XML, allowmultiple turns a multchoice question into the type with several answers, but leaves
// a hotspot question as it is. An explicit "false" changes nothing.
TEST_F(QuestionTest, SurveyElementAndAllowMultiple) {
  struct Case {
    const char* xml;
    int32_t type;
  } cases[] = {
      {"<surveyobjquestion questiontype=\"likert\"/>", QTYPE_LIKERT},
      {"<objquestion questiontype=\"multchoice\" allowmultiple=\"true\"/>", QTYPE_MULTRESPONSE},
      {"<objquestion questiontype=\"multchoice\" allowmultiple=\"false\"/>", QTYPE_MULTCHOICE},
      {"<objquestion questiontype=\"hotspot\" allowmultiple=\"true\"/>", QTYPE_HOTSPOT},
  };
  for (const Case& c : cases) {
    CObjQuestion* q = LoadQuestion(c.xml);
    ASSERT_NE(q, nullptr) << c.xml;
    EXPECT_EQ(q->m_nQuestionType, c.type) << c.xml;
    // Holds for the surveyobjquestion element too: the element name alone does not make the
    // question a survey.
    EXPECT_FALSE(q->IsSurveyQuestion());
  }
}

TEST_F(QuestionTest, AttributesAndElementsOfTheQuestion) {
  // The variable is added first so that idvar="900" finds it during the load.
  AddVariable(900, u"Answer");
  // Sets nearly everything a question can carry, with values that differ from one another, so that
  // a value stored in the wrong field is noticed.
  CObjQuestion* q = LoadQuestion(R"(
    <objquestion id="40" questiontype="fillblank" idtext="41" idimage="42" idvar="900" identry="43"
        gradeindividually="true" persist="true" casesensitive="true" multiline="false" likertclean="true"
        likert4important="true" transparentarea="true" randomize="true" snaptocenter="false"
        likertableIds="5,9,x,2" iddroplistbox="44">
      <maxlength>30</maxlength>
      <answer>Paris</answer><answer>Rome</answer>
      <questionweight>3</questionweight>
      <linecolor>00FF00</linecolor><linecolorwidth>5</linecolorwidth>
      <dropzones>
        <dropzone><rect><left>1</left><top>2</top><right>3</right><bottom>4</bottom></rect><name>A</name></dropzone>
        <other/>
        <dropzone><name>B</name></dropzone>
      </dropzones>
    </objquestion>)");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_nTextId, 41);
  EXPECT_EQ(q->m_nImageId, 42);
  EXPECT_EQ(q->m_nEntryId, 43);
  EXPECT_EQ(q->m_nDropListId, 44);
  EXPECT_EQ(q->m_pAnswerVar, title_.FindVariableById(900));
  // Compared as a whole, so a flag too many fails as well. The attribute multiline="false" must
  // add nothing, and randomize and snaptocenter go to fields of their own.
  EXPECT_EQ(q->m_nQuestionFlags, QFLAG_GRADEINDIVIDUALLY | QFLAG_PERSIST | QFLAG_CASESENSITIVE | QFLAG_LIKERTCLEAN |
                                     QFLAG_LIKERTIMPORTANCE | QFLAG_TRANSPARENTAREA);
  EXPECT_EQ(q->m_bRandomize, 1);
  EXPECT_EQ(q->m_bSnapToCenter, 0);
  // The item "x" is no number and reads as 0, but it keeps its place in the list. An empty item is
  // treated differently and dropped, as the "5,,9" below shows.
  EXPECT_EQ(q->m_likertIds, (std::vector<uint32_t>{5, 9, 0, 2}));
  EXPECT_EQ(q->m_nMaxLength, 30);
  EXPECT_EQ(q->m_answers, (WStringArray{u"Paris", u"Rome"}));
  EXPECT_EQ(q->m_nWeight, 3);
  EXPECT_EQ(q->m_crLine, RGB(0, 0xFF, 0));
  EXPECT_EQ(q->m_nLineWidth, 5);
  // The unknown element between the two zones is passed over. It neither makes a zone nor ends the
  // list.
  ASSERT_EQ(q->m_dropZones.size(), 2u);
  EXPECT_EQ(q->m_dropZones[0]->m_rect, (RECT{1, 2, 3, 4}));
  EXPECT_EQ(q->m_dropZones[0]->m_strName, u"A");
  EXPECT_EQ(q->m_dropZones[1]->m_strName, u"B");
  // Without maxallowedattempts the limit stays at its starting value of 1, and no variable is
  // taken for counting.
  EXPECT_EQ(q->m_nMaxAttempts, 1);
  EXPECT_EQ(q->m_pAttemptsVar, nullptr);

  q = LoadQuestion(R"(<objquestion likertableIds="5,,9" idvar="901"/>)");
  EXPECT_EQ(q->m_likertIds, (std::vector<uint32_t>{5, 9}));
  // No variable has the id 901, so the pointer stays null. The question itself still loads.
  EXPECT_EQ(q->m_pAnswerVar, nullptr);
}

// The kind of feedback follows from which elements are given. An object id shows that object as a
// custom message, a text block id with a text replaces the content of that object, and a text
// alone becomes a standard message.
TEST_F(QuestionTest, FeedbackActions) {
  CObjQuestion* q = LoadQuestion(R"(
    <objquestion idfeedbackcorrect="60" textblockidincorrect="61">
      <textblockmsgincorrect>Try again</textblockmsgincorrect>
      <feedbackmethodcorrect>2</feedbackmethodcorrect>
      <feedbackmethodincorrect>0</feedbackmethodincorrect>
      <methodfbformaxattempts>4</methodfbformaxattempts>
    </objquestion>)");
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->HasFlag(QFLAG_FEEDBACK));
  EXPECT_EQ(q->m_correctAction.m_nKind, ACTION_DISPLAYMSG);
  EXPECT_EQ(q->m_correctAction.m_nTarget, TARGET_CUSTOMMSG);
  EXPECT_EQ(q->m_correctAction.m_nTargetObjectId, 60);
  EXPECT_EQ(q->m_correctAction.m_bNewWindow, 1);
  EXPECT_EQ(q->m_incorrectAction.m_nKind, ACTION_CHANGECONTENTS);
  EXPECT_EQ(q->m_incorrectAction.m_nTarget, TARGET_OBJECT);
  EXPECT_EQ(q->m_incorrectAction.m_nTargetObjectId, 61);
  EXPECT_EQ(q->m_incorrectAction.m_strTargetString, u"Try again");
  // The stored method differs from the one in the XML: 2 becomes 3, while 0 stays 0. The method
  // for the last attempt is kept as read, so 4 remains 4.
  EXPECT_EQ(q->m_nCorrectFeedbackMethod, 3);
  EXPECT_EQ(q->m_nIncorrectFeedbackMethod, 0);
  EXPECT_TRUE(q->HasFlag(QFLAG_MAXATTEMPTS));
  EXPECT_EQ(q->m_nAttemptsFeedbackMethod, 4);

  // Feedback for one side must not create an action for the other, so the correct side stays
  // without one.
  q = LoadQuestion("<objquestion><feedbackincorrect>No.</feedbackincorrect></objquestion>");
  EXPECT_EQ(q->m_incorrectAction.m_nKind, ACTION_DISPLAYMSG);
  EXPECT_EQ(q->m_incorrectAction.m_nTarget, TARGET_STANDARDMSG);
  EXPECT_EQ(q->m_incorrectAction.m_strTargetString, u"No.");
  EXPECT_EQ(q->m_correctAction.m_nKind, ACTION_NONE);
}

// An attempt limit needs a variable that counts the tries. It is named after the question's id and
// must not collide with a variable that belongs to the title's author.
TEST_F(QuestionTest, AttemptsVariableIsMadeOnceAndNeverFromAUserVariable) {
  CObjQuestion* q = LoadQuestion("<objquestion id=\"40\"><maxallowedattempts>3</maxallowedattempts></objquestion>");
  ASSERT_NE(q, nullptr);
  CVariable* v = q->m_pAttemptsVar;
  ASSERT_NE(v, nullptr);
  // The fixed first part and the id 40 make the name, so the same question finds its counter again
  // by name.
  EXPECT_EQ(v->m_strName, u"QorvQA_40");
  EXPECT_EQ(v->m_strValue, u"0");
  // The exact flags matter: the reserved mark is what tells this variable from an author's
  // variable of the same name, and the persist mark goes with it.
  EXPECT_EQ(v->m_dwFlags, VARF_RESERVED | VARF_PERSIST);
  EXPECT_TRUE(v->m_dwState & VARSTATE_HIDDEN);
  EXPECT_EQ(v->m_nReferenceId, 40);
  EXPECT_EQ(q->m_nMaxAttempts, 3);

  // Another question with the same id takes the same reserved variable.
  CObjQuestion* again = LoadQuestion("<objquestion id=\"40\"><maxallowedattempts>2</maxallowedattempts></objquestion>");
  // The limit differs, 2 against 3, but the id is the same, so the counter is found and not added
  // a second time.
  EXPECT_EQ(again->m_pAttemptsVar, v);

  // Counting the variables before and after shows that a limit of 0 adds none, not even one that
  // the question does not point to.
  const size_t before = title_.m_variables.size();
  q = LoadQuestion("<objquestion id=\"41\"><maxallowedattempts>0</maxallowedattempts></objquestion>");
  EXPECT_EQ(q->m_pAttemptsVar, nullptr);
  EXPECT_EQ(title_.m_variables.size(), before);

  // A learner-visible variable already has the name: no variable is taken.
  CVariable* user = AddVariable(905, u"QorvQA_42", u"7");
  q = LoadQuestion("<objquestion id=\"42\"><maxallowedattempts>3</maxallowedattempts></objquestion>");
  // The name clash costs the question its counter but does not stop it from loading.
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_pAttemptsVar, nullptr);
  // The author's variable must come out untouched, with neither the reserved mark nor a link to
  // the question.
  EXPECT_EQ(user->m_dwFlags, 0u);
  EXPECT_EQ(user->m_nReferenceId, 0);
}

TEST_F(QuestionTest, FillBlankOfOlderTitlesAcceptsAnyAnswer) {
  for (int32_t version : {11, 12}) {
    // The format number is set before loading, as it decides how the question is read. Format 11
    // turns on anyanswer by itself, and 12 is the first format that leaves it off.
    title_.m_nVersion = version;
    CObjQuestion* q = LoadQuestion("<objquestion questiontype=\"fillblank\"/>");
    EXPECT_EQ(q->HasFlag(QFLAG_ANYANSWER), version == 11) << version;
  }
}

TEST_F(QuestionTest, ChoiceAttributesAndFeedback) {
  // Needed for valuevar="910" in the first choice; without the variable there would be nothing to
  // point to.
  AddVariable(910, u"Low");
  // Three choices show three forms of feedback: by object id, by a text that follows an object id,
  // and by a text block.
  CObjQuestion* q = LoadQuestion(R"(
    <objquestion questiontype="numberentry">
      <objchoice correctanswer="true" idtext="50" idimage="51" idbutton="52" idfeedback="57"
          relationshiptype="betweenincluding" valuevar="910" value2var="-1" immediatefeedback="true">
        <choicetext>1</choicetext><choicetextright>5</choicetextright>
        <possiblecorrect>2</possiblecorrect><possiblecorrect>0</possiblecorrect>
      </objchoice>
      <objchoice idfeedback="57" choicetype="leftdistractor">
        <feedbacktext>Look again</feedbacktext>
        <feedbackmethod>1</feedbackmethod>
        <dragitemname>Item</dragitemname>
      </objchoice>
      <objchoice textblockid="58"><textblockmsg>New text</textblockmsg></objchoice>
    </objquestion>)");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->m_choices.size(), 3u);
  const CQuestionChoice& a = Choice(q, 0);
  // The correct and immediate flags come from their attributes. The item flag has no attribute of
  // its own and marks that the choice carries a feedback action.
  EXPECT_EQ(a.m_nChoiceFlags, CHOICEFLAG_ITEM | CHOICEFLAG_CORRECT | CHOICEFLAG_IMMEDIATE);
  EXPECT_EQ(a.m_nTextObjectId, 50);
  EXPECT_EQ(a.m_nImageObjectId, 51);
  EXPECT_EQ(a.m_nButtonObjectId, 52);
  EXPECT_EQ(a.m_choiceItem.m_nKind, ACTION_DISPLAYMSG);
  EXPECT_EQ(a.m_choiceItem.m_nTarget, TARGET_CUSTOMMSG);
  EXPECT_EQ(a.m_choiceItem.m_nTargetObjectId, 57);
  EXPECT_EQ(a.m_choiceItem.m_bNewWindow, 1);
  EXPECT_EQ(a.m_nRelationship, RELATION_BETWEENINCLUDING);
  EXPECT_EQ(a.m_pValueVar, title_.FindVariableById(910));
  // An id of -1 is kept as a special pointer value that is neither null nor a real variable. Code
  // that uses this field has to test for it before following the pointer.
  EXPECT_EQ(a.m_pValue2Var, MinusOnePtr<CVariable>());
  EXPECT_EQ(a.m_strChoiceText, u"1");
  EXPECT_EQ(a.m_strChoiceTextRight, u"5");
  // The positions keep the order of the XML and are not sorted. This question has no zones at all,
  // so reading accepts numbers that no zone answers to.
  EXPECT_EQ(a.m_possibleZones, (std::vector<uint32_t>{2, 0}));
  // One choice with immediate feedback is enough to set the flag on the whole question.
  EXPECT_TRUE(q->HasFlag(QFLAG_IMMEDIATEFEEDBACK));

  // A feedback text after "idfeedback" turns the item into a standard message.
  const CQuestionChoice& b = Choice(q, 1);
  EXPECT_EQ(b.m_choiceItem.m_nKind, ACTION_DISPLAYMSG);
  EXPECT_EQ(b.m_choiceItem.m_nTarget, TARGET_STANDARDMSG);
  EXPECT_EQ(b.m_choiceItem.m_strTargetString, u"Look again");
  // The XML gives method 1 and the choice stores 3, the same value that the question's own
  // feedback method 2 is read as.
  EXPECT_EQ(b.m_nFeedbackMethod, 3);
  EXPECT_EQ(b.m_nChoiceType, CHOICE_LEFTDISTRACTOR);
  // The name of a drag item and the text of a choice share one field, so code that reads the text
  // gets the item name for drag-and-drop.
  EXPECT_EQ(b.m_strChoiceText, u"Item");

  // A text block id together with its text changes the content of object 58 and shows no message.
  const CQuestionChoice& c = Choice(q, 2);
  EXPECT_EQ(c.m_choiceItem.m_nKind, ACTION_CHANGECONTENTS);
  EXPECT_EQ(c.m_choiceItem.m_nTarget, TARGET_OBJECT);
  EXPECT_EQ(c.m_choiceItem.m_nTargetObjectId, 58);
  EXPECT_EQ(c.m_choiceItem.m_strTargetString, u"New text");
}

TEST_F(QuestionTest, UnknownChoiceEnumerationsFail) {
  // The second column is the attribute that the error must name. The last row differs from a valid
  // name just in one capital letter, so these names are compared with case as well.
  const char* cases[][2] = {
      {"<objchoice choicetype=\"pair\"/>", "choicetype"},
      {"<objchoice relationshiptype=\"equals\"/>", "relationshiptype"},
      {"<objmatchingpair choicetype=\"rightDistractor\"/>", "choicetype"},
  };
  for (const auto& c : cases) {
    // Errors pile up over the loads, so the list is emptied to let the count of 1 hold for each
    // case.
    errors_.clear();
    // One unknown value in a choice makes the whole question fail to load. It does not merely drop
    // that choice.
    EXPECT_EQ(LoadQuestion(std::string("<objquestion questiontype=\"matching\">") + c[0] + "</objquestion>"), nullptr);
    ASSERT_EQ(errors_.size(), 1u) << c[0];
    EXPECT_EQ(WString(errors_[0]).ToUtf8(), c[1]);
  }
}

// Some types show one feedback for right and one for wrong, so the texts of their choices move up
// to the question. This happens for true/false and for several answers. Single choice and hot
// spots do not move theirs, and in format 11 they are marked as having feedback per choice.
TEST_F(QuestionTest, ChoiceFeedbackMovesToTheQuestionByType) {
  struct Case {
    const char* type;
    const char* extra;
    int32_t version;
    bool correctMoved, incorrectMoved, perChoice;
  } cases[] = {
      {"truefalse", "", 12, true, true, false},    {"multchoice", "allowmultiple=\"true\"", 12, true, true, false},
      {"multchoice", "", 12, false, false, false}, {"multchoice", "", 11, false, false, true},
      {"hotspot", "", 11, false, false, true},
  };
  for (const Case& c : cases) {
    // Set before the load, since the two plain multchoice rows differ in nothing but the format:
    // 12 gives no mark for feedback per choice and 11 does.
    title_.m_nVersion = c.version;
    CObjQuestion* q = LoadQuestion(std::string("<objquestion questiontype=\"") + c.type + "\" " + c.extra + R"(>
        <objchoice correctanswer="true"><feedbacktext>Right</feedbacktext><feedbackmethod>1</feedbackmethod></objchoice>
        <objchoice><feedbacktext>Wrong</feedbacktext><feedbackmethod>1</feedbackmethod></objchoice>
      </objquestion>)");
    ASSERT_NE(q, nullptr);
    const std::string what = std::string(c.type) + " " + c.extra + " " + std::to_string(c.version);
    EXPECT_TRUE(q->HasFlag(QFLAG_FEEDBACK)) << what;
    // Comparing the match with the expected flag checks both directions in one line: the text has
    // to be there when it moves and must be absent when it does not.
    EXPECT_EQ(q->m_correctAction.m_strTargetString == u"Right", c.correctMoved) << what;
    // The method moves along with the text. It is 1 in the XML and arrives as 3.
    EXPECT_EQ(q->m_nCorrectFeedbackMethod == 3, c.correctMoved) << what;
    EXPECT_EQ(q->m_incorrectAction.m_strTargetString == u"Wrong", c.incorrectMoved) << what;
    EXPECT_EQ(q->HasFlag(QFLAG_FEEDBACKFORCHOICE), c.perChoice) << what;
  }
}

// A pair has a text object and an image on either side, so the four ids must end up in four
// different fields. The texts of the two sides are separate in the same way.
TEST_F(QuestionTest, MatchingPairs) {
  CObjQuestion* q = LoadQuestion(R"(
    <objquestion questiontype="matching">
      <objmatchingpair choicetype="choicepair">
        <objleftcolumn idtext="50" idimage="51"/><objrightcolumn idtext="52" idimage="53"/>
        <choicetext>L1</choicetext><choicetextright>R1</choicetextright>
      </objmatchingpair>
      <objmatchingpair choicetype="rightdistractor"><choicetextright>R9</choicetextright></objmatchingpair>
    </objquestion>)");
  ASSERT_EQ(q->m_choices.size(), 2u);
  const CQuestionChoice& a = Choice(q, 0);
  EXPECT_EQ(a.m_nTextObjectId, 50);
  EXPECT_EQ(a.m_nImageObjectId, 51);
  EXPECT_EQ(a.m_nRightTextObjectId, 52);
  EXPECT_EQ(a.m_nRightImageObjectId, 53);
  EXPECT_EQ(a.m_strChoiceText, u"L1");
  EXPECT_EQ(a.m_strChoiceTextRight, u"R1");
  EXPECT_EQ(Choice(q, 1).m_nChoiceType, CHOICE_RIGHTDISTRACTOR);
  // The full pair does not count, just the right distractor without a partner.
  EXPECT_EQ(q->m_nDistractorCount, 1);
}

// Drag items of titles before format 12 carry their own drop zone around a
// point; resolving widens it around the dragged object.
TEST_F(QuestionTest, OldDragDropZonesFromPoints) {
  title_.m_nVersion = 11;
  // The image is 10 wide and 6 high. These two numbers explain how far the zones below grow when
  // the references are resolved.
  const std::string objects = R"(
      <image id="50"><possize><point><x>0</x><y>0</y></point><size><cx>10</cx><cy>6</cy></size></possize></image>)";
  struct Case {
    const char* point;
    const char* image;
    RECT read, resolved;
  } cases[] = {
      // Format 11 with an image and a plain point: the zone grows to the
      // right and bottom by the image's size; a centre point grows it on
      // every side; without a dragged object it stays.
      {"point", "idimage=\"50\"", {20, 35, 40, 45}, {20, 35, 50, 51}},
      {"centerpoint", "idimage=\"50\"", {20, 35, 40, 45}, {15, 32, 45, 48}},
      {"point", "", {20, 35, 40, 45}, {20, 35, 40, 45}},
  };
  for (const Case& c : cases) {
    // Making a new title also replaces the format number, so the number has to be set again after
    // this call and before the load.
    MakeTitle();
    title_.m_nVersion = 11;
    // The drop size 20 by 10 is laid around (30, 40), giving 20, 35, 40, 45. A plain point then
    // adds the image size at the right and bottom, for 50 and 51. A centre point adds half of it,
    // 5 and 3, on each side, for 15, 32, 45, 48. The second point at (500, 500) must have no
    // effect.
    CObjQuestion* q = LoadQuestion(objects + R"(<objquestion questiontype="dragdrop">
        <objchoice )" + c.image + R"(><dropdistwidth>20</dropdistwidth><dropdistheight>10</dropdistheight>
          <)" + c.point + "><x>30</x><y>40</y></" +
                                   c.point + R"(>
          <point><x>500</x><y>500</y></point></objchoice>
        <objchoice choicetype="leftdistractor"><point><x>1</x><y>1</y></point></objchoice>
      </objquestion>)");
    ASSERT_NE(q, nullptr);
    // There are two choices but one zone, because the distractor belongs nowhere and must not
    // create a place to drop on.
    ASSERT_EQ(q->m_dropZones.size(), 1u) << c.point;
    EXPECT_EQ(q->m_dropZones[0]->m_strName, u"1");
    EXPECT_EQ(q->m_dropZones[0]->m_rect, c.resolved) << c.point << c.image;
    // The item's own zone is entered as its allowed place, by the zone's position 0 and not by its
    // name "1".
    EXPECT_EQ(Choice(q, 0).m_possibleZones, (std::vector<uint32_t>{0}));
    EXPECT_EQ(Choice(q, 0).m_bCenterPoint, std::string(c.point) == "centerpoint");
    EXPECT_TRUE(Choice(q, 1).m_possibleZones.empty());
  }

  // Read without resolving: the zone is the drop size around the point.
  MakeTitle();
  title_.m_nVersion = 11;
  // Load() is used in place of LoadQuestion() to see the zone before the references are resolved.
  // A resolved load could already have changed the rectangle.
  std::vector<CBaseObject*> read = Load(R"(<objects><objquestion questiontype="dragdrop"><objchoice>
      <dropdistwidth>20</dropdistwidth><dropdistheight>10</dropdistheight><point><x>30</x><y>40</y></point>
      </objchoice></objquestion></objects>)");
  auto* q = static_cast<CObjQuestion*>(read.at(0));
  EXPECT_EQ(q->m_dropZones.at(0)->m_rect, (RECT{20, 35, 40, 45}));

  // Format 12 keeps no point.
  MakeTitle();
  q = LoadQuestion(R"(<objquestion questiontype="dragdrop"><objchoice><point><x>30</x><y>40</y></point></objchoice>
      </objquestion>)");
  EXPECT_TRUE(q->m_dropZones.empty());
}

// Points and sizes at the ends of the 32-bit range give a zone far out of
// sight instead of overflowing.
TEST_F(QuestionTest, OldDragDropZoneAtExtremeCoordinates) {
  MakeTitle();
  title_.m_nVersion = 11;
  // The values sit at both ends of the 32-bit range, so adding a size to a point or taking the
  // difference of two edges would overflow. For example, 2147483647 plus the image width of
  // 2147483647 does not fit.
  CObjQuestion* q = LoadQuestion(R"(
      <image id="50"><possize><point><x>0</x><y>0</y></point><size><cx>2147483647</cx><cy>2147483647</cy></size></possize></image>
      <objquestion questiontype="dragdrop"><objchoice idimage="50">
        <dropdistwidth>-2147483648</dropdistwidth><dropdistheight>2147483647</dropdistheight>
        <point><x>2147483647</x><y>-2147483648</y></point></objchoice></objquestion>)");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->m_dropZones.size(), 1u);
  const RECT& rc = q->m_dropZones[0]->m_rect;
  // The exact edges are left open. What counts is that the four stay within 2 to the power of 30
  // on either side of zero, so that later sums of two edges still fit into 32 bits.
  for (LONG v : {rc.left, rc.top, rc.right, rc.bottom}) {
    EXPECT_LE(v, 1 << 30);
    EXPECT_GE(v, -(1 << 30));
  }
}

// Grading compares names, so drag items and hot spots without one get a number when the references
// are resolved. Drag items count from 1 and hot spots from 0.
TEST_F(QuestionTest, DragItemsAndHotSpotsGetNamesWhenResolved) {
  CObjQuestion* q = LoadQuestion(R"(<objquestion questiontype="dragdrop">
      <objchoice/><objchoice/><objchoice choicetype="rightdistractor"/>
      <objchoice choicetype="leftdistractor"><possiblecorrect>0</possiblecorrect></objchoice></objquestion>)");
  // Four choices are written and three remain. Drag-and-drop keeps no distractors: what is left
  // counts as plain items, and the last one simply has no zone where it belongs.
  ASSERT_EQ(q->m_choices.size(), 3u);
  EXPECT_EQ(Choice(q, 0).m_strChoiceText, u"1");
  EXPECT_EQ(Choice(q, 1).m_strChoiceText, u"2");
  EXPECT_EQ(Choice(q, 2).m_strChoiceText, u"3");
  EXPECT_EQ(Choice(q, 2).m_nChoiceType, CHOICE_PAIR);
  EXPECT_TRUE(Choice(q, 2).m_possibleZones.empty());
  EXPECT_EQ(q->m_nDistractorCount, 0);

  // The unnamed item gets 5, one more than the highest number in use, and not 2 for its position.
  // This keeps it apart from names already given. The name "x" is no number and is left as it is.
  q = LoadQuestion(R"(<objquestion questiontype="dragdrop">
      <objchoice><dragitemname>4</dragitemname></objchoice><objchoice/><objchoice><dragitemname>x</dragitemname></objchoice>
      </objquestion>)");
  EXPECT_EQ(Choice(q, 0).m_strChoiceText, u"4");
  EXPECT_EQ(Choice(q, 1).m_strChoiceText, u"5");
  EXPECT_EQ(Choice(q, 2).m_strChoiceText, u"x");

  q = LoadQuestion(R"(<objquestion questiontype="hotspot">
      <objchoice/><objchoice><choicetext>B</choicetext></objchoice><objchoice/></objquestion>)");
  // Hot spots are numbered by position, so the named one in the middle still uses up number 1 and
  // the last gets 2.
  EXPECT_EQ(Choice(q, 0).m_strChoiceText, u"0");
  EXPECT_EQ(Choice(q, 1).m_strChoiceText, u"B");
  EXPECT_EQ(Choice(q, 2).m_strChoiceText, u"2");
}

TEST_F(QuestionTest, OldMatchingPairsGetNumbers) {
  // Applies to titles before format 12, so the older number is set before loading.
  title_.m_nVersion = 11;
  CObjQuestion* q = LoadQuestion(R"(<objquestion questiontype="matching">
      <objmatchingpair/><objmatchingpair choicetype="leftdistractor"/>
      <objmatchingpair choicetype="rightdistractor"/><objmatchingpair><choicetext>L</choicetext></objmatchingpair>
      </objquestion>)");
  ASSERT_EQ(q->m_choices.size(), 4u);
  // Each row holds the left and the right text. A full pair gets its position, counted from 1, on
  // both sides, and a distractor gets 0 on the side it lacks. The last pair had the text "L",
  // which the number 4 replaces.
  const char16_t* expected[4][2] = {{u"1", u"1"}, {u"2", u"0"}, {u"0", u"3"}, {u"4", u"4"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Choice(q, i).m_strChoiceText, expected[i][0]) << i;
    EXPECT_EQ(Choice(q, i).m_strChoiceTextRight, expected[i][1]) << i;
  }
  EXPECT_EQ(q->m_nDistractorCount, 2);
}

TEST_F(QuestionTest, ReferencesResolveAndResetLoadsDisplayTexts) {
  AddVariable(900, u"Answer", u"x");
  // The first choice has a text object and a text of its own, the second refers to object 77,
  // which does not exist, and the third has nothing. Together they show where the displayed text
  // comes from.
  CObjQuestion* q = LoadQuestion(R"(
    <text id="41"><rtf>{\rtf1 What is {\b two}?}</rtf></text>
    <text id="50"><rtf>Four</rtf></text>
    <button id="52"/>
    <objquestion id="40" questiontype="multchoice" idtext="41" idvar="900" identry="-1">
      <objchoice idtext="50" idbutton="52" idfeedback="41"><choicetext>ignored</choicetext></objchoice>
      <objchoice idtext="77"><choicetext>Five</choicetext></objchoice>
      <objchoice/>
    </objquestion>)");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->m_pText, title_.m_pRoot->FindById(41));
  // An id of -1 means no entry field, so the pointer is null here, unlike the special value kept
  // for a choice's value variable.
  EXPECT_EQ(q->m_pEntry, nullptr);
  // The question text is plain: the bold marks and braces of the source are gone.
  EXPECT_EQ(q->m_strQuestionText, u"What is two?");
  const CQuestionChoice& a = Choice(q, 0);
  EXPECT_EQ(a.m_pTextObject, title_.m_pRoot->FindById(50));
  EXPECT_EQ(a.m_pButtonObject, title_.m_pRoot->FindById(52));
  EXPECT_EQ(a.m_choiceItem.m_pTargetObject, title_.m_pRoot->FindById(41));
  // The text object wins over the choice's own text, which is why "ignored" does not appear.
  EXPECT_EQ(a.m_strDisplayText, u"Four");
  EXPECT_EQ(Choice(q, 1).m_pTextObject, nullptr);
  // Since object 77 is missing, the display falls back to the choice's own text instead of staying
  // empty.
  EXPECT_EQ(Choice(q, 1).m_strDisplayText, u"Five");
  EXPECT_EQ(Choice(q, 2).m_strDisplayText, u"");

  RECT rc{};
  // A choice without objects still gives a small rectangle around the origin, so callers do not
  // work with an unset one.
  Choice(q, 2).GetBoundingRect(&rc, false);
  EXPECT_EQ(rc, (RECT{-2, -2, 2, 2}));
}

TEST_F(QuestionTest, DroppedVariablesAndObjectsAreForgotten) {
  CVariable* answer = AddVariable(900, u"Answer", u"A");
  CObjQuestion* q = LoadQuestion(R"(<text id="50"><rtf>A</rtf></text>
      <objquestion questiontype="multchoice" idvar="900"><objchoice idtext="50" correctanswer="true"/></objquestion>)");
  CBaseObject* text = title_.m_pRoot->FindById(50);
  // Objects and variables go into one set, as both kinds can be removed together. The question has
  // to forget them, or its pointers would lead to things that are gone.
  title_.m_pRoot->DropReferences(RemovedObjectSet{answer, text});
  EXPECT_EQ(q->m_pAnswerVar, nullptr);
  EXPECT_EQ(Choice(q, 0).m_pTextObject, nullptr);
  // Grading without an answer variable gives false and must not follow the null pointer. This
  // matters when a variable is removed while the question stays.
  EXPECT_FALSE(q->IsAnswerCorrect(-1));
}

// Legacy records

namespace {

// The question record after its base part, up to the drop-down list id.
Bytes QuestionFields(uint32_t type, uint32_t flags, const Bytes& choices, uint32_t choiceCount) {
  // The fields have no names or marks, so their order is the format. A test may stop early, but a
  // field put in the middle would shift everything behind it.
  Bytes b;
  // After type and flags come the text object 41, the image 42, the maximum length 25 and the
  // variable 900, followed by the correct and the incorrect feedback text.
  b.U32(type).U32(flags).I32(41).I32(42).I32(25).I32(900).Str("Well done").Str("");
  // The count is written as given and is not compared with the records that follow. A caller has
  // to pass the true number.
  b.U32(choiceCount).Append(choices);
  b.U32(2).Str("Paris").Str("Rome");
  // The entry field 43, the weight 4, the feedback objects 60 for correct and -1 for incorrect,
  // and the drop-down list 44. The feedback objects come long after their texts, so a reader has
  // to merge the two.
  b.I32(43).I32(4).I32(60).I32(-1).I32(44);
  return b;
}

// Builds one choice as a framed record. The text comes last and the feedback object before the
// type. Callers pass 0 as the feedback object when a choice is to have a feedback text alone or no
// feedback.
Bytes ChoiceRecord(uint32_t flags, const char* feedback, int32_t x, int32_t y, uint32_t type, int32_t w, int32_t h,
                   const char* text, int32_t feedbackObject = 57) {
  Bytes body;
  body.U32(flags).Str(feedback).I32(50).I32(51).I32(52).I32(x).I32(y).I32(53).I32(54).Str("shown").I32(feedbackObject);
  body.U32(type).I32(w).I32(h).Str(text);
  return body.Framed();
}

// Just the base part is framed. The question's own fields follow bare, so the reader depends on
// the data running out when a record is short.
Bytes QuestionRecord(const Bytes& base, const Bytes& fields) {
  Bytes record;
  record.Append(base.Framed()).Append(fields);
  return record;
}

}  // namespace

TEST_F(QuestionTest, LegacyRecordWithChoices) {
  AddVariable(900, u"Answer");
  // The first choice has a feedback text and the second has none, and their points differ, so
  // mixing up the two records would be noticed.
  const Bytes choices = Bytes()
                            .Append(ChoiceRecord(CHOICEFLAG_CORRECT, "Yes!", 100, 200, CHOICE_PAIR, 0, 0, "A"))
                            .Append(ChoiceRecord(0, "", 10, 20, CHOICE_PAIR, 0, 0, "B"));
  CObjQuestion* q = ReadQuestionRecord(
      QuestionRecord(BasePart(40, 4), QuestionFields(QTYPE_FILLBLANK, QFLAG_PERSIST, choices, 2)), 12);
  EXPECT_EQ(q->GetId(), 40);
  EXPECT_EQ(q->GetParent(), Plate(4));
  EXPECT_EQ(q->m_nQuestionType, QTYPE_FILLBLANK);
  // The feedback flag is not in the stored flags. It is added because the record brings feedback.
  EXPECT_EQ(q->m_nQuestionFlags, QFLAG_PERSIST | QFLAG_FEEDBACK);
  EXPECT_EQ(q->m_nTextId, 41);
  EXPECT_EQ(q->m_nImageId, 42);
  EXPECT_EQ(q->m_nMaxLength, 25);
  EXPECT_EQ(q->m_pAnswerVar, title_.FindVariableById(900));
  EXPECT_EQ(q->m_correctAction.m_nKind, ACTION_DISPLAYMSG);
  EXPECT_EQ(q->m_correctAction.m_nTarget, TARGET_CUSTOMMSG);  // the object id comes later and wins
  EXPECT_EQ(q->m_correctAction.m_nTargetObjectId, 60);
  EXPECT_EQ(q->m_correctAction.m_strTargetString, u"Well done");
  EXPECT_EQ(q->m_nCorrectFeedbackMethod, 3);
  // An empty text and the object id -1 mean no feedback, so no action may be made for the
  // incorrect side.
  EXPECT_EQ(q->m_incorrectAction.m_nKind, ACTION_NONE);
  EXPECT_EQ(q->m_answers, (WStringArray{u"Paris", u"Rome"}));
  EXPECT_EQ(q->m_nEntryId, 43);
  EXPECT_EQ(q->m_nWeight, 4);
  EXPECT_EQ(q->m_nDropListId, 44);
  ASSERT_EQ(q->m_choices.size(), 2u);
  const CQuestionChoice& a = Choice(q, 0);
  // As with the feedback flag of the question, the item flag is added by reading and was not in
  // the record.
  EXPECT_EQ(a.m_nChoiceFlags, CHOICEFLAG_CORRECT | CHOICEFLAG_ITEM);
  EXPECT_EQ(a.m_choiceItem.m_nTarget, TARGET_CUSTOMMSG);
  EXPECT_EQ(a.m_choiceItem.m_strTargetString, u"Yes!");
  EXPECT_EQ(a.m_nTextObjectId, 50);
  EXPECT_EQ(a.m_nButtonObjectId, 52);
  // The record holds the point (100, 200). Outside drag-and-drop it becomes a square of 25,
  // reaching 12 to the left and top and 13 to the right and bottom.
  EXPECT_EQ(a.m_rcPoint, (RECT{88, 188, 113, 213}));
  EXPECT_EQ(a.m_nRightTextObjectId, 53);
  EXPECT_EQ(a.m_nRightImageObjectId, 54);
  EXPECT_EQ(a.m_strDisplayText, u"shown");
  EXPECT_EQ(a.m_strChoiceText, u"A");
  EXPECT_EQ(Choice(q, 1).m_strChoiceText, u"B");
}

TEST_F(QuestionTest, LegacyRecordVersionRules) {
  // Checks which stored values are changed by the format. In format 11 a fillblank question gains
  // anyanswer, and multchoice with allowmultiple becomes the type for several answers. In format
  // 12 both stay as stored.
  struct Case {
    int32_t version;
    uint32_t type, flags;
    int32_t expectType;
    uint32_t expectFlags;
  } cases[] = {
      {11, QTYPE_FILLBLANK, 0, QTYPE_FILLBLANK, QFLAG_ANYANSWER},
      {12, QTYPE_FILLBLANK, 0, QTYPE_FILLBLANK, 0},
      {11, QTYPE_MULTCHOICE, QFLAG_ALLOWMULTIPLE, QTYPE_MULTRESPONSE, QFLAG_ALLOWMULTIPLE},
      {12, QTYPE_MULTCHOICE, QFLAG_ALLOWMULTIPLE, QTYPE_MULTCHOICE, QFLAG_ALLOWMULTIPLE},
      {12, QTYPE_LIKERT, QFLAG_SURVEY, QTYPE_LIKERT, QFLAG_SURVEY},
  };
  for (const Case& c : cases) {
    // The cases reuse the id 40, so each begins with an empty title.
    MakeTitle();
    // The record ends after the flags word: everything later keeps its default.
    CObjQuestion* q = ReadQuestionRecord(QuestionRecord(BasePart(40, 4), Bytes().U32(c.type).U32(c.flags)), c.version);
    EXPECT_EQ(q->m_nQuestionType, c.expectType) << c.version;
    EXPECT_EQ(q->m_nQuestionFlags, c.expectFlags) << c.version;
    // The weight starts at 1 and not at 0, so a question from a short record is still worth
    // something.
    EXPECT_EQ(q->m_nWeight, 1);
    EXPECT_EQ(q->m_nTextId, 0);
    EXPECT_TRUE(q->m_choices.empty());
  }
  // Before format 8 the base part is the plain object record.
  MakeTitle();
  Bytes plain;
  // This older base part has no room for the newer object data: an id of 40, the parent 4, an
  // empty string and four zero words. Reading it by the later layout would lose the position of
  // the type word that follows.
  plain.I32(40).I32(4).Str("").U32(0).U32(0).U32(0).U32(0);
  CObjQuestion* q = ReadQuestionRecord(QuestionRecord(plain, Bytes().U32(QTYPE_ESSAY)), 7);
  EXPECT_EQ(q->GetId(), 40);
  EXPECT_EQ(q->m_nQuestionType, QTYPE_ESSAY);
}

TEST_F(QuestionTest, LegacyDragDropChoiceMakesItsZone) {
  title_.m_nVersion = 11;
  // The question is made directly and not read, because choices need its type to decide on zones
  // and its zone list to add to.
  CObjQuestion q(&title_, nullptr, WString(), QTYPE_DRAGDROP);
  // The question is shared by the cases, so the zone count is a running total: 1, then 2, and
  // still 2 after the distractor.
  struct Case {
    uint32_t type;
    int32_t w, h;
    size_t zones;
    RECT rect;
  } cases[] = {
      {CHOICE_PAIR, 20, 10, 1, {20, 35, 40, 45}},
      {CHOICE_PAIR, 0, 10, 2, {20, 30, 40, 50}},
      {CHOICE_LEFTDISTRACTOR, 20, 10, 2, {}},
  };
  for (const Case& c : cases) {
    // The second case has a width of 0, which makes the given height of 10 unused as well. The
    // zone is then 20 by 20 around (30, 40), giving 20, 30, 40, 50.
    const Bytes record = ChoiceRecord(0, "", 30, 40, c.type, c.w, c.h, "item");
    CBinaryFile file(record.Data());
    CQuestionChoice choice;
    // The result is the number of bytes the record took up, including its length word. A caller
    // can add it to its position to reach the next record.
    EXPECT_EQ(choice.ReadBinary(&title_, &q, file), record.Size());
    ASSERT_EQ(q.m_dropZones.size(), c.zones);
    // A distractor belongs nowhere, so it gets no allowed zone and the checks on the newest zone
    // do not apply to it.
    if (c.type == CHOICE_LEFTDISTRACTOR) {
      EXPECT_TRUE(choice.m_possibleZones.empty());
      continue;
    }
    EXPECT_EQ(q.m_dropZones.back()->m_rect, c.rect);
    // Zone names count from 1 while the positions in the allowed list count from 0, so the second
    // zone is named "2" but entered as 1.
    EXPECT_EQ(q.m_dropZones.back()->m_strName, WString::Format(u"%d", int(c.zones)));
    EXPECT_EQ(choice.m_possibleZones, (std::vector<uint32_t>{uint32_t(c.zones - 1)}));
    // In a drag-and-drop question the point goes into the zone, and the choice's own rectangle
    // stays empty.
    EXPECT_EQ(choice.m_rcPoint, (RECT{}));
  }

  // A record that ends early leaves later fields alone; a longer one is
  // passed over to its end.
  CBinaryFile shortFile(Bytes().U32(12).U32(CHOICEFLAG_CORRECT).U32(0).Data());
  CQuestionChoice early;
  EXPECT_EQ(early.ReadBinary(&title_, &q, shortFile), 12u);
  EXPECT_TRUE(early.IsCorrect());
  EXPECT_EQ(early.m_nChoiceType, CHOICE_PAIR);

  Bytes body;
  body.U32(0).Str("").I32(1).I32(2).I32(3).I32(0).I32(0).I32(0).I32(0).Str("").I32(0).U32(1).I32(0).I32(0).Str("t");
  // An extra word behind the last known field, such as a longer record would have. It is inside
  // the frame, so the length covers it.
  body.U32(0xDEAD);
  const Bytes longer = body.Framed();
  // The word 7 stands for whatever comes after the record, so that reading too far would be
  // possible and show up in the position.
  CBinaryFile longFile(Bytes(longer).U32(7).Data());
  CQuestionChoice later;
  EXPECT_EQ(later.ReadBinary(&title_, &q, longFile), longer.Size());
  EXPECT_EQ(later.m_strChoiceText, u"t");
  // The position must be at the end of the frame and not behind the last field that was
  // understood. Otherwise the next record would start in the middle of this one.
  EXPECT_EQ(longFile.GetPosition(), longer.Size());
}

// In titles before format 12 a true/false choice with feedback of its own
// gives it to the question; a choice without any keeps the question's.
TEST_F(QuestionTest, OldTrueFalseChoiceFeedbackGoesToTheQuestion) {
  // Both choices pass 0 as the feedback object. The text "Not quite" therefore stands alone, and
  // the choice True has no feedback whatsoever.
  const Bytes choices = Bytes()
                            .Append(ChoiceRecord(CHOICEFLAG_CORRECT, "", 0, 0, CHOICE_PAIR, 0, 0, "True", 0))
                            .Append(ChoiceRecord(0, "Not quite", 0, 0, CHOICE_PAIR, 0, 0, "False", 0));
  Bytes fields;
  fields.U32(QTYPE_TRUEFALSE).U32(0).I32(0).I32(0).I32(0).I32(0).Str("Well done").Str("Wrong");
  fields.U32(2).Append(choices);
  CObjQuestion* q = ReadQuestionRecord(QuestionRecord(BasePart(40, 4), fields), 11);
  // The references are resolved by a separate call here, before the checks look at where the
  // feedback ended up.
  title_.ResolveTreeLinks(title_.m_pRoot);
  // True has no feedback to give, so the question's own text must not be overwritten with nothing.
  EXPECT_EQ(q->m_correctAction.m_strTargetString, u"Well done");
  EXPECT_EQ(q->m_correctAction.m_nKind, ACTION_DISPLAYMSG);
  // The choice's text replaces "Wrong", which the record had stored for the question.
  EXPECT_EQ(q->m_incorrectAction.m_strTargetString, u"Not quite");
  EXPECT_EQ(q->m_nIncorrectFeedbackMethod, 3);
}

// Copying takes what a title stores and leaves out what belongs to a running answer. A copied link
// would point at a partner or zone of another question. No title is needed, so this test does
// without the fixture.
TEST(QuestionChoice, CopiesStoredFieldsAndNoAnswerState) {
  CQuestionChoice a;
  auto* object = reinterpret_cast<CBaseObject*>(&a);  // only compared, never used
  auto* variable = reinterpret_cast<CVariable*>(&a);
  // The numbers and texts set below mostly differ from one another, so that two fields swapped in
  // the copy do not go unnoticed.
  a.m_nChoiceFlags = CHOICEFLAG_CORRECT;
  a.m_strChoiceName = u"name";
  a.m_nChoiceValue = 3;
  a.m_nTextObjectId = 4;
  a.m_pTextObject = object;
  a.m_nImageObjectId = 5;
  a.m_pImageObject = object;
  a.m_nButtonObjectId = 6;
  a.m_pButtonObject = object;
  a.m_choiceItem.m_strName = u"item";
  a.m_nFeedbackMethod = 2;
  a.m_possibleZones = {7, 8};
  a.m_rcPoint = RECT{1, 2, 3, 4};
  a.m_nDropWidth = 9;
  a.m_nDropHeight = 10;
  // One more than the default type, since a field that still has its default could not show that
  // it was copied.
  a.m_nChoiceType = CHOICE_PAIR + 1;
  a.m_nRightTextObjectId = 11;
  a.m_pRightTextObject = object;
  a.m_nRightImageObjectId = 12;
  a.m_pRightImageObject = object;
  a.m_strChoiceText = u"left";
  a.m_strChoiceTextRight = u"right";
  a.m_nRelationship = RELATION_INVALID + 1;
  a.m_pValueVar = variable;
  a.m_pValue2Var = variable;
  // Not copied: the centre-point mark, the display text and the answer state.
  a.m_bCenterPoint = 1;
  a.m_strDisplayText = u"shown";
  // The links point back at the choice itself, which is enough, as the checks just ask whether
  // they are null.
  a.m_pPendingPartner = a.m_pMatchedPartner = a.m_pMatchedBy = &a;
  a.m_pDroppedZone = reinterpret_cast<CQuestionDropZone*>(&a);

  // Gathers the stored fields into one value for comparing. A new stored field has to be set above
  // and added here too, or a copy that forgets it will still pass.
  auto stored = [](const CQuestionChoice& c) {
    return std::make_tuple(c.m_nChoiceFlags, c.m_strChoiceName, c.m_nChoiceValue, c.m_nTextObjectId, c.m_pTextObject,
                           c.m_nImageObjectId, c.m_pImageObject, c.m_nButtonObjectId, c.m_pButtonObject,
                           c.m_choiceItem.m_strName, c.m_nFeedbackMethod, c.m_possibleZones, c.m_rcPoint.left,
                           c.m_rcPoint.top, c.m_rcPoint.right, c.m_rcPoint.bottom, c.m_nDropWidth, c.m_nDropHeight,
                           c.m_nChoiceType, c.m_nRightTextObjectId, c.m_pRightTextObject, c.m_nRightImageObjectId,
                           c.m_pRightImageObject, c.m_strChoiceText, c.m_strChoiceTextRight, c.m_nRelationship,
                           c.m_pValueVar, c.m_pValue2Var);
  };
  CQuestionChoice copy(a);
  CQuestionChoice assigned;
  // Given before the assignment to show that the old text survives it. Assignment leaves the
  // display text alone, whereas a newly made copy begins with an empty one.
  assigned.m_strDisplayText = u"kept";
  assigned = a;
  // Construction and assignment are separate ways of copying and can go out of step, so both
  // results go through the same checks.
  for (const CQuestionChoice* c : {&copy, &assigned}) {
    EXPECT_EQ(stored(*c), stored(a));
    EXPECT_EQ(c->m_bCenterPoint, 0);
    EXPECT_EQ(c->m_pPendingPartner, nullptr);
    EXPECT_EQ(c->m_pMatchedPartner, nullptr);
    EXPECT_EQ(c->m_pMatchedBy, nullptr);
    EXPECT_EQ(c->m_pDroppedZone, nullptr);
  }
  EXPECT_EQ(copy.m_strDisplayText, u"");
  EXPECT_EQ(assigned.m_strDisplayText, u"kept");
}
