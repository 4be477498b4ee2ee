// The saved state of a title in the profile: persistent variables written
// on every page change and at close, read back when the title is opened.
#include <charconv>

#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "platform/sys/Profile.h"
#include "platform/text/Clock.h"
#include "shell/App.h"
#include "shell/KestraDoc.h"
#include "shell/KestraView.h"

namespace {

int LastSeparator(const WString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (path.GetAt(i) == u'/' || path.GetAt(i) == u'\\') return i;
  return -1;
}

int64_t ParseNumber(const WString& text) {
  const std::string utf8 = text.ToUtf8();
  int64_t value = 0;
  const char* begin = utf8.c_str();
  while (*begin == ' ') ++begin;
  std::from_chars(begin, utf8.c_str() + utf8.size(), value);
  return value;
}

WString VariableKey(const CVariable* var) { return WString::Format(u"%s%s-Value", WString(u"Var"), var->m_strName); }

// "<type>-<value>": the stored number for dates, times and elapsed times,
// else the value text. The whole 64-bit number is kept.
WString EncodeValue(CVariable* var) {
  const int kind = var->m_nTimeKind;
  if (kind == TIMEKIND_DATE || kind == TIMEKIND_TIMEOFDAY || kind == TIMEKIND_ELAPSED)
    return WString::Format(u"%d-%lld", kind, static_cast<long long>(var->m_tTime));
  return WString::Format(u"0-%s", var->GetValue());
}

void ApplyValue(CVariable* var, const WString& saved) {
  int kind = 0;
  {
    const std::string utf8 = saved.ToUtf8();
    std::from_chars(utf8.c_str(), utf8.c_str() + utf8.size(), kind);
  }
  const WString rest = saved.Mid(2);
  if (kind == TIMEKIND_DATE || kind == TIMEKIND_TIMEOFDAY) {
    var->m_nTimeKind = kind;
    var->m_tTime = ParseNumber(rest);
  } else if (kind == TIMEKIND_ELAPSED) {
    var->m_nTimeKind = kind;
    var->m_tTime = ParseNumber(rest);
    var->m_tFirstUse = GetClock().Now() - var->m_tTime;
  } else {
    var->m_nTimeKind = TIMEKIND_NONE;
    var->SetValue(rest);
    return;
  }
  var->FormatFromTime();
}

CAssignableUnit* EnclosingUnit(CBaseObject* object) {
  for (CBaseObject* o = object; o; o = o->GetParent())
    if (o->GetType() == TAG_ASSU) return static_cast<CAssignableUnit*>(o);
  return nullptr;
}

}  // namespace

WString CApp::SaveStateSection(const WString& documentPath) const {
  WString path = documentPath;
  if (path.IsEmpty() && g_TitleData.m_pRoot) path = WString::FromUtf8(m_programPath);
  const int cut = LastSeparator(path);
  if (cut <= 0 || cut == path.GetLength() - 1 || !g_TitleData.m_pRoot) return WString();
  return WString::Format(u"%s-%s(%s)", WString(u"SaveState"), path.Mid(cut + 1), g_TitleData.m_pRoot->m_strName);
}

void CApp::WriteUnitResults(CBaseObject* target) {
  if (!g_TitleData.m_pRoot) return;
  if (m_bRestoring || !m_bStateSectionKnown) {
    if (CAssignableUnit* unit = EnclosingUnit(target)) m_pCurrentUnit = unit;
    return;
  }
  const WString section = SaveStateSection(m_pDoc ? m_pDoc->GetPathName() : WString());
  if (section.IsEmpty()) {
    m_pCurrentUnit = EnclosingUnit(target);
    return;
  }
  Profile& profile = AppProfile();
  const bool aicc = g_TitleData.m_nTitleType == 2;
  for (CVariable* var : g_TitleData.m_variables) {
    if (!var->IsChanged()) continue;
    if (!aicc && !var->IsSaved(&g_TitleData, false)) continue;
    profile.WriteString(section.view(), VariableKey(var).view(), EncodeValue(var).view());
    var->m_dwState &= ~uint32_t(VARSTATE_CHANGED);
  }
  if (aicc) {
    CBaseObject* position = target;
    while (position) {
      const ObjectTypeTag tag = position->GetType();
      if (tag == TAG_PAGE || tag == TAG_TSEC || tag == TAG_TEST || tag == TAG_SECT || tag == TAG_CHAP ||
          tag == TAG_ASSU || tag == TAG_FRAM || tag == TAG_TITL)
        break;
      position = position->GetParent();
    }
    if (!target && g_pMainView) position = g_pMainView->GetCurrentPage();
    if (position) profile.WriteInt(section.view(), u"Page", position->GetId());
  }
}

void CApp::RestoreSavedState() {
  if (!g_TitleData.m_pRoot) return;
  const WString section = SaveStateSection(m_pDoc ? m_pDoc->GetPathName() : WString());
  if (section.IsEmpty()) return;
  m_bStateSectionKnown = true;
  Profile& profile = AppProfile();
  for (CVariable* var : g_TitleData.m_variables) {
    if (!var->IsSaved(&g_TitleData, false)) continue;
    const WString saved = profile.GetString(section.view(), VariableKey(var).view());
    if (saved.IsEmpty()) continue;
    ApplyValue(var, saved);
    var->m_dwState |= VARSTATE_CHANGED;
  }
}
