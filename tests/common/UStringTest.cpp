/*
 * Checks a string class that holds bytes and, beside them, a wide copy. The wide copy is filled
 * when first asked for, as UTF-8 or ANSI depending on the getter, or kept from the wide text that
 * was set. Changing the bytes must drop or renew it, and locking the buffer decides whether it may
 * be kept at all. Many tests tell the two sources apart by reading UTF-8 bytes through the ANSI
 * getter, which shows different characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/StringIds.h"
#include "common/UString.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Codec.h"

namespace {

// Uses the stored length, so bytes after an embedded NUL would count in a comparison too.
std::string Bytes(const CUString& s) { return std::string(s.GetBytes(), size_t(s.GetLength())); }

TEST(UString, Utf8AndAnsiConversions) {
  CUString s;
  s.SetWide(u"\u00e9");
  EXPECT_EQ(Bytes(s), "\xC3\xA9");
  EXPECT_EQ(s.GetWide(), u"\u00e9");

  s.SetBytes("caf\xC3\xA9 \xF0\x9F\x98\x80 \xFF");  // invalid byte at the end
  EXPECT_EQ(s.GetWide(), u"caf\u00e9 \U0001F600 \uFFFD");
  // Both calls must return the same object: the reference is to the stored copy, not to a text
  // made anew each time.
  EXPECT_EQ(&s.GetWide(), &s.GetWide());

  CUString withNul("ab\0cd", 5);
  EXPECT_EQ(withNul.GetLength(), 5);
  EXPECT_EQ(withNul.GetWide(), u"ab");  // the wide copy ends at the first NUL

  s.SetWideAnsi(u"\u20ac\u00e9\u4e2d");
  // The euro sign is the single byte 0x80 in this code page, and a character it lacks becomes "?".
  EXPECT_EQ(Bytes(s), "\x80\xE9?");
  CUString fromAnsi(s.GetBytes());
  EXPECT_EQ(fromAnsi.GetWideAnsi(), u"\u20ac\u00e9?");

  s.Format(u"%s=%d", u"\u00e9", 5);
  EXPECT_EQ(Bytes(s), "\xC3\xA9=5");
  EXPECT_TRUE(s.LoadString(IDS_APP_TITLE));
  EXPECT_EQ(Bytes(s), "Vendule");
  EXPECT_TRUE(s.LoadString(1));  // no such string: empty, still true
  EXPECT_TRUE(s.IsEmpty());
  // The string is empty but has bytes, so it equals "". One that never had bytes compares as -1,
  // as further tests show.
  EXPECT_EQ(s.Compare(""), 0);

  CUString nul(nullptr);
  EXPECT_EQ(std::string(nul.GetBytes()), "");
  CUString negative("abc", -4);
  EXPECT_EQ(negative.GetLength(), 0);
}

TEST(UString, LockedBufferRules) {
  CUString s;
  s.SetBytes("hello");
  // Locking keeps the present text and makes room for at least the given number of bytes.
  char* p = s.LockBuffer(8);
  EXPECT_TRUE(s.IsLocked());
  EXPECT_EQ(std::string(p), "hello");
  std::memcpy(p, "goodbye!", 8);  // NOLINT(bugprone-not-null-terminated-result): the buffer ends after it
  s.UnlockBuffer();
  EXPECT_FALSE(s.IsLocked());
  EXPECT_EQ(Bytes(s), "goodbye!");
  EXPECT_EQ(s.GetWide(), u"goodbye!");
  // The call without a length measured the text itself; with a length, the string is cut to it.
  // The buffer keeps its size of 8, so the later 100 is clamped to 8 and not to the 4 set here.
  s.LockBuffer(0);
  s.UnlockBuffer(4);
  EXPECT_EQ(Bytes(s), "good");
  s.LockBuffer(0);
  s.UnlockBuffer(100);  // clamped to the buffer
  EXPECT_EQ(s.GetLength(), 8);

  // While locked, setting from wide text leaves the wide copy empty: it is
  // later filled from the bytes (here through the ANSI code page).
  CUString locked;
  locked.LockBuffer(4);
  locked.SetWide(u"\u00e9");
  EXPECT_EQ(locked.GetWideAnsi(), u"\u00c3\u00a9");
  CUString unlocked;
  unlocked.SetWide(u"\u00e9");
  // The wide text that was set is returned as it is. Had it been decoded from the bytes C3 A9
  // through the ANSI code page, it would be two characters, as in the locked case.
  EXPECT_EQ(unlocked.GetWideAnsi(), u"\u00e9");

  // Copies take the wide text only from an unlocked source into an unlocked
  // target.
  CUString copyOfUnlocked(unlocked);
  EXPECT_FALSE(copyOfUnlocked.IsLocked());
  EXPECT_EQ(copyOfUnlocked.GetWideAnsi(), u"\u00e9");
  CUString src;
  src.SetWide(u"\u00e9");
  src.LockBuffer(0);
  CUString copyOfLocked(src);
  EXPECT_FALSE(copyOfLocked.IsLocked());
  EXPECT_EQ(copyOfLocked.GetWideAnsi(), u"\u00c3\u00a9");
  CUString target;
  target.LockBuffer(0);
  target = unlocked;
  EXPECT_EQ(target.GetWideAnsi(), u"\u00c3\u00a9");
  CUString plain;
  plain = unlocked;
  EXPECT_EQ(plain.GetWideAnsi(), u"\u00e9");
  const CUString& same = plain;
  // Assigning a string to itself must not release the bytes before they are copied.
  plain = same;
  EXPECT_EQ(Bytes(plain), "\xC3\xA9");
}

TEST(UString, AppendAndReplace) {
  CUString s("a\r\nb\nc");
  EXPECT_EQ(s.Replace("\r\n", "\n"), 1);
  // The step before turned CR LF into LF, so each LF now gets exactly one CR. Without it, the
  // first line end would become CR CR LF.
  EXPECT_EQ(s.Replace("\n", "\r\n"), 2);
  EXPECT_EQ(Bytes(s), "a\r\nb\r\nc");
  EXPECT_EQ(s.Replace("x", "y"), -1);
  EXPECT_EQ(s.Replace("", "y"), -1);
  EXPECT_EQ(Bytes(s), "a\r\nb\r\nc");
  CUString t("aaa");
  EXPECT_EQ(t.Replace("aa", "b"), 1);  // no overlaps
  EXPECT_EQ(Bytes(t), "ba");
  EXPECT_EQ(t.Replace("a", "long"), 1);
  EXPECT_EQ(Bytes(t), "blong");
  EXPECT_EQ(t.Replace("blong", nullptr), 1);
  EXPECT_EQ(t.GetLength(), 0);

  CUString u;
  u.SetWide(u"x");
  u += CUString("y");
  u += "z";
  u += nullptr;
  u += '!';
  EXPECT_EQ(Bytes(u), "xyz!");
  EXPECT_EQ(u.GetWide(), u"xyz!");  // the wide copy follows the bytes
  // Source and target are the same buffer here, which has to grow while it is being read.
  u += u;
  EXPECT_EQ(Bytes(u), "xyz!xyz!");
  CUString empty;
  empty += "";
  EXPECT_EQ(empty.Compare(""), -1);  // still no bytes
}

// Positions count from the start of the string, not from the start given to the search: "o" from 5
// is found at 7. A start that is negative or past the end finds nothing.
TEST(UString, SearchCompareAndSubstrings) {
  CUString s("hello world");
  struct {
    const char* pattern;
    int start, want;
  } finds[] = {{"o", 0, 4},   {"o", 5, 7},   {"world", 0, 6}, {"x", 0, -1},
               {"d", 11, -1}, {"d", 10, 10}, {"h", 12, -1},   {"h", -1, -1}};
  for (const auto& f : finds) EXPECT_EQ(s.Find(f.pattern, f.start), f.want) << f.pattern << f.start;
  EXPECT_EQ(CUString().Find("a"), -1);
  EXPECT_EQ(CUString("ab\0cd", 5).Find("cd"), -1);  // searches stop at a NUL

  struct {
    const char* other;
    int want;
  } compares[] = {{"hello world", 0}, {"hello", 1}, {"hello worlds", -1}, {"i", -1}, {"\xE9", -1}};
  for (const auto& c : compares) EXPECT_EQ(s.Compare(c.other), c.want) << c.other;
  EXPECT_EQ(CUString("\xE9").Compare("a"), 1);  // bytes are unsigned
  EXPECT_EQ(CUString().Compare(""), -1);
  CUString emptied("x");
  emptied.Empty();
  // Emptying drops the bytes altogether, so the string is again less than "", while setting a null
  // pointer below leaves an empty text equal to it.
  EXPECT_EQ(emptied.Compare(""), -1);
  CUString nulOnly;
  nulOnly.SetBytes(nullptr);
  EXPECT_EQ(nulOnly.Compare(""), 0);

  // Counts and starts out of range are clamped. A negative start becomes 0 without shortening the
  // count, so Mid(-3, 2) still gives two characters.
  struct {
    CUString got;
    const char* want;
  } subs[] = {
      {s.Left(5), "hello"},         {s.Left(-1), ""},
      {s.Left(50), "hello world"},  {s.Right(5), "world"},
      {s.Right(50), "hello world"}, {s.Right(-2), ""},
      {s.Mid(6, 3), "wor"},         {s.Mid(6, 50), "world"},
      {s.Mid(-3, 2), "he"},         {s.Mid(11, 2), ""},
      {s.Mid(40, 2), ""},           {s.Mid(3, -1), ""},
      {s.MidToEnd(6), "world"},     {s.MidToEnd(-5), "hello world"},
      {s.MidToEnd(20), ""},         {CUString().Left(3), ""},
      {CUString().Mid(1, 2), ""},
  };
  for (const auto& c : subs) EXPECT_EQ(Bytes(c.got), c.want);
}

}  // namespace
