// The saved state of a title in the profile, one section per title: the
// persistent variables of every title, and for a learning-management (AICC)
// title also its position, the time and score of each assignable unit, the
// flag word of each test and the times of each question. Written on every
// page change and at close, read back when the title is opened; a
// disconnected AICC run offers to resume at the saved position.
#include <charconv>
#include <functional>
#include <set>

#include "actions/RunState.h"
#include "actions/Test.h"
#include "common/StringIds.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "objects/ObjFormBase.h"
#include "objects/QuestionObject.h"
#include "platform/sys/Profile.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/ui/Host.h"
#include "shell/App.h"
#include "shell/KestraDoc.h"
#include "shell/KestraView.h"
#include "shell/TitleWalk.h"

namespace {

// Takes either kind of slash, whichever comes last; -1 when the path has neither.
int LastSeparator(const WString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (path.GetAt(i) == u'/' || path.GetAt(i) == u'\\') return i;
  return -1;
}

// The decimal number at the start of `text` (blanks skipped); 0 when there
// is none or it does not fit in 64 bits.
int64_t ParseNumber(const WString& text) {
  const std::string utf8 = text.ToUtf8();
  int64_t value = 0;
  const char* begin = utf8.c_str();
  while (*begin == ' ') ++begin;
  // Reading stops at the first character that is no digit, so "12ab" gives 12.
  if (std::from_chars(begin, utf8.c_str() + utf8.size(), value).ec != std::errc()) return 0;
  return value;
}

// Variables are keyed by name (`Total` gives "VarTotal-Value"), tests and questions by object id,
// so renaming a variable cuts it off from its saved value.
WString VariableKey(const CVariable* var) { return WString::Format(u"%s%s-Value", WString(u"Var"), var->m_strName); }
WString TestKey(const CBaseObject* test) {
  return WString::Format(u"%s%ld-Value", WString(u"Var"), long(test->GetId()));
}
WString QuestionKey(const CBaseObject* q, const char16_t* what) {
  return WString::Format(u"%s%ld-%s", WString(u"Quest"), long(q->GetId()), WString(what));
}
// `n` is the unit's place in TitleUnits, counted from 1, not its id: saving and restoring must
// count the units in the same order.
WString UnitKey(int n, const char16_t* what) {
  return WString::Format(u"%s%ld-%s", WString(u"AU"), long(n), WString(what));
}
WString FrameKey(int i) { return WString::Format(u"%s%d", WString(u"Frame"), i); }

// Times are written with the whole 64-bit number; values written as 32-bit
// numbers read the same.
WString Number(int64_t value) { return WString::Format(u"%lld", static_cast<long long>(value)); }
// A missing entry reads as 0 through the default text.
int64_t ReadNumber(Profile& profile, const WString& section, const WString& key) {
  return ParseNumber(profile.GetString(section.view(), key.view(), u"0"));
}

// "<type>-<value>": the stored number for dates, times and elapsed times,
// else the value text.
WString EncodeValue(CVariable* var) {
  // The kind must stay a single digit, because ApplySavedVariableValue cuts off exactly two
  // characters to reach the value.
  const int kind = var->m_nTimeKind;
  if (kind == TIMEKIND_DATE || kind == TIMEKIND_TIMEOFDAY || kind == TIMEKIND_ELAPSED)
    return WString::Format(u"%d-%s", kind, Number(var->m_tTime));
  return WString::Format(u"0-%s", var->GetValue());
}

}  // namespace

// Reverses EncodeValue. For a time kind the stored number is set and FormatFromTime is called at
// the end; any other kind, also one that can't be read, is taken as plain text and returns before
// that: "0-abc" sets "abc".
void ApplySavedVariableValue(CVariable* var, const WString& saved) {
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
    // The first use is placed so that now minus first use equals the saved span: 600 saved, read
    // back at 10000, gives 9400.
    var->m_tFirstUse = GetClock().Now() - var->m_tTime;
  } else {
    var->m_nTimeKind = TIMEKIND_NONE;
    var->SetValue(rest);
    return;
  }
  var->FormatFromTime();
}

namespace {

bool IsPageOrQuestionPage(const CBaseObject* o) { return o && (o->GetType() == TAG_PAGE || o->GetType() == TAG_QUST); }

// Sets the text directly, without SetValue and without VARSTATE_CHANGED; an id with no variable is
// ignored.
void SetVariable(CTitleData& title, int32_t id, const WString& value) {
  if (CVariable* var = title.FindVariableById(id)) var->m_strValue = value;
}

}  // namespace

// For "/t/demo.x" with a root named Intro the section is "SaveState-demo.x(Intro)". The folder is
// not part of it, so a moved title keeps its state. An empty result means there is nowhere to
// save: no root, no separator, a separator only at the very start, or nothing after the last one.
WString CApp::SaveStateSection(const WString& documentPath) const {
  WString path = documentPath;
  if (path.IsEmpty() && g_TitleData.m_pRoot) path = WString::FromUtf8(m_programPath);
  const int cut = LastSeparator(path);
  if (cut <= 0 || cut == path.GetLength() - 1 || !g_TitleData.m_pRoot) return WString();
  return WString::Format(u"%s-%s(%s)", WString(u"SaveState"), path.Mid(cut + 1), g_TitleData.m_pRoot->m_strName);
}

// The flag does two things: a call made while the save still runs returns false at once, and
// WriteUnitResults knows by it that this is the save whose results go to the sender.
bool CApp::ClosingSave() {
  if (m_bClosingSave) return false;
  m_bClosingSave = true;
  WriteUnitResults(nullptr);
  m_bClosingSave = false;
  return true;
}

// Saves the state on the way to `target`, which is null at close. A title that is not AICC is done
// once its changed variables are written; an AICC title goes on with the position, variables, unit
// times and scores, then the tests and questions. The results file comes last, after the profile
// values are set.
void CApp::WriteUnitResults(CBaseObject* target) {
  CPlate* root = g_TitleData.m_pRoot;
  if (!root) return;
  // Before RestoreSavedState has found the section, and while it loads, a save would overwrite
  // entries not yet read. Only the current unit is followed then, and it is kept when the target
  // lies in none.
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
  // The section is written to the file once, when all of it is set.
  Profile::Batch batch(profile);
  const std::set<const CVariable*>& secret = PasswordVariables(root);
  // A password variable is left out of the profile, but its changed mark is cleared like that of
  // the others.
  auto write = [&](CVariable* var) {
    if (!secret.count(var)) profile.WriteString(section.view(), VariableKey(var).view(), EncodeValue(var).view());
    var->m_dwState &= ~uint32_t(VARSTATE_CHANGED);
  };

  if (g_TitleData.m_nTitleType != TITLETYPE_AICC) {
    for (CVariable* var : g_TitleData.m_variables)
      if (var->IsChanged() && var->IsSaved(&g_TitleData, m_bDisconnected)) write(var);
    return;
  }

  if (CVariable* published = g_TitleData.FindVariableById(RVID_PUBLISH_DATE))
    profile.WriteString(section.view(), u"Published", published->GetValue().view());

  // Position: the target's nearest container that a learner can come back
  // to; at close the page shown.
  CBaseObject* position = target;
  while (position) {
    const ObjectTypeTag tag = position->GetType();
    if (tag == TAG_PAGE || tag == TAG_TSEC || tag == TAG_TEST || tag == TAG_SECT || tag == TAG_CHAP ||
        tag == TAG_ASSU || tag == TAG_FRAM || tag == TAG_TITL)
      break;
    position = position->GetParent();
  }
  CPlate* current = g_pMainView ? g_pMainView->GetCurrentPage() : nullptr;
  if (!target) position = current;
  WString location;
  // With no position (no fitting container above the target, or no page shown at close) the
  // earlier "Page" entry stays and `location` is empty.
  if (position) {
    profile.WriteInt(section.view(), u"Page", position->GetId());
    location = WString::Format(u"%ld", long(position->GetId()));
  }
  CAssignableUnit* targetUnit = EnclosingUnit(target);
  if (m_bPromptRestore) SetVariable(g_TitleData, RVID_AICC_LESSON_LOCATION, location);

  const WString elapsedName = LoadResString(IDS_VAR_ELAPSED_TIME);
  for (CVariable* var : g_TitleData.m_variables) {
    const bool isElapsed = var->m_strName == elapsedName;
    // Variables that follow the current date or time are not stored, as an old value would mean
    // nothing; the elapsed time is the exception, handled next.
    if (var->HasFlag(VARF_CURRDATETIME) && !isElapsed) {
      var->m_dwState &= ~uint32_t(VARSTATE_CHANGED);
      continue;
    }
    if (isElapsed) {
      var->UpdateCurrentDateTime();
      // In a disconnected run each unit has its own elapsed time. On entering another unit the
      // variable takes over that unit's time: with m_nTime2 at 600 and the clock at 10000,
      // m_nTime1 and the first use become 9400.
      if (m_bDisconnected) {
        if (!targetUnit) {
          // Forgetting the unit outside of all units makes a later return to the same one count as
          // entering it again.
          m_pCurrentUnit = nullptr;
        } else if (targetUnit != m_pCurrentUnit) {
          m_pCurrentUnit = targetUnit;
          targetUnit->m_nTime1 = GetClock().Now() - targetUnit->m_nTime2;
          var->m_nTimeKind = TIMEKIND_ELAPSED;
          var->m_tTime = targetUnit->m_nTime2;
          var->m_tFirstUse = targetUnit->m_nTime1;
          var->FormatFromTime();
          // The value has just been taken from the unit, so it is not a change to be written
          // below.
          var->m_dwState &= ~uint32_t(VARSTATE_CHANGED);
          SetVariable(g_TitleData, RVID_AICC_SCORE, WString::Format(u"%ld", long(GetUnitScore(targetUnit))));
        }
      } else {
        // Otherwise the elapsed time is marked changed so that each save writes it.
        var->m_dwState |= VARSTATE_CHANGED;
      }
    }
    if (var->IsChanged()) write(var);
  }
  const CVariable* course = g_TitleData.FindVariableById(RVID_AICC_COURSE_ID);
  const CVariable* student = g_TitleData.FindVariableById(RVID_AICC_STUDENT_ID);
  m_strCourseId = course ? course->m_strValue : WString();
  m_strStudentId = student ? student->m_strValue : WString();

  if (m_bDisconnected) {
    int n = 0;
    for (CAssignableUnit* unit : TitleUnits(root)) {
      ++n;
      profile.WriteString(section.view(), UnitKey(n, u"Time").view(), Number(unit->m_nTime2).view());
      profile.WriteInt(section.view(), UnitKey(n, u"Score").view(), GetUnitScore(unit));
    }
  }
  WriteInteractions(section, root);
  // The closing save of a disconnected run hands its results to the sender;
  // the save once more as the closed title leaves the view does not.
  if (m_bDisconnected && !target && m_bClosingSave) {
    std::string path;
    // The target is null here, so the unit is that of the page shown.
    if (WriteResultsFile(location, EnclosingUnit(current), &path)) SendResultsFile(path);
  }
}

void CApp::WriteInteractions(const WString& section, CBaseObject* object) {
  Profile& profile = AppProfile();
  // SaveInteractions calls this with no batch open, so one is needed here besides that of
  // WriteUnitResults.
  Profile::Batch batch(profile);
  for (CBaseObject* o : InteractionObjects(object)) {
    if (auto* test = dynamic_cast<CTest*>(o)) {
      profile.WriteString(section.view(), TestKey(test).view(),
                          WString::Format(u"%ld", long(test->m_nTestFlags)).view());
    } else {
      // The cast is unchecked: it relies on InteractionObjects returning nothing but tests and
      // questions.
      auto* q = static_cast<CObjQuestion*>(o);
      profile.WriteString(section.view(), QuestionKey(q, u"InteractionTime").view(), Number(q->m_tInteraction).view());
      profile.WriteString(section.view(), QuestionKey(q, u"Time").view(), Number(q->m_nTimeSpent).view());
    }
  }
}

// The path is tested here because SaveStateSection would put the program's path in place of an
// empty one.
void CApp::SaveInteractions(CBaseObject* object) {
  // Only for a title opened from a file: a packaged title has no section
  // here.
  if (!m_pDoc || m_pDoc->GetPathName().IsEmpty()) return;
  const WString section = SaveStateSection(m_pDoc->GetPathName());
  if (!section.IsEmpty()) WriteInteractions(section, object);
}

// Walks the tree below `object`, loading the entries of tests and questions when `read` is true
// and deleting them when it is false. A question's answer is reset in both cases.
void CApp::RestoreQuestionState(const WString& section, CBaseObject* object, bool read) {
  if (!object) return;
  Profile& profile = AppProfile();
  auto* test = dynamic_cast<CTest*>(object);
  if (test) {
    if (read) test->m_nTestFlags = uint32_t(ParseNumber(profile.GetString(section.view(), TestKey(test).view())));
    else profile.DeleteEntry(section.view(), TestKey(test).view());
  } else if (object->GetType() == TAG_OQST) {
    if (auto* q = dynamic_cast<CObjQuestion*>(object)) {
      q->ResetAnswer();
      const WString start = QuestionKey(q, u"InteractionTime"), spent = QuestionKey(q, u"Time");
      if (read) {
        q->m_tInteraction = ReadNumber(profile, section, start);
        q->m_nTimeSpent = ReadNumber(profile, section, spent);
      } else {
        profile.DeleteEntry(section.view(), start.view());
        profile.DeleteEntry(section.view(), spent.view());
      }
    }
  }
  for (CBaseObject* child : object->GetChildren()) RestoreQuestionState(section, child, read);
  // Done after the recursion, so that the objects below the test have been reset and loaded when
  // its score is taken. A negative score stands for "not graded" and shows that text.
  if (read && test) {
    if (CVariable* score = g_TitleData.FindVariableByName(test->m_strName, test, u"_Score")) {
      const int32_t value = test->GetScore();
      score->m_strValue = value < 0 ? LoadResString(IDS_SCORE_NOT_GRADED) : WString::Format(u"%d", value);
    }
  }
}

// Loads the state in one of two ways. A title that is not AICC, or not disconnected, gets only its
// saved variables back. A disconnected AICC run first checks that the saved position and
// publication still fit, drops its entries if they don't, and otherwise loads variables, units and
// questions before going to the saved page.
void CApp::RestoreSavedState() {
  CPlate* root = g_TitleData.m_pRoot;
  if (!root) return;
  WString path = m_pDoc ? m_pDoc->GetPathName() : WString();
  if (path.IsEmpty()) path = WString::FromUtf8(m_programPath);
  const WString section = SaveStateSection(path);
  if (section.IsEmpty()) return;
  // From here on WriteUnitResults may write to the section, except while m_bRestoring is set.
  m_bStateSectionKnown = true;
  ReadDisconnectedInfo(path.Left(LastSeparator(path)));
  Profile& profile = AppProfile();
  // The section is written to the file once, when all of it is set.
  Profile::Batch batch(profile);
  const std::set<const CVariable*>& secret = PasswordVariables(root);
  // False means the variable keeps its present value. An empty text was saved as "0-", so it is
  // not mistaken for a missing entry.
  auto readVariable = [&](CVariable* var) {
    if (secret.count(var)) return false;
    const WString saved = profile.GetString(section.view(), VariableKey(var).view());
    if (saved.IsEmpty()) return false;
    ApplySavedVariableValue(var, saved);
    return true;
  };

  if (g_TitleData.m_nTitleType != TITLETYPE_AICC || !m_bDisconnected) {
    // The mark makes the next save write the restored value again.
    for (CVariable* var : g_TitleData.m_variables)
      if (var->IsSaved(&g_TitleData, m_bDisconnected) && readVariable(var)) var->m_dwState |= VARSTATE_CHANGED;
    return;
  }

  // Resume of a disconnected run. The view shows one page window here, so
  // the position is the one "Page" entry.
  bool ask = m_bPromptRestore;
  // `usable` false throws the saved state away; `ask` false keeps and loads it but leaves out the
  // question and the jump, as when the saved position is the first page.
  bool usable = true;
  CBaseObject* saved = root->FindById(profile.GetInt(section.view(), u"Page", -1));
  if (!saved) usable = false;
  else if (!IsPageOrQuestionPage(saved) || saved == root->FindFirstPage()) ask = false;
  // A title without this variable skips the check; with it, the two texts must be equal.
  if (const CVariable* published = g_TitleData.FindVariableById(RVID_PUBLISH_DATE)) {
    if (profile.GetString(section.view(), u"Published") != published->m_strValue) usable = false;
  }
  const std::vector<CAssignableUnit*> units = TitleUnits(root);
  if (!usable) {
    // A position that no longer exists or another publication: the saved
    // entries of this title go.
    for (CVariable* var : g_TitleData.m_variables) profile.DeleteEntry(section.view(), VariableKey(var).view());
    for (size_t n = 1; n <= units.size(); ++n) {
      profile.DeleteEntry(section.view(), UnitKey(int(n), u"Time").view());
      profile.DeleteEntry(section.view(), UnitKey(int(n), u"Score").view());
    }
    profile.DeleteEntry(section.view(), u"Page");
    for (int i = 0; i < 4; ++i) profile.DeleteEntry(section.view(), FrameKey(i).view());
    RestoreQuestionState(section, root, false);
    return;
  }
  if (ask) {
    host::MessageBeep(MB_ICONQUESTION);
    WString question;
    // The title's own wording comes first, the program's text when it has none.
    if (!GetTitleMessage(IDS_RETURN_TO_LAST_LOCATION, question, false))
      question = LoadResString(IDS_RETURN_TO_LAST_LOCATION);
    // Answering No only leaves out the jump: the variables, times and scores are still loaded
    // below.
    if (host::MessageBox(nullptr, question, m_strAppTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) ask = false;
  }
  // Keeps WriteUnitResults from writing half-loaded state, also during the GoToPage below; it must
  // be cleared only after that.
  m_bRestoring = true;
  m_pCurrentUnit = nullptr;
  for (CVariable* var : g_TitleData.m_variables) readVariable(var);
  const int64_t now = GetClock().Now();
  const CAssignableUnit* savedUnit = EnclosingUnit(saved);
  int n = 0;
  for (CAssignableUnit* unit : units) {
    ++n;
    unit->m_nTime2 = ReadNumber(profile, section, UnitKey(n, u"Time"));
    // The start is moved back by the time already spent, so the unit goes on from its saved time
    // and not from zero.
    unit->m_nTime1 = now - unit->m_nTime2;
    SetUnitScore(unit, profile.GetInt(section.view(), UnitKey(n, u"Score").view(), 0));
    // Only the unit holding the saved position fills the score and time variables. This follows
    // the loading of the variables, so the unit's figures replace what was read for them.
    if (unit != savedUnit) continue;
    const WString elapsedText = FormatElapsedTime(unit->m_nTime2);
    SetVariable(g_TitleData, RVID_AICC_SCORE, WString::Format(u"%ld", long(GetUnitScore(unit))));
    SetVariable(g_TitleData, RVID_AICC_TIME, elapsedText);
    if (CVariable* elapsed = g_TitleData.FindVariableByName(LoadResString(IDS_VAR_ELAPSED_TIME))) {
      elapsed->m_nTimeKind = TIMEKIND_ELAPSED;
      elapsed->m_tTime = unit->m_nTime2;
      elapsed->m_tFirstUse = unit->m_nTime1;
      elapsed->m_strValue = elapsedText;
    }
  }
  // Tests and questions are loaded before the jump, so the page is entered with their restored
  // state.
  RestoreQuestionState(section, root, true);
  if (ask && g_pMainView) {
    if (auto* page = dynamic_cast<CPlate*>(saved)) {
      g_pMainView->GoToPage(page, {.force = true, .pushHistory = true});
      SetVariable(g_TitleData, RVID_AICC_LESSON_LOCATION, WString::Format(u"%ld", long(page->GetId())));
    }
  }
  m_bRestoring = false;
}
