// Runs a program as a fresh process and times it from the spawn to the
// first line of its output that starts with a marker: for benchmarks that
// must measure what a fresh process costs, not a warm one.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench_child {

using Clock = std::chrono::steady_clock;

// What a spawned process printed and how it ended.
struct Child {
  double seconds = -1;  // spawn to the first line starting with the marker
  std::string line;     // that line, without the marker
  std::string text;     // all it printed
  bool exitedCleanly = false;
  int exitCode = -1;        // when it exited
  double cpuSeconds = -1;   // its user and system time
  long maxResidentKb = -1;  // its largest resident size
};

// `quiet`: what the program writes to standard error is dropped.
inline Child Spawn(const std::vector<std::string>& args, const char* marker, bool quiet = false) {
  Child child;
  int out[2];
  if (pipe(out) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return child;
  }
  std::string text;
  char buffer[4096];
  const size_t markerLength = std::strlen(marker);
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    if (child.seconds >= 0) continue;
    // A whole line starting with the marker ends the timed part.
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      if (text.compare(at, markerLength, marker) == 0) {
        child.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        child.line = text.substr(at + markerLength, end - at - markerLength);
        break;
      }
      at = end + 1;
    }
  }
  close(out[0]);
  child.text = text;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return child;
  if (WIFEXITED(status)) child.exitCode = WEXITSTATUS(status);
  child.exitedCleanly = child.exitCode == 0;
  child.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  child.maxResidentKb = usage.ru_maxrss;
  return child;
}

inline std::string SelfPath() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return n > 0 ? std::string(path.data(), size_t(n)) : std::string();
}

}  // namespace bench_child
