// Starting other programs: by absolute path with an argument vector through
// posix_spawn, never through a shell. A started process is watched by a
// thread of its own that blocks until it ends, so waiting needs no polling.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
 public:
  struct Options {
    std::string workingFolder;             // empty: the current one
    std::vector<std::string> environment;  // "NAME=value" added to ours
    std::string stdoutFile;                // empty: inherited
    std::string stderrFile;                // empty: inherited
    std::string stdinFile;                 // empty: inherited
    // Called on the watcher thread once the process has ended, with its
    // exit code (as ExitCode answers it).
    std::function<void(int exitCode)> onExit;
  };

  ChildProcess() = default;
  // The process itself is not ended; one still running is watched on until
  // it ends.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (an absolute path) with `args` after argv[0], which is
  // the program path. False with `error` set when it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const Options& options,
             std::string* error);
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr) {
    return Start(program, args, Options(), error);
  }

  bool IsRunning() const;
  // Waits until the process has ended or `timeoutMs` passed (negative: no
  // limit); true when it has ended.
  bool Wait(int timeoutMs = -1);
  // The exit status (0 to 255), or 128 + the signal that ended it; -1 while
  // it runs or when it never started.
  int ExitCode() const;
  // Sends a signal while the process runs.
  void Signal(int signal);

 private:
  struct State {
    pid_t pid = -1;
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
    int exitCode = -1;
    std::function<void(int)> onExit;
  };
  static void Watch(std::shared_ptr<State> state);

  pid_t pid_ = -1;
  std::shared_ptr<State> state_;
  std::thread watcher_;
};

// The absolute path of `name` in the folders of $PATH that is an executable
// file; empty when there is none. A name holding "/" is returned when it is
// an absolute path to an executable file.
std::string FindProgram(const std::string& name);
