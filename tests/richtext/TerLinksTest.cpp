/*
 * Checks two helpers for link codes: one sorts a code into a kind and a number, the other replaces
 * the codes of hyperlink fields inside RTF text. The parser is driven by a table. The rewriter
 * runs on a single RTF string with a callback that both records each code it is handed and picks
 * the replacement. The result is then read back through RtfReader, so the rewritten text must
 * still parse as RTF.
 */
#include <gtest/gtest.h>

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/TerLinks.h"

namespace {

TEST(TerLinks, ParseLinkCode) {
  struct Case {
    std::u16string code;
    TerLinkCode::Kind kind;
    long id;
  };
  // The marker may follow other text ("x##Reference 44"), and the number ends at the first
  // character that is no digit, so "7x" gives 7. Without a number the id is 0. Values out of range
  // stop at the 32-bit limits, whatever the width of long.
  const Case cases[] = {
      {u"##Action 12", TerLinkCode::Action, 12},
      {u"##Action   7x", TerLinkCode::Action, 7},
      {u"##Reference 3", TerLinkCode::Reference, 3},
      {u"x##Reference 44", TerLinkCode::Reference, 44},
      {u"##Ref", TerLinkCode::Reference, 0},
      {u"http://example.org/", TerLinkCode::None, 0},
      {u"##Action 99999999999", TerLinkCode::Action, 2147483647},
      {u"##Action -99999999999", TerLinkCode::Action, -2147483647 - 1},
      {u"##Action nothing", TerLinkCode::Action, 0},
  };
  for (const Case& c : cases) {
    TerLinkCode got = ParseLinkCode(c.code);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.id, c.id);
  }
}

// Every hyperlink is rewritten, also those before a later merge field, in
// lower case or with an unquoted code; texts that only look like links stay.
TEST(TerLinks, RewritesEveryHyperlinkOfTheCopiedText) {
  std::string rtf =
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"##Action 5\"}{\\fldrslt web}} "
      "{\\field{\\*\\fldinst MERGEFIELD name}{\\fldrslt x}} "
      "{\\field{\\*\\fldinst {HYPERLINK \"##Action 6\"}}{\\fldrslt mail}} "
      "{\\field{\\*\\fldinst HYPERLINK \"##Reference 2\"}{\\fldrslt ref}} "
      "{\\field{\\*\\fldinst hyperlink \"##Action 8\"}{\\fldrslt lower}} "
      "{\\field{\\*\\fldinst HYPERLINK ##Action}{\\fldrslt bare \"quoted\" words}} "
      "{\\field{\\*\\fldinst HYPERLINK \"##Action 9\"}{\\fldrslt HYPERLINK \"kept\"}}}";
  bool reference = false;
  std::vector<std::string> seen;
  const bool changed = RewriteHyperlinkCodes(
      rtf,
      [&](std::string_view code) -> std::optional<std::string> {
        // Codes arrive without their quotes. Returning nullopt keeps the code as it is, while an
        // empty string is a real replacement that leaves the link with an empty code.
        seen.emplace_back(code);
        if (code == "##Action 5") return std::string("http://example.org/?q=\"x\"");
        if (code == "##Action 6") return std::string("MailTo:a@example.org");
        if (code == "##Action 8") return std::string("http://lower.example/");
        if (code == "##Action") return std::string("http://bare.example/");
        if (code == "##Action 9") return std::string();
        return std::nullopt;
      },
      &reference);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(reference);
  // Codes come in document order, and the merge field is never offered.
  EXPECT_EQ(seen, (std::vector<std::string>{"##Action 5", "##Action 6", "##Reference 2", "##Action 8", "##Action",
                                            "##Action 9"}));
  const RichDocument doc = RtfReader::Read(rtf);
  std::vector<std::u16string> codes;
  for (int f : doc.Hyperlinks()) codes.push_back(doc.fields[size_t(f)].LinkCode());
  // Quotes inside a replacement become %22, because a plain quote would end the quoted code early.
  EXPECT_EQ(codes,
            (std::vector<std::u16string>{u"http://example.org/?q=%22x%22", u"MailTo:a@example.org", u"##Reference 2",
                                         u"http://lower.example/", u"http://bare.example/", u""}));
  // Shown words stay as they were.
  EXPECT_NE(doc.GetPlainText().find(u"bare \"quoted\" words"), std::u16string::npos);
  EXPECT_NE(doc.GetPlainText().find(u"HYPERLINK \"kept\""), std::u16string::npos);

  // The text ends inside the quoted code, with neither quote nor braces closed; only the absence
  // of an exception is checked.
  std::string cut = "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"##Action 5";
  EXPECT_NO_THROW(RewriteHyperlinkCodes(cut, [](std::string_view) { return std::string("y"); }));
}

}  // namespace
