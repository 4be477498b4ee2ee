#include "actions/SubmitResults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "actions/MapiMailer.h"
#include "common/Escaping.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/net/Http.h"
#include "platform/sys/MailAddress.h"
#include "platform/sys/Profile.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/text/Codec.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Host.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Styles.h"
#include "platform/ui/Window.h"

namespace {

std::mutex g_settingsMutex;
bool g_settingsSet = false;
SubmitSettings g_settings;

constexpr size_t kErrorTextLimit = 1024;

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Bytes that cannot stand in a request line are percent-encoded.
std::string EncodePath(std::u16string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : Utf16ToUtf8(path)) {
    if (b <= 0x20 || b >= 0x7F || b == '#') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += char(b);
    }
  }
  return out;
}

// "host" or "host:port". A login ("user:pw@host"), a port that is not a
// number from 1 to 65535 (nothing after it) and a host with characters that
// no host name has are refused; `reason` then names why (a string id).
bool ParseHostPort(const std::string& text, std::string* host, int* port, uint32_t* reason) {
  std::string h = text;
  if (h.find('@') != std::string::npos) {
    *reason = IDS_ADDRESS_LOGIN;
    return false;
  }
  size_t colon = h.find(':');
  if (colon != std::string::npos) {
    long p = 0;
    size_t i = colon + 1;
    for (; i < h.size() && h[i] >= '0' && h[i] <= '9' && p <= 65535; ++i) p = p * 10 + (h[i] - '0');
    if (p == 0 || p > 65535 || i != h.size()) {
      *reason = IDS_ADDRESS_BAD_PORT;
      return false;
    }
    *port = int(p);
    h = h.substr(0, colon);
  }
  if (h.empty() || !std::all_of(h.begin(), h.end(), IsHostChar)) {
    *reason = IDS_ADDRESS_BAD_HOST;
    return false;
  }
  *host = h;
  return true;
}

// The title's address is unusable: said once with the reason, and the
// submission is one that no retry can cure.
int RefuseAddress(const WString& target, uint32_t reason) {
  ShowSubmitMessage(
      FormatString(LoadResString(IDS_UNUSABLE_ADDRESS).view(), LoadResString(reason), AddressWithoutPassword(target)),
      MB_ICONERROR);
  return SUBMIT_NOT_SENDABLE;
}

// The recipients of a mail target: split at "," and ";", blanks around
// them and empty entries dropped.
std::vector<WString> MailRecipients(const WString& target) {
  std::vector<WString> out;
  int start = 0;
  for (int i = 0; i <= target.GetLength(); ++i) {
    if (i == target.GetLength() || target[i] == u',' || target[i] == u';') {
      WString one = target.Mid(start, i - start);
      one.Trim();
      if (!one.IsEmpty()) out.push_back(one);
      start = i + 1;
    }
  }
  return out;
}

WString ErrorTextOf(const std::string& text) {
  WString w = WString::FromUtf8(text);
  if (w.GetLength() > int(kErrorTextLimit)) w = w.Left(int(kErrorTextLimit));
  return w;
}

// Writes the mail as a file for the user to send by hand. Answers the full
// path, or empty with `error` set.
std::string WriteMailFallbackFile(const WString& target, int type, const WString& body, const std::string& folder,
                                  std::string* error) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  text += "<submitto>" + target.ToUtf8() + "</submitto>\n";
  text += "<submittype>" + std::to_string(type) + "</submittype>\n";
  text += body.ToUtf8();
  std::random_device rd;
  std::mt19937 gen(rd());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "QZT%04X.TXT", unsigned(gen() & 0xFFFF));
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = path + ": " + std::strerror(errno);
      return {};
    }
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    bool ok = done == text.size() && close(fd) == 0;
    if (!ok) {
      *error = path + ": " + std::strerror(errno);
      unlink(path.c_str());
      return {};
    }
    return path;
  }
  *error = folder + ": no free file name";
  return {};
}

// Checks the mail's recipients and, without a mail program, writes the mail
// as a file. Answers -1 when the mail is for the mail program (its
// recipients in `recipients`), else the submission's result (told).
int PrepareMail(const WString& target, int type, const WString& body, std::vector<WString>* recipients) {
  // A mail without a recipient, or with one that is no plain address, can
  // never go: said once, by name.
  *recipients = MailRecipients(target);
  if (recipients->empty()) {
    ShowSubmitMessage(LoadResString(IDS_NO_RECIPIENT), MB_ICONERROR);
    return SUBMIT_NOT_SENDABLE;
  }
  for (const WString& r : *recipients) {
    if (!IsPlainMailAddress(r.ToUtf8())) {
      ShowSubmitMessage(LoadResString(IDS_NOT_A_MAIL_ADDRESS) + r, MB_ICONERROR);
      return SUBMIT_NOT_SENDABLE;
    }
  }
  if (IsMapiAvailable()) return -1;
  SubmitSettings s = GetSubmitSettings();
  std::string folder = s.documentsFolder.empty() ? UserDocumentsFolder().ToUtf8() : s.documentsFolder;
  std::string error;
  std::string path = WriteMailFallbackFile(target, type, body, folder, &error);
  if (path.empty()) {
    ShowSubmitMessage(WString::FromUtf8(error), MB_ICONERROR);
    return SUBMIT_FAILED;
  }
  ShowSubmitMessage(
      FormatString(LoadResString(IDS_NO_MAIL_PROGRAM).view(), s.appTitle, WString::FromUtf8(path), target),
      MB_ICONINFORMATION);
  return SUBMIT_SENT;
}

void EmptyResponse(WString* response, int* capacity) {
  if (response && capacity && *capacity != 0) {
    response->Empty();
    *capacity = 0;
  }
}

// A mail submission's recipients, subject and text, given to its mailer.
// (The mailer is made only once PrepareMail found the mail can be sent: making
// one without a mail program tells the learner so.)
void AddressMail(CMapiMailer* mailer, const std::vector<WString>& recipients, const WString& subject,
                 const WString& body) {
  for (const WString& r : recipients) mailer->AddRecipient(r);
  mailer->m_strSubject = subject;
  mailer->m_strNoteText = body;
}

int SubmitByMail(const WString& target, int type, const WString& subject, const WString& body, WString* response,
                 int* capacity) {
  EmptyResponse(response, capacity);
  std::vector<WString> recipients;
  if (int result = PrepareMail(target, type, body, &recipients); result >= 0) return result;
  CMapiMailer mailer;
  AddressMail(&mailer, recipients, subject, body);
  return mailer.Send(0) ? SUBMIT_SENT : SUBMIT_FAILED;
}

int SubmitByHttp(const WString& target, int type, const WString& body, WString* response, int* capacity,
                 const std::atomic<bool>* cancel) {
  WString formData;
  if (!ResultsToFormFields(body.view(), formData, type)) return SUBMIT_FAILED;
  SubmitSettings settings = GetSubmitSettings();
  net::HttpRequest request;
  request.connectTimeoutMs = settings.connectTimeoutMs;
  request.timeoutMs = settings.timeoutMs;
  request.owner = settings.messageOwner ? settings.messageOwner() : nullptr;
  request.cancel = cancel;
  const std::string form = formData.ToUtf8();  // ASCII after encoding
  if (type == SUBMIT_ONLINE_FORM) {
    int at = target.Find(u"key=");
    if (at < 0) at = target.Find(u"formKey=");
    request.port = 443;
    if (at < 0) return RefuseAddress(target, IDS_ADDRESS_NO_FORM_KEY);
    uint32_t reason = 0;
    // The service's host is a setting of this computer, not of the title.
    if (!ParseHostPort(settings.formServiceHost, &request.host, &request.port, &reason)) {
      ShowSubmitMessage(
          FormatString(LoadResString(IDS_CONNECTION_FAILED).view(), WString::FromUtf8(settings.formServiceHost)),
          MB_ICONERROR);
      return SUBMIT_FAILED;
    }
    int hash = target.Find(u'#', at);
    WString key = hash < 0 ? target.Mid(at) : target.Mid(at, hash - at);
    request.path = "/formResponse?" + EncodePath(key.view()) + "&" + form;
    request.method = "GET";
    request.secure = true;
  } else {
    SubmitAddress address;
    uint32_t reason = 0;
    if (!ParseSubmitAddress(target, &address, &reason)) return RefuseAddress(target, reason);
    request.host = address.host;
    request.port = address.port;
    request.path = address.path;
    request.secure = address.httpsScheme || address.port == 443;
    if (type == SUBMIT_HTTP_POST) {
      request.method = "POST";
      request.headers = {"Content-Type: application/x-www-form-urlencoded; charset=utf-8"};
      request.body = form;
    } else {
      request.method = "GET";
      if (!form.empty()) request.path += "?" + form;
    }
  }
  const bool wantAnswer = response && capacity && *capacity > 0;
  if (wantAnswer) request.keepBytes = size_t(*capacity - 1);
  net::HttpResult r = net::SendWithAuthRetry(request);
  if (r.cancelled) return SUBMIT_NETWORK_ERROR;  // the caller gave it up: nothing to tell
  if (r.networkError) {
    ShowSubmitMessage(r.errorText.empty() ? LoadResString(IDS_TEST_SEND_FAILED) : ErrorTextOf(r.errorText),
                      MB_ICONERROR);
    return SUBMIT_NETWORK_ERROR;
  }
  if (r.authResult != 200 || r.status != 200) {
    ShowSubmitMessage(LoadResString(IDS_TEST_SEND_FAILED), MB_ICONERROR);
    return SUBMIT_FAILED;
  }
  if (wantAnswer) {
    std::u16string text = net::DecodeBody(r.body, r.contentType);
    if (text.size() > size_t(*capacity - 1)) text.resize(size_t(*capacity - 1));
    *response = WString(std::move(text));
  }
  return SUBMIT_SENT;
}

}  // namespace

SubmitSettings GetSubmitSettings() {
  std::lock_guard lock(g_settingsMutex);
  if (!g_settingsSet) {
    g_settings.formServiceHost = AppProfile().GetString(u"url", u"FormServiceHost", u"forms.invalid").ToUtf8();
    g_settings.appTitle = LoadResString(IDS_APP_TITLE);
    g_settingsSet = true;
  }
  return g_settings;
}

void SetSubmitSettings(const SubmitSettings& settings) {
  std::lock_guard lock(g_settingsMutex);
  g_settings = settings;
  g_settingsSet = true;
}

int RunOffUiThread(HWND owner, const std::function<int(const std::atomic<bool>& cancel)>& work, bool* closeAsked) {
  std::atomic<bool> cancel{false};
  if (closeAsked) *closeAsked = false;
  if (!ui::IsUiThread() || !host::Current()) return work(cancel);
  std::atomic<bool> done{false};
  int result = 0;
  std::thread worker([&] {
    result = work(cancel);
    done.store(true);
    ui::PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop
  });
  HCURSOR before = ui::SetCursor(ui::Cursor::Standard(IDC_WAIT));
  bool asked = false;
  ui::Window* o = ui::Window::FromHandle(owner);
  ui::Window* top = o ? o->GetTopLevel() : nullptr;
  const HWND topHandle = top ? top->GetSafeHwnd() : nullptr;
  ui::RunHostModal(
      owner, [&] { return done.load(); },
      [&] {
        // The learner closes the window: the work gives up.
        asked = true;
        cancel.store(true);
      });
  worker.join();
  ui::SetCursor(before);
  if (asked) {
    // Asked again now that the window takes it.
    if (topHandle && ui::Window::FromHandle(topHandle)) ui::PostMessage(topHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (closeAsked) *closeAsked = true;
  }
  return result;
}

int ShowSubmitMessage(const WString& text, UINT icon) {
  SubmitSettings s = GetSubmitSettings();
  if (icon == MB_ICONERROR && s.errorSink) {
    s.errorSink(text);
    return IDOK;
  }
  if (icon == MB_ICONINFORMATION && s.noticeSink) {
    s.noticeSink(text);
    return IDOK;
  }
  HWND owner = s.messageOwner ? s.messageOwner() : nullptr;
  return host::MessageBox(owner, text, LoadResString(IDS_SUBMIT_RESULTS_CAPTION),
                          MB_OK | icon | MB_TOPMOST | MB_SETFOREGROUND);
}

bool ParseSubmitAddress(const WString& target, SubmitAddress* out, uint32_t* reason) {
  uint32_t why = 0;
  if (!reason) reason = &why;
  SubmitAddress a;
  int skip = 0;
  if (target.Left(7).EqualsNoCase(u"http://")) {
    skip = 7;
  } else if (target.Left(8).EqualsNoCase(u"https://")) {
    skip = 8;
    a.port = 443;
    a.httpsScheme = true;
  }
  int slash = target.Find(u'/', skip);
  if (slash < 0) {
    *reason = target.Mid(skip).Find(u'@') >= 0 ? IDS_ADDRESS_LOGIN : IDS_ADDRESS_NO_PATH;
    return false;
  }
  std::string hostPart = target.Mid(skip, slash - skip).ToUtf8();
  if (!ParseHostPort(hostPart, &a.host, &a.port, reason)) return false;
  a.path = EncodePath(target.Mid(slash).view());
  *out = std::move(a);
  return true;
}

WString AddressWithoutPassword(const WString& address) {
  // The login of "scheme://user:password@host/..." (or without a scheme)
  // ends at the last "@" before the path.
  const int schemeEnd = address.Find(u"://");
  const int start = schemeEnd < 0 ? 0 : schemeEnd + 3;
  int end = address.Find(u'/', start);
  if (end < 0) end = address.GetLength();
  int at = -1;
  for (int i = start; i < end; ++i)
    if (address[i] == u'@') at = i;
  if (at < 0) return address;
  const int colon = address.Find(u':', start);
  if (colon < 0 || colon > at) return address;
  return address.Left(colon + 1) + u"***" + address.Mid(at);
}

bool IsMailSubmission(int type) {
  return type != SUBMIT_NONE && type != SUBMIT_HTTP_POST && type != SUBMIT_HTTP_GET && type != SUBMIT_ONLINE_FORM;
}

int StartMailSubmission(const WString& target, int type, const WString& subject, const WString& body,
                        std::function<void(int result)> onEnd, bool* pending) {
  *pending = false;
  try {
    std::vector<WString> recipients;
    if (int result = PrepareMail(target, type, body, &recipients); result >= 0) return result;
    CMapiMailer mailer;
    AddressMail(&mailer, recipients, subject, body);
    if (!mailer.Start([onEnd = std::move(onEnd)](bool sent) { onEnd(sent ? SUBMIT_SENT : SUBMIT_FAILED); }))
      return SUBMIT_FAILED;
    *pending = true;
    return SUBMIT_SENT;
  } catch (const std::exception& e) {
    ShowSubmitMessage(WString::FromUtf8(e.what()), MB_ICONERROR);
    return SUBMIT_FAILED;
  }
}

int SubmitResults(const WString& target, int type, const WString& subject, const WString& body, WString* response,
                  int* responseCapacity, const std::atomic<bool>* cancel) {
  if (type == SUBMIT_NONE) {
    ShowSubmitMessage(LoadResString(IDS_RESULTS_FORMAT_ERROR), MB_ICONERROR);
    return SUBMIT_NOT_SENDABLE;
  }
  // No address at all is the title's missing recipient or address.
  const bool http = type == SUBMIT_HTTP_POST || type == SUBMIT_HTTP_GET || type == SUBMIT_ONLINE_FORM;
  if (target.IsEmpty() && http) return RefuseAddress(target, IDS_ADDRESS_BAD_HOST);
  try {
    if (http) return SubmitByHttp(target, type, body, response, responseCapacity, cancel);
    return SubmitByMail(target, type, subject, body, response, responseCapacity);
  } catch (const std::exception& e) {
    // Nothing may escape to the executor or the sender's worker.
    ShowSubmitMessage(WString::FromUtf8(e.what()), MB_ICONERROR);
    return SUBMIT_FAILED;
  }
}
