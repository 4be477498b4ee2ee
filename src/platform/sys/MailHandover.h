// Hands a mail to the user's mail program through xdg-email, started by
// absolute path with an argument vector. There is no way to send silently:
// the mail program shows the mail and the user sends it.
#pragma once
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
// Starts xdg-email and waits for it to hand the mail over (at most
// `timeoutMs`; one still running by then counts as handed over). Every
// recipient must be a plain address (IsPlainMailAddress) and there must be
// one: otherwise nothing is started and BadRecipient answers, with the first
// unusable address (empty when there is none) in `error`. An empty subject
// or body is left out; a body too large for one argument goes as a file of
// the private mail folder ($XDG_DATA_HOME/Ostrabyte/Vendule/mail), attached,
// and the file is removed once the mail program has read it (or when the
// hand-over fails; one never read goes with a hand-over a day later). Run it
// off the UI thread: it waits for the mail program.
MailHandoverResult HandOverMail(const MailMessage& message, std::string* error, int timeoutMs = 60000);
