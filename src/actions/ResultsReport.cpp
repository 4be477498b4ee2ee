/*
 * Writes a finished test's results in two forms, markup and plain text, both appended to the
 * caller's string through Line. BuildResultsXml walks the questions once, writing each one while
 * adding its points to running counters, and works out the score from them after the walk.
 * BuildResultsText takes the score from GetScore before the questions and hands each question to a
 * QuestionTextWriter. The helpers at the top put answers, placements and correct answers into
 * words for both forms. The form field code reads the markup one line at a time, so tag names and
 * line layout here must stay in step with it.
 */
#include "actions/ResultsReport.h"

#include <cmath>

#include "actions/Test.h"
#include "common/Escaping.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "model/AppCommon.h"
#include "model/Plate.h"
#include "model/Variable.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"

namespace {

// Asks the application object for the text; the string resource is used only when there is no such
// object.
WString Msg(UINT id) {
  WString text;
  if (CAppCommon* app = CAppCommon::Instance()) app->GetTitleMessage(id, text, false);
  else text = LoadResString(id);
  return text;
}

// Empty without an application object; both reports then leave the name line out.
WString StudentName() {
  CAppCommon* app = CAppCommon::Instance();
  return app ? app->m_strStudentName : WString();
}

// Appends one line; every "\n" becomes CR LF.
void Line(WString& out, const WString& text) { WriteTextLine(nullptr, &out, (text + u"\n").view(), true); }

WString Esc(const WString& text) { return XmlEscape(text.view()); }

// Hours are not wrapped at 24: 3725 seconds give "01:02:05" and 90000 give "25:00:00".
WString Hms(int32_t seconds) {
  return WString::Format(u"%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// The question types that can be graded either as a whole or choice by choice, and whose learner's
// answer is looked up by choice text in the second case.
bool IsMultipleChoiceLike(int32_t type) {
  return type == QTYPE_MULTCHOICE || type == QTYPE_MULTRESPONSE || type == QTYPE_HOTSPOT || type == QTYPE_LIKERT ||
         type == QTYPE_ORDINAL;
}

// The pointer still belongs to the question and is null when no choice is correct.
const CQuestionChoice* FirstCorrect(const CObjQuestion& q) {
  for (const auto& c : q.m_choices)
    if (c->IsCorrect()) return c.get();
  return nullptr;
}

WString FirstCorrectText(const CObjQuestion& q) {
  const CQuestionChoice* c = FirstCorrect(q);
  return c ? CObjQuestion::GetChoiceText(c) : WString();
}

// Returns positions in `m_choices`, not a count of pairs, because IsAnswerCorrect and
// GetChoiceAnswerText are called with that position. If choices 0 and 2 are pairs and 1 is not,
// the result is 0, 2.
std::vector<int32_t> PairIndexes(const CObjQuestion& q) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < q.m_choices.size(); ++i)
    if (q.m_choices[i]->m_nChoiceType == CHOICE_PAIR) out.push_back(int32_t(i));
  return out;
}

// Where the learner put a matching item or drag item; empty when nowhere.
WString Placement(const CObjQuestion& q, const CQuestionChoice& c) {
  if (q.m_nQuestionType == QTYPE_MATCHING) {
    // The empty result is the sign for "not placed" that callers test before putting the
    // not-answered text in its stead.
    if (!c.m_pMatchedPartner) return WString();
    return WString::Format(u"%s-%s", c.m_strChoiceText, c.m_pMatchedPartner->m_strChoiceTextRight);
  }
  if (!c.m_pDroppedZone) return WString();
  return WString::Format(u"%s-%s", c.m_strChoiceText, c.m_pDroppedZone->m_strName);
}

// Placements of the given choices joined by ",", an unplaced one as `none`;
// `none` alone when nothing is placed.
WString Placements(const CObjQuestion& q, const std::vector<int32_t>& indexes, const WString& none) {
  WStringArray parts;
  bool any = false;
  for (int32_t i : indexes) {
    WString p = Placement(q, *q.m_choices[size_t(i)]);
    // One placed item is enough to list them all: items a and b with only b on zone z give `none`
    // + ",b-z". An empty index list ends as `none` too.
    any = any || !p.IsEmpty();
    parts.push_back(p.IsEmpty() ? none : p);
  }
  if (!any) return none;
  WString out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? u"," : u"") + parts[i];
  return out;
}

// The correct pairs: matching "left-right" of the pairs, drag and drop
// "item-zone|zone" of every item.
WString CorrectPairs(const CObjQuestion& q) {
  WStringArray parts;
  for (const auto& c : q.m_choices) {
    if (q.m_nQuestionType == QTYPE_MATCHING) {
      if (c->m_nChoiceType == CHOICE_PAIR)
        parts.push_back(WString::Format(u"%s-%s", c->m_strChoiceText, c->m_strChoiceTextRight));
    } else {
      WString zones;
      // Zone ids the question can't resolve are skipped. An item that belongs on no zone is still
      // listed, as "item-" with nothing after the dash.
      for (uint32_t z : c->m_possibleZones)
        if (const CQuestionDropZone* zone = q.GetDropZone(z)) zones += (zones.IsEmpty() ? u"" : u"|") + zone->m_strName;
      parts.push_back(WString::Format(u"%s-%s", c->m_strChoiceText, zones));
    }
  }
  WString out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? u"," : u"") + parts[i];
  return out;
}

// "," + answer + "," holds "," + text + ",".
bool IsPartOfAnswer(const WString& answer, const WString& text) {
  // The added commas let the first and last items match and stop partial hits: "cat" is not found
  // in "catfish,dog", but "dog" is.
  return (u"," + answer + u",").Find((u"," + text + u",").view()) >= 0;
}

// Index of `text` among the answer's comma-separated items (case ignored), or -1.
int AnswerItemIndex(const WString& answer, const WString& text) {
  // The first match wins, so choices with equal text share one index. For ranked questions this
  // index plus one is the place the learner gave the choice.
  WStringArray items;
  SplitString(answer.view(), items, u',');
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].EqualsNoCase(text.view())) return int(i);
  return -1;
}

// A limit may name a variable, in which case its current value is shown. The title needed for the
// lookup is reached through the answer variable; without one the text is used as it stands.
WString ValueText(CObjQuestion& q, const WString& text) {
  CTitleData* title = q.m_pAnswerVar ? q.m_pAnswerVar->m_pTitle : nullptr;
  if (CVariable* v = title ? FindVariableRef(title, text) : nullptr) return v->GetValue();
  return text;
}

// Sums of points, not numbers of questions. True/false questions go to the first pair, the other
// graded kinds to the second; short answers and essays are in neither.
struct Counters {
  int32_t tfCorrect = 0, tfTotal = 0, mcCorrect = 0, mcTotal = 0;
};

// One number-entry condition as the report words it ("= 3", ">= 1 and <= 5");
// empty for a relation it does not know.
WString NumberCondition(CObjQuestion& q, const CQuestionChoice& c, bool any) {
  const WString v = ValueText(q, c.m_strChoiceText);
  const WString h = ValueText(q, c.m_strChoiceTextRight);
  const WString andWord = LoadResString(IDS_WORD_AND);
  switch (c.m_nRelationship) {
    case RELATION_EQUALTO:
      return WString::Format(u"= %s", v);
    case RELATION_BETWEENINCLUDING:
      // Brackets hold a range together when it is one of several alternatives. Limits 1 and 5 give
      // "( >= 1 and <= 5 )" with `any` set and ">= 1 and <= 5" without it, given "and" as the
      // resource word.
      return WString::Format(any ? u"( >= %s %s <= %s )" : u">= %s %s <= %s", v, andWord, h);
    case RELATION_BETWEENEXCLUDING:
      return WString::Format(any ? u"( > %s %s < %s )" : u"> %s %s < %s", v, andWord, h);
    case RELATION_GREATERTHAN:
      return WString::Format(u"> %s", v);
    case RELATION_GREATERTHANEQUAL:
      return WString::Format(u">= %s", v);
    case RELATION_LESSTHAN:
      return WString::Format(u"< %s", v);
    case RELATION_LESSTHANEQUAL:
      return WString::Format(u"<= %s", v);
    case RELATION_NOTEQUALTO:
      return WString::Format(u"!= %s", v);
    default:
      return WString();
  }
}

// Writes the text report's part of each question: its heading, the
// learner's answer and, when graded and wrong, the correct one. A question
// graded choice by choice repeats its heading for every choice.
class QuestionTextWriter {
 public:
  // Keeps a reference to `out`, which must outlive the writer. One writer has to serve the whole
  // report, since it carries the question number along.
  QuestionTextWriter(WString& out, bool autoGrade) : out_(out), na_(Msg(IDS_NOT_ANSWERED)), autoGrade_(autoGrade) {}

  // Fills the per-question members first, because Heading and the helpers chosen below read them
  // instead of taking arguments. A type that matches no branch gets just its heading and the
  // closing blank line.
  void Write(CObjQuestion& q, bool graded) {
    q_ = &q;
    graded_ = graded;
    answer_ = q.GetAnswer();
    shown_ = answer_.IsEmpty() ? na_ : answer_;
    individually_ = q.HasFlag(QFLAG_GRADEINDIVIDUALLY);
    joinWord_ = u" " + LoadResString(q.HasFlag(QFLAG_ANYANSWER) ? IDS_WORD_OR : IDS_WORD_AND) + u" ";
    Heading();
    const int32_t type = q.m_nQuestionType;
    if (type == QTYPE_TRUEFALSE) AnswerAgainst(FirstCorrectText(q));
    else if (type == QTYPE_SHORTANSWER) Line(out_, Msg(IDS_YOUR_ANSWER) + shown_);
    else if (type == QTYPE_ESSAY) Essay();
    else if (type == QTYPE_FILLBLANK) AnswerAgainst(FillInAnswers());
    else if (type == QTYPE_NUMBERENTRY) AnswerAgainst(NumberConditions());
    else if (IsMultipleChoiceLike(type) && !individually_) WholeChoice();
    else if (IsMultipleChoiceLike(type)) EachChoice();
    else if (type == QTYPE_MATCHING || type == QTYPE_DRAGDROP) Placed();
    Line(out_, u"");
  }

 private:
  void Heading() {
    // Each call uses up a number, so a question repeated for three choices as 2, 3 and 4 is
    // followed by question 5. The markup report counts the same way.
    Line(out_, Msg(IDS_QUESTION) + WString::Format(u"%d", ++number_));
    Line(out_, q_->m_strQuestionText);
  }

  // The answer, marked correct when graded and right; the correct ones when wrong.
  void AnswerAgainst(const WString& correctList) {
    // Passing -1 asks about the question as a whole, while a choice index asks about that choice.
    // An ungraded question is not checked at all.
    const bool right = graded_ && q_->IsAnswerCorrect(-1);
    if (!graded_ || !right) Line(out_, Msg(IDS_YOUR_ANSWER) + shown_);
    if (graded_ && !right) Line(out_, Msg(IDS_CORRECT_ANSWER) + correctList);
    if (graded_ && right) Line(out_, Msg(IDS_YOUR_ANSWER_CORRECT) + shown_);
  }

  void Essay() {
    Line(out_, Msg(IDS_YOUR_ANSWER));
    // Bypasses Line, which would turn each line feed of the essay into CR LF. The text "a\r\nb" is
    // stored as "a\nb", and only the end of the answer gets CR LF.
    AppendWithoutCR(shown_.view(), out_);
    out_ += u"\r\n";
  }

  WString FillInAnswers() const {
    WString list;
    for (size_t i = 0; i < q_->m_answers.size(); ++i) list += (i ? joinWord_ : WString()) + q_->m_answers[i];
    return list;
  }

  WString NumberConditions() const {
    const bool any = q_->HasFlag(QFLAG_ANYANSWER);
    WString list;
    // Marks the first condition written, not the first choice. If the opening choices have an
    // unknown relation and are skipped, the list still doesn't begin with the joining word.
    bool first = true;
    for (const auto& c : q_->m_choices) {
      const WString condition = NumberCondition(*q_, *c, any);
      if (condition.IsEmpty()) continue;
      list += (first ? WString() : joinWord_) + condition;
      first = false;
    }
    return list;
  }

  void WholeChoice() {
    // False for an ungraded question as well, which therefore gets the plain answer label; the
    // expected expression follows only when the question was graded and wrong.
    const bool right = graded_ && q_->IsAnswerCorrect(-1);
    Line(out_, Msg(right ? IDS_YOUR_ANSWER_CORRECT : IDS_YOUR_ANSWER) + shown_);
    if (graded_ && !right) {
      WString expression;
      q_->GetAnswerExpression(expression);
      Line(out_, Msg(IDS_CORRECT_ANSWER) + expression);
    }
  }

  void EachChoice() {
    const std::vector<int32_t> pairs = PairIndexes(*q_);
    for (size_t k = 0; k < pairs.size(); ++k) {
      // Write has already put out the heading for the first choice and adds the blank line after
      // the last, so only the choices in between need both here.
      if (k > 0) {
        Line(out_, u"");
        Heading();
      }
      OneChoice(pairs[k]);
    }
  }

  // A choice of a question graded choice by choice: ranked (its place), else
  // selected or not, and whether that was right.
  void OneChoice(int32_t i) {
    const WString text = CObjQuestion::GetChoiceText(q_->m_choices[size_t(i)].get());
    // Selection is judged by finding the choice's text in the answer string, because the answer is
    // the only record used here.
    const int position = AnswerItemIndex(answer_, text);
    const bool selected = position >= 0;
    if (!graded_) {
      Line(out_, selected ? Msg(IDS_YOUR_ANSWER) + text : Msg(IDS_YOUR_ANSWER) + na_ + u", " + text);
    } else if (q_->m_nQuestionType == QTYPE_ORDINAL) {
      if (q_->IsAnswerCorrect(i)) {
        Line(out_, WString::Format(u"%s%s=%d", Msg(IDS_YOUR_ANSWER_CORRECT), text, position + 1));
      } else {
        Line(out_, selected ? Msg(IDS_YOUR_ANSWER) + text + WString::Format(u"=%d", position + 1)
                            : Msg(IDS_YOUR_ANSWER) + na_);
        // A choice's position in `m_choices` is its right rank. If the choice at index 2 was
        // ranked first, the learner's line ends in "=1" and this one in "=3".
        Line(out_, WString::Format(u"%s%s=%d", Msg(IDS_CORRECT_ANSWER), text, i + 1));
      }
    } else {
      const bool right = q_->IsAnswerCorrect(i);
      // "Correct" is about the learner's decision, not the choice: leaving a wrong choice
      // unselected is right and gets the correct, not selected label.
      const UINT id = right ? (selected ? IDS_YOUR_ANSWER_CORRECT_SELECTED : IDS_YOUR_ANSWER_CORRECT_NOT_SELECTED)
                            : (selected ? IDS_YOUR_ANSWER_INCORRECT_SELECTED : IDS_YOUR_ANSWER_INCORRECT_NOT_SELECTED);
      Line(out_, Msg(id) + text);
    }
  }

  // Matching and drag and drop: every choice's place when the test is not
  // graded, else the pairs' places, as a whole or pair by pair.
  void Placed() {
    if (!autoGrade_) PlacedUngraded();
    else if (!individually_) PlacedAsAWhole();
    else PlacedPairByPair();
  }

  void PlacedUngraded() {
    // Takes in all choices, including those that aren't pairs, whereas the graded variants list
    // the pairs only.
    std::vector<int32_t> everyChoice;
    for (size_t i = 0; i < q_->m_choices.size(); ++i) everyChoice.push_back(int32_t(i));
    if (!individually_) {
      Line(out_, Msg(IDS_YOUR_ANSWER) + Placements(*q_, everyChoice, na_));
      return;
    }
    for (size_t k = 0; k < everyChoice.size(); ++k) {
      WString p = Placement(*q_, *q_->m_choices[k]);
      Line(out_, Msg(IDS_YOUR_ANSWER) + (p.IsEmpty() ? na_ : p));
      // Prepares the heading of the next item; the test stops a heading with nothing under it
      // after the last one.
      if (k + 1 < everyChoice.size()) Heading();
    }
  }

  void PlacedAsAWhole() {
    const WString placed = Placements(*q_, PairIndexes(*q_), na_);
    if (q_->IsAnswerCorrect(-1)) {
      Line(out_, Msg(IDS_YOUR_ANSWER_CORRECT) + placed);
    } else {
      Line(out_, Msg(IDS_YOUR_ANSWER) + placed);
      Line(out_, Msg(IDS_CORRECT_ANSWER) + CorrectPairs(*q_));
    }
  }

  void PlacedPairByPair() {
    const std::vector<int32_t> pairs = PairIndexes(*q_);
    for (size_t k = 0; k < pairs.size(); ++k) {
      const int32_t i = pairs[k];
      if (k > 0) {
        Line(out_, u"");
        Heading();
      }
      WString correct;
      // Fetched before the check because both outcomes print it: a right pair shows this text in
      // place of the learner's own placement.
      q_->GetChoiceAnswerText(i, &correct);
      if (q_->IsAnswerCorrect(i)) {
        Line(out_, Msg(IDS_YOUR_ANSWER_CORRECT) + correct);
      } else {
        WString p = Placement(*q_, *q_->m_choices[size_t(i)]);
        Line(out_, Msg(IDS_YOUR_ANSWER) + (p.IsEmpty() ? na_ : p));
        Line(out_, Msg(IDS_CORRECT_ANSWER) + correct);
      }
    }
  }

  WString& out_;
  const WString na_;
  // Set for the whole test, while `graded_` is per question and is false for survey questions even
  // in a graded test.
  const bool autoGrade_;
  int number_ = 0;
  // The question being written.
  CObjQuestion* q_ = nullptr;
  bool graded_ = false;
  bool individually_ = false;
  // `answer_` stays empty for an unanswered question and is the one to search in; `shown_` has the
  // not-answered text put in and is for printing only.
  WString answer_, shown_, joinWord_;
};

}  // namespace

// The cast gives null for a null pointer and for any other kind of object, so both end as 0, which
// the reports take as "no time limit".
int32_t TestTimerDuration(const CBaseObject* timer) {
  auto* testTimer = dynamic_cast<const CObjTestTimer*>(timer);
  return testTimer ? testTimer->m_nTimerTime : 0;
}

void AppendWithoutCR(std::u16string_view text, WString& out) {
  for (char16_t c : text)
    if (c != u'\r') out += c;
}

// Appends to `out` and returns 1. `variables` may be null. With score only, the questions are
// still walked, since the score comes from the counters they fill; just their output is held back.
int CTest::BuildResultsXml(WString& out, int32_t elapsedSeconds, const WString* variables) {
  const bool survey = IsSurvey();
  const bool scoreOnly = m_bShowScoreOnly != 0;
  // Already escaped, so it is joined to escaped text and must not go through Esc again.
  const WString na = Esc(Msg(IDS_NOT_ANSWERED));
  Line(out, survey ? u"<vendulesurvey>" : u"<venduletest>");
  Line(out, survey ? u"\t<surveyname>" + Esc(m_strName) + u"</surveyname>"
                   : u"\t<testname>" + Esc(m_strName) + u"</testname>");
  const WString student = StudentName();
  if (m_bPromptForName && !student.IsEmpty()) Line(out, u"\t<studentname>" + Esc(student) + u"</studentname>");

  Counters all, section;
  CPlate* current = nullptr;
  bool weightedByHand = false;
  int number = 0;
  // The member pointer picks the same counter in both sets, which keeps the test totals and the
  // section totals in step.
  auto add = [&](int32_t Counters::*field, int32_t v) {
    all.*field += v;
    section.*field += v;
  };
  // Written after a section's questions, when its points are known, and then sets the section
  // counters back to zero.
  auto sectionBlock = [&](CPlate* s) {
    Line(out, u"\t<section>");
    Line(out, WString::Format(u"\t\t<id>%d</id>", s->GetId()));
    if (m_bAutoGrade) {
      Line(out, WString::Format(u"\t\t<truefalsescore>%d/%d</truefalsescore>", section.tfCorrect, section.tfTotal));
      Line(out, WString::Format(u"\t\t<multiplechoicescore>%d/%d</multiplechoicescore>", section.mcCorrect,
                                section.mcTotal));
    }
    Line(out, u"\t</section>");
    section = Counters();
  };

  for (CBaseObject* object : m_questions) {
    auto* q = dynamic_cast<CObjQuestion*>(object);
    if (!q || q->m_nQuestionType == QTYPE_INSTRUCTIONS) continue;
    const int32_t type = q->m_nQuestionType;
    CPlate* sec = CPlate::GetEnclosingTestSection(q);
    // A block is due when the section changes, also on moving to a question outside any section. A
    // section whose questions are not adjacent therefore gets one block for each run of them.
    if (!scoreOnly && (sec || current)) {
      if (current && current != sec) sectionBlock(current);
      current = sec;
    }
    const bool surveyQuestion = survey || q->IsSurveyQuestion();
    const bool graded = m_bAutoGrade && !surveyQuestion;
    const int32_t maxPoints = q->GetMaxPoints();
    const WString answer = q->GetAnswer();
    const WString answerOrNa = answer.IsEmpty() ? na : Esc(answer);
    // Opens a question element and takes the next number. Repeats for further choices pass false,
    // so the weight appears once per question.
    auto header = [&](bool weight) {
      Line(out, u"\t<question>");
      Line(out, WString::Format(u"\t\t<questionnumber>%d</questionnumber>", ++number));
      Line(out, u"\t\t<questiontext>" + Esc(q->m_strQuestionText) + u"</questiontext>");
      Line(out, WString::Format(u"\t\t<id>%d</id>", q->GetId()));
      if (sec) Line(out, WString::Format(u"\t\t<sectionref>%d</sectionref>", sec->GetId()));
      if (weight && !surveyQuestion) Line(out, WString::Format(u"\t\t<questionweight>%d</questionweight>", maxPoints));
    };
    auto emit = [&](const WString& text) {
      if (!scoreOnly) Line(out, text);
    };
    if (!scoreOnly) header(true);
    const bool individually = q->HasFlag(QFLAG_GRADEINDIVIDUALLY);

    if (type == QTYPE_TRUEFALSE) {
      add(&Counters::tfTotal, maxPoints);
      if (q->IsAnswerCorrect(-1)) add(&Counters::tfCorrect, maxPoints);
      emit(u"\t\t<questiontype>1</questiontype>");
      if (graded) emit(u"\t\t<correctanswer>" + Esc(FirstCorrectText(*q)) + u"</correctanswer>");
      emit(u"\t\t<answer>" + answerOrNa + u"</answer>");
    } else if (IsMultipleChoiceLike(type) && !individually) {
      add(&Counters::mcTotal, maxPoints);
      if (q->IsAnswerCorrect(-1)) add(&Counters::mcCorrect, maxPoints);
      // Single and multiple response share type 2 in the markup; the other kinds keep their own
      // number.
      const int shown = (type == QTYPE_MULTCHOICE || type == QTYPE_MULTRESPONSE) ? 2 : type;
      emit(WString::Format(u"\t\t<questiontype>%d</questiontype>", shown));
      if (graded) {
        WString texts;
        for (const auto& c : q->m_choices)
          if (c->IsCorrect()) texts += (texts.IsEmpty() ? u"" : u",") + Esc(CObjQuestion::GetChoiceText(c.get()));
        emit(u"\t\t<correctanswer>" + texts + u"</correctanswer>");
      }
      emit(u"\t\t<answer>" + answerOrNa + u"</answer>");
    } else if ((IsMultipleChoiceLike(type) && individually) ||
               ((type == QTYPE_MATCHING || type == QTYPE_DRAGDROP) && individually && m_bAutoGrade)) {
      add(&Counters::mcTotal, maxPoints);
      const std::vector<int32_t> pairs = PairIndexes(*q);
      WString expression;
      if (IsMultipleChoiceLike(type)) q->GetAnswerExpression(expression);
      for (size_t k = 0; k < pairs.size(); ++k) {
        const int32_t i = pairs[k];
        const CQuestionChoice& c = *q->m_choices[size_t(i)];
        // The total was added once for the whole question, but each right choice earns the weight:
        // two right choices at weight 5 add 10 points.
        if (q->IsAnswerCorrect(i)) add(&Counters::mcCorrect, q->m_nWeight);
        if (k > 0 && !scoreOnly) header(false);
        if (IsMultipleChoiceLike(type)) {
          if (type == QTYPE_MULTCHOICE || type == QTYPE_MULTRESPONSE) emit(u"\t\t<questiontype>2</questiontype>");
          if (graded) emit(u"\t\t<correctanswer>" + Esc(expression) + u"</correctanswer>");
          const WString text = CObjQuestion::GetChoiceText(&c);
          // Three cases: nothing answered, this choice among the answers, or an answer without
          // this choice, written as the not-answered text followed by the choice.
          if (answer.IsEmpty()) emit(u"\t\t<answer>" + na + u"</answer>");
          else if (IsPartOfAnswer(answer, text)) emit(u"\t\t<answer>" + Esc(text) + u"</answer>");
          else emit(u"\t\t<answer>" + na + u", " + Esc(text) + u"</answer>");
        } else {
          emit(WString::Format(u"\t\t<questiontype>%d</questiontype>", type));
          if (graded) {
            WString correct;
            if (type == QTYPE_DRAGDROP) q->GetChoiceAnswerText(i, &correct);
            else correct = WString::Format(u"%s-%s", c.m_strChoiceText, c.m_strChoiceTextRight);
            emit(u"\t\t<correctanswer>" + Esc(correct) + u"</correctanswer>");
          }
          const WString p = Placement(*q, c);
          emit(u"\t\t<answer>" + (p.IsEmpty() ? na : Esc(p)) + u"</answer>");
        }
        // Closes every repeat but the last, which the common closing tag after the branches takes
        // care of. Opening and closing tags stay paired only if both places are kept together.
        if (k + 1 < pairs.size()) emit(u"\t</question>");
      }
    } else if (type == QTYPE_SHORTANSWER || type == QTYPE_ESSAY) {
      // A written answer that is worth points can't be scored here, so one such question
      // suppresses the passing grade, the score and the passed or failed element.
      if (maxPoints > 0) weightedByHand = true;
      emit(WString::Format(u"\t\t<questiontype>%d</questiontype>", type));
      emit(u"\t\t<answer>" + answerOrNa + u"</answer>");
    } else if (type == QTYPE_FILLBLANK || type == QTYPE_NUMBERENTRY) {
      add(&Counters::mcTotal, maxPoints);
      if (q->IsAnswerCorrect(-1)) add(&Counters::mcCorrect, maxPoints);
      emit(WString::Format(u"\t\t<questiontype>%d</questiontype>", type));
      // Only the first accepted answer goes into the markup, while the text report lists them all
      // or, for number entry, the conditions.
      if (graded && !q->m_answers.empty())
        emit(u"\t\t<correctanswer>" + Esc(q->m_answers.front()) + u"</correctanswer>");
      emit(u"\t\t<answer>" + answerOrNa + u"</answer>");
    } else if (type == QTYPE_MATCHING || type == QTYPE_DRAGDROP) {
      add(&Counters::mcTotal, maxPoints);
      if (q->IsAnswerCorrect(-1)) add(&Counters::mcCorrect, q->m_nWeight);
      emit(WString::Format(u"\t\t<questiontype>%d</questiontype>", type));
      if (graded) emit(u"\t\t<correctanswer>" + Esc(CorrectPairs(*q)) + u"</correctanswer>");
      // Takes the raw message rather than `na`, since the joined result is escaped as a whole and
      // `na` would be escaped twice.
      emit(u"\t\t<answer>" + Esc(Placements(*q, PairIndexes(*q), Msg(IDS_NOT_ANSWERED))) + u"</answer>");
    }
    emit(u"\t</question>");
  }
  // No further question follows to trigger the last section's block.
  if (!scoreOnly && current) sectionBlock(current);

  if (m_bAutoGrade) {
    if (!weightedByHand) {
      // Rounded to the nearest percent: 3 + 4 points out of 4 + 5 are 77.8 and give 78. A test
      // without any points counts as 100, which also avoids dividing by zero.
      const int32_t totals = all.tfTotal + all.mcTotal;
      const int32_t score =
          totals == 0 ? 100 : int32_t(std::lround(double(all.tfCorrect + all.mcCorrect) / double(totals) * 100.0));
      Line(out, WString::Format(u"\t<passinggrade>%d</passinggrade>", m_nPassingGrade));
      Line(out, WString::Format(u"\t<score>%d</score>", score));
      // The message text in lower case becomes the name of an empty element, so "Passed" would be
      // written as "<passed />".
      WString status = Msg(score >= m_nPassingGrade ? IDS_TEST_PASSED : IDS_TEST_FAILED);
      status.MakeLower();
      Line(out, u"\t<" + Esc(status) + u" />");
    }
    if (!scoreOnly) {
      Line(out, WString::Format(u"\t<truefalsescore>%d/%d</truefalsescore>", all.tfCorrect, all.tfTotal));
      Line(out, WString::Format(u"\t<multiplechoicescore>%d/%d</multiplechoicescore>", all.mcCorrect, all.mcTotal));
    }
  }
  const int32_t duration = TestTimerDuration(m_pTestTimer);
  if (!scoreOnly && duration != 0) {
    // A negative or too long time is reported as the full limit: with 600 seconds allowed, both -1
    // and 700 give "00:10:00".
    const int32_t elapsed = elapsedSeconds < 0 || elapsedSeconds > duration ? duration : elapsedSeconds;
    Line(out, u"\t<allowedtime>" + Hms(duration) + u"</allowedtime>");
    Line(out, u"\t<elapsedtesttime>" + Hms(elapsed) + u"</elapsedtesttime>");
  }
  Line(out, survey ? u"</vendulesurvey>" : u"</venduletest>");
  if (variables && (m_nTestFlags & TESTFLAG_INCLUDEVARIABLES)) {
    Line(out, u"<vendulevariables>");
    // Copied as it is, so the caller must pass finished markup lines. They stand after the closing
    // results tag, where ResultsToFormFields looks for the variables block.
    out += *variables;
    Line(out, u"</vendulevariables>");
  }
  return 1;
}

int CTest::BuildResultsText(WString& out, int32_t elapsedSeconds, const WString* variables, uint32_t flags) {
  // Bit 0 of `flags` asks for the version to be shown on screen, which leaves out the times and
  // the variables.
  const bool display = (flags & 1) != 0;
  Line(out, m_strName);
  Line(out, u"");
  const WString student = StudentName();
  if (!student.IsEmpty()) {
    Line(out, Msg(IDS_TEST_STUDENT) + student);
    Line(out, u"");
  }
  // -1 stands for no score, and the score and passed or failed lines are then left out.
  const int32_t score = GetScore(nullptr);
  if (score != -1 && m_bAutoGrade) {
    Line(out, Msg(IDS_TEST_SCORE) + WString::Format(u"%d%%", score));
    Line(out, Msg(score >= m_nPassingGrade ? IDS_TEST_PASSED : IDS_TEST_FAILED));
    Line(out, u"");
  }
  // Unlike the markup, this can skip the walk altogether, because the score didn't come from it.
  if (!m_bShowScoreOnly) {
    QuestionTextWriter writer(out, m_bAutoGrade != 0);
    for (CBaseObject* object : m_questions) {
      auto* q = dynamic_cast<CObjQuestion*>(object);
      if (!q || q->m_nQuestionType == QTYPE_INSTRUCTIONS) continue;
      // Survey tests and survey questions are passed as ungraded, so their answers are printed
      // without a verdict.
      writer.Write(*q, m_bAutoGrade && !IsSurvey() && !q->IsSurveyQuestion());
    }
  }
  const int32_t duration = TestTimerDuration(m_pTestTimer);
  if (!m_bShowScoreOnly && !display && duration != 0) {
    const int32_t elapsed = elapsedSeconds < 0 || elapsedSeconds > duration ? duration : elapsedSeconds;
    Line(out, u"AllowedTime=" + Hms(duration));
    Line(out, u"ElapsedTestTime=" + Hms(elapsed));
  }
  if (!display && variables && (m_nTestFlags & TESTFLAG_INCLUDEVARIABLES)) out += *variables;
  out += u"\r\n\r\n";
  return 1;
}
