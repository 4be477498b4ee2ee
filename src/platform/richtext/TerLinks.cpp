#include "platform/richtext/TerLinks.h"

#include <cstdint>

namespace {

long ReadLong(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return long(v);
}

}  // namespace

TerLinkCode ParseLinkCode(std::u16string_view code) {
  TerLinkCode out;
  const size_t at = code.find(u"##");
  if (at == std::u16string_view::npos) return out;
  std::u16string_view rest = code.substr(at);
  if (rest.substr(0, 9) == u"##Action ") {
    out.kind = TerLinkCode::Action;
    out.id = ReadLong(rest.substr(9));
  } else {
    out.kind = TerLinkCode::Reference;
    out.id = rest.size() > 12 ? ReadLong(rest.substr(12)) : 0;
  }
  return out;
}

bool RewriteHyperlinkCodes(std::string& rtf,
                           const std::function<std::optional<std::string>(std::string_view code)>& replace,
                           bool* sawReference) {
  bool changed = false;
  size_t from = 0;
  for (;;) {
    const size_t word = rtf.find("HYPERLINK", from);
    if (word == std::string::npos) break;
    from = word + 9;
    // Only inside a field instruction.
    const size_t inst = rtf.rfind("\\fldinst", word);
    const size_t result = rtf.rfind("\\fldrslt", word);
    if (inst == std::string::npos || (result != std::string::npos && result > inst)) continue;
    const size_t open = rtf.find('"', from);
    if (open == std::string::npos) break;
    const size_t close = rtf.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::string code = rtf.substr(open + 1, close - open - 1);
    if (sawReference && code.rfind("##Reference ", 0) == 0) *sawReference = true;
    std::optional<std::string> by = replace ? replace(code) : std::nullopt;
    if (by && *by != code) {
      rtf.replace(open + 1, close - open - 1, *by);
      changed = true;
      from = open + 1 + by->size() + 1;
    } else {
      from = close + 1;
    }
  }
  return changed;
}
