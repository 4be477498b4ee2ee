#include "platform/sys/MailHandover.h"

#include "platform/sys/Process.h"

bool IsMailHandoverAvailable() { return !FindProgram("xdg-email").empty(); }

MailHandoverResult HandOverMail(const MailMessage& message, std::string* error, int timeoutMs) {
  std::string program = FindProgram("xdg-email");
  if (program.empty()) return MailHandoverResult::NoMailProgram;
  std::vector<std::string> args = {"--utf8", "--subject", message.subject, "--body", message.body};
  auto usable = [](const std::string& r) {
    return !r.empty() && r.front() != '-' && r.find_first_of(":?") == std::string::npos;
  };
  for (const std::string& r : message.copyRecipients)
    if (usable(r)) args.insert(args.end(), {"--cc", r});
  for (const std::string& a : message.attachments)
    if (!a.empty() && a.front() == '/') args.insert(args.end(), {"--attach", a});
  for (const std::string& r : message.recipients)
    if (usable(r)) args.push_back(r);
  ChildProcess p;
  if (!p.Start(program, args, error)) return MailHandoverResult::Failed;
  if (!p.Wait(timeoutMs)) return MailHandoverResult::HandedOver;
  if (p.ExitCode() != 0) {
    if (error) *error = "xdg-email ended with code " + std::to_string(p.ExitCode());
    return MailHandoverResult::Failed;
  }
  return MailHandoverResult::HandedOver;
}
