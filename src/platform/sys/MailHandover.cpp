#include "platform/sys/MailHandover.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/sys/MailAddress.h"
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

// A body file the mail program never read (the viewer ended first) goes
// with the next hand-over once it is this old.
constexpr time_t kBodyFileKeepSeconds = 24 * 60 * 60;

std::string MailFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return (data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share") + "/Ostrabyte/Vendule/mail";
}

void RemoveOldBodyFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("mail-", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        now - st.st_mtime > kBodyFileKeepSeconds)
      unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
}

// Removes the body file once a reader has opened and closed it (the mail
// program took it in). The watch is set before the mail program starts;
// the watcher thread lives until then.
bool RemoveWhenRead(const std::string& path) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  if (inotify_add_watch(fd, path.c_str(), IN_CLOSE_NOWRITE | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    close(fd);
    return false;
  }
  std::thread([fd, path] {
    alignas(inotify_event) char buffer[4096];
    bool done = false;
    while (!done) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_CLOSE_NOWRITE) unlink(path.c_str());
        done = true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    close(fd);
  }).detach();
  return true;
}

// Writes a body too large for an argument into a new file of the private
// mail folder, for the mail program to attach. Empty with `error` on failure.
std::string WriteBodyFile(const std::string& body, std::string* error) {
  const std::string folder = MailFolder();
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
  // Every recipient is a plain address, or nothing is handed over.
  std::string bad;
  bool none = message.recipients.empty();
  for (const auto* list : {&message.recipients, &message.copyRecipients})
    for (const std::string& r : *list)
      if (!IsPlainMailAddress(r)) {
        bad = r;
        none = true;
        break;
      }
  if (none) {
    if (error) *error = bad;
    return MailHandoverResult::BadRecipient;
  }
  std::vector<std::string> args = {"--utf8"};
  // It refuses an empty subject or body: an empty one is left out.
  if (!message.subject.empty()) args.insert(args.end(), {"--subject", message.subject});
  std::vector<std::string> attachments = message.attachments;
  std::string bodyFile;
  if (message.body.size() > kInlineBodyLimit) {
    RemoveOldBodyFiles(MailFolder());
    bodyFile = WriteBodyFile(message.body, error);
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
  for (const std::string& r : message.copyRecipients) args.insert(args.end(), {"--cc", r});
  for (const std::string& a : attachments)
    if (!a.empty() && a.front() == '/') args.insert(args.end(), {"--attach", a});
  // The first recipient stands alone (the link's address); one that starts
  // like an option, and the others, go as "--to".
  for (size_t i = 0; i < message.recipients.size(); ++i) {
    const std::string& r = message.recipients[i];
    if (i > 0 || r.front() == '-') args.push_back("--to");
    args.push_back(r);
  }
  auto dropBodyFile = [&] {
    if (!bodyFile.empty()) unlink(bodyFile.c_str());
  };
  if (!bodyFile.empty() && !RemoveWhenRead(bodyFile)) {
    if (error) *error = bodyFile + ": " + std::strerror(errno);
    dropBodyFile();
    return MailHandoverResult::Failed;
  }
  ChildProcess p;
  if (!p.Start(program, args, error)) {
    dropBodyFile();
    return MailHandoverResult::Failed;
  }
  if (!p.Wait(timeoutMs)) return MailHandoverResult::HandedOver;
  if (p.ExitCode() != 0) {
    if (error) *error = "xdg-email ended with code " + std::to_string(p.ExitCode());
    dropBodyFile();
    return MailHandoverResult::Failed;
  }
  return MailHandoverResult::HandedOver;
}
