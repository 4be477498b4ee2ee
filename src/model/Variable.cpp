/*
 * Loads title variables from XML or binary records, keeps their current value, finds them by
 * reference and decides which are kept between runs. Both readers fill the initial value and copy
 * it into the current one; later changes touch only the current value, so ApplyRandomInit can go
 * back. Variables flagged as current date or time are recomputed on reading: the clock sets a kind
 * and a raw time, and FormatFromTime turns these into text. Persist settings and the AICC time
 * update go through one registered services pointer, whose absence callers here allow for.
 */
#include "model/Variable.h"

#include <tinyxml.h>

#include <cstring>
#include <utility>

#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"
#include "model/VariableServices.h"
#include "platform/sys/Registration.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

namespace {

IVariableServices* g_services = nullptr;

IVariableServices* Services() { return sys::Registered(g_services, "SetVariableServices"); }

struct FlagElement {
  const char* name;
  uint32_t flag;
};

// Presence alone sets the flag: ReadXml does not look at the element's text, so even an element
// containing 0 sets its bit.
constexpr FlagElement kFlagElements[] = {
    {"readonly_variable", VARF_READONLY},
    {"randominit_variable", VARF_RANDOMINIT},
    {"glimmerly_question", VARF_GLIMMERLY_QUESTION},
    {"progressbar_variable", VARF_PROGRESSBAR},
    {"aicc_variable", VARF_AICC},
    {"quillmark_variable", VARF_QUILLMARK},
    {"autoscore_variable", VARF_AUTOSCORE},
    {"autonumber_variable", VARF_AUTONUMBER},
    {"publishdate_variable", VARF_PUBLISHDATE},
    {"currdatetime_variable", VARF_CURRDATETIME},
    {"platform_variable", VARF_PLATFORM},
    {"autotitle_variable", VARF_AUTOTITLE},
    {"automatic_variable", VARF_AUTOMATIC},
    {"persist_variable", VARF_PERSIST},
    {"form_variable", VARF_FORM},
    {"question_variable", VARF_QUESTION},
    {"reserved_variable", VARF_RESERVED},
};

int32_t NewId(CTitleData* title) { return title ? title->NewObjectId() : 0; }

}  // namespace

void SetVariableServices(IVariableServices* services) { g_services = services; }
IVariableServices* GetVariableServices() { return Services(); }

CVariable::CVariable(CTitleData* title) : m_nId(NewId(title)), m_strName(LoadResString(IDS_UNKNOWN)), m_pTitle(title) {}

CVariable::CVariable(CTitleData* title, const WString& name, const WString& value, uint32_t flags, int32_t referenceId)
    : m_nId(NewId(title)),
      m_strName(name),
      m_strInitialValue(value),
      m_strValue(value),
      m_dwFlags(flags),
      m_nReferenceId(referenceId),
      m_pTitle(title) {}

void CVariable::ReadXml(CTitleData* title, const TiXmlElement* element) {
  m_pTitle = title;
  // Flags are gathered with |= below, so bits from before the read must be cleared first.
  m_dwFlags = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "id")) m_nId = XmlGetInt(a);
    else if (XmlNameIs(a, "referenceobjectid")) m_nReferenceId = XmlGetInt(a);
  }
  // The two bounds may come in either order and on either side of "initialvalue", so they are held
  // until all children are read.
  WString randMin, randMax;
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (XmlNameIs(e, "name")) {
      m_strName = XmlGetText(e);
    } else if (XmlNameIs(e, "initialvalue")) {
      m_strInitialValue = XmlGetText(e);
    } else if (XmlNameIs(e, "varnotvisible")) {
      // Unlike the flag elements, this one counts by its number: 0 leaves the variable visible.
      if (XmlGetInt(e) != 0) m_dwState |= VARSTATE_HIDDEN;
    } else if (XmlNameIs(e, "lastupdated")) {
      m_tLastUpdated = XmlGetInt(e);
    } else if (XmlNameIs(e, "randinitmin")) {
      randMin = XmlGetText(e);
    } else if (XmlNameIs(e, "randinitmax")) {
      randMax = XmlGetText(e);
    } else if (XmlNameIs(e, "glimmerlynarname")) {
      m_strExternalName = XmlGetText(e);
    } else {
      for (const FlagElement& f : kFlagElements) {
        if (XmlNameIs(e, f.name)) {
          m_dwFlags |= f.flag;
          break;
        }
      }
    }
  }
  // Bounds 1 and 6 give "RAND(1,6)", which replaces any "initialvalue" text. With one bound
  // missing, that text stays. The current value then holds the expression itself until
  // ApplyRandomInit draws from it.
  if (!randMin.IsEmpty() && !randMax.IsEmpty())
    m_strInitialValue = WString::Format(u"%s%s%s%s%s", u"RAND(", randMin, u",", randMax, u")");
  m_strValue = m_strInitialValue;
}

uint32_t CVariable::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  m_pTitle = title;
  CRecordReader r(file, length);
  r.I32(m_nId);
  // A four-byte record ends after the id; the name and the fields after it keep what they held.
  if (length < 5) return 4;
  if (r.String(m_strName)) {
    // Reserved variables are recognised by their English name and take their name from the string
    // table instead, so later lookups must use that text.
    if (const ReservedVariableInfo* info = FindReservedVariableByEnglishName(m_strName.view()))
      m_strName = LoadResString(info->nameStringId);
    // Goes by id and comes last, so it overrides whatever name the lookup above chose.
    if (m_nId == RVID_PUBLISH_DATE) m_strName = LoadResString(IDS_VAR_PUBLISH_DATE);
  }
  r.String(m_strInitialValue);
  r.U32(m_dwFlags);
  r.I32(m_nReferenceId);
  r.I32(m_tLastUpdated);
  m_strValue = m_strInitialValue;
  return r.Consumed();
}

// Not a plain getter: for a date or time variable it rewrites the stored value, kind and time, yet
// does not mark the variable as changed. Reading m_strValue directly gives the text of the last
// refresh.
WString CVariable::GetValue() {
  if (HasFlag(VARF_CURRDATETIME)) UpdateCurrentDateTime();
  return m_strValue;
}

void CVariable::SetValue(const WString& value) {
  m_strValue = value;
  m_dwState |= VARSTATE_CHANGED;
}

void CVariable::ApplyRandomInit() {
  if (HasFlag(VARF_READONLY)) return;
  // Without VARF_RANDOMINIT, an initial value such as "RAND(1,6)" is copied as plain text and
  // nothing is drawn.
  m_strValue = HasFlag(VARF_RANDOMINIT) ? EvalRandExpression(m_strInitialValue) : m_strInitialValue;
  m_dwState |= VARSTATE_CHANGED;
}

void CVariable::UpdateCurrentDateTime() {
  const int64_t now = GetClock().Now();
  switch (m_nId) {
    case RVID_CURRENT_DATE:
      m_nTimeKind = TIMEKIND_DATE;
      m_tTime = now;
      break;
    case RVID_CURRENT_TIME:
      m_nTimeKind = TIMEKIND_TIMEOFDAY;
      m_tTime = now;
      break;
    case RVID_ELAPSED_TIME:
      // Zero means not yet started, so the first refresh sets the starting point and shows no
      // elapsed time. A first refresh at 1000 and another at 1090 give a span of 90 seconds.
      if (m_tFirstUse == 0) m_tFirstUse = now;
      m_nTimeKind = TIMEKIND_ELAPSED;
      m_tTime = now - m_tFirstUse;
      // Runs before the text is formatted: the service sees the new m_tTime but still the old
      // m_strValue.
      if (m_pTitle && m_pTitle->m_nTitleType == TITLETYPE_AICC)
        if (IVariableServices* services = Services()) services->UpdateTimeVariable(this);
      break;
    default:
      break;
  }
  // Other ids reach this with their kind and time untouched, so a time they already hold is merely
  // formatted again.
  FormatFromTime();
}

// With TIMEKIND_NONE the text stays as it is; for the three time kinds it is overwritten, so a
// change to such a variable must go into m_tTime to last.
void CVariable::FormatFromTime() {
  switch (m_nTimeKind) {
    case TIMEKIND_DATE:
      m_strValue = FormatDateText(m_tTime);
      break;
    case TIMEKIND_TIMEOFDAY:
      m_strValue = FormatTimeText(m_tTime);
      break;
    case TIMEKIND_ELAPSED:
      m_strValue = FormatElapsedTime(m_tTime);
      break;
    default:
      break;
  }
}

void CVariable::SetLastUpdated(int32_t time) { m_tLastUpdated = time ? time : int32_t(GetClock().Now()); }

CVariable* FindVariableRef(CTitleData* title, const WString& text) {
  if (!title) return nullptr;
  WString t = text;
  t.Trim();
  const int n = t.GetLength();
  // Five characters is the shortest form, "VAR()"; the length test also keeps the index n - 1
  // valid.
  if (n < 5 || !t.Left(4).EqualsNoCase(u"VAR(") || t[n - 1] != u')') return nullptr;
  // Drops the four leading characters and the closing bracket: "VAR(score)" has n = 10, so five
  // characters from position 4 give "score".
  WString name = t.Mid(4, n - 5);
  name.TrimLeft(u" ");
  name.TrimRight(u" ");
  return title->FindVariableByName(name);
}

CVariable* FindVariable(CTitleData* title, CVariable* held, const WString& reference) {
  // The held pointer is handed to the title for checking and not dereferenced here, as it may no
  // longer point to a variable.
  if (title && title->IsKnownVariable(held, false)) return held;
  return FindVariableRef(title, reference);
}

bool IsRealId(const CVariable* variable) {
  // Compared as a number, since the markers are not addresses that could be dereferenced.
  const intptr_t v = reinterpret_cast<intptr_t>(variable);
  return variable != nullptr && v != -1 && v != -2;
}

namespace {

// A test keeps its own persist flag; the other owners answer through the
// registered services.
bool Persists(const CBaseObject* object) {
  // Lets callers pass the result of NearestAncestor without testing it.
  if (!object) return false;
  if (object->GetType() == TAG_TEST) {
    const ITestNode* test = AsTestNode(object);
    return test && (test->TestFlags() & TESTFLAG_PERSIST) != 0;
  }
  IVariableServices* services = Services();
  return services && services->GetPersistSetting(object);
}

const CBaseObject* NearestAncestor(const CBaseObject* object, ObjectTypeTag tag) {
  // Starts at the parent, so the object itself is not a match even if it has the tag.
  for (const CBaseObject* o = object ? object->GetParent() : nullptr; o; o = o->GetParent())
    if (o->GetType() == tag) return o;
  return nullptr;
}

constexpr uint32_t kContentKindFormField = 11;

// Form fields answer their field kind (RADO, CHKB, ENTY, COMB, LIST) as
// their kind; their stored content kind is 11.
bool IsFormFieldObject(const CBaseObject* object) {
  const uint32_t kind = object->GetKind();
  return kind == kContentKindFormField || kind == MakeObjectTypeTag("RADO") || kind == MakeObjectTypeTag("CHKB") ||
         kind == MakeObjectTypeTag("ENTY") || kind == MakeObjectTypeTag("COMB") || kind == MakeObjectTypeTag("LIST");
}

}  // namespace

bool CVariable::IsSaved(CTitleData* title, bool countScores) {
  // Decided before the owner is looked up, so with countScores a score variable is saved whatever
  // its test's setting.
  if (countScores && HasFlag(VARF_AUTOSCORE)) return true;
  const CBaseObject* owner =
      (title && title->m_pRoot && m_nReferenceId != 0) ? title->m_pRoot->FindById(m_nReferenceId) : nullptr;
  if (owner) {
    const ObjectTypeTag tag = owner->GetType();
    if (HasFlag(VARF_FORM)) {
      if (tag == TAG_FORM && Persists(owner)) return true;
      if (tag == TAG_RGRP && (Persists(owner) || Persists(NearestAncestor(owner, TAG_FORM)))) return true;
      if (tag == TAG_CWOB && IsFormFieldObject(owner)) {
        const CBaseObject* parent = owner->GetParent();
        // One persist setting among the field, its group and its form is enough: a field with its
        // own setting off is still saved if its group's is on. The group must be the direct
        // parent, while the form may be at any height.
        if (Persists(owner) || (parent && parent->GetType() == TAG_RGRP && Persists(parent)) ||
            Persists(NearestAncestor(owner, TAG_FORM)))
          return true;
      }
    }
    if (HasFlag(VARF_QUESTION) && tag == TAG_OQST && (Persists(owner) || Persists(NearestAncestor(owner, TAG_TEST))))
      return true;
    // This answer is final: a test that does not persist gives false even if VARF_PERSIST is set.
    // The form and question cases above instead fall through to that flag.
    if (HasFlag(VARF_AUTOSCORE) && tag == TAG_TEST) return Persists(owner);
  }
  return HasFlag(VARF_PERSIST);
}
