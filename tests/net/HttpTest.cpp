#include "platform/net/Http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "net/LoopbackServer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/TempFolder.h"

namespace {

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder("VenduleNet-");
    ASSERT_TRUE(loopback::MakeCertificate(folder_->GetPath(), "good", "IP:127.0.0.1", &cert_, &key_));
    ASSERT_TRUE(
        loopback::MakeCertificate(folder_->GetPath(), "wronghost", "DNS:example.invalid", &wrongCert_, &wrongKey_));
    setenv("VENDULE_CA_FILE", cert_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("VENDULE_CA_FILE");
    delete folder_;
  }

  std::unique_ptr<loopback::Server> StartServer(const std::string& name, loopback::Server::Options o = {}) {
    std::string dir = folder_->GetPath() + "/" + name;
    mkdir(dir.c_str(), 0700);
    auto s = std::make_unique<loopback::Server>(dir, o);
    EXPECT_TRUE(s->Start());
    return s;
  }

  net::HttpRequest Request(const loopback::Server& s, const std::string& path, bool secure = false) {
    net::HttpRequest r;
    r.host = "127.0.0.1";
    r.port = s.Port();
    r.path = path;
    r.secure = secure;
    r.timeoutMs = 10000;
    return r;
  }

  host::HeadlessHost host_;
  static TempFolder* folder_;
  static std::string cert_, key_, wrongCert_, wrongKey_;
};

TempFolder* HttpTest::folder_ = nullptr;
std::string HttpTest::cert_, HttpTest::key_, HttpTest::wrongCert_, HttpTest::wrongKey_;

TEST_F(HttpTest, PostCarriesBodyHeadersAndAgent) {
  auto server = StartServer("post");
  net::HttpRequest r = Request(*server, "/results/in.asp?x=1");
  r.method = "POST";
  r.headers = {"Content-Type: application/x-www-form-urlencoded; charset=utf-8"};
  r.body = "TestName=Quiz%201&Score=80";
  r.keepBytes = 100;
  net::HttpResult res = net::SendWithAuthRetry(r);
  EXPECT_FALSE(res.networkError) << res.errorText;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.authResult, 200);
  EXPECT_EQ(res.body, "OK");
  auto log = server->Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, "/results/in.asp?x=1");
  EXPECT_EQ(log[0].body, "TestName=Quiz%201&Score=80");
  EXPECT_EQ(log[0].contentType, "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(log[0].agent, "Composer");
  EXPECT_EQ(log[0].pragma, "no-cache");
}

TEST_F(HttpTest, StatusesAreReportedAndRedirectsNotFollowed) {
  auto server = StartServer("status");
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/status/500", 500}, {"/status/404", 404}, {"/redirect", 302}, {"/ok", 200}};
  for (const Case& c : cases) {
    net::HttpResult res = net::SendWithAuthRetry(Request(*server, c.path));
    EXPECT_FALSE(res.networkError) << c.path;
    EXPECT_EQ(res.status, c.status) << c.path;
    EXPECT_EQ(res.authResult, 200) << c.path;
    EXPECT_EQ(res.sends, 1) << c.path;
  }
  EXPECT_EQ(server->Log().size(), 4u);  // the redirect was not followed
}

TEST_F(HttpTest, SecureRequestsVerifyTheServer) {
  loopback::Server::Options good;
  good.cert = cert_;
  good.key = key_;
  auto server = StartServer("tls", good);
  net::HttpResult ok = net::SendWithAuthRetry(Request(*server, "/ok", true));
  EXPECT_FALSE(ok.networkError) << ok.errorText;
  EXPECT_EQ(ok.status, 200);

  // A certificate for another host name, and one nobody vouches for.
  loopback::Server::Options wrong;
  wrong.cert = wrongCert_;
  wrong.key = wrongKey_;
  auto other = StartServer("tls-wrong", wrong);
  net::HttpResult bad = net::SendWithAuthRetry(Request(*other, "/ok", true));
  EXPECT_TRUE(bad.networkError);
  EXPECT_FALSE(bad.errorText.empty());
  EXPECT_EQ(bad.status, 0);
  EXPECT_TRUE(other->Log().empty());

  unsetenv("VENDULE_CA_FILE");
  net::HttpResult untrusted = net::SendWithAuthRetry(Request(*server, "/ok", true));
  setenv("VENDULE_CA_FILE", cert_.c_str(), 1);
  EXPECT_TRUE(untrusted.networkError);
}

TEST_F(HttpTest, LoginIsAskedForUntilGivenOrCancelled) {
  loopback::Server::Options tls;
  tls.cert = cert_;
  tls.key = key_;
  auto server = StartServer("auth", tls);

  host_.QueueCredentials(u"user", u"wrong");
  host_.QueueCredentials(u"user", u"secret");
  net::HttpRequest r = Request(*server, "/auth", true);
  r.method = "POST";
  r.body = "a=1";
  net::HttpResult res = net::SendWithAuthRetry(r);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.authResult, 200);
  EXPECT_EQ(res.sends, 3);
  auto prompts = host_.CredentialPrompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_FALSE(prompts[0].proxy);
  EXPECT_EQ(prompts[0].realm, u"Results");
  auto log = server->Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().status, 200);
  EXPECT_EQ(log.back().body, "a=1");  // the same request went again

  host_.QueueCredentialsCancel();
  net::HttpResult cancelled = net::SendWithAuthRetry(Request(*server, "/auth", true));
  EXPECT_EQ(cancelled.status, 401);
  EXPECT_EQ(cancelled.authResult, 401);
  EXPECT_EQ(cancelled.sends, 1);

  // A proxy's login request is asked as one.
  host_.QueueCredentialsCancel();
  net::HttpResult proxy = net::SendWithAuthRetry(Request(*server, "/proxyauth", true));
  EXPECT_EQ(proxy.authResult, 407);
  EXPECT_TRUE(host_.CredentialPrompts().back().proxy);
  EXPECT_EQ(host_.CredentialPrompts().back().realm, u"Proxy");
}

TEST_F(HttpTest, NoLoginIsAskedForOverPlainHttp) {
  auto server = StartServer("plainauth");
  host_.QueueCredentials(u"user", u"secret");
  net::HttpResult res = net::SendWithAuthRetry(Request(*server, "/auth"));
  EXPECT_EQ(res.authResult, 401);
  EXPECT_EQ(res.sends, 1);
  EXPECT_TRUE(host_.CredentialPrompts().empty());
}

TEST_F(HttpTest, NetworkFailuresCarryTheirText) {
  auto server = StartServer("failures");
  net::HttpRequest slow = Request(*server, "/slow");
  slow.timeoutMs = 300;
  net::HttpResult timedOut = net::SendWithAuthRetry(slow);
  EXPECT_TRUE(timedOut.networkError);
  EXPECT_FALSE(timedOut.errorText.empty());

  net::HttpRequest huge = Request(*server, "/huge");
  huge.keepBytes = 4096;
  net::HttpResult cut = net::SendWithAuthRetry(huge);
  EXPECT_FALSE(cut.networkError) << cut.errorText;
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.body.size(), 4096u);

  int port = server->Port();
  server->Stop();
  net::HttpRequest refused;
  refused.host = "127.0.0.1";
  refused.port = port;
  net::HttpResult down = net::SendWithAuthRetry(refused);
  EXPECT_TRUE(down.networkError);
  EXPECT_FALSE(down.errorText.empty());
}

TEST_F(HttpTest, AnswersAreDecodedByTheirCharset) {
  auto server = StartServer("charset");
  const std::u16string text = u"Résumé: ü, ß & €";
  struct Case {
    const char* path;
    std::u16string expected;
  } cases[] = {
      {"/charset/utf-8", text},
      {"/nocharset", text},
      {"/charset/windows-1252", text},
      {"/charset/iso-8859-1", u"Résumé: ü, ß & ?"},
  };
  for (const Case& c : cases) {
    net::HttpRequest r = Request(*server, c.path);
    r.keepBytes = 1000;
    net::HttpResult res = net::SendWithAuthRetry(r);
    EXPECT_EQ(net::DecodeBody(res.body, res.contentType), c.expected) << c.path;
  }
}

TEST(HttpText, CharsetNamesAndCutSequences) {
  EXPECT_EQ(net::CharsetOf("text/html; charset=ISO-8859-1"), "iso-8859-1");
  EXPECT_EQ(net::CharsetOf("text/html;charset=\"UTF-8\"; x=y"), "utf-8");
  EXPECT_EQ(net::CharsetOf("text/plain"), "");
  // A UTF-8 sequence cut off by the read limit is dropped, not garbled.
  EXPECT_EQ(net::DecodeBody("ab\xC3", "text/plain"), u"ab");
  EXPECT_EQ(net::DecodeBody("ab\xE2\x82", ""), u"ab");
  EXPECT_EQ(net::DecodeBody("\xE2\x82\xAC", ""), u"€");
  // An unknown charset falls back to UTF-8.
  EXPECT_EQ(net::DecodeBody("\xC3\xA9", "text/plain; charset=no-such-set"), u"é");
}

TEST(HttpText, RequestUrls) {
  net::HttpRequest r;
  r.host = "example.org";
  r.port = 8080;
  r.path = "/a?b=c";
  EXPECT_EQ(net::RequestUrl(r), "http://example.org:8080/a?b=c");
  r.secure = true;
  r.port = 443;
  r.path = "x";
  EXPECT_EQ(net::RequestUrl(r), "https://example.org:443/x");
}

}  // namespace
