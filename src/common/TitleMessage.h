// The fixed table of title messages: texts the viewer shows or writes on a
// title's behalf, named by a key and by the string id of the default text. A
// message array holds one current text per row, in table order; it starts
// with the defaults and a title may replace any of them.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

struct TitleMessage {
  const char16_t* key;  // a name for people and tools; lookups use the id
  UINT id;              // string-table id of the default text; 0 ends the table
};

constexpr int kTitleMessageCount = 60;
// The 60 rows followed by the end row.
extern const TitleMessage g_TitleMessages[kTitleMessageCount + 1];

// Row of the first entry with this id, or -1.
int FindTitleMessageRow(UINT id);

// The operations below work on a message array owned by the caller (the
// application-wide settings object keeps one).

// Fills `target` with exactly 60 default texts (empty where the string table
// lacks the id). Returns true.
bool LoadDefaultTitleMessages(WStringArray& target);
// Replaces the text of the row with this id; an id that no row has is
// ignored. Returns true.
bool SetTitleMessageText(WStringArray& messages, UINT id, const WString& text);
// `out` receives the current text of the row with this id (empty for an id
// that no row has). With `escape` set the text is prepared for a single-quoted
// script string (EscapeForScriptString). True when the text is not empty.
bool GetTitleMessageText(const WStringArray& messages, UINT id, WString& out, bool escape);

// Text made safe inside a single-quoted script string: backslashes doubled,
// CR LF and LF as backslash "n", a lone CR as backslash "r", a tab as
// backslash "t", apostrophes as backslash apostrophe, and other control
// characters and characters above 255 as "\u" and four upper-case
// hexadecimal digits.
WString EscapeForScriptString(const WString& text);
