// Test timers: both readers, arming, counting down and up, the time shown,
// and the countdown that old titles' tests give their timers.
#include "actions/Test.h"
#include "ObjectsFixture.h"
#include "model/Variable.h"
#include "objects/ObjTestTimer.h"

namespace {

class TestTimerTest : public ObjectsTest {};

TEST_F(TestTimerTest, XmlAndDefaults) {
  MakeTitle();
  // The tests below find this variable by its id 60, and the fixture's title must hold it before
  // any timer is loaded.
  auto* paused = new CVariable(&title_, WString(u"Clock"), WString(u"pause:0"), 0, 0);
  paused->m_nId = 60;
  title_.m_variables.push_back(paused);

  CObjTestTimer fresh(&title_);
  EXPECT_EQ(fresh.GetKind(), uint32_t(CONTENT_TESTTIMER));
  EXPECT_EQ(*fresh.GetStyleBackColor(), COLORREF(-1));
  EXPECT_EQ(fresh.m_nDisplayFormat, 7);
  EXPECT_EQ(fresh.m_nTimerTime, 60);
  // A timer record is the base content record plus a fixed 104 bytes, so a field added to the
  // written record changes this sum.
  EXPECT_EQ(fresh.GetRecordSize(), CCWObject(&title_, nullptr, 12, nullptr, WString()).GetRecordSize() + 104);

  auto* timer = LoadOne<CObjTestTimer>(R"(<o><testtimer id="10" parent="2" timervar="60">
      <bgcolor>FFFFFF</bgcolor><textcolor>0000FF</textcolor><displaytimerformat>6</displaytimerformat>
      <marginsize>3</marginsize><bordersize>2</bordersize><bordercolor>00FF00</bordercolor>
      <outlinecolor>FF0000</outlinecolor><borderstyle>1</borderstyle><outline>true</outline>
      <timertype>1</timertype><createbytest>0</createbytest><timertime>300</timertime><autostart>0</autostart>
    </testtimer></o>)");
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->m_pTimerVariable, paused);
  EXPECT_EQ(*timer->GetStyleBackColor(), 0xFFFFFFu);
  // The XML gives colours as RRGGBB, while a COLORREF keeps red in its low byte, so 0000FF is read
  // as 0xFF0000. White and pure green look the same either way; only the text and outline colours
  // show the swap.
  EXPECT_EQ(*timer->GetStyleTextColor(), 0xFF0000u);
  EXPECT_EQ((std::vector<int32_t>{timer->m_nDisplayFormat, timer->m_nMarginSize, timer->m_nBorderSize,
                                  timer->m_nBorderStyle, timer->m_bOutline, timer->m_nTimerType,
                                  timer->m_bCreatedByTest, timer->m_nTimerTime, timer->m_bAutoStart}),
            (std::vector<int32_t>{6, 3, 2, 1, 1, 1, 0, 300, 0}));
  EXPECT_EQ(timer->m_crBorder, 0x00FF00u);
  EXPECT_EQ(timer->m_crOutline, 0x0000FFu);
  // An id that matches no variable leaves the pointer null, and the timer itself still loads.
  EXPECT_EQ(LoadOne<CObjTestTimer>(R"(<o><testtimer id="11" parent="2" timervar="61"/></o>)")->m_pTimerVariable,
            nullptr);

  // Legacy: colours and font only.
  Bytes record = ContentPart(12, 2, 1, 2, 3, 4);
  // Two colours of 4 bytes each and a 60-byte font block follow the common part. These colours are
  // already COLORREF values and are taken without a swap, and the timer time keeps its default of
  // 60.
  record.U32(0x010203).U32(0x040506).Raw(std::string(60, '\0'));
  auto* old = ReadRecord<CObjTestTimer>(record);
  EXPECT_EQ(old->m_crBackground, 0x010203u);
  EXPECT_EQ(old->m_crText, 0x040506u);
  EXPECT_EQ(old->m_nTimerTime, 60);
}

TEST_F(TestTimerTest, TimeShownByFormat) {
  CObjTestTimer timer(nullptr);
  struct Case {
    int32_t format, seconds;
    const char16_t* shown;
  };
  // 3725 seconds is 1 h 2 min 5 s, and each format picks some of those parts. Parts left out are
  // dropped, not carried over or rounded: 7199 seconds is one second short of two hours and shows
  // 01. Hours do not wrap at a day, so 90000 seconds shows 25:00.
  const Case cases[] = {
      {7, 3725, u"01:02:05"}, {6, 3725, u"02:05"},  {4, 3725, u"05"},    {1, 7199, u"01"},
      {5, 3725, u"01:05"},    {3, 90000, u"25:00"}, {7, 0, u"00:00:00"},
  };
  for (const Case& c : cases) {
    timer.m_nDisplayFormat = c.format;
    timer.m_nCurrentTime = c.seconds;
    EXPECT_EQ(timer.FormatTime(), c.shown) << c.format << " " << c.seconds;
  }
}

TEST_F(TestTimerTest, ArmingAndCounting) {
  CObjTestTimer timer(nullptr);
  timer.Arm();
  EXPECT_EQ(timer.m_nCurrentTime, 60);
  EXPECT_EQ(timer.m_bPaused, 0);
  // A count-down ends, once, on the tick that shows 0.
  int ends = 0;
  // Tick returns true only on the tick that uses up the time, so the sum counts how often the
  // timer ended.
  for (int i = 0; i < 60; ++i) ends += timer.Tick();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(timer.m_nCurrentTime, 0);
  EXPECT_EQ(timer.m_bPaused, 1);
  EXPECT_FALSE(timer.Tick());
  // Running again starts from the full time.
  timer.m_bPaused = 0;
  // The count stands at 0 here, so the tick first reloads 60 and then takes one off.
  timer.Tick();
  EXPECT_EQ(timer.m_nCurrentTime, 59);

  timer.m_nTimerType = TIMERTYPE_UP;
  timer.m_nTimerTime = 10;
  timer.Arm();
  EXPECT_EQ(timer.m_nCurrentTime, 0);
  ends = 0;
  // The tenth tick reaches the limit and pauses the timer, so the last two change nothing and
  // return false.
  for (int i = 0; i < 12; ++i) ends += timer.Tick();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(timer.m_nCurrentTime, 10);

  // A time of 0 or below ends at once; the count stays in range at the
  // 32-bit limits.
  for (int32_t time : {0, -5, INT32_MIN}) {
    for (int32_t type : {TIMERTYPE_DOWN, TIMERTYPE_UP}) {
      timer.m_nTimerType = type;
      timer.m_nTimerTime = time;
      timer.Arm();
      EXPECT_TRUE(timer.Tick()) << time << " " << type;
      timer.m_nDisplayFormat = 7;
      EXPECT_EQ(timer.FormatTime(), u"00:00:00") << time << " " << type;
    }
  }
  timer.m_nTimerType = TIMERTYPE_UP;
  timer.m_nTimerTime = INT32_MAX;
  timer.Arm();
  // Starting one below the limit reaches the largest count in a single tick.
  timer.m_nCurrentTime = INT32_MAX - 1;
  EXPECT_TRUE(timer.Tick());
  // Run again after its time was up, a count-up starts from 0 and does not
  // go past its limit.
  timer.m_bPaused = 0;
  // The count is at INT32_MAX, so it must go back to 0 before the add, or the add would overflow.
  EXPECT_FALSE(timer.Tick());
  EXPECT_EQ(timer.m_nCurrentTime, 1);
  timer.m_nTimerTime = 3;
  // The timer is running here with its count already at the limit, so the restart depends on the
  // count and not on a pause. The ticks give 1, 2 and 3, and only the third reports the end.
  timer.m_nCurrentTime = 3;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(timer.Tick(), i == 2);
  EXPECT_EQ(timer.m_nCurrentTime, 3);
}

TEST_F(TestTimerTest, OldTitlesTimeTheirTestsWithTheTimersInside) {
  MakeTitle();
  auto* test = new CTest(&title_);
  test->m_nId = 20;
  title_.m_pRoot->AppendChild(test);
  auto* first = new CObjTestTimer(&title_);
  auto* second = new CObjTestTimer(&title_);
  second->m_nId = 22;
  second->m_nTimerType = TIMERTYPE_UP;
  test->AppendChild(first);
  test->AppendChild(second);
  test->m_nTimeLimit = 5;
  // No timer here has this id, so the match below cannot come from it. With version 11 the later
  // of the two timers inside the test is taken.
  test->m_nTestTimerId = 99;
  title_.m_nVersion = 11;
  test->ResolveReferences(&title_);
  EXPECT_EQ(test->m_pTestTimer, second);
  for (CObjTestTimer* timer : {first, second}) {
    // Both timers are changed, not just the chosen one: the second was set to count up and is
    // turned round. The limit is in minutes, so 5 becomes 300 seconds.
    EXPECT_EQ(timer->m_nTimerType, TIMERTYPE_DOWN);
    EXPECT_EQ(timer->m_nTimerTime, 300);
  }
  // A current title takes the timer its id names.
  title_.m_nVersion = 12;
  test->m_nTestTimerId = 22;
  // A value unlike any computed limit shows that version 12 leaves the timer's own time alone.
  second->m_nTimerTime = 77;
  test->ResolveReferences(&title_);
  EXPECT_EQ(test->m_pTestTimer, second);
  EXPECT_EQ(second->m_nTimerTime, 77);
  // A huge limit saturates.
  title_.m_nVersion = 11;
  // Minutes times 60 would overflow 32 bits here, so the seconds stop at INT32_MAX.
  test->m_nTimeLimit = INT32_MAX;
  test->ResolveReferences(&title_);
  EXPECT_EQ(second->m_nTimerTime, INT32_MAX);
}

}  // namespace
