// A learning-management title run disconnected as a learner runs it: the
// information file beside it, the results file written at close into the
// documents folder (enciphered, read back as the sender reads it), and the
// resume of the next run with the unit's score and time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "actions/LmsData.h"
#include "actions/RunState.h"
#include "actions/SubmitFile.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/Codec.h"
#include "platform/text/ManualClock.h"
#include "shell/App.h"
#include "shell/DisconnectedInfo.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// 2041-01-01 00:00:00 UTC: past the end of 32-bit time.
constexpr int64_t kStart = 2240611200;

class DisconnectedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.IsValid() && home_.IsValid() && titles_.IsValid());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* value = getenv(name)) savedEnv_.emplace_back(name, value);
    setenv("XDG_CONFIG_HOME", config_.GetPath().c_str(), 1);
    setenv("HOME", home_.GetPath().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.GetPath() + "/data").c_str(), 1);
    ASSERT_EQ(mkdir((home_.GetPath() + "/Documents").c_str(), 0755), 0);
    clock_.SetNow(kStart);
    SetClock(&clock_);
    const std::string from = std::string(VENDULE_FIXTURES) + "/shell/results.qzt";
    title_ = titles_.GetPath() + "/results.qzt";
    std::ifstream in(from, std::ios::binary);
    std::ofstream(title_, std::ios::binary) << in.rdbuf();
  }
  void TearDown() override {
    SetClock(nullptr);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(name);
    for (const auto& [name, value] : savedEnv_) setenv(name.c_str(), value.c_str(), 1);
  }
  void WriteInfo(const std::string& evaluation) {
    std::ofstream(titles_.GetPath() + "/ims_disconn.xml")
        << "<?xml version=\"1.0\"?>\r\n<disconnectinfo>\r\n<metadata>\r\n"
           "<submitto>https://lms.example/aicc</submitto>\r\n<cmi>\r\n<core>\r\n<student_id>S-17</student_id>\r\n"
           "<credit>credit</credit>\r\n</core>\r\n<evaluation>\r\n<course_id>C-1</course_id>\r\n"
        << evaluation << "</evaluation>\r\n</cmi>\r\n</metadata>\r\n</disconnectinfo>\r\n";
  }
  void Start(CApp& app) {
    app.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({title_}));
    host_.RunUntilIdle();
    ASSERT_TRUE(app.m_bDisconnected);
  }
  void GoTo(CApp& app, int32_t id) {
    ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(app.g_TitleData.m_pRoot->FindById(id)), {.pushHistory = true}),
              nullptr);
    host_.RunUntilIdle();
  }
  // The learner spends `seconds` on the page shown.
  void Spend(int seconds) { clock_.SetNow(clock_.Now() + seconds); }
  void Close(CApp& app) {
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
  }
  std::string ResultsPath() const { return home_.GetPath() + "/Documents/Results_ Course.qzu"; }
  // The results file deciphered as the sender deciphers it.
  std::string ReadResults() {
    std::u16string text;
    EXPECT_EQ(ReadStoredFile(ResultsPath(), u"<?xml", &text), StoredFileRead::Ok);
    return Utf16ToUtf8(text);
  }
  static void SetAnswer(CApp& app, const char16_t* variable, const WString& value) {
    CVariable* var = app.g_TitleData.FindVariableByName(variable);
    ASSERT_NE(var, nullptr) << WString(variable).ToUtf8();
    var->SetValue(value);
  }
  static CObjQuestion* Question(CApp& app, int32_t id) {
    return dynamic_cast<CObjQuestion*>(app.g_TitleData.m_pRoot->FindById(id));
  }

  host::HeadlessHost host_;
  ManualClock clock_;
  TempFolder config_{"VenduleConfig-"};
  TempFolder titles_{"VenduleTitles-"};
  TempFolder home_{"VenduleHome-"};
  std::vector<std::pair<std::string, std::string>> savedEnv_;
  std::string title_;
};

// One interaction block in the results file's form.
std::string Interaction(const std::string& date, const std::string& time, const std::string& id,
                        const std::string& type, const std::string& correct, const std::string& student,
                        const std::string& result, const std::string& latency, const std::string& text = "") {
  return "<interaction>\r\n  <course_id>C-1</course_id>\r\n  <student_id>S-17</student_id>\r\n"
         "  <lesson_id>A1</lesson_id>\r\n  <date>" +
         date + "</date>\r\n  <time>" + time +
         "</time>\r\n"
         "  <interaction_id>" +
         id +
         "</interaction_id>\r\n  <objective_id></objective_id>\r\n"
         "  <type_of_interaction>" +
         type +
         "</type_of_interaction>\r\n"
         "  <correct_response>" +
         correct +
         "</correct_response>\r\n"
         "  <student_response>" +
         student + "</student_response>\r\n  <result>" + result +
         "</result>\r\n"
         "  <weighting></weighting>\r\n  <latency>" +
         latency + "</latency>\r\n  <text>" + text +
         "</text>\r\n"
         "</interaction>\r\n";
}

}  // namespace

// Every kind of question in the file's own form, answered by the learner;
// the second unit was never entered and has neither a block nor
// interactions. The times lie past 2038.
TEST_F(DisconnectedRun, ResultsFileHoldsEveryKindOfQuestion) {
  WriteInfo("<interactions>true</interactions>\r\n");
  const std::string essay = "A <b> & c\r\nnext " + std::string(300, 'x');
  {
    CApp app;
    Start(app);
    Spend(3600);
    GoTo(app, 111);
    Spend(125);
    SetAnswer(app, u"Nickname", u"Kim & co");
    SetAnswer(app, u"TF", u"false");
    SetAnswer(app, u"MC", u"Green");
    SetAnswer(app, u"MR", u"");
    SetAnswer(app, u"HS", u"South");
    SetAnswer(app, u"SA", u"Because");
    SetAnswer(app, u"ES", WString::FromUtf8(essay));
    SetAnswer(app, u"FB", u"Paris");
    SetAnswer(app, u"MA", u"1-2,2-1");
    SetAnswer(app, u"MI", u"1-1");
    // The line the learner drew for that pair (the grader reads the lines).
    Question(app, 281)->m_choices[0]->m_pMatchedPartner = Question(app, 281)->m_choices[0].get();
    SetAnswer(app, u"SV", u"Yes");
    // Only a legacy record carries the survey bit.
    Question(app, 301)->m_nQuestionFlags |= QFLAG_SURVEY;
    Question(app, 201)->m_tInteraction = kStart + 60;
    Question(app, 201)->m_nTimeSpent = 30;
    Question(app, 211)->m_tInteraction = kStart + 3000;
    Question(app, 211)->m_nTimeSpent = 3661;
    SetUnitScore(static_cast<CAssignableUnit*>(app.g_TitleData.m_pRoot->FindById(100)), 85);
    Close(app);
  }
  struct stat st {};
  ASSERT_EQ(stat(ResultsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    std::ifstream in(ResultsPath(), std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(raw.find("assignableunit"), std::string::npos);  // enciphered
  }
  // Written at 01:02:05; the essay's answer escaped, then cut to 255.
  const std::string now[2] = {"2041/01/01", "01:02:05"};
  const std::string essayShown = ("A &lt;b&gt; &amp; c<br />next " + std::string(300, 'x')).substr(0, 255);
  const std::string expected =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
      "<variable>\r\n  <name>Nickname</name>\r\n  <value>Kim &amp; co</value>\r\n</variable>\r\n"
      "<variable>\r\n  <name>Check_Score</name>\r\n  <value>0</value>\r\n</variable>\r\n"
      "<variable>\r\n  <name>Later_check_Score</name>\r\n  <value>0</value>\r\n</variable>\r\n"
      "<assignableunit>\r\n  <id>A1</id>\r\n  <callback>https://lms.example/aicc</callback>\r\n"
      "  <course_id>C-1</course_id>\r\n  <student_id>S-17</student_id>\r\n  <time>01:02:05</time>\r\n"
      "  <score>85</score>\r\n  <lesson_status>passed</lesson_status>\r\n"
      "  <lesson_location>111</lesson_location>\r\n  <exitau>true</exitau>\r\n</assignableunit>\r\n" +
      Interaction("2041/01/01", "00:01:00", "Sky_s__blue__201", "true-false", "1", "0", "wrong", "00:00:30",
                  "Is the sky blue?") +
      Interaction("2041/01/01", "00:50:00", "Colour_211", "choice", "B", "B", "correct", "01:01:01") +
      Interaction(now[0], now[1], "Primes_221", "choice", "{A,C}", "", "wrong", "00:00:00") +
      Interaction(now[0], now[1], "Map_231", "choice", "B", "B", "correct", "00:00:00") +
      Interaction(now[0], now[1], "Why_241", "fill-in", "n/a", "Because", "neutral", "00:00:00") +
      Interaction(now[0], now[1], "Essay_251", "fill-in", "n/a", essayShown, "neutral", "00:00:00") +
      Interaction(now[0], now[1], "Capital_261", "fill-in", "Paris", "Paris", "correct", "00:00:00") +
      Interaction(now[0], now[1], "Pairs_271", "matching", "{1.A,2.B}", "{1.B,2.A}", "wrong", "00:00:00") +
      Interaction(now[0], now[1], "Each_pair_281-1", "matching", "1.A", "1.A", "correct", "00:00:00") +
      Interaction(now[0], now[1], "Each_pair_281-2", "matching", "2.B", "", "wrong", "00:00:00") +
      Interaction(now[0], now[1], "Read_291", "", "", "", "wrong", "00:00:00") +
      Interaction(now[0], now[1], "Liked_301", "choice", "n/a", "A", "neutral", "00:00:00") +
      Interaction(now[0], now[1], "Unbound_311", "choice", "", "", "wrong", "00:00:00");
  EXPECT_EQ(ReadResults(), expected);

  // The sender's reader makes one request for the unit and its
  // interactions, to the unit's address.
  std::u16string text;
  ASSERT_EQ(ReadStoredFile(ResultsPath(), u"<?xml", &text), StoredFileRead::Ok);
  WStringArray addresses, bodies;
  EXPECT_GT(FormatLmsData(text, addresses, bodies), 0);
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses[0].Left(24), u"https://lms.example/aicc");
}

// Closed and started again: the learner agrees to go back, lands on the
// page left, and the unit's score and time carry on from where they were;
// the second results file holds the time of both runs.
TEST_F(DisconnectedRun, ClosedRunResumesAtThePageWithItsScoreAndTime) {
  WriteInfo("<prompt_restore>true</prompt_restore>\r\n");
  {
    CApp app;
    Start(app);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    Spend(300);
    GoTo(app, 111);
    Spend(300);
    SetUnitScore(static_cast<CAssignableUnit*>(app.g_TitleData.m_pRoot->FindById(100)), 70);
    Close(app);
  }
  EXPECT_NE(ReadResults().find("  <time>00:10:00</time>\r\n  <score>70</score>\r\n"
                               "  <lesson_status>incomplete</lesson_status>\r\n"
                               "  <lesson_location>111</lesson_location>\r\n"),
            std::string::npos)
      << ReadResults();
  Spend(86400);
  host_.ClearMessageBoxes();
  host_.QueueMessageBoxAnswer(IDYES);
  {
    CApp app;
    Start(app);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 111);
    auto value = [&](int32_t id) { return app.g_TitleData.FindVariableById(id)->m_strValue; };
    EXPECT_EQ(value(RVID_AICC_SCORE), u"70");
    EXPECT_EQ(value(RVID_AICC_TIME), u"00:10:00");
    EXPECT_EQ(value(RVID_AICC_LESSON_LOCATION), u"111");
    auto* unit = static_cast<CAssignableUnit*>(app.g_TitleData.m_pRoot->FindById(100));
    EXPECT_EQ(GetUnitScore(unit), 70);
    Spend(300);
    SetUnitScore(unit, 90);
    GoTo(app, 110);
    Spend(15);
    Close(app);
  }
  EXPECT_NE(ReadResults().find("  <time>00:15:15</time>\r\n  <score>90</score>\r\n"
                               "  <lesson_status>passed</lesson_status>\r\n"
                               "  <lesson_location>110</lesson_location>\r\n"),
            std::string::npos)
      << ReadResults();
}

// A file of many lines that repeat the same elements keeps one value per
// variable, the last; a long line of nothing but "<" reads as nothing.
TEST(DisconnectedInfoFile, RepeatedElementsKeepOneValueEach) {
  std::string body = "<disconnectinfo>\n<metadata>\n<cmi>\n<core>\n";
  for (int i = 0; i < 100000; ++i)
    body += "<student_id>" + std::to_string(i) + "</student_id>\r\n<lesson_location>p" + std::to_string(i % 7) +
            "</lesson_location>\n";
  body += std::string(100000, '<') + "\n</core>\n</cmi>\n</metadata>\n</disconnectinfo>\n";
  const DisconnectedInfo info = ParseDisconnectedInfo(Utf8ToUtf16(body));
  ASSERT_EQ(info.values.size(), 2u);
  EXPECT_EQ(info.values[0].first, RVID_AICC_STUDENT_ID);
  EXPECT_EQ(info.values[0].second, u"99999");
  EXPECT_EQ(info.values[1].first, RVID_AICC_LESSON_LOCATION);
  EXPECT_EQ(info.values[1].second, u"p4");
}

// The information file as servers write it and get it wrong, read straight:
// only whole one-line elements in their nesting set anything.
TEST(DisconnectedInfoFile, TakesWholeElementsOfTheirNestingOnly) {
  auto parse = [](const std::string& body) {
    return ParseDisconnectedInfo(
        Utf8ToUtf16("<disconnectinfo>\n<metadata>\n" + body + "</metadata>\n</disconnectinfo>\n"));
  };
  auto values = [](const DisconnectedInfo& info) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const auto& [id, value] : info.values) out.emplace_back(id, value.ToUtf8());
    return out;
  };
  using Values = std::vector<std::pair<int32_t, std::string>>;
  {
    const DisconnectedInfo info = parse(
        "<submitto>https://a.example/x</submitto>\n<submitto>\nhttps://b.example/y</submitto>\n<cmi>\n<core>\n"
        "<student_id>  7 </student_id>\n<entry>resume</entry>\n<total_time>0001:02:03.00</total_time>\n"
        "<lesson_mode>normal</lesson_mode>\n<score>\n<raw>55</raw>\n<student_id>inside score</student_id>\n"
        "</score>\n<student_name>Lee</student_name>\n</core>\n<student_id>outside core</student_id>\n"
        "<suspend_data>lesson 3</suspend_data>\n<evaluation>\n<prompt_restore>TRUE</prompt_restore>\n"
        "<interactions></interactions>\n<debug>yes</debug>\n</evaluation>\n</cmi>\n");
    EXPECT_EQ(info.submitTo, u"https://a.example/x");  // the second's value is on the next line
    EXPECT_EQ(values(info), (Values{{RVID_AICC_STUDENT_ID, "  7 "},
                                    {RVID_CMI_CORE_ENTRY, "resume"},
                                    {RVID_AICC_TIME, "0001:02:03.00"},
                                    {RVID_AICC_SCORE, "55"},
                                    {RVID_AICC_STUDENT_NAME, "Lee"}}));
    EXPECT_TRUE(info.promptRestore);
    EXPECT_FALSE(info.writeInteractions);
    EXPECT_FALSE(info.senderDebug);
  }
  {
    // A prompt_restore other than "true" empties the lesson location; an
    // opening tag without its closing one on the line is no value.
    const DisconnectedInfo info = parse(
        "<cmi>\n<core>\n<lesson_location>12</lesson_location>\n<credit>\n</core>\n<evaluation>\n"
        "<prompt_restore>no</prompt_restore>\n<course_id>C\n</evaluation>\n</cmi>\n");
    EXPECT_EQ(values(info), (Values{{RVID_AICC_LESSON_LOCATION, ""}}));
    EXPECT_FALSE(info.promptRestore);
    EXPECT_EQ(info.submitTo, u"");
  }
}
