// A test whose name holds blanks, punctuation or non-Latin letters, taken in a
// disconnected learning-management run: the score reaches the loopback
// server, the test's score variable, the unit's score and lesson status in the
// results file, and it is there again when the run resumes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../net/LoopbackServer.h"
#include "actions/ActionExecutor.h"
#include "actions/RunActionRecord.h"
#include "actions/RunState.h"
#include "actions/SubmitFile.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/Codec.h"
#include "platform/text/ManualClock.h"
#include "runtime/WndPage.h"
#include "shell/App.h"
#include "shell/KestraView.h"
#include "shell/MainFrame.h"

namespace {

// Runs a one-question title through the whole application object against a local server and a
// hand-set clock, once for each test name. The fixture puts the name and the server's address into
// a title template, writes it beside a disconnected-run manifest, and points the home and settings
// folders into a temporary directory. A test then starts the app, moves between pages, answers and
// submits, and closes. State passes from one run to the next through files under that directory,
// so a run must be closed before its results are read or another run begins.
struct NameCase {
  const char* testName;  // as the author wrote it
  const char* variable;  // the score variable the title gets
};

class TestScoreNames : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    // Copies the values before they are overwritten below, since the pointer from getenv need not
    // stay valid after setenv. A variable that is not set gets no entry, which is how TearDown
    // knows to leave it unset.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* value = getenv(name)) savedEnv_.emplace_back(name, value);
    home_ = folder_.GetPath();
    // Time starts from a fixed value and moves on through Spend, so the minutes a learner spends
    // cost the test no real waiting.
    clock_.SetNow(2000000000);
    SetClock(&clock_);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    for (const char* dir : {"/Documents", "/config", "/server", "/course"})
      std::filesystem::create_directories(home_ + dir);
    // The server must run before the template is filled, because its base address replaces
    // @SERVER@ in the title.
    server_ = std::make_unique<loopback::Server>(home_ + "/server", loopback::Server::Options{});
    ASSERT_TRUE(server_->Start());

    std::ifstream in(std::string(VENDULE_FIXTURES) + "/shell/scorenames.qzt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const std::pair<std::string, std::string> fills[] = {{"@NAME@", GetParam().testName},
                                                         {"@SERVER@", server_->Base()}};
    // Each search starts again from the beginning, so every occurrence is replaced. A value must
    // not contain its own mark, or the loop would never end.
    for (const auto& [mark, value] : fills)
      for (size_t at; (at = xml.find(mark)) != std::string::npos;) xml.replace(at, mark.size(), value);
    title_ = home_ + "/course/scores.qzt";
    // The temporary stream closes at the end of the statement, so the title is complete on disk
    // before the app opens it.
    std::ofstream(title_, std::ios::binary) << xml;
    // The manifest lies in the same folder as the title. Start asserts that the app then takes the
    // run as disconnected.
    std::ofstream(home_ + "/course/ims_disconn.xml")
        << "<?xml version=\"1.0\"?>\r\n<disconnectinfo>\r\n<metadata>\r\n"
           "<submitto>https://lms.example/aicc</submitto>\r\n<cmi>\r\n<core>\r\n<student_id>S-1</student_id>\r\n"
           "<credit>credit</credit>\r\n</core>\r\n<evaluation>\r\n<course_id>C-1</course_id>\r\n"
           "<prompt_restore>true</prompt_restore>\r\n</evaluation>\r\n</cmi>\r\n</metadata>\r\n"
           "</disconnectinfo>\r\n";
  }
  void TearDown() override {
    // The clock is a member of the fixture, so the global pointer to it is dropped before the
    // member is destroyed.
    SetClock(nullptr);
    server_.reset();
    // Everything is unset first and then only the saved values are put back, so a variable absent
    // before the test is absent again after it.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(name);
    for (const auto& [name, value] : savedEnv_) setenv(name.c_str(), value.c_str(), 1);
  }
  void Start(CApp& app) {
    app.m_programPath = "/opt/vendule/VenduleViewer";
    ASSERT_TRUE(app.InitInstance({title_}));
    host_.RunUntilIdle();
    ASSERT_TRUE(app.m_bDisconnected);
  }
  CBaseObject* Find(CApp& app, int32_t id) { return app.g_TitleData.m_pRoot->FindById(id); }
  // The learner spends `seconds` on the page shown.
  void Spend(int seconds) { clock_.SetNow(clock_.Now() + seconds); }
  void GoTo(CApp& app, int32_t id) {
    ASSERT_NE(g_pMainView->GoToPage(static_cast<CPlate*>(Find(app, id)), {.pushHistory = true}), nullptr);
    host_.RunUntilIdle();
  }
  // The learner presses the test's submit button.
  void SubmitTest() {
    // The submit travels as a posted action, as a record holding a single item. It has run only
    // once the host is idle, so callers can check its effects as soon as this returns.
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>();
    record->thenItem->m_nKind = ACTION_SUBMITTEST;
    PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), g_pMainView->GetActivePageWindow());
    host_.RunUntilIdle();
  }
  void Close(CApp& app) {
    app.GetMainFrame()->SendMessage(WM_CLOSE);
    app.ExitInstance();
  }
  std::string ReadResults() {
    // The text is converted to UTF-8 so that it can be searched for the narrow literals in
    // NameCase, the Cyrillic ones included.
    std::u16string text;
    EXPECT_EQ(ReadStoredFile(home_ + "/Documents/Scores.qzu", u"<?xml", &text), StoredFileRead::Ok);
    return Utf16ToUtf8(text);
  }
  static WString ValueOf(CApp& app, const char* name) {
    // A missing variable gives a text that no expectation matches, so the failure message shows
    // what is wrong instead of the test crashing on null.
    CVariable* var = app.g_TitleData.FindVariableByName(WString::FromUtf8(name));
    return var ? var->GetValue() : WString(u"(no variable)");
  }

  host::HeadlessHost host_;
  ManualClock clock_;
  TempFolder folder_{"ScoreNames-"};
  std::string home_, title_;
  std::unique_ptr<loopback::Server> server_;
  std::vector<std::pair<std::string, std::string>> savedEnv_;
};

TEST_P(TestScoreNames, ScoreReachesServerVariableUnitResultsFileAndResume) {
  const NameCase& c = GetParam();
  {
    // The inner scope destroys the first app before the results are read and before the second app
    // starts.
    CApp app;
    Start(app);
    // The variable exists with 0 before the test is taken, so the later 100 is a change made by
    // the submit.
    EXPECT_EQ(ValueOf(app, c.variable), u"0");
    Spend(60);
    GoTo(app, 130);
    Spend(60);
    app.g_TitleData.FindVariableByName(u"TF")->SetValue(WString(u"true"));
    SubmitTest();
    auto log = server_->Log();
    // Exactly one request is expected. The assertion also guards the access to log[0] below.
    ASSERT_EQ(log.size(), 1u);
    // Decoding first lets blanks and non-Latin letters be compared as written. The closing "&"
    // bounds the name, so "Final Test" would not match a longer name that begins the same way.
    const std::string body = loopback::PercentDecode(log[0].body);
    EXPECT_NE(body.find(std::string("TestName=") + c.testName + "&"), std::string::npos) << body;
    EXPECT_NE(body.find("&Score=100&"), std::string::npos) << body;

    EXPECT_EQ(ValueOf(app, c.variable), u"100");
    EXPECT_EQ(app.g_TitleData.FindVariableById(RVID_AICC_SCORE)->GetValue(), u"100");
    EXPECT_EQ(GetUnitScore(static_cast<CAssignableUnit*>(Find(app, 100))), 100);
    // Page 140 is neither the test's page nor the place where the run began, so the page shown
    // after the resume proves that the position was kept.
    GoTo(app, 140);
    Spend(60);
    Close(app);
  }
  const std::string results = ReadResults();
  // Name and value are matched as one piece, so a 100 belonging to another variable cannot satisfy
  // the check.
  EXPECT_NE(results.find(std::string("<name>") + c.variable + "</name>\r\n  <value>100</value>"), std::string::npos)
      << results;
  EXPECT_NE(results.find("  <score>100</score>\r\n  <lesson_status>passed</lesson_status>\r\n"), std::string::npos)
      << results;

  // The next run resumes where the learner left, with the test's score.
  host_.QueueMessageBoxAnswer(IDYES);
  {
    CApp app;
    Start(app);
    EXPECT_EQ(g_pMainView->GetCurrentPage()->GetId(), 140);
    EXPECT_EQ(ValueOf(app, c.variable), u"100");
    EXPECT_EQ(GetUnitScore(static_cast<CAssignableUnit*>(Find(app, 100))), 100);
    Spend(60);
    Close(app);
  }
  // The second run submits nothing, so the score and status in the file after its close come from
  // the restored state.
  EXPECT_NE(ReadResults().find("  <score>100</score>\r\n  <lesson_status>passed</lesson_status>\r\n"),
            std::string::npos);
}

// Closed right after the test: the closing save keeps the unit's score
// variable as it keeps the test's.
TEST_P(TestScoreNames, ClosingSaveWritesTheUnitScoreVariable) {
  const NameCase& c = GetParam();
  CApp app;
  Start(app);
  GoTo(app, 130);
  app.g_TitleData.FindVariableByName(u"TF")->SetValue(WString(u"true"));
  SubmitTest();
  Close(app);
  // The section is named after the title's file and, in brackets, the title's name. Both must
  // follow the template if it changes.
  const WString section = u"SaveState-scores.qzt(Scores)";
  auto saved = [&](const WString& name) {
    return AppProfile().GetString(section.view(), (u"Var" + name + u"-Value").view()).ToUtf8();
  };
  // A value of 100 is stored as "0-100", so the whole stored text is compared and not just the
  // number.
  EXPECT_EQ(saved(WString::FromUtf8(c.variable)), "0-100");
  EXPECT_EQ(saved(u"AICC_Score"), "0-100");
}

// Each character that is not a letter or digit becomes one underscore, without merging: in
// "Unit-3: Review" the colon and the blank give two, hence Unit_3__Review_Score. Cyrillic letters
// stay as they are.
INSTANTIATE_TEST_SUITE_P(Names, TestScoreNames,
                         ::testing::Values(NameCase{"Final Test", "Final_Test_Score"},
                                           NameCase{"Unit-3: Review", "Unit_3__Review_Score"},
                                           NameCase{"Проверка знаний", "Проверка_знаний_Score"},
                                           NameCase{"Plain", "Plain_Score"}));

}  // namespace
