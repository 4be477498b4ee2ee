// A page of fifty large pictures, shown by the viewer program: fifty PNGs at
// the largest picture size (8192 x 8192), and fifty of 2000 x 2000, each
// shown at 100 x 100. The pictures are made by ImageMagick. Each run starts
// the Release viewer afresh, under the X display of the run (GTK) and
// headless in turns, limited by prlimit, and takes the time from the start
// to the first page shown and the peak resident memory. Every run is kept;
// a run past its goal prints GOAL MISSED and the program ends with 1.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_pictures [runs]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/TempFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 50, kColumns = 10, kShown = 100, kGap = 110;
constexpr double kMemoryGoalMiB = 1024;

struct Case {
  const char* name;
  int side;
  const char* make;  // ImageMagick's picture: convert -size SxS <make> -depth 8
  double goalSeconds;
};

const Case kCases[] = {{"cap", 8192, "gradient:red-blue", 3.0}, {"2000", 2000, "plasma:fractal -blur 0x2", 2.0}};

bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The title of one case: the picture made once and copied, a page of fifty.
std::string WriteTitle(const std::string& folder, const Case& c) {
  const std::string first = folder + "/" + c.name + "-0.png";
  std::vector<std::string> make = {"convert", "-seed", "7", "-size",
                                   std::to_string(c.side) + "x" + std::to_string(c.side)};
  std::string word;
  for (const char* p = c.make;; ++p) {
    if (*p == ' ' || !*p) {
      if (!word.empty()) make.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  for (const char* tail : {"-depth", "8"}) make.push_back(tail);
  make.push_back(first);
  if (!Run(make)) return {};
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
      "<titledata titletype=\"standard\"><currentid>1000</currentid></titledata>\n<resourcedata>\n";
  for (int i = 0; i < kPictures; ++i) {
    const std::string name = std::string(c.name) + "-" + std::to_string(i) + ".png";
    if (i > 0 && !Run({"cp", first, folder + "/" + name})) return {};
    xml += "<resource id=\"" + std::to_string(1 + i) + "\" resourcetype=\"image\"><name>P" + std::to_string(i) +
           "</name><relativelink>" + name + "</relativelink></resource>\n";
  }
  const int rows = (kPictures + kColumns - 1) / kColumns;
  xml +=
      "</resourcedata>\n<objectdata>\n<title id=\"100\"><name>Pictures</name>\n<chapter id=\"101\" parent=\"100\">"
      "<name>Pictures</name>\n<page id=\"102\" parent=\"101\"><name>Fifty pictures</name><width>" +
      std::to_string(kColumns * kGap + 10) + "</width><height>" + std::to_string(rows * kGap + 10) + "</height>\n";
  for (int i = 0; i < kPictures; ++i)
    xml += "<image id=\"" + std::to_string(200 + i) + "\" parent=\"102\" resource=\"" + std::to_string(1 + i) +
           "\"><name>P</name><possize><point><x>" + std::to_string(10 + (i % kColumns) * kGap) + "</x><y>" +
           std::to_string(10 + (i / kColumns) * kGap) + "</y></point><size><cx>" + std::to_string(kShown) +
           "</cx><cy>" + std::to_string(kShown) + "</cy></size></possize></image>\n";
  xml += "</page>\n</chapter>\n</title>\n</objectdata>\n</venduletitle>\n";
  const std::string path = folder + "/" + c.name + ".xml";
  std::ofstream out(path, std::ios::binary);
  out << xml;
  return out.good() ? path : std::string();
}

struct Result {
  double seconds = -1;
  double peakMiB = 0;
  int notes = 0;  // message boxes reported (headless)
  bool clean = false;
};

// One start of the viewer on `title` until it reports its first page, then
// closes. Under GTK a message box is answered by pressing Return in it.
Result StartOnce(const std::string& title, bool headless, const std::string& config) {
  Result r;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VENDULE_HOST=", 13) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.push_back(*e);
  env.push_back("VENDULE_CLOSE_AFTER_START=1");
  env.push_back("XDG_CONFIG_HOME=" + config);
  env.push_back("GDK_GL=disable");
  if (headless) env.push_back("VENDULE_HOST=headless");
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The address space is limited to four times the goal: a run that would
  // pass it fails rather than swamp the machine.
  const std::string limit = "--as=" + std::to_string(uint64_t(4 * kMemoryGoalMiB) << 20);
  std::vector<std::string> args = {"prlimit", limit, VENDULE_VIEWER, title};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return r;
  }
  std::atomic<bool> done{false};
  std::thread answer;
  if (!headless)
    answer = std::thread([&] {
      // The viewer's message boxes are titled with the program's name.
      while (!done) {
        Run({"sh", "-c", "xdotool search --name '^Vendule$' windowfocus %1 key Return >/dev/null 2>&1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  std::string text, errors;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    if (r.seconds < 0 && text.find("first page: ") != std::string::npos)
      r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  for (;;) {
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    errors.append(buffer, size_t(n));
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  rusage usage{};
  r.clean = wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  done = true;
  if (answer.joinable()) answer.join();
  r.peakMiB = double(usage.ru_maxrss) / 1024;
  for (size_t at = 0; (at = errors.find("VenduleViewer: ", at)) != std::string::npos; ++at) ++r.notes;
  return r;
}

double Load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_pictures: run it under an X display (xvfb-run)\n");
    return 2;
  }
  TempFolder folder("VenduleBench-");
  std::string titles[2];
  for (int c = 0; c < 2; ++c) {
    titles[c] = WriteTitle(folder.GetPath(), kCases[c]);
    if (titles[c].empty()) {
      std::fprintf(stderr, "bench_pictures: ImageMagick's convert could not make the pictures\n");
      return 2;
    }
  }
  bool missed = false;
  std::printf("case   host      run  seconds  goal   peak MiB  notes  load\n");
  for (int run = 0; run < runs; ++run)
    for (int host = 0; host < 2; ++host)
      for (int c = 0; c < 2; ++c) {
        // Sides alternate: the host first in a run changes from run to run.
        const bool headless = (host + run) % 2 == 1;
        TempFolder config("VenduleBench-");
        const Result r = StartOnce(titles[c], headless, config.GetPath());
        const bool ok = r.clean && r.seconds >= 0 && r.seconds <= kCases[c].goalSeconds && r.peakMiB < kMemoryGoalMiB;
        std::printf("%-6s %-9s %3d  %7.3f  %4.1f  %9.1f  %5d  %4.1f%s\n", kCases[c].name, headless ? "headless" : "gtk",
                    run, r.seconds, kCases[c].goalSeconds, r.peakMiB, r.notes, Load(), ok ? "" : "  GOAL MISSED");
        std::fflush(stdout);
        missed = missed || !ok;
      }
  if (missed)
    std::printf("GOAL MISSED: a page was not shown within its time, or took %.0f MiB or more\n", kMemoryGoalMiB);
  return missed ? 1 : 0;
}
