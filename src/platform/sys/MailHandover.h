// Hands a mail to the user's mail program through xdg-email, started by
// absolute path with an argument vector. There is no way to send silently:
// the mail program shows the mail and the user sends it.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct MailMessage {
  std::string subject;  // UTF-8
  std::string body;     // UTF-8
  std::vector<std::string> recipients;
  std::vector<std::string> copyRecipients;
  std::vector<std::string> attachments;  // absolute file paths
};

// True when xdg-email is on the search path.
bool IsMailHandoverAvailable();

enum class MailHandoverResult { HandedOver, NoMailProgram, Failed, BadRecipient };
// Called once xdg-email has ended (on the watcher thread): HandedOver when
// it ended well, else Failed with why in the text.
using MailHandoverEnd = std::function<void(MailHandoverResult result, const std::string& error)>;
// Starts xdg-email and does not wait for it: HandedOver when it started (its
// end then comes to `onEnd`), else the result at once and `onEnd` is never
// called. Every recipient must be a plain address (IsPlainMailAddress) and
// there must be one: otherwise nothing is started and BadRecipient answers,
// with the first unusable address (empty when there is none) in `error`. An
// empty subject or body is left out; a body too large for one argument goes
// as a file of the private mail folder ($XDG_DATA_HOME/Ostrabyte/Vendule/
// mail), attached, removed once a reader has read it or xdg-email has ended,
// whichever comes first (or when the hand-over fails), and at the latest by
// RemoveLeftMailBodyFiles in a later run.
MailHandoverResult StartMailHandover(const MailMessage& message, MailHandoverEnd onEnd, std::string* error);
// The same, waiting for xdg-email to end (at most `timeoutMs`; one still
// running by then counts as handed over). Run it off the UI thread.
MailHandoverResult HandOverMail(const MailMessage& message, std::string* error, int timeoutMs = 60000);
// Removes the body files that programs which have ended left behind (killed
// before their mail program ended); those of running programs stay.
void RemoveLeftMailBodyFiles();
