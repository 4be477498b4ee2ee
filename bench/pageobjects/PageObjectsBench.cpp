// What a page costs per object as it grows: the viewer runs (headless) on a
// title whose second page holds K objects (text blocks and buttons in a grid,
// each a window of its own), K = 10, 100, 1,000 and 3,000, and times the
// visit of that page from the first one: its windows made, laid out and
// drawn. Each size runs in a fresh process that visits the page a few times;
// the sizes take turns, and every visit's thread CPU time is kept (the first
// visit of each process, the one a learner meets cold, is also shown apart).
// The goal: a page of 3,000 objects costs per object at most 1.5 times what
// a page of 100 does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HeadlessViewer.h"
#include "RatioReporter.h"

namespace {

using bench_viewer::Possize;
using bench_viewer::ThreadSeconds;

constexpr double kGoal = 1.5;
constexpr int kCell = 16, kColumns = 60;

// Page 20 is empty; page 30 holds `objects` objects (ids from 100).
std::string TitleXml(int objects) {
  const int rows = (objects + kColumns - 1) / kColumns;
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
       "<titledata titletype=\"standard\"><currentid>";
  x += std::to_string(100 + objects + 10);
  x += "</currentid></titledata>\n<objectdata>\n<title id=\"10\"><name>Objects</name>\n"
       "<page id=\"20\" parent=\"10\"><name>Empty</name><width>960</width><height>800</height></page>\n"
       "<page id=\"30\" parent=\"10\"><name>Full</name><width>960</width><height>";
  x += std::to_string(std::max(800, rows * kCell));
  x += "</height>\n";
  for (int k = 0; k < objects; ++k) {
    const int id = 100 + k;
    const std::string place = Possize((k % kColumns) * kCell, (k / kColumns) * kCell, kCell - 2, kCell - 2);
    if (k % 2)
      x += "<button id=\"" + std::to_string(id) + "\" parent=\"30\"><name>B" + std::to_string(k) + "</name>" + place +
           "<actionitem actiontaken=\"goto\" target=\"prevpage\"/></button>\n";
    else
      x += "<text id=\"" + std::to_string(id) + "\" parent=\"30\"><name>T" + std::to_string(k) + "</name>" + place +
           "<rtf>{\\rtf1\\ansi\\fs12 " + std::to_string(k % 100) + "}</rtf></text>\n";
  }
  x += "</page>\n</title>\n</objectdata>\n</venduletitle>\n";
  return x;
}

// The child: prints "visit" and the microseconds per object of each visit.
int RunChild(int objects, int rounds) {
  bench_viewer::Viewer viewer(TitleXml(objects));
  if (!viewer.Started()) return 2;
  CPlate* empty = viewer.Page(20);
  CPlate* full = viewer.Page(30);
  std::vector<double> perObject;
  for (int r = 0; r < rounds; ++r) {
    viewer.Show(empty);
    const double start = ThreadSeconds();
    viewer.Show(full);
    perObject.push_back((ThreadSeconds() - start) * 1e6 / objects);
    if (viewer.Current() != full) {
      std::fprintf(stderr, "the page was not shown\n");
      return 3;
    }
  }
  std::printf("visit");
  for (double us : perObject) std::printf(" %.3f", us);
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child")
    return RunChild(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 5);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<int> sizes = {10, 100, 1000, 3000};
  std::map<int, std::vector<double>> all, first;
  const std::string self = bench_child::SelfPath();
  bool failed = false;
  for (int rep = 0; rep < reps; ++rep) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int n = sizes[(i + size_t(rep)) % sizes.size()];
      const bench_child::Child child = bench_child::Spawn({self, "--child", std::to_string(n)}, "visit ");
      if (!child.exitedCleanly || child.seconds < 0) {
        std::fprintf(stderr, "run at %d objects failed\n", n);
        failed = true;
        continue;
      }
      std::istringstream visits(child.line);
      std::printf("rep %d  %5d objects, us per object:", rep, n);
      bool firstVisit = true;
      for (double us; visits >> us; firstVisit = false) {
        all[n].push_back(us);
        if (firstVisit) first[n].push_back(us);
        std::printf(" %.2f", us);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::printf(
      "\nPage visit, thread CPU time per object (median of every visit of %d processes; first visits apart), goal: "
      "3,000 objects <= %.1fx 100 objects per object\n",
      reps, kGoal);
  for (int n : sizes)
    std::printf("  %5d objects: %.2f us per object (first visits %.2f)\n", n, Median(all[n]), Median(first[n]));
  auto ratioOf = [](std::map<int, std::vector<double>>& m) {
    return Median(m[100]) > 0 ? Median(m[3000]) / Median(m[100]) : 0;
  };
  const double ratio = ratioOf(all);
  std::printf("  ratio 3,000/100 per object: %.2fx (first visits %.2fx)\n", ratio, ratioOf(first));
  if (failed || ratio > kGoal) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("goal met\n");
  return 0;
}
