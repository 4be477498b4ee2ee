// Hyperlink codes of text blocks ("##Action <id>", "##Reference <id>") and
// the rewriting of link codes in RTF copied out of a control.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TerLinkCode {
  enum Kind { None, Action, Reference };
  Kind kind = None;
  long id = 0;
};

// The code as stored (without quotes). No "##": None. "##Action " then a
// number: Action. Any other "##": Reference, with the number 12 characters
// after the "##". Numbers are read like wtol (leading blanks, sign, digits),
// saturated to 32 bits.
TerLinkCode ParseLinkCode(std::u16string_view code);

// Reads an RTF text and calls `replace` with the code of every hyperlink
// field (the kind in any case, the code quoted or not), in order; an answer
// replaces the code (a quote in it becomes %22) and the text is written
// again. A "##Reference " code sets *sawReference. Answers whether anything
// changed.
bool RewriteHyperlinkCodes(std::string& rtf,
                           const std::function<std::optional<std::string>(std::string_view code)>& replace,
                           bool* sawReference = nullptr);
