#include "platform/sys/MailHandover.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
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

std::string MailFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return (data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share") + "/Ostrabyte/Vendule/mail";
}

// When the process `pid` started (clock ticks after boot, field 22 of its
// stat line); empty when there is no such process. With the process id it
// names one run of a program: an id used again starts at another time.
std::string ProcessStartTime(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char line[1024];
  const ssize_t n = read(fd, line, sizeof line - 1);
  close(fd);
  if (n <= 0) return {};
  const std::string_view text(line, size_t(n));
  // The fields after the program's name, which may hold blanks and ")".
  size_t at = text.rfind(')');
  if (at == std::string_view::npos) return {};
  int field = 2;
  for (++at; at < text.size() && field < 22; ++at)
    if (text[at] == ' ') ++field;
  const size_t end = text.find(' ', at);
  return std::string(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// "mail-<pid>-<start time>-": the body files of this run.
std::string BodyFilePrefix() { return "mail-" + std::to_string(getpid()) + "-" + ProcessStartTime(getpid()) + "-"; }

// A body file: removed once, by whichever comes first.
struct BodyFile {
  std::string path;
  std::once_flag once;
  void Remove() {
    std::call_once(once, [this] { unlink(path.c_str()); });
  }
};

// Removes the body file once a reader has opened and closed it (the mail
// program took it in); the watch ends when the file is gone. The watch is
// set before the mail program starts.
bool RemoveWhenRead(const std::shared_ptr<BodyFile>& file) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  if (inotify_add_watch(fd, file->path.c_str(), IN_CLOSE_NOWRITE | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    close(fd);
    return false;
  }
  std::thread([fd, file] {
    alignas(inotify_event) char buffer[4096];
    bool done = false;
    while (!done) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_CLOSE_NOWRITE) file->Remove();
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
  std::string path = folder + "/" + BodyFilePrefix() + "XXXXXX.txt";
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

MailHandoverResult StartMailHandover(const MailMessage& message, MailHandoverEnd onEnd, std::string* error) {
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
  std::shared_ptr<BodyFile> bodyFile;
  if (message.body.size() > kInlineBodyLimit) {
    RemoveLeftMailBodyFiles();
    bodyFile = std::make_shared<BodyFile>();
    bodyFile->path = WriteBodyFile(message.body, error);
    if (bodyFile->path.empty()) return MailHandoverResult::Failed;
    attachments.insert(attachments.begin(), bodyFile->path);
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
  if (bodyFile && !RemoveWhenRead(bodyFile)) {
    if (error) *error = bodyFile->path + ": " + std::strerror(errno);
    bodyFile->Remove();
    return MailHandoverResult::Failed;
  }
  ChildProcess::Options options;
  options.onExit = [bodyFile, onEnd = std::move(onEnd)](int code) {
    // The mail program has ended: a body file it never read goes now.
    if (bodyFile) bodyFile->Remove();
    if (!onEnd) return;
    if (code == 0) onEnd(MailHandoverResult::HandedOver, std::string());
    else onEnd(MailHandoverResult::Failed, "xdg-email ended with code " + std::to_string(code));
  };
  // The watcher thread outlives the object; it reports the end.
  ChildProcess p;
  if (!p.Start(program, args, options, error)) {
    if (bodyFile) bodyFile->Remove();
    return MailHandoverResult::Failed;
  }
  return MailHandoverResult::HandedOver;
}

MailHandoverResult HandOverMail(const MailMessage& message, std::string* error, int timeoutMs) {
  struct End {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
    MailHandoverResult result = MailHandoverResult::HandedOver;
    std::string error;
  };
  auto end = std::make_shared<End>();
  const MailHandoverResult started = StartMailHandover(
      message,
      [end](MailHandoverResult result, const std::string& text) {
        std::lock_guard lock(end->mutex);
        end->ended = true;
        end->result = result;
        end->error = text;
        end->cv.notify_all();
      },
      error);
  if (started != MailHandoverResult::HandedOver) return started;
  std::unique_lock lock(end->mutex);
  if (!end->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return end->ended; }))
    return MailHandoverResult::HandedOver;
  if (error && end->result != MailHandoverResult::HandedOver) *error = end->error;
  return end->result;
}

void RemoveLeftMailBodyFiles() {
  const std::string folder = MailFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("mail-", 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    // "mail-<pid>-<start time>-XXXXXX.txt": its program still runs when a
    // process of that id started at that time.
    const size_t pidEnd = name.find('-', 5);
    const size_t startEnd = pidEnd == std::string::npos ? std::string::npos : name.find('-', pidEnd + 1);
    if (startEnd != std::string::npos) {
      const std::string pid = name.substr(5, pidEnd - 5);
      const bool digits = !pid.empty() && pid.size() < 10 && pid.find_first_not_of("0123456789") == std::string::npos;
      const std::string start = name.substr(pidEnd + 1, startEnd - pidEnd - 1);
      if (digits && !start.empty() && ProcessStartTime(pid_t(std::stol(pid))) == start) continue;
    }
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
}
