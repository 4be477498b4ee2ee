#include "actions/Test.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "actions/TestResults.h"
#include "actions/TestSection.h"
#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/CWObject.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/text/Random15.h"

namespace {

constexpr const char* kResultActionNames[] = {"none", "email", "submit", "gdocs"};

bool IsNestedContainer(ObjectTypeTag tag) {
  return tag == TAG_CHAP || tag == TAG_SECT || tag == TAG_TITL || tag == TAG_TEST || tag == TAG_TSEC || tag == TAG_ASSU;
}

void TestRaiseTime(uint32_t& field, uint32_t time) {
  if (int32_t(field) < int32_t(time)) field = time;
}

// An item that goes nowhere goes to the next page.
void DefaultToNextPage(CActionItem& item) {
  if (item.m_nKind != ACTION_NONE) return;
  item.m_nKind = ACTION_GOTO;
  item.m_nTarget = TARGET_NEXTPAGE;
}

}  // namespace

CTest::CTest(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_TEST, name), m_strSubject(LoadResString(IDS_TEST_RESULTS)) {
  m_nInherit = INHERIT_NONE;
  m_completionItem.m_nKind = ACTION_GOTO;
  m_completionItem.m_nTarget = TARGET_NEXTPAGE;
  m_cancelItem.m_nKind = ACTION_GOTO;
  m_cancelItem.m_nTarget = TARGET_NEXTPAGE;
}

uint32_t CTest::GetKind() const { return IsSurvey() ? TAG_SURV : TAG_TEST; }

void CTest::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CPlate::ReadXml(title, element);
  m_bShowFeedback = 0;
  const bool test = !IsSurvey();

  auto setFlag = [&](const TiXmlAttribute* a, uint32_t flag) {
    if (XmlGetBool(a)) m_nTestFlags |= flag;
  };
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "resultaction")) {
      m_nResultAction = RequireNameIndex(a, kResultActionNames);
    } else if (XmlNameIs(a, "autograde")) {
      if (test) m_bAutoGrade = XmlGetBool(a);
    } else if (XmlNameIs(a, "showfeedback")) {
      if (test) m_bShowFeedback = XmlGetBool(a);
    } else if (XmlNameIs(a, "showresults")) {
      if (test) m_nShowResultsType = XmlGetBool(a) ? SHOWRESULTS_YES : SHOWRESULTS_NONE;
    } else if (XmlNameIs(a, "submitxml")) {
      m_bSubmitXml = XmlGetBool(a);
    } else if (XmlNameIs(a, "showallquestions")) {
      if (test) m_bShowAllQuestions = XmlGetBool(a);
    } else if (XmlNameIs(a, "showscoreonly")) {
      if (test) m_bShowScoreOnly = XmlGetBool(a);
    } else if (XmlNameIs(a, "forceanswerall")) {
      m_bForceAnswerAll = XmlGetBool(a);
    } else if (XmlNameIs(a, "promptforname")) {
      m_bPromptForName = XmlGetBool(a);
    } else if (XmlNameIs(a, "methodget")) {
      setFlag(a, TESTFLAG_METHODGET);
    } else if (XmlNameIs(a, "includevariables")) {
      setFlag(a, TESTFLAG_INCLUDEVARIABLES);
    } else if (XmlNameIs(a, "receiveresponse")) {
      setFlag(a, TESTFLAG_RECEIVERESPONSE);
    } else if (XmlNameIs(a, "persist")) {
      setFlag(a, TESTFLAG_PERSIST);
    } else if (XmlNameIs(a, "promptsuccess")) {
      if (XmlGetBool(a)) m_nTestFlags |= TESTFLAG_PROMPTSUCCESS;
      else m_nTestFlags &= ~TESTFLAG_PROMPTSUCCESS;
    } else if (XmlNameIs(a, "notinoverallscore")) {
      if (test) setFlag(a, TESTFLAG_NOTINOVERALLSCORE);
    } else if (XmlNameIs(a, "responsevar")) {
      m_pResponseVar = FindVariableOrNone(title, XmlGetInt(a));
    } else if (XmlNameIs(a, "testtimerid")) {
      m_nTestTimerId = XmlGetInt(a);
      m_pTestTimer = nullptr;
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "resultstring")) {
      m_strResultString = XmlGetText(c);
    } else if (XmlNameIs(c, "subjectstring")) {
      m_strSubject = XmlGetText(c);
    } else if (XmlNameIs(c, "time")) {
      if (test) m_nTimeLimit = XmlGetInt(c);
    } else if (XmlNameIs(c, "numberrandomquestions")) {
      if (test) m_nRandomCount = XmlGetInt(c);
    } else if (XmlNameIs(c, "passinggrade")) {
      if (test) m_nPassingGrade = XmlGetInt(c);
    } else if (XmlNameIs(c, "actionitem")) {
      m_completionItem.ReadXml(title, c);
    } else if (XmlNameIs(c, "actitemcancel")) {
      m_cancelItem.ReadXml(title, c);
    } else if (XmlNameIs(c, "showresultstype")) {
      if (test) m_nShowResultsType = XmlGetInt(c);
    }
  }
}

uint32_t CTest::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  m_bShowFeedback = 0;
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CPlate::ReadBinary(title, file, part); });

  r.String(m_strResultString);
  r.I32(m_nResultAction);
  r.I32(m_bAutoGrade);
  r.I32(m_bShowFeedback);
  r.I32(m_nShowResultsType);
  if (r.HasMore()) r.Add(m_completionItem.ReadBinary(title, file));
  if (r.HasMore()) r.Add(m_cancelItem.ReadBinary(title, file));
  r.I32(m_bSubmitXml);
  r.I32(m_bShowAllQuestions);
  r.I32(m_bShowScoreOnly);
  r.I32(m_bForceAnswerAll);
  r.I32(m_nTimeLimit);
  r.I32(m_nRandomCount);
  r.I32(m_nPassingGrade);
  r.I32(m_bPromptForName);
  r.U32(m_nTestFlags);
  int32_t id = 0;
  if (r.I32(id)) m_pResponseVar = FindVariableOrNone(title, id);
  r.String(m_strSubject);
  return r.Consumed();
}

void CTest::PropagateLastUpdated(uint32_t time, CBaseObject* object) {
  if (object) {
    for (const CActionItem* item : {&m_completionItem, &m_cancelItem})
      if (item->m_pTargetObject == object || item->m_pSubTarget == object) TestRaiseTime(m_nLastUpdated, time);
  }
  CPlate::PropagateLastUpdated(time, object);
}

void CTest::DetachRuntime() {
  CPlate::DetachRuntime();
  m_completionItem.m_pRunData = nullptr;
  m_cancelItem.m_pRunData = nullptr;
}

void CTest::ResolveReferences(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  for (CActionItem* item : {&m_completionItem, &m_cancelItem}) {
    item->ResolveTargetObject(root);
    item->ResolveSubTarget(root);
    item->m_conditions.ResolveObjects(title);
  }
  if (m_nShowResultsType == SHOWRESULTS_YES)
    m_nShowResultsType = HasResultsPage() ? SHOWRESULTS_PAGE : SHOWRESULTS_TEXT;
  DefaultToNextPage(m_completionItem);
  DefaultToNextPage(m_cancelItem);

  const int32_t version = title ? title->m_nVersion : 0;
  if (version < 12 && m_nTimeLimit > 0) {
    // Older titles time the test with the timers among its children.
    m_pTestTimer = nullptr;
    const int64_t seconds = std::min<int64_t>(int64_t(m_nTimeLimit) * 60, INT32_MAX);
    for (CBaseObject* child : m_children) {
      if (child->GetType() != TAG_CWOB || child->GetKind() != CONTENT_TESTTIMER) continue;
      m_pTestTimer = child;
      if (auto* timer = dynamic_cast<CObjTestTimer*>(child)) timer->SetCountDown(int32_t(seconds));
    }
  } else {
    m_pTestTimer = FindObjectOrNone(title, m_nTestTimerId);
  }
}

void CTest::DropReferences(const RemovedObjectSet& removed) {
  m_completionItem.DropReferences(removed);
  m_cancelItem.DropReferences(removed);
  for (size_t i = m_pages.size(); i-- > 0;)
    if (removed.count(m_pages[i])) m_pages.erase(m_pages.begin() + ptrdiff_t(i));
  // The questions, the response variable and the timer go with their
  // objects too, so that nothing points at a removed object.
  std::erase_if(m_questions, [&](CBaseObject* q) { return removed.count(q) != 0; });
  if (m_pResponseVar && removed.count(m_pResponseVar)) m_pResponseVar = nullptr;
  if (m_pTestTimer && removed.count(m_pTestTimer)) m_pTestTimer = nullptr;
  CPlate::DropReferences(removed);
}

CPlate* CTest::FindFirstPage() {
  for (CPlate* entry : m_pages) {
    if (!entry) continue;
    if (entry->m_nType == TAG_PAGE) return entry;
    if (IsNestedContainer(entry->m_nType)) {
      CPlate* page = entry->FindFirstPage();
      if (!page) continue;
      if (page->m_nType == TAG_PAGE) return page;
      if (auto* section = dynamic_cast<CTestSection*>(page); section && section->m_nRandomCount != 0) return page;
    }
  }
  return this;
}

CTestResults* CTest::GetResultsPage() const {
  CTestResults* found = nullptr;
  for (CBaseObject* child : m_children)
    if (child->GetType() == TAG_TRST)
      if (auto* results = dynamic_cast<CTestResults*>(child)) found = results;
  return found;
}

bool CTest::HasResultsPage() const {
  return std::any_of(m_children.begin(), m_children.end(),
                     [](const CBaseObject* c) { return c->GetType() == TAG_TRST; });
}

void CTest::GetQuestions(std::vector<CObjQuestion*>& list) const {
  for (CBaseObject* q : m_questions)
    if (auto* question = dynamic_cast<CObjQuestion*>(q)) list.push_back(question);
}

int32_t CTest::GetScore(CPlate* section) const {
  if (IsSurvey()) return -1;
  if (m_questions.empty()) return 100;
  int64_t possible = 0, earned = 0;
  bool gradable = true;
  for (CBaseObject* object : m_questions) {
    auto* q = dynamic_cast<CObjQuestion*>(object);
    if (!q) continue;
    if (section && CPlate::GetEnclosingTestSection(q) != section) continue;
    if (q->GetMaxPoints() < 1) continue;
    const int64_t w = q->m_nWeight;
    bool everyChoice = false;
    switch (q->m_nQuestionType) {
      case QTYPE_ORDINAL:
        everyChoice = true;
        [[fallthrough]];
      case QTYPE_TRUEFALSE:
      case QTYPE_MULTCHOICE:
      case QTYPE_FILLBLANK:
      case QTYPE_MATCHING:
      case QTYPE_DRAGDROP:
      case QTYPE_HOTSPOT:
      case QTYPE_NUMBERENTRY:
      case QTYPE_MULTRESPONSE:
        if (q->HasFlag(QFLAG_GRADEINDIVIDUALLY)) {
          for (size_t i = 0; i < q->m_choices.size(); ++i) {
            if (!everyChoice && q->m_choices[i]->m_nChoiceType != CHOICE_PAIR) continue;
            possible += w;
            if (q->IsAnswerCorrect(int32_t(i))) earned += w;
          }
        } else {
          possible += w;
          if (q->IsAnswerCorrect(-1)) earned += w;
        }
        break;
      case QTYPE_INSTRUCTIONS:
        break;
      default:
        gradable = false;
        break;
    }
  }
  if (!gradable) return -1;
  if (possible == 0) return 100;
  return int32_t(std::trunc(double(earned) / double(possible) * 100.0 + 0.5));
}

bool CTest::IsGradable() const {
  if (IsSurvey() || m_questions.empty()) return false;
  bool gradable = false;
  for (CBaseObject* object : m_questions) {
    auto* q = dynamic_cast<CObjQuestion*>(object);
    if (!q || q->m_nWeight <= 0) continue;
    if (q->m_nQuestionType == QTYPE_SHORTANSWER || q->m_nQuestionType == QTYPE_ESSAY) return false;
    gradable = true;
  }
  return gradable;
}

int32_t CTest::GetMaxScore() const { return IsGradable() && m_bAutoGrade ? 100 : 0; }

void CTest::ResetAnswers() {
  m_nTestFlags &= ~TESTFLAG_SUBMITTED;
  for (CBaseObject* object : m_questions) {
    if (auto* q = dynamic_cast<CObjQuestion*>(object)) {
      q->ResetAnswer();
      q->m_nAttemptsMade = 0;
    }
  }
  if (CTestResults* results = GetResultsPage()) results->UpdateResults(this);
}

void CTest::Restart(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  if (title && root) {
    for (CVariable* v : title->m_variables) {
      const bool owned =
          v->HasFlag(VARF_QUESTION) || v->HasFlag(VARF_AUTOSCORE) || (v->m_nReferenceId != 0 && !v->HasFlag(VARF_FORM));
      if (!owned) continue;
      CBaseObject* object = root->FindById(v->m_nReferenceId);
      if (object && CPlate::GetEnclosingTest(object) == this) v->ApplyRandomInit();
    }
  }

  if (auto* timer = dynamic_cast<CObjTestTimer*>(m_pTestTimer)) timer->Arm();

  if (title && !m_pages.empty()) {
    const size_t i = title->PageListPosition(m_pages.front());
    if (i != CTitleData::kNotListed) {
      const CPlate* first = m_pages.front();
      const int32_t inTitle = first->m_nNumInTitle, inChapter = first->m_nNumInChapter,
                    inSection = first->m_nNumInSection;
      SelectQuestions();
      for (size_t j = 0; j < m_pages.size(); ++j) {
        CPlate* page = m_pages[j];
        page->m_nNumInTitle = inTitle + int32_t(j);
        page->m_nNumInChapter = inChapter + int32_t(j);
        page->m_nNumInSection = inSection + int32_t(j);
        title->SetPageListEntry(i + j, page);
      }
    }
  }

  SetVisitState(0);
  ResetAnswers();
}

std::vector<CPlate*> DrawRandomPages(const std::vector<CPlate*>& pool, int32_t count, int32_t seedId) {
  static Random15 random;
  std::vector<CPlate*> drawn;
  const size_t n = pool.size();
  if (n == 0 || count <= 0) return drawn;
  random.Seed(GetClock().TickCount() + uint32_t(seedId));
  std::vector<int32_t> marks(n, 0);
  const size_t wanted = std::min(size_t(count), n);
  for (size_t k = 0; k < wanted; ++k) {
    size_t j = size_t(random.Next()) % n;
    while (j > 0 && marks[j] == 1) --j;
    if (j == 0 && marks[0] == 1)
      while (j < n - 1 && marks[j] == 1) ++j;
    marks[j] = 1;
    drawn.push_back(pool[j]);
  }
  return drawn;
}

void CTest::AppendSectionPages(CPlate* section, std::vector<CPlate*>& list) {
  for (CBaseObject* child : section->m_children) {
    if (child->m_nType == TAG_PAGE) list.push_back(static_cast<CPlate*>(child));
    else if (child->m_nType == TAG_SECT) AppendSectionPages(static_cast<CPlate*>(child), list);
  }
}

void CTest::SelectQuestions() {
  TouchDrawnPages();
  m_questions.clear();
  m_pages.clear();
  if (m_nRandomCount != 0) {
    std::vector<CPlate*> pool;
    for (CBaseObject* child : m_children) {
      if (child->m_nType == TAG_PAGE) pool.push_back(static_cast<CPlate*>(child));
      else if (auto* section = dynamic_cast<CTestSection*>(child)) section->CollectPages(pool, true);
    }
    m_pages = DrawRandomPages(pool, m_nRandomCount, m_nId);
  } else {
    for (CBaseObject* child : m_children) {
      if (child->m_nType == TAG_PAGE) m_pages.push_back(static_cast<CPlate*>(child));
      else if (auto* section = dynamic_cast<CTestSection*>(child)) section->CollectPages(m_pages, false);
      else if (child->m_nType == TAG_SECT) AppendSectionPages(static_cast<CPlate*>(child), m_pages);
    }
  }
  for (CPlate* page : m_pages) {
    for (CBaseObject* child : page->m_children) {
      if (child->m_nType == TAG_OQST) {
        m_questions.push_back(child);
      } else if (child->m_nType == TAG_OGRP) {
        for (CBaseObject* member : child->m_children)
          if (member->m_nType == TAG_OQST) m_questions.push_back(member);
      }
    }
  }
}
