/*
 * Handles the objects that show one question on a results page: it reads their ids, writes the
 * question number and the learner's answer, and moves them together. ResolveReferences has to turn
 * the ids into pointers first. For a group that is kept, the page's layout calls UpdateTexts,
 * which can change the height, and then SetGroupTop, which shifts the objects to their place in
 * the stack. Where a question is graded by choice, a group stands for one choice and shows that
 * part of the answer.
 */
#include "actions/TestResultsQuestionGroup.h"

#include <tinyxml.h>

#include "actions/RichTextMeasurer.h"
#include "actions/TestResults.h"
#include "common/BinaryFile.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/AppCommon.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/sys/StringTable.h"

namespace {

// The title's own message wins; the resource string steps in when there is no application object
// or the message is empty.
WString NotAnsweredText() {
  WString text;
  if (CAppCommon* app = CAppCommon::Instance()) app->GetTitleMessage(IDS_NOT_ANSWERED, text, false);
  if (text.IsEmpty()) text = LoadResString(IDS_NOT_ANSWERED);
  return text;
}

// The learner's answer for one choice of the answer text.
WString NarrowToChoice(const CObjQuestion* q, const WString& answer, const WString& choice) {
  // A multiple-response answer lists the chosen texts as a multiple-choice
  // answer does: it is narrowed the same way.
  const int32_t type = q->m_nQuestionType;
  if (type == QTYPE_MULTCHOICE || type == QTYPE_HOTSPOT || type == QTYPE_MULTRESPONSE) {
    // The added commas make whole items match: in "Red,Blue" the choice "Blue" is found, but "Re"
    // is not.
    if ((u"," + answer + u",").Find(u"," + choice + u",") >= 0) return choice;
    return NotAnsweredText() + u" " + choice;
  }
  // For a pair, the part up to the dash selects the learner's item. Choice "A-3" gives the prefix
  // "A-", so the answer "A-1,B-2" yields "A-1", even though it differs from the choice.
  const int dash = choice.Find(u'-');
  const WString prefix = dash >= 0 ? choice.Left(dash + 1) : WString();
  int start = 0;
  while (start <= answer.GetLength()) {
    int comma = answer.Find(u',', start);
    if (comma < 0) comma = answer.GetLength();
    WString item = answer.Mid(start, comma - start);
    if (dash < 0) return item;  // no pair: the first item
    if (item.Find(prefix) == 0) return item;
    start = comma + 1;
  }
  return NotAnsweredText();
}

}  // namespace

// The page's layout and UpdateTexts both ask this, so that gathering several groups for a question
// and narrowing their answers go together.
bool HasChoiceGroups(const CObjQuestion* q) {
  if (!q->HasFlag(QFLAG_GRADEINDIVIDUALLY) || q->IsSurveyQuestion()) return false;
  switch (q->m_nQuestionType) {
    case QTYPE_MULTCHOICE:
    case QTYPE_HOTSPOT:
    case QTYPE_MATCHING:
    case QTYPE_DRAGDROP:
    case QTYPE_ORDINAL:
    case QTYPE_MULTRESPONSE:
      return true;
    default:
      return false;
  }
}

CTestResultsQuestionGroup::CTestResultsQuestionGroup(CTitleData* title, CBaseObject* parent, const WString& name)
    : CGroupObject(title, parent, TAG_TRQG, name) {
  if (title) title->NotifyObjectCreated(this);
}

void CTestResultsQuestionGroup::ReadXml(CTitleData* title, const TiXmlElement* element) {
  // A height of 0 makes UpdateTexts measure the designed answer text again after a new read.
  m_nTop = 0;
  m_nAnswerHeight = 0;
  CGroupObject::ReadXml(title, element);
  struct IdAttribute {
    const char* name;
    int32_t* id;
  };
  const IdAttribute ids[] = {
      {"questionid", &m_nQuestionId},           {"quessubidx", &m_nChoiceIndex},
      {"quesnumid", &m_nNumberObjectId},        {"quesnumtxtid", &m_nNumberTextObjectId},
      {"questextid", &m_nQuestionTextObjectId}, {"studansid", &m_nStudentAnswerObjectId},
      {"corransid", &m_nCorrectAnswerObjectId}, {"linktoquesid", &m_nLinkObjectId},
  };
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    for (const IdAttribute& i : ids)
      if (XmlNameIs(a, i.name)) *i.id = XmlGetInt(a);
}

uint32_t CTestResultsQuestionGroup::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CGroupObject::ReadBinary(title, file, part); });
  // The record has a value here that is not used; it must still be read so that the ids after it
  // line up.
  uint32_t ignored = 0;
  r.U32(ignored);
  for (int32_t* id : {&m_nQuestionId, &m_nChoiceIndex, &m_nNumberObjectId, &m_nQuestionTextObjectId,
                      &m_nStudentAnswerObjectId, &m_nCorrectAnswerObjectId, &m_nLinkObjectId, &m_nNumberTextObjectId})
    r.I32(*id);
  return r.Consumed();
}

void CTestResultsQuestionGroup::ResolveReferences(CTitleData* title) {
  auto find = [&](int32_t id) { return FindObjectOrNone(title, id); };
  m_pQuestion = find(m_nQuestionId);
  m_pNumberObject = find(m_nNumberObjectId);
  m_pNumberTextObject = find(m_nNumberTextObjectId);
  m_pQuestionTextObject = find(m_nQuestionTextObjectId);
  m_pStudentAnswerObject = find(m_nStudentAnswerObjectId);
  m_pCorrectAnswerObject = find(m_nCorrectAnswerObjectId);
  m_pLinkObject = find(m_nLinkObjectId);
  if (m_pLinkObject) {
    // Just the first action child gets the flag. Setting a bit again changes nothing, so
    // references can be resolved more than once.
    for (CBaseObject* child : m_pLinkObject->m_children) {
      if (child->GetType() != TAG_ACTN) continue;
      if (auto* action = dynamic_cast<CAction*>(child)) action->m_thenItem.m_nRunFlags |= RUNFLAG_TOMAINVIEW;
      break;
    }
  }
}

void CTestResultsQuestionGroup::DropReferences(const RemovedObjectSet& removed) {
  for (CBaseObject** p : {&m_pQuestion, &m_pNumberObject, &m_pNumberTextObject, &m_pQuestionTextObject,
                          &m_pStudentAnswerObject, &m_pCorrectAnswerObject, &m_pLinkObject})
    if (*p && removed.count(*p)) *p = nullptr;
  CGroupObject::DropReferences(removed);
}

// Children move by the difference, which keeps their offsets: from 300 to 120, a child at 320 goes
// to 140. Objects placed from the bottom stay, as they do not follow the stack. The layout uses
// the returned old top to work out the group's height.
int32_t CTestResultsQuestionGroup::SetGroupTop(int32_t y) {
  const int32_t old = m_nTop;
  m_nTop = y;
  if (y != old) {
    for (CBaseObject* child : m_children) {
      auto* c = child->GetType() == TAG_CWOB ? dynamic_cast<CCWObject*>(child) : nullptr;
      if (!c || (c->m_nObjectFlags & CWFLAG_POSFROMBOTTOM)) continue;
      c->SetTop(c->GetTop(nullptr) + (y - old), nullptr);
    }
  }
  return old;
}

void CTestResultsQuestionGroup::UpdateTexts(CTestResults* page, int32_t number) {
  if (!page) return;
  if (auto* numberText = dynamic_cast<CCWObject*>(m_pNumberTextObject)) {
    RECT bounds;
    numberText->GetRect(&bounds, page);
    const WString text = WString::Format(u"%d", number);
    page->ReplaceObjectText(numberText, &text, bounds);
  }

  auto* answerObject = dynamic_cast<CObjText*>(m_pStudentAnswerObject);
  auto* q = dynamic_cast<CObjQuestion*>(m_pQuestion);
  IRichTextMeasurer* measurer = GetRichTextMeasurer();
  // The number is already written at this point, so a group without a usable answer still shows
  // it.
  if (!answerObject || !q || !IsRealPointer(q->m_pAnswerVar) || !measurer) return;

  WString answer = q->GetAnswer();
  if (answer.IsEmpty()) answer = NotAnsweredText();
  if (HasChoiceGroups(q)) {
    WString choice;
    q->GetChoiceAnswerText(m_nChoiceIndex - 1, &choice);
    answer = NarrowToChoice(q, answer, choice);
  }

  LOGFONTW font{};
  page->GetFont(&font, nullptr);
  RECT bounds;
  answerObject->GetRect(&bounds, page);
  auto rtf = [&] {
    return std::string(answerObject->m_strText.GetBytes(), size_t(answerObject->m_strText.GetLength()));
  };
  // Has to happen before the first answer is written, while the object still holds its designed
  // text; later calls reuse the height.
  if (m_nAnswerHeight == 0) {
    RECT designed = bounds;
    measurer->MeasureRtfText(rtf(), nullptr, designed, font);
    m_nAnswerHeight = designed.bottom - designed.top;
  }
  // Measured from the designed height, so that a shorter answer than the
  // last one gives the room back.
  RECT measured = bounds;
  if (m_nAnswerHeight > 0) measured.bottom = measured.top + m_nAnswerHeight;
  const std::string updated = measurer->MeasureRtfText(rtf(), &answer, measured, font);
  answerObject->m_strText = CUString(updated.data(), int(updated.size()));
  // Without a designed height to start from, the object can grow but not shrink.
  if (measured.bottom <= bounds.bottom && m_nAnswerHeight == 0) return;

  const int32_t change = measured.bottom - bounds.bottom;
  answerObject->SetRect(RECT{bounds.left, bounds.top, bounds.right, measured.bottom}, page);
  if (change == 0) return;
  // Objects that start below the answer's top move by the change in height; those level with it or
  // above stay. If an answer at 100 grows by 40, an object at 130 goes to 170 and one at 100 does
  // not move.
  for (CBaseObject* other :
       {m_pNumberObject, m_pNumberTextObject, m_pQuestionTextObject, m_pCorrectAnswerObject, m_pLinkObject}) {
    auto* c = dynamic_cast<CCWObject*>(other);
    if (!c || c == answerObject) continue;
    const int32_t top = c->GetTop(page);
    if (top > bounds.top) c->SetTop(top + change, page);
  }
}
