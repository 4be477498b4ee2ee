/*
 * Ties each title message to the string id of its default text and works on arrays of current
 * texts that run parallel to the table. A string id is first turned into a row number, which then
 * indexes the caller's array. An array is normally filled with the defaults, then changed by title
 * texts, then read, with escaping for script strings on request. The functions also cope with
 * arrays shorter than the table.
 */
#include "common/TitleMessage.h"

#include "common/StringIds.h"
#include "platform/sys/StringTable.h"

// The position of a row is its index in every message array, so moving or inserting a row changes
// the meaning of arrays filled earlier. The number of rows before the end row must equal
// kTitleMessageCount: LoadDefaultTitleMessages sizes its target by the count but loops until the
// zero id.
const TitleMessage g_TitleMessages[kTitleMessageCount + 1] = {
    {u"YourAnswer", IDS_YOUR_ANSWER},
    {u"YourAnswerCorrect", IDS_YOUR_ANSWER_CORRECT},
    {u"YourAnswerCorrectSelected", IDS_YOUR_ANSWER_CORRECT_SELECTED},
    {u"YourAnswerIncorrectSelected", IDS_YOUR_ANSWER_INCORRECT_SELECTED},
    {u"YourAnswerCorrectNotSelected", IDS_YOUR_ANSWER_CORRECT_NOT_SELECTED},
    {u"YourAnswerIncorrectNotSelected", IDS_YOUR_ANSWER_INCORRECT_NOT_SELECTED},
    {u"CorrectAnswer", IDS_CORRECT_ANSWER},
    {u"NotAnswered", IDS_NOT_ANSWERED},
    {u"Question", IDS_QUESTION},
    {u"GoToQuestion", IDS_GO_TO_QUESTION},
    {u"TestFailed", IDS_TEST_FAILED},
    {u"TestPassed", IDS_TEST_PASSED},
    {u"TestNotGraded", IDS_TEST_NOT_GRADED},
    {u"TestScore", IDS_TEST_SCORE},
    {u"TestStudent", IDS_TEST_STUDENT},
    {u"TestSubmitted", IDS_TEST_SUBMITTED},
    {u"SurveySubmitted", IDS_SURVEY_SUBMITTED},
    {u"InfoSubmitted", IDS_INFO_SUBMITTED},
    {u"ErrCDSubmit", IDS_SUBMIT_LATER},
    {u"ErrCDConnect", IDS_NO_CONNECTION},
    {u"PrevLessonLoc", IDS_RETURN_TO_LAST_LOCATION},
    {u"MustAnswer", IDS_MUST_ANSWER_ALL},
    {u"Loading", IDS_LOADING},
    {u"EmailDate", IDS_EMAIL_DATE},
    {u"EmailFrom", IDS_EMAIL_FROM},
    {u"EmailSubject", IDS_EMAIL_SUBJECT},
    {u"EmailTo", IDS_EMAIL_TO},
    {u"MessageBoxOK", IDS_BUTTON_OK},
    {u"MessageBoxCancel", IDS_BUTTON_CANCEL},
    {u"MessageBoxPrint", IDS_BUTTON_PRINT},
    {u"MessageBoxDetails", IDS_BUTTON_DETAILS},
    {u"MoveUp", IDS_BUTTON_MOVE_UP},
    {u"MoveDown", IDS_BUTTON_MOVE_DOWN},
    {u"Rename", IDS_BUTTON_RENAME},
    {u"Delete", IDS_BUTTON_DELETE},
    {u"YourName", IDS_NAME_PROMPT},
    {u"MissingName", IDS_NAME_CAPTION},
    {u"YourEMail", IDS_EMAIL_PROMPT},
    {u"MissingEMail", IDS_EMAIL_CAPTION},
    {u"InvalidEMail", IDS_EMAIL_INVALID},
    {u"AddBookmark", IDS_ADD_BOOKMARK},
    {u"EditBookmark", IDS_EDIT_BOOKMARKS},
    {u"BookmarkMenu", IDS_BOOKMARKS_MENU},
    {u"CompCDPrompt", IDS_INSERT_MEDIA_CD},
    {u"MAPIError", IDS_MAIL_TEXT_FAILED},
    {u"QKTimeout", IDS_QK_SESSION_TIMED_OUT},
    {u"QKWrongNumQuests", IDS_QK_QUESTION_COUNT_CHANGED},
    {u"QKAlreadySubmitted", IDS_QK_ALREADY_SUBMITTED},
    {u"QKLogin", IDS_QK_LOGIN_NEEDED},
    {u"QKErrorSubmit", IDS_QK_SUBMIT_ERROR},
    {u"AICCErrorConn", IDS_AICC_NO_CONNECTION},
    {u"ErrorIO", IDS_SEND_IO_ERROR},
    {u"ErrorMail", IDS_SEND_MAIL_PROTOCOL_ERROR},
    {u"ErrorURL", IDS_SEND_BAD_URL},
    {u"ErrorSecurity", IDS_SEND_SECURITY_ERROR},
    {u"ErrorHost", IDS_SEND_NO_LOCAL_HOST},
    {u"AttemptsFeedback", IDS_FEEDBACK_NO_ATTEMPTS_LEFT},
    {u"CorrectFeedback", IDS_FEEDBACK_CORRECT},
    {u"IncorrectFeedback", IDS_FEEDBACK_INCORRECT},
    {u"UngradebleFeedback", IDS_FEEDBACK_UNGRADED},
    {nullptr, 0},
};

// The end row is never compared, so looking up id 0 answers -1 and not the row past the last
// message.
int FindTitleMessageRow(UINT id) {
  for (int i = 0; g_TitleMessages[i].id != 0; ++i)
    if (g_TitleMessages[i].id == id) return i;
  return -1;
}

bool LoadDefaultTitleMessages(WStringArray& target) {
  // Drops whatever the array held, including texts set by an earlier title.
  target.assign(kTitleMessageCount, WString());
  for (int i = 0; g_TitleMessages[i].id != 0; ++i) {
    const char16_t* text = vendule::sys::FindString(g_TitleMessages[i].id);
    target[size_t(i)] = WString(text);
  }
  return true;
}

bool SetTitleMessageText(WStringArray& messages, UINT id, const WString& text) {
  const int row = FindTitleMessageRow(id);
  if (row < 0) return true;
  // An array that was never filled, or is too short, is grown first; the rows added stay empty and
  // do not receive the default texts.
  if (messages.size() < size_t(kTitleMessageCount)) messages.resize(kTitleMessageCount);
  messages[size_t(row)] = text;
  return true;
}

bool GetTitleMessageText(const WStringArray& messages, UINT id, WString& out, bool escape) {
  out.Empty();
  const int row = FindTitleMessageRow(id);
  // The size test covers an array shorter than the table, whose absent rows read as empty.
  if (row >= 0 && size_t(row) < messages.size()) out = messages[size_t(row)];
  if (out.IsEmpty()) return false;
  if (escape) out = EscapeForScriptString(out);
  return true;
}

// The order of the replacements matters. The later ones insert backslashes of their own, which
// would be doubled if backslashes were not handled before them.
WString EscapeForScriptString(const WString& text) {
  WString s = text;
  // Backslashes first, so that a title's text cannot end the string early.
  s.Replace(u"\\", u"\\\\");
  // Must precede the replacement of single LFs, or the pair would lose its LF and come out as two
  // escapes, "\r" and "\n", instead of one line break.
  s.Replace(u"\r\n", u"\\n");
  s.Replace(u"'", u"\\'");
  s.Replace(u"\n", u"\\n");
  WString out;
  // No raw line break or other control character may end the line the
  // string is on.
  for (char16_t c : s.str()) {
    // Only a CR without a following LF can still be here.
    if (c == u'\r') out += u"\\r";
    else if (c == u'\t') out += u"\\t";
    else if (c > 255 || c < 0x20 || c == 0x7F) out += WString::Format(u"\\u%04X", unsigned(c));
    else out += c;
  }
  return out;
}
