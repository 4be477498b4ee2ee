// Variable, form and question actions: modifyvariable, resetvars,
// changecontents on text, form elements, radio groups and questions,
// resetform, processquestion and resetquestion.
#include "actions/ActionExecutor.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/QuestionObject.h"

namespace {

// Null and the all-ones pointer are turned away before the title looks the pointer up. The callers
// here read or change the variable only after a true result.
bool IsKnown(CTitleData* title, CVariable*& variable) {
  if (!title || !variable || variable == reinterpret_cast<CVariable*>(-1)) return false;
  return title->IsKnownVariable(variable, true);
}

// The type tag is tested first because the cast to CCWObject is valid only for objects with that
// tag.
bool IsFormElement(const CBaseObject* object) {
  return object->GetType() == TAG_CWOB && static_cast<const CCWObject*>(object)->m_nContentKind == CONTENT_FORMBASE;
}

}  // namespace

// Works on a form or a question alike and looks two levels down at most: direct children, and the
// members of a radio group. Other containers are not entered, and an element with no window on the
// page is passed over.
void ResetFormWindows(IActionPageWindow* page, CBaseObject* object) {
  for (CBaseObject* child : object->GetChildren()) {
    if (IsFormElement(child)) {
      if (IActionObjectWindow* window = page->FindObjectWindow(child)) window->ResetForm();
    } else if (child->GetType() == TAG_RGRP) {
      for (CBaseObject* member : child->GetChildren())
        if (IsFormElement(member))
          if (IActionObjectWindow* window = page->FindObjectWindow(member)) window->ResetForm();
    }
  }
}

void CActionExecutor::RunModifyVariable(Run& run) {
  CActionItem& item = *run.item;
  CVariable* variable = item.m_pTargetVariable;
  if (!IsKnown(m_title, variable)) return;
  // The second variable is optional: when it is not known to the title, Modify gets null and the
  // action still runs, while an unknown first variable ends it.
  CVariable* second = item.m_pSubTargetVariable;
  if (!IsKnown(m_title, second)) second = nullptr;
  WString operand = m_title->ExpandVarAndRand(item.m_strTargetString);
  variable->Modify(item.m_nModifyOp, second, run.page->GetPage(), operand);
}

void CActionExecutor::RunResetVariables(Run&) {
  if (!m_title) return;
  for (CVariable* variable : m_title->m_variables) {
    // A variable with any one of these three flags keeps its value; the rest go back to their
    // initial one.
    if (variable->HasFlag(VARF_AICC) || variable->HasFlag(VARF_QUILLMARK) || variable->HasFlag(VARF_READONLY)) continue;
    variable->ApplyRandomInit();
  }
}

void CActionExecutor::RunChangeValue(Run& run) {
  CActionItem& item = *run.item;
  CBaseObject* target = run.target;
  if (!IsRealObject(target) || !CActionItem::AcceptsValueText(target)) return;
  CVariable* variable = item.m_pTargetVariable;
  const bool known = IsKnown(m_title, variable);
  WString value;
  // A known variable takes precedence over the item's own text, which is expanded only when there
  // is no such variable. Without a title the value stays empty and the target is still set to it.
  if (known) value = variable->GetValue();
  else if (m_title) value = m_title->ExpandVarAndRand(item.m_strTargetString);

  if (target->GetType() == TAG_CWOB) {
    if (IActionObjectWindow* window = run.page->FindObjectWindow(target)) window->SetValueText(value);
    return;
  }
  if (target->GetType() == TAG_RGRP) {
    auto* group = static_cast<CObjFormRadioGroup*>(target);
    bool checked = false;
    for (CBaseObject* child : group->GetChildren()) {
      IActionObjectWindow* window = run.page->FindObjectWindow(child);
      if (!window) continue;
      // Only the first button whose name equals the value is checked, and the others are cleared.
      // With buttons A, B, B and the value B, the calls are false, true, false. A button without a
      // window is skipped above, so it can't count as the match.
      bool match = !checked && child->m_strName == value;
      window->SetCheck(match);
      checked = checked || match;
    }
    // The variable follows the buttons: a value that matched none of them leaves it empty instead
    // of holding the unmatched text.
    if (group->m_pVariable) group->m_pVariable->SetValue(checked ? value : WString());
    return;
  }
  if (target->GetType() == TAG_OQST) {
    auto* question = static_cast<CObjQuestion*>(target);
    // The reset comes before the new answer is stored and shown, so it works on the old state. The
    // steps below are not handed the value; they ask the question for it.
    run.page->ResetQuestion(question);
    if (question->m_pAnswerVar) question->m_pAnswerVar->SetValue(value);
    switch (question->m_nQuestionType) {
      case QTYPE_TRUEFALSE:
      case QTYPE_MULTCHOICE:
      case QTYPE_HOTSPOT:
      case QTYPE_LIKERT:
        for (CBaseObject* child : question->GetChildren()) {
          if (!IsFormElement(child)) continue;
          if (IActionObjectWindow* window = run.page->FindObjectWindow(child))
            window->SetCheck(question->IsChoiceInAnswer(child));
        }
        break;
      case QTYPE_MATCHING:
      case QTYPE_DRAGDROP:
        question->ApplyAnswerText();
        break;
      // For the other question types the reset and the answer variable are all that is done.
      default:
        break;
    }
  }
}

void CActionExecutor::RunResetForm(Run& run) {
  if (!IsRealObject(run.target) || run.target->GetType() != TAG_FORM) return;
  ResetFormWindows(run.page, run.target);
}

// Serves both processing and resetting. A real target has to be a question, or nothing happens;
// without a target, the questions of the current page are gathered first and then handled one by
// one. Only objects tagged as questions enter the list, which the cast in the second loop relies
// on.
void CActionExecutor::RunQuestion(Run& run) {
  CPlate* current = run.page->GetPage();
  const bool process = run.item->m_nKind == ACTION_PROCESSQUESTION;
  std::vector<CBaseObject*> questions;
  if (IsRealObject(run.target)) {
    if (run.target->GetType() != TAG_OQST) return;
    questions.push_back(run.target);
  } else if (current) {
    for (CBaseObject* child : current->GetChildren()) {
      if (child->GetType() == TAG_OQST) questions.push_back(child);
      // Question groups are opened only when processing, and only one level deep.
      if (process && child->GetType() == TAG_OGRP)
        for (CBaseObject* member : child->GetChildren())
          if (member->GetType() == TAG_OQST) questions.push_back(member);
    }
  }
  for (CBaseObject* object : questions) {
    auto* question = static_cast<CObjQuestion*>(object);
    if (process) {
      run.page->StoreQuestionAnswerDone(question);
      continue;
    }
    question->m_nAttemptsMade = 0;
    const int type = question->m_nQuestionType;
    if (type == QTYPE_MATCHING || type == QTYPE_DRAGDROP) {
      // The variable gets its initial value before the page resets the question. Without a real
      // answer variable, only the attempt count changes for these two types.
      if (IsRealId(question->m_pAnswerVar)) {
        question->m_pAnswerVar->ApplyRandomInit();
        run.page->ResetQuestion(question);
      }
      continue;
    }
    if (question->m_pAnswerVar) question->m_pAnswerVar->ApplyRandomInit();
    run.page->EnableQuestionInputs(question, true);
    ResetFormWindows(run.page, question);
  }
}
