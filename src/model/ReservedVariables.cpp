// The title's built-in variables: creating them and the score variables of
// tests, keeping them after a load, and the page variables of the page shown.
#include "model/ReservedVariables.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/StringIds.h"
#include "model/AssignableUnit.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"
#include "model/Variable.h"
#include "platform/sys/StringTable.h"

namespace {

constexpr uint32_t kContentKindProgressBar = 15;
constexpr uint32_t kScoreFlags = VARF_RESERVED | VARF_AUTOMATIC | VARF_AUTOSCORE;

bool Is(const CBaseObject* o, ObjectTypeTag tag) { return o && o->GetType() == tag; }

CPlate* SelfOrAncestor(CBaseObject* o, std::initializer_list<ObjectTypeTag> tags) {
  for (; o; o = o->GetParent())
    if (std::find(tags.begin(), tags.end(), o->GetType()) != tags.end()) return static_cast<CPlate*>(o);
  return nullptr;
}

bool IsPageVariableId(int32_t id) { return id <= RVID_PAGE_IN_SECTION && id >= RVID_CURRENT_PAGE_NAME; }

// Whether an automatic variable still belongs to its object after a load;
// also gives form, question and progress-bar variables their fixed flags.
bool KeepAutomatic(CVariable* v, CBaseObject* root) {
  if (v->m_nReferenceId == 0) return true;
  CBaseObject* owner = root ? root->FindById(v->m_nReferenceId) : nullptr;
  if (!owner) return false;
  const ObjectTypeTag tag = owner->GetType();
  const bool keep = (v->HasFlag(VARF_AUTOSCORE) && (tag == TAG_TEST || tag == TAG_TSEC)) ||
                    (v->HasFlag(VARF_AUTONUMBER | VARF_AUTOTITLE) && tag == TAG_TITL) ||
                    (v->HasFlag(VARF_FORM) && (tag == TAG_CWOB || tag == TAG_RGRP)) ||
                    (v->HasFlag(VARF_QUESTION) && tag == TAG_OQST) ||
                    (v->HasFlag(VARF_PROGRESSBAR) && tag == TAG_CWOB && owner->GetKind() == kContentKindProgressBar);
  if (v->HasFlag(VARF_FORM)) v->m_dwFlags = VARF_RESERVED | VARF_AUTOMATIC | VARF_FORM;
  if (v->HasFlag(VARF_QUESTION)) v->m_dwFlags = VARF_RESERVED | VARF_AUTOMATIC | VARF_QUESTION;
  if (v->HasFlag(VARF_PROGRESSBAR)) v->m_dwFlags = VARF_RESERVED | VARF_AUTOMATIC | VARF_PROGRESSBAR;
  return keep;
}

// Whether the variable is one of the built-in page number and name
// variables, by its id.
bool IsBuiltInPageVariable(const CVariable* v) {
  if (!v->HasFlag(VARF_RESERVED)) return false;
  for (const ReservedVariableInfo& info : ReservedVariableTable())
    if (info.id == v->m_nId) return (info.flags & (VARF_AUTONUMBER | VARF_AUTOTITLE)) != 0;
  return false;
}

}  // namespace

namespace {

// EqualsNoCase with the ASCII letters folded in line: AddVariable compares
// the name with every variable of the title.
bool SameNameNoCase(const WString& a, const WString& b) {
  const std::u16string& x = a.str();
  const std::u16string& y = b.str();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    const char16_t p = x[i], q = y[i];
    if (p == q) continue;
    if (p >= 0x80 || q >= 0x80) return a.EqualsNoCase(b);
    if ((p | 0x20) != (q | 0x20) || (p | 0x20) < u'a' || (p | 0x20) > u'z') return false;
  }
  return true;
}

// The name with its ASCII letters made small, the key under which
// SameNameNoCase finds it; none for a name with other characters, whose
// case folding is EqualsNoCase's.
std::optional<std::u16string> FoldedName(const WString& name) {
  std::u16string folded = name.str();
  for (char16_t& c : folded) {
    if (c >= 0x80) return std::nullopt;
    if (c >= u'A' && c <= u'Z') c = char16_t(c | 0x20);
  }
  return folded;
}

}  // namespace

// Positions in m_variables: the variables whose name folds to a key, those
// whose name does not fold (always looked at), and the score variables by
// the object they score. AddVariable keeps it in step while it is set.
struct CTitleData::VariableIndex {
  std::unordered_map<std::u16string, std::vector<size_t>> byName;
  std::vector<size_t> unfolded;
  std::unordered_map<int32_t, std::vector<size_t>> scores;

  explicit VariableIndex(const std::vector<CVariable*>& variables) {
    for (size_t at = 0; at < variables.size(); ++at) {
      AddName(variables[at]->m_strName, at);
      if (variables[at]->HasFlag(VARF_AUTOSCORE)) scores[variables[at]->m_nReferenceId].push_back(at);
    }
  }
  static void Insert(std::vector<size_t>& positions, size_t at) {
    positions.insert(std::lower_bound(positions.begin(), positions.end(), at), at);
  }
  void AddName(const WString& name, size_t at) {
    if (auto folded = FoldedName(name)) Insert(byName[*folded], at);
    else Insert(unfolded, at);
  }
  void RemoveName(const WString& name, size_t at) {
    auto folded = FoldedName(name);
    std::vector<size_t>& positions = folded ? byName[*folded] : unfolded;
    positions.erase(std::remove(positions.begin(), positions.end(), at), positions.end());
  }
  // In order, every variable the loop of AddVariable does more with than
  // pass over: the same name, a name that does not fold, a score variable
  // of the same object.
  std::vector<size_t> Candidates(const std::u16string& folded, bool score, int32_t referenceId) {
    std::vector<size_t> all = unfolded;
    if (auto it = byName.find(folded); it != byName.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    if (score)
      if (auto it = scores.find(referenceId); it != scores.end())
        all.insert(all.end(), it->second.begin(), it->second.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }
};

void CTitleData::CreateReservedVariables(int keep, const std::vector<CBaseObject*>* scoreHolders) {
  const int32_t pageReference = Is(m_pRoot, TAG_TITL) ? m_pRoot->GetId() : 1;
  if (keep == 0) {
    std::vector<CVariable*> kept, removed;
    for (CVariable* v : m_variables) {
      v->m_dwState &= ~VARSTATE_CHANGED;
      bool stays;
      if (IsBuiltInPageVariable(v)) {
        // The page variables refer to the title read now. They stay the same
        // objects, so that conditions and actions read before keep them.
        stays = true;
        v->m_nReferenceId = IsPageVariableId(v->m_nId) ? pageReference : 0;
      } else if (v->HasFlag(VARF_AUTOMATIC)) {
        stays = KeepAutomatic(v, m_pRoot);
      } else {
        stays = !v->HasFlag(VARF_AUTOSCORE | VARF_AUTONUMBER | VARF_AUTOTITLE);
      }
      (stays ? kept : removed).push_back(v);
    }
    if (!removed.empty()) {
      // Objects may already hold these variables: they forget them before the
      // variables go.
      m_variables = std::move(kept);
      RemovedObjectSet gone(removed.begin(), removed.end());
      if (m_pRoot) m_pRoot->DropReferences(gone);
      for (CVariable* v : removed) delete v;
    }
    // A title with many tests would look through every variable for each.
    VariableIndex index(m_variables);
    m_pVariableIndex = &index;
    struct Unset {
      CTitleData& title;
      ~Unset() { title.m_pVariableIndex = nullptr; }
    } unset{*this};
    if (scoreHolders) {
      CreateScoreVariables(*scoreHolders);
    } else {
      std::vector<CBaseObject*> holders;
      CollectScoreHolders(m_pRoot, holders);
      CreateScoreVariables(holders);
    }
  }
  for (const ReservedVariableInfo& info : ReservedVariableTable())
    AddVariable(LoadResString(info.nameStringId), WString(), info.flags, IsPageVariableId(info.id) ? pageReference : 0,
                info.id);
}

CVariable* CTitleData::AddVariable(const WString& name, const WString& value, uint32_t flags, int32_t referenceId,
                                   int32_t id) {
  const WString publishDate = LoadResString(IDS_VAR_PUBLISH_DATE);
  // What the variable at `at` means for the new one: nullopt to look on,
  // else the answer.
  auto visit = [&](size_t at) -> std::optional<CVariable*> {
    CVariable* v = m_variables[at];
    if (!SameNameNoCase(v->m_strName, name)) {
      if ((flags & VARF_AUTOSCORE) && v->HasFlag(VARF_AUTOSCORE) && referenceId == v->m_nReferenceId) {
        if (m_pVariableIndex) {
          m_pVariableIndex->RemoveName(v->m_strName, at);
          m_pVariableIndex->AddName(name, at);
        }
        v->m_strName = name;
        return v;
      }
      if (id != 0 && id == v->m_nId) return v;
      return std::nullopt;
    }
    if (!v->HasFlag(VARF_RESERVED)) return nullptr;
    if (name.EqualsNoCase(publishDate) && v->m_nId != RVID_PUBLISH_DATE) return std::nullopt;
    if (id != 0 && v->m_nId != id) {
      v->m_nId = id;
      ForgetVariablePositions();
    }
    if (referenceId == 0 || referenceId == v->m_nReferenceId) return v;
    return std::nullopt;
  };
  // With the index, only the variables the loop would stop at or change are
  // looked at (a variable found by id needs the whole loop).
  const std::optional<std::u16string> folded = m_pVariableIndex && id == 0 ? FoldedName(name) : std::nullopt;
  if (folded) {
    for (size_t at : m_pVariableIndex->Candidates(*folded, (flags & VARF_AUTOSCORE) != 0, referenceId))
      if (auto found = visit(at)) return *found;
  } else {
    for (size_t at = 0; at < m_variables.size(); ++at)
      if (auto found = visit(at)) return *found;
  }
  auto* v = new CVariable(this, name, value, flags, referenceId);
  if ((flags & VARF_RESERVED) && id != 0) v->m_nId = id;
  m_variables.push_back(v);
  if (m_pVariableIndex) {
    m_pVariableIndex->AddName(name, m_variables.size() - 1);
    if (v->HasFlag(VARF_AUTOSCORE)) m_pVariableIndex->scores[referenceId].push_back(m_variables.size() - 1);
  }
  return v;
}

void CTitleData::CreateScoreVariables(const std::vector<CBaseObject*>& holders) {
  for (CBaseObject* object : holders) {
    const bool test = Is(object, TAG_TEST) && object->GetKind() != TAG_SURV;
    if (!test && !Is(object, TAG_TSEC)) continue;
    WString name = object->m_strName;
    if (!test) {
      for (CBaseObject* a = object->GetParent(); a; a = a->GetParent()) {
        name = WString::Format(u"%s_%s", a->m_strName, name);
        if (Is(a, TAG_TEST)) break;
      }
    }
    name += u"_Score";
    MakeIdentifier(name);
    if (CVariable* v = AddVariable(name, WString(u"0"), kScoreFlags, object->GetId(), 0))
      v->m_dwFlags &= ~VARF_READONLY;
  }
}

void CTitleData::UpdatePageVariables(CPlate* page) {
  if (!page) return;
  CPlate* section = SelfOrAncestor(page, {TAG_SECT, TAG_TSEC});
  CPlate* chapter = SelfOrAncestor(page, {TAG_CHAP, TAG_TEST});
  CBaseObject* from = chapter ? static_cast<CBaseObject*>(chapter) : page;
  CPlate* scope = SelfOrAncestor(from, {TAG_TITL, TAG_FRAM, TAG_ASSU});
  CPlate* title = SelfOrAncestor(from, {TAG_TITL});

  auto number = [](int32_t n) { return WString::Format(u"%d", n); };
  const CPlate* test = CPlate::GetEnclosingTest(page);
  const ITestNode* node = AsTestNode(test);
  const bool randomTest = node && node->RandomQuestionCount() != 0;
  const WString pageInSection = randomTest ? WString(u"0") : number(page->m_nNumInSection);
  const WString pagesInSection = randomTest ? WString(u"0") : number(section ? section->m_nNumInSection : 0);
  const WString pageInChapter = number(page->m_nNumInChapter);
  const WString pagesInChapter = number(chapter ? chapter->m_nNumInChapter : 0);
  const WString pageInTitle = number(page->m_nNumInTitle);
  const WString pagesInTitle = number(scope ? scope->m_nNumInTitle : 0);
  const bool framed = m_pRoot && m_pRoot->m_nFrameStyle != FRAMESTYLE_NONE;

  for (CVariable* v : m_variables) {
    if (v->HasFlag(VARF_AUTONUMBER | VARF_AUTOTITLE)) {
      switch (v->m_nId) {
        case RVID_PAGE_IN_SECTION:
          v->m_strValue = pageInSection;
          break;
        case RVID_PAGES_IN_SECTION:
          v->m_strValue = pagesInSection;
          break;
        case RVID_PAGE_IN_CHAPTER:
          v->m_strValue = pageInChapter;
          break;
        case RVID_PAGES_IN_CHAPTER:
          v->m_strValue = pagesInChapter;
          break;
        case RVID_PAGE_IN_TITLE:
          v->m_strValue = pageInTitle;
          break;
        case RVID_PAGES_IN_TITLE:
          v->m_strValue = pagesInTitle;
          break;
        case RVID_CURRENT_TITLE_NAME:
          v->m_strValue = title ? title->m_strName : WString();
          break;
        case RVID_CURRENT_CHAPTER_NAME:
          v->m_strValue = chapter ? chapter->m_strName : WString();
          break;
        case RVID_CURRENT_SECTION_NAME:
          v->m_strValue = section ? section->m_strName : WString();
          break;
        case RVID_CURRENT_PAGE_NAME:
          v->m_strValue = page->m_strName;
          break;
        default:
          break;
      }
      if (scope && framed) {
        auto at = std::find(v->m_aFrames.begin(), v->m_aFrames.end(), static_cast<CBaseObject*>(scope));
        const size_t i = size_t(at - v->m_aFrames.begin());
        if (at != v->m_aFrames.end() && i < v->m_astrFrameValues.size()) {
          v->m_astrFrameValues[i] = v->m_strValue;
        } else {
          v->m_aFrames.push_back(scope);
          v->m_astrFrameValues.push_back(v->m_strValue);
        }
      }
    } else if (v->HasFlag(VARF_CURRDATETIME)) {
      v->UpdateCurrentDateTime();
    } else if (v->HasFlag(VARF_AICC) && v->m_nId == RVID_AICC_LESSON_ID) {
      v->m_strValue = Is(scope, TAG_ASSU) ? static_cast<CAssignableUnit*>(scope)->m_strSystemId : WString(u"A001");
    }
  }
}
