// What a learner sees on an X display, for the on-screen benchmarks: starts
// programs as fresh processes, finds their top-level window by process id,
// sends real input through the XTest extension and reads the window back
// from the X server (MIT-SHM) each time the server reports it drawn
// (DAMAGE), so that a time is taken at the frame that shows a whole page.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_x {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

// Same size and same pixels everywhere outside `skip` (window coordinates).
inline bool Same(const Image& a, const Image& b, const Rect& skip) {
  if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size()) return false;
  for (int y = 0; y < a.h; ++y) {
    const uint32_t* ra = a.px.data() + size_t(y) * size_t(a.w);
    const uint32_t* rb = b.px.data() + size_t(y) * size_t(b.w);
    if (y < skip.y || y >= skip.y + skip.h) {
      if (std::memcmp(ra, rb, size_t(a.w) * 4) != 0) return false;
      continue;
    }
    const int x0 = std::max(0, std::min(a.w, skip.x)), x1 = std::max(x0, std::min(a.w, skip.x + skip.w));
    if (std::memcmp(ra, rb, size_t(x0) * 4) != 0 || std::memcmp(ra + x1, rb + x1, size_t(a.w - x1) * 4) != 0)
      return false;
  }
  return true;
}

// Resident memory of a process in KiB (VmRSS), 0 when unknown.
inline long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A program started with extra environment; standard output is dropped.
struct Process {
  pid_t pid = 0;
  Clock::time_point started;

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& x : extraEnv) env.push_back(x);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    started = Clock::now();
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) pid = 0;
    return pid != 0;
  }

  // Waits for the exit; true for a clean one. Kills it after `seconds`.
  bool Wait(double seconds) {
    if (!pid) return false;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (r < 0) return false;
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = 0;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// The X display, kept apart from the program's own headers (whose names,
// Window, Font, Region, clash with Xlib's).
class Screen {
 public:
  Screen();
  ~Screen();
  // False when there is no display or it lacks XTest, DAMAGE or MIT-SHM.
  bool Open();
  // The viewable top-level window of process `pid` (the largest one), waited
  // for up to `seconds`; false when none came. Watches it from then on.
  bool FindWindow(pid_t pid, double seconds);
  // Reads the watched window back from the server.
  bool Read(Image* out);
  // Forgets what was drawn so far: the next wait sees only new frames.
  void ForgetDrawing();
  // Waits until the window shows `want` outside `skip`: answers the time of
  // the server's report of the frame that showed it (the time after reading
  // it back when another frame came meanwhile), or a zero time point on
  // timeout. `frames` counts the reports seen.
  Clock::time_point WaitFor(const Image& want, const Rect& skip, double seconds, int* frames = nullptr);
  // Root position of a point in the watched window.
  bool ToRoot(int x, int y, int* rootX, int* rootY);
  void MovePointer(int rootX, int rootY);
  // Moves the pointer to the screen's bottom right corner.
  void PointerAway();
  void Button(bool down);
  // Asks the window to close as the window manager's close button would.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench_x
