#include "actions/Test.h"

#include <algorithm>

#include "actions/TestSection.h"

#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/text/Random15.h"

namespace {

bool IsNestedContainer(ObjectTypeTag tag) {
  return tag == TAG_CHAP || tag == TAG_SECT || tag == TAG_TITL || tag == TAG_TEST || tag == TAG_TSEC ||
         tag == TAG_ASSU;
}

}  // namespace

CTest::CTest(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_TEST, name), m_strSubject(LoadResString(32187)) {
  m_nInherit = INHERIT_NONE;
  m_completionItem.m_nKind = ACTION_GOTO;
  m_completionItem.m_nTarget = TARGET_NEXTPAGE;
  m_cancelItem.m_nKind = ACTION_GOTO;
  m_cancelItem.m_nTarget = TARGET_NEXTPAGE;
}

uint32_t CTest::GetKind() const { return IsSurvey() ? TAG_SURV : TAG_TEST; }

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

bool CTest::IsGradable() const {
  // The weights and types of the drawn questions decide further; until the
  // question objects answer them, a test with questions counts as gradable.
  return !IsSurvey() && !m_questions.empty();
}

int32_t CTest::GetMaxScore() const { return IsGradable() && m_bAutoGrade ? 100 : 0; }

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
