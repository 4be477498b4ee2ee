#include "platform/sys/MailHandover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Process.h"
#include "platform/sys/SpecialFolders.h"

namespace {

// An argument may hold at most 128 KiB; a body well below that goes inline.
constexpr size_t kInlineBodyLimit = 64 * 1024;

bool MakePrivateFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    if (mkdir(path.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes a body too large for an argument into a new file of the private
// mail folder, for the mail program to attach. Empty with `error` on failure.
std::string WriteBodyFile(const std::string& body, std::string* error) {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string folder =
      (data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share") + "/Ostrabyte/Vendule/mail";
  if (!MakePrivateFolders(folder)) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return {};
  }
  std::string path = folder + "/mail-XXXXXX.txt";
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return {};
  }
  size_t done = 0;
  while (done < body.size()) {
    ssize_t n = write(fd, body.data() + done, body.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (close(fd) != 0 || done != body.size()) {
    if (error) *error = path + ": " + std::strerror(errno);
    unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

bool IsMailHandoverAvailable() { return !FindProgram("xdg-email").empty(); }

MailHandoverResult HandOverMail(const MailMessage& message, std::string* error, int timeoutMs) {
  std::string program = FindProgram("xdg-email");
  if (program.empty()) return MailHandoverResult::NoMailProgram;
  // Names that would read as an option or a mail link are left out; a name
  // without "@" is no address xdg-email takes: the hand-over fails.
  auto usable = [](const std::string& r) {
    return !r.empty() && r.front() != '-' && r.find_first_of(":?&") == std::string::npos;
  };
  for (const auto* list : {&message.recipients, &message.copyRecipients})
    for (const std::string& r : *list)
      if (usable(r) && r.find('@') == std::string::npos) {
        if (error) *error = "not a mail address: " + r;
        return MailHandoverResult::Failed;
      }
  std::vector<std::string> args = {"--utf8"};
  // It refuses an empty subject or body: an empty one is left out.
  if (!message.subject.empty()) args.insert(args.end(), {"--subject", message.subject});
  std::vector<std::string> attachments = message.attachments;
  if (message.body.size() > kInlineBodyLimit) {
    std::string bodyFile = WriteBodyFile(message.body, error);
    if (bodyFile.empty()) return MailHandoverResult::Failed;
    attachments.insert(attachments.begin(), bodyFile);
  } else if (!message.body.empty()) {
    // xdg-email turns each line feed into CR LF itself: lines go to it
    // ending in a line feed alone.
    std::string body;
    for (size_t i = 0; i < message.body.size(); ++i)
      if (!(message.body[i] == '\r' && i + 1 < message.body.size() && message.body[i + 1] == '\n'))
        body += message.body[i];
    args.insert(args.end(), {"--body", body});
  }
  for (const std::string& r : message.copyRecipients)
    if (usable(r)) args.insert(args.end(), {"--cc", r});
  for (const std::string& a : attachments)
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
