/*
 * Sends a request over HTTP or HTTPS on the calling thread and asks the user for a login when the
 * answer demands one. SendWithAuthRetry loops over Perform, which sets up the thread's libcurl
 * handle from nothing for each send; the callbacks collect headers and body in a Transfer, whose
 * contents then move into the HttpResult. Threads share only the table of libcurl functions, set
 * up once. The remaining functions build the URL and take apart header and body text.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sys/SharedLibrary.h"
#include "platform/text/Codec.h"
#include "platform/ui/Host.h"

namespace net {

namespace {

// libcurl is opened with the first request, not with the program: most runs
// send nothing. The setters take the types libcurl documents for each option
// (long, pointers, curl_off_t).
struct CurlApi {
  // True only when all functions were found and global_init succeeded. While it is false some
  // pointers may be null, so callers test it (or a handle made under it) first.
  bool ok = false;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) init = nullptr;
  decltype(&::curl_easy_cleanup) cleanup = nullptr;
  decltype(&::curl_easy_reset) reset = nullptr;
  decltype(&::curl_easy_setopt) setopt = nullptr;
  decltype(&::curl_easy_perform) perform = nullptr;
  decltype(&::curl_easy_getinfo) getinfo = nullptr;
  decltype(&::curl_easy_strerror) strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_version_info) version_info = nullptr;
};

// Opened and set up once, whichever thread asks first.
const CurlApi& Curl() {
  static const CurlApi api = [] {
    // Static, so the library object outlives this lambda; the pointers kept in the table come from
    // it.
    static const sys::SharedLibrary lib(VENDULE_CURL_SONAME);
    CurlApi a;
    // The chain stops at the first missing function; the pointers after it stay null and ok is
    // false.
    a.ok = lib.Find("curl_global_init", &a.global_init) && lib.Find("curl_easy_init", &a.init) &&
           lib.Find("curl_easy_cleanup", &a.cleanup) && lib.Find("curl_easy_reset", &a.reset) &&
           lib.Find("curl_easy_setopt", &a.setopt) && lib.Find("curl_easy_perform", &a.perform) &&
           lib.Find("curl_easy_getinfo", &a.getinfo) && lib.Find("curl_easy_strerror", &a.strerror) &&
           lib.Find("curl_slist_append", &a.slist_append) && lib.Find("curl_slist_free_all", &a.slist_free_all) &&
           lib.Find("curl_version_info", &a.version_info);
    a.ok = a.ok && a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return a;
  }();
  return api;
}

// One handle per thread, so that a thread's requests to one server share
// their connection.
struct Handle {
  // Stays null when libcurl or its init failed. The thread does not try again, so each later
  // request on it ends as a network error.
  CURL* curl = nullptr;
  Handle() {
    if (Curl().ok) curl = Curl().init();
  }
  ~Handle() {
    if (curl) Curl().cleanup(curl);
  }
};

// The reset drops all options of the request before but keeps open connections, which is what lets
// the next request reuse them.
CURL* ThreadHandle() {
  thread_local Handle handle;
  if (handle.curl) Curl().reset(handle.curl);
  return handle.curl;
}

// Overwrites the characters before clearing, since clear() alone leaves them in memory.
// explicit_bzero is used because a plain memset before a clear may be optimized away.
void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

void Wipe(WString& s) {
  if (!s.IsEmpty()) explicit_bzero(s.str().data(), s.str().size() * sizeof(char16_t));
  s.Empty();
}

// Extra body bytes read past what is kept before the transfer is given up;
// small answers are read whole so that the connection can serve again.
constexpr size_t kDrainLimit = 64 * 1024;

// What the callbacks gather during one send. `body` never grows past `keep`, while `seen` counts
// all bytes that arrived, so the two differ for a long answer.
struct Transfer {
  size_t keep = 0;
  size_t seen = 0;
  bool stopped = false;  // the body was cut off by us, not by the network
  const std::atomic<bool>* cancel = nullptr;
  std::string body;
  AnswerHeaders headers;
};

std::string_view TrimView(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
    v.remove_suffix(1);
  return v;
}

// Runs once per header line. Returning anything but the full byte count would make libcurl fail
// the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  ReadAnswerHeaderLine(std::string_view(data, size * count), &t->headers);
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Takes only what still fits: with keep 10, 8 bytes held and 5 arriving, 2 are appended and seen
  // becomes 13.
  if (t->body.size() < t->keep) t->body.append(data, std::min(n, t->keep - t->body.size()));
  t->seen += n;
  // With keep 1000 the transfer ends once more than 66536 bytes have come. The 0 returned makes
  // libcurl report CURLE_WRITE_ERROR, which Perform accepts as success because `stopped` is set.
  if (t->seen > t->keep + kDrainLimit) {
    t->stopped = true;
    return 0;  // enough: a longer answer is cut
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(user);
  return t->cancel && t->cancel->load() ? 1 : 0;  // non-zero gives the transfer up
}

bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// Declaring the destructor also rules out implicit moves, so a vector that grows copies each entry
// and wipes the old one.
struct Login {
  bool proxy = false;
  std::string user;
  std::string password;
  ~Login() {
    Wipe(user);
    Wipe(password);
  }
};

// One send of the request. Answers false on a network error.
bool Perform(const HttpRequest& request, const std::vector<Login>& logins, HttpResult& result, Transfer& t) {
  const CurlApi& curl = Curl();
  CURL* c = ThreadHandle();
  if (!c) {
    result.networkError = true;
    result.errorText = "The HTTP layer could not be started.";
    return false;
  }
  char error[CURL_ERROR_SIZE] = {};
  std::string url = RequestUrl(request);
  curl.setopt(c, CURLOPT_ERRORBUFFER, error);
  curl.setopt(c, CURLOPT_URL, url.c_str());
  curl.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back to the caller as its 3xx status; headers and logins are not carried on
  // to another address.
  curl.setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl.setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const std::string ca = TrustedCaFile(); !ca.empty()) curl.setopt(c, CURLOPT_CAINFO, ca.c_str());
  if (IsLoopback(request.host)) curl.setopt(c, CURLOPT_PROXY, "");
  curl.setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl.setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl.setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl.setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  curl.setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl.setopt(c, CURLOPT_HEADERDATA, &t);
  curl.setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl.setopt(c, CURLOPT_WRITEDATA, &t);
  // libcurl calls the progress function only when NOPROGRESS is off, so without a cancel flag none
  // is installed.
  if (t.cancel) {
    curl.setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl.setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.setopt(c, CURLOPT_XFERINFODATA, &t);
  }

  curl_slist* headers = nullptr;
  headers = curl.slist_append(headers, "Pragma: no-cache");
  headers = curl.slist_append(headers, "Cache-Control: no-cache");
  // A name with nothing after the colon removes libcurl's own header, so a larger POST does not
  // wait for a "100 Continue".
  headers = curl.slist_append(headers, "Expect:");
  for (const std::string& h : request.headers) headers = curl.slist_append(headers, h.c_str());
  curl.setopt(c, CURLOPT_HTTPHEADER, headers);

  if (request.method == "POST") {
    curl.setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps the pointer and does not copy, so request.body must stay unchanged until
    // perform returns. The explicit size lets the body contain zero bytes.
    curl.setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl.setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  } else {
    curl.setopt(c, CURLOPT_HTTPGET, 1L);
  }
  for (const Login& login : logins) {
    if (login.proxy) {
      // With CURLAUTH_ANY libcurl picks a method from those offered, so one perform may take
      // several round trips and still count as one send.
      curl.setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
      curl.setopt(c, CURLOPT_PROXYUSERNAME, login.user.c_str());
      curl.setopt(c, CURLOPT_PROXYPASSWORD, login.password.c_str());
    } else {
      curl.setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
      curl.setopt(c, CURLOPT_USERNAME, login.user.c_str());
      curl.setopt(c, CURLOPT_PASSWORD, login.password.c_str());
    }
  }

  // Catches a cancel set before the send, for instance while the login prompt was open; `sends` is
  // then not raised.
  if (t.cancel && t.cancel->load()) {
    curl.reset(c);
    curl.slist_free_all(headers);
    result.networkError = result.cancelled = true;
    result.errorText = "The request was given up.";
    return false;
  }
  ++result.sends;
  CURLcode code = curl.perform(c);
  long status = 0;
  curl.getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Credentials and buffers leave the handle with this request.
  curl.reset(c);
  // Freed only now because the handle refers to the list without copying it.
  curl.slist_free_all(headers);
  // Set before the error check, so a transfer that broke off after its headers still shows their
  // status; 0 when no answer came.
  result.status = int(status);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.stopped)) {
    result.networkError = true;
    result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    // The buffer holds the more exact text but may be left empty; the general text for the code
    // then stands in.
    result.errorText = error[0] ? std::string(error) : std::string(curl.strerror(code));
    while (!result.errorText.empty() && result.errorText.back() == '\n') result.errorText.pop_back();
    return false;
  }
  return true;
}

}  // namespace

std::string TrustedCaFile() {
  if (const char* ca = std::getenv("VENDULE_CA_FILE"); ca && *ca) return ca;
  const CurlApi& curl = Curl();
  const curl_version_info_data* info = curl.ok ? curl.version_info(CURLVERSION_NOW) : nullptr;
  return info && info->cainfo ? info->cainfo : "";
}

std::string RequestUrl(const HttpRequest& request) {
  std::string url = request.secure ? "https://" : "http://";
  bool v6 = request.host.find(':') != std::string::npos;
  url += v6 ? "[" + request.host + "]" : request.host;
  url += ":" + std::to_string(request.port);
  if (request.path.empty() || request.path.front() != '/') url += '/';
  url += request.path;
  return url;
}

// Repeats the send until the answer is neither 401 nor 407, the user declines, the send fails, or
// a login is asked for outside HTTPS. The last two login cases return the 401 or 407 in authResult
// with that answer's body.
HttpResult SendWithAuthRetry(const HttpRequest& request) {
  HttpResult result;
  std::vector<Login> logins;
  for (;;) {
    // New for each send, so that a refused answer leaves no body or headers in the next one.
    Transfer t;
    t.keep = request.keepBytes;
    t.cancel = request.cancel;
    if (!Perform(request, logins, result, t)) return result;
    result.body = std::move(t.body);
    result.contentType = std::move(t.headers.contentType);
    if (result.status != 401 && result.status != 407) {
      // Means only that no login is outstanding: a 404 gives 200 here too, with the 404 in
      // `status`.
      result.authResult = 200;
      return result;
    }
    const bool proxy = result.status == 407;
    result.authResult = result.status;
    // Logins travel only inside a verified secure connection.
    if (!request.secure) return result;
    host::CredentialRequest ask;
    ask.proxy = proxy;
    ask.server = WString::FromUtf8(request.host + ":" + std::to_string(request.port));
    ask.realm = WString::FromUtf8(RealmOf(proxy ? t.headers.proxyAuthenticate : t.headers.authenticate));
    WString user, password;
    bool given = host::AskCredentials(request.owner, ask, &user, &password);
    if (!given) {
      Wipe(user);
      Wipe(password);
      return result;
    }
    // Keeps at most one login of each kind. A refused one is replaced, the other stays: after a
    // 407 and then a 401, the next send carries both the proxy's and the server's login.
    std::erase_if(logins, [&](const Login& l) { return l.proxy == proxy; });
    Login& login = logins.emplace_back();
    login.proxy = proxy;
    login.user = user.ToUtf8();
    login.password = password.ToUtf8();
    Wipe(user);
    Wipe(password);
    // If the next send fails, the caller must not find the refused answer's page in the result.
    result.body.clear();
  }
}

void ReadAnswerHeaderLine(std::string_view line, AnswerHeaders* headers) {
  // One send can bring several answers, such as a proxy's reply before the server's. Starting over
  // leaves the headers of the last. The status line itself normally has no colon and ends at the
  // return below.
  if (line.starts_with("HTTP/")) *headers = AnswerHeaders();  // a new answer begins
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = line.substr(0, colon);
  std::string_view value = TrimView(line.substr(colon + 1));
  auto is = [&](const char* n) {
    // The length is compared first because `name` is a view into the line, not a terminated
    // string.
    return name.size() == std::strlen(n) && strncasecmp(name.data(), n, name.size()) == 0;
  };
  if (is("Content-Type")) headers->contentType = value;
  // Of several challenges the first is kept, whereas a repeated Content-Type overwrites the
  // earlier one.
  if (is("WWW-Authenticate") && headers->authenticate.empty()) headers->authenticate = value;
  if (is("Proxy-Authenticate") && headers->proxyAuthenticate.empty()) headers->proxyAuthenticate = value;
}

std::string RealmOf(std::string_view challenge) {
  size_t p = challenge.find("realm=");
  if (p == std::string_view::npos) return {};
  std::string_view v = challenge.substr(p + 6);
  if (!v.empty() && v.front() == '"') {
    v.remove_prefix(1);
    size_t q = v.find('"');
    // `realm="Staff area"` gives Staff area. Without a closing quote q is npos and the rest of the
    // text is taken.
    return std::string(v.substr(0, q));
  }
  size_t e = v.find_first_of(", ");
  return std::string(v.substr(0, e));
}

std::string CharsetOf(std::string_view contentType) {
  std::string lower(contentType);
  // The whole value is lowered, so the result is lower case too, as DecodeBody's comparison with
  // "utf-8" needs: `text/html; Charset="ISO-8859-1"` gives iso-8859-1.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  size_t p = lower.find("charset=");
  if (p == std::string::npos) return {};
  std::string_view v = std::string_view(lower).substr(p + 8);
  v = TrimView(v);
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
    char q = v.front();
    v.remove_prefix(1);
    v = v.substr(0, v.find(q));
  } else {
    v = v.substr(0, v.find_first_of("; \t"));
  }
  return std::string(v);
}

std::u16string DecodeBody(std::string_view bytes, std::string_view contentType) {
  std::string charset = CharsetOf(contentType);
  if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
    iconv_t cd = iconv_open("UTF-16LE", charset.c_str());
    // A charset iconv does not know falls through to the UTF-8 path below.
    if (cd != (iconv_t)-1) {
      std::string out(bytes.size() * 4 + 4, '\0');
      char* src = const_cast<char*>(bytes.data());
      size_t srcLeft = bytes.size();
      char* dst = out.data();
      size_t dstLeft = out.size();
      while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != size_t(-1)) break;
        // The pair FD FF is U+FFFD in little-endian order. One input byte is skipped and the
        // conversion goes on behind it.
        if (errno == EILSEQ && dstLeft >= 2) {  // undecodable byte: replacement character
          *dst++ = char(0xFD);
          *dst++ = char(0xFF);
          dstLeft -= 2;
          ++src;
          --srcLeft;
          continue;
        }
        break;  // EINVAL: cut off at the end; E2BIG cannot happen
      }
      iconv_close(cd);
      // dstLeft is the unused room, so this cuts the buffer to the bytes written.
      out.resize(out.size() - dstLeft);
      return Utf16LeToText(out);
    }
  }
  // UTF-8: drop a sequence cut off at the end.
  size_t end = bytes.size();
  // Counts the continuation bytes at the end, at most 3, since a sequence has no more. For 61 E2
  // 82 back is 1 and the lead E2 needs 3 bytes but has 2, so end drops from 3 to 1. With E2 82 AC
  // complete, need equals back + 1 and nothing is dropped.
  size_t back = 0;
  while (back < 3 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back < end) {
    unsigned char lead = static_cast<unsigned char>(bytes[end - 1 - back]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xC0 && need > back + 1) end -= back + 1;
  }
  return Utf8ToUtf16(bytes.substr(0, end));
}

}  // namespace net
