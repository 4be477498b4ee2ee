// The one place where results leave the program: an HTTP or HTTPS form
// request (POST or GET), a request to the online form service, or a mail
// handed to the user's mail program, with a file in the documents folder
// when there is no mail program. Built into both programs; in the sender it
// runs on the worker thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "actions/ResultsFormFields.h"
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

// Results of SubmitResults.
constexpr int SUBMIT_SENT = 0;
constexpr int SUBMIT_FAILED = 1;
constexpr int SUBMIT_NETWORK_ERROR = 2;
// No retry can cure it: the target is unusable (no or a refused recipient,
// an address that cannot be read) or the stored file names no kind. The
// reason was told.
constexpr int SUBMIT_NOT_SENDABLE = 3;

// Sends `body` to `target`. With a response buffer and a capacity above 0,
// an answered HTTP request leaves at most capacity - 1 characters of the
// server's answer in `response`; mail empties it and sets the capacity to 0.
// 0 sent, 1 failed (the user was told, except for a body without form
// fields), 2 a network error whose text was shown, 3 not sendable (told).
// An HTTP request is given up once `cancel` turns true (2, nothing told).
int SubmitResults(const WString& target, int type, const WString& subject, const WString& body,
                  WString* response = nullptr, int* responseCapacity = nullptr,
                  const std::atomic<bool>* cancel = nullptr);

// True for the kinds that go by mail (every kind but none and the HTTP ones).
bool IsMailSubmission(int type);
// Hands a mail submission over as SubmitResults does, without waiting for
// the mail program: with `*pending` set, it started and `onEnd` hears, on
// another thread, whether the mail program took the mail (SUBMIT_SENT or
// SUBMIT_FAILED, not yet told: CMapiMailer::TellSendFailed); otherwise the
// result comes at once (told) and `onEnd` is never called.
int StartMailSubmission(const WString& target, int type, const WString& subject, const WString& body,
                        std::function<void(int result)> onEnd, bool* pending);

// An address of an HTTP target split as the submission reads it: an optional
// "http://" or "https://" (any case), the host up to the first "/", an
// optional ":port" after the host, the object path from the "/". False when
// there is no "/" after the scheme, the host is empty or holds characters
// that no host name has, holds a login, or the port is no number from 1 to
// 65535; `reason` (when given) then names why as a string id.
struct SubmitAddress {
  std::string host;
  int port = 80;
  std::string path;  // ASCII; other bytes percent-encoded
  bool httpsScheme = false;
};
bool ParseSubmitAddress(const WString& target, SubmitAddress* out, uint32_t* reason = nullptr);
// The address as messages show it: a password written in it
// ("user:password@host") replaced by "***".
WString AddressWithoutPassword(const WString& address);

// Settings of the submission, for both programs.
struct SubmitSettings {
  // Host (and optional ":port", 443 without) of the online form service.
  std::string formServiceHost;
  // Application title named in the mail fallback message.
  WString appTitle;
  long connectTimeoutMs = 30000;
  long timeoutMs = 120000;
  // Owner of the message boxes (the thread's main window); none by default.
  std::function<HWND()> messageOwner;
  // The documents folder for the mail fallback file; the user's when empty.
  std::string documentsFolder;
  // When set, error messages go here instead of a message box: a run of
  // many submissions (the sender) reports them once, at its end.
  std::function<void(const WString& text)> errorSink;
  // When set, notices (a mail left in a file to send by hand) go here
  // instead of a message box, for the same summary.
  std::function<void(const WString& text)> noticeSink;
};
// The settings in force: the profile's "url"/"FormServiceHost" (default
// "forms.invalid"; deployments set it) and string IDS_APP_TITLE until changed.
SubmitSettings GetSubmitSettings();
void SetSubmitSettings(const SubmitSettings& settings);

// Runs `work` on a thread of its own while the UI thread runs the modal loop
// (painting, timers and other threads' messages go on) with `owner`'s
// top-level window disabled and the busy cursor shown; answers its result.
// A close of that window asked meanwhile (the window manager's close,
// Alt+F4) turns `cancel` true, which the work watches to give up at once;
// once it has ended, `*closeAsked` says so and the close is asked again.
// Off the UI thread `work` runs at once.
int RunOffUiThread(HWND owner, const std::function<int(const std::atomic<bool>& cancel)>& work,
                   bool* closeAsked = nullptr);

// Shows a submission message box ("Submit Results", topmost, foreground).
int ShowSubmitMessage(const WString& text, UINT icon);
