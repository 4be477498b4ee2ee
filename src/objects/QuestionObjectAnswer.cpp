// Answer texts of question objects: grading, composing the answer from the
// learner's actions and back, ranks, the correct answer for results, and the
// answer state with its timing.
#include <algorithm>

#include "common/StringIds.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/CWObject.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/text/Numbers.h"
#include "platform/text/Random15.h"

namespace {

// Every item between commas, empty ones included.
WStringArray SplitKeepEmpty(const WString& text) {
  WStringArray items;
  int pos = 0;
  // "a,,b" gives "a", "" and "b", and an empty text gives one empty item. Ordinal grading needs
  // this, because an item's position is its place in the order.
  for (;;) {
    const int comma = text.Find(u',', pos);
    if (comma < 0) {
      items.push_back(text.Mid(pos));
      return items;
    }
    items.push_back(text.Mid(pos, comma - pos));
    pos = comma + 1;
  }
}

// The items between any of `delimiters`, empty ones skipped.
WStringArray SplitSkipEmpty(const WString& text, std::u16string_view delimiters) {
  WStringArray items;
  WString item;
  for (char16_t c : text.view()) {
    // Each delimiter character ends an item on its own. The line break "\r\n" therefore ends one
    // item and then an empty one, which is skipped, so lines come out whole.
    if (delimiters.find(c) != std::u16string_view::npos) {
      if (!item.IsEmpty()) items.push_back(item);
      item.Empty();
    } else {
      item += c;
    }
  }
  // The last item has no delimiter after it and has to be added here.
  if (!item.IsEmpty()) items.push_back(item);
  return items;
}

WString Join(const WStringArray& items, std::u16string_view separator) {
  WString out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += WString(separator);
    out += items[i];
  }
  return out;
}

// Decimal number at the start of the text (white space skipped); 0 when
// there is none.
double LeadingNumber(const WString& text) { return ParseDouble(text.view()); }

// Callers cast the object to CCWObject with static_cast, which checks nothing itself, so this test
// of pointer and tag must come first.
bool IsContent(const CBaseObject* object) { return IsRealPointer(object) && object->GetType() == TAG_CWOB; }

// Counts in seconds, the unit in which m_nTimeSpent adds up differences of this value.
int64_t Now() { return GetClock().Now(); }

// "left-zone1|zone2", or "left-(na)" without accepting zones.
WString ZoneList(const CObjQuestion& question, const CQuestionChoice& choice) {
  WStringArray names;
  // Indexes without a zone are skipped, so a choice whose indexes all lead nowhere is shown as
  // "(na)" too.
  for (uint32_t index : choice.m_possibleZones)
    if (const CQuestionDropZone* zone = question.GetDropZone(index)) names.push_back(zone->m_strName);
  return WString::Format(u"%s-%s", choice.m_strChoiceText, names.empty() ? WString(u"(na)") : Join(names, u"|"));
}

}  // namespace

WString CObjQuestion::GetChoiceText(const CQuestionChoice* choice, bool needResource) {
  // A display text wins over an image. If there is neither a text nor a content object as image,
  // the result is the empty display text.
  if (!choice->m_strDisplayText.IsEmpty() || !IsContent(choice->m_pImageObject)) return choice->m_strDisplayText;
  const auto* image = static_cast<const CCWObject*>(choice->m_pImageObject);
  if (needResource && !IsRealPointer(image->m_pRes)) return choice->m_strDisplayText;
  return image->m_strName;
}

// Grading

bool CObjQuestion::IsAnswerCorrect(int32_t index) {
  // Grading mixes two sources: most types compare this text, while matching and drag and drop look
  // at the links between choices and zones. For those two the text only has to be non-empty, so
  // ComposeAnswer and the links must be kept in step.
  const WString answer = GetAnswer();
  const int32_t type = m_nQuestionType;
  if (type == QTYPE_SHORTANSWER || type == QTYPE_ESSAY || IsSurveyQuestion() || answer.IsEmpty()) return false;
  // Without QFLAG_GRADEINDIVIDUALLY the index is ignored and the whole question is graded, even
  // when the caller names a choice.
  const bool one = index != -1 && HasFlag(QFLAG_GRADEINDIVIDUALLY);
  const bool inRange = index >= 0 && size_t(index) < m_choices.size();

  switch (type) {
    case QTYPE_INSTRUCTIONS:
      // An empty answer has already been refused above, so instructions count as right only once
      // some answer text is stored.
      return true;

    case QTYPE_TRUEFALSE:
      // Compares with the display text, which is also what AnswerWithChoice stores for this type.
      // Only the first two choices count.
      for (size_t i = 0; i < m_choices.size() && i < 2; ++i)
        if (m_choices[i]->IsCorrect() && answer.EqualsNoCase(m_choices[i]->m_strDisplayText)) return true;
      return false;

    case QTYPE_MULTCHOICE:
    case QTYPE_HOTSPOT:
    case QTYPE_MULTRESPONSE: {
      if (!one) {
        WStringArray correct;
        for (const auto& c : m_choices)
          if (c->IsCorrect()) correct.push_back(GetChoiceText(c.get()));
        // The text must equal the correct choices in their stored order. If A and C of A, B, C are
        // correct, "A,C" is right and "C,A" is not, so the order in which AnswerWithChoice
        // receives the selection matters.
        return answer == Join(correct, u",");
      }
      if (!inRange) return false;
      const CQuestionChoice* choice = m_choices[size_t(index)].get();
      // The added commas make only whole items match: "red" is not found in "dark red", because
      // ",dark red," does not contain ",red,".
      const WString wrapped = u"," + GetChoiceText(choice) + u",";
      const bool occurs = (u"," + answer + u",").Find(wrapped.view()) >= 0;
      // A wrong choice earns its point by being left out of the answer.
      return choice->IsCorrect() ? occurs : !occurs;
    }

    case QTYPE_FILLBLANK: {
      // Without this test the loop at the end would have nothing to check and would call every
      // answer right.
      if (m_answers.empty()) return false;
      const bool exact = HasFlag(QFLAG_CASESENSITIVE);
      if (HasFlag(QFLAG_ANYANSWER)) {
        // In a multi-line question each line is compared by itself; otherwise the whole answer has
        // to equal one expected text.
        const WStringArray lines = HasFlag(QFLAG_MULTILINE) ? SplitSkipEmpty(answer, u"\r\n") : WStringArray{answer};
        for (const WString& expected : m_answers)
          for (const WString& line : lines)
            if (exact ? line == expected : line.EqualsNoCase(expected)) return true;
        return false;
      }
      WString haystack = answer;
      if (!exact) haystack.MakeLower();
      // Here every expected text must occur somewhere in the answer, in any order and also inside
      // words: "cat" is found in "concatenate". The loop takes copies because lower-casing would
      // otherwise change m_answers.
      for (WString expected : m_answers) {
        if (!exact) expected.MakeLower();
        if (haystack.Find(expected.view()) < 0) return false;
      }
      return true;
    }

    case QTYPE_MATCHING:
      // A pair is one choice object holding both sides, so a right match is a choice whose partner
      // is itself.
      if (one) return inRange && m_choices[size_t(index)]->m_pMatchedPartner == m_choices[size_t(index)].get();
      // Distractors are passed over, so only real pairs can make the answer wrong.
      for (const auto& c : m_choices)
        if (c->m_nChoiceType == CHOICE_PAIR && c->m_pMatchedPartner != c.get()) return false;
      return true;

    case QTYPE_DRAGDROP:
      if (one)
        return inRange && IsChoiceInDropZone(m_choices[size_t(index)].get(), m_choices[size_t(index)]->m_pDroppedZone);
      // Distractors have become items without accepting zones by now, so an item that belongs
      // nowhere must still be undropped for the whole question to be right.
      for (const auto& c : m_choices)
        if (!IsChoiceInDropZone(c.get(), c->m_pDroppedZone)) return false;
      return true;

    case QTYPE_ORDINAL: {
      if (!one) {
        WStringArray texts;
        // The stored order of the choices is the correct order; the learner sees the shuffled one
        // from GetChoiceOrder.
        for (const auto& c : m_choices) texts.push_back(GetChoiceText(c.get()));
        return answer == Join(texts, u",");
      }
      if (!inRange) return false;
      // Empty items are kept so that positions hold: in ",B" the text B stands at index 1 and is
      // compared with the second choice.
      const WStringArray items = SplitKeepEmpty(answer);
      return size_t(index) < items.size() &&
             items[size_t(index)].EqualsNoCase(GetChoiceText(m_choices[size_t(index)].get()));
    }

    case QTYPE_NUMBERENTRY: {
      CTitleData* title = m_pAnswerVar ? m_pAnswerVar->m_pTitle : nullptr;
      // A limit may name a title variable, whose current value is then used. Without an answer
      // variable there is no title to search, and the text is taken as it stands.
      auto resolve = [title](const WString& text) {
        CVariable* v = title ? FindVariableRef(title, text) : nullptr;
        return v ? v->GetValue() : text;
      };
      const double x = LeadingNumber(answer);
      const bool any = HasFlag(QFLAG_ANYANSWER);
      bool held = false;
      for (const auto& c : m_choices) {
        const int32_t relation = c->m_nRelationship;
        // A condition with an unknown relation is passed over: it neither meets nor fails the
        // question.
        if (relation < RELATION_EQUALTO || relation > RELATION_NOTEQUALTO) continue;
        const WString value = resolve(c->m_strChoiceText);
        const double low = LeadingNumber(value);
        const double high = LeadingNumber(resolve(c->m_strChoiceTextRight));
        bool holds = false;
        switch (relation) {
          case RELATION_EQUALTO:
            // Equality compares texts, so "5.0" does not equal "5". The other relations compare
            // the numbers at the start of the texts.
            holds = answer == value;
            break;
          case RELATION_BETWEENINCLUDING:
            // With limits 5 and 10, the answer 5 holds here but not in the excluding form below.
            holds = low <= x && x <= high;
            break;
          case RELATION_BETWEENEXCLUDING:
            holds = low < x && x < high;
            break;
          case RELATION_GREATERTHAN:
            holds = x > low;
            break;
          case RELATION_GREATERTHANEQUAL:
            holds = x >= low;
            break;
          case RELATION_LESSTHAN:
            holds = x < low;
            break;
          case RELATION_LESSTHANEQUAL:
            holds = x <= low;
            break;
          case RELATION_NOTEQUALTO:
            holds = x != low;
            break;
        }
        // One condition that holds settles the "any" case, and one that fails settles the "all"
        // case; otherwise the loop goes on.
        if (any && holds) return true;
        if (!any && !holds) return false;
        held = held || holds;
      }
      // In the "any" case this point is reached only when nothing held. In the "all" case `held`
      // makes sure that at least one condition was really tested.
      return !any && held;
    }

    default:
      return false;
  }
}

int32_t CObjQuestion::GetMaxPoints() const {
  if (IsSurveyQuestion()) return 0;
  const int32_t type = m_nQuestionType;
  // With individual grading the points grow with the number of choices: at weight 1, five choices
  // of which two are distractors give 3. The product is formed in 64 bits and then limited, as it
  // could overflow 32 bits.
  if (HasFlag(QFLAG_GRADEINDIVIDUALLY) &&
      (type == QTYPE_MULTCHOICE || type == QTYPE_MATCHING || type == QTYPE_DRAGDROP || type == QTYPE_HOTSPOT ||
       type == QTYPE_MULTRESPONSE))
    return int32_t(
        std::clamp<int64_t>(int64_t(m_nWeight) * int64_t(m_choices.size()) - m_nDistractorCount, INT32_MIN, INT32_MAX));
  return m_nWeight;
}

int32_t CObjQuestion::CountCorrectChoices() const {
  return int32_t(std::count_if(m_choices.begin(), m_choices.end(), [](const auto& c) { return c->IsCorrect(); }));
}

bool CObjQuestion::IsChoiceInDropZone(const CQuestionChoice* choice, const CQuestionDropZone* zone) const {
  // An item that belongs on no zone is right only while it lies on none, that is, when `zone` is
  // null.
  if (choice->m_possibleZones.empty()) return zone == nullptr;
  // An undropped item that does have accepting zones comes here with a null zone, which matches
  // none of them, and so counts as wrong.
  for (uint32_t index : choice->m_possibleZones)
    if (index < m_dropZones.size() && m_dropZones[index].get() == zone) return true;
  return false;
}

// Answer text from the learner's actions

void CObjQuestion::AnswerWithChoice(CBaseObject* clicked, const std::vector<CBaseObject*>* selected) {
  if (m_nQuestionType == QTYPE_TRUEFALSE) {
    // With a single choice, only a click on its own button stores an answer; the lines below need
    // two choices.
    if (m_choices.size() < 2) {
      if (!m_choices.empty() && m_choices[0]->m_pButtonObject == clicked) SetAnswer(m_choices[0]->m_strDisplayText);
      return;
    }
    // Any object other than the first choice's button counts as the second choice, so callers
    // should pass one of the two buttons.
    SetAnswer(m_choices[m_choices[0]->m_pButtonObject == clicked ? 0 : 1]->m_strDisplayText);
    return;
  }
  if (HasFlag(QFLAG_ALLOWMULTIPLE)) {
    // A missing selection leaves the stored answer alone, whereas an empty one goes on and stores
    // an empty answer.
    if (!selected) return;
    WStringArray texts;
    // The texts keep the order of the selection, and objects that are no choice's button are left
    // out.
    for (CBaseObject* object : *selected) {
      auto it = std::find_if(m_choices.begin(), m_choices.end(),
                             [object](const auto& c) { return c->m_pButtonObject == object; });
      if (it != m_choices.end()) texts.push_back(GetChoiceText(it->get()));
    }
    SetAnswer(Join(texts, u","));
    return;
  }
  const CQuestionChoice* last = nullptr;
  for (const auto& c : m_choices)
    if (c->m_pButtonObject == clicked) last = c.get();
  // A click on an object that belongs to no choice clears the answer. If choices share a button,
  // the last of them is used.
  SetAnswer(last ? GetChoiceText(last) : WString());
}

void CObjQuestion::AnswerFromDropLists(const QuestionListPick& source, const std::vector<QuestionListPick>& lists) {
  if (m_nQuestionType == QTYPE_MULTCHOICE) {
    SetAnswer(source.selected ? source.text : WString());
    return;
  }
  // For types other than multiple choice and ordinal, a pick in a list clears the answer.
  if (m_nQuestionType != QTYPE_ORDINAL) {
    SetAnswer(WString());
    return;
  }
  WStringArray items;
  for (const QuestionListPick& list : lists) {
    WString item;
    if (list.selected) {
      // With QFLAG_DROPLISTBOX an entry stands for a choice; without it, the entry stands for an
      // object that is compared with the choices' buttons.
      if (HasFlag(QFLAG_DROPLISTBOX)) {
        if (list.choice)
          for (const auto& c : m_choices)
            if (c->m_strDisplayText == list.choice->m_strDisplayText) item += GetChoiceText(list.choice);
      } else {
        for (const auto& c : m_choices) {
          if (c->m_pButtonObject == list.object) {
            item = GetChoiceText(c.get());
            break;
          }
        }
      }
    }
    // A list without a pick adds an empty item, so each item keeps the position of its list: picks
    // B, none and A give "B,,A".
    items.push_back(item);
  }
  SetAnswer(Join(items, u","));
}

// Turns the links made by matching or dragging into the answer text, and ApplyAnswerText does the
// reverse. Call it after changing a link, because grading first checks that the stored text is not
// empty.
void CObjQuestion::ComposeAnswer() {
  WStringArray items;
  if (m_nQuestionType == QTYPE_MATCHING) {
    // Unmatched choices are left out. The first choice joined to the right side of the second
    // gives "1-2" when they are numbered in order.
    for (const auto& c : m_choices)
      if (c->m_pMatchedPartner)
        items.push_back(WString::Format(u"%s-%s", c->m_strChoiceText, c->m_pMatchedPartner->m_strChoiceTextRight));
  } else if (m_nQuestionType == QTYPE_DRAGDROP) {
    // Every item is listed, an undropped one as "a-" with nothing after the hyphen. The answer is
    // therefore not empty even when all items still lie outside the zones.
    for (const auto& c : m_choices)
      items.push_back(
          WString::Format(u"%s-%s", c->m_strChoiceText, c->m_pDroppedZone ? c->m_pDroppedZone->m_strName : WString()));
  } else {
    // Other types get their answer text directly from a choice or a list, so it must not be
    // overwritten here.
    return;
  }
  SetAnswer(Join(items, u","));
}

// Restores the links from a stored answer. It only adds links and does not remove earlier ones, so
// the question should have been reset before.
void CObjQuestion::ApplyAnswerText() {
  const WString answer = GetAnswer();
  if (answer.IsEmpty()) return;
  const int32_t count = int32_t(m_choices.size());
  for (const WString& item : SplitSkipEmpty(answer, u",")) {
    // Only the first hyphen splits the item: "1-zone-a" gives "1" and "zone-a".
    const int hyphen = item.Find(u'-');
    if (hyphen < 0) continue;
    const WString left = item.Left(hyphen);
    const WString right = item.Mid(hyphen + 1);
    if (m_nQuestionType == QTYPE_DRAGDROP) {
      CQuestionChoice* choice = FindChoiceByValue(left, true);
      CQuestionDropZone* zone = FindDropZoneByName(right);
      if (choice && zone) {
        // Choice and zone point at each other, so both ends must be set together.
        choice->m_pDroppedZone = zone;
        zone->m_pOccupant = choice;
      }
    } else {
      // For matching, both numbers are positions counted from 1, not names to search for: "1-2"
      // links the first choice to the second as its partner.
      const int32_t a = ParseInt32(left.view());
      const int32_t b = ParseInt32(right.view());
      // Checked before the numbers are used as indexes. It also drops the "0" that stands for the
      // missing side of a distractor.
      if (a >= 1 && a <= count && b >= 1 && b <= count) {
        m_choices[size_t(a - 1)]->m_pMatchedPartner = m_choices[size_t(b - 1)].get();
        m_choices[size_t(b - 1)]->m_pMatchedBy = m_choices[size_t(a - 1)].get();
      }
    }
  }
}

bool CObjQuestion::IsChoiceInAnswer(CBaseObject* button) {
  const WString answer = GetAnswer();
  if (m_nQuestionType == QTYPE_TRUEFALSE) {
    for (size_t i = 0; i < m_choices.size() && i < 2; ++i)
      if (m_choices[i]->m_pButtonObject == button && answer.EqualsNoCase(m_choices[i]->m_strDisplayText)) return true;
    return false;
  }
  const int length = answer.GetLength();
  for (const auto& c : m_choices) {
    if (c->m_pButtonObject != button) continue;
    if (c->m_strDisplayText.IsEmpty() && IsContent(c->m_pImageObject)) {
      const auto* image = static_cast<const CCWObject*>(c->m_pImageObject);
      // An image without a resource is not looked for in the answer, in line with GetChoiceText
      // when `needResource` is set.
      if (!IsRealPointer(image->m_pRes)) continue;
      const int pos = answer.Find(image->m_strName.view());
      if (pos == 0 || (pos > 0 && answer[pos - 1] == u',')) return true;
      continue;
    }
    const WString& text = c->m_strDisplayText;
    const int pos = answer.Find(text.view());
    if (pos < 0) continue;
    const int end = pos + text.GetLength();
    // The text must fill a whole item: "red" in "red wine" is followed by a space and does not
    // count. The end of the answer is tested first, so no character beyond it is read.
    const bool endsOrComma = end == length || answer[end] == u',';
    if (pos == 0 && endsOrComma) return true;
    if (pos > 0 && answer[pos - 1] == u',' && endsOrComma) return true;
  }
  return false;
}

const WStringArray& CObjQuestion::GetChoiceOrder() {
  // The order is made once and then kept, so repeated calls show the learner the same order. It is
  // made whatever m_bRandomize says.
  if (m_shuffledTexts.empty() && !m_choices.empty()) {
    for (const auto& c : m_choices) m_shuffledTexts.push_back(c->m_strDisplayText);
    // Each round draws one of the first n texts and swaps it to the end of that range. With three
    // texts, slot 2 is filled from slots 0 to 2, then slot 1 from slots 0 to 1; a text may stay
    // where it is.
    for (size_t n = m_shuffledTexts.size(); n >= 2; --n) {
      const size_t j = size_t(QuestionRandom().Next()) % n;
      std::swap(m_shuffledTexts[j], m_shuffledTexts[n - 1]);
    }
  }
  return m_shuffledTexts;
}

// Returns a rank counted from 1, or -1 for none. Ordinal questions with drop lists take `index` as
// the position of a list; in the other cases it is the index of a choice whose place in the answer
// is searched.
int32_t CObjQuestion::GetChoiceRank(const WString& answer, int32_t index) {
  if (m_nQuestionType == QTYPE_ORDINAL && HasFlag(QFLAG_DROPLISTBOX)) {
    if (answer.IsEmpty()) return -1;
    // A leading comma means that the first list has no pick, and a trailing comma, tested below,
    // means the same for the last list.
    if (index == 0 && answer[0] == u',') return -1;
    // The number of lists is taken from the shuffled order, so there is no rank until
    // GetChoiceOrder has filled it.
    if (m_shuffledTexts.empty()) return -1;
    if (answer[answer.GetLength() - 1] == u',' && size_t(index) + 1 == m_shuffledTexts.size()) return -1;
    const WStringArray items = SplitSkipEmpty(answer, u",");
    if (index >= 0 && size_t(index) < m_shuffledTexts.size() && size_t(index) < items.size()) return index + 1;
    return -1;
  }
  const int length = answer.GetLength();
  int cursor = 0;
  // The cursor stands at the start of an item, and each round compares all choices there. For
  // "B,A" and the choice A, round 1 finds B and moves the cursor from 0 to 2, and round 2 finds A,
  // giving rank 2.
  for (int32_t rank = 1; rank <= int32_t(m_choices.size()) && cursor < length; ++rank) {
    int next = -1;
    for (size_t i = 0; i < m_choices.size(); ++i) {
      const WString text = GetChoiceText(m_choices[i].get(), true);
      const int end = cursor + text.GetLength();
      if (end > length || answer.Mid(cursor, text.GetLength()) != text) continue;
      // The match must end at a comma or at the end of the answer, so a text that merely begins an
      // item is refused.
      if (end != length && answer[end] != u',') continue;
      if (int32_t(i) == index) return rank;
      next = end + 1;
    }
    // Without a match the cursor moves one character and the rank still goes up. An empty first
    // item therefore takes a rank: in ",A" the choice A gets rank 2.
    cursor = next >= 0 ? next : cursor + 1;
  }
  return -1;
}

int32_t CObjQuestion::GetChoiceRankByObject(CBaseObject* button) {
  for (size_t i = 0; i < m_choices.size(); ++i)
    if (m_choices[i]->m_pButtonObject == button) return GetChoiceRank(GetAnswer(), int32_t(i));
  return -1;
}

// Multiple choice returns the whole answer, ordinal the rank of the button's choice as text, or
// nothing when it has no rank. In other cases `out` keeps its old content, so callers should set
// it first.
void CObjQuestion::GetDropListText(CBaseObject* button, WString& out) {
  if (m_nQuestionType == QTYPE_MULTCHOICE) {
    out = GetAnswer();
  } else if (m_nQuestionType == QTYPE_ORDINAL) {
    for (size_t i = 0; i < m_choices.size(); ++i) {
      if (m_choices[i]->m_pButtonObject != button) continue;
      const int32_t rank = GetChoiceRank(GetAnswer(), int32_t(i));
      out = rank == -1 ? WString() : WString::Format(u"%d", rank);
      return;
    }
  }
}

CQuestionChoice* CObjQuestion::FindChoiceByObject(const CBaseObject* object) const {
  if (m_nQuestionType != QTYPE_MATCHING && m_nQuestionType != QTYPE_DRAGDROP) return nullptr;
  for (const auto& c : m_choices) {
    // An image stands in front of the text on its side, so the text object is compared only when
    // that side has no image. `object` must not be null, as it would equal the empty image pointer
    // of a choice without one.
    if (c->m_pImageObject == object || c->m_pRightImageObject == object) return c.get();
    if (!c->m_pImageObject && c->m_pTextObject == object) return c.get();
    if (!c->m_pRightImageObject && c->m_pRightTextObject == object) return c.get();
  }
  return nullptr;
}

CQuestionChoice* CObjQuestion::FindChoiceByValue(const WString& text, bool left) const {
  for (const auto& c : m_choices) {
    const WString& value = left ? c->m_strChoiceText : c->m_strChoiceTextRight;
    // Empty values are skipped, so an empty text finds no choice. Upper and lower case are treated
    // alike, while FindDropZoneByName needs the exact name.
    if (!value.IsEmpty() && value.EqualsNoCase(text)) return c.get();
  }
  return nullptr;
}

CQuestionDropZone* CObjQuestion::FindDropZoneByName(const WString& name) const {
  for (const auto& zone : m_dropZones)
    if (zone->m_strName == name) return zone.get();
  return nullptr;
}

// Results

void CObjQuestion::GetAnswerExpression(WString& out) {
  // Emptied first, so types without a case below, such as essays, give an empty text.
  out.Empty();
  const bool any = HasFlag(QFLAG_ANYANSWER);
  switch (m_nQuestionType) {
    case QTYPE_TRUEFALSE:
      for (size_t i = 0; i < m_choices.size() && i < 2; ++i)
        if (m_choices[i]->IsCorrect()) out = m_choices[i]->m_strDisplayText;
      break;
    case QTYPE_MULTCHOICE:
    case QTYPE_HOTSPOT:
    case QTYPE_ORDINAL:
    case QTYPE_MULTRESPONSE: {
      WStringArray texts;
      for (const auto& c : m_choices) {
        if (!c->IsCorrect()) continue;
        if (c->m_strDisplayText.IsEmpty() && !c->m_pImageObject) c->ResetState();
        texts.push_back(GetChoiceText(c.get()));
      }
      out = Join(texts, u",");
      break;
    }
    case QTYPE_FILLBLANK: {
      // The joining word follows the grading rule: "or" when one answer is enough, "and" when all
      // are needed.
      const WString word = LoadResString(any ? IDS_WORD_OR : IDS_WORD_AND);
      WStringArray quoted;
      for (const WString& a : m_answers) quoted.push_back(u"\"" + a + u"\"");
      out = Join(quoted, (u" " + word + u" ").view());
      // Case does not matter in grading here, so the whole text is shown in lower case, the
      // joining word included.
      if (!HasFlag(QFLAG_CASESENSITIVE)) out.MakeLower();
      break;
    }
    case QTYPE_MATCHING: {
      WStringArray pairs;
      for (const auto& c : m_choices)
        if (c->m_nChoiceType == CHOICE_PAIR)
          pairs.push_back(WString::Format(u"%s-%s", c->m_strChoiceText, c->m_strChoiceTextRight));
      out = Join(pairs, u",");
      break;
    }
    case QTYPE_DRAGDROP: {
      WStringArray items;
      for (const auto& c : m_choices) items.push_back(ZoneList(*this, *c));
      out = Join(items, u",");
      break;
    }
    case QTYPE_NUMBERENTRY: {
      const WString andWord = LoadResString(IDS_WORD_AND);
      // Two words are needed because a range is joined by "and" even when the conditions are
      // alternatives: the limits 5 and 10 read ">= 5 and <= 10" in both cases.
      const WString joinWord = any ? LoadResString2(IDS_WORD_OR) : andWord;
      WStringArray conditions;
      for (const auto& c : m_choices) {
        // The limits are shown as written: a variable name stays a name here, while
        // IsAnswerCorrect uses the variable's value.
        const WString& v = c->m_strChoiceText;
        const WString& h = c->m_strChoiceTextRight;
        switch (c->m_nRelationship) {
          case RELATION_EQUALTO:
            conditions.push_back(WString::Format(u"%s", v));
            break;
          case RELATION_BETWEENINCLUDING:
            conditions.push_back(WString::Format(u">= %s %s <= %s", v, andWord, h));
            break;
          case RELATION_BETWEENEXCLUDING:
            conditions.push_back(WString::Format(u"> %s %s < %s", v, andWord, h));
            break;
          case RELATION_GREATERTHAN:
            conditions.push_back(WString::Format(u"> %s", v));
            break;
          case RELATION_GREATERTHANEQUAL:
            conditions.push_back(WString::Format(u">= %s", v));
            break;
          case RELATION_LESSTHAN:
            conditions.push_back(WString::Format(u"< %s", v));
            break;
          case RELATION_LESSTHANEQUAL:
            conditions.push_back(WString::Format(u"<= %s", v));
            break;
          case RELATION_NOTEQUALTO:
            conditions.push_back(WString::Format(u"!= %s", v));
            break;
          default:
            break;
        }
      }
      out = Join(conditions, (u" " + joinWord + u" ").view());
      break;
    }
    default:
      break;
  }
}

bool CObjQuestion::GetChoiceAnswerText(int32_t index, WString* out) const {
  // A bad index leaves `out` untouched, while the later refusals return it empty.
  if (!out || index < 0 || size_t(index) >= m_choices.size()) return false;
  out->Empty();
  const int32_t type = m_nQuestionType;
  if (!HasFlag(QFLAG_GRADEINDIVIDUALLY) || IsSurveyQuestion()) return false;
  const CQuestionChoice* choice = m_choices[size_t(index)].get();
  switch (type) {
    case QTYPE_MULTCHOICE:
    case QTYPE_HOTSPOT:
    case QTYPE_MULTRESPONSE:
      *out = GetChoiceText(choice);
      break;
    case QTYPE_MATCHING:
      *out = WString::Format(u"%s-%s", choice->m_strChoiceText, choice->m_strChoiceTextRight);
      break;
    case QTYPE_DRAGDROP:
    case QTYPE_ORDINAL:
      *out = ZoneList(*this, *choice);
      break;
    default:
      break;
  }
  // Success means that there is a text to show, so types without a case above and choices without
  // any text return false.
  return !out->IsEmpty();
}

// Answer state

void CObjQuestion::ResetAnswer() {
  for (auto& c : m_choices) c->ResetState();
  // Zones and choices point at each other, so the occupants are cleared together with the state of
  // the choices.
  for (auto& zone : m_dropZones) zone->m_pOccupant = nullptr;
  m_tInteraction = Now();
  // From here AccumulateTime adds nothing until StartTimer is called again.
  m_bTiming = 0;
  m_pCurrentDragItem = nullptr;
  m_nDragDirection = 0;
  // Keeps a plain copy of the question text. The tag and the content kind are tested before the
  // cast, and m_pText must have been resolved already.
  if (IsContent(m_pText) && m_pText->GetKind() == CONTENT_TEXT)
    if (auto* text = dynamic_cast<CObjText*>(m_pText)) text->GetPlainText(m_strQuestionText);
}

void CObjQuestion::StartTimer() {
  // Starting again moves the start to now, so time that AccumulateTime has not yet added is lost.
  m_tStart = Now();
  m_bTiming = 1;
}

void CObjQuestion::AccumulateTime() {
  if (IsSurveyQuestion() || !m_bTiming) return;
  const int64_t now = Now();
  m_nTimeSpent += now - m_tStart;
  m_tInteraction = now;
  // Moving the start on keeps time from being counted twice: with a start at 100, calls at 130 and
  // 150 add 30 and 20, 50 in all.
  m_tStart = now;
}
