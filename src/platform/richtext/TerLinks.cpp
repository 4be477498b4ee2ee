/*
 * Picks kind and number out of a link code, and swaps the codes of hyperlink fields by reading the
 * RTF into a document, editing the field instructions and writing it back. The two entry points
 * share no state. The caller's text is replaced at the very end, and only if some code really
 * changed.
 */
#include "platform/richtext/TerLinks.h"

#include <cstdint>

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/text/Codec.h"

namespace {

long ReadLong(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    // Clamping in the loop keeps v * 10 from overflowing on long digit runs. The cap is
    // 2147483648, one above INT32_MAX, so that "-2147483648" still comes out exactly; line ends
    // cut the positive case.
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
    // Twelve is the length of "##Reference "; a shorter rest, such as "##Action" without its
    // blank, gives id 0.
    out.id = rest.size() > 12 ? ReadLong(rest.substr(12)) : 0;
  }
  return out;
}

bool RewriteHyperlinkCodes(std::string& rtf,
                           const std::function<std::optional<std::string>(std::string_view code)>& replace,
                           bool* sawReference) {
  RichDocument doc = RtfReader::Read(rtf);
  bool changed = false;
  for (RichField& field : doc.fields) {
    if (!field.IsHyperlink()) continue;
    const std::u16string code = field.LinkCode();
    if (sawReference && code.rfind(u"##Reference ", 0) == 0) *sawReference = true;
    std::optional<std::string> by = replace ? replace(Utf16ToUtf8(code)) : std::nullopt;
    if (!by) continue;
    std::u16string now;
    for (char16_t c : Utf8ToUtf16(*by)) {
      if (c == u'"') now += u"%22";
      else now += c;
    }
    if (now == code) continue;
    // The code's place in the instruction: after the field's kind.
    std::u16string& inst = field.instruction;
    const size_t kind = inst.find_first_not_of(u" \t");
    const size_t after = kind == std::u16string::npos ? inst.size() : inst.find_first_of(u" \t\"", kind);
    // Searching behind the field's kind keeps a code that equals part of the word HYPERLINK from
    // matching there. An empty code has no place, so the instruction is rebuilt.
    const size_t at =
        code.empty() ? std::u16string::npos : inst.find(code, after == std::u16string::npos ? inst.size() : after);
    if (at != std::u16string::npos) inst.replace(at, code.size(), now);
    else inst = u"HYPERLINK \"" + now + u"\"";
    changed = true;
  }
  if (changed) rtf = RtfWriter::Write(doc);
  return changed;
}
