/*
 * Turns tagged course results into form posts for a learning-management server and sends them in
 * order. A line-driven reader tracks which kind of block it is in, gathers the block's values into
 * its fields, and builds a request when a unit or an interaction closes. Addresses and bodies
 * travel in two parallel arrays, so an entry in one belongs to the entry at the same index in the
 * other. Commit and finish requests wait in a second pair of arrays until the reader is told to
 * finish, which has to happen once, after the last line. Sending then walks the arrays and posts
 * each body to its address.
 */
#include "actions/LmsData.h"

#include <chrono>
#include <cstdlib>

#include "actions/ResultsFormFields.h"
#include "actions/SubmitResults.h"
#include "common/Escaping.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/net/Http.h"
#include "platform/text/Codec.h"
#include "platform/ui/Host.h"

namespace {

bool Has(std::u16string_view line, std::u16string_view tag) { return line.find(tag) != std::u16string_view::npos; }

WString Encode(const WString& text) { return UrlEncodeUtf8(Utf16ToUtf8(text.view()), false); }

struct Form {
  WString body;
  // Entities are decoded before the URL encoding, so the server gets the plain text: "R&amp;D"
  // becomes "R&D" first, and its "&" is then encoded and can't be taken for the separator between
  // pairs. An empty value is still sent with its name.
  void Add(const WString& name, const WString& value) {
    if (!body.IsEmpty()) body += u'&';
    WString decoded;
    XmlEntityDecode(value.view(), decoded);
    body += Encode(name) + u"=" + Encode(decoded);
  }
  // Leaves the name out altogether when there is no value, where Add would send it empty.
  void AddIfSet(const WString& name, const WString& value) {
    if (!value.IsEmpty()) Add(name, value);
  }
};

// "_<seconds><milliseconds>" after an id whose last "_" part is a small number.
WString WithUniqueSuffix(const WString& id) {
  int underscore = id.ReverseFind(u'_');
  // An id without an underscore has no number part and stays as it is.
  if (underscore < 0) return id;
  std::string tail = id.Mid(underscore + 1).ToUtf8();
  unsigned long long value = 0;
  for (char c : tail) {
    // Reading stops at the first character that isn't a digit, so "Q_3b" counts as 3 and "Q_abc"
    // as 0; both get the suffix.
    if (c < '0' || c > '9') break;
    value = value * 10 + unsigned(c - '0');
    // Leaving the loop as soon as the limit is passed keeps a long run of digits from overflowing
    // the value.
    if (value > 268435456ULL) break;
  }
  // A large last part is left alone, which also covers an id that already has a suffix: in
  // "Q_3_1700000000123" the tail is far above the limit, so no second one is added.
  if (value > 268435456ULL) return id;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // The milliseconds are padded to three digits to keep the parts readable as one number:
  // 1700000000 seconds and 7 ms give "_1700000000007".
  return id + WString::Format(u"_%lld%03d", ms / 1000, int(ms % 1000));
}

// Reads the text line by line: an assignable unit's values, the variables
// (the learning-management ones fill unit values, the others its suspend
// data) and the interactions. Each unit gives its values' request at its end
// tag and its commit (and finish) requests after all others.
class LmsDataReader {
 public:
  // The caller's arrays are held by reference and appended to, so they must outlive the reader.
  LmsDataReader(WStringArray& addresses, WStringArray& bodies) : addresses_(addresses), bodies_(bodies) {}

  // The state before the line decides who reads it. A line that opens a block only switches the
  // state, so the block's values are taken from the lines after it.
  void ReadLine(std::u16string_view line) {
    switch (state_) {
      case State::Outside:
        OutsideLine(line);
        break;
      case State::Unit:
        UnitLine(line);
        break;
      case State::Variable:
        VariableLine(line);
        break;
      case State::Interaction:
        InteractionLine(line);
        break;
    }
  }

  // The commit and finish requests go last.
  void Finish() {
    // Both arrays grow by the same number of entries, which keeps addresses and bodies paired. A
    // second call would add the held requests again.
    addresses_.insert(addresses_.end(), heldAddresses_.begin(), heldAddresses_.end());
    bodies_.insert(bodies_.end(), heldBodies_.begin(), heldBodies_.end());
  }

 private:
  enum class State { Outside, Unit, Variable, Interaction };

  struct Interaction {
    WString courseId, studentId, lessonId, date, time, id, objective, type, correct, student, result, weighting,
        latency, text;
  };

  void OutsideLine(std::u16string_view line) {
    if (Has(line, u"<assignableunit>")) {
      state_ = State::Unit;
      // Opening a unit clears just this mark. The other fields keep what earlier lines gave them,
      // such as variable blocks, which are recognised only outside a unit and so reach the next
      // unit that closes.
      coreLesson_ = false;
    } else if (Has(line, u"<variable>")) {
      state_ = State::Variable;
    } else if (Has(line, u"<interaction>")) {
      state_ = State::Interaction;
      // A fresh record keeps a tag that is absent from this interaction from showing the previous
      // one's value.
      inter_ = Interaction();
    }
  }

  void UnitLine(std::u16string_view line) {
    WString v;
    if (Has(line, u"</assignableunit>")) {
      state_ = State::Outside;
      FinishUnit();
    } else if (GetTagValue(line, u"<id>", v) && Has(line, u"<id>")) {
      // The same "I_" prefix is put on an interaction's lesson id, so both are sent as au_id in
      // one form.
      unitId_ = u"I_" + v;
    } else if (Has(line, u"<callback>")) {
      // An empty callback doesn't replace the address already known.
      if (GetTagValue(line, u"<callback>", v) && !v.IsEmpty()) callback_ = v;
    } else if (Has(line, u"<aicc_sid>") || Has(line, u"<weblaunch_params>")) {
    } else if (Has(line, u"<time>")) {
      GetTagValue(line, u"<time>", sessionTime_);
    } else if (Has(line, u"<score>")) {
      GetTagValue(line, u"<score>", score_);
    } else if (Has(line, u"<lesson_status>")) {
      GetTagValue(line, u"<lesson_status>", lessonStatus_);
    } else if (Has(line, u"<exitau>")) {
      // Text other than "true", in any letter case, turns the finish request off.
      if (GetTagValue(line, u"<exitau>", v)) exitFlag_ = v.EqualsNoCase(u"true");
    } else if (Has(line, u"<course_id>")) {
      GetTagValue(line, u"<course_id>", courseId_);
    } else if (Has(line, u"<student_id>")) {
      GetTagValue(line, u"<student_id>", studentId_);
    } else if (Has(line, u"<language>")) {
      GetTagValue(line, u"<language>", language_);
    }
  }

  // The unit's values now; its commit, and its finish when asked, held for the end.
  void FinishUnit() {
    WString address;
    // The callback is URL-encoded in the text and has to be decoded before it can serve as an
    // address.
    UrlDecode(callback_.view(), address);
    Form values;
    values.Add(u"command", u"LMSSetValue");
    values.AddIfSet(u"au_id", unitId_);
    values.AddIfSet(u"course_id", courseId_);
    values.AddIfSet(u"student_id", studentId_);
    values.AddIfSet(u"cmi.student_preference.language", language_);
    // Session time, location, score and status are sent even when empty; the optional values
    // around them are left out.
    values.Add(u"cmi.core.session_time", sessionTime_);
    values.Add(u"cmi.core.lesson_location", lessonLocation_);
    values.Add(u"cmi.core.score.raw", score_);
    values.Add(u"cmi.core.lesson_status", lessonStatus_);
    values.AddIfSet(u"cmi.core.credit", credit_);
    values.AddIfSet(u"cmi.suspend_data", suspend_);
    addresses_.push_back(address);
    bodies_.push_back(values.body);
    // Holding these back puts all values ahead of the first commit. For units A and B, where only
    // A asks to exit, the order is: values A, values B, commit A, finish A, commit B.
    heldAddresses_.push_back(address);
    heldBodies_.push_back(UnitCommand(u"LMSCommit"));
    if (exitFlag_) {
      heldAddresses_.push_back(address);
      heldBodies_.push_back(UnitCommand(u"LMSFinish"));
      // Cleared so that a later unit without its own exit tag isn't finished as well.
      exitFlag_ = false;
    }
  }

  WString UnitCommand(const char16_t* command) const {
    Form ids;
    ids.AddIfSet(u"au_id", unitId_);
    ids.AddIfSet(u"course_id", courseId_);
    ids.AddIfSet(u"student_id", studentId_);
    Form f;
    f.Add(u"command", command);
    WString body = f.body;
    if (!ids.body.IsEmpty()) body += u"&" + ids.body;
    return body;
  }

  void VariableLine(std::u16string_view line) {
    WString v;
    if (Has(line, u"</variable>")) {
      state_ = State::Outside;
    } else if (Has(line, u"<name>")) {
      // The name has to come before the value in a block, because it chooses where the value goes.
      if (GetTagValue(line, u"<name>", v)) VariableName(v);
    } else if (Has(line, u"<value>")) {
      if (GetTagValue(line, u"<value>", v)) VariableValue(v);
    }
  }

  // A learning-management variable names the unit value its value sets.
  void VariableName(const WString& name) {
    struct AiccName {
      UINT id;
      WString* field;
    };
    // The names are compared with string resources, case included. Entries that point to dropped_
    // are recognised only to keep their values out of the suspend data.
    const AiccName aicc[] = {{IDS_VAR_AICC_STUDENT_ID, &studentId_},
                             {IDS_VAR_AICC_STUDENT_LANGUAGE, &language_},
                             {IDS_VAR_AICC_LESSON_LOCATION, &lessonLocation_},
                             {IDS_VAR_AICC_CREDIT, &credit_},
                             {IDS_VAR_AICC_LESSON_STATUS, &lessonStatus_},
                             {IDS_VAR_AICC_SCORE, &score_},
                             {IDS_VAR_AICC_TIME, &sessionTime_},
                             {IDS_VAR_AICC_CORE_LESSON, &suspend_},
                             {IDS_VAR_AICC_STUDENT_NAME, &dropped_},
                             {IDS_VAR_AICC_CORE_VENDOR, &dropped_}};
    // Null marks an ordinary variable, so a name that matches nothing in the table sends its value
    // to the suspend data.
    varField_ = nullptr;
    varName_ = name;
    for (const AiccName& a : aicc)
      if (name == LoadResString(a.id)) varField_ = a.field;
    // Set by the name alone, before the value is read.
    if (varField_ == &suspend_) coreLesson_ = true;
  }

  // Other variables go into the suspend data, one "name=value" a line,
  // unless the unit's core lesson gives it.
  void VariableValue(const WString& value) {
    // The target is used for one value and then cleared. For the core lesson variable this
    // assignment replaces the ordinary lines gathered so far, and the mark keeps later ones out.
    if (varField_) {
      *varField_ = value;
      varField_ = nullptr;
    } else if (!coreLesson_) {
      // The line break goes between entries only: x = 1 and then y = 2 give "x=1", a newline and
      // "y=2".
      if (!suspend_.IsEmpty()) suspend_ += u'\n';
      suspend_ += WString::Format(u"%s=%s", varName_, value);
    }
  }

  void InteractionLine(std::u16string_view line) {
    if (Has(line, u"</interaction>")) {
      state_ = State::Outside;
      FinishInteraction();
      return;
    }
    struct Tag {
      const char16_t* tag;
      WString* field;
    } tags[] = {{u"<course_id>", &inter_.courseId},
                {u"<student_id>", &inter_.studentId},
                {u"<lesson_id>", &inter_.lessonId},
                {u"<date>", &inter_.date},
                {u"<time>", &inter_.time},
                {u"<interaction_id>", &inter_.id},
                {u"<objective_id>", &inter_.objective},
                {u"<type_of_interaction>", &inter_.type},
                {u"<correct_response>", &inter_.correct},
                {u"<student_response>", &inter_.student},
                {u"<result>", &inter_.result},
                {u"<weighting>", &inter_.weighting},
                {u"<latency>", &inter_.latency},
                {u"<text>", &inter_.text}};
    for (const Tag& t : tags) {
      // One field is filled per line: the first tag of the table found in it ends the search.
      if (!Has(line, t.tag)) continue;
      WString v;
      if (GetTagValue(line, t.tag, v)) *t.field = t.field == &inter_.lessonId ? u"I_" + v : v;
      break;
    }
  }

  // An interaction is sent to the callback of the unit before it; without
  // one it is dropped.
  void FinishInteraction() {
    if (callback_.IsEmpty()) return;
    WString address;
    UrlDecode(callback_.view(), address);
    Form f;
    f.Add(u"command", u"LMSSetValue");
    f.AddIfSet(u"course_id", inter_.courseId);
    f.AddIfSet(u"student_id", inter_.studentId);
    f.AddIfSet(u"au_id", inter_.lessonId);
    // Each interaction has a request of its own, so its index in the name is 0 every time.
    const WString p = WString::Format(u"cmi.interactions.%d", 0);
    f.AddIfSet(p + u".id", inter_.id.IsEmpty() ? inter_.id : WithUniqueSuffix(inter_.id));
    f.AddIfSet(p + u".objectives.0.id", inter_.objective);
    f.AddIfSet(p + u".time", inter_.time);
    f.AddIfSet(p + u".type", inter_.type);
    f.AddIfSet(p + u".correct_responses.0.pattern", inter_.correct);
    f.AddIfSet(p + u".weighting", inter_.weighting);
    f.AddIfSet(p + u".student_response", inter_.student);
    f.AddIfSet(p + u".result", inter_.result);
    f.AddIfSet(p + u".latency", inter_.latency);
    f.AddIfSet(p + u".text", inter_.text);
    addresses_.push_back(address);
    bodies_.push_back(f.body);
  }

  WStringArray& addresses_;
  WStringArray& bodies_;
  WStringArray heldAddresses_, heldBodies_;
  State state_ = State::Outside;
  WString unitId_, callback_, sessionTime_, score_, lessonStatus_, courseId_, studentId_, language_, lessonLocation_,
      credit_, suspend_;
  WString dropped_;  // learning-management variables that no request carries
  bool exitFlag_ = false;
  bool coreLesson_ = false;  // the suspend data is the core lesson variable's
  WString varName_;
  // Points into this reader's own fields, between a name line and its value line; a copied reader
  // would still point into the first one.
  WString* varField_ = nullptr;
  Interaction inter_;
};

}  // namespace

// Adds to the arrays without clearing them and returns 1 in every case.
int FormatLmsData(std::u16string_view text, WStringArray& addresses, WStringArray& bodies) {
  LmsDataReader reader(addresses, bodies);
  for (const WString& line : SplitLines(text)) reader.ReadLine(line.view());
  reader.Finish();
  return 1;
}

// Returns 0 when every request got through or there were none, 1 when it stopped early, and 2 when
// a network error occurred but the rest were still tried. A later stop gives 1 even after such an
// error.
int PostLmsData(std::u16string_view text, bool debug) {
  WStringArray addresses, bodies;
  FormatLmsData(text, addresses, bodies);
  SubmitSettings settings = GetSubmitSettings();
  int result = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    SubmitAddress address;
    if (!ParseSubmitAddress(addresses[i], &address)) {
      // Stops here, leaving the remaining requests unsent. The message shows the address with its
      // password taken out.
      ShowSubmitMessage(FormatString(LoadResString(IDS_CONNECTION_FAILED).view(), AddressWithoutPassword(addresses[i])),
                        MB_ICONERROR);
      return 1;
    }
    net::HttpRequest request;
    request.method = "POST";
    request.host = address.host;
    request.port = address.port;
    request.path = address.path;
    request.secure = address.httpsScheme;
    request.headers = {"Content-Type: application/x-www-form-urlencoded; charset=utf-8"};
    request.body = bodies[i].ToUtf8();
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.timeoutMs = settings.timeoutMs;
    request.owner = settings.messageOwner ? settings.messageOwner() : nullptr;
    // The box comes up before the request goes out, so sending waits until it is closed.
    if (debug)
      host::MessageBox(request.owner, WString::Format(u"%s\n[%s]", WString::FromUtf8(address.host), bodies[i]),
                       settings.appTitle, MB_OK);
    net::HttpResult r = net::SendWithAuthRetry(request);
    if (r.networkError) {
      WString why = WString::FromUtf8(r.errorText);
      // A long error text is cut to 1024 characters, and an empty one is replaced by the general
      // message.
      ShowSubmitMessage(why.IsEmpty() ? LoadResString(IDS_COURSE_SEND_FAILED) : why.Left(1024), MB_ICONERROR);
      result = 2;
      continue;
    }
    // Both codes have to be 200. A reply that fails this ends the run, unlike a network error, so
    // commits further down the list are not sent after refused values.
    if (r.authResult != 200 || r.status != 200) {
      ShowSubmitMessage(LoadResString(IDS_COURSE_SEND_FAILED), MB_ICONERROR);
      return 1;
    }
  }
  return result;
}
