/*
 * Loads a test's results page, links it to its status, score and name objects, and stacks its
 * question groups in one column. ReadXml or ReadBinary supplies object ids, and ResolveReferences
 * turns them into pointers before the page is filled. A page-size query leads to
 * LayoutQuestionGroups, which fills the header through UpdateResults, has the kept groups rewrite
 * their texts, then measures and places them. The size is cached until RequestLayout asks for a
 * new one. While a layout runs, the page's own size is zero, a state that Measure and
 * GetTextPageWidth rely on.
 */
#include "actions/TestResults.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "actions/RichTextMeasurer.h"
#include "actions/Test.h"
#include "actions/TestResultsQuestionGroup.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/AppCommon.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/CWObject.h"
#include "objects/GroupObject.h"
#include "objects/ObjGroup.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"

namespace {

struct FlagAttribute {
  const char* name;
  uint32_t flag;
};
// ReadXml sets or clears the bit of an attribute that is present; a bit whose attribute is absent
// keeps its value.
constexpr FlagAttribute kFlagAttributes[] = {
    {"openinpopup", RESULTSFLAG_OPENINPOPUP},
    {"showscore", RESULTSFLAG_SHOWSCORE},
    {"showpfstatus", RESULTSFLAG_SHOWPFSTATUS},
    {"includecorrect", RESULTSFLAG_INCLUDECORRECT},
    {"includeincorrect", RESULTSFLAG_INCLUDEINCORRECT},
    {"includeunanswered", RESULTSFLAG_INCLUDEUNANSWERED},
    {"shownumber", RESULTSFLAG_SHOWNUMBER},
    {"showquestion", RESULTSFLAG_SHOWQUESTION},
    {"showstudentanswer", RESULTSFLAG_SHOWSTUDENTANSWER},
    {"showcorrectanswer", RESULTSFLAG_SHOWCORRECTANSWER},
    {"includelinkback", RESULTSFLAG_INCLUDELINKBACK},
};

// With all three bits set the layout keeps groups without checking answers; with none set it
// leaves out all groups of a test.
constexpr uint32_t kIncludeFlags =
    RESULTSFLAG_INCLUDECORRECT | RESULTSFLAG_INCLUDEINCORRECT | RESULTSFLAG_INCLUDEUNANSWERED;

void SetVisible(CBaseObject* object, bool visible) {
  if (auto* content = dynamic_cast<CCWObject*>(object)) content->m_bVisible = visible ? 1 : 0;
  else if (auto* group = dynamic_cast<CGroupObject*>(object)) group->m_bVisible = visible ? 1 : 0;
}

bool IsLarger(const RECT& a, const RECT& b) {
  return WrapSub(a.right, a.left) > WrapSub(b.right, b.left) || WrapSub(a.bottom, a.top) > WrapSub(b.bottom, b.top);
}

}  // namespace

CTestResults::CTestResults(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_TRST, name) {
  m_nInherit = INHERIT_NONE;
  m_nWidth = 412;
  m_nHeight = 430;
  if (title) title->NotifyObjectCreated(this);
}

void CTestResults::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CPlate::ReadXml(title, element);
  struct IdAttribute {
    const char* name;
    int32_t* id;
    CBaseObject** object;
  };
  const IdAttribute ids[] = {
      {"titleid", &m_nTitleTextId, &m_pTitleText},
      {"studentnamelabelid", &m_nStudentNameLabelId, &m_pStudentNameLabel},
      {"studentnameid", &m_nStudentNameId, &m_pStudentName},
      {"scorelabelid", &m_nScoreLabelId, &m_pScoreLabel},
      {"scoreid", &m_nScoreId, &m_pScore},
      {"statuspassid", &m_nStatusPassId, &m_pStatusPass},
      {"statusfailid", &m_nStatusFailId, &m_pStatusFail},
      {"statusnotgradedid", &m_nStatusNotGradedId, &m_pStatusNotGraded},
      {"okbuttonid", &m_nOkButtonId, &m_pOkButton},
      {"printbuttonid", &m_nPrintButtonId, &m_pPrintButton},
  };
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    for (const FlagAttribute& f : kFlagAttributes) {
      if (!XmlNameIs(a, f.name)) continue;
      if (XmlGetBool(a)) m_nResultsFlags |= f.flag;
      else m_nResultsFlags &= ~f.flag;
    }
    // Reading an id clears the pointer that went with the old one, so the two cannot disagree
    // until ResolveReferences looks it up.
    for (const IdAttribute& i : ids) {
      if (!XmlNameIs(a, i.name)) continue;
      *i.id = XmlGetInt(a);
      *i.object = nullptr;
    }
  }
}

uint32_t CTestResults::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CPlate::ReadBinary(title, file, part); });
  r.U32(m_nResultsFlags);
  // This is the order of the ids in the record, which differs from the XML table; reordering the
  // list would load ids into the wrong members.
  for (int32_t* id : {&m_nScoreLabelId, &m_nTitleTextId, &m_nStatusPassId, &m_nStatusFailId, &m_nOkButtonId,
                      &m_nPrintButtonId, &m_nScoreId, &m_nStudentNameLabelId, &m_nStudentNameId, &m_nStatusNotGradedId})
    r.I32(*id);
  return r.Consumed();
}

void CTestResults::ResolveReferences(CTitleData* title) {
  auto find = [&](int32_t id) { return FindObjectOrNone(title, id); };
  m_pTitleText = find(m_nTitleTextId);
  m_pStudentNameLabel = find(m_nStudentNameLabelId);
  m_pStudentName = find(m_nStudentNameId);
  m_pScoreLabel = find(m_nScoreLabelId);
  m_pScore = find(m_nScoreId);
  m_pStatusPass = find(m_nStatusPassId);
  m_pStatusFail = find(m_nStatusFailId);
  m_pStatusNotGraded = find(m_nStatusNotGradedId);
  m_pOkButton = find(m_nOkButtonId);
  m_pPrintButton = find(m_nPrintButtonId);
}

// The page does not own these objects. A cleared pointer is enough, because the update code checks
// for null before it uses one.
void CTestResults::DropReferences(const RemovedObjectSet& removed) {
  for (CBaseObject** p : {&m_pTitleText, &m_pStudentNameLabel, &m_pStudentName, &m_pScoreLabel, &m_pScore,
                          &m_pStatusPass, &m_pStatusFail, &m_pStatusNotGraded, &m_pOkButton, &m_pPrintButton})
    if (*p && removed.count(*p)) *p = nullptr;
  CPlate::DropReferences(removed);
}

// During a layout m_nWidth is 0 and a page-size query answers 0, so the width saved at the start
// stands in for it.
int32_t CTestResults::GetTextPageWidth() {
  if (m_bLayingOut) return m_nDesignWidth;
  int32_t width = 0;
  GetPageSize(&width, nullptr);
  return width;
}

RECT CTestResults::ReplaceObjectText(CBaseObject* object, const WString* text, const RECT& bounds) {
  auto* textObject = dynamic_cast<CObjText*>(object);
  IRichTextMeasurer* measurer = GetRichTextMeasurer();
  if (!textObject || !measurer) return bounds;
  LOGFONTW font{};
  GetFont(&font, nullptr);
  const std::string rtf(textObject->m_strText.GetBytes(), size_t(textObject->m_strText.GetLength()));
  // Goes in as the bounds and comes back as the rectangle that the new text needs.
  RECT measured = bounds;
  const std::string updated = measurer->MeasureRtfText(rtf, text, measured, font);
  textObject->m_strText = CUString(updated.data(), int(updated.size()));
  RECT own;
  textObject->GetRect(&own, this);
  // One longer side is enough for the object to take the whole measured rectangle; a text that is
  // no larger either way leaves it alone.
  if (IsLarger(measured, own)) textObject->SetRect(measured, this);
  return measured;
}

void CTestResults::UpdateResults(CTest* test) {
  if (!test) return;
  const int32_t score = test->GetScore(nullptr);
  if (m_pStatusPass || m_pStatusFail || m_pStatusNotGraded) {
    // A score of -1 means that the test cannot be graded. With a passing grade of 75, a score of
    // 74 picks the fail object and 75 the pass object. When the picked object is null, the other
    // ones are still hidden.
    CBaseObject* shown = score < 0 ? m_pStatusNotGraded : score < test->m_nPassingGrade ? m_pStatusFail : m_pStatusPass;
    for (CBaseObject* status : {m_pStatusPass, m_pStatusFail, m_pStatusNotGraded})
      if (status) SetVisible(status, status == shown);
  }

  auto replace = [&](CBaseObject* object, const WString& text) {
    auto* content = dynamic_cast<CCWObject*>(object);
    if (!content) return;
    RECT bounds;
    content->GetRect(&bounds, this);
    // The text may run to 20 short of the page width, whatever its old box was: 392 on a page 412
    // wide.
    bounds.right = WrapSub(GetTextPageWidth(), 20);
    ReplaceObjectText(object, &text, bounds);
  };
  if (m_pScore && score >= 0) replace(m_pScore, WString::Format(u"%d%%", score));
  if (m_pStudentName) {
    CAppCommon* app = CAppCommon::Instance();
    replace(m_pStudentName, app ? app->m_strStudentName : WString());
  }
}

void CTestResults::Measure(CBaseObject* object, int32_t refTop, int32_t& right, int32_t& bottom) {
  auto geometry = [&](CCWObject* c, int32_t& top, int32_t& objectBottom) {
    int32_t left = c->GetLeft(this);
    // With the page size at 0, an object anchored to the right or bottom edge reports a negative
    // position. A left of -100 on a page designed 412 wide becomes 312. A top of -60 means that
    // the object needs 60 above the bottom edge, so 60 counts as its bottom.
    if (left < 0) left = WrapAdd(left, m_nDesignWidth);
    right = std::max(right, WrapAdd(left, c->GetWidth(this)));
    top = c->GetTop(this);
    objectBottom = top >= 0 ? WrapAdd(top, c->GetHeight(this)) : WrapSub(0, top);
  };
  if (object->GetType() == TAG_CWOB) {
    auto* c = dynamic_cast<CCWObject*>(object);
    if (!c) return;
    int32_t top = 0, objectBottom = 0;
    geometry(c, top, objectBottom);
    const int32_t push = top > 0 && top < refTop ? refTop - top : 0;
    bottom = std::max(bottom, WrapAdd(objectBottom, push));
    return;
  }
  if (!IsGroupTag(object->GetType())) return;
  // The largest push that a child needs applies to the whole group, which keeps the distances
  // between children. With refTop 100 and children at 80 and 120 the push is 20, and they end at
  // 100 and 140. Children at 0 or above the page are not moved.
  int32_t push = 0;
  for (CBaseObject* child : object->m_children) {
    auto* c = child->GetType() == TAG_CWOB ? dynamic_cast<CCWObject*>(child) : nullptr;
    if (!c) continue;
    const int32_t top = c->GetTop(this);
    if (top > 0 && top < refTop) push = std::max(push, refTop - top);
  }
  for (CBaseObject* child : object->m_children) {
    if (child->GetType() == TAG_CWOB) {
      auto* c = dynamic_cast<CCWObject*>(child);
      if (!c) continue;
      int32_t top = 0, objectBottom = 0;
      geometry(c, top, objectBottom);
      bottom = std::max(bottom, WrapAdd(objectBottom, push));
    } else if (IsGroupTag(child->GetType())) {
      Measure(child, refTop, right, bottom);
    }
  }
  // The children move after measuring, because the loop above already adds the push; moving them
  // first would count it twice.
  if (push > 0) {
    for (CBaseObject* child : object->m_children) {
      auto* c = child->GetType() == TAG_CWOB ? dynamic_cast<CCWObject*>(child) : nullptr;
      if (!c) continue;
      const int32_t top = c->GetTop(this);
      if (top > 0) c->SetTop(WrapAdd(top, push), this);
    }
  }
}

void CTestResults::LayoutQuestionGroups(int32_t* width, int32_t* height) {
  if (!m_bLayoutNeeded) {
    *width = m_nLayoutWidth;
    *height = m_nLayoutHeight;
    return;
  }
  // A page-size query from inside the layout (an object anchored to the
  // page's edges) sees an empty page.
  if (m_bLayingOut || (m_nWidth == 0 && m_nHeight == 0)) {
    *width = 0;
    *height = 0;
    return;
  }
  // A zero size makes anchored objects report the negative positions that Measure expects. The
  // size and m_bLayingOut are put back near the end, so a return added in between would leave the
  // page empty.
  const int32_t w0 = m_nWidth, h0 = m_nHeight;
  m_nDesignWidth = w0;
  m_nWidth = 0;
  m_nHeight = 0;
  m_bLayingOut = true;
  int32_t layoutWidth = 0, layoutHeight = 0, footerHeight = 0;

  auto* test = dynamic_cast<CTest*>(GetEnclosingTest(this));
  std::vector<CTestResultsQuestionGroup*> candidates;
  for (CBaseObject* child : m_children) {
    const ObjectTypeTag tag = child->GetType();
    if (tag == TAG_OGRP) {
      auto* group = dynamic_cast<CObjGroup*>(child);
      const uint32_t flags = group ? group->m_nGroupFlags : 0;
      // The score and name are written before measuring, since a new text can enlarge its object.
      if ((flags & GROUPFLAG_HEADER) && test) UpdateResults(test);
      int32_t right = 0, bottom = 0;
      Measure(child, 0, right, bottom);
      // The footer's height is set aside and added below the question groups, while other groups
      // move the start of the stack down.
      if (flags & GROUPFLAG_FOOTER) footerHeight = bottom;
      else layoutHeight = WrapAdd(layoutHeight, bottom);
      layoutWidth = std::max(layoutWidth, right);
    } else if (tag == TAG_TRQG) {
      if (auto* group = dynamic_cast<CTestResultsQuestionGroup*>(child)) candidates.push_back(group);
    } else {
      Measure(child, 0, layoutWidth, layoutHeight);
    }
  }

  // The groups in question order, each with its number.
  std::vector<std::pair<CTestResultsQuestionGroup*, int32_t>> kept;
  if (test) {
    std::vector<CObjQuestion*> questions;
    test->GetQuestions(questions);
    std::vector<CTestResultsQuestionGroup*> ordered;
    // Candidates are in page order; walking the drawn questions puts them in the order of this
    // run. What stays in the list has no place in it.
    for (CObjQuestion* q : questions) {
      auto it = std::find_if(candidates.begin(), candidates.end(),
                             [&](const CTestResultsQuestionGroup* g) { return g->m_pQuestion == q; });
      if (it == candidates.end()) continue;
      ordered.push_back(*it);
      it = candidates.erase(it);
      if (HasChoiceGroups(q)) {
        // The groups for a question's choices are expected next to each other; the loop stops at
        // the first group of another question.
        while (it != candidates.end() && (*it)->m_pQuestion == q) {
          ordered.push_back(*it);
          it = candidates.erase(it);
        }
      }
    }
    for (CTestResultsQuestionGroup* left : candidates) left->SetGroupTop(-1);

    const uint32_t include = m_nResultsFlags & kIncludeFlags;
    int32_t number = 0;
    for (CTestResultsQuestionGroup* group : ordered) {
      // Counted before the filter, so numbers keep their gaps: if the second of three groups is
      // left out, the others show 1 and 3.
      ++number;
      bool keep = include == kIncludeFlags;
      if (include != 0 && include != kIncludeFlags) {
        auto* q = dynamic_cast<CObjQuestion*>(group->m_pQuestion);
        // Choice indexes count from 1 here and from 0 in the question, so 3 becomes 2. A group for
        // the whole question has index 0 and passes -1.
        const bool correct = q && q->IsAnswerCorrect(group->m_nChoiceIndex > 0 ? group->m_nChoiceIndex - 1 : -1);
        // An unanswered question that is not correct passes with the incorrect bit as well as with
        // the unanswered bit. The unanswered bit alone leaves out wrong answers that were given.
        keep = (correct && (include & RESULTSFLAG_INCLUDECORRECT)) ||
               (!correct && (include & RESULTSFLAG_INCLUDEINCORRECT)) ||
               (!correct && (include & RESULTSFLAG_INCLUDEUNANSWERED) && q && q->GetAnswer().IsEmpty());
      }
      if (keep) kept.emplace_back(group, number);
      else group->SetGroupTop(-1);
    }
  } else {
    // A results page outside a test stacks its groups in page order.
    for (CTestResultsQuestionGroup* group : candidates) kept.emplace_back(group, 0);
  }

  for (auto [group, number] : kept) {
    // Comes before measuring because the answer's length can change the group's height.
    group->UpdateTexts(this, number);
    int32_t right = 0, bottom = 0;
    Measure(group, group->m_nTop, right, bottom);
    if (bottom > 0) {
      // The measured bottom is a page position, so the old top is taken off to get the height. A
      // group from 300 to 380 that moves to 120 puts the next one at 200. A group that measures 0
      // takes no room.
      const int32_t previous = group->SetGroupTop(layoutHeight);
      layoutHeight = WrapAdd(layoutHeight, WrapSub(bottom, previous));
    }
    layoutWidth = std::max(layoutWidth, right);
  }

  LOGFONTW font{};
  GetFont(&font, nullptr);
  // Leaves one line above the footer, 5/4 of the font height: 20 for a height of 16 or -16. The
  // 64-bit type keeps the absolute value and the product in range.
  const int64_t lineHeight = std::abs(int64_t(font.lfHeight)) * 5 / 4;
  layoutHeight = WrapAdd(WrapAdd(layoutHeight, int32_t(uint32_t(uint64_t(lineHeight)))), footerHeight);
  m_nWidth = w0;
  m_nHeight = h0;
  m_bLayingOut = false;
  // The designed size is the lower limit; the layout can only enlarge the page.
  layoutWidth = std::max(layoutWidth, w0);
  layoutHeight = std::max(layoutHeight, h0);

  *width = std::max(*width, layoutWidth);
  *height = std::max(*height, layoutHeight);
  m_nLayoutWidth = layoutWidth;
  m_nLayoutHeight = layoutHeight;
  m_bLayoutNeeded = 0;
}
