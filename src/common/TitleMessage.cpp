#include "common/TitleMessage.h"

#include "platform/sys/StringTable.h"

const TitleMessage g_TitleMessages[kTitleMessageCount + 1] = {
    {u"YourAnswer", 32181},
    {u"YourAnswerCorrect", 32182},
    {u"YourAnswerCorrectSelected", 34554},
    {u"YourAnswerIncorrectSelected", 34555},
    {u"YourAnswerCorrectNotSelected", 34556},
    {u"YourAnswerIncorrectNotSelected", 34557},
    {u"CorrectAnswer", 32179},
    {u"NotAnswered", 32178},
    {u"Question", 32180},
    {u"GoToQuestion", 34537},
    {u"TestFailed", 32183},
    {u"TestPassed", 32184},
    {u"TestNotGraded", 34527},
    {u"TestScore", 32185},
    {u"TestStudent", 32186},
    {u"TestSubmitted", 32188},
    {u"SurveySubmitted", 34544},
    {u"InfoSubmitted", 32370},
    {u"ErrCDSubmit", 32018},
    {u"ErrCDConnect", 32163},
    {u"PrevLessonLoc", 32019},
    {u"MustAnswer", 32041},
    {u"Loading", 32474},
    {u"EmailDate", 32461},
    {u"EmailFrom", 32462},
    {u"EmailSubject", 32463},
    {u"EmailTo", 32464},
    {u"MessageBoxOK", 32465},
    {u"MessageBoxCancel", 32467},
    {u"MessageBoxPrint", 32466},
    {u"MessageBoxDetails", 32468},
    {u"MoveUp", 32478},
    {u"MoveDown", 32479},
    {u"Rename", 32480},
    {u"Delete", 32481},
    {u"YourName", 32173},
    {u"MissingName", 32174},
    {u"YourEMail", 32175},
    {u"MissingEMail", 32176},
    {u"InvalidEMail", 32177},
    {u"AddBookmark", 32475},
    {u"EditBookmark", 32476},
    {u"BookmarkMenu", 32477},
    {u"CompCDPrompt", 32336},
    {u"MAPIError", 34629},
    {u"QKTimeout", 32189},
    {u"QKWrongNumQuests", 32190},
    {u"QKAlreadySubmitted", 32191},
    {u"QKLogin", 32458},
    {u"QKErrorSubmit", 32459},
    {u"AICCErrorConn", 32460},
    {u"ErrorIO", 32469},
    {u"ErrorMail", 32470},
    {u"ErrorURL", 32471},
    {u"ErrorSecurity", 32472},
    {u"ErrorHost", 32473},
    {u"AttemptsFeedback", 34759},
    {u"CorrectFeedback", 34760},
    {u"IncorrectFeedback", 34761},
    {u"UngradebleFeedback", 34851},
    {nullptr, 0},
};

int FindTitleMessageRow(UINT id) {
  for (int i = 0; g_TitleMessages[i].id != 0; ++i)
    if (g_TitleMessages[i].id == id) return i;
  return -1;
}

BOOL LoadDefaultTitleMessages(WStringArray& target) {
  target.assign(kTitleMessageCount, WString());
  for (int i = 0; g_TitleMessages[i].id != 0; ++i) {
    const char16_t* text = vendule::sys::FindString(g_TitleMessages[i].id);
    target[size_t(i)] = WString(text);
  }
  return TRUE;
}

BOOL SetTitleMessageText(WStringArray& messages, UINT id, const WString& text) {
  const int row = FindTitleMessageRow(id);
  if (row < 0) return TRUE;
  if (messages.size() < size_t(kTitleMessageCount)) messages.resize(kTitleMessageCount);
  messages[size_t(row)] = text;
  return TRUE;
}

BOOL GetTitleMessageText(const WStringArray& messages, UINT id, WString& out, BOOL escape) {
  out.Empty();
  const int row = FindTitleMessageRow(id);
  if (row >= 0 && size_t(row) < messages.size()) out = messages[size_t(row)];
  if (out.IsEmpty()) return FALSE;
  if (escape) out = EscapeForScriptString(out);
  return TRUE;
}

WString EscapeForScriptString(const WString& text) {
  WString s = text;
  // Backslashes first, so that a title's text cannot end the string early.
  s.Replace(u"\\", u"\\\\");
  s.Replace(u"\r\n", u"\\n");
  s.Replace(u"'", u"\\'");
  s.Replace(u"\n", u"\\n");
  WString out;
  // No raw line break or other control character may end the line the
  // string is on.
  for (char16_t c : s.str()) {
    if (c == u'\r') out += u"\\r";
    else if (c == u'\t') out += u"\\t";
    else if (c > 255 || c < 0x20 || c == 0x7F) out += WString::Format(u"\\u%04X", unsigned(c));
    else out += c;
  }
  return out;
}
