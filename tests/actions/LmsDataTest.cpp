/*
 * Checks how LMS data text turns into form-encoded requests and how these are sent. FormatLmsData
 * fills two parallel lists, addresses and bodies, which the tests compare as exact strings, so
 * field order and empty fields count too. The expected order is the LMSSetValue requests as units
 * and interactions come in the text, then an LMSCommit for each unit, followed by its LMSFinish
 * where the unit exits. The last test sends requests to a loopback server through PostLmsData and
 * judges them by return value, server log and message boxes.
 */
#include "actions/LmsData.h"
#include "support/ScopedSubmitSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "actions/SubmitResults.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "net/LoopbackServer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"

namespace {

std::vector<std::string> Utf8(const WStringArray& list) {
  std::vector<std::string> out;
  for (const WString& s : list) out.push_back(s.ToUtf8());
  return out;
}

// The values are picked to tell sources apart: the score comes from the AICC_Score variable as the
// unit has no score tag, and the unit's own lesson_location must not reach the request. The
// callback is percent-encoded and Foo holds an XML entity, so both kinds of decoding are
// exercised.
const char16_t kUnit[] =
    u"<?xml version=\"1.0\"?>\r\n"
    u"<variable>\r\n<name>AICC_Score</name>\r\n<value>85</value>\r\n</variable>\r\n"
    u"<variable>\r\n<name>Foo</name>\r\n<value>1 &amp; 2</value>\r\n</variable>\r\n"
    u"<assignableunit>\r\n"
    u"<id>A1</id>\r\n<callback>http%3A//lms.example/cb%20x</callback>\r\n<time>00:01:00</time>\r\n"
    u"<lesson_status>passed</lesson_status>\r\n<lesson_location>ignored</lesson_location>\r\n"
    u"<exitau>True</exitau>\r\n<course_id>C9</course_id>\r\n<student_id>S7</student_id>\r\n"
    u"</assignableunit>\r\n"
    u"<interaction>\r\n<interaction_id>q1_3</interaction_id>\r\n<result>correct</result>\r\n</interaction>\r\n"
    u"<interaction>\r\n<interaction_id>q2</interaction_id>\r\n<lesson_id>L</lesson_id>\r\n</interaction>\r\n";

TEST(LmsData, RequestsInOrder) {
  WStringArray addresses, bodies;
  EXPECT_EQ(FormatLmsData(kUnit, addresses, bodies), 1);
  // An ASSERT, because the checks below index the bodies up to 4.
  ASSERT_EQ(bodies.size(), 5u);
  for (const WString& a : addresses) EXPECT_EQ(a, u"http://lms.example/cb x");
  auto b = Utf8(bodies);
  // Foo passes through two steps: "1 &amp; 2" is read as "1 & 2", then the whole "Foo=1 & 2" is
  // percent-encoded, so its "=" and "&" cannot split the form body.
  EXPECT_EQ(b[0],
            "command=LMSSetValue&au_id=I_A1&course_id=C9&student_id=S7&cmi.core.session_time=00%3A01%3A00&"
            "cmi.core.lesson_location=&cmi.core.score.raw=85&cmi.core.lesson_status=passed&"
            "cmi.suspend_data=Foo%3D1%20%26%202");
  // The id q1_3 already ends in a number, so it gets a further "_" and digits that differ from run
  // to run; hence a pattern instead of a fixed string. There is no au_id, since the interaction
  // names no lesson and does not take over the unit's id A1.
  EXPECT_TRUE(std::regex_match(b[1], std::regex("command=LMSSetValue&cmi.interactions.0.id=q1_3_[0-9]+[0-9]{3}&"
                                                "cmi.interactions.0.result=correct")))
      << b[1];
  // The lesson_id supplies the au_id here, and the interaction index is 0 again, not 1: it does
  // not count up across requests.
  EXPECT_EQ(b[2], "command=LMSSetValue&au_id=I_L&cmi.interactions.0.id=q2");
  EXPECT_EQ(b[3], "command=LMSCommit&au_id=I_A1&course_id=C9&student_id=S7");
  EXPECT_EQ(b[4], "command=LMSFinish&au_id=I_A1&course_id=C9&student_id=S7");
}

TEST(LmsData, SuffixedIdsAreNotSuffixedAgain) {
  // Wraps one interaction id in a minimal text and returns the interaction's body. The unit with
  // its callback must come first, as an interaction before a callback makes no request; its own
  // LMSSetValue is body 0, so the interaction is body 1.
  auto idOf = [](const char16_t* id) {
    WStringArray addresses, bodies;
    WString text = WString(
                       u"<assignableunit>\r\n<callback>http://h/p</callback>\r\n</assignableunit>\r\n"
                       u"<interaction>\r\n<interaction_id>") +
                   id + u"</interaction_id>\r\n</interaction>\r\n";
    FormatLmsData(text.view(), addresses, bodies);
    return bodies.at(1).ToUtf8();
  };
  EXPECT_EQ(idOf(u"q1_3_1700000000123"), "command=LMSSetValue&cmi.interactions.0.id=q1_3_1700000000123");
  // The number is too large for 64 bits, and an overflow while reading it must not make the id
  // look unsuffixed.
  EXPECT_EQ(idOf(u"q_99999999999999999999999"), "command=LMSSetValue&cmi.interactions.0.id=q_99999999999999999999999");
  EXPECT_EQ(idOf(u"q1"), "command=LMSSetValue&cmi.interactions.0.id=q1");
  // A trailing number alone does not mark an id as suffixed: 268435456 still gets a suffix, while
  // 1700000000123 above does not. The check stops after the added "_" because the digits behind it
  // vary.
  EXPECT_NE(idOf(u"q_268435456").find("q_268435456_"), std::string::npos);
}

// The AICC_Core_Lesson value X replaces the ordinary variables on both sides of it: neither Bar=0,
// read before, nor Baz=2, read after, may show up in the suspend data.
TEST(LmsData, CoreLessonExitFlagAndOrphanInteractions) {
  const char16_t text[] =
      u"<interaction>\r\n<interaction_id>early</interaction_id>\r\n</interaction>\r\n"
      u"<variable>\r\n<name>Bar</name>\r\n<value>0</value>\r\n</variable>\r\n"
      u"<variable>\r\n<name>AICC_Core_Lesson</name>\r\n<value>X</value>\r\n</variable>\r\n"
      u"<variable>\r\n<name>Baz</name>\r\n<value>2</value>\r\n</variable>\r\n"
      u"<assignableunit>\r\n<callback>https://h/p</callback>\r\n<score>70</score>\r\n<exitau>false</exitau>\r\n"
      u"</assignableunit>\r\n";
  WStringArray addresses, bodies;
  FormatLmsData(text, addresses, bodies);
  auto b = Utf8(bodies);
  ASSERT_EQ(b.size(), 2u);  // no finish, and the interaction before any callback makes no request
  EXPECT_EQ(b[0],
            "command=LMSSetValue&cmi.core.session_time=&cmi.core.lesson_location=&cmi.core.score.raw=70&"
            "cmi.core.lesson_status=&cmi.suspend_data=X");
  EXPECT_EQ(b[1], "command=LMSCommit");
}

// Branches of the reading that the cases above do not reach: each text gives
// these addresses and bodies, one "address | body" a request.
struct LmsCase {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest demands.
  const char* name;
  const char16_t* text;
  const char* requests;
};

// The first case sets rivals against each other: the unit's language fr beats the variable's de,
// the empty second callback does not replace the first, and the time nested in weblaunch_params
// does not replace AICC_Time. An empty id still gives "au_id=I_", whereas a missing one gives no
// au_id. In the last case w=3 is dropped after the core lesson K, but z=4 is added once the second
// unit has closed, giving "K" and "z=4" joined by a line feed (%0A). The third unit has no
// callback and uses the second's address.
const LmsCase kLmsCases[] = {
    {"UnitTagsAndAiccVariables",
     u"<variable>\r\n<name>AICC_Student_Language</name>\r\n<value>de</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>AICC_Credit</name>\r\n<value>credit</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>AICC_Lesson_Location</name>\r\n<value>p3</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>AICC_Student_Name</name>\r\n<value>Ann</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>AICC_Time</name>\r\n<value>00:00:09</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>v</name>\r\n<value>1</value>\r\n<value>2</value>\r\n</variable>\r\n"
     u"<assignableunit>\r\n<id></id>\r\n<callback>http://h/a</callback>\r\n<callback></callback>\r\n"
     u"<aicc_sid>x</aicc_sid>\r\n<weblaunch_params><time>7</time></weblaunch_params>\r\n<language>fr</language>\r\n"
     u"<score>5</score>\r\n<exitau>yes</exitau>\r\n</assignableunit>\r\n",
     "http://h/a | command=LMSSetValue&au_id=I_&cmi.student_preference.language=fr&cmi.core.session_time=00%3A00%3A09&"
     "cmi.core.lesson_location=p3&cmi.core.score.raw=5&cmi.core.lesson_status=&cmi.core.credit=credit&"
     "cmi.suspend_data=v%3D1%0Av%3D2\n"
     "http://h/a | command=LMSCommit&au_id=I_\n"},
    {"EveryInteractionTag",
     u"<assignableunit>\r\n<callback>http://h/b</callback>\r\n</assignableunit>\r\n"
     u"<interaction>\r\n<course_id>c</course_id>\r\n<student_id>s</student_id>\r\n<lesson_id>l</lesson_id>\r\n"
     u"<date>d</date>\r\n<time>t</time>\r\n<objective_id>o</objective_id>\r\n"
     u"<type_of_interaction>choice</type_of_interaction>\r\n<correct_response>a</correct_response>\r\n"
     u"<student_response>b</student_response>\r\n<result>wrong</result>\r\n<weighting>2</weighting>\r\n"
     u"<latency>00:00:03</latency>\r\n<text>Q &amp; A</text>\r\n<unknown>u</unknown>\r\n</interaction>\r\n",
     "http://h/b | command=LMSSetValue&cmi.core.session_time=&cmi.core.lesson_location=&cmi.core.score.raw=&"
     "cmi.core.lesson_status=\n"
     "http://h/b | command=LMSSetValue&course_id=c&student_id=s&au_id=I_l&cmi.interactions.0.objectives.0.id=o&"
     "cmi.interactions.0.time=t&cmi.interactions.0.type=choice&cmi.interactions.0.correct_responses.0.pattern=a&"
     "cmi.interactions.0.weighting=2&cmi.interactions.0.student_response=b&cmi.interactions.0.result=wrong&"
     "cmi.interactions.0.latency=00%3A00%3A03&cmi.interactions.0.text=Q%20%26%20A\n"
     "http://h/b | command=LMSCommit\n"},
    {"TwoUnitsCoreLessonPerUnit",
     u"<assignableunit>\r\n<callback>http://h/1</callback>\r\n<exitau>TRUE</exitau>\r\n</assignableunit>\r\n"
     u"<variable>\r\n<name>AICC_Core_Lesson</name>\r\n<value>K</value>\r\n</variable>\r\n"
     u"<variable>\r\n<name>w</name>\r\n<value>3</value>\r\n</variable>\r\n"
     u"<assignableunit>\r\n<callback>http://h/2</callback>\r\n</assignableunit>\r\n"
     u"<variable>\r\n<name>z</name>\r\n<value>4</value>\r\n</variable>\r\n"
     u"<assignableunit>\r\n</assignableunit>\r\n",
     "http://h/1 | command=LMSSetValue&cmi.core.session_time=&cmi.core.lesson_location=&cmi.core.score.raw=&"
     "cmi.core.lesson_status=\n"
     "http://h/2 | command=LMSSetValue&cmi.core.session_time=&cmi.core.lesson_location=&cmi.core.score.raw=&"
     "cmi.core.lesson_status=&cmi.suspend_data=K\n"
     "http://h/2 | command=LMSSetValue&cmi.core.session_time=&cmi.core.lesson_location=&cmi.core.score.raw=&"
     "cmi.core.lesson_status=&cmi.suspend_data=K%0Az%3D4\n"
     "http://h/1 | command=LMSCommit\n"
     "http://h/1 | command=LMSFinish\n"
     "http://h/2 | command=LMSCommit\n"
     "http://h/2 | command=LMSCommit\n"},
};

class LmsDataCases : public testing::TestWithParam<LmsCase> {};

TEST_P(LmsDataCases, GiveTheirRequests) {
  const LmsCase& c = GetParam();
  WStringArray addresses, bodies;
  FormatLmsData(c.text, addresses, bodies);
  // The loop below indexes both lists by the size of one, so unequal lengths have to end the test
  // here.
  ASSERT_EQ(addresses.size(), bodies.size());
  std::string requests;
  // Joining the requests into one string checks their number, order and address pairing in a
  // single comparison.
  for (size_t i = 0; i < bodies.size(); ++i) requests += addresses[i].ToUtf8() + " | " + bodies[i].ToUtf8() + "\n";
  EXPECT_EQ(requests, c.requests) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Branches, LmsDataCases, testing::ValuesIn(kLmsCases),
                         [](const testing::TestParamInfo<LmsCase>& info) { return std::string(info.param.name); });

// The host records the message boxes, which lets the test count them and read their text without a
// user. The folder gives the loopback server a directory of its own.
class LmsPostTest : public ::testing::Test {
 protected:
  host::HeadlessHost host_;
  TempFolder folder_{"VenduleLms-"};
};

// Steps share one server log and one list of message boxes, so the expected counts depend on the
// order of the steps and on where the boxes are cleared.
TEST_F(LmsPostTest, StopsAtARefusalAndGoesOnAfterANetworkError) {
  std::string dir = folder_.GetPath() + "/srv";
  mkdir(dir.c_str(), 0700);
  loopback::Server server(dir, {});
  ASSERT_TRUE(server.Start());
  SubmitSettings s = GetSubmitSettings();
  s.timeoutMs = 5000;
  ScopedSubmitSettings scoped(s);
  // No exitau tag, so each text gives two requests: the LMSSetValue and the LMSCommit.
  auto unit = [](const std::string& callback) {
    return WString::FromUtf8("<assignableunit>\r\n<callback>" + callback + "</callback>\r\n</assignableunit>\r\n");
  };
  WString ok = unit(server.Base() + "/lms");
  EXPECT_EQ(PostLmsData(ok.view(), false), 0);
  auto log = server.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, "/lms");
  EXPECT_EQ(log[0].contentType, "application/x-www-form-urlencoded; charset=utf-8");

  WString refused = unit(server.Base() + "/status/500");
  host_.ClearMessageBoxes();
  EXPECT_EQ(PostLmsData(refused.view(), false), 1);
  // Two requests from the first post plus the refused LMSSetValue.
  EXPECT_EQ(server.Log().size(), 3u);  // the commit was not sent
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, LoadResString(IDS_COURSE_SEND_FAILED));

  WString unreachable = unit("http://127.0.0.1:1/lms");
  // Unlike the refusal, a network error does not stop the run: both requests are tried.
  EXPECT_EQ(PostLmsData(unreachable.view(), true), 2);
  // Debug shows each request before it goes; each network error is shown.
  EXPECT_EQ(host_.MessageBoxes().size(), 1u + 4u);

  WString noCallback = u"<assignableunit>\r\n<score>1</score>\r\n</assignableunit>\r\n";
  host_.ClearMessageBoxes();
  // The same return value as for a refusal; the message tells the two apart. With no callback
  // there is no address to name, so the text is formatted with an empty string.
  EXPECT_EQ(PostLmsData(noCallback.view(), false), 1);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].text, FormatString(LoadResString(IDS_CONNECTION_FAILED).view(), WString()));
}

}  // namespace
