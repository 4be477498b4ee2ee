#include "platform/sys/TempFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

TempFolder::TempFolder(const std::string& prefix) {
  std::string base = "/tmp";
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  if (env && env[0] == '/' && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) base = env;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string name = prefix;
  for (char& c : name)
    if (c == '/') c = '_';
  std::string templ = (base == "/" ? "" : base) + "/" + name + "XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

namespace {

// The folder a fatal signal removes, and the actions the signals had.
char g_signalFolder[4096];
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction g_previous[std::size(kFatalSignals)];
bool g_installed = false;

// Only calls that are safe in a signal handler: a child runs rm, the
// handler waits for it, puts the earlier action back and lets the signal
// take its course (a fault happens again on return, any other signal is
// raised again).
void OnFatalSignal(int sig) {
  const int saved = errno;
  if (g_signalFolder[0]) {
    const pid_t child = fork();
    if (child == 0) {
      char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--"), g_signalFolder,
                            nullptr};
      execv("/bin/rm", argv);
      _exit(127);
    }
    if (child > 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    g_signalFolder[0] = 0;
  }
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  errno = saved;
  if (sig != SIGSEGV && sig != SIGBUS && sig != SIGILL && sig != SIGFPE) raise(sig);
}

}  // namespace

void TempFolder::RemoveOnFatalSignal() {
  if (path_.empty() || path_.size() >= sizeof g_signalFolder) return;
  path_.copy(g_signalFolder, path_.size());
  g_signalFolder[path_.size()] = 0;
  if (g_installed) return;
  g_installed = true;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &g_previous[i]);
  }
}

TempFolder::~TempFolder() { Remove(); }

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  if (path_ == g_signalFolder) g_signalFolder[0] = 0;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (ec) return false;
  path_.clear();
  return true;
}
