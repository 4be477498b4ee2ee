// The page window's side of the questions on the page it shows: storing and
// judging answers with their feedback, attempt limits, shuffling the
// choices, and the answers given with the mouse on the page itself (choices
// picked by a click on their text or picture, matching pairs joined by a
// line, drag items dropped onto zones).
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "actions/RunActionRecord.h"
#include "actions/Test.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "objects/ObjFormBase.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionDropZone.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Pen.h"
#include "platform/text/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "runtime/RuntimeTimers.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

// Time between the click that completes a matching pair and OnQuestionTimer carrying it out. The
// pair waits in m_pPendingPartner meanwhile, and further clicks on matching items have no effect.
constexpr UINT kMatchDelayMs = 500;
// Slots of the program's cursors (see CAppCommon::m_cursors).
constexpr int kCursorItem = 0;
constexpr int kCursorDragging = 1;
constexpr int kCursorOverZone = 2;
// Also the fallback in SetQuestionItemCursor when the slot it wants holds no cursor.
constexpr int kCursorClick = 3;

// The types whose answer is made of choice texts. SelectChoice writes their answers and IsChosen
// reads them back; matching and drag and drop compose theirs from links between the choices and
// zones instead.
bool IsChoiceType(const CObjQuestion* q) {
  const int t = q->m_nQuestionType;
  return t == QTYPE_TRUEFALSE || t == QTYPE_MULTCHOICE || t == QTYPE_MULTRESPONSE || t == QTYPE_HOTSPOT;
}

// Decides the form of the stored answer: a comma-separated list when true, one bare text when
// false. IsChosen and SelectChoice both ask here, so they agree on how to read and write it.
bool AllowsSeveral(const CObjQuestion* q) {
  return q->m_nQuestionType == QTYPE_MULTRESPONSE ||
         (q->m_nQuestionType == QTYPE_HOTSPOT && q->HasFlag(QFLAG_ALLOWMULTIPLE));
}

// Without the flag the limit doesn't exist. With a maximum of 3 this turns true once the third
// attempt is counted; a maximum of 0 is used up from the start, since 0 >= 0.
bool AttemptsUsedUp(const CObjQuestion* q) {
  return q->HasFlag(QFLAG_MAXATTEMPTS) && q->m_nAttemptsMade >= q->m_nMaxAttempts;
}

bool HasItem(const CActionItem& item) { return item.m_nKind != ACTION_NONE; }

// Whether the page shown lies in a test that hides feedback.
bool FeedbackHidden(CPlate* page) {
  auto* test = page ? dynamic_cast<CTest*>(CPlate::GetEnclosingTest(page)) : nullptr;
  return test && !test->m_bShowFeedback;
}

// Narrows a question's children to the fields a reader fills in, so that EnableQuestionInputs
// leaves its texts and pictures alone.
bool IsFormInput(const CBaseObject* object) {
  auto* cw = dynamic_cast<const CCWObject*>(object);
  if (!cw || cw->m_nContentKind != CONTENT_FORMBASE) return false;
  const uint32_t k = cw->GetKind();
  return k == FIELD_RADO || k == FIELD_CHKB || k == FIELD_ENTY || k == FIELD_COMB || k == FIELD_LIST;
}

// The items between commas, empty ones skipped.
std::vector<WString> SplitAtCommas(const WString& text) {
  std::vector<WString> items;
  WString item;
  for (char16_t ch : text.view()) {
    if (ch == u',') {
      // "a,,b," gives "a" and "b": a comma right after another one, or at the start, finds nothing
      // collected. The last item has no comma after it and is added after the loop.
      if (!item.IsEmpty()) items.push_back(item);
      item.Empty();
    } else {
      item += ch;
    }
  }
  if (!item.IsEmpty()) items.push_back(item);
  return items;
}

// The text a choice contributes to the answer of a choice question.
WString ChoiceAnswerText(const CObjQuestion* q, const CQuestionChoice* c) {
  // SelectChoice builds answers from the same text that IsChosen compares with. If the two used
  // different texts, a picked choice would not be recognised as picked.
  return q->m_nQuestionType == QTYPE_TRUEFALSE ? c->m_strDisplayText : CObjQuestion::GetChoiceText(c);
}

// Whether the choice is part of the answer of a choice question.
bool IsChosen(const CObjQuestion* q, const CQuestionChoice* c) {
  const WString answer = q->GetAnswer();
  const WString text = ChoiceAnswerText(q, c);
  // An empty text would equal an empty answer, so without this test a choice without text would
  // count as chosen before anything is answered.
  if (answer.IsEmpty() || text.IsEmpty()) return false;
  if (q->m_nQuestionType == QTYPE_TRUEFALSE) return answer.EqualsNoCase(text);
  // A single answer is compared whole and not split, so a comma within the choice's text does no
  // harm here.
  if (!AllowsSeveral(q)) return answer == text;
  for (const WString& item : SplitAtCommas(answer))
    if (item == text) return true;
  return false;
}

// Whether a ranking answer gives every choice its rank: the answer lists the
// choices by rank, one slot a rank, and a rank not given leaves its slot
// empty.
bool EveryChoiceRanked(const CObjQuestion* q, const WString& answer) {
  if (answer.IsEmpty() || q->m_choices.empty()) return false;
  // With one choice there are no separators to look at, and a non-empty answer is enough. With
  // three, ",B,C" lacks the first rank, "A,,C" the second and "A,B," the last; the test below
  // catches all three.
  if (q->m_choices.size() == 1) return true;
  return answer[0] != u',' && answer[answer.GetLength() - 1] != u',' && answer.Find(u",,") < 0;
}

RECT Grown(const RECT& r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Rectangles without area are skipped, and `any` tells the caller whether `into` holds something
// yet. The first real rectangle is copied rather than united, so the starting value of `into`
// doesn't matter.
void UnionInto(RECT& into, bool& any, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!any) into = r;
  else UnionRect(&into, into, r);
  any = true;
}

}  // namespace

Random15& CWndPage::ShuffleRandom() {
  // Seeded once, on the first shuffle of the run. Later shuffles go on with the same sequence, so
  // two questions shuffled within one clock tick don't get the same order from an equal seed.
  static Random15 random(uint32_t(GetClock().TickCount()));
  return random;
}

// ---- Finding items ----

CObjQuestion* CWndPage::QuestionOfObject(const CBaseObject* object) const {
  // A question as direct parent settles it; the search through the choices is for objects that
  // have another parent.
  CBaseObject* parent = object ? object->GetParent() : nullptr;
  if (parent && parent->GetType() == TAG_OQST) return dynamic_cast<CObjQuestion*>(parent);
  // Choices may name objects that lie beside the question on the page.
  for (CObjQuestion* q : questions_)
    for (const auto& c : q->m_choices)
      if (c->m_pTextObject == object || c->m_pImageObject == object || c->m_pButtonObject == object ||
          c->m_pRightTextObject == object || c->m_pRightImageObject == object)
        return q;
  return nullptr;
}

// The out parameters are written only when the result is true. A question found through the parent
// must also be in questions_, so items of questions this page window doesn't handle are refused.
bool CWndPage::FindQuestionItem(CWndObject* item, CObjQuestion** question, CQuestionChoice** choice, int* side) const {
  CCWObject* object = item ? item->GetObject() : nullptr;
  CObjQuestion* q = object ? QuestionOfObject(object) : nullptr;
  if (!q || std::find(questions_.begin(), questions_.end(), q) == questions_.end()) return false;
  CQuestionChoice* c = nullptr;
  int s = 0;
  if (q->m_nQuestionType == QTYPE_MATCHING || q->m_nQuestionType == QTYPE_DRAGDROP) {
    c = q->FindChoiceByObject(object);
    // Side 0 is the choice's own text or picture, and what else the lookup finds counts as side 1.
    // ChoiceRect uses the same numbering, as does m_nDragDirection, which keeps the side picked
    // first.
    if (c && object != c->m_pImageObject && object != c->m_pTextObject) s = 1;
  } else if (IsChoiceType(q)) {
    // A choice picked by its text or picture; a choice whose button has a
    // window is answered through that button.
    for (const auto& candidate : q->m_choices) {
      if (candidate->m_pTextObject != object && candidate->m_pImageObject != object) continue;
      // Without this a choice would be answered both here and through its button. If no other
      // choice matches, the function returns false and ClickQuestionItem reports the click as not
      // handled.
      if (IsRealPointer(candidate->m_pButtonObject) && FindObjectWindow(candidate->m_pButtonObject)) continue;
      c = candidate.get();
      break;
    }
  }
  if (!c) return false;
  *question = q;
  *choice = c;
  if (side) *side = s;
  return true;
}

// The first part that has a window, tried in the order text, picture, button. ClickQuestionItem
// starts a drag only on this window, and sending an item home moves this one too.
CWndObject* CWndPage::DragItemWindow(CQuestionChoice* c) const {
  for (CBaseObject* o : {c->m_pTextObject, c->m_pImageObject, c->m_pButtonObject})
    if (IsRealPointer(o))
      if (CWndObject* w = FindObjectWindow(o)) return w;
  return nullptr;
}

// Measures the windows where they stand now, and falls back on the place the object itself gives
// when it has no window. With neither, the result is an empty rectangle, which the drawing code
// tests for.
RECT CWndPage::ChoiceRect(CQuestionChoice* c, int side) const {
  RECT r{};
  bool any = false;
  const auto add = [&](CBaseObject* o) {
    if (!IsRealPointer(o)) return;
    if (CWndObject* w = FindObjectWindow(o)) UnionInto(r, any, w->GetRectInParent());
    else if (auto* cw = dynamic_cast<CCWObject*>(o))
      UnionInto(r, any,
                RECT{cw->GetLeft(page_), cw->GetTop(page_), cw->GetLeft(page_) + cw->GetWidth(),
                     cw->GetTop(page_) + cw->GetHeight()});
  };
  if (side == 0) {
    add(c->m_pTextObject);
    add(c->m_pImageObject);
  } else {
    add(c->m_pRightTextObject);
    add(c->m_pRightImageObject);
  }
  return r;
}

// ---- Per visit ----

void CWndPage::PrepareQuestions() {
  for (CObjQuestion* q : questions_) {
    // Lets the answer be judged again on this visit. The attempts made are not reset here, so a
    // question whose limit was reached earlier gets its inputs disabled again just below.
    q->m_bProcessed = 0;
    q->m_pCurrentDragItem = nullptr;
    if (q->HasFlag(QFLAG_MAXATTEMPTS)) EnableQuestionInputs(q, !AttemptsUsedUp(q));
    if (q->m_bRandomize) RandomizeChoices(q);
  }
}

// ---- Storing and judging ----

void CWndPage::StoreQuestionAnswer(CObjQuestion* q) {
  // Questions with immediate feedback are judged by EvaluateQuestion, which tests the same flag
  // the other way round. The split keeps one answer from being counted as an attempt by both.
  if (!q || q->HasFlag(QFLAG_IMMEDIATEFEEDBACK)) return;
  const bool limited = q->HasFlag(QFLAG_MAXATTEMPTS);
  if (limited && AttemptsUsedUp(q)) {
    EnableQuestionInputs(q, false);
    return;
  }
  const WString answer = q->GetAnswer();
  // Holds the one action to be shown. Later assignments replace earlier ones, and null shows
  // nothing.
  const CActionItem* item = nullptr;
  if (!FeedbackHidden(page_) && !q->IsSurveyQuestion()) {
    // Leaves before the attempt is counted too, so storing the same answer twice costs one
    // attempt. StoreQuestionAnswerDone sets the mark; SelectChoice and QuestionAnswerChanged clear
    // it when the answer changes.
    if (q->m_bProcessed) return;
    const bool feedback = q->HasFlag(QFLAG_FEEDBACK) && !answer.IsEmpty();
    const auto judged = [&]() { return q->IsAnswerCorrect(-1) ? &q->m_correctAction : &q->m_incorrectAction; };
    switch (q->m_nQuestionType) {
      case QTYPE_MULTRESPONSE:
      case QTYPE_TRUEFALSE:
      case QTYPE_FILLBLANK:
      case QTYPE_MATCHING:
      case QTYPE_DRAGDROP:
      case QTYPE_ORDINAL:
      case QTYPE_NUMBERENTRY:
        if (feedback) item = judged();
        break;
      // These types are not judged right or wrong here: a non-empty answer gets the correct
      // action.
      case QTYPE_SHORTANSWER:
      case QTYPE_ESSAY:
      case QTYPE_LIKERT:
        if (feedback) item = &q->m_correctAction;
        break;
      case QTYPE_MULTCHOICE:
      case QTYPE_HOTSPOT:
        if (q->m_nQuestionType == QTYPE_HOTSPOT && q->HasFlag(QFLAG_ALLOWMULTIPLE)) {
          if (feedback) item = judged();
        } else if (q->HasFlag(QFLAG_FEEDBACKFORCHOICE)) {
          // The loop doesn't stop at a hit, so if several choices qualify the last one's item is
          // shown. Choices marked immediate are passed over here, while EvaluateQuestion makes no
          // such exception.
          for (const auto& c : q->m_choices)
            if (c->HasFlag(CHOICEFLAG_ITEM) && !c->HasFlag(CHOICEFLAG_IMMEDIATE) && IsChosen(q, c.get()))
              item = &c->m_choiceItem;
        } else if (feedback) {
          item = judged();
        }
        break;
      default:
        break;
    }
  }
  // An empty answer costs nothing. With a maximum of 3 and 2 made, this one becomes the third: the
  // variable gets "3", and if the answer is wrong and an attempts action is set, that action
  // replaces the feedback chosen above.
  if (limited && !answer.IsEmpty()) {
    ++q->m_nAttemptsMade;
    if (q->m_pAttemptsVar) q->m_pAttemptsVar->SetValue(WString::Format(u"%d", q->m_nAttemptsMade));
    if (AttemptsUsedUp(q) && HasItem(q->m_attemptsAction) && !q->IsAnswerCorrect(-1)) item = &q->m_attemptsAction;
  }
  if (limited) EnableQuestionInputs(q, !AttemptsUsedUp(q));
  ShowFeedback(item);
}

void CWndPage::StoreQuestionAnswerDone(CObjQuestion* q) {
  if (!q) return;
  // Storing must come before the mark: with m_bProcessed already set, StoreQuestionAnswer would
  // return without judging or counting the answer.
  StoreQuestionAnswer(q);
  q->m_bProcessed = 1;
}

// Runs after each change of an answer, so it often sees one that is only half given. `complete`
// records whether the answer is finished; until it is, no attempt is used.
void CWndPage::EvaluateQuestion(CObjQuestion* q) {
  if (!q || !q->HasFlag(QFLAG_IMMEDIATEFEEDBACK)) return;
  const bool limited = q->HasFlag(QFLAG_MAXATTEMPTS);
  if (limited && AttemptsUsedUp(q)) {
    EnableQuestionInputs(q, false);
    return;
  }
  const WString answer = q->GetAnswer();
  const bool feedback = q->HasFlag(QFLAG_FEEDBACK);
  bool complete = true;
  const CActionItem* item = nullptr;
  const auto judged = [&]() { return q->IsAnswerCorrect(-1) ? &q->m_correctAction : &q->m_incorrectAction; };
  if (!FeedbackHidden(page_) && !q->IsSurveyQuestion()) {
    switch (q->m_nQuestionType) {
      case QTYPE_MULTRESPONSE:
      case QTYPE_HOTSPOT:
        if (q->m_nQuestionType == QTYPE_MULTRESPONSE || q->HasFlag(QFLAG_ALLOWMULTIPLE)) {
          int selected = 0;
          for (const auto& c : q->m_choices) selected += IsChosen(q, c.get()) ? 1 : 0;
          // Judged once as many choices are picked as there are correct ones, whichever they are.
          // With three correct choices, two picks use no attempt; the third pick is judged, right
          // or wrong.
          if (!answer.IsEmpty() && selected >= q->CountCorrectChoices()) {
            if (feedback) item = judged();
          } else {
            complete = false;
          }
          break;
        }
        // A hot spot that takes one answer is handled like multiple choice from here on.
        [[fallthrough]];
      case QTYPE_MULTCHOICE:
        if (q->HasFlag(QFLAG_FEEDBACKFORCHOICE)) {
          for (const auto& c : q->m_choices)
            if (c->HasFlag(CHOICEFLAG_ITEM) && IsChosen(q, c.get())) item = &c->m_choiceItem;
          // Ends the case even if the chosen choice has no item of its own: the question's general
          // feedback is not used as a substitute, yet the answer still counts as complete.
          break;
        }
        [[fallthrough]];
      case QTYPE_TRUEFALSE:
        if (!answer.IsEmpty() && feedback) item = judged();
        break;
      case QTYPE_SHORTANSWER:
      case QTYPE_ESSAY:
        // Keeps the same text from bringing up its feedback again when the question is evaluated
        // without a change.
        if (feedback && !answer.IsEmpty() && answer != q->m_strLastEvaluated) {
          item = &q->m_correctAction;
          q->m_strLastEvaluated = answer;
        }
        break;
      case QTYPE_FILLBLANK:
      case QTYPE_NUMBERENTRY:
        // An answer equal to the last one evaluated gets neither feedback nor an attempt. For
        // example, after "12" was judged with feedback, a second evaluation of "12" changes
        // nothing.
        if (answer.IsEmpty() || answer == q->m_strLastEvaluated) {
          complete = false;
        } else if (feedback) {
          item = judged();
          q->m_strLastEvaluated = answer;
        }
        break;
      case QTYPE_MATCHING:
      case QTYPE_DRAGDROP:
        // Counts what has been placed against what must be. With four pairs and three joined,
        // placed is 3 and needed 4, so the answer is not complete. A drag item that has no
        // possible zone isn't counted in needed. Without feedback or a limit, nothing would use
        // the result.
        if (feedback || limited) {
          int placed = 0, needed = 0;
          for (const auto& c : q->m_choices) {
            if (c->m_pMatchedPartner || c->m_pDroppedZone) ++placed;
            if (c->m_nChoiceType == CHOICE_PAIR &&
                (q->m_nQuestionType == QTYPE_MATCHING || !c->m_possibleZones.empty()))
              ++needed;
          }
          if (!answer.IsEmpty() && placed >= needed) {
            if (feedback) item = judged();
          } else {
            complete = false;
          }
        }
        break;
      case QTYPE_ORDINAL:
        // Judged once every choice has its rank; until then no attempt is
        // used.
        if (!EveryChoiceRanked(q, answer)) complete = false;
        else if (feedback) item = judged();
        break;
      default:
        break;
    }
  }
  // Applies to all types, and also where the switch was skipped because feedback is hidden or the
  // question belongs to a survey: there, any non-empty answer is complete and uses an attempt.
  if (answer.IsEmpty()) complete = false;
  if (limited && complete) {
    ++q->m_nAttemptsMade;
    if (q->m_pAttemptsVar) q->m_pAttemptsVar->SetValue(WString::Format(u"%d", q->m_nAttemptsMade));
    if (AttemptsUsedUp(q)) {
      EnableQuestionInputs(q, false);
      if (HasItem(q->m_attemptsAction) && !q->IsAnswerCorrect(-1)) item = &q->m_attemptsAction;
    }
  }
  ShowFeedback(item);
}

void CWndPage::QuestionAnswerChanged(CObjQuestion* q) {
  if (!q) return;
  // Clearing the mark lets StoreQuestionAnswer judge the new answer later. EvaluateQuestion
  // returns at once for a question without immediate feedback, so this serves both kinds.
  q->m_bProcessed = 0;
  EvaluateQuestion(q);
}

void CWndPage::ShowFeedback(const CActionItem* item) {
  if (!item || !HasItem(*item) || !view_) return;
  auto record = std::make_unique<RunActionRecord>();
  // The record gets its own copy of the action, because it is posted and may run after the caller
  // has gone on. feedbackPosted_ counts only records that PostRunAction accepted.
  record->thenItem = std::make_unique<CActionItem>(*item);
  record->feedback = true;
  if (PostRunAction(view_, std::move(record), this)) ++feedbackPosted_;
}

// Reaches the question's direct children that have a window. Answers given with the mouse on texts
// and pictures are not stopped by this; ClickQuestionItem tests the attempts itself.
void CWndPage::EnableQuestionInputs(CObjQuestion* q, bool enable) {
  if (!q) return;
  for (CBaseObject* member : q->GetChildren()) {
    if (!IsFormInput(member)) continue;
    if (CWndObject* w = FindObjectWindow(member)) {
      w->EnableWindow(enable);
      w->Invalidate(true);
      w->UpdateWindow();
    }
  }
}

void CWndPage::ResetQuestion(CObjQuestion* q) {
  if (!q) return;
  q->m_nAttemptsMade = 0;
  if (q->m_pAttemptsVar) q->m_pAttemptsVar->SetValue(u"0");
  EnableQuestionInputs(q, true);
  // With no current item, a matching timer that is still running finds nothing to join:
  // OnQuestionTimer then just ends the wait.
  q->m_pCurrentDragItem = nullptr;
  for (const auto& c : q->m_choices) {
    c->m_pPendingPartner = nullptr;
    c->m_pMatchedPartner = nullptr;
    c->m_pMatchedBy = nullptr;
    c->m_pDroppedZone = nullptr;
    if (q->m_nQuestionType == QTYPE_DRAGDROP) {
      CWndObject* w = DragItemWindow(c.get());
      auto* home = dynamic_cast<CCWObject*>(IsRealPointer(c->m_pImageObject) ? c->m_pImageObject : c->m_pTextObject);
      if (w && home) {
        // The old place is noted before the move, since the page has to be redrawn where the item
        // lay, not only where it goes.
        const RECT old = w->GetRectInParent();
        w->SetWindowPos(static_cast<const ui::Window*>(nullptr), home->GetLeft(page_), home->GetTop(page_), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The item becomes part of the page picture again before the redraw, so that the redraw
        // includes it.
        w->SetExcludedFromPagePicture(false);
        RedrawPage(&old);
        w->UpdateBackground();
        w->Invalidate(false);
      }
    }
  }
  // The link between zone and item is kept at both ends. The choices' ends were cleared in the
  // loop above, and leaving these set would keep the zones taken by items that are no longer
  // there.
  for (const auto& zone : q->m_dropZones) zone->m_pOccupant = nullptr;
  drag_.Cancel();
  RedrawPage(nullptr);
  UpdateWindow();
}

// ---- Shuffling ----

void CWndPage::RandomizeChoices(CObjQuestion* q) {
  // Fewer than two choices leave nothing to shuffle, and with none at all places.size() - 1
  // further down would wrap around to a huge index.
  if (!q || q->m_choices.size() < 2) return;
  // The places are shuffled and not the choices: the windows of a choice move together to another
  // choice's spot, while the order of m_choices stays as it is.
  struct Places {
    RECT text, image, button;
  };
  std::vector<Places> places;
  RECT last{};
  for (const auto& c : q->m_choices) {
    // Starts from the text place of the choice before, so a part without a window still has some
    // position to hand on after the shuffle.
    Places p{last, last, last};
    RECT defaultImage{};
    CWndObject* text = IsRealPointer(c->m_pTextObject) ? FindObjectWindow(c->m_pTextObject) : nullptr;
    if (text) {
      p.text = text->GetRectInParent();
      // A choice without a picture that takes the place of one with a
      // picture shows it 10 pixels right of its text.
      defaultImage = RECT{p.text.right + 10, p.text.top, p.text.right + 10, p.text.bottom};
      last = p.text;
    }
    if (IsRealPointer(c->m_pImageObject)) {
      if (CWndObject* w = FindObjectWindow(c->m_pImageObject)) p.image = w->GetRectInParent();
    } else {
      p.image = defaultImage;
    }
    if (IsRealPointer(c->m_pButtonObject))
      if (CWndObject* w = FindObjectWindow(c->m_pButtonObject)) p.button = w->GetRectInParent();
    places.push_back(p);
  }
  // Going down from the last place, each is swapped with one at or before it. With four places, i
  // = 3 draws j from 0 to 3, then i = 2 from 0 to 2, then i = 1 from 0 to 1; j may equal i, which
  // leaves the place alone.
  for (size_t i = places.size() - 1; i >= 1; --i) {
    const size_t j = size_t(ShuffleRandom().Next()) % (i + 1);
    std::swap(places[i], places[j]);
  }
  RECT area{};
  bool any = false;
  const auto moveTo = [&](CBaseObject* o, const RECT& to) {
    if (!IsRealPointer(o)) return;
    CWndObject* w = FindObjectWindow(o);
    if (!w) return;
    // Both the old and the new rectangle go into the area, so the single redraw at the end clears
    // what was left behind and shows what arrived.
    UnionInto(area, any, w->GetRectInParent());
    w->SetWindowPos(static_cast<const ui::Window*>(nullptr), to.left, to.top, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UnionInto(area, any, w->GetRectInParent());
  };
  // Windows are moved only after all places were read. Moving in the first loop would make later
  // choices record positions that had already changed.
  for (size_t k = 0; k < q->m_choices.size(); ++k) {
    const auto& c = q->m_choices[k];
    moveTo(c->m_pTextObject, places[k].text);
    moveTo(c->m_pImageObject, places[k].image);
    moveTo(c->m_pButtonObject, places[k].button);
  }
  if (any) RedrawPage(&area);
}

// ---- Mouse on the page ----

void CWndPage::SelectChoice(CObjQuestion* q, CQuestionChoice* chosen) {
  // The new answer is built completely before SetAnswer, because IsChosen keeps reading the old
  // one during the loop.
  WString answer;
  if (AllowsSeveral(q)) {
    for (const auto& c : q->m_choices) {
      // The clicked choice is toggled and the others keep their state. With "A,C" stored, a click
      // on B gives "A,B,C" and a click on A gives "C"; the list follows the order of the choices,
      // not of the clicks.
      const bool on = c.get() == chosen ? !IsChosen(q, c.get()) : IsChosen(q, c.get());
      if (!on) continue;
      if (!answer.IsEmpty()) answer += u",";
      answer += ChoiceAnswerText(q, c.get());
    }
  } else {
    answer = ChoiceAnswerText(q, chosen);
  }
  q->SetAnswer(answer);
  q->AccumulateTime();
  q->m_bProcessed = 0;
  RedrawPage(nullptr);
  UpdateWindow();
  // Evaluated last, when the answer is stored and its frame is already on the screen.
  EvaluateQuestion(q);
}

// Returns 0 if the item belongs to no question here, and 1 if the click is taken. A click on a
// question whose attempts are used up is taken as well, but does nothing.
int CWndPage::ClickQuestionItem(CWndObject* item, POINT point) {
  CObjQuestion* q = nullptr;
  CQuestionChoice* c = nullptr;
  int side = 0;
  if (!FindQuestionItem(item, &q, &c, &side)) return 0;
  if (AttemptsUsedUp(q)) return 1;
  if (IsChoiceType(q)) {
    SelectChoice(q, c);
    return 1;
  }
  if (q->m_nQuestionType == QTYPE_MATCHING) {
    // While a pair waits for its timer another click is swallowed; it would otherwise change the
    // selection the timer is about to use.
    if (!drag_.IsMatchPending()) ClickMatchingItem(q, c, side);
    return 1;
  }
  // Drag and drop: the item leaves the page picture and follows the mouse.
  if (drag_.IsDragging() || side != 0) return 1;
  CWndObject* w = DragItemWindow(c);
  if (w != item) return 1;
  drag_.Begin(c, item, point);
  if (CAppCommon* app = CAppCommon::Instance(); app && app->m_cursors[kCursorDragging])
    ui::SetCursor(app->m_cursors[kCursorDragging]);
  const RECT r = item->GetRectInParent();
  RedrawPage(&r);
  return 1;
}

// The first click selects a choice and its side. The second joins it to a choice on the other
// side, undoes its pairing if it hits the same item, or moves the selection if it hits another
// item on the same side. Joining and undoing are carried out later by OnQuestionTimer.
void CWndPage::ClickMatchingItem(CObjQuestion* q, CQuestionChoice* c, int side) {
  CQuestionChoice* selected = q->m_pCurrentDragItem;
  const RECT area = Grown(ChoiceRect(c, side), 4);
  if (!selected) {
    q->m_pCurrentDragItem = c;
    q->m_nDragDirection = side;
    q->m_bProcessed = 0;
  } else if (side != q->m_nDragDirection) {
    selected->m_pPendingPartner = c;
    drag_.AwaitMatch(false);
    // The question's id serves as the timer's id, which is how OnQuestionTimer finds the question
    // again.
    if (IsTitleTimerId(q->GetId())) ArmTimer(UINT(q->GetId()), kMatchDelayMs);
    q->m_bProcessed = 0;
  } else if (c == selected) {
    // Pointing at itself marks the undo, and AwaitMatch(true) says so explicitly. The flag is
    // needed because joining a choice to its own other side sets the very same pointer.
    selected->m_pPendingPartner = c;
    drag_.AwaitMatch(true);
    if (IsTitleTimerId(q->GetId())) ArmTimer(UINT(q->GetId()), kMatchDelayMs);
  } else {
    // Taken before the selection changes, since it depends on the old choice and the old side; the
    // old frame is wiped with it.
    const RECT old = Grown(ChoiceRect(selected, q->m_nDragDirection), 4);
    q->m_pCurrentDragItem = c;
    q->m_nDragDirection = side;
    RedrawPage(&old);
  }
  RedrawPage(&area);
  UpdateWindow();
}

// Returns false for an id that is no question's, so the caller can tell the timer was not handled
// here. The timer is stopped at once and acts a single time.
bool CWndPage::OnQuestionTimer(UINT id) {
  auto it = std::find_if(questions_.begin(), questions_.end(), [&](CObjQuestion* q) { return UINT(q->GetId()) == id; });
  if (it == questions_.end()) return false;
  KillTimer(id);
  CObjQuestion* q = *it;
  CQuestionChoice* selected = q->m_pCurrentDragItem;
  if (!selected || !selected->m_pPendingPartner || AttemptsUsedUp(q) || q->m_nQuestionType != QTYPE_MATCHING) {
    // Nothing to join, but the wait must end all the same, or clicks on matching items would stay
    // blocked.
    drag_.MatchDone();
    return true;
  }
  CQuestionChoice* candidate = selected->m_pPendingPartner;
  // Pairs are stored from left to right whichever side was clicked first. If the first click was
  // on the right, direction is 1 and the selected choice becomes the right end.
  CQuestionChoice* left = q->m_nDragDirection == 0 ? selected : candidate;
  CQuestionChoice* right = q->m_nDragDirection == 0 ? candidate : selected;
  // Takes the left choice of a pair and clears both ends, the partner's back link first, while the
  // pointer to it is still there.
  const auto unpair = [](CQuestionChoice* from) {
    if (from->m_pMatchedPartner) from->m_pMatchedPartner->m_pMatchedBy = nullptr;
    from->m_pMatchedPartner = nullptr;
  };
  if (drag_.MatchUndoes() && candidate == selected) {
    // Clicked twice: the choice's pairing on that side goes.
    if (q->m_nDragDirection == 0) unpair(selected);
    for (const auto& c : q->m_choices)
      if (q->m_nDragDirection == 1 && c->m_pMatchedPartner == selected) unpair(c.get());
  } else {
    // Both ends are freed before they are joined, so no choice is in two pairs. With A-1 and B-2
    // in place, joining A to 2 drops both old pairs and leaves A-2, with B and 1 free.
    unpair(left);
    for (const auto& c : q->m_choices)
      if (c->m_pMatchedPartner == right) unpair(c.get());
    left->m_pMatchedPartner = right;
    right->m_pMatchedBy = left;
  }
  selected->m_pPendingPartner = nullptr;
  q->m_pCurrentDragItem = nullptr;
  drag_.MatchDone();
  // The answer is composed from the new links and must be up to date before EvaluateQuestion reads
  // it.
  q->ComposeAnswer();
  q->AccumulateTime();
  RedrawPage(nullptr);
  UpdateWindow();
  EvaluateQuestion(q);
  return true;
}

namespace {

// The zone whose rectangle holds the centre of `r` (page coordinates), or
// none; zones lie on the question's image.
CQuestionDropZone* ZoneUnder(CObjQuestion* q, CPlate* page, const RECT& r) {
  auto* image = IsRealPointer(q->m_pImage) ? dynamic_cast<CCWObject*>(q->m_pImage) : nullptr;
  const int64_t ox = image ? image->GetLeft(page) : 0, oy = image ? image->GetTop(page) : 0;
  const int64_t cx = (int64_t(r.left) + r.right) / 2, cy = (int64_t(r.top) + r.bottom) / 2;
  for (const auto& zone : q->m_dropZones) {
    const RECT& z = zone->m_rect;
    // Zone rectangles are relative to the image, so its position is added. With the image at 100
    // and a zone from 20 to 60, the centre is 140 and the half width 20: an item centred at 125 is
    // inside, one at 160 is not, as the edge doesn't count. If zones overlap, the first in the
    // list wins.
    const int64_t zx = ox + (int64_t(z.left) + z.right) / 2, zy = oy + (int64_t(z.top) + z.bottom) / 2;
    const int64_t halfW = (int64_t(z.right) - z.left) / 2, halfH = (int64_t(z.bottom) - z.top) / 2;
    if (std::llabs(cx - zx) < halfW && std::llabs(cy - zy) < halfH) return zone.get();
  }
  return nullptr;
}

}  // namespace

int CWndPage::DragQuestionItem(CWndObject* item, POINT point) {
  if (!drag_.Drags(item)) {
    CObjQuestion* q = nullptr;
    CQuestionChoice* c = nullptr;
    // Nothing is being dragged by this item; the result just tells whether it belongs to a
    // question.
    return FindQuestionItem(item, &q, &c, nullptr) ? 1 : 0;
  }
  const RECT old = item->GetRectInParent();
  const POINT grab = drag_.Grab();
  // The mouse point is relative to the item, so the item moves by the distance from the grab
  // point. At left 200, grabbed at 10 with the mouse now at 25, it goes to 215.
  const int64_t x = int64_t(old.left) + point.x - grab.x, y = int64_t(old.top) + point.y - grab.y;
  // The item stays within reach: its grab point never leaves the page.
  const int nx = int(std::clamp<int64_t>(x, -grab.x, int64_t(width_) - grab.x));
  // For a page 600 high and a grab point at 10, the top may lie between -10 and 590, which keeps
  // the grab point between 0 and 600.
  const int ny = int(std::clamp<int64_t>(y, -grab.y, int64_t(height_) - grab.y));
  if (nx != old.left || ny != old.top) {
    item->SetWindowPos(static_cast<const ui::Window*>(nullptr), nx, ny, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    item->UpdateBackground();
    item->Invalidate(false);
  }
  CObjQuestion* q = QuestionOfObject(item->GetObject());
  CAppCommon* app = CAppCommon::Instance();
  const int slot = q && ZoneUnder(q, page_, item->GetRectInParent()) ? kCursorOverZone : kCursorDragging;
  if (app && app->m_cursors[slot]) ui::SetCursor(app->m_cursors[slot]);
  return 1;
}

int CWndPage::DropQuestionItem(CWndObject* item, POINT point) {
  // A release without a drag matters only for matching. The press has already selected one side,
  // so releasing on the same side does nothing and a plain click isn't counted twice.
  if (!drag_.Drags(item)) {
    CObjQuestion* q = nullptr;
    CQuestionChoice* c = nullptr;
    int side = 0;
    if (!FindQuestionItem(item, &q, &c, &side)) return 0;
    // A matching pair drawn by dragging: released over the other column.
    if (q->m_nQuestionType == QTYPE_MATCHING && !drag_.IsMatchPending() && q->m_pCurrentDragItem &&
        side != q->m_nDragDirection && !AttemptsUsedUp(q))
      ClickMatchingItem(q, c, side);
    return 1;
  }
  // Brings the item to the release point while drag_ still holds it; after Drop it is no longer
  // the dragged item, and the zone must be judged from its final place.
  DragQuestionItem(item, point);
  CObjQuestion* q = QuestionOfObject(item->GetObject());
  CQuestionChoice* choice = drag_.Drop();
  if (!q) return 1;
  RECT area = item->GetRectInParent();
  const RECT r = item->GetRectInParent();
  CQuestionDropZone* zone = ZoneUnder(q, page_, r);
  // Leaves every zone it lay on.
  for (const auto& z : q->m_dropZones)
    if (z->m_pOccupant == choice) z->m_pOccupant = nullptr;
  choice->m_pDroppedZone = nullptr;
  const auto place = [&](CWndObject* w, int x, int y) {
    UnionRect(&area, area, w->GetRectInParent());
    w->SetWindowPos(static_cast<const ui::Window*>(nullptr), x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UnionRect(&area, area, w->GetRectInParent());
  };
  const auto sendHome = [&](CQuestionChoice* c) {
    CWndObject* w = DragItemWindow(c);
    auto* home = dynamic_cast<CCWObject*>(IsRealPointer(c->m_pImageObject) ? c->m_pImageObject : c->m_pTextObject);
    if (w && home) place(w, home->GetLeft(page_), home->GetTop(page_));
  };
  if (zone) {
    // A zone holds one item: the one there before goes back to its place.
    if (CQuestionChoice* before = zone->m_pOccupant; before && before != choice) {
      before->m_pDroppedZone = nullptr;
      sendHome(before);
    }
    zone->m_pOccupant = choice;
    // Set before PlaceOnDropZone, which finds the zone through this pointer and returns without
    // moving the item if it is null.
    choice->m_pDroppedZone = zone;
    if (q->m_bSnapToCenter) {
      PlaceOnDropZone(item);
      UnionRect(&area, area, item->GetRectInParent());
    }
  } else {
    // Dropped beside the zones, the item goes back to its place. The answer is composed again
    // below all the same, since it may have left a zone.
    sendHome(choice);
  }
  // Has to precede the redraw, so that the page picture includes the item at its new place.
  item->SetExcludedFromPagePicture(false);
  RedrawPage(&area);
  UpdateWindow();
  if (CAppCommon* app = CAppCommon::Instance(); app && app->m_cursors[kCursorDragging])
    ui::SetCursor(app->m_cursors[kCursorDragging]);
  q->ComposeAnswer();
  q->AccumulateTime();
  EvaluateQuestion(q);
  q->m_bProcessed = 0;
  return 1;
}

void CWndPage::PlaceOnDropZone(CWndObject* item) {
  CCWObject* object = item ? item->GetObject() : nullptr;
  CObjQuestion* q = object ? QuestionOfObject(object) : nullptr;
  if (!q || q->m_nQuestionType != QTYPE_DRAGDROP) return;
  CQuestionChoice* choice = q->FindChoiceByObject(object);
  auto* image = IsRealPointer(q->m_pImage) ? dynamic_cast<CCWObject*>(q->m_pImage) : nullptr;
  // Centring needs the zone, the image it is measured from, and a choice without a right-hand
  // text; otherwise the item stays where it was dropped.
  if (!choice || !choice->m_pDroppedZone || !image || choice->m_pRightTextObject) return;
  const RECT z = choice->m_pDroppedZone->m_rect;
  const int64_t cx = int64_t(image->GetLeft(page_)) + (int64_t(z.left) + z.right) / 2;
  const int64_t cy = int64_t(image->GetTop(page_)) + (int64_t(z.top) + z.bottom) / 2;
  const RECT r = item->GetRectInParent();
  // Half the item's size is taken off the zone's centre. A zone centred at 140 and an item 30 wide
  // give a left edge of 125.
  const int64_t x = cx - (int64_t(r.right) - r.left) / 2, y = cy - (int64_t(r.bottom) - r.top) / 2;
  // The sums are made in 64 bits; a place too far out to fit an int with room for the item's size
  // is refused before the casts below.
  if (x < INT_MIN / 2 || x > INT_MAX / 2 || y < INT_MIN / 2 || y > INT_MAX / 2) return;
  // The item is raised above its siblings, but shown only if its own visible flag is set, so
  // placing a hidden item doesn't reveal it.
  item->SetWindowPos(HWND_TOP, int(x), int(y), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (item->GetVisibleFlag() ? SWP_SHOWWINDOW : 0));
  item->UpdateWindow();
}

// Returns 1 once a cursor was set. With the wanted slot empty and no click cursor either, it
// returns 0, just as for an item of no question.
int CWndPage::SetQuestionItemCursor(CWndObject* item) {
  CObjQuestion* q = nullptr;
  CQuestionChoice* c = nullptr;
  if (!FindQuestionItem(item, &q, &c, nullptr)) return 0;
  CAppCommon* app = CAppCommon::Instance();
  int slot = kCursorClick;
  if (q->m_nQuestionType == QTYPE_DRAGDROP) slot = drag_.IsDragging() ? kCursorDragging : kCursorItem;
  HCURSOR cursor = app ? app->m_cursors[slot] : nullptr;
  if (!cursor && app) cursor = app->m_cursors[kCursorClick];
  if (!cursor) return 0;
  ui::SetCursor(cursor);
  return 1;
}

// ---- Drawing ----

void CWndPage::DrawQuestionMarks(DC* dc) {
  if (!dc) return;
  for (CObjQuestion* q : questions_) {
    const int width = std::clamp(q->m_nLineWidth, 1, 16);
    auto pen = Pen::Create(PS_SOLID, width, q->m_crLine);
    auto old = dc->SelectPen(pen);
    const auto frame = [&](const RECT& r) {
      if (r.right <= r.left || r.bottom <= r.top) return;
      const RECT g = Grown(r, 2 + width / 2);
      const POINT corners[] = {
          {g.left, g.top}, {g.right, g.top}, {g.right, g.bottom}, {g.left, g.bottom}, {g.left, g.top}};
      dc->Polyline(corners);
    };
    if (IsChoiceType(q)) {
      for (const auto& c : q->m_choices) {
        // Such a choice is answered through its button, so no frame is drawn around it.
        if (IsRealPointer(c->m_pButtonObject) && FindObjectWindow(c->m_pButtonObject)) continue;
        if (IsChosen(q, c.get())) frame(ChoiceRect(c.get(), 0));
      }
    } else if (q->m_nQuestionType == QTYPE_MATCHING && !AttemptsUsedUp(q)) {
      for (const auto& c : q->m_choices) {
        if (!c->m_pMatchedPartner) continue;
        const RECT l = ChoiceRect(c.get(), 0), r = ChoiceRect(c->m_pMatchedPartner, 1);
        // One of the two choices has no place on the page, so there is nowhere to draw the line
        // to.
        if (l.right <= l.left || r.right <= r.left) continue;
        // Runs from 2 pixels right of the left item to 2 pixels left of the right one, at the
        // middle height of each.
        const POINT line[] = {{l.right + 2, (l.top + l.bottom) / 2}, {r.left - 2, (r.top + r.bottom) / 2}};
        dc->Polyline(line);
      }
      // Frames the selected item, and during the delay also the partner on the other side, which
      // is 1 minus the selected side.
      if (CQuestionChoice* s = q->m_pCurrentDragItem) {
        frame(ChoiceRect(s, q->m_nDragDirection));
        if (s->m_pPendingPartner && s->m_pPendingPartner != s)
          frame(ChoiceRect(s->m_pPendingPartner, 1 - q->m_nDragDirection));
      }
    }
    // The former pen goes back into the DC before this question's pen ends with the loop pass; a
    // pen should not be destroyed while still selected.
    dc->SelectPen(old);
  }
}
