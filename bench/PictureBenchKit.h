// Shared parts of the picture benchmarks: the pictures made by other tools
// (bench/imagelib/make_pictures.sh, run into a fresh folder), thread CPU time,
// runs of both sides in turns with every repetition kept, and the verdict
// against a goal ratio.
#pragma once
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace picturebench {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

// Makes the pictures in a new temporary folder; its path, or "" when a tool
// failed.
inline std::string MakePictures() {
  char dir[] = "/tmp/vendule_pictures_XXXXXX";
  if (!::mkdtemp(dir)) return "";
  const std::string command = std::string("sh '") + VENDULE_BENCH_DIR + "/imagelib/make_pictures.sh' '" + dir + "'";
  std::printf("making the pictures: %s\n", command.c_str());
  std::fflush(stdout);
  const int status = std::system(command.c_str());
  if (status != 0) return "";
  return dir;
}

inline void RemovePictures(const std::string& dir) {
  if (dir.empty()) return;
  const std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// File names in `dir` ending in `suffix`, sorted.
inline std::vector<std::string> FilesIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Thread CPU time of each repetition of both sides, run in turns (the side
// that goes first changes every repetition) so that both see the same load.
struct Pair {
  std::vector<double> ours, peer;
  double Ratio() const { return Median(ours) / Median(peer); }
};

inline Pair RunInTurns(int repetitions, const std::function<bool()>& ours, const std::function<bool()>& peer,
                       bool* failed) {
  Pair p;
  for (int r = 0; r < repetitions; ++r) {
    for (int side = 0; side < 2; ++side) {
      const bool oursNow = (side == 0) == (r % 2 == 0);
      const double t0 = ThreadCpuSeconds();
      const bool ok = oursNow ? ours() : peer();
      const double t = ThreadCpuSeconds() - t0;
      if (!ok) *failed = true;
      (oursNow ? p.ours : p.peer).push_back(t);
    }
  }
  return p;
}

// One line of results, and whether it meets the goal (0: none).
inline bool Report(const std::string& name, const Pair& p, double goal) {
  const double ratio = p.Ratio();
  const bool met = goal <= 0 || ratio <= goal;
  std::printf("%-40s ours %9.1f us  peer %9.1f us  %5.2fx", name.c_str(), Median(p.ours) * 1e6, Median(p.peer) * 1e6,
              ratio);
  if (goal > 0) std::printf("  (goal <= %.1fx)%s", goal, met ? "" : "  MISSED");
  std::printf("\n");
  return met;
}

inline void PrintLoad() {
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
}

// The value of "--only NAME" (decode only the files whose names hold it, for
// counting instructions under callgrind), or "".
inline std::string OnlyName(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--only") return argv[i + 1];
  return "";
}

// Repetitions from "--repetitions N" (default `fallback`).
inline int Repetitions(int argc, char** argv, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--repetitions") return std::max(1, std::atoi(argv[i + 1]));
  return fallback;
}

}  // namespace picturebench
