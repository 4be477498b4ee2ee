// HTTP and HTTPS requests over libcurl. TLS peer and host verification are
// always on; redirects are never followed (a 3xx is the answer); only http and
// https are spoken. A server or proxy that asks for a login (401, 407) on a
// secure connection gets the user's answer to the host's credential prompt
// and the same request again; credentials live only for the call and are
// never logged or stored.
//
// Trusted certificates: the system's bundle, or the PEM file that the
// environment variable VENDULE_CA_FILE names (a private certificate
// authority; verification stays on).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

namespace net {

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  bool secure = false;         // https
  std::string host;
  int port = 80;
  std::string path = "/";  // object path with query, sent as given
  std::vector<std::string> headers;
  std::string body;  // sent when not empty or for POST
  std::string agent = "Composer";
  // Bytes of the answer's body kept in HttpResult::body.
  size_t keepBytes = 0;
  long connectTimeoutMs = 30000;
  long timeoutMs = 120000;
  // Owner of the credential prompt.
  HWND owner = nullptr;
  // When set, the request is given up as soon as it turns true (checked
  // while the transfer waits, at least once a second): a network error
  // with HttpResult::cancelled set.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResult {
  // The request could not be made or the transfer broke off; errorText says
  // why (empty when the layer has no text for it).
  bool networkError = false;
  std::string errorText;
  // The answer's status (0 without an answer).
  int status = 0;
  // 200 when no login is pending; 401 or 407 when a login was asked for and
  // the user cancelled it (or it could not be asked).
  int authResult = 200;
  std::string body;         // at most keepBytes bytes
  std::string contentType;  // the answer's Content-Type header
  int sends = 0;            // how many times the request went out
  bool cancelled = false;   // given up for HttpRequest::cancel
};

// The URL the request goes to ("http://host:port/path").
std::string RequestUrl(const HttpRequest& request);

// The PEM bundle HTTPS peers are checked against: VENDULE_CA_FILE when set,
// else libcurl's own; empty when neither is known (the TLS library's default
// store then holds).
std::string TrustedCaFile();

// Sends the request, asking for credentials while the server or proxy asks
// for them and the user gives them.
HttpResult SendWithAuthRetry(const HttpRequest& request);

// What an answer's header lines tell: its Content-Type and the first login
// challenge of the server and of the proxy.
struct AnswerHeaders {
  std::string contentType;
  std::string authenticate;
  std::string proxyAuthenticate;
};
// Reads one header line (as the transfer hands it over, line end included);
// a status line starts a new answer and forgets what the last one said.
void ReadAnswerHeaderLine(std::string_view line, AnswerHeaders* headers);
// The realm of a login challenge ('Basic realm="Results"'); empty without one.
std::string RealmOf(std::string_view challenge);

// The charset named by a Content-Type value ("text/html; charset=ISO-8859-1"),
// lower-cased and unquoted; empty when none is named.
std::string CharsetOf(std::string_view contentType);
// Bytes of an answer as text, decoded by the charset its Content-Type names,
// UTF-8 when it names none or one that is unknown. A sequence cut off at the
// end of the bytes is dropped.
std::u16string DecodeBody(std::string_view bytes, std::string_view contentType);

}  // namespace net
