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
  void Add(const WString& name, const WString& value) {
    if (!body.IsEmpty()) body += u'&';
    WString decoded;
    XmlEntityDecode(value.view(), decoded);
    body += Encode(name) + u"=" + Encode(decoded);
  }
  void AddIfSet(const WString& name, const WString& value) {
    if (!value.IsEmpty()) Add(name, value);
  }
};

// "_<seconds><milliseconds>" after an id whose last "_" part is a small number.
WString WithUniqueSuffix(const WString& id) {
  int underscore = id.ReverseFind(u'_');
  if (underscore < 0) return id;
  std::string tail = id.Mid(underscore + 1).ToUtf8();
  unsigned long long value = 0;
  for (char c : tail) {
    if (c < '0' || c > '9') break;
    value = value * 10 + unsigned(c - '0');
    if (value > 268435456ULL) break;
  }
  if (value > 268435456ULL) return id;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return id + WString::Format(u"_%lld%03d", ms / 1000, int(ms % 1000));
}

}  // namespace

int FormatLmsData(std::u16string_view text, WStringArray& addresses, WStringArray& bodies) {
  enum class State { Outside, Unit, Variable, Interaction } state = State::Outside;
  WString unitId, callback, sessionTime, score, lessonStatus, courseId, studentId, language, lessonLocation, credit,
      suspend;
  bool exitFlag = false;
  bool coreLesson = false;
  WString varName;
  WString* varField = nullptr;
  struct Interaction {
    WString courseId, studentId, lessonId, date, time, id, objective, type, correct, student, result, weighting,
        latency, text;
  } inter;
  WStringArray heldAddresses, heldBodies;

  struct AiccName {
    UINT id;
    WString* field;
  };
  WString dropped;
  const AiccName aicc[] = {{IDS_VAR_AICC_STUDENT_ID, &studentId},
                           {IDS_VAR_AICC_STUDENT_LANGUAGE, &language},
                           {IDS_VAR_AICC_LESSON_LOCATION, &lessonLocation},
                           {IDS_VAR_AICC_CREDIT, &credit},
                           {IDS_VAR_AICC_LESSON_STATUS, &lessonStatus},
                           {IDS_VAR_AICC_SCORE, &score},
                           {IDS_VAR_AICC_TIME, &sessionTime},
                           {IDS_VAR_AICC_CORE_LESSON, &suspend},
                           {IDS_VAR_AICC_STUDENT_NAME, &dropped},
                           {IDS_VAR_AICC_CORE_VENDOR, &dropped}};

  for (const WString& lineText : SplitLines(text)) {
    std::u16string_view line = lineText.view();
    WString v;
    switch (state) {
      case State::Outside:
        if (Has(line, u"<assignableunit>")) {
          state = State::Unit;
          coreLesson = false;
        } else if (Has(line, u"<variable>")) {
          state = State::Variable;
        } else if (Has(line, u"<interaction>")) {
          state = State::Interaction;
          inter = Interaction();
        }
        break;
      case State::Unit:
        if (Has(line, u"</assignableunit>")) {
          state = State::Outside;
          WString address;
          UrlDecode(callback.view(), address);
          Form values;
          values.Add(u"command", u"LMSSetValue");
          values.AddIfSet(u"au_id", unitId);
          values.AddIfSet(u"course_id", courseId);
          values.AddIfSet(u"student_id", studentId);
          values.AddIfSet(u"cmi.student_preference.language", language);
          values.Add(u"cmi.core.session_time", sessionTime);
          values.Add(u"cmi.core.lesson_location", lessonLocation);
          values.Add(u"cmi.core.score.raw", score);
          values.Add(u"cmi.core.lesson_status", lessonStatus);
          values.AddIfSet(u"cmi.core.credit", credit);
          values.AddIfSet(u"cmi.suspend_data", suspend);
          addresses.push_back(address);
          bodies.push_back(values.body);
          Form ids;
          ids.AddIfSet(u"au_id", unitId);
          ids.AddIfSet(u"course_id", courseId);
          ids.AddIfSet(u"student_id", studentId);
          auto withIds = [&](const char16_t* command) {
            Form f;
            f.Add(u"command", command);
            WString body = f.body;
            if (!ids.body.IsEmpty()) body += u"&" + ids.body;
            return body;
          };
          heldAddresses.push_back(address);
          heldBodies.push_back(withIds(u"LMSCommit"));
          if (exitFlag) {
            heldAddresses.push_back(address);
            heldBodies.push_back(withIds(u"LMSFinish"));
            exitFlag = false;
          }
        } else if (GetTagValue(line, u"<id>", v) && Has(line, u"<id>")) {
          unitId = u"I_" + v;
        } else if (Has(line, u"<callback>")) {
          if (GetTagValue(line, u"<callback>", v) && !v.IsEmpty()) callback = v;
        } else if (Has(line, u"<aicc_sid>") || Has(line, u"<weblaunch_params>")) {
        } else if (Has(line, u"<time>")) {
          GetTagValue(line, u"<time>", sessionTime);
        } else if (Has(line, u"<score>")) {
          GetTagValue(line, u"<score>", score);
        } else if (Has(line, u"<lesson_status>")) {
          GetTagValue(line, u"<lesson_status>", lessonStatus);
        } else if (Has(line, u"<exitau>")) {
          if (GetTagValue(line, u"<exitau>", v)) exitFlag = v.EqualsNoCase(u"true");
        } else if (Has(line, u"<course_id>")) {
          GetTagValue(line, u"<course_id>", courseId);
        } else if (Has(line, u"<student_id>")) {
          GetTagValue(line, u"<student_id>", studentId);
        } else if (Has(line, u"<language>")) {
          GetTagValue(line, u"<language>", language);
        }
        break;
      case State::Variable:
        if (Has(line, u"</variable>")) {
          state = State::Outside;
        } else if (Has(line, u"<name>")) {
          if (GetTagValue(line, u"<name>", v)) {
            varField = nullptr;
            varName = v;
            for (const AiccName& a : aicc)
              if (v == LoadResString(a.id)) varField = a.field;
            if (varField == &suspend) coreLesson = true;
          }
        } else if (Has(line, u"<value>")) {
          if (!GetTagValue(line, u"<value>", v)) break;
          if (varField) {
            *varField = v;
            varField = nullptr;
          } else if (!coreLesson) {
            if (!suspend.IsEmpty()) suspend += u'\n';
            suspend += WString::Format(u"%s=%s", varName, v);
          }
        }
        break;
      case State::Interaction:
        if (Has(line, u"</interaction>")) {
          state = State::Outside;
          if (callback.IsEmpty()) break;
          WString address;
          UrlDecode(callback.view(), address);
          Form f;
          f.Add(u"command", u"LMSSetValue");
          f.AddIfSet(u"course_id", inter.courseId);
          f.AddIfSet(u"student_id", inter.studentId);
          f.AddIfSet(u"au_id", inter.lessonId);
          const WString p = WString::Format(u"cmi.interactions.%d", 0);
          f.AddIfSet(p + u".id", inter.id.IsEmpty() ? inter.id : WithUniqueSuffix(inter.id));
          f.AddIfSet(p + u".objectives.0.id", inter.objective);
          f.AddIfSet(p + u".time", inter.time);
          f.AddIfSet(p + u".type", inter.type);
          f.AddIfSet(p + u".correct_responses.0.pattern", inter.correct);
          f.AddIfSet(p + u".weighting", inter.weighting);
          f.AddIfSet(p + u".student_response", inter.student);
          f.AddIfSet(p + u".result", inter.result);
          f.AddIfSet(p + u".latency", inter.latency);
          f.AddIfSet(p + u".text", inter.text);
          addresses.push_back(address);
          bodies.push_back(f.body);
          break;
        }
        {
          struct Tag {
            const char16_t* tag;
            WString* field;
          } tags[] = {{u"<course_id>", &inter.courseId},
                      {u"<student_id>", &inter.studentId},
                      {u"<lesson_id>", &inter.lessonId},
                      {u"<date>", &inter.date},
                      {u"<time>", &inter.time},
                      {u"<interaction_id>", &inter.id},
                      {u"<objective_id>", &inter.objective},
                      {u"<type_of_interaction>", &inter.type},
                      {u"<correct_response>", &inter.correct},
                      {u"<student_response>", &inter.student},
                      {u"<result>", &inter.result},
                      {u"<weighting>", &inter.weighting},
                      {u"<latency>", &inter.latency},
                      {u"<text>", &inter.text}};
          for (const Tag& t : tags) {
            if (!Has(line, t.tag)) continue;
            if (GetTagValue(line, t.tag, v)) *t.field = t.field == &inter.lessonId ? u"I_" + v : v;
            break;
          }
        }
        break;
    }
  }
  addresses.insert(addresses.end(), heldAddresses.begin(), heldAddresses.end());
  bodies.insert(bodies.end(), heldBodies.begin(), heldBodies.end());
  return 1;
}

int PostLmsData(std::u16string_view text, bool debug) {
  WStringArray addresses, bodies;
  FormatLmsData(text, addresses, bodies);
  SubmitSettings settings = GetSubmitSettings();
  int result = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    SubmitAddress address;
    if (!ParseSubmitAddress(addresses[i], &address)) {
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
    if (debug)
      host::MessageBox(request.owner, WString::Format(u"%s\n[%s]", WString::FromUtf8(address.host), bodies[i]),
                       settings.appTitle, MB_OK);
    net::HttpResult r = net::SendWithAuthRetry(request);
    if (r.networkError) {
      WString why = WString::FromUtf8(r.errorText);
      ShowSubmitMessage(why.IsEmpty() ? LoadResString(IDS_COURSE_SEND_FAILED) : why.Left(1024), MB_ICONERROR);
      result = 2;
      continue;
    }
    if (r.authResult != 200 || r.status != 200) {
      ShowSubmitMessage(LoadResString(IDS_COURSE_SEND_FAILED), MB_ICONERROR);
      return 1;
    }
  }
  return result;
}
