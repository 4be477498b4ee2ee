// The title's variables as name=value lines and as markup, for submissions
// and results reports.
#include <string>
#include <vector>

#include "common/TextRoutines.h"
#include "model/TitleData.h"
#include "model/Variable.h"

namespace {

// The variables written for a title of this type, brought up to date.
std::vector<CVariable*> ExportedVariables(CTitleData& title) {
  std::vector<CVariable*> list;
  for (CVariable* v : title.m_variables) {
    if (v->HasFlag(VARF_AICC)) {
      if (title.m_nTitleType != TITLETYPE_AICC) continue;
    } else if (v->HasFlag(VARF_QUILLMARK) && title.m_nTitleType != TITLETYPE_QUILLMARK) {
      continue;
    }
    if (v->HasFlag(VARF_CURRDATETIME)) v->UpdateCurrentDateTime();
    list.push_back(v);
  }
  return list;
}

void AppendLine(WString& out, const WString& line) { WriteTextLine(nullptr, &out, line.view(), true); }

// A name or value as markup text: "&", "<" and ">" become entities, so that
// a value cannot end its element or break the markup that a server parses;
// each line break (CR LF, CR or LF) becomes the reference "&#x000A;", so that
// the element stays on its one line, as the readers of results take it; other
// control characters, which markup cannot hold, become blanks.
WString MarkupText(const WString& text) {
  const std::u16string& s = text.str();
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'\r':
        if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        out += u"&#x000A;";
        break;
      case u'\n':
        out += u"&#x000A;";
        break;
      case u'\t':
        out += c;
        break;
      default:
        out += (c < 0x20 || c == 0xFFFE || c == 0xFFFF) ? u' ' : c;
    }
  }
  return WString(out);
}

}  // namespace

int CTitleData::GetVariablesText(WString& out) {
  for (CVariable* v : ExportedVariables(*this)) AppendVariableLine(out, v->m_strName, v->GetValue());
  return 1;
}

// One "name=value" line: a line break inside the name or value is kept and
// the line goes on after it with a tab (a continuation line, as mail headers
// are folded), so that a learner's value cannot forge a line of its own.
void CTitleData::AppendVariableLine(WString& out, const WString& name, const WString& value) {
  auto folded = [](const WString& text) {
    std::u16string plain;
    const std::u16string_view v = text.view();
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == u'\r' || v[i] == u'\n') {
        if (v[i] == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n') ++i;
        plain += u"\n\t";
      } else {
        plain += v[i];
      }
    }
    return WString(std::move(plain));
  };
  AppendLine(out, WString::Format(u"%s=%s\n", folded(name), folded(value)));
}

void CTitleData::AppendVariableXml(WString& out, const WString& name, const WString& value) {
  AppendLine(out, WString(u"\t<variable>\n"));
  AppendLine(out, WString::Format(u"\t\t<variablename>%s</variablename>\n", MarkupText(name)));
  AppendLine(out, WString::Format(u"\t\t<variablevalue>%s</variablevalue>\n", MarkupText(value)));
  AppendLine(out, WString(u"\t</variable>\n"));
}

int CTitleData::GetVariablesXml(WString& out, bool bodyOnly) {
  if (!bodyOnly) AppendLine(out, WString(u"<vendulevariables>\n"));
  for (CVariable* v : ExportedVariables(*this)) AppendVariableXml(out, v->m_strName, v->GetValue());
  if (!bodyOnly) AppendLine(out, WString(u"</vendulevariables>\n"));
  return 1;
}
