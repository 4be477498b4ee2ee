// Form fields from results, HTTP submission against a loopback server, mail
// hand-over and its fallback file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "net/LoopbackServer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/MailHandover.h"
#include "platform/sys/TempFolder.h"
#include "support/ScopedSubmitSettings.h"

namespace {

const char16_t kGradedTest[] =
    u"<venduletest>\r\n"
    u"\t<testname>Quiz &amp; more</testname>\r\n"
    u"\t<studentname>Ann Lee</studentname>\r\n"
    u"\t<question>\r\n"
    u"\t\t<questionnumber>1</questionnumber>\r\n"
    u"\t\t<questiontext>Pick two</questiontext>\r\n"
    u"\t\t<id>17</id>\r\n"
    u"\t\t<questiontype>2</questiontype>\r\n"
    u"\t\t<correctanswer>A,B</correctanswer>\r\n"
    u"\t\t<answer>A</answer>\r\n"
    u"\t\t<answer>B</answer>\r\n"
    u"\t</question>\r\n"
    u"\t<question>\r\n"
    u"\t\t<questionnumber>2</questionnumber>\r\n"
    u"\t\t<questiontext>Caf&#x00E9;?</questiontext>\r\n"
    u"\t\t<id>18</id>\r\n"
    u"\t\t<questiontype>1</questiontype>\r\n"
    u"\t\t<correctanswer>True</correctanswer>\r\n"
    u"\t\t<answer>False</answer>\r\n"
    u"\t</question>\r\n"
    u"\t<passinggrade>75</passinggrade>\r\n"
    u"\t<score>50</score>\r\n"
    u"\t<failed />\r\n"
    u"\t<truefalsescore>0/1</truefalsescore>\r\n"
    u"\t<multiplechoicescore>1/1</multiplechoicescore>\r\n"
    u"</venduletest>\r\n";

std::string Fields(std::u16string_view body, int type) {
  WString out;
  EXPECT_EQ(ResultsToFormFields(body, out, type), 1);
  return out.ToUtf8();
}

TEST(FormFields, GradedTestInLineOrder) {
  EXPECT_EQ(Fields(kGradedTest, SUBMIT_HTTP_POST),
            "TestName=Quiz%20%26%20more&name=Ann%20Lee&Question1=Pick%20two&QuestionID1=17&QuestionType1=2&"
            "CorrectAnswer1=A%2CB&Answer1=A%0AB&Question2=Caf%C3%A9%3F&QuestionID2=18&QuestionType2=1&"
            "CorrectAnswer2=True&Answer2=False&PassingGrade=75&Score=50&TrueFalse=0%2F1&MultipleChoice=1%2F1&"
            "NumQuestions=2");
  EXPECT_EQ(Fields(kGradedTest, SUBMIT_ONLINE_FORM),
            "entry.0.single=Ann%20Lee&entry.1.single=A%0AB&entry.2.single=False&entry.3.single=50");
}

TEST(FormFields, SectionsVariablesAndOddLines) {
  const char16_t body[] =
      u"<vendulesurvey>\r\n"
      u"<surveyname>S</surveyname>\r\n"
      u"\t<question>\r\n\t\t<questiontext>Q</questiontext>\r\n\t</question>\r\n"
      u"\t<section>\r\n\t\t<id>7</id>\r\n\t\t<truefalsescore>1/2</truefalsescore>\r\n"
      u"\t\t<multiplechoicescore>3/4</multiplechoicescore>\r\n\t</section>\r\n"
      u"\t<score>no closing tag\r\n"
      u"</vendulesurvey>\r\n"
      u"<vendulevariables>\r\n"
      u"\t<variable>\r\n\t\t<variablename>Cut</variablename>\r\n"
      u"\t\t<variablevalue>a</b>c</variablevalue>\r\n\t</variable>\r\n"
      u"\t<variable>\r\n\t\t<variablename>NoValue</variablename>\r\n\t</variable>\r\n"
      u"</vendulevariables>\r\n";
  EXPECT_EQ(Fields(body, SUBMIT_HTTP_GET),
            "SurveyName=S&Question1=Q&Answer1=&TrueFalseSection7=1%2F2&MultipleChoiceSection7=3%2F4&Cut=a&NoValue=&"
            "NumQuestions=1");
  WString out;
  EXPECT_EQ(ResultsToFormFields(u"", out, SUBMIT_HTTP_POST), 0);
  EXPECT_EQ(Fields(u"no markup here", SUBMIT_HTTP_POST), "");
}

TEST(FormFields, ManyQuestionsAndLargeNumbers) {
  std::u16string body = u"<venduletest>\r\n";
  for (int i = 0; i < 20000; ++i) body += u"<question>\r\n<answer>x</answer>\r\n</question>\r\n";
  body += u"<section>\r\n<id>99999999999</id>\r\n<truefalsescore>1/1</truefalsescore>\r\n</section>\r\n";
  body += u"</venduletest>\r\n";
  std::string fields = Fields(body, SUBMIT_HTTP_POST);
  EXPECT_NE(fields.find("&Answer20000=x&TrueFalseSection2147483647=1%2F1&NumQuestions=20000"), std::string::npos);
}

TEST(FormFields, Decoders) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case entities[] = {{u"a &amp; b", u"a & b"}, {u"&lt;x&gt;", u"<x>"},    {u"&#x00E9;", u"é"},
                           {u"&#x0E9;", u"&#x0E9;"}, {u"&#x00E9", u"&#x00E9"},  {u"&amp", u"&"},
                           {u"tail &", u"tail &"},   {u"&#xZZZZ;", u"&#xZZZZ;"}};
  for (const Case& c : entities) {
    WString out;
    XmlEntityDecode(c.in, out);
    EXPECT_EQ(out, c.out) << WString(c.in).ToUtf8();
  }
  const Case percents[] = {{u"a%20b", u"a b"}, {u"%7e%7E", u"~~"}, {u"100%", u"100%"},
                           {u"%4", u"%4"},     {u"%zz", u"%zz"},   {u"%C3%A9", u"\u00C3\u00A9"}};
  for (const Case& c : percents) {
    WString out;
    UrlDecode(c.in, out);
    EXPECT_EQ(out, c.out) << WString(c.in).ToUtf8();
  }
  WString v = u"keep";
  EXPECT_EQ(GetTagValue(u"<a>x", u"<a>", v), 0);
  EXPECT_EQ(v, u"keep");
  EXPECT_EQ(GetTagValue(u"<a>x</a><b>y</b>", u"<b>", v), 1);
  EXPECT_EQ(v, u"y");
}

TEST(SubmitAddressTest, SplitsTargets) {
  struct Case {
    const char16_t* target;
    bool ok;
    const char* host;
    int port;
    const char* path;
    bool https;
  } cases[] = {
      {u"http://example.org:8080/r/in.asp", true, "example.org", 8080, "/r/in.asp", false},
      {u"HTTPS://example.org/p?q=1", true, "example.org", 443, "/p?q=1", true},
      {u"hTTpS://example.org:8443/p", true, "example.org", 8443, "/p", true},
      {u"http://example.org:443/p", true, "example.org", 443, "/p", false},
      {u"example.org/p", true, "example.org", 80, "/p", false},
      {u"http://example.org", false, "", 0, "", false},
      {u"http:///p", false, "", 0, "", false},
      {u"http://user@evil.org/p", false, "", 0, "", false},
      {u"http://user:pw@evil.org/p", false, "", 0, "", false},
      {u"http://example.org:65536/p", false, "", 0, "", false},
      {u"http://example.org:4294967376/p", false, "", 0, "", false},
      {u"http://example.org:0/p", false, "", 0, "", false},
      {u"http://example.org:65535/p", true, "example.org", 65535, "/p", false},
      {u"http://example.org:80abc/p", false, "", 0, "", false},
      {u"example.org:443 /p", false, "", 0, "", false},
      {u"https://example.org:8443:1/p", false, "", 0, "", false},
      {u"http://example.org:/p", false, "", 0, "", false},
      {u"http://h/a b\u00E9", true, "h", 80, "/a%20b%C3%A9", false},
  };
  for (const Case& c : cases) {
    SubmitAddress a;
    ASSERT_EQ(ParseSubmitAddress(c.target, &a), c.ok) << WString(c.target).ToUtf8();
    if (!c.ok) continue;
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.path, c.path);
    EXPECT_EQ(a.httpsScheme, c.https);
  }
}

class SubmitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder("VenduleSubmit-");
    ASSERT_TRUE(loopback::MakeCertificate(folder_->GetPath(), "srv", "IP:127.0.0.1", &cert_, &key_));
    setenv("VENDULE_CA_FILE", cert_.c_str(), 1);
    plain_ = new loopback::Server(Dir("plain"), {});
    ASSERT_TRUE(plain_->Start());
    loopback::Server::Options tls;
    tls.cert = cert_;
    tls.key = key_;
    secure_ = new loopback::Server(Dir("secure"), tls);
    ASSERT_TRUE(secure_->Start());
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete secure_;
    unsetenv("VENDULE_CA_FILE");
    delete folder_;
  }
  static std::string Dir(const std::string& name) {
    std::string d = folder_->GetPath() + "/" + name;
    mkdir(d.c_str(), 0700);
    return d;
  }
  void SetUp() override {
    SubmitSettings s = GetSubmitSettings();
    s.formServiceHost = "127.0.0.1:" + std::to_string(secure_->Port());
    s.timeoutMs = 5000;
    s.documentsFolder = Dir("docs");
    scoped_.emplace(s);
  }
  static WString Url(const loopback::Server& s, const std::string& path) { return WString::FromUtf8(s.Base() + path); }

  host::HeadlessHost host_;
  std::optional<ScopedSubmitSettings> scoped_;
  static TempFolder* folder_;
  static std::string cert_, key_;
  static loopback::Server* plain_;
  static loopback::Server* secure_;
};

TempFolder* SubmitTest::folder_ = nullptr;
std::string SubmitTest::cert_, SubmitTest::key_;
loopback::Server* SubmitTest::plain_ = nullptr;
loopback::Server* SubmitTest::secure_ = nullptr;

TEST_F(SubmitTest, RequestShapes) {
  const std::string form = Fields(kGradedTest, SUBMIT_HTTP_POST);
  ASSERT_EQ(SubmitResults(Url(*plain_, "/in/post.asp"), SUBMIT_HTTP_POST, u"s", kGradedTest), SUBMIT_SENT);
  ASSERT_EQ(SubmitResults(Url(*secure_, "/get?x=1"), SUBMIT_HTTP_GET, u"s", kGradedTest), SUBMIT_SENT);
  ASSERT_EQ(SubmitResults(Url(*plain_, "/novars"), SUBMIT_HTTP_GET, u"s", u"<vendulevariables>\r\n</vendulevariables>"),
            SUBMIT_SENT);
  ASSERT_EQ(SubmitResults(u"https://docs/forms/d/view?formkey=ABC#gid=0", SUBMIT_ONLINE_FORM, u"s", kGradedTest),
            SUBMIT_SENT);
  ASSERT_EQ(SubmitResults(u"https://x/?formKey=K9", SUBMIT_ONLINE_FORM, u"s", u"<venduletest>\r\n</venduletest>"),
            SUBMIT_SENT);
  EXPECT_TRUE(host_.MessageBoxes().empty());

  auto plain = plain_->Log();
  ASSERT_GE(plain.size(), 2u);
  const auto& post = plain[plain.size() - 2];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.path, "/in/post.asp");
  EXPECT_EQ(post.body, form);
  EXPECT_EQ(post.contentType, "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(post.agent, "Composer");
  EXPECT_EQ(plain.back().method, "GET");
  EXPECT_EQ(plain.back().path, "/novars");  // empty form data adds no "?"
  EXPECT_EQ(plain.back().contentType, "");

  auto secure = secure_->Log();
  ASSERT_GE(secure.size(), 3u);
  const auto& get = secure[secure.size() - 3];
  EXPECT_EQ(get.path, "/get?x=1?" + form);
  EXPECT_EQ(get.body, "");
  EXPECT_EQ(secure[secure.size() - 2].path,
            "/formResponse?key=ABC&entry.0.single=Ann%20Lee&entry.1.single=A%0AB&entry.2.single=False&"
            "entry.3.single=50");
  EXPECT_EQ(secure.back().path, "/formResponse?formKey=K9&");
}

TEST_F(SubmitTest, FailuresAndTheirMessages) {
  const WString body = kGradedTest;
  int closedPort = 0;
  {
    loopback::Server gone(Dir("gone"), {});
    ASSERT_TRUE(gone.Start());
    closedPort = gone.Port();
  }
  const auto unusable = [](const char16_t* reason, const char16_t* shown) {
    return FormatString(LoadResString(IDS_UNUSABLE_ADDRESS).view(), WString(reason), WString(shown));
  };
  const WString own = u"\x01";  // the network error's own text
  struct Case {
    WString target;
    int type;
    WString body;
    int result;
    WString message;  // empty: none
  } cases[] = {
      {Url(*plain_, "/status/500"), SUBMIT_HTTP_POST, body, SUBMIT_FAILED, LoadResString(IDS_TEST_SEND_FAILED)},
      {Url(*plain_, "/redirect"), SUBMIT_HTTP_POST, body, SUBMIT_FAILED, LoadResString(IDS_TEST_SEND_FAILED)},
      {Url(*plain_, "/auth"), SUBMIT_HTTP_POST, body, SUBMIT_FAILED, LoadResString(IDS_TEST_SEND_FAILED)},
      {Url(*plain_, "/ok"), SUBMIT_HTTP_POST, u"", SUBMIT_FAILED, WString()},
      {WString::FromUtf8("http://127.0.0.1:" + std::to_string(closedPort) + "/x"), SUBMIT_HTTP_POST, body,
       SUBMIT_NETWORK_ERROR, own},
      // What no retry can cure is told at once, with why, and is no
      // network failure.
      {u"http://127.0.0.1", SUBMIT_HTTP_POST, body, SUBMIT_NOT_SENDABLE,
       unusable(u"no / after its host", u"http://127.0.0.1")},
      {u"http://host:80abc/results", SUBMIT_HTTP_POST, body, SUBMIT_NOT_SENDABLE,
       unusable(u"its port is no number from 1 to 65535", u"http://host:80abc/results")},
      {u"http://host:99999999999999999999/r", SUBMIT_HTTP_GET, body, SUBMIT_NOT_SENDABLE,
       unusable(u"its port is no number from 1 to 65535", u"http://host:99999999999999999999/r")},
      {u"http://ex ample.org/r", SUBMIT_HTTP_POST, body, SUBMIT_NOT_SENDABLE,
       unusable(u"its host name is empty or holds characters that no host name has", u"http://ex ample.org/r")},
      {u"", SUBMIT_HTTP_POST, body, SUBMIT_NOT_SENDABLE,
       unusable(u"its host name is empty or holds characters that no host name has", u"")},
      {u"https://x/view?id=1", SUBMIT_ONLINE_FORM, body, SUBMIT_NOT_SENDABLE,
       unusable(u"it names no form (key= or formKey=)", u"https://x/view?id=1")},
      // A password written in the address is never shown.
      {u"https://ann:s3cret@host.example/r", SUBMIT_HTTP_POST, body, SUBMIT_NOT_SENDABLE,
       unusable(u"a login is written in it", u"https://ann:***@host.example/r")},
      {u"ann:s3cret@host.example", SUBMIT_HTTP_GET, body, SUBMIT_NOT_SENDABLE,
       unusable(u"a login is written in it", u"ann:***@host.example")},
      {Url(*plain_, "/ok"), SUBMIT_NONE, body, SUBMIT_NOT_SENDABLE, LoadResString(IDS_RESULTS_FORMAT_ERROR)},
      // An empty mail recipient is the title's missing recipient.
      {u"", SUBMIT_EMAIL_TEXT, body, SUBMIT_NOT_SENDABLE, u"The mail has no recipient."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.ToUtf8());
    host_.ClearMessageBoxes();
    EXPECT_EQ(SubmitResults(c.target, c.type, u"s", c.body), c.result);
    auto boxes = host_.MessageBoxes();
    if (c.message.IsEmpty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Submit Results");
    EXPECT_EQ(boxes[0].flags & (MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND),
              MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    EXPECT_EQ(boxes[0].text.Find(u"s3cret"), -1);
    if (c.message == own) {
      EXPECT_FALSE(boxes[0].text.IsEmpty());
      EXPECT_NE(boxes[0].text, LoadResString(IDS_TEST_SEND_FAILED));
    } else {
      EXPECT_EQ(boxes[0].text, c.message);
    }
  }
}

// A request in flight is given up as soon as its caller asks: a server that
// never answers holds it no longer than that.
TEST_F(SubmitTest, ARequestIsGivenUpWhenAsked) {
  loopback::Server::Options options;
  options.hangAt = 1;  // never answers
  loopback::Server silent(Dir("silent"), options);
  ASSERT_TRUE(silent.Start());
  SubmitSettings s = GetSubmitSettings();
  s.timeoutMs = 120000;
  SetSubmitSettings(s);
  std::atomic<bool> cancel{false}, held{false};
  std::thread asker([&] {
    // Once the server holds the request (or at the test's deadline).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(held = !silent.Log().empty()) && std::chrono::steady_clock::now() < end) usleep(10000);
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SubmitResults(Url(silent, "/results"), SUBMIT_HTTP_POST, u"s", kGradedTest, nullptr, nullptr, &cancel),
            SUBMIT_NETWORK_ERROR);
  asker.join();
  EXPECT_TRUE(held) << "the request never reached the server";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(SubmitTest, ASecureServerAsksForALogin) {
  host_.QueueCredentials(u"user", u"secret");
  EXPECT_EQ(SubmitResults(Url(*secure_, "/auth"), SUBMIT_HTTP_POST, u"s", kGradedTest), SUBMIT_SENT);
  EXPECT_EQ(host_.CredentialPrompts().size(), 1u);
  auto log = secure_->Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back().status, 200);
  EXPECT_EQ(log.back().body, log[log.size() - 2].body);  // the same form data again
  host_.QueueCredentialsCancel();
  EXPECT_EQ(SubmitResults(Url(*secure_, "/auth"), SUBMIT_HTTP_POST, u"s", kGradedTest), SUBMIT_FAILED);
  EXPECT_EQ(host_.MessageBoxes().back().text, LoadResString(IDS_TEST_SEND_FAILED));
}

TEST_F(SubmitTest, ServerAnswerGoesToTheResponseBuffer) {
  WString response = u"old";
  int capacity = 4097;
  ASSERT_EQ(
      SubmitResults(Url(*plain_, "/charset/windows-1252"), SUBMIT_HTTP_POST, u"s", kGradedTest, &response, &capacity),
      SUBMIT_SENT);
  EXPECT_EQ(response, u"Résumé: ü, ß & €");
  EXPECT_EQ(capacity, 4097);
  ASSERT_EQ(SubmitResults(Url(*plain_, "/huge"), SUBMIT_HTTP_POST, u"s", kGradedTest, &response, &capacity),
            SUBMIT_SENT);
  EXPECT_EQ(response.GetLength(), 4096);
  int small = 3;
  ASSERT_EQ(SubmitResults(Url(*plain_, "/ok"), SUBMIT_HTTP_POST, u"s", kGradedTest, &response, &small), SUBMIT_SENT);
  EXPECT_EQ(response, u"OK");
}

// The distribution's own xdg-email, found in a private PATH, hands the mail
// to a stand-in mail program (its hook) that writes what it was given.
class MailTest : public SubmitTest {
 protected:
  void SetUp() override {
    SubmitTest::SetUp();
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    const char* data = getenv("XDG_DATA_HOME");
    oldData_ = data ? data : "";
    setenv("XDG_DATA_HOME", Dir("data").c_str(), 1);
    bin_ = Dir("bin");
    argsFile_ = Dir("mailargs") + "/args";
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
  }
  void InstallMailProgram() {
    ASSERT_EQ(access("/usr/bin/xdg-email", X_OK), 0) << "xdg-utils is needed";
    std::string script = bin_ + "/xdg-email-hook.sh";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile_ << "'\n";
    chmod(script.c_str(), 0700);
    setenv("PATH", (bin_ + ":/usr/bin:/bin").c_str(), 1);
  }
  std::string ReadArgs() {
    std::ifstream f(argsFile_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string oldPath_, oldData_, bin_, argsFile_;
};

TEST_F(MailTest, MailIsHandedToTheMailProgram) {
  InstallMailProgram();
  WString response = u"x";
  int capacity = 10;
  // Every recipient arrives; blanks around them and empty entries do not
  // count, and one that starts like an option stays an address.
  EXPECT_EQ(SubmitResults(u"a@example.org; b@example.org,,-x@evil.example ", 7, u"Résultat", u"Name=Ann\r\nScore=80",
                          &response, &capacity),
            SUBMIT_SENT);
  EXPECT_EQ(ReadArgs(),
            "mailto:a@example.org?subject=R%C3%A9sultat&body=Name%3DAnn%0D%0AScore%3D80&to=b@example.org&to=-x@evil."
            "example\n");
  EXPECT_EQ(response, u"");
  EXPECT_EQ(capacity, 0);
  EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(MailTest, EmptySubjectsLargeBodiesAndNamesThatAreNoAddresses) {
  InstallMailProgram();
  EXPECT_EQ(SubmitResults(u"a@example.org", 1, u"", u"Score=80"), SUBMIT_SENT);
  EXPECT_EQ(ReadArgs(), "mailto:a@example.org?body=Score%3D80\n");

  // A body larger than one argument may be goes as a private file.
  const std::string big(300000, 'x');
  EXPECT_EQ(SubmitResults(u"a@example.org", 1, u"s", WString::FromUtf8(big)), SUBMIT_SENT);
  std::string url = ReadArgs();
  const std::string mailFolder = Dir("data") + "/Ostrabyte/Vendule/mail/";
  size_t at = url.find("attach=");
  ASSERT_NE(at, std::string::npos) << url;
  std::string path = loopback::PercentDecode(url.substr(at + 7, url.find_first_of("&\n", at) - at - 7));
  ASSERT_EQ(path.rfind(mailFolder, 0), 0u) << path;
  // The mail program (the hook) ended without reading it: it is gone.
  EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
  struct stat st {};
  ASSERT_EQ(stat(mailFolder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(host_.MessageBoxes().empty());

  // A recipient that is no mail address is named; no retry cures it.
  EXPECT_EQ(SubmitResults(u"teacher", 1, u"s", u"Score=80"), SUBMIT_NOT_SENDABLE);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, u"This is not a plain mail address: teacher");
}

// The mail program is started, not waited for: the hand-over answers while
// the stand-in still runs, and its end (well or not) comes afterwards.
TEST_F(MailTest, AMailHandOverDoesNotWaitForTheMailProgram) {
  InstallMailProgram();
  const std::string release = Dir("mailargs") + "/release";
  const std::string script = bin_ + "/xdg-email-hook.sh";
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    unlink(release.c_str());
    // Two minutes at most: a test that failed before the release leaves no
    // program running.
    std::ofstream(script) << "#!/bin/sh\nn=0\nwhile [ ! -e '" << release
                          << "' ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n + 1)); done\nexit " << code << "\n";
    chmod(script.c_str(), 0700);
    std::mutex mutex;
    std::condition_variable cv;
    int ended = -1;
    bool pending = false;
    EXPECT_EQ(StartMailSubmission(
                  u"a@example.org", SUBMIT_EMAIL_TEXT, u"s", u"Essay=one\r\n\ttwo",
                  [&](int result) {
                    std::lock_guard lock(mutex);
                    ended = result;
                    cv.notify_all();
                  },
                  &pending),
              SUBMIT_SENT);
    EXPECT_TRUE(pending);
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(ended, -1);  // the mail program still runs
    }
    std::ofstream(release) << "go";
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended != -1; }));
    EXPECT_EQ(ended, code == 0 ? SUBMIT_SENT : SUBMIT_FAILED);
  }
  EXPECT_TRUE(host_.MessageBoxes().empty());
}

// A body file of a run that ended before its mail program did goes at the
// next start; one of a program still running stays.
TEST_F(MailTest, BodyFilesOfEndedRunsGoLater) {
  InstallMailProgram();
  const std::string release = Dir("mailargs") + "/release";
  unlink(release.c_str());
  const std::string script = bin_ + "/xdg-email-hook.sh";
  std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e '" << release << "' ]; do sleep 0.05; done\n";
  chmod(script.c_str(), 0700);
  bool pending = false;
  std::atomic<bool> ended{false};
  ASSERT_EQ(
      StartMailSubmission(
          u"a@example.org", 1, u"s", WString::FromUtf8(std::string(100000, 'x')), [&](int) { ended = true; }, &pending),
      SUBMIT_SENT);
  const std::string folder = Dir("data") + "/Ostrabyte/Vendule/mail";
  std::vector<std::string> ours;
  for (const auto& e : std::filesystem::directory_iterator(folder)) ours.push_back(e.path().filename().string());
  ASSERT_EQ(ours.size(), 1u);
  // The same name with a process that ended, and one of an older run.
  const std::string dead = "mail-99999999-1-abcdef.txt", old = "mail-Ab12Cd.txt";
  for (const std::string& name : {dead, old}) std::ofstream(folder + "/" + name) << "Score=80";
  RemoveLeftMailBodyFiles();
  EXPECT_EQ(access((folder + "/" + ours[0]).c_str(), F_OK), 0);
  EXPECT_NE(access((folder + "/" + dead).c_str(), F_OK), 0);
  EXPECT_NE(access((folder + "/" + old).c_str(), F_OK), 0);
  // Its mail program ends without reading it: it goes then.
  std::ofstream(release) << "go";
  for (int i = 0; i < 6000 && !ended; ++i) usleep(10000);
  ASSERT_TRUE(ended);
  EXPECT_NE(access((folder + "/" + ours[0]).c_str(), F_OK), 0);
}

// The distribution's xdg-email, choosing the mail program registered for
// mailto links (a stand-in called thunderbird that writes its arguments and
// reads the attachment as the real one does).
class MailProgramTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "MAILER",
                             "BROWSER", "DISPLAY", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"}) {
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
    ASSERT_EQ(access("/usr/bin/xdg-email", X_OK), 0) << "xdg-utils is needed";
    const std::string bin = Dir("tbin");
    copy_ = Dir("mailargs") + "/attached";
    unlink(copy_.c_str());
    unlink(argsFile_.c_str());
    std::ofstream(bin + "/thunderbird")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile_
        << "'\nfile=$(printf '%s' \"$2\" | sed -n \"s/.*attachment='\\([^']*\\)'.*/\\1/p\")\n"
        << "[ -n \"$file\" ] && cat \"$file\" > '" << copy_ << "'\nexit 0\n";
    chmod((bin + "/thunderbird").c_str(), 0755);
    const std::string apps = Dir("data") + "/applications";
    mkdir(apps.c_str(), 0700);
    std::ofstream(apps + "/fake-mail.desktop") << "[Desktop Entry]\nType=Application\nName=Mail\nExec=" << bin
                                               << "/thunderbird %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(Dir("tconfig") + "/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n";
    setenv("XDG_CONFIG_HOME", Dir("tconfig").c_str(), 1);
    setenv("XDG_DATA_DIRS", Dir("none").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", Dir("none").c_str(), 1);
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    MailTest::TearDown();
  }
  std::string copy_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// A recipient is a plain address or the mail is not handed over: nothing
// reaches the mail program, the learner is told which address, and nothing
// counts as sent.
TEST_F(MailProgramTest, UnusableRecipientsNeverReachTheMailProgram) {
  struct Case {
    const char16_t* target;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"tutor@example.org?cc=x@y.org", u"This is not a plain mail address: tutor@example.org?cc=x@y.org"},
      {u"x@y.org\x27\x2c"
       u"attachment=\x27/etc/passwd",
       u"This is not a plain mail address: x@y.org'"},
      {u"a@b.org; \"x\"@y.org", u"This is not a plain mail address: \"x\"@y.org"},
      {u"a@b.org;x@y.org%27", u"This is not a plain mail address: x@y.org%27"},
      {u" ,; ", u"The mail has no recipient."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WString(c.target).ToUtf8());
    host_.ClearMessageBoxes();
    EXPECT_EQ(SubmitResults(c.target, 1, u"s", u"Score=80"), SUBMIT_NOT_SENDABLE);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].text, c.message);
    EXPECT_NE(access(argsFile_.c_str(), F_OK), 0);
  }
  // A plain address goes through, and only as a recipient.
  EXPECT_EQ(SubmitResults(u"tutor@example.org", 1, u"s", u"Score=80"), SUBMIT_SENT);
  EXPECT_EQ(ReadArgs(), "-compose\nto='tutor@example.org,',subject=s,body=Score%3D80\n");
}

// A body too large for an argument goes as a private file that the mail
// program reads; then it is gone.
TEST_F(MailProgramTest, ABodyFileIsRemovedOnceTheMailProgramHasReadIt) {
  const std::string big = std::string(100000, 'x') + "\nName=Ann\n";
  EXPECT_EQ(SubmitResults(u"tutor@example.org", 1, u"s", WString::FromUtf8(big)), SUBMIT_SENT);
  const std::string args = ReadArgs();
  const size_t at = args.find("attachment='");
  ASSERT_NE(at, std::string::npos) << args;
  const std::string path = args.substr(at + 12, args.find('\'', at + 12) - at - 12);
  ASSERT_EQ(path.rfind(Dir("data") + "/Ostrabyte/Vendule/mail/", 0), 0u) << path;
  std::ifstream f(copy_, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), big);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = access(path.c_str(), F_OK) != 0;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << path;
}

// A mail stored for later (as the sender finds it) is handed over in full.
TEST_F(MailTest, AStoredMailReplaysLater) {
  InstallMailProgram();
  const std::string path = Dir("stored") + "/T_Quiz.qzr";
  ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(path), u"Name=Ann\nScore=80", u"a@example.org", 1, false));
  std::u16string text;
  ASSERT_EQ(ReadStoredFile(path, u"<submitto>", &text), StoredFileRead::Ok);
  EXPECT_EQ(SubmitResultFile(text, u"Tests"), SUBMIT_SENT);
  EXPECT_EQ(ReadArgs(), "mailto:a@example.org?subject=Tests&body=Name%3DAnn%0D%0AScore%3D80\n");
}

TEST_F(MailTest, WithoutAMailProgramTheMailBecomesAFile) {
  setenv("PATH", Dir("emptybin").c_str(), 1);  // no xdg-email there
  ASSERT_EQ(SubmitResults(u"t@example.org", SUBMIT_EMAIL_XML, u"s", u"<venduletest>\r\n</venduletest>"), SUBMIT_SENT);
  auto boxes = host_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << boxes.front().text.ToUtf8();
  EXPECT_EQ(boxes[0].flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
  std::string text = boxes[0].text.ToUtf8();
  size_t at = text.find(Dir("docs") + "/QZT");
  ASSERT_NE(at, std::string::npos) << text;
  std::string path = text.substr(at, Dir("docs").size() + 12);
  EXPECT_EQ(path.substr(path.size() - 4), ".TXT");
  EXPECT_EQ(boxes[0].text, FormatString(LoadResString(IDS_NO_MAIL_PROGRAM).view(), GetSubmitSettings().appTitle,
                                        WString::FromUtf8(path), WString(u"t@example.org")));
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<submitto>t@example.org</submitto>\n"
            "<submittype>2</submittype>\n<venduletest>\r\n</venduletest>");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
