// Results markup and variables markup (one element per line) turned into
// URL-encoded form fields, and the small line readers that go with them.
#pragma once
#include <string_view>

#include "platform/text/WString.h"

// SubmitType
enum SubmitType : int {
  SUBMIT_NONE = 0,
  SUBMIT_EMAIL_TEXT = 1,
  SUBMIT_EMAIL_XML = 2,
  SUBMIT_HTTP_POST = 3,
  SUBMIT_HTTP_GET = 4,
  SUBMIT_ONLINE_FORM = 5,
};

// Appends the form data built from `body` to `formData`. For the online form
// (type 5) only the learner's name, the answers, the score and the variables
// are sent, named "entry.N.single" by position. 0 when the body is empty.
int ResultsToFormFields(std::u16string_view body, WString& formData, int type);

// The text between the first `tag` (a full opening tag such as "<score>") in
// `line` and the first "</" after it. 0 and `value` unchanged when either is
// missing.
int GetTagValue(std::u16string_view line, std::u16string_view tag, WString& value);

// "&lt", "&gt", "&amp" (each with the ";" after it) and "&#xHHHH;" decoded;
// any other "&" is copied as it is.
void XmlEntityDecode(std::u16string_view text, WString& out);

// "%" and two hexadecimal digits become that one character (0 to 255); a "%"
// without two digits after it is copied as it is.
void UrlDecode(std::u16string_view text, WString& out);

// Splits at carriage returns and line feeds; empty lines vanish.
WStringArray SplitLines(std::u16string_view text);
