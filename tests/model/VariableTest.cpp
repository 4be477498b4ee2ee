/*
 * Exercises CVariable and the free functions around it: reading from XML and binary records,
 * Modify on numbers, texts and dates, values that follow the clock, RAND expressions, lookup by
 * reference, and the decision whether a variable is saved. Most tests run a table of inputs
 * against fresh variables. Several depend on process-wide state, namely the clock, the variable
 * services, the random generator and the string mode, so a test must install or seed what it needs
 * before it touches a variable. ClockScope and FakeServices do this for their own lifetime.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <set>

#include "LegacyBytes.h"
#include "actions/Test.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "model/VariableServices.h"
#include "platform/text/ManualClock.h"

namespace {

// Date and time texts in these tests are those of the C locale.
const bool kVariableCLocale = [] { return setenv("LC_ALL", "C", 1) == 0; }();

// Installs a manual clock starting at time 0, January 1, 1970, and uninstalls it in the
// destructor, so a test that leaves early through an ASSERT does not leave a dangling clock
// behind.
struct ClockScope {
  ManualClock clock{0};
  ClockScope() { SetClock(&clock); }
  ~ClockScope() { SetClock(nullptr); }
};

// Records what variables ask of the layers above the model.
struct FakeServices : IVariableServices {
  // Objects listed here answer true to GetPersistSetting; everything else answers false.
  std::set<const CBaseObject*> persisting;
  std::vector<CBaseObject*> answersCleared;
  std::vector<CVariable*> timeUpdates;
  // Only records the request and leaves the variable's value alone, so a test can count the calls.
  void UpdateTimeVariable(CVariable* v) override { timeUpdates.push_back(v); }
  bool GetPersistSetting(const CBaseObject* o) override { return persisting.count(o) != 0; }
  void ClearAnswerProcessed(CBaseObject* q) override { answersCleared.push_back(q); }
  // Registers itself on construction, so it has to exist before the first call that needs
  // services. Declared ahead of the title in a test, it is also destroyed after it.
  FakeServices() { SetVariableServices(this); }
  ~FakeServices() override { SetVariableServices(nullptr); }
};

// A content object of a given kind.
struct VariableKindObject : CBaseObject {
  // In kind(kind) the outer name is the member and the inner one the parameter. GetKind then
  // reports whatever kind the test chose.
  VariableKindObject(CTitleData* t, CBaseObject* parent, uint32_t kind)
      : CBaseObject(t, parent, TAG_CWOB, WString()), kind(kind) {}
  uint32_t GetKind() const override { return kind; }
  uint32_t kind;
};

// Hands back the child with its own type, so a tree can be built and its nodes named in one
// expression.
template <class T>
T* Add(CBaseObject* parent, T* child) {
  parent->AppendChild(child);
  return child;
}

// The XML document dies on return, so the variable may keep nothing that points into it. If
// ReadXml throws, the unique_ptr frees the half-read variable while the exception travels on to
// the test.
std::unique_ptr<CVariable> ReadVariable(CTitleData* title, const char* xml) {
  TiXmlDocument doc;
  doc.Parse(xml);
  auto v = std::make_unique<CVariable>();
  v->ReadXml(title, doc.RootElement());
  return v;
}

TEST(Variable, ReadsXmlWithDefaults) {
  CTitleData title;
  // Flag elements count by presence, whatever their text: persist_variable holding "ignored" still
  // sets VARF_PERSIST. varnotvisible counts by value, so 1 hides and 0 does not. With both bounds
  // and randominit_variable present, 1 and 6 replace the initial value 4 by RAND(1,6); the row
  // with an empty upper bound and no such flag keeps 4. Unknown children and attributes are
  // skipped.
  struct Case {
    const char* xml;
    int32_t id, reference;
    const char16_t* name;
    const char16_t* value;
    uint32_t flags, state;
  } cases[] = {
      {"<variable/>", 0, 0, u"Unknown", u"", 0, 0},
      {"<variable id=\"7\" referenceobjectid=\"3\" other=\"x\"><name>Score</name><initialvalue>5</initialvalue>"
       "<persist_variable>ignored</persist_variable><readonly_variable/><unknown/></variable>",
       7, 3, u"Score", u"5", VARF_PERSIST | VARF_READONLY, 0},
      {"<variable><name>Dice</name><initialvalue>4</initialvalue><randinitmin>1</randinitmin>"
       "<randinitmax>6</randinitmax><randominit_variable/></variable>",
       0, 0, u"Dice", u"RAND(1,6)", VARF_RANDOMINIT, 0},
      {"<variable><initialvalue>4</initialvalue><randinitmin>1</randinitmin><randinitmax></randinitmax></variable>", 0,
       0, u"Unknown", u"4", 0, 0},
      {"<variable><varnotvisible>1</varnotvisible><reserved_variable/><autoscore_variable/></variable>", 0, 0,
       u"Unknown", u"", VARF_RESERVED | VARF_AUTOSCORE, VARSTATE_HIDDEN},
      {"<variable><varnotvisible>0</varnotvisible></variable>", 0, 0, u"Unknown", u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto v = ReadVariable(&title, c.xml);
    EXPECT_EQ(v->m_nId, c.id);
    EXPECT_EQ(v->m_nReferenceId, c.reference);
    EXPECT_EQ(v->m_strName, c.name);
    EXPECT_EQ(v->m_strInitialValue, c.value);
    // Reading also starts the current value off as the initial value.
    EXPECT_EQ(v->m_strValue, c.value);
    EXPECT_EQ(v->m_dwFlags, c.flags);
    EXPECT_EQ(v->m_dwState, c.state);
  }
  auto v = ReadVariable(&title,
                        "<variable><lastupdated>1200</lastupdated><glimmerlynarname>mv</glimmerlynarname></variable>");
  EXPECT_EQ(v->m_tLastUpdated, 1200);
  EXPECT_EQ(v->m_strExternalName, u"mv");
}

// Covers an empty number, an empty visibility value, and a name whose text is preceded by a child
// element. Each must raise the parsing error instead of falling back to a default.
TEST(Variable, MalformedXmlValuesThrowNamingTheElement) {
  CTitleData title;
  for (const char* xml : {"<variable><lastupdated/></variable>", "<variable><varnotvisible/></variable>",
                          "<variable><name><b/>x</name></variable>"}) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(ReadVariable(&title, xml), CXMLParsingError);
  }
}

TEST(Variable, NewVariablesTakeTheTitlesNextIdUnlessLoading) {
  CTitleData title;
  // The constructor takes 40 and moves the counter to 41. While the title is loading it leaves the
  // id at 0 instead, though the name and value arguments still apply.
  title.m_nNextId = 40;
  CVariable a(&title);
  EXPECT_EQ(a.m_nId, 40);
  EXPECT_EQ(title.m_nNextId, 41);
  title.m_bLoading = 1;
  CVariable b(&title, u"x", u"1", 0, 0);
  EXPECT_EQ(b.m_nId, 0);
  EXPECT_EQ(b.m_strInitialValue, u"1");
  EXPECT_EQ(b.m_strValue, u"1");
}

TEST(Variable, ReadsLegacyRecordsAndMapsBuiltInNames) {
  CTitleData title;
  // The string mode is global and must be set before the read, because the records below are built
  // with Str8.
  SetUnicodeTitle(false);  // 8-bit strings
  LegacyBytes rec;
  // Field order of a full record: id, name, initial value, flags, reference id, last update. The
  // id is written as unsigned and must come back as -264.
  rec.U32(uint32_t(-264)).Str8("CurrentDate").Str8("init").U32(0x10080001).U32(9).U32(1234);
  CBinaryFile file(rec.Bytes());
  CVariable v;
  EXPECT_EQ(v.ReadBinary(&title, file, rec.Size()), rec.Size());
  EXPECT_EQ(v.m_nId, -264);
  EXPECT_EQ(v.m_strName, u"CurrentDate");
  EXPECT_EQ(v.m_strValue, u"init");
  EXPECT_EQ(v.m_dwFlags, 0x10080001u);
  EXPECT_EQ(v.m_nReferenceId, 9);
  EXPECT_EQ(v.m_tLastUpdated, 1234);

  // Id -1000 always takes the name PublishDate; a short record holds only the id.
  LegacyBytes publish;
  publish.U32(uint32_t(-1000)).Str8("Published");
  CBinaryFile file2(publish.Bytes());
  CVariable p;
  // The record stops after the name; the reader accepts that and reports just the bytes that were
  // there.
  EXPECT_EQ(p.ReadBinary(&title, file2, publish.Size()), publish.Size());
  EXPECT_EQ(p.m_strName, u"PublishDate");

  LegacyBytes shortRec;
  shortRec.U32(77).Str8("ignored");
  CBinaryFile file3(shortRec.Bytes());
  CVariable s;
  // The file goes on with a name, but the length of 4 covers only the id. The reader must stop at
  // the length it was given, which leaves the name at its default, Unknown.
  EXPECT_EQ(s.ReadBinary(&title, file3, 4), 4u);
  EXPECT_EQ(s.m_nId, 77);
  EXPECT_EQ(s.m_strName, u"Unknown");
}

// Kind 0 is not a number, 1 an integer, 2 a real. Length decides between the last two for plain
// digits, and a sign counts: nine characters such as -12345678 are still an integer, ten such as
// 1234567890 are a real. The letters e, E and d all introduce an exponent. A second point, a
// second exponent, a leading space or a comma makes the text no number.
TEST(Variable, NumberKinds) {
  struct Case {
    const char16_t* text;
    int kind;
  } cases[] = {
      {u"", 0},    {u"12", 1},  {u"-12", 1}, {u"+7", 1},   {u"123456789", 1}, {u"1234567890", 2}, {u"-12345678", 1},
      {u"1.5", 2}, {u".5", 2},  {u"1e5", 2}, {u"1E-5", 2}, {u"2d3", 2},       {u"1.2.3", 0},      {u"1e2e3", 0},
      {u"1-2", 0}, {u"abc", 0}, {u"-", 0},   {u".", 0},    {u" 1", 0},        {u"1,5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNumberKind(c.text), c.kind) << std::string(WString(c.text).ToUtf8());
}

struct ModifyCase {
  const char16_t* value;
  int32_t op;
  const char16_t* operand;
  const char16_t* expected;
};

// Two integers give an integer text, so 2 and 3 give 5. Sums and differences with a real lose
// trailing zeros but keep the point: 1.5 plus 1.5 is "3.". Products and quotients drop the point
// as well, and 1 divided by 3 is cut to 0.33. Large positive results switch to exponent form, as
// 100000 times 100000 does. Since -999999999 has ten characters, it counts as a real, and adding 1
// gives "-999999998." with its point.
TEST(Variable, ModifyArithmeticOnNumbersAndTexts) {
  // Adding texts joins them, and subtracting removes each occurrence that does not overlap
  // another: banana minus an is ba, aaa minus aa is a. Multiplying or dividing by a text, or
  // dividing by zero, gives Invalid, but an empty factor leaves 5 as it is. Rounding sends halves
  // upward, so 2.5 gives 3 and -2.5 gives -2; truncating goes toward zero, so -2.7 gives -2. The
  // row with 12345678901.6 needs a result wider than 32 bits.
  const ModifyCase cases[] = {
      {u"2", MODVAR_ADD, u"3", u"5"},
      {u"1.5", MODVAR_ADD, u"1.5", u"3."},
      {u"1", MODVAR_ADD, u"2.5", u"3.5"},
      {u"6000000.5", MODVAR_ADD, u"6000000.5", u"1.200000e+07"},
      {u"abc", MODVAR_ADD, u"def", u"abcdef"},
      {u"7", MODVAR_ADD, u"", u"7"},
      {u"", MODVAR_ADD, u"4", u"4"},
      {u"1234567890", MODVAR_ADD, u"1", u"1.234568e+09"},
      {u"1d2", MODVAR_ADD, u"1", u"101."},
      {u"-99999999", MODVAR_ADD, u"-99999999", u"-199999998"},
      {u"-999999999", MODVAR_ADD, u"1", u"-999999998."},
      {u"banana", MODVAR_SUBTRACT, u"an", u"ba"},
      {u"aaa", MODVAR_SUBTRACT, u"aa", u"a"},
      {u"5", MODVAR_SUBTRACT, u"7", u"-2"},
      {u"2.5", MODVAR_SUBTRACT, u"0.5", u"2."},
      {u"2.5", MODVAR_MULTIPLY, u"4", u"10"},
      {u"2.5", MODVAR_MULTIPLY, u"3", u"7.5"},
      {u"abc", MODVAR_MULTIPLY, u"2", u"Invalid"},
      {u"100000", MODVAR_MULTIPLY, u"100000", u"1.000000e+10"},
      {u"", MODVAR_MULTIPLY, u"3", u"0"},
      {u"5", MODVAR_MULTIPLY, u"", u"5"},
      {u"7", MODVAR_DIVIDE, u"2", u"3.5"},
      {u"1", MODVAR_DIVIDE, u"3", u"0.33"},
      {u"2", MODVAR_DIVIDE, u"4", u"0.5"},
      {u"8", MODVAR_DIVIDE, u"2", u"4"},
      {u"4", MODVAR_DIVIDE, u"0", u"Invalid"},
      {u"4", MODVAR_DIVIDE, u"x", u"Invalid"},
      {u"2.5", MODVAR_ROUND, u"", u"3"},
      {u"-2.5", MODVAR_ROUND, u"", u"-2"},
      {u"-2.7", MODVAR_ROUND, u"", u"-3"},
      {u"-2.3", MODVAR_ROUND, u"", u"-2"},
      {u"2.4", MODVAR_ROUND, u"", u"2"},
      {u"7", MODVAR_ROUND, u"", u"7"},
      {u"abc", MODVAR_ROUND, u"", u"abc"},
      {u"12345678901.6", MODVAR_ROUND, u"", u"12345678902"},
      {u"-2.7", MODVAR_TRUNCATE, u"", u"-2"},
      {u"2.9", MODVAR_TRUNCATE, u"", u"2"},
      {u"x", MODVAR_SET, u"y", u"y"},
      {u"x", MODVAR_CLEAR, u"y", u""},
  };
  for (const ModifyCase& c : cases) {
    CVariable v(nullptr, u"v", c.value, 0, 0);
    // With no source variable the operand text is used, and with no context object there is no
    // frame to consider.
    v.Modify(c.op, nullptr, nullptr, c.operand);
    EXPECT_EQ(v.m_strValue, c.expected) << WString(c.value).ToUtf8() << " op " << c.op << " "
                                        << WString(c.operand).ToUtf8();
    // Holds even where the value stays the same, as with 7 plus an empty text.
    EXPECT_TRUE(v.IsChanged());
  }
}

// The operand's unit follows the variable's kind: days for a date, minutes for a time of day,
// seconds for elapsed time. Adding 90 to a time of day therefore moves it by 5400 seconds, to
// 01:30. Multiplying has no meaning for a time: the text becomes Invalid and the stored time stays
// 0.
TEST(Variable, ModifyMovesDatesAndTimes) {
  ClockScope clock;
  struct Case {
    int32_t kind;
    int32_t op;
    const char16_t* operand;
    int64_t time;
    const char16_t* expected;
  } cases[] = {
      {TIMEKIND_DATE, MODVAR_ADD, u"1", 86400, u"January 2, 1970"},
      {TIMEKIND_DATE, MODVAR_SUBTRACT, u"1", -86400, u"December 31, 1969"},
      {TIMEKIND_TIMEOFDAY, MODVAR_ADD, u"90", 5400, u"01:30"},
      {TIMEKIND_ELAPSED, MODVAR_ADD, u"30", 30, u"00:00:30"},
      {TIMEKIND_ELAPSED, MODVAR_MULTIPLY, u"2", 0, u"Invalid"},
  };
  for (const Case& c : cases) {
    CVariable v;
    v.m_nTimeKind = c.kind;
    // Gives the variable the text for time 0 first, so that Modify starts from a real date or time
    // text and not from an empty one.
    v.FormatFromTime();
    v.Modify(c.op, nullptr, nullptr, c.operand);
    EXPECT_EQ(v.m_strValue, c.expected) << c.kind << " " << c.op;
    EXPECT_EQ(v.m_tTime, c.time);
  }

  // Joining a text to a date ends the date.
  CVariable joined;
  joined.m_nTimeKind = TIMEKIND_DATE;
  joined.FormatFromTime();
  joined.Modify(MODVAR_ADD, nullptr, nullptr, u" (start)");
  EXPECT_EQ(joined.m_strValue, u"January 1, 1970 (start)");
  EXPECT_EQ(joined.m_nTimeKind, TIMEKIND_NONE);

  // A number plus a date variable gives a date that many days later; minus
  // gives one that many days before.
  CVariable date;
  date.m_nTimeKind = TIMEKIND_DATE;
  // Ten days after January 1 is January 11. Adding this date to the number 3 gives January 14 and
  // subtracting gives January 8, so the target turns into a date either way.
  date.m_tTime = 86400 * 10;
  date.FormatFromTime();
  CVariable later(nullptr, u"n", u"3", 0, 0);
  later.Modify(MODVAR_ADD, &date, nullptr, WString());
  EXPECT_EQ(later.m_nTimeKind, TIMEKIND_DATE);
  EXPECT_EQ(later.m_strValue, u"January 14, 1970");
  CVariable earlier(nullptr, u"n", u"3", 0, 0);
  earlier.Modify(MODVAR_SUBTRACT, &date, nullptr, WString());
  EXPECT_EQ(earlier.m_strValue, u"January 8, 1970");

  // Set copies the source's time.
  CVariable copy;
  copy.Modify(MODVAR_SET, &date, nullptr, WString());
  EXPECT_EQ(copy.m_nTimeKind, TIMEKIND_DATE);
  EXPECT_EQ(copy.m_tTime, 86400 * 10);
  EXPECT_EQ(copy.m_strValue, u"January 11, 1970");
}

// Elapsed hours do not wrap at 24: 90061 seconds is 25 hours, 1 minute and 1 second. A time of day
// drops its seconds, so 14:05:09 reads 14:05.
TEST(Variable, TimeTexts) {
  ClockScope clock;
  EXPECT_EQ(FormatElapsedTime(90061), u"25:01:01");
  EXPECT_EQ(FormatElapsedTime(59), u"00:00:59");
  EXPECT_EQ(FormatDateText(0), u"January 1, 1970");
  EXPECT_EQ(FormatTimeText(14 * 3600 + 5 * 60 + 9), u"14:05");
  EXPECT_EQ(GetTimeSeparator(), u':');
  // Time texts are local time, so an offset of one hour turns time 0 into 01:00.
  clock.clock.SetUtcOffset(3600);
  EXPECT_EQ(FormatTimeText(0), u"01:00");
  EXPECT_EQ(MakeTimeSpan(TIMEKIND_DATE, 2), 172800);
  EXPECT_EQ(MakeTimeSpan(TIMEKIND_TIMEOFDAY, 2), 120);
  EXPECT_EQ(MakeTimeSpan(TIMEKIND_ELAPSED, 2), 2);
  // A variable without a time kind is treated like a time of day, in minutes.
  EXPECT_EQ(MakeTimeSpan(TIMEKIND_NONE, 2), 120);
}

TEST(Variable, CurrentDateTimeAndElapsedTimeFollowTheClock) {
  ClockScope clock;
  FakeServices services;
  CTitleData title;
  // 31 days after January 1 is February 1, and the rest of the sum makes 09:07.
  clock.clock.SetNow(86400 * 31 + 3600 * 9 + 60 * 7);
  CVariable date(&title, u"CurrentDate", u"", VARF_CURRDATETIME, 0);
  // The constructor hands out an ordinary id. The reserved id has to be put in by hand, since it
  // tells the three variables apart when their flags are the same.
  date.m_nId = RVID_CURRENT_DATE;
  CVariable time(&title, u"CurrentTime", u"", VARF_CURRDATETIME, 0);
  time.m_nId = RVID_CURRENT_TIME;
  CVariable elapsed(&title, u"ElapsedTime", u"", VARF_CURRDATETIME, 0);
  elapsed.m_nId = RVID_ELAPSED_TIME;
  EXPECT_EQ(date.GetValue(), u"February 1, 1970");
  EXPECT_EQ(time.GetValue(), u"09:07");
  EXPECT_EQ(elapsed.GetValue(), u"00:00:00");
  // The clock advances in milliseconds: 65000 is 65 seconds, read as 00:01:05. The value changes
  // without any Modify, because GetValue works it out when asked.
  clock.clock.Advance(65000);
  EXPECT_EQ(elapsed.GetValue(), u"00:01:05");
  EXPECT_TRUE(services.timeUpdates.empty());
  // Up to here reading the values has not involved the services. With this title type, reading the
  // elapsed time asks them once for an update.
  title.m_nTitleType = TITLETYPE_AICC;
  elapsed.GetValue();
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(services.timeUpdates.size(), 1u);
  EXPECT_EQ(services.timeUpdates[0], &elapsed);
}

TEST(Variable, RandExpressions) {
  // The word must be in capitals and the closing bracket must end the text, apart from surrounding
  // spaces. A comma is required but the numbers are not checked, so RAND(,) still counts as an
  // expression.
  struct Case {
    const char16_t* text;
    bool rand;
  } cases[] = {
      {u"RAND(1,2)", true},   {u"  RAND( 1 , 6 ) ", true}, {u"RAND(1,2) x", false}, {u"RAND(12)", false},
      {u"xRAND(1,2)", false}, {u"RAND(1,2))", false},      {u"rand(1,2)", false},   {u"RAND(,)", true},
  };
  for (const Case& c : cases) {
    WString t = c.text;
    EXPECT_EQ(IsRandExpression(t), c.rand) << WString(c.text).ToUtf8();
  }
  int32_t lo = 0, hi = 0;
  // Each bound is read up to the first character that is not part of a number, so "12x" gives 12;
  // spaces and a minus sign are accepted.
  ASSERT_TRUE(ParseRandRange(lo, hi, u" RAND( -3 , 12x ) "));
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 12);

  // A fixed seed makes the 300 draws repeatable. The set must hold all six values and no others,
  // which shows that both ends of the range can be drawn.
  VariableRandom().Seed(7);
  std::set<std::u16string> seen;
  for (int i = 0; i < 300; ++i) seen.insert(EvalRandExpression(u" RAND( 1 , 6 ) ").str());
  EXPECT_EQ(seen, (std::set<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6"}));
  // A range written the other way round draws between its ends.
  for (int i = 0; i < 50; ++i) {
    const int32_t n = std::stoi(EvalRandExpression(u"RAND(9,7)").ToUtf8());
    EXPECT_TRUE(n >= 7 && n <= 9) << n;
  }
  // Text that is not a RAND expression evaluates to 0 and raises no error.
  EXPECT_EQ(EvalRandExpression(u"rand(1,6)"), u"0");
  EXPECT_EQ(EvalRandExpression(u"RAND(5,5)"), u"5");
  // The same seed gives the same draws.
  VariableRandom().Seed(99);
  const WString first = EvalRandExpression(u"RAND(1,1000)");
  // Seeding again with 99 restarts the sequence; without it, the second draw would continue from
  // the first.
  VariableRandom().Seed(99);
  EXPECT_EQ(EvalRandExpression(u"RAND(1,1000)"), first);
}

TEST(Variable, ApplyRandomInit) {
  VariableRandom().Seed(3);
  // Read-only wins over random init. The value is set to x, unlike the initial text, so any reset
  // would be seen.
  CVariable kept(nullptr, u"a", u"RAND(1,6)", VARF_READONLY | VARF_RANDOMINIT, 0);
  kept.m_strValue = u"x";
  kept.ApplyRandomInit();
  EXPECT_EQ(kept.m_strValue, u"x");
  EXPECT_FALSE(kept.IsChanged());

  CVariable drawn(nullptr, u"b", u"RAND(10,12)", VARF_RANDOMINIT, 0);
  drawn.ApplyRandomInit();
  const int n = std::stoi(drawn.m_strValue.ToUtf8());
  EXPECT_TRUE(n >= 10 && n <= 12);
  EXPECT_TRUE(drawn.IsChanged());

  // Without VARF_RANDOMINIT the initial text is copied as it stands and not evaluated, so y gives
  // way to the literal RAND(10,12).
  CVariable plain(nullptr, u"c", u"RAND(10,12)", 0, 0);
  plain.m_strValue = u"y";
  plain.ApplyRandomInit();
  EXPECT_EQ(plain.m_strValue, u"RAND(10,12)");
}

TEST(Variable, LookupsByReference) {
  CTitleData title;
  auto* score = new CVariable(&title, u"score", u"1", 0, 0);
  title.m_variables.push_back(score);
  // The word VAR and the variable's name are matched without regard to case, and spaces around
  // either are ignored. A bare name, a missing closing bracket or a leading extra letter is not a
  // reference.
  struct Case {
    const char16_t* text;
    bool found;
  } cases[] = {
      {u"  var( Score )  ", true}, {u"VAR(score)", true},  {u"VAR( score", false},
      {u"score", false},           {u"VAR(other)", false}, {u"xVAR(score)", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindVariableRef(&title, c.text), c.found ? score : nullptr) << WString(c.text).ToUtf8();

  CVariable outside(nullptr, u"o", u"", 0, 0);
  // A variable listed in the title is returned even if the text names nothing. One that is not
  // listed gives way to the variable the text names, and a marker pointer with an unknown name
  // yields null.
  EXPECT_EQ(FindVariable(&title, score, u"VAR(nothing)"), score);
  EXPECT_EQ(FindVariable(&title, &outside, u"VAR(score)"), score);
  EXPECT_EQ(FindVariable(&title, MinusOnePtr<CVariable>(), u"VAR(nothing)"), nullptr);

  // A variable pointer may hold null or the markers -1 and -2, none of which may be dereferenced;
  // this check tells them from real objects.
  EXPECT_FALSE(IsRealId(nullptr));
  EXPECT_FALSE(IsRealId(reinterpret_cast<CVariable*>(intptr_t(-1))));
  EXPECT_FALSE(IsRealId(reinterpret_cast<CVariable*>(intptr_t(-2))));
  EXPECT_TRUE(IsRealId(score));
}

// Letters and digits stay, accented and Chinese letters included, and other characters become
// underscores. Replacement works per UTF-16 unit, so the emoji, a surrogate pair, turns into two
// underscores.
TEST(Variable, MakeIdentifier) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"Quiz Part 1", u"Quiz_Part_1"},
      {u"a-b.c", u"a_b_c"},
      {u"\u00c9t\u00e9 \u4e2d", u"\u00c9t\u00e9_\u4e2d"},
      {u"x\U0001F600", u"x__"},
  };
  for (const Case& c : cases) {
    // MakeIdentifier changes its argument in place, hence the local copy.
    WString t = c.in;
    MakeIdentifier(t);
    EXPECT_EQ(t, c.out);
  }
}

// A title with two frames; the page variable holds one value per frame.
TEST(Variable, ModifyReadsTheSourcesValueForTheContextsFrame) {
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"T");
  auto* f1 = Add(title.m_pRoot, new CPlate(&title, nullptr, TAG_FRAM, u"F1"));
  auto* f2 = Add(title.m_pRoot, new CPlate(&title, nullptr, TAG_FRAM, u"F2"));
  auto* page = Add(f2, new CPlate(&title, nullptr, TAG_PAGE, u"P"));
  // Sits directly under the root, outside both frames, so no frame value can apply to it.
  auto* loose = Add(title.m_pRoot, new CPlate(&title, nullptr, TAG_PAGE, u"Q"));
  CVariable source(&title, u"PageInTitle", u"9", 0, 0);
  // The two lists run in parallel: entry i of the values belongs to frame i. For page, whose
  // parent is f2, the value is therefore "2".
  source.m_aFrames = {f1, f2};
  source.m_astrFrameValues = {u"1", u"2"};

  CVariable target(&title);
  // Frame values are used only while the root has a frame style. Under FRAMESTYLE_NONE the same
  // page gets the variable's own value 9, the value that loose gets in either case.
  title.m_pRoot->m_nFrameStyle = FRAMESTYLE_CONTENTMAIN;
  target.Modify(MODVAR_SET, &source, page, WString());
  EXPECT_EQ(target.m_strValue, u"2");
  target.Modify(MODVAR_SET, &source, loose, WString());
  EXPECT_EQ(target.m_strValue, u"9");
  title.m_pRoot->m_nFrameStyle = FRAMESTYLE_NONE;
  target.Modify(MODVAR_SET, &source, page, WString());
  EXPECT_EQ(target.m_strValue, u"9");
}

TEST(Variable, ModifyOfAQuestionsVariableHasItsAnswerProcessedAgain) {
  FakeServices services;
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"T");
  auto* question = Add(title.m_pRoot, new CBaseObject(&title, nullptr, TAG_OQST, u"Q"));
  auto* other = Add(title.m_pRoot, new CBaseObject(&title, nullptr, TAG_CWOB, u"X"));
  // The reference id is what ties a variable to its object, so the question must be in the tree
  // first. Only the variable flagged VARF_QUESTION leads to a clear request; the form field
  // changes without one.
  CVariable answer(&title, u"a", u"", VARF_QUESTION, question->GetId());
  answer.Modify(MODVAR_SET, nullptr, nullptr, u"b");
  CVariable field(&title, u"f", u"", VARF_FORM, other->GetId());
  field.Modify(MODVAR_SET, nullptr, nullptr, u"b");
  EXPECT_EQ(services.answersCleared, std::vector<CBaseObject*>{question});
}

TEST(Variable, IsSavedFollowsThePersistSettingsOfItsObject) {
  FakeServices services;
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"T");
  CBaseObject* root = title.m_pRoot;
  // The tree gives form, group and button as one chain, a field outside any form, and a question
  // inside a test. The rows below check how far up that chain a persist setting is looked for.
  auto* form = Add(root, new CBaseObject(&title, nullptr, TAG_FORM, u"form"));
  auto* group = Add(form, new CBaseObject(&title, nullptr, TAG_RGRP, u"group"));
  auto* button = Add(group, new VariableKindObject(&title, nullptr, 11));
  auto* looseField = Add(root, new VariableKindObject(&title, nullptr, 11));
  auto* test = Add(root, new CTest(&title));
  auto* question = Add(test, new CBaseObject(&title, nullptr, TAG_OQST, u"q"));

  // An autoscore variable is saved when scores are counted or its test persists, and its own
  // persist flag does not help. A form variable is saved when its object, or the group or form
  // around it, persists; button shows all three. The field outside a form gains nothing from the
  // form but is saved by its own flag. A question's variable follows the test around it, and a
  // variable with no object follows its own flag.
  struct Case {
    uint32_t flags;
    CBaseObject* owner;
    std::set<const CBaseObject*> persisting;
    bool countScores;
    bool saved;
  } cases[] = {
      {VARF_AUTOSCORE, test, {}, true, true},
      {VARF_AUTOSCORE, test, {}, false, false},
      {VARF_AUTOSCORE | VARF_PERSIST, test, {}, false, false},  // the test decides
      {VARF_AUTOSCORE, test, {test}, false, true},
      {VARF_FORM, form, {form}, false, true},
      {VARF_FORM, form, {}, false, false},
      {VARF_FORM, group, {form}, false, true},
      {VARF_FORM, button, {group}, false, true},
      {VARF_FORM, button, {form}, false, true},
      {VARF_FORM, button, {button}, false, true},
      {VARF_FORM, looseField, {form}, false, false},
      {VARF_FORM | VARF_PERSIST, looseField, {}, false, true},
      {VARF_QUESTION, question, {test}, false, true},
      {VARF_QUESTION, question, {}, false, false},
      {VARF_PERSIST, nullptr, {}, false, true},
      {0, nullptr, {}, false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // All rows share one tree, so both the service's set and the test's own flag are rewritten for
    // each row; a setting left over from an earlier row would change the result.
    services.persisting = c.persisting;
    // A test's persist setting is its own flag.
    if (c.persisting.count(test)) test->m_nTestFlags |= TESTFLAG_PERSIST;
    else test->m_nTestFlags &= ~TESTFLAG_PERSIST;
    // Reference id 0 stands for no owner, as in the last two rows.
    CVariable v(&title, u"v", u"", c.flags, c.owner ? c.owner->GetId() : 0);
    EXPECT_EQ(v.IsSaved(&title, c.countScores), c.saved) << "case " << i;
  }
}

}  // namespace
