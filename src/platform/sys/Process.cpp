/*
 * Starts a program with posix_spawn and follows it on a watcher thread of its own. Start builds
 * the argument and environment arrays, spawns, then shares a State with Watch, which blocks until
 * the child ends, records the exit code and runs onExit. The query methods read that State under
 * its mutex, and the thread's own reference keeps it alive if the ChildProcess goes first. An
 * object takes one process in its life. FindProgram finds the kind of absolute path that Start
 * insists on.
 */
#include "platform/sys/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

ChildProcess::~ChildProcess() {
  if (!watcher_.joinable()) return;
  // Detaching works because Watch owns a share of the state. After the process has ended, the join
  // also waits for onExit to return, so an object must not be destroyed from inside its own
  // onExit.
  if (IsRunning()) watcher_.detach();
  else watcher_.join();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const Options& options,
                         std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (pid_ != -1) return fail("a process was already started");
  if (program.empty() || program.front() != '/') return fail("not an absolute program path: " + program);

  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  // The pointers lead into argvText, which must not change from here until the spawn.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    // Both sides are cut just after the "=", so the whole name has to match: an added "LANG=de"
    // replaces "LANG=C" but leaves "LANGUAGE=de" in place.
    for (const std::string& add : options.environment)
      if (entry.substr(0, entry.find('=') + 1) == std::string_view(add).substr(0, add.find('=') + 1)) replaced = true;
    if (!replaced) envText.emplace_back(entry);
  }
  envText.insert(envText.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  envp.reserve(envText.size() + 1);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  if (!options.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                     0600);
  if (!options.stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                     0600);
  if (!options.stdinFile.empty())
    posix_spawn_file_actions_addopen(&actions, 0, options.stdinFile.c_str(), O_RDONLY | O_CLOEXEC, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and no blocked signals.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number. pid_ is still -1 here, so Start may be tried again.
  if (rc != 0) return fail(program + ": " + std::strerror(rc));
  pid_ = pid;
  state_ = std::make_shared<State>();
  state_->pid = pid;
  state_->onExit = options.onExit;
  // The state is filled in before the thread starts because Watch reads pid and onExit without the
  // lock.
  watcher_ = std::thread(Watch, state_);
  return true;
}

void ChildProcess::Watch(std::shared_ptr<State> state) {
  // Wait without reaping first, so that a signal sent meanwhile can never
  // reach another process that got the same id.
  siginfo_t info{};
  while (waitid(P_PID, id_t(state->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int status = 0;
  int exitCode = -1;
  {
    // Signal takes the same mutex, so a kill comes either before the reaping, while the id still
    // belongs to this child, or finds `ended` set and is not sent.
    std::lock_guard lock(state->mutex);
    while (waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    state->ended = true;
    exitCode = state->exitCode;
  }
  state->cv.notify_all();
  // Called with the mutex released, so onExit may itself ask for IsRunning or ExitCode. Wait can
  // return before onExit is done.
  if (state->onExit) state->onExit(exitCode);
}

bool ChildProcess::IsRunning() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return !state_->ended;
}

bool ChildProcess::Wait(int timeoutMs) {
  if (!state_) return true;
  std::unique_lock lock(state_->mutex);
  if (timeoutMs < 0) {
    state_->cv.wait(lock, [&] { return state_->ended; });
    return true;
  }
  return state_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state_->ended; });
}

int ChildProcess::ExitCode() const {
  if (!state_) return -1;
  std::lock_guard lock(state_->mutex);
  return state_->ended ? state_->exitCode : -1;
}

void ChildProcess::Signal(int signal) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (!state_->ended) kill(state_->pid, signal);
}

std::string FindProgram(const std::string& name) {
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  // A name with a slash is not searched for: "bin/tool" gives an empty result.
  if (name.find('/') != std::string::npos) return name.front() == '/' && runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // Empty and relative entries are passed over, so a PATH of ":/bin:." searches /bin alone.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = std::string(dir) + "/" + name;
      if (runnable(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}
