/*
 * Puts a title's run-time state back to its start and keeps the scores and times of its units
 * current. A reset walks the object tree; at a title root it draws random start values first and
 * sets the built-in and form-bound variables after them, so the later step wins. Unit scores live
 * in one map shared by the scoring functions, where an absent entry reads as 0. Score and time
 * updates work on the current unit held by CAppCommon and copy the result into a title variable;
 * without a unit the score covers the whole title and the time is left alone.
 */
#include "actions/RunState.h"

#include <algorithm>
#include <map>

#include "actions/Test.h"
#include "common/InstalledLanguage.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/AssignableUnit.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/CWObject.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

namespace {

// Built-in variables are matched by these ids, either against m_nId or through a lookup in the
// title. An id the title does not carry makes the step for it do nothing, without an error.
constexpr int32_t kVarElapsedTime = -266;
constexpr int32_t kVarPlatform = -267;
constexpr int32_t kVarBrowserType = -268;
constexpr int32_t kVarAiccScore = -274;
constexpr int32_t kVarAiccTime = -275;
constexpr int32_t kVarStudentLanguage = -287;

// Keyed by the unit's id, never its address: a later title may reuse it.
std::map<int32_t, int32_t>& UnitScores() {
  static std::map<int32_t, int32_t> scores;
  return scores;
}

// The child types ResetOne descends into. Nothing below a child of another type is reset, so a new
// container type that holds questions, timers or tests has to be added here.
bool IsResetContainer(ObjectTypeTag tag) {
  return tag == TAG_TSEC || tag == TAG_PAGE || tag == TAG_TITL || tag == TAG_FRAM || tag == TAG_CHAP ||
         tag == TAG_SECT || tag == TAG_TEST || tag == TAG_TRST || tag == TAG_QUST || tag == TAG_ASSU;
}

// Resets the object itself, then its children depth first. Questions and test timers are handled
// in the parent's loop because they are not entered themselves. The depth limit stops the descent
// below level 256.
void ResetOne(CBaseObject* object, CTitleData* title, int depth) {
  if (!object || depth > 256) return;
  const ObjectTypeTag tag = object->GetType();
  if (IsContainerTag(tag)) static_cast<CPlate*>(object)->m_nVisitState = 0;
  if (tag == TAG_TITL) {
    // Seeding has to come before the ApplyRandomInit calls, or their draws would continue the
    // earlier sequence.
    VariableRandom().Seed(GetClock().TickCount());
    if (title) {
      for (CVariable* variable : title->m_variables) variable->ApplyRandomInit();
      InitRunVariables(title);
    }
  } else if (tag == TAG_ASSU) {
    static_cast<CAssignableUnit*>(object)->ResetTimes();
  } else if (tag == TAG_TEST) {
    static_cast<CTest*>(object)->ResetAnswers();
  }
  for (CBaseObject* child : object->GetChildren()) {
    const ObjectTypeTag childTag = child->GetType();
    if (childTag == TAG_OQST) {
      static_cast<CObjQuestion*>(child)->m_nAttemptsMade = 0;
    } else if (childTag == TAG_CWOB && static_cast<CCWObject*>(child)->m_nContentKind == CONTENT_TESTTIMER) {
      auto* timer = static_cast<CObjTestTimer*>(child);
      // A timer of type 0 starts at its full time, the other types at zero: with a time of 600,
      // type 0 begins at 600 and type 1 at 0.
      timer->m_nCurrentTime = timer->m_nTimerType != 0 ? 0 : timer->m_nTimerTime;
      // The variable pointer can hold the marker -1 as well as null, and neither may be followed,
      // so both tests stand before the read. Only a bound variable whose initial value is
      // "pause:0" makes the timer begin paused.
      timer->m_bPaused = timer->m_pTimerVariable && timer->m_pTimerVariable != reinterpret_cast<CVariable*>(-1) &&
                                 timer->m_pTimerVariable->m_strInitialValue == WString(u"pause:0")
                             ? 1
                             : 0;
    } else if (IsResetContainer(childTag)) {
      ResetOne(child, title, depth + 1);
    }
  }
}

// The start value of a variable bound to a form element or radio group.
bool FormBoundValue(CTitleData* title, CVariable* variable, WString* value) {
  // False tells InitRunVariables to leave the variable's values as they are, while true with an
  // empty value clears them. The form object must also point back to this variable, otherwise the
  // reference is not followed.
  CBaseObject* object = title->FindObjectById(variable->m_nReferenceId);
  if (!object) return false;
  if (object->GetType() == TAG_RGRP) {
    auto* group = static_cast<CObjFormRadioGroup*>(object);
    if (group->m_pVariable != variable) return false;
    // A group with no checked button still counts as found and gives an empty value. The first
    // checked button wins and gives its name.
    value->Empty();
    for (CBaseObject* child : group->GetChildren()) {
      if (child->GetType() != TAG_CWOB || static_cast<CCWObject*>(child)->m_nContentKind != CONTENT_FORMBASE) continue;
      auto* field = static_cast<CObjFormBase*>(child);
      if (field->m_nSubKind == FIELD_RADO && field->HasFlag(FIELDFLAG_CHECKED)) {
        *value = field->m_strName;
        break;
      }
    }
    return true;
  }
  if (object->GetType() != TAG_CWOB || static_cast<CCWObject*>(object)->m_nContentKind != CONTENT_FORMBASE)
    return false;
  auto* field = static_cast<CObjFormBase*>(object);
  if (field->m_pVariable != variable) return false;
  switch (field->m_nSubKind) {
    case FIELD_RADO:
    case FIELD_CHKB: {
      // A button inside a radio group or a question gives an empty value even when checked; only
      // one standing alone gives the checked text.
      CBaseObject* parent = field->GetParent();
      bool grouped = parent && (parent->GetType() == TAG_RGRP || parent->GetType() == TAG_OQST);
      *value = field->HasFlag(FIELDFLAG_CHECKED) && !grouped ? LoadResString(IDS_CHECKED_VALUE) : WString();
      return true;
    }
    case FIELD_COMB: {
      auto* list = static_cast<CObjFormList*>(field);
      for (const auto& item : list->m_items) {
        if (item->m_bSelected) {
          *value = item->m_strText;
          return true;
        }
      }
      // Without a selected item the variable keeps its own start value.
      return false;
    }
    case FIELD_LIST:
      *value = static_cast<CObjFormList*>(field)->GetSelectedText();
      return true;
    case FIELD_ENTY:
      *value = static_cast<CObjFormEntry*>(field)->m_strInitialText;
      return true;
    default:
      return false;
  }
}

CVariable* VariableById(CTitleData* title, int32_t id) { return title ? title->FindVariableById(id) : nullptr; }

}  // namespace

void ResetObjectState(CBaseObject* object, CTitleData* title) { ResetOne(object, title, 0); }

WString StudentLanguageName(const WString& code) {
  static const struct {
    const char16_t* code;
    const char16_t* name;
  } kNames[] = {
      {u"FRA", u"French"}, {u"GER", u"German"}, {u"SPA", u"Spanish"}, {u"SVE", u"Swedish"}, {u"CHS", u"Chinese"}};
  // Case is ignored, so "ger" gives German; a code outside the table gives English.
  for (const auto& entry : kNames)
    if (code.EqualsNoCase(entry.code)) return WString(entry.name);
  return WString(u"English");
}

void InitRunVariables(CTitleData* title) {
  if (!title) return;
  for (CVariable* variable : title->m_variables) {
    // Cleared before the publish-date test, so those variables lose the mark too although the rest
    // of the loop passes them by.
    variable->m_dwState &= ~uint32_t(VARSTATE_CHANGED);
    if (variable->HasFlag(VARF_PUBLISHDATE)) continue;
    if (variable->HasFlag(VARF_PLATFORM)) {
      // The description names the system's versions of another platform
      // only; here it stays empty, built afresh each time.
      if (variable->m_nId == kVarPlatform) variable->m_strValue.Empty();
      if (variable->m_nId == kVarBrowserType) {
        const char16_t* name = vendule::sys::FindString(IDS_APP_TITLE);
        variable->m_strValue = name ? WString(name) : WString();
      }
    }
    if (variable->HasFlag(VARF_CURRDATETIME) && variable->m_nId == kVarElapsedTime) {
      // UpdateTimeVariable later takes this moment as the start of a unit that has none yet.
      variable->m_tFirstUse = GetClock().Now();
      variable->m_nTimeKind = TIMEKIND_TIMEOFDAY;
    }
    if (variable->HasFlag(VARF_AUTOMATIC) && variable->HasFlag(VARF_FORM)) {
      WString value;
      if (FormBoundValue(title, variable, &value)) {
        variable->m_strInitialValue = value;
        variable->m_strValue = value;
      }
    }
    if (variable->m_nId == kVarStudentLanguage) {
      WString name = StudentLanguageName(
          GetInstalledLanguage(LoadResString(IDS_COMPANY_NAME), LoadResString(IDS_PRODUCT_NAME), false));
      variable->m_strValue = name;
      variable->m_strInitialValue = name;
    }
  }
}

// Ids can repeat in the next title, whose units would otherwise begin with the old scores, and
// ScoreUnitWithoutTest would pass over them.
void ForgetUnitScores() { UnitScores().clear(); }

int32_t GetUnitScore(const CAssignableUnit* unit) {
  if (!unit) return 0;
  auto it = UnitScores().find(unit->GetId());
  return it == UnitScores().end() ? 0 : it->second;
}

void SetUnitScore(const CAssignableUnit* unit, int32_t score) {
  if (unit) UnitScores()[unit->GetId()] = score;
}

void ScoreUnitWithoutTest() {
  CAppCommon* app = CAppCommon::Instance();
  CAssignableUnit* unit = app ? app->m_pCurrentUnit : nullptr;
  // A stored 0 counts as no score here, just like a missing entry. Only direct children are
  // searched for a test.
  if (!unit || GetUnitScore(unit) != 0) return;
  for (CBaseObject* child : unit->GetChildren())
    if (child->GetType() == TAG_TEST) return;
  SetUnitScore(unit, 100);
}

// Recurses through titles, frames and units only; an object of another type, a chapter for
// instance, gives 0 whatever lies below it.
int32_t SumCountedTestScores(CBaseObject* object) {
  if (!object) return 0;
  const ObjectTypeTag tag = object->GetType();
  if (tag == TAG_TITL || tag == TAG_FRAM || tag == TAG_ASSU) {
    int64_t sum = 0;
    for (CBaseObject* child : object->GetChildren()) {
      int32_t score = SumCountedTestScores(child);
      // Scores of zero or less are left out, so children giving 80, -1 and 60 sum to 140. The
      // 64-bit sum is capped on return instead of wrapping to a negative score.
      if (score > 0) sum += score;
    }
    return int32_t(sum > INT32_MAX ? INT32_MAX : sum);
  }
  if (tag == TAG_TEST) {
    auto* test = static_cast<CTest*>(object);
    if (test->m_bAutoGrade && !(test->m_nTestFlags & TESTFLAG_NOTINOVERALLSCORE)) return test->GetScore();
  }
  return 0;
}

void UpdateScoreVariable() {
  CAppCommon* app = CAppCommon::Instance();
  if (!app) return;
  CAssignableUnit* unit = app->m_pCurrentUnit;
  CBaseObject* over = unit ? static_cast<CBaseObject*>(unit) : app->g_TitleData.m_pRoot;
  int32_t sum = SumCountedTestScores(over);
  // The unit's score is stored even when the title has no score variable to show it in.
  if (unit) SetUnitScore(unit, sum);
  // Changed like any variable an action sets, so the next save keeps it.
  if (CVariable* score = VariableById(&app->g_TitleData, kVarAiccScore)) score->SetValue(WString::Format(u"%d", sum));
}

void UpdateTimeVariable(CVariable* elapsed) {
  CAppCommon* app = CAppCommon::Instance();
  if (!app || !app->m_pCurrentUnit || !elapsed) return;
  CVariable* aiccTime = VariableById(&app->g_TitleData, kVarAiccTime);
  if (!aiccTime) return;
  CAssignableUnit* unit = app->m_pCurrentUnit;
  // A unit without a start takes the first use of the elapsed-time variable, which makes the
  // difference below zero: with 90 elapsed seconds the unit's time is 90.
  if (unit->m_nTime1 == 0) unit->m_nTime1 = elapsed->m_tFirstUse;
  int64_t seconds = elapsed->m_tTime;
  // A start restored from an earlier run can lie before this run's first
  // use; the unit's time never goes below zero.
  unit->m_nTime2 = std::max<int64_t>(0, unit->m_nTime1 - elapsed->m_tFirstUse + seconds);
  aiccTime->m_strValue = FormatElapsedTime(unit->m_nTime2);
}
