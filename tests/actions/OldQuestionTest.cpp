// Question pages of the older question form read from title XML and from
// legacy records.
#include <gtest/gtest.h>

#include "ActionsFixture.h"
#include "actions/OldQuestion.h"
#include "platform/text/ManualClock.h"

namespace {

class OldQuestions : public ActionsTest {
 protected:
  // The question is allocated with new and handed to the title's tree before it is read, so the
  // returned pointer stays usable while the tree holds it and callers do not delete it.
  COldQuestion* Read(const std::string& xml) {
    XmlSnippet s(xml);
    auto* q = new COldQuestion(&title_);
    title_.m_pRoot->AppendChild(q);
    q->ReadXml(&title_, s.Root());
    return q;
  }
  // For XML that must fail. The question stays on the stack and is never put in the tree, so
  // nothing is left behind when reading breaks off. In the cases here the error text is the name
  // of the attribute with the bad value.
  std::u16string Error(const std::string& xml) {
    XmlSnippet s(xml);
    COldQuestion q(&title_);
    return ErrorOf([&] { q.ReadXml(&title_, s.Root()); });
  }
};

TEST_F(OldQuestions, NamesOfTypesAndAlignments) {
  // The position in the list is the expected numeric value, "invalid" being 0 and "instructions"
  // 8, so the order must not change. Legacy records store the type as a number too, which ties
  // these values to old data.
  const char* types[] = {"invalid",   "truefalse", "multchoice", "shortanswer", "essay",
                         "fillblank", "matching",  "dragdrop",   "instructions"};
  for (int32_t i = 0; i < 9; ++i)
    EXPECT_EQ(Read(std::string("<question questiontype='") + types[i] + "'/>")->m_nQuestionType, i);
  // An unknown name is an error; it does not fall back to the "invalid" type.
  EXPECT_EQ(Error("<question questiontype='hotspot'/>"), u"questiontype");
  const char* aligns[] = {"above", "below", "left", "right"};
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(Read(std::string("<question imagealign='") + aligns[i] + "'/>")->m_nImageAlign, i);
  EXPECT_EQ(Error("<question imagealign='center'/>"), u"imagealign");
  // A choice's own imagealign goes through the same kind of check as the question's.
  EXPECT_EQ(Error("<question><choice imagealign='top'/></question>"), u"imagealign");
}

TEST_F(OldQuestions, ChoicesPairsFeedbackAndAnswers) {
  // The two choices are uneven on purpose: the second lacks correctanswer, imagealign and point
  // and names an unknown image. This shows which lists get an entry per choice and which do not.
  COldQuestion* q = Read(
      "<question questiontype='multchoice' image='100' allowmultiple='true' gradeindividually='1'>"
      "<questiontext>Pick</questiontext><numchoices>2</numchoices><maxlength>9</maxlength>"
      "<actionitem actiontaken='goto' target='object' targetobject='3'/>"
      "<choice correctanswer='true' image='100' imagealign='left'><choicetext>One</choicetext>"
      "<feedbacktext>Right</feedbacktext><point><x>3</x><y>4</y></point></choice>"
      "<choice image='555'><choicetext>Two</choicetext></choice>"
      "<feedbackincorrect>No</feedbackincorrect><feedbackcorrect>Yes</feedbackcorrect></question>");
  EXPECT_EQ(q->m_strQuestionText, u"Pick");
  EXPECT_EQ(q->m_bHasImage, 1);
  EXPECT_EQ(q->m_pImage, Res(100));
  EXPECT_EQ(q->m_bAllowMultiple, 1);
  EXPECT_EQ(q->m_bGradeIndividually, 1);
  EXPECT_EQ(q->m_nNumChoices, 2u);
  EXPECT_EQ(q->m_nMaxLength, 9u);
  // A choice without "correctanswer" still adds its value; an unknown image
  // adds nothing.
  EXPECT_EQ(q->m_choiceValues, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(q->m_choiceTexts, (WStringArray{u"One", u"Two"}));
  // One image for two choices: the image and alignment lists can be shorter than the text list, so
  // an index into the texts need not fit them.
  EXPECT_EQ(q->m_choiceImages, std::vector<CRes*>{Res(100)});
  EXPECT_EQ(q->m_choiceImageAligns, std::vector<uint32_t>{IMAGEALIGN_LEFT});
  // A point is packed into one number, y in the upper 16 bits and x in the lower: x 3 and y 4 give
  // 0x00040003.
  EXPECT_EQ(q->m_choicePoints, std::vector<uint32_t>{0x00040003u});
  EXPECT_EQ(q->m_feedbackMarks, (std::vector<uint32_t>{1}));
  // The text for a correct answer comes first although the XML gives the incorrect one first. The
  // choice's own feedback "Right" is not in this list.
  EXPECT_EQ(q->m_feedbackTexts, (WStringArray{u"Yes", u"No"}));
  EXPECT_EQ(q->m_actionItem.m_nTargetObjectId, 3);

  // The left column fills the choice lists, with its answer as the value, and the right column
  // fills the separate right-hand lists. Image -1 is kept as a special pointer value, unlike the
  // unknown 555 above, which adds no entry.
  COldQuestion* m = Read(
      "<question questiontype='matching'><matchingpair>"
      "<leftcolumn image='-1' imagealign='above'><choicetext>L</choicetext><answer>2</answer></leftcolumn>"
      "<rightcolumn image='-1' imagealign='below'><choicetext>R</choicetext></rightcolumn>"
      "</matchingpair></question>");
  EXPECT_EQ(m->m_choiceTexts, WStringArray{u"L"});
  EXPECT_EQ(m->m_choiceValues, std::vector<uint32_t>{2});
  EXPECT_EQ(m->m_choiceImages, std::vector<CRes*>{MinusOnePtr<CRes>()});
  EXPECT_EQ(m->m_rightTexts, WStringArray{u"R"});
  EXPECT_EQ(m->m_rightImages, std::vector<CRes*>{MinusOnePtr<CRes>()});
  EXPECT_EQ(m->m_rightImageAligns, std::vector<uint32_t>{IMAGEALIGN_BELOW});

  struct TrueFalse {
    const char* children;
    WStringArray texts;
  };
  // Answers replace the default texts by position, so a single answer changes the first text and
  // leaves "False" in place.
  const TrueFalse cases[] = {
      {"", {u"True", u"False"}},
      {"<answer>Yes</answer>", {u"Yes", u"False"}},
      {"<answer>A</answer><answer>B</answer>", {u"A", u"B"}},
  };
  for (const TrueFalse& c : cases)
    EXPECT_EQ(Read(std::string("<question questiontype='truefalse'>") + c.children + "</question>")->m_choiceTexts,
              c.texts)
        << c.children;
}

TEST_F(OldQuestions, ReferencesAndReset) {
  COldQuestion* q = Read(
      "<question questiontype='dragdrop'><numchoices>2</numchoices>"
      "<actionitem actiontaken='show' target='thisobj' targetobject='4' subtargetobject='3'/></question>");
  // Reading keeps just the ids; the pointers are set in this step, once the objects can be looked
  // up in the title.
  q->ResolveReferences(&title_);
  // Unlike an action's, the item's target object is resolved for thisobj.
  EXPECT_EQ(q->m_actionItem.m_pTargetObject, text_);
  EXPECT_EQ(q->m_actionItem.m_pSubTarget, button_);
  // The set names objects about to go, and a pointer to one of them has to become null or it would
  // dangle.
  q->DropReferences(RemovedObjectSet{text_});
  EXPECT_EQ(q->m_actionItem.m_pTargetObject, nullptr);

  ManualClock clock(777);
  // The clock is a local object, so it is taken out again with SetClock(nullptr) before the test
  // ends and it is destroyed.
  SetClock(&clock);
  q->m_strAnswer = u"x";
  q->ResetAnswer();
  SetClock(nullptr);
  EXPECT_EQ(q->m_strAnswer, u"");
  // Two entries come from numchoices 2, as this question has no choice elements at all. Each is
  // reset to -1, stored unsigned as 0xFFFFFFFF.
  EXPECT_EQ(q->m_answerValues, (std::vector<uint32_t>{uint32_t(-1), uint32_t(-1)}));
  EXPECT_EQ(q->m_startTime, 777);
  EXPECT_EQ(q->FindFirstPage(), q);
}

// The fields after the container part.
Bytes QuestionFields(const char* first, const char* second) {
  Bytes b;
  b.I32(9).Append(Bytes().I32(ACTION_SHOW).Framed());  // stored value, action item
  b.I32(OLDQUESTION_TRUEFALSE).Str("Is it?").I32(1).I32(100).I32(IMAGEALIGN_LEFT);
  b.U32(2).U32(5).I32(1);              // choices, max length, allow multiple
  b.U32(1).U32(1).U32(1).Str("fb");    // feedback marks and texts
  b.U32(2).U32(1).U32(0);              // choice values
  b.U32(2).Str(first).Str(second);     // choice texts
  b.U32(3).I32(100).I32(-1).I32(555);  // choice images, the last unknown
  b.U32(1).U32(IMAGEALIGN_ABOVE);      // choice image alignments
  b.U32(1).I32(7).I32(8);              // choice points
  b.U32(1).Str("right");               // right texts
  b.U32(1).I32(0);                     // right images
  b.U32(1).U32(IMAGEALIGN_BELOW);      // right alignments
  b.I32(1);                            // grade individually
  return b;
}

TEST_F(OldQuestions, Records) {
  Bytes record = ContainerPart(80, 1);
  record.Append(QuestionFields("true", "true"));
  COldQuestion q(&title_);
  ReadRecord(q, record, 12);
  EXPECT_EQ(q.m_nStoredValue, 9);
  EXPECT_EQ(q.m_actionItem.m_nKind, ACTION_SHOW);
  EXPECT_EQ(q.m_strQuestionText, u"Is it?");
  EXPECT_EQ(q.m_pImage, Res(100));
  EXPECT_EQ(q.m_nImageAlign, IMAGEALIGN_LEFT);
  EXPECT_EQ(q.m_nNumChoices, 2u);
  EXPECT_EQ(q.m_feedbackTexts, WStringArray{u"fb"});
  EXPECT_EQ(q.m_choiceValues, (std::vector<uint32_t>{1, 0}));
  // Two texts "true" from an older title become "True" and "False".
  EXPECT_EQ(q.m_choiceTexts, (WStringArray{u"True", u"False"}));
  // Three stored ids give two entries: 100 is found, -1 becomes the special pointer and the
  // unknown 555 is dropped. Id 0 in the right images below is different again: it keeps its place
  // as a null entry.
  EXPECT_EQ(q.m_choiceImages, (std::vector<CRes*>{Res(100), MinusOnePtr<CRes>()}));
  EXPECT_EQ(q.m_choicePoints, std::vector<uint32_t>{0x00080007u});
  EXPECT_EQ(q.m_rightTexts, WStringArray{u"right"});
  EXPECT_EQ(q.m_rightImages, std::vector<CRes*>{nullptr});
  EXPECT_EQ(q.m_rightImageAligns, std::vector<uint32_t>{IMAGEALIGN_BELOW});
  EXPECT_EQ(q.m_bGradeIndividually, 1);
  // The question lives on the stack, so it must leave the tree before it is destroyed; otherwise
  // the root would keep a pointer to a dead object.
  title_.m_pRoot->RemoveChild(&q);

  // One "True" among the texts is enough to leave both as they are; the rewrite needs "true"
  // twice.
  Bytes mixed = ContainerPart(81, 1);
  mixed.Append(QuestionFields("True", "true"));
  COldQuestion m(&title_);
  ReadRecord(m, mixed, 12);
  EXPECT_EQ(m.m_choiceTexts, (WStringArray{u"True", u"true"}));
  title_.m_pRoot->RemoveChild(&m);

  // A record that ends inside the choice values: the lists hold what was
  // read, the rest keeps its defaults.
  Bytes cut = ContainerPart(82, 1);
  const Bytes fields = QuestionFields("true", "true");
  // The sum follows the fields: stored value 4, framed action item 8, type 4, "Is it?" 4 + 6, six
  // numbers 24, feedback marks 8, feedback texts 4 + 4 + 2, then the count of the choice values
  // and the first of them, 8. That makes 76 bytes, so the count promises two values and one is
  // there. A changed field before this point needs a new sum.
  cut.Append(fields.Cut(4 + 8 + 4 + 10 + 24 + 8 + 10 + 8));
  COldQuestion c(&title_);
  ReadRecord(c, cut, 12);
  EXPECT_EQ(c.m_choiceValues, std::vector<uint32_t>{1});
  EXPECT_TRUE(c.m_choiceTexts.empty());
  EXPECT_EQ(c.m_bGradeIndividually, 0);
  title_.m_pRoot->RemoveChild(&c);
}

}  // namespace
