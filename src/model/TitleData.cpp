#include "model/TitleData.h"

#include <algorithm>
#include <unordered_map>

#include "model/Plate.h"
#include "model/Res.h"
#include "model/Variable.h"

namespace {
bool g_unicodeTitle = false;
}

bool IsUnicodeTitle() { return g_unicodeTitle; }

bool SetUnicodeTitle(bool value) {
  const bool previous = g_unicodeTitle;
  g_unicodeTitle = value;
  return previous;
}

bool IsRandText(const WString& text) {
  WString copy = text;
  return IsRandExpression(copy);
}

CTitleData::CTitleData() { ResetSettings(); }

// Other titles may be open: only an explicit Clear resets the process-wide
// Unicode-title flag.
CTitleData::~CTitleData() {
  const bool unicode = IsUnicodeTitle();
  Clear();
  SetUnicodeTitle(unicode);
}

void CTitleData::Clear() {
  // The page list points into the tree; it goes first.
  m_pageList.clear();
  TouchTree();
  // The whole tree goes: emptied first, the index is not searched for each
  // object deleted.
  m_idIndex.Clear();
  delete m_pRoot;
  m_pRoot = nullptr;
  m_unitScan = UnitScan();
  while (!m_resources.empty()) {
    CRes* res = m_resources.back();
    m_resources.pop_back();
    delete res;
  }
  ForgetVariablePositions();
  while (!m_variables.empty()) {
    CVariable* var = m_variables.back();
    m_variables.pop_back();
    delete var;
  }
  m_encipheredBody.clear();
  m_authorPassword.clear();
  m_excludedPageIds.clear();
  ResetSettings();
  SetUnicodeTitle(false);
}

void CTitleData::ResetSettings() {
  m_pRoot = nullptr;
  m_nNextId = 1;
  m_bIdsUsedUp = false;
  m_bLoading = 0;
  m_nVersion = 0;
  m_nTitleFlags = 0;
  m_nTitleType = TITLETYPE_STANDARD;
  m_nMediaFlags = 0;
  m_strTitlePassword.Empty();
  m_encipheredBody.clear();
  m_authorPassword.clear();
  m_bCancelRequest = 0;
}

void CTitleData::RemoveResources(const std::unordered_set<const void*>& removed) {
  if (removed.empty()) return;
  std::vector<CRes*> gone;
  std::erase_if(m_resources, [&](CRes* res) {
    if (!removed.count(res)) return false;
    gone.push_back(res);
    return true;
  });
  // Objects forget the resources before they go.
  if (m_pRoot) m_pRoot->DropReferences(removed);
  for (CRes* res : gone) delete res;
}

int32_t CTitleData::NewObjectId() { return m_bLoading ? 0 : TakeNextId(); }

int32_t CTitleData::TakeNextId() {
  // Ids stay positive and unique: past the last one no object is added.
  if (m_bIdsUsedUp) throw ObjectIdsUsedUp();
  const int32_t id = m_nNextId;
  if (m_nNextId < INT32_MAX) ++m_nNextId;
  else m_bIdsUsedUp = true;
  return id;
}

CRes* CTitleData::FindResourceById(int32_t id) const {
  if (id == 0 || id == -1) return nullptr;
  if (m_pResourceIndex) {
    std::vector<std::pair<int32_t, CRes*>>& byId = m_pResourceIndex->byId;
    const auto byKey = [](const std::pair<int32_t, CRes*>& a, const std::pair<int32_t, CRes*>& b) {
      return a.first < b.first;
    };
    if (!m_pResourceIndex->made) {
      m_pResourceIndex->made = true;
      byId.reserve(m_resources.size());
      for (CRes* res : m_resources) byId.emplace_back(res->m_nId, res);
      std::stable_sort(byId.begin(), byId.end(), byKey);
      const auto sameKey = [](const std::pair<int32_t, CRes*>& a, const std::pair<int32_t, CRes*>& b) {
        return a.first == b.first;
      };
      byId.erase(std::unique(byId.begin(), byId.end(), sameKey), byId.end());
    }
    auto it = std::lower_bound(byId.begin(), byId.end(), std::pair<int32_t, CRes*>(id, nullptr), byKey);
    return it != byId.end() && it->first == id ? it->second : nullptr;
  }
  for (CRes* res : m_resources)
    if (res->m_nId == id) return res;
  return nullptr;
}

bool CTitleData::IsKnownResource(CRes*& res, bool reset) const {
  if (!IsRealPointer(res)) return false;
  if (std::find(m_resources.begin(), m_resources.end(), res) != m_resources.end()) return true;
  if (reset) res = MinusOnePtr<CRes>();
  return false;
}

bool CTitleData::IsKnownVariable(CVariable*& var, bool reset) const {
  if (!IsRealPointer(var)) return false;
  if (std::find(m_variables.begin(), m_variables.end(), var) != m_variables.end()) return true;
  if (reset) var = MinusOnePtr<CVariable>();
  return false;
}

CBaseObject* FindObjectOrNone(CTitleData* title, int32_t id) {
  if (IsNoneId(id) || !title) return nullptr;
  return title->FindObjectById(id);
}

CVariable* FindVariableOrNone(CTitleData* title, int32_t id) {
  if (IsNoneId(id) || !title) return nullptr;
  return title->FindVariableById(id);
}

namespace {
template <class T, class Find>
bool SetFromId(int32_t id, T*& field, Find find) {
  if (id == 0) {
    field = nullptr;
    return true;
  }
  if (id == -1) {
    field = MinusOnePtr<T>();
    return true;
  }
  T* found = find();
  if (!found) return false;
  field = found;
  return true;
}
}  // namespace

bool SetFieldFromId(CTitleData* title, int32_t id, CRes*& field) {
  return SetFromId(id, field, [&] { return title ? title->FindResourceById(id) : nullptr; });
}

bool SetFieldFromId(CTitleData* title, int32_t id, CVariable*& field) {
  return SetFromId(id, field, [&] { return title ? title->FindVariableById(id) : nullptr; });
}

// The first position of each id in the list as far as it was seen. Made
// again when the list was replaced or got shorter; a position whose variable
// no longer has the id is not trusted, and an id not found is looked for in
// the list itself.
struct CTitleData::VariablePositions {
  std::unordered_map<int32_t, size_t> first;
  size_t seen = 0;
  CVariable* const* list = nullptr;
};

void CTitleData::ForgetVariablePositions() { m_pVariablePositions.reset(); }

CVariable* CTitleData::FindVariableById(int32_t id) const {
  // Objects name their variables by id: a long list is not looked through
  // for each.
  constexpr size_t kLookedThrough = 32;
  if (m_variables.size() > kLookedThrough) {
    if (!m_pVariablePositions) m_pVariablePositions = std::make_unique<VariablePositions>();
    VariablePositions& positions = *m_pVariablePositions;
    if (positions.list != m_variables.data() || positions.seen > m_variables.size()) {
      positions.first.clear();
      positions.seen = 0;
      positions.list = m_variables.data();
    }
    for (; positions.seen < m_variables.size(); ++positions.seen)
      positions.first.emplace(m_variables[positions.seen]->m_nId, positions.seen);
    const auto it = positions.first.find(id);
    if (it != positions.first.end() && m_variables[it->second]->m_nId == id) return m_variables[it->second];
  }
  for (CVariable* var : m_variables)
    if (var->m_nId == id) return var;
  return nullptr;
}

CVariable* CTitleData::FindVariableByName(const WString& name, const CBaseObject* object, const WString& suffix) const {
  WString wanted = name;
  if (!suffix.IsEmpty()) {
    wanted += suffix;
    MakeIdentifier(wanted);
  }
  for (CVariable* var : m_variables)
    if (var->m_strName.CompareNoCase(wanted) == 0) return var;
  return nullptr;
}
