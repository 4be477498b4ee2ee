// The disconnected learning-management mode: the information file that the
// server leaves beside the title presets the unit variables, and at close
// the run's unit results go into an enciphered results file that the sender
// posts.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "actions/ResultSenderShortcut.h"
#include "actions/ResultsFormFields.h"
#include "actions/RunState.h"
#include "actions/SubmitFile.h"
#include "common/Crypto.h"
#include "common/Escaping.h"
#include "common/FileRoutines.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "model/Plate.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "objects/ObjText.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionObject.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"
#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Host.h"
#include "shell/App.h"
#include "shell/DisconnectedInfo.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"
#include "shell/ResultSenderLaunch.h"
#include "shell/TitleWalk.h"

namespace {

// Moves a title's data in and out of the program as tagged text, with one element to a line.
// ReadDisconnectedInfo needs the title loaded: it passes the file's text through
// ParseDisconnectedInfo, then copies the result into variables, the units' submit targets and the
// application's mode flags. WriteResultsFile later reads those same targets and flags, builds its
// text in memory with ResultsText, and asks ValuesOf for the answers when interactions are wanted.
// The path it hands out is what SendResultsFile passes to the sender.
constexpr char kInfoFile[] = "ims_disconn.xml";
// A larger information file is not one the server wrote.
constexpr uint64_t kMaxInfoBytes = 64ull << 20;

// Whether the line holds "<tag>" (or "</tag>" when `closing`), found
// without building the tag's text.
size_t FindTag(std::u16string_view line, std::u16string_view tag, bool closing) {
  // Tries each '<' of the line in turn, so a tag may stand anywhere in it. The result is the
  // position of that '<', also for a closing tag.
  for (size_t at = line.find(u'<'); at != std::u16string_view::npos; at = line.find(u'<', at + 1)) {
    std::u16string_view rest = line.substr(at + 1);
    if (closing) {
      if (rest.empty() || rest[0] != u'/') continue;
      rest.remove_prefix(1);
    }
    // The '>' must follow the name directly: "<core>" matches "core", while "<core_x>" and "<core
    // a=1>" do not. The size test comes first because it makes the index behind the name valid.
    if (rest.size() > tag.size() && rest.substr(0, tag.size()) == tag && rest[tag.size()] == u'>') return at;
  }
  return std::u16string_view::npos;
}
bool Opens(std::u16string_view line, std::u16string_view tag) {
  return FindTag(line, tag, false) != std::u16string_view::npos;
}
bool Closes(std::u16string_view line, std::u16string_view tag) {
  return FindTag(line, tag, true) != std::u16string_view::npos;
}

// The text between the end of `<tag>` on the line and the next "</"; false,
// taking nothing, when the line has no such opening tag or no "</" after it.
bool TakeValue(std::u16string_view line, std::u16string_view tag, WString* value) {
  const size_t at = FindTag(line, tag, false);
  if (at == std::u16string_view::npos) return false;
  // The 2 stands for '<' and '>'. In "<raw>85</raw>" the tag is at 0, so start is 0 + 3 + 2 = 5,
  // the next "</" is at 7, and the value is "85".
  const size_t start = at + tag.size() + 2;
  const size_t end = line.find(u"</", start);
  if (end == std::u16string_view::npos) return false;
  *value = WString(line.substr(start, end - start));
  return true;
}

WString Join(const WStringArray& items, std::u16string_view separator) {
  WString out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? WString(separator) : WString()) + items[i];
  return out;
}

// Choice 0 gives A and choice 25 gives Z; later choices all give Z, so the result stays a capital
// letter.
WString Letter(size_t index) { return WString(std::u16string(1, char16_t(u'A' + std::min<size_t>(index, 25)))); }

// The interaction values of one question (or one choice of it).
struct InteractionValues {
  WString type, correct, student;
};

// `choice` is -1 for the whole question, or an index into m_choices for a single pair; only the
// matching and drag-and-drop case looks at it. What a case doesn't set stays empty, and an
// unlisted question type leaves all three values empty.
InteractionValues ValuesOf(CObjQuestion* q, int choice) {
  InteractionValues v;
  const bool hasAnswer = q->m_pAnswerVar != nullptr;
  const WString answer = hasAnswer ? q->GetAnswer() : WString();
  switch (q->m_nQuestionType) {
    case QTYPE_TRUEFALSE: {
      v.type = u"true-false";
      // The first choice stands for "true": the correct value is 1 when that choice is the correct
      // one, else 0. The student's value follows the same order, and stays empty when the answer
      // is the text of neither choice.
      v.correct = !q->m_choices.empty() && q->m_choices[0]->IsCorrect() ? u"1" : u"0";
      if (hasAnswer && q->m_choices.size() >= 2) {
        if (answer.EqualsNoCase(CObjQuestion::GetChoiceText(q->m_choices[0].get()))) v.student = u"1";
        else if (answer.EqualsNoCase(CObjQuestion::GetChoiceText(q->m_choices[1].get()))) v.student = u"0";
      }
      break;
    }
    // A multiple-choice question that allows several answers is loaded as
    // a multiple-response one.
    case QTYPE_MULTCHOICE:
    case QTYPE_MULTRESPONSE:
    case QTYPE_HOTSPOT: {
      v.type = u"choice";
      if (!hasAnswer) break;
      WStringArray correct, chosen;
      // Commas around both the answer and the choice text make the search match whole entries:
      // "Red" is not found in "Dark Red". With choices Red, Green, Blue and the answer "Red,Blue",
      // the student's letters become "A,C".
      const WString wrapped = u"," + answer + u",";
      for (size_t i = 0; i < q->m_choices.size(); ++i) {
        const CQuestionChoice* c = q->m_choices[i].get();
        if (c->IsCorrect()) correct.push_back(Letter(i));
        if (wrapped.Find((u"," + CObjQuestion::GetChoiceText(c) + u",").view()) >= 0) chosen.push_back(Letter(i));
      }
      v.correct = Join(correct, u",");
      v.student = Join(chosen, u",");
      // Braces mark a set of answers. An unanswered question keeps an empty student value instead
      // of "{}", while the correct value gets its braces either way.
      if (q->HasFlag(QFLAG_ALLOWMULTIPLE)) {
        v.correct = u"{" + v.correct + u"}";
        if (!answer.IsEmpty()) v.student = u"{" + v.student + u"}";
      }
      break;
    }
    case QTYPE_SHORTANSWER:
    case QTYPE_ESSAY:
      v.type = u"fill-in";
      v.correct = u"n/a";
      v.student = answer;
      break;
    case QTYPE_FILLBLANK:
      v.type = u"fill-in";
      v.correct = q->m_answers.empty() ? WString() : q->m_answers[0];
      v.student = answer;
      break;
    case QTYPE_MATCHING:
    case QTYPE_DRAGDROP: {
      v.type = u"matching";
      // The answer's pairs "left-right" of choice numbers from 1.
      std::vector<int> pairedWith(q->m_choices.size(), 0);
      WStringArray pairs;
      SplitString(answer.view(), pairs, u',');
      for (const WString& pair : pairs) {
        const int dash = pair.Find(u'-');
        // Skips a pair that has no dash or nothing in front of it.
        if (dash <= 0) continue;
        const int left = ParseInt32(pair.Left(dash).view()), right = ParseInt32(pair.Mid(dash + 1).view());
        // The left number is checked against the choices because it becomes an index. The right
        // one needs only to be 1 or more, since 0 means "not paired" here and item() limits the
        // letter. When a left number occurs twice, the later pair counts.
        if (left >= 1 && size_t(left) <= pairedWith.size() && right >= 1) pairedWith[size_t(left - 1)] = right;
      }
      auto item = [](size_t number, int letter) {
        return WString::Format(u"%d.%c", int(number), char16_t(u'A' + std::clamp(letter, 0, 25)));
      };
      // Turns the stored number from 1 into a letter index from 0: the answer "1-2,2-1" gives
      // "1.B" and "2.A". A choice without a partner gives empty text, which keeps its place
      // between the commas of the joined list.
      auto studentItem = [&](size_t i) { return pairedWith[i] ? item(i + 1, pairedWith[i] - 1) : WString(); };
      if (!hasAnswer) break;
      if (choice >= 0) {
        // The correct partner of a choice is the one with its own index, so the third choice gives
        // "3.C". `choice` must be below the number of choices, as it also indexes pairedWith
        // without a check.
        v.correct = item(size_t(choice) + 1, choice);
        v.student = studentItem(size_t(choice));
        break;
      }
      WStringArray correct, student;
      for (size_t i = 0; i < q->m_choices.size(); ++i) {
        correct.push_back(item(i + 1, int(i)));
        student.push_back(studentItem(i));
      }
      v.correct = u"{" + Join(correct, u",") + u"}";
      v.student = u"{" + Join(student, u",") + u"}";
      break;
    }
    default:
      break;
  }
  // Stands after the switch so that it replaces whatever correct value the question type produced.
  if (q->IsSurveyQuestion()) v.correct = u"n/a";
  return v;
}

// Joins name and object id, plus the choice number from 1 when there is one: the name "My Quiz",
// id 12 and choice index 2 give "My_Quiz_12-3". Blanks and both kinds of quotes become
// underscores.
WString InteractionId(const CObjQuestion* q, int choice) {
  WString id = choice < 0 ? WString::Format(u"%s_%ld", q->m_strName, long(q->m_nId))
                          : WString::Format(u"%s_%ld-%d", q->m_strName, long(q->m_nId), choice + 1);
  for (char16_t c : {u' ', u'\'', u'"'}) id.Replace(c, u'_');
  return id;
}

WString DateText(const LocalTime& t) { return WString::Format(u"%04d/%02d/%02d", t.year, t.month, t.day); }
WString TimeText(const LocalTime& t) { return WString::Format(u"%02d:%02d:%02d", t.hour, t.minute, t.second); }

// Collects the whole results text as UTF-16 with CR LF line ends; WriteResultsFile converts it to
// UTF-8 once, just before encrypting.
class ResultsText {
 public:
  void Line(std::u16string_view text) {
    text_ += text;
    text_ += u"\r\n";
  }
  // "  <tag>value</tag>" with the value escaped and cut to `maximum`
  // characters when that is above 0.
  void Element(std::u16string_view tag, const WString& value, int maximum = -1) {
    WString escaped = XmlEscape(value.view());
    if (maximum > 0 && escaped.GetLength() > maximum) escaped = escaped.Left(maximum);
    Line(WString::Format(u"  <%s>%s</%s>", WString(tag), escaped, WString(tag)).view());
  }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace

// A small state machine over the lines, where each state is the element the reading is in. A line
// moves it by one level at most, so "<cmi><core>" on one line enters only cmi. Reaching the end
// inside an open element is no error: the values taken so far are returned.
DisconnectedInfo ParseDisconnectedInfo(std::u16string_view text) {
  DisconnectedInfo info;
  enum class State { Outside, Info, Metadata, Cmi, Core, Score, Evaluation } state = State::Outside;
  struct Field {
    const char16_t* tag;
    int32_t id;
  };
  static constexpr Field kCoreFields[] = {
      {u"student_id", RVID_AICC_STUDENT_ID},           {u"student_name", RVID_AICC_STUDENT_NAME},
      {u"lesson_location", RVID_AICC_LESSON_LOCATION}, {u"credit", RVID_AICC_CREDIT},
      {u"lesson_status", RVID_AICC_LESSON_STATUS},     {u"entry", RVID_CMI_CORE_ENTRY}};
  // The interactions flag is compared with this resource text, the prompt_restore and debug flags
  // with the literal "true".
  const WString trueText = LoadResString(IDS_TRUE_VALUE);
  WString value;
  // An element's value when the line holds it whole; a flag element without
  // one reads as empty.
  // One value per variable, the last one given: a file that repeats an
  // element keeps no more than one that does not.
  auto set = [&](int32_t id, const WString& v) {
    for (auto& [known, kept] : info.values)
      if (known == id) {
        kept = v;
        return;
      }
    info.values.emplace_back(id, v);
  };
  // An element that isn't whole on its line leaves an earlier value standing, whereas a whole but
  // empty one stores an empty value.
  auto take = [&](std::u16string_view line, std::u16string_view tag, int32_t id) {
    if (TakeValue(line, tag, &value)) set(id, value);
  };
  auto flag = [&](std::u16string_view line, std::u16string_view tag) {
    // `value` is shared by these lambdas and TakeValue leaves it alone on failure, so without
    // emptying it the flag would read the text of an earlier element.
    if (!TakeValue(line, tag, &value)) value.Empty();
    return value;
  };
  // Runs one step past the end so that a last line without a line break is handled too. CR and LF
  // each end a line; the empty line between them in a CR LF pair is skipped below.
  for (size_t start = 0, i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    const std::u16string_view line = text.substr(start, i - start);
    start = i + 1;
    if (line.empty()) continue;
    switch (state) {
      case State::Outside:
        if (Opens(line, u"disconnectinfo")) state = State::Info;
        break;
      case State::Info:
        if (Closes(line, u"disconnectinfo")) state = State::Outside;
        else if (Opens(line, u"metadata")) state = State::Metadata;
        break;
      case State::Metadata:
        // The closing tag is tested before the others, so a line that holds it leaves the element
        // and nothing else on that line is read.
        if (Closes(line, u"metadata")) state = State::Info;
        else if (Opens(line, u"submitto")) TakeValue(line, u"submitto", &info.submitTo);
        else if (Opens(line, u"cmi")) state = State::Cmi;
        break;
      case State::Cmi:
        if (Closes(line, u"cmi")) state = State::Metadata;
        else if (Opens(line, u"core")) state = State::Core;
        else if (Opens(line, u"evaluation")) state = State::Evaluation;
        // suspend_data and launch_data are read and not used.
        break;
      case State::Core: {
        if (Closes(line, u"core")) {
          state = State::Cmi;
          break;
        }
        const Field* field = nullptr;
        // The first field of the table found on the line is taken and the search ends, so one line
        // gives at most one of these values.
        for (const Field& f : kCoreFields)
          if (Opens(line, f.tag)) {
            field = &f;
            break;
          }
        if (field) take(line, field->tag, field->id);
        else if (Opens(line, u"score")) state = State::Score;
        else if (Opens(line, u"total_time")) take(line, u"total_time", RVID_AICC_TIME);
        // lesson_mode is read and not used.
        break;
      }
      case State::Score:
        if (Closes(line, u"score")) state = State::Core;
        else if (Opens(line, u"raw")) take(line, u"raw", RVID_AICC_SCORE);
        break;
      case State::Evaluation:
        if (Closes(line, u"evaluation")) {
          state = State::Cmi;
        } else if (Opens(line, u"course_id")) {
          take(line, u"course_id", RVID_AICC_COURSE_ID);
        } else if (Opens(line, u"interactions")) {
          info.writeInteractions = flag(line, u"interactions").EqualsNoCase(trueText);
        } else if (Opens(line, u"prompt_restore")) {
          info.promptRestore = flag(line, u"prompt_restore").EqualsNoCase(u"true");
          // Records an empty location, which later clears the variable, so that the title doesn't
          // resume at an old place. It replaces a location read before this line; one read after
          // it would count again. A file without this element leaves the location alone.
          if (!info.promptRestore) set(RVID_AICC_LESSON_LOCATION, WString());
        } else if (Opens(line, u"debug")) {
          info.senderDebug = flag(line, u"debug").EqualsNoCase(u"true");
        }
        break;
    }
  }
  return info;
}

void CApp::ReadDisconnectedInfo(const WString& folder) {
  // Nothing of an earlier title's file stays.
  m_bDisconnected = m_bWriteInteractions = m_bPromptRestore = m_bSenderDebug = false;
  // Other title types, and no open title, leave with all four flags off.
  if (g_TitleData.m_nTitleType != TITLETYPE_AICC || !g_TitleData.m_pRoot) return;
  WString path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'/' && path[path.GetLength() - 1] != u'\\') path += u"/";
  path += WString::FromUtf8(kInfoFile);
  if (!PathExists(path.view())) return;
  // The file's presence alone turns the mode on. If it can't be read or is too large, the run is
  // still disconnected, with no values preset and the other flags off.
  m_bDisconnected = true;

  // Read no further than a server's file can reach: a larger one presets
  // nothing.
  const NativePath native = ResolvePath(path.view());
  std::string bytes;
  // A failed read may leave part of the text behind; clearing it keeps half a file from being
  // parsed.
  if (native.ok && !ReadRegularFile(native.path, &bytes, kMaxInfoBytes)) bytes.clear();
  const DisconnectedInfo info = ParseDisconnectedInfo(DecodeStoredText(bytes, u"<?xml"));
  // Ids for which the title has no variable are passed over.
  for (const auto& [id, value] : info.values)
    if (CVariable* var = g_TitleData.FindVariableById(id)) var->m_strValue = value;
  m_bWriteInteractions = info.writeInteractions;
  m_bPromptRestore = info.promptRestore;
  m_bSenderDebug = info.senderDebug;
  // All units get the same target, and an empty one when the file names none; WriteResultsFile
  // writes it as each unit's callback.
  for (CAssignableUnit* unit : TitleUnits(g_TitleData.m_pRoot)) unit->m_strSubmitTarget = info.submitTo;
}

// Empty when no title is open or the documents folder can't be resolved; WriteResultsFile then
// gives up before building anything.
std::string CApp::ResultsFilePath() const {
  if (!g_TitleData.m_pRoot) return std::string();
  const NativePath folder = ResolvePath(GetMyDocumentsFolder().view());
  if (!folder.ok || folder.path.empty()) return std::string();
  std::string path = folder.path;
  if (path.back() != '/') path += '/';
  return path + SafeFileNamePart(g_TitleData.m_pRoot->m_strName).ToUtf8() + ".qzu";
}

// False means either that the file could not be written or that it was written without a unit
// block, so there is nothing to send. `pathOut` may be null; it is set after a successful write
// even when the result is false.
bool CApp::WriteResultsFile(const WString& location, CAssignableUnit* currentUnit, std::string* pathOut) {
  CPlate* root = g_TitleData.m_pRoot;
  const std::string path = ResultsFilePath();
  if (!root || path.empty()) return false;
  ResultsText out;
  out.Line(u"<?xml version=\"1.0\" standalone=\"yes\"?>");

  const std::set<const CVariable*>& secret = PasswordVariables(root);
  for (CVariable* var : g_TitleData.m_variables) {
    // Variables that hold passwords stay out of the results, as do those not marked for saving and
    // those without a value.
    if (secret.count(var) || !var->IsSaved(&g_TitleData, true) || var->GetValue().IsEmpty()) continue;
    out.Line(u"<variable>");
    out.Element(u"name", var->m_strName);
    out.Element(u"value", var->GetValue());
    out.Line(u"</variable>");
  }

  CVariable* creditVar = g_TitleData.FindVariableById(RVID_AICC_CREDIT);
  const WString credit = creditVar ? creditVar->GetValue() : WString();
  // The first letter decides, in either case; the empty test must come first because it guards the
  // index. In this mode the lesson status is "browse" whatever the score.
  const bool browse = !credit.IsEmpty() && (credit[0] == u'b' || credit[0] == u'B');
  bool wroteUnit = false;
  for (CAssignableUnit* unit : TitleUnits(root)) {
    // A unit with no recorded time counts as not visited and gets no block. The interactions below
    // use the same test, so a question isn't reported for a unit that is missing here.
    if (unit->m_nTime2 == 0) continue;
    const int32_t score = GetUnitScore(unit);
    // Without a mastery score of its own, a unit is passed at three quarters of its maximum,
    // rounded down: a maximum of 10 gives 7, so a score of 7 passes.
    const int32_t threshold = unit->m_nMasteryScore > 0 ? unit->m_nMasteryScore : unit->GetMaxScore() * 3 / 4;
    out.Line(u"<assignableunit>");
    out.Element(u"id", unit->m_strSystemId);
    out.Element(u"callback", unit->m_strSubmitTarget);
    out.Element(u"course_id", m_strCourseId);
    out.Element(u"student_id", m_strStudentId);
    out.Element(u"time", FormatElapsedTime(unit->m_nTime2));
    out.Element(u"score", WString::Format(u"%ld", long(score)));
    out.Element(u"lesson_status",
                browse ? WString(u"browse") : WString(score >= threshold ? u"passed" : u"incomplete"));
    if (unit == currentUnit) out.Element(u"lesson_location", location);
    out.Element(u"exitau", u"true");
    out.Line(u"</assignableunit>");
    wroteUnit = true;
  }

  if (m_bWriteInteractions) {
    // Read once, so that all questions without time spent carry the same date and time.
    const LocalTime now = GetClock().LocalNow();
    ForEachObject(root, [&](CBaseObject* o) {
      auto* q = o->GetType() == TAG_OQST ? dynamic_cast<CObjQuestion*>(o) : nullptr;
      // Questions outside a test are not reported.
      if (!q || !CPlate::GetEnclosingTest(q)) return;
      CAssignableUnit* unit = EnclosingUnit(q);
      if (!unit || unit->m_nTime2 == 0) return;
      const LocalTime began = q->m_nTimeSpent != 0 ? GetClock().ToLocal(q->m_tInteraction) : now;
      WString text;
      // The question's text stays empty when its text object is absent or of another kind.
      if (auto* t = dynamic_cast<CObjText*>(q->m_pText)) t->GetPlainText(text);
      const bool neutral =
          q->m_nQuestionType == QTYPE_SHORTANSWER || q->m_nQuestionType == QTYPE_ESSAY || q->IsSurveyQuestion();
      // A pairing question graded pair by pair gets one block per pair; any other question gets a
      // single block, written with choice -1.
      const bool perChoice = (q->m_nQuestionType == QTYPE_MATCHING || q->m_nQuestionType == QTYPE_DRAGDROP) &&
                             q->HasFlag(QFLAG_GRADEINDIVIDUALLY);
      auto write = [&](int choice) {
        const InteractionValues v = ValuesOf(q, choice);
        out.Line(u"<interaction>");
        out.Element(u"course_id", m_strCourseId);
        out.Element(u"student_id", m_strStudentId);
        out.Element(u"lesson_id", unit->m_strSystemId);
        out.Element(u"date", DateText(began));
        out.Element(u"time", TimeText(began));
        out.Element(u"interaction_id", InteractionId(q, choice));
        out.Element(u"objective_id", WString());
        out.Element(u"type_of_interaction", v.type);
        out.Element(u"correct_response", v.correct, 255);
        out.Element(u"student_response", v.student, 255);
        out.Element(u"result",
                    neutral ? WString(u"neutral") : WString(q->IsAnswerCorrect(choice) ? u"correct" : u"wrong"));
        out.Element(u"weighting", WString());
        // This is the time of the whole question, so blocks written per pair repeat it and must
        // not be added up.
        out.Element(u"latency", FormatElapsedTime(q->m_nTimeSpent));
        out.Element(u"text", text);
        out.Line(u"</interaction>");
      };
      if (!perChoice) {
        write(-1);
        return;
      }
      // Distractors get none.
      for (size_t i = 0; i < q->m_choices.size(); ++i)
        if (q->m_choices[i]->m_nChoiceType == CHOICE_PAIR) write(int(i));
    });
  }

  // Enciphered in memory and written in one step: no plain copy on disk.
  const std::string plain = Utf16ToUtf8(out.Text());
  CCrypto crypto;
  std::vector<BYTE> ciphered;
  std::string error;
  // When encryption fails the else branch isn't reached, so a results file from an earlier run is
  // left as it was.
  if (!crypto.Encrypt(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), ciphered)) {
    error = "The results file cannot be written.";
  } else if (const int err = ReplaceFileAtomically(
                 path, std::string_view(reinterpret_cast<const char*>(ciphered.data()), ciphered.size()), 0600, true)) {
    error = path + ": " + std::strerror(err);
  }
  if (!error.empty()) {
    // Both kinds of failure end here, with the text cut to 80 characters for the box. `pathOut` is
    // left untouched.
    host::MessageBox(nullptr, WString::FromUtf8(error).Left(80), m_strAppTitle, MB_OK);
    return false;
  }
  if (pathOut) *pathOut = path;
  return wroteUnit;
}

void CApp::SendResultsFile(const std::string& path) {
  SenderLaunchServices services;
  // The launch code reaches the connection test, the shortcut and the title's messages through
  // these callbacks instead of calling them itself.
  services.isConnected = [] { return IsInternetConnected(); };
  services.createShortcut = [](const WString& name, const std::vector<std::string>& args, bool* isNew) {
    return CreateResultSenderShortcut(name, args, isNew);
  };
  services.titleMessage = [](UINT id) { return CAppCommon::TitleText(id); };
  // A packaged program unpacks its sender into the extraction folder, so that folder is used when
  // there is one; otherwise the sender is expected beside the program file.
  const std::string extracted = GetExtractFolder();
  std::string folder = extracted;
  if (folder.empty()) {
    folder = m_programPath;
    folder = folder.substr(0, folder.rfind('/'));
  }
  // The window that shows the title (the full-screen window in full-screen
  // mode) takes no input meanwhile.
  ui::Window* shown = g_pMainView && g_pMainView->IsWindow() ? g_pMainView->GetTopLevel() : GetMainFrame();
  RunResultSender(path, g_TitleData.m_pRoot ? g_TitleData.m_pRoot->m_strName : WString(), m_bSenderDebug, folder, shown,
                  services);
}
