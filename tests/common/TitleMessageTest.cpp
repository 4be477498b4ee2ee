/*
 * Checks the table of title messages against the array of texts that runs parallel to it. An id is
 * looked up to a table row, and that row number is the index of its text in the array. Defaults
 * are loaded first, a title then replaces single texts, and reading a text back can escape it for
 * a script string. The tests share no array; each that needs texts loads its own.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/StringIds.h"
#include "common/TitleMessage.h"
#include "platform/sys/StringTable.h"

namespace {

struct Row {
  int row;
  const char16_t* key;
  UINT id;
  const char16_t* text;
};

TEST(TitleMessages, RowsKeysAndDefaultTexts) {
  const Row rows[] = {
      {0, u"YourAnswer", 32181, u"Your answer: "},
      {5, u"YourAnswerIncorrectNotSelected", 34557, u"Your answer (incorrect, not selected): "},
      {18, u"ErrCDSubmit", 32018,
       u"%s could not submit your results at this time.\nTo submit your information, connect to the internet "
       u"and double click on the icon which has been created for you on your desktop."},
      {22, u"Loading", 32474, u"Loading %s\nPlease Wait ..."},
      {41, u"EditBookmark", 32476, u"Edit Bookmarks..."},
      {44, u"MAPIError", 34629, u"Send Mail failed to send message text."},
      {59, u"UngradebleFeedback", 34851, u"Thank you."},
  };
  WStringArray messages;
  // The checks below index the array by row, so a failed load has to end the test here.
  ASSERT_TRUE(LoadDefaultTitleMessages(messages));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // A wrong row, perhaps a negative one, would make the next line read outside the table, so
    // this check stops the test.
    ASSERT_EQ(FindTitleMessageRow(r.id), r.row);
    EXPECT_EQ(WString(g_TitleMessages[r.row].key), WString(r.key));
    WString out;
    EXPECT_TRUE(GetTitleMessageText(messages, r.id, out, false));
    EXPECT_EQ(out, WString(r.text));
  }

  // 60 rows with distinct ids, each with a default text, then the end row.
  std::set<UINT> ids;
  for (int i = 0; i < kTitleMessageCount; ++i) {
    ids.insert(g_TitleMessages[i].id);
    EXPECT_FALSE(messages[size_t(i)].IsEmpty()) << g_TitleMessages[i].id;
  }
  EXPECT_EQ(ids.size(), size_t(kTitleMessageCount));
  // The end row has id 0 but no entry in the array. A lookup that took 0 for a real id would index
  // one past the last text, which is why 0 is also among the unknown ids below.
  EXPECT_EQ(g_TitleMessages[kTitleMessageCount].id, 0u);
  EXPECT_EQ(messages.size(), size_t(kTitleMessageCount));
}

TEST(TitleMessages, UnknownIdsGiveNothing) {
  WStringArray messages;
  LoadDefaultTitleMessages(messages);
  const WStringArray before = messages;
  for (UINT id : {0u, IDS_APP_TITLE, IDS_TEST_RESULTS, 99999u}) {
    WString out(u"stale");
    EXPECT_FALSE(GetTitleMessageText(messages, id, out, true)) << id;
    // A failed read clears the output, so a caller that ignores the result does not go on with an
    // older text.
    EXPECT_TRUE(out.IsEmpty());
    // Setting an unknown id returns true although nothing is stored. The result therefore does not
    // tell whether the id exists; the comparison after the loop shows that the array is untouched.
    EXPECT_TRUE(SetTitleMessageText(messages, id, u"x"));
  }
  EXPECT_EQ(messages, before);
  WString out;
  EXPECT_FALSE(GetTitleMessageText(WStringArray(), IDS_YOUR_ANSWER, out, false));  // nothing loaded yet
}

TEST(TitleMessages, TitlesReplaceTextsUntilTheDefaultsReturn) {
  WStringArray messages;
  LoadDefaultTitleMessages(messages);
  SetTitleMessageText(messages, IDS_TEST_PASSED, u"BESTANDEN");
  SetTitleMessageText(messages, IDS_TEST_FAILED, u"DURCHGEFALLEN");
  // An empty replacement is stored as such: reading it then returns false and does not fall back
  // to the default text.
  SetTitleMessageText(messages, IDS_FEEDBACK_CORRECT, u"");
  WString out;
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_TEST_PASSED, out, false));
  EXPECT_EQ(out, WString(u"BESTANDEN"));
  EXPECT_FALSE(GetTitleMessageText(messages, IDS_FEEDBACK_CORRECT, out, false));  // emptied
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_TEST_SCORE, out, false));
  EXPECT_EQ(out, WString(u"SCORE: "));

  // A later title that replaces fewer texts starts again from the defaults.
  LoadDefaultTitleMessages(messages);
  SetTitleMessageText(messages, IDS_TEST_PASSED, u"OK");
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_TEST_FAILED, out, false));
  EXPECT_EQ(out, WString(u"FAILED"));
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_FEEDBACK_CORRECT, out, false));
  EXPECT_EQ(out, WString(u"Correct!"));
  EXPECT_EQ(messages.size(), size_t(kTitleMessageCount));
}

TEST(TitleMessages, EscapesForScriptStrings) {
  struct Case {
    const char16_t* text;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"It's\r\nfine", u"It\\'s\\nfine"},
      {u"a\r\n\nb", u"a\\n\\nb"},
      {u"lone\rCR", u"lone\\rCR"},
      {u"tab\there", u"tab\\there"},
      {u"bell\a esc\x1B del\x7F", u"bell\\u0007 esc\\u001B del\\u007F"},
      {u"line\u2028sep", u"line\\u2028sep"},
      {u"\u20AC 5", u"\\u20AC 5"},
      {u"caf\u00e9 \u0100", u"caf\u00e9 \\u0100"},
      {u"say \"hi\"", u"say \"hi\""},
      {u"C:\\dir\\", u"C:\\\\dir\\\\"},
      {u"\\'", u"\\\\\\'"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForScriptString(c.text), WString(c.want)) << WString(c.text).ToUtf8();

  WStringArray messages;
  LoadDefaultTitleMessages(messages);
  SetTitleMessageText(messages, IDS_FEEDBACK_NO_ATTEMPTS_LEFT, u"Don't\r\ngive up \u2013 try again");
  WString out;
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_FEEDBACK_NO_ATTEMPTS_LEFT, out, true));
  EXPECT_EQ(out, WString(u"Don\\'t\\ngive up \\u2013 try again"));
  // Escaping works on the output only: the stored text still has its CR LF and its dash.
  EXPECT_TRUE(GetTitleMessageText(messages, IDS_FEEDBACK_NO_ATTEMPTS_LEFT, out, false));
  EXPECT_EQ(out, WString(u"Don't\r\ngive up \u2013 try again"));
}

}  // namespace
