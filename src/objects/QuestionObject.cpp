/*
 * Loads question objects from XML or from binary records, links them to the page objects they use
 * and registers their makers. ReadXml and ReadBinary store object ids as plain numbers;
 * ResolveReferences turns them into pointers later, adjusts the choices to the question type and
 * title version, and ends by resetting the answer. The flags word is shared state: feedback,
 * choices and attempt limits raise bits in it while loading, and later steps test those bits, so
 * the order of reading matters. DropReferences clears pointers to objects that are taken away
 * afterwards.
 */
#include "objects/QuestionObject.h"

#include <tinyxml.h>

#include <algorithm>
#include <optional>

#include "common/BinaryFile.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/ObjectMakers.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItemReading.h"
#include "objects/ObjText.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/text/Numbers.h"
#include "platform/text/Random15.h"

// A name's position is its QuestionType value, because ReadXml stores the index it finds:
// "matching" stands at 6 and gives QTYPE_MATCHING. The order here and in the enum must therefore
// change together.
const char16_t* const kQuestionTypeNames[16] = {u"invalid",      u"truefalse",   u"multchoice",   u"shortanswer",
                                                u"essay",        u"fillblank",   u"matching",     u"dragdrop",
                                                u"instructions", u"hotspot",     u"likert",       u"ordinal",
                                                u"likerttable",  u"numberentry", u"multresponse", u"ranksequence"};

namespace {

// Boolean attributes that set a bit of the flags word when true.
struct FlagAttribute {
  const char* name;
  uint32_t flag;
};
// Several names may share one bit: "likertagree" and "likert3agree" both set QFLAG_LIKERTAGREE, so
// the flags do not tell which name was used.
constexpr FlagAttribute kFlagAttributes[] = {
    {"allowmultiple", QFLAG_ALLOWMULTIPLE},
    {"gradeindividually", QFLAG_GRADEINDIVIDUALLY},
    {"persist", QFLAG_PERSIST},
    {"likertagree", QFLAG_LIKERTAGREE},
    {"likert3agree", QFLAG_LIKERTAGREE},
    {"likert4agree", QFLAG_LIKERTAGREE},
    {"likert5agree", QFLAG_LIKERTAGREE},
    {"likertclarity", QFLAG_LIKERTCLARITY},
    {"likertclean", QFLAG_LIKERTCLEAN},
    {"likertdifficulty", QFLAG_LIKERTDIFFICULTY},
    {"likertexpectation", QFLAG_LIKERTEXPECTATION},
    {"likertimportantce", QFLAG_LIKERTIMPORTANCE},
    {"likert3important", QFLAG_LIKERTIMPORTANCE},
    {"likert4important", QFLAG_LIKERTIMPORTANCE},
    {"likert5important", QFLAG_LIKERTIMPORTANCE},
    {"likertbackground1bar", QFLAG_LIKERTBACKGROUND1BAR},
    {"likertbackground2bar", QFLAG_LIKERTBACKGROUND2BAR},
    {"likertbackgroundnone", QFLAG_LIKERTBACKGROUNDNONE},
    {"likertincludena", QFLAG_LIKERTINCLUDENA},
    {"immediatefeedback", QFLAG_IMMEDIATEFEEDBACK},
    {"mcdroplistbox", QFLAG_DROPLISTBOX},
    {"likertcustom", QFLAG_LIKERTCUSTOM},
    {"likerthidechoicetxt", QFLAG_LIKERTHIDECHOICETEXT},
    {"fbforchoice", QFLAG_FEEDBACKFORCHOICE},
    {"multiline", QFLAG_MULTILINE},
    {"casesensitive", QFLAG_CASESENSITIVE},
    {"anyanswer", QFLAG_ANYANSWER},
    {"likertinterest", QFLAG_LIKERTINTEREST},
    {"likertlikeability", QFLAG_LIKERTLIKEABILITY},
    {"likertrelevance", QFLAG_LIKERTRELEVANCE},
    {"likertsatisfaction", QFLAG_LIKERTSATISFACTION},
    {"likertquality", QFLAG_LIKERTQUALITY},
    {"likertnumeric", QFLAG_LIKERTNUMERIC},
    {"transparentarea", QFLAG_TRANSPARENTAREA},
};

// The names of one feedback setting: the correct side answers to `correct`
// or `correctToo` (when given), the incorrect side to `incorrect`.
struct FeedbackNames {
  const char* correct;
  // May be null when the correct side has only one name, as for "actionitem"; FeedbackSide tests
  // it before comparing.
  const char* correctToo;
  const char* incorrect;
};

// The side an attribute or element names (true: correct), or none.
template <class Node>
std::optional<bool> FeedbackSide(const Node* node, const FeedbackNames& names) {
  if (XmlNameIs(node, names.correct) || (names.correctToo && XmlNameIs(node, names.correctToo))) return true;
  if (XmlNameIs(node, names.incorrect)) return false;
  return std::nullopt;
}

}  // namespace

// The generator is built on the first call, not at program start, so the clock is read only then.
// Later calls go on with the same sequence.
Random15& QuestionRandom() {
  static Random15 random(GetClock().TickCount());
  return random;
}

// MakeQuestion passes only the title, so a loaded question starts as QTYPE_TRUEFALSE and keeps
// that type unless its data names another.
CObjQuestion::CObjQuestion(CTitleData* title, CBaseObject* parent, const WString& name, int32_t type)
    : CGroupObject(title, parent, TAG_OQST, name), m_nQuestionType(type) {}

CObjQuestion::~CObjQuestion() { DeleteDropZones(); }

// The zones are owned by this list, so clearing it frees them. A choice's m_pDroppedZone is a
// plain pointer into the list and is not changed here, so it must not be followed afterwards.
void CObjQuestion::DeleteDropZones() { m_dropZones.clear(); }

CQuestionDropZone* CObjQuestion::GetDropZone(uint32_t index) const {
  return index < m_dropZones.size() ? m_dropZones[index].get() : nullptr;
}

WString CObjQuestion::GetAnswer() const { return m_pAnswerVar ? m_pAnswerVar->m_strValue : WString(); }

void CObjQuestion::SetAnswer(const WString& answer) {
  if (m_pAnswerVar) m_pAnswerVar->SetValue(answer);
}

void CObjQuestion::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CGroupObject::ReadXml(title, element);
  // Without a title the question counts as version 12, so the adjustments for older titles are
  // left out. ReadBinary and ResolveReferences do the same.
  const int32_t version = title ? title->m_nVersion : 12;

  // Attributes come before child elements because ApplyChoiceRules tests the question type and the
  // "allowmultiple" bit while the children are being read.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "questiontype")) {
      const WString text = XmlGetText(a);
      // "invalid" is in the table too, so it is accepted as type 0; a name outside the table ends
      // the reading with an exception.
      auto it = std::find_if(std::begin(kQuestionTypeNames), std::end(kQuestionTypeNames),
                             [&](const char16_t* name) { return text == name; });
      if (it == std::end(kQuestionTypeNames)) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"questiontype");
      m_nQuestionType = int32_t(it - std::begin(kQuestionTypeNames));
    } else if (XmlNameIs(a, "idtext")) {
      m_nTextId = XmlGetInt(a);
    } else if (XmlNameIs(a, "idimage")) {
      m_nImageId = XmlGetInt(a);
    } else if (XmlNameIs(a, "idvar")) {
      // The variable is looked up at once, while object ids wait for ResolveReferences. The
      // title's variables therefore have to be present before its questions are read.
      m_pAnswerVar = FindVariableOrNone(title, XmlGetInt(a));
    } else if (XmlNameIs(a, "identry")) {
      // The condition tests whether a side was named, not which one: for "idfeedbackincorrect" the
      // optional holds false, yet the branch is entered and *side picks the incorrect action.
      m_nEntryId = XmlGetInt(a);
    } else if (auto side = FeedbackSide(a, {"idfeedback", "idfeedbackcorrect", "idfeedbackincorrect"})) {
      // Sets the action but not the feedback method. In XML the method comes from the
      // feedbackmethod elements or from a choice through TakeChoiceFeedback, whereas ReadBinary
      // sets both together.
      FeedbackOn(*side).MakeCustomMessage(XmlGetInt(a));
    } else if (XmlNameIs(a, "iddroplistbox")) {
      m_nDropListId = XmlGetInt(a);
    } else if (auto side = FeedbackSide(a, {"textblockid", "textblockidcorrect", "textblockidincorrect"})) {
      FeedbackOn(*side).MakeChangeContents(XmlGetInt(a));
    } else if (XmlNameIs(a, "idVarAttempts")) {
      m_pAttemptsVar = FindVariableOrNone(title, XmlGetInt(a));
    } else if (XmlNameIs(a, "randomize")) {
      m_bRandomize = XmlGetBool(a) ? 1 : 0;
    } else if (XmlNameIs(a, "showoutline")) {
      m_bShowOutline = XmlGetBool(a) ? 1 : 0;
    } else if (XmlNameIs(a, "snaptocenter")) {
      m_bSnapToCenter = XmlGetBool(a) ? 1 : 0;
    } else if (XmlNameIs(a, "likertableIds")) {
      const WString text = XmlGetText(a);
      int pos = 0;
      // Setting pos to -1 ends the loop after the last item. For "12,,7" the items are "12", an
      // empty one that is skipped, and "7"; a trailing comma gives one more empty item, skipped as
      // well.
      while (pos >= 0 && pos <= text.GetLength()) {
        const int comma = text.Find(u',', pos);
        const WString item = comma < 0 ? text.Mid(pos) : text.Mid(pos, comma - pos);
        if (!item.IsEmpty()) m_likertIds.push_back(uint32_t(ParseInt32(item)));
        pos = comma < 0 ? -1 : comma + 1;
      }
    } else {
      for (const FlagAttribute& f : kFlagAttributes) {
        if (XmlNameIs(a, f.name)) {
          // A false value leaves the bit as it is instead of clearing it, so it cannot undo a bit
          // set through another name in the table.
          if (XmlGetBool(a)) m_nQuestionFlags |= f.flag;
          break;
        }
      }
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "maxlength")) {
      m_nMaxLength = XmlGetInt(c);
    } else if (XmlNameIs(c, "objchoice")) {
      auto choice = std::make_unique<CQuestionChoice>();
      choice->ReadXml(title, this, c);
      // Has to run before the move on the next line, which leaves `choice` empty. It may copy the
      // choice's feedback action into the question.
      ApplyChoiceRules(title, choice.get());
      m_choices.push_back(std::move(choice));
    } else if (XmlNameIs(c, "objmatchingpair")) {
      // Matching pairs do not go through ApplyChoiceRules, so no question flags are taken from
      // them here.
      auto choice = std::make_unique<CQuestionChoice>();
      choice->ReadMatchingPairXml(title, c);
      m_choices.push_back(std::move(choice));
    } else if (auto side = FeedbackSide(c, {"feedbacktext", "feedbackcorrect", "feedbackincorrect"})) {
      FeedbackOn(*side).MakeStandardMessage(XmlGetText(c));
    } else if (XmlNameIs(c, "answer")) {
      m_answers.push_back(XmlGetText(c));
    } else if (XmlNameIs(c, "questionweight")) {
      m_nWeight = XmlGetInt(c);
    } else if (auto side = FeedbackSide(c, {"textblockmsg", "textblockmsgcorrect", "textblockmsgincorrect"})) {
      // Writes only the text of the action. Its kind and target can come from the "textblockid"
      // attributes, which have been read by now.
      FeedbackOn(*side).m_strTargetString = XmlGetText(c);
    } else if (auto side = FeedbackSide(c, {"actionitem", nullptr, "actionitemincorrect"})) {
      ReadActionItemXml(FeedbackOn(*side), title, c);
    } else if (XmlNameIs(c, "feedbackmethodcorrect") || XmlNameIs(c, "feedbackmethodincorrect")) {
      // The reference selects the side once, so both branches below write to the same member.
      int32_t& method = XmlNameIs(c, "feedbackmethodcorrect") ? m_nCorrectFeedbackMethod : m_nIncorrectFeedbackMethod;
      // Any number other than 0 is stored as FEEDBACKMETHOD_ACTION. A 0 stores "none" for this
      // side but leaves QFLAG_FEEDBACK alone, since the other side may need it.
      if (XmlGetInt(c) != 0) {
        m_nQuestionFlags |= QFLAG_FEEDBACK;
        method = FEEDBACKMETHOD_ACTION;
      } else {
        method = FEEDBACKMETHOD_NONE;
      }
    } else if (XmlNameIs(c, "maxallowedattempts")) {
      // Each of the three attempt elements raises this bit, so they may come in any order. If the
      // limit itself is missing, m_nMaxAttempts keeps its initial value of 1.
      m_nQuestionFlags |= QFLAG_MAXATTEMPTS;
      m_nMaxAttempts = XmlGetInt(c);
    } else if (XmlNameIs(c, "actitemfbformaxattempts")) {
      m_nQuestionFlags |= QFLAG_MAXATTEMPTS;
      ReadActionItemXml(m_attemptsAction, title, c);
    } else if (XmlNameIs(c, "methodfbformaxattempts")) {
      m_nQuestionFlags |= QFLAG_MAXATTEMPTS;
      m_nAttemptsFeedbackMethod = XmlGetInt(c);
    } else if (XmlNameIs(c, "linecolor")) {
      m_crLine = XmlGetColor(c);
    } else if (XmlNameIs(c, "linecolorwidth")) {
      m_nLineWidth = XmlGetInt(c);
    } else if (XmlNameIs(c, "dropzones")) {
      for (const TiXmlElement* z = c->FirstChildElement(); z; z = z->NextSiblingElement()) {
        if (!XmlNameIs(z, "dropzone")) continue;
        auto zone = std::make_unique<CQuestionDropZone>();
        for (const TiXmlElement* f = z->FirstChildElement(); f; f = f->NextSiblingElement()) {
          if (XmlNameIs(f, "rect")) XmlGetRect(f, &zone->m_rect);
          else if (XmlNameIs(f, "name")) zone->m_strName = XmlGetText(f);
        }
        // The position in this list is the zone's index, which choices refer to in
        // m_possibleZones. Reordering the zones would change which ones a choice accepts.
        m_dropZones.push_back(std::move(zone));
      }
    }
  }

  // Before version 12 one matching answer is enough for a fill-in-the-blank question. Raising the
  // bit makes IsAnswerCorrect grade it that way; from version 12 on the "anyanswer" attribute
  // decides.
  if (m_nQuestionType == QTYPE_FILLBLANK && !HasFlag(QFLAG_ANYANSWER) && version < 12)
    m_nQuestionFlags |= QFLAG_ANYANSWER;
  // Done after the children are read, because ApplyChoiceRules still looks for QTYPE_MULTCHOICE
  // together with QFLAG_ALLOWMULTIPLE. Changing the type earlier would make it skip these choices.
  if (m_nQuestionType == QTYPE_MULTCHOICE && HasFlag(QFLAG_ALLOWMULTIPLE)) m_nQuestionType = QTYPE_MULTRESPONSE;
  // Comes last because it depends on the attempts bit, the limit and any variable named by
  // "idVarAttempts".
  CreateAttemptsVariable(title);
}

// Carries settings of one choice over to the question. For true/false, and for multiple choice
// with several answers, a choice that uses the action method hands its action to the question. For
// single-answer multiple choice and hot spots in titles before version 12, feedback per choice is
// turned on instead.
void CObjQuestion::ApplyChoiceRules(CTitleData* title, CQuestionChoice* choice) {
  const int32_t version = title ? title->m_nVersion : 12;
  const int32_t type = m_nQuestionType;
  if ((type == QTYPE_TRUEFALSE || type == QTYPE_MULTCHOICE || type == QTYPE_HOTSPOT) &&
      choice->HasFlag(CHOICEFLAG_ITEM)) {
    m_nQuestionFlags |= QFLAG_FEEDBACK;
    if (type == QTYPE_TRUEFALSE || (type == QTYPE_MULTCHOICE && HasFlag(QFLAG_ALLOWMULTIPLE))) {
      if (choice->m_nFeedbackMethod == FEEDBACKMETHOD_ACTION) TakeChoiceFeedback(*choice);
    } else if (version < 12) {
      m_nQuestionFlags |= QFLAG_FEEDBACKFORCHOICE;
    }
  }
  if (choice->HasFlag(CHOICEFLAG_IMMEDIATE)) m_nQuestionFlags |= QFLAG_IMMEDIATEFEEDBACK;
}

// Asking for the reference already raises QFLAG_FEEDBACK, so call this only to store feedback, not
// to look at it.
CActionItem& CObjQuestion::FeedbackOn(bool correct) {
  m_nQuestionFlags |= QFLAG_FEEDBACK;
  return correct ? m_correctAction : m_incorrectAction;
}

int32_t& CObjQuestion::FeedbackMethod(bool correct) {
  return correct ? m_nCorrectFeedbackMethod : m_nIncorrectFeedbackMethod;
}

// The action is copied, so the choice keeps its own. When several choices of the same side are
// taken, the last one wins. QFLAG_FEEDBACK is not raised here; ApplyChoiceRules does that before
// calling.
void CObjQuestion::TakeChoiceFeedback(const CQuestionChoice& choice) {
  const bool correct = choice.IsCorrect();
  (correct ? m_correctAction : m_incorrectAction) = choice.m_choiceItem;
  FeedbackMethod(correct) = FEEDBACKMETHOD_ACTION;
}

void CObjQuestion::CreateAttemptsVariable(CTitleData* title) {
  // A variable named in the XML takes precedence over a generated one, and a limit of 0 or less
  // gets no variable.
  if (m_pAttemptsVar || !HasFlag(QFLAG_MAXATTEMPTS) || m_nMaxAttempts <= 0 || !title) return;
  // The question's id is formatted into the name to keep the variables of different questions
  // apart.
  const WString name = WString::Format(LoadResString(IDS_QUESTION_ATTEMPTS_VARIABLE).view(), m_nId);
  // A user variable of that name already exists: the question counts no
  // attempts in a variable.
  CVariable* v = title->AddVariable(name, WString(u"0"), VARF_RESERVED, 0, 0);
  if (!v) return;
  v->m_dwFlags |= VARF_PERSIST;
  v->m_dwState |= VARSTATE_HIDDEN;
  v->m_nReferenceId = m_nId;
  m_pAttemptsVar = v;
}

// Returns the number of bytes used. The reads follow the layout of the record, so their order is
// fixed and a new field can only go where the format has it.
uint32_t CObjQuestion::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  // Choices and answers are appended below, so an earlier reading must be emptied first or its
  // entries would stay in front of the new ones.
  m_choices.clear();
  m_answers.clear();
  const int32_t version = title ? title->m_nVersion : 12;

  CRecordReader r(file, length);
  const bool read = r.Part([&](uint32_t part) {
    // Records before version 8 hold no children: they read as a plain object.
    return version > 7 ? CGroupObject::ReadBinary(title, file, part)
                       : CBaseObject::ReadBinary(title, file, part);  // NOLINT(bugprone-parent-virtual-call)
  });
  // A record that ends after the base part is accepted, and the question's own fields keep the
  // values they had.
  if (!read || !r.HasMore()) return r.Consumed();

  r.I32(m_nQuestionType);
  // The type has been read just before, since both adjustments test it. They are limited to titles
  // before version 12, while ReadXml turns multiple choice into multiple response for every
  // version.
  if (r.U32(m_nQuestionFlags) && version < 12) {
    if (m_nQuestionType == QTYPE_FILLBLANK) m_nQuestionFlags |= QFLAG_ANYANSWER;
    if (m_nQuestionType == QTYPE_MULTCHOICE && HasFlag(QFLAG_ALLOWMULTIPLE)) m_nQuestionType = QTYPE_MULTRESPONSE;
  }
  r.I32(m_nTextId);
  r.I32(m_nImageId);
  r.I32(m_nMaxLength);
  int32_t variableId = 0;
  if (r.I32(variableId)) m_pAnswerVar = FindVariableOrNone(title, variableId);
  for (const bool correct : {true, false}) {
    WString feedback;
    // An empty text means no feedback for this side: neither the method nor QFLAG_FEEDBACK is
    // changed.
    if (r.String(feedback) && !feedback.IsEmpty()) {
      FeedbackMethod(correct) = FEEDBACKMETHOD_ACTION;
      FeedbackOn(correct).MakeStandardMessage(feedback);
    }
  }
  uint32_t count = 0;
  r.U32(count);
  // The loop also stops when the record runs out, so a count larger than the data does not add
  // choices without end.
  for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
    auto choice = std::make_unique<CQuestionChoice>();
    // The choice reads from the file itself, so the bytes it used must be added to the reader;
    // otherwise HasMore and the returned total would be too small.
    r.Add(choice->ReadBinary(title, this, file));
    m_choices.push_back(std::move(choice));
  }
  // Set back to 0 so that a failed read gives no answers instead of using the choice count again.
  count = 0;
  r.U32(count);
  for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
    WString answer;
    r.String(answer);
    m_answers.push_back(answer);
  }
  r.I32(m_nEntryId);
  r.I32(m_nWeight);
  for (const bool correct : {true, false}) {
    int32_t feedbackObject = 0;
    // Both 0 and -1 mean that no object is named. An object given here is set on the same action
    // as the text feedback read earlier.
    if (r.I32(feedbackObject) && feedbackObject != 0 && feedbackObject != -1) {
      FeedbackMethod(correct) = FEEDBACKMETHOD_ACTION;
      FeedbackOn(correct).MakeCustomMessage(feedbackObject);
    }
  }
  r.I32(m_nDropListId);
  return r.Consumed();
}

void CObjQuestion::ResolveReferences(CTitleData* title) {
  const int32_t version = title ? title->m_nVersion : 12;
  const int32_t type = m_nQuestionType;

  m_pText = FindObjectOrNone(title, m_nTextId);
  m_pImage = FindObjectOrNone(title, m_nImageId);
  m_pEntry = FindObjectOrNone(title, m_nEntryId);
  // In titles of versions 1 to 8 the link from the question text to its entry field is made here,
  // for the three types with typed answers.
  if (version >= 1 && version <= 8 && m_pText &&
      (type == QTYPE_SHORTANSWER || type == QTYPE_FILLBLANK || type == QTYPE_ESSAY)) {
    if (auto* text = m_pText->GetType() == TAG_CWOB ? dynamic_cast<CObjText*>(m_pText) : nullptr) {
      text->m_pLabelObject = m_pEntry;
      text->m_nLabelObjectId = m_nEntryId;
    }
  }

  if (m_correctAction.m_nKind != ACTION_NONE)
    m_correctAction.m_pTargetObject = FindObjectOrNone(title, m_correctAction.m_nTargetObjectId);
  if (m_incorrectAction.m_nKind != ACTION_NONE)
    m_incorrectAction.m_pTargetObject = FindObjectOrNone(title, m_incorrectAction.m_nTargetObjectId);
  m_pDropList = FindObjectOrNone(title, m_nDropListId);
  // The attempts action may have no target object: id 0 is not looked up, while the two feedback
  // actions are looked up whatever their id.
  if (m_attemptsAction.m_nKind != ACTION_NONE && m_attemptsAction.m_nTargetObjectId != 0)
    m_attemptsAction.m_pTargetObject = FindObjectOrNone(title, m_attemptsAction.m_nTargetObjectId);

  m_nDistractorCount = 0;
  int32_t n = 1;
  // The index is advanced at the end of the body, not in the loop header, because erasing a choice
  // moves the next one into the same slot.
  for (size_t i = 0; i < m_choices.size();) {
    CQuestionChoice* choice = m_choices[i].get();
    // Runs first because the code below uses the choice's type and action after it has been
    // resolved.
    choice->ResolveReferences(title, this, type);
    const int32_t kind = choice->m_nChoiceType;
    if (kind == CHOICE_LEFTDISTRACTOR || kind == CHOICE_RIGHTDISTRACTOR) ++m_nDistractorCount;

    if (version < 12) {
      const WString number = WString::Format(u"%d", n);
      if (type == QTYPE_TRUEFALSE) {
        // Only a choice that has feedback of its own replaces the question's.
        if (choice->HasFlag(CHOICEFLAG_ITEM)) TakeChoiceFeedback(*choice);
      } else if (type == QTYPE_MULTCHOICE || (type == QTYPE_HOTSPOT && !HasFlag(QFLAG_ALLOWMULTIPLE))) {
        if (choice->m_choiceItem.m_nKind != ACTION_NONE) m_nQuestionFlags |= QFLAG_FEEDBACKFORCHOICE | QFLAG_FEEDBACK;
      } else if (type == QTYPE_MATCHING) {
        // The side a distractor lacks gets "0", which names no pair.
        if (kind == CHOICE_PAIR) {
          // A pair with either side empty gets the same number on both. With all texts empty, a
          // pair, a left distractor and a right distractor become "1"/"1", "2"/"0" and "0"/"3".
          if (choice->m_strChoiceText.IsEmpty() || choice->m_strChoiceTextRight.IsEmpty()) {
            choice->m_strChoiceText = number;
            choice->m_strChoiceTextRight = number;
          }
        } else if (kind == CHOICE_LEFTDISTRACTOR) {
          if (choice->m_strChoiceText.IsEmpty()) choice->m_strChoiceText = number;
          if (choice->m_strChoiceTextRight.IsEmpty()) choice->m_strChoiceTextRight = u"0";
        } else if (kind == CHOICE_RIGHTDISTRACTOR) {
          if (choice->m_strChoiceTextRight.IsEmpty()) choice->m_strChoiceTextRight = number;
          if (choice->m_strChoiceText.IsEmpty()) choice->m_strChoiceText = u"0";
        }
      }
      if (type == QTYPE_DRAGDROP) {
        m_nDistractorCount = 0;
        if (kind == CHOICE_LEFTDISTRACTOR) {
          choice->m_nChoiceType = CHOICE_PAIR;
        } else if (kind == CHOICE_RIGHTDISTRACTOR) {
          // Neither i nor n moves on: the choice after the erased one now stands at index i and is
          // handled next.
          m_choices.erase(m_choices.begin() + ptrdiff_t(i));
          continue;
        }
      }
    }
    ++n;
    ++i;
  }

  if (type == QTYPE_DRAGDROP) NormalizeDragDropChoices();
  if (type == QTYPE_HOTSPOT) NumberHotSpotChoices();
  // Has to follow the lookups above, as it takes the question text from m_pText, and the clean-up
  // of the choices, so that only those that remain are reset.
  ResetAnswer();
}

void CObjQuestion::NormalizeDragDropChoices() {
  int32_t largest = 0;
  // Goes from back to front so that an erase shifts only choices already visited. The largest
  // number is complete once this pass ends, which is why naming needs a second pass.
  for (size_t i = m_choices.size(); i-- > 0;) {
    CQuestionChoice* choice = m_choices[i].get();
    if (choice->m_nChoiceType == CHOICE_RIGHTDISTRACTOR) {
      m_choices.erase(m_choices.begin() + ptrdiff_t(i));
      continue;
    }
    if (choice->m_nChoiceType == CHOICE_LEFTDISTRACTOR) {
      choice->m_nChoiceType = CHOICE_PAIR;
      // With no accepting zone, IsChoiceInDropZone counts the item as right only while it has not
      // been dropped.
      choice->m_possibleZones.clear();
    }
    largest = std::max(largest, ParseInt32(choice->m_strChoiceText));
  }
  // No distractors are left to count.
  m_nDistractorCount = 0;
  // Numbers are given from front to back: the names "3", "", "7", "" become "3", "8", "7", "9".
  for (auto& choice : m_choices)
    if (choice->m_strChoiceText.IsEmpty()) {
      // Numbers go on from the largest, without passing the 32-bit limit.
      if (largest < INT32_MAX) ++largest;
      choice->m_strChoiceText = WString::Format(u"%d", largest);
    }
}

void CObjQuestion::NumberHotSpotChoices() {
  // Positions count from 0 here, so an unnamed first choice becomes "0", unlike the numbering from
  // 1 in ResolveReferences.
  for (size_t i = m_choices.size(); i-- > 0;)
    if (m_choices[i]->m_strChoiceText.IsEmpty()) m_choices[i]->m_strChoiceText = WString::Format(u"%d", int(i));
}

void CObjQuestion::DropReferences(const RemovedObjectSet& removed) {
  m_correctAction.DropReferences(removed);
  m_incorrectAction.DropReferences(removed);
  m_attemptsAction.DropReferences(removed);
  // Variables removed after loading and objects removed from the tree are
  // forgotten too, so that nothing here points at freed memory.
  DropIfRemoved(m_pAnswerVar, removed);
  DropIfRemoved(m_pAttemptsVar, removed);
  DropIfRemoved(m_pText, removed);
  DropIfRemoved(m_pImage, removed);
  DropIfRemoved(m_pEntry, removed);
  DropIfRemoved(m_pDropList, removed);
  // The choices' pointers are cleared from here, so a new pointer in CQuestionChoice to something
  // removable needs its own line in this loop.
  for (auto& choice : m_choices) {
    choice->m_choiceItem.DropReferences(removed);
    DropIfRemoved(choice->m_pTextObject, removed);
    DropIfRemoved(choice->m_pImageObject, removed);
    DropIfRemoved(choice->m_pButtonObject, removed);
    DropIfRemoved(choice->m_pRightTextObject, removed);
    DropIfRemoved(choice->m_pRightImageObject, removed);
    DropIfRemoved(choice->m_pValueVar, removed);
    DropIfRemoved(choice->m_pValue2Var, removed);
  }
  CGroupObject::DropReferences(removed);
}

namespace {

// Returns a plain new object without a parent; the caller has to take ownership of it.
CBaseObject* MakeQuestion(CTitleData* title) { return new CObjQuestion(title); }

void ReadQuestion(CBaseObject* object, CTitleData* title, const TiXmlElement* element) {
  object->ReadXml(title, element);
}

}  // namespace

void RegisterQuestionObjectMakers() {
  // Both element names use the same two functions, so a survey question is built and read exactly
  // like an ordinary one.
  RegisterXmlObjectMaker("objquestion", {MakeQuestion, ReadQuestion});
  RegisterXmlObjectMaker("surveyobjquestion", {MakeQuestion, ReadQuestion});
  RegisterLegacyTagMaker(TAG_OQST, MakeQuestion);
}
