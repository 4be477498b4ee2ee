/*
 * Gathers name and value pairs from results markup with a state machine driven line by line, then
 * joins them into one `name=value&name=value` string. SplitLines feeds the machine, GetTagValue
 * cuts the value out of a line, and Fields keeps the pairs in the order found. Tags are found by
 * plain substring search, so an element must open and close on one line to give a value. Values
 * stay entity-encoded while they are gathered; XmlEntityDecode runs on them just before URL
 * encoding.
 */
#include "actions/ResultsFormFields.h"

#include <vector>

#include "common/Escaping.h"
#include "platform/text/Codec.h"

namespace {

// Gives 0 to 15, or -1 for any other character, so the sign tells callers whether it was a digit.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool LineHas(std::u16string_view line, std::u16string_view text) {
  return line.find(text) != std::u16string_view::npos;
}

// Skips blanks and tabs, takes one optional sign, then reads digits up to the first other
// character: "12abc" gives 12, and text without digits gives 0.
int ToInt(const WString& text) {
  long long v = 0;
  size_t i = 0;
  bool negative = false;
  std::u16string_view s = text.view();
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    // Clamping after each digit keeps `v` far below the long long limit however long the number
    // is, and makes the result fit an int.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return int(negative ? -v : v);
}

// Two parallel lists: index i in both is one field. Repeated names are kept, and the index numbers
// the entries of the online form.
struct Fields {
  std::vector<WString> names;
  std::vector<WString> values;
  void Add(const WString& name, const WString& value) {
    names.push_back(name);
    values.push_back(value);
  }
};

}  // namespace

WStringArray SplitLines(std::u16string_view text) {
  WStringArray lines;
  size_t start = 0;
  // Runs one step past the last character so that a final line without a line end is still stored.
  // In "a\r\nb" the line feed finds `i == start` and adds nothing.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
      if (i > start) lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

int GetTagValue(std::u16string_view line, std::u16string_view tag, WString& value) {
  size_t at = line.find(tag);
  if (at == std::u16string_view::npos) return 0;
  size_t from = at + tag.size();
  // The search begins behind the opening tag: in "<score>85</score>" `from` is 7 and `end` is 9,
  // giving "85". An empty element still returns 1, with an empty value.
  size_t end = line.find(u"</", from);
  if (end == std::u16string_view::npos) return 0;
  value = WString(line.substr(from, end - from));
  return 1;
}

void XmlEntityDecode(std::u16string_view text, WString& out) {
  std::u16string r;
  r.reserve(text.size());
  // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
  for (size_t i = 0; i < text.size();) {
    std::u16string_view rest = text.substr(i);
    auto entity = [&](std::u16string_view name, char16_t c) {
      if (!rest.starts_with(name)) return false;
      r += c;
      i += name.size();
      if (i < text.size() && text[i] == u';') ++i;
      return true;
    };
    if (text[i] == u'&') {
      if (entity(u"&lt", u'<') || entity(u"&gt", u'>') || entity(u"&amp", u'&')) continue;
      // Takes exactly four digits: "&#x0041;" gives 0x41, "A". Shorter or longer references are
      // copied. Each gives one UTF-16 unit, so a surrogate pair needs two of them.
      if (rest.size() >= 8 && rest.starts_with(u"&#x") && rest[7] == u';') {
        int code = 0;
        bool ok = true;
        for (int k = 3; k < 7; ++k) {
          int d = HexDigit(rest[size_t(k)]);
          ok = ok && d >= 0;
          code = code * 16 + (d < 0 ? 0 : d);
        }
        if (ok) {
          r += char16_t(code);
          i += 8;
          continue;
        }
      }
    }
    r += text[i++];
  }
  out = WString(std::move(r));
}

void UrlDecode(std::u16string_view text, WString& out) {
  std::u16string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The size test keeps both digits inside the text, so a "%4" at the end is copied. Each escape
    // stands alone: "%C3%A9" gives two characters.
    if (text[i] == u'%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      r += char16_t(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      r += text[i];
    }
  }
  out = WString(std::move(r));
}

int ResultsToFormFields(std::u16string_view body, WString& formData, int type) {
  if (body.empty()) return 0;
  const bool online = type == SUBMIT_ONLINE_FORM;
  enum class State { Outside, Results, Question, Section, Variables } state = State::Outside;
  bool results = false;
  int question = 0;
  int section = 0;
  WString correct, answers, varName, varValue;
  Fields fields;

  struct Simple {
    const char16_t* tag;
    const char16_t* name;
    bool online;
  };
  static const Simple kResultTags[] = {
      {u"<studentname>", u"name", true},
      {u"<email>", u"email", false},
      {u"<testname>", u"TestName", false},
      {u"<surveyname>", u"SurveyName", false},
      {u"<score>", u"Score", true},
      {u"<passinggrade>", u"PassingGrade", false},
      {u"<truefalsescore>", u"TrueFalse", false},
      {u"<multiplechoicescore>", u"MultipleChoice", false},
      {u"<allowedtime>", u"AllowedTime", false},
      {u"<elapsedtesttime>", u"ElapsedTestTime", false},
  };
  static const Simple kQuestionTags[] = {
      {u"<questiontext>", u"Question%d", false},
      {u"<questiontype>", u"QuestionType%d", false},
      {u"<id>", u"QuestionID%d", false},
      {u"<sectionref>", u"Section%d", false},
  };

  for (const WString& lineText : SplitLines(body)) {
    std::u16string_view line = lineText.view();
    WString value;
    switch (state) {
      case State::Outside:
        if (LineHas(line, u"<venduletest>") || LineHas(line, u"<vendulesurvey>")) {
          results = true;
          state = State::Results;
        } else if (LineHas(line, u"<vendulevariables>")) {
          state = State::Variables;
        }
        break;
      case State::Results:
        if (LineHas(line, u"<question>")) {
          ++question;
          correct.Empty();
          answers.Empty();
          state = State::Question;
        } else if (LineHas(line, u"<section>")) {
          section = 0;
          state = State::Section;
        } else if (LineHas(line, u"</venduletest>") || LineHas(line, u"</vendulesurvey>")) {
          state = State::Outside;
        } else {
          for (const Simple& s : kResultTags) {
            // A row left out for the online form is passed over; the first row that matches ends
            // the search, even if its value can't be read.
            if ((online && !s.online) || !LineHas(line, s.tag)) continue;
            if (GetTagValue(line, s.tag, value)) fields.Add(s.name, value);
            break;
          }
        }
        break;
      case State::Question:
        if (LineHas(line, u"</question>")) {
          if (!correct.IsEmpty() && !online) fields.Add(WString::Format(u"CorrectAnswer%d", question), correct);
          // Added even when empty, so each closed question takes one position in the online form
          // and later entries keep their numbers.
          fields.Add(WString::Format(u"Answer%d", question), answers);
          state = State::Results;
          break;
        }
        {
          bool matched = false;
          for (const Simple& s : kQuestionTags) {
            if (online || !LineHas(line, s.tag)) continue;
            if (GetTagValue(line, s.tag, value)) fields.Add(WString::Format(s.name, question), value);
            matched = true;
            break;
          }
          if (matched) break;
          WString* target = nullptr;
          const char16_t* tag = nullptr;
          if (!online && LineHas(line, u"<correctanswer>")) {
            target = &correct;
            tag = u"<correctanswer>";
          } else if (LineHas(line, u"<answer>")) {
            target = &answers;
            tag = u"<answer>";
          }
          if (target && GetTagValue(line, tag, value)) {
            // Several answers to one question are joined by line feeds: "A" then "B" gives "A\nB".
            if (!target->IsEmpty()) *target += u'\n';
            *target += value;
          }
        }
        break;
      case State::Section:
        if (LineHas(line, u"</section>")) {
          state = State::Results;
        } else if (LineHas(line, u"<id>")) {
          // The id has to come before the scores because it goes into their names: id 7 gives
          // "TrueFalseSection7".
          section = GetTagValue(line, u"<id>", value) ? ToInt(value) : 0;
        } else if (!online && LineHas(line, u"<truefalsescore>")) {
          if (GetTagValue(line, u"<truefalsescore>", value))
            fields.Add(WString::Format(u"TrueFalseSection%d", section), value);
        } else if (!online && LineHas(line, u"<multiplechoicescore>")) {
          if (GetTagValue(line, u"<multiplechoicescore>", value))
            fields.Add(WString::Format(u"MultipleChoiceSection%d", section), value);
        }
        break;
      case State::Variables:
        if (LineHas(line, u"</variable>")) {
          fields.Add(varName, varValue);
        } else if (LineHas(line, u"<variable>")) {
          varName.Empty();
          varValue.Empty();
        } else if (LineHas(line, u"<variablename>")) {
          GetTagValue(line, u"<variablename>", varName);
        } else if (LineHas(line, u"<variablevalue>")) {
          GetTagValue(line, u"<variablevalue>", varValue);
        } else if (LineHas(line, u"</vendulevariables>")) {
          state = State::Outside;
        }
        break;
    }
  }
  if (results && !online) fields.Add(u"NumQuestions", WString::Format(u"%d", question));

  WString out;
  for (size_t i = 0; i < fields.names.size(); ++i) {
    if (i) out += u'&';
    // With a student name, two questions and a score, in that order, entries 0 to 3 are the name,
    // both answers and the score; without the name each moves down by one.
    if (online) out += WString::Format(u"entry.%d.single", int(i));
    else out += UrlEncodeUtf8(Utf16ToUtf8(fields.names[i].view()), false);
    out += u'=';
    WString decoded;
    // Decoding first sends the character "<" itself rather than the text "&lt;".
    XmlEntityDecode(fields.values[i].view(), decoded);
    out += UrlEncodeUtf8(Utf16ToUtf8(decoded.view()), false);
  }
  // No "&" is put between this and text already in `formData`.
  formData += out;
  return 1;
}
