// What a page costs per object as it grows: the viewer runs (headless) on a
// title whose second page holds K objects, each a window of its own, and
// times the visit of that page from the first one (its windows made, laid out
// and drawn) and the leaving of it (the first page shown again, the windows
// gone). Shapes:
//   grid      text blocks and buttons side by side, K = 100 to 10,000;
//   overlap   40 x 40 objects at random places on an area that grows with K,
//             so that each meets a few others at any size (constant density);
//   fixed     the same objects on one 960 x 800 area: each meets more of the
//             others the more there are (K = 100 to 3,000);
//   <kind>    one object kind in a grid (text, empty text blocks, images,
//             buttons, form fields...), K = 100 and 10,000;
//   unplaced  empty text blocks without a place (all on the page's centre):
//             also their memory, resident, per object.
// Each size runs in a fresh process that visits and leaves the page a few
// times; the sizes take turns, and every visit's thread CPU time is kept (the
// first visit of each process, the one a learner meets cold, is shown apart).
// With --instructions each child runs under callgrind and the instructions
// of its visits and leavings are counted instead (stable on a loaded machine;
// the first visit is left out as the cold one).
// Goals: per object, grid, overlap and every kind at 10,000 objects at most
// 1.5 times 100 objects, fixed at 3,000 at most 2 times, visit and leave;
// an empty text block at most 8 KB resident.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HeadlessViewer.h"
#include "RatioReporter.h"
#include "platform/sys/TempFolder.h"

namespace {

using bench_viewer::Possize;
using bench_viewer::ThreadSeconds;

constexpr int kCell = 16, kColumns = 60;
constexpr double kMostKilobytesPerEmptyText = 8;

struct Shape {
  const char* name;
  std::vector<int> sizes;
  double goal;  // per-object ratio, largest size to 100
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"grid", {100, 1000, 3000, 10000}, 1.5},   {"overlap", {100, 1000, 3000, 10000}, 1.5},
      {"fixed", {100, 1000, 3000}, 2.0},         {"text", {100, 10000}, 1.5},
      {"emptytext", {100, 10000}, 1.5},          {"unplaced", {100, 10000}, 1.5},
      {"image", {100, 10000}, 1.5},              {"button", {100, 10000}, 1.5},
      {"entryfield", {100, 10000}, 1.5},         {"checkbox", {100, 10000}, 1.5},
      {"droplist", {100, 10000}, 1.5},           {"progressbar", {100, 10000}, 1.5},
      {"equation", {100, 10000}, 1.5},           {"document", {100, 10000}, 1.5},
      {"other", {100, 10000}, 1.5},
  };
  return shapes;
}

std::string Id(int k) { return std::to_string(100 + k); }

// One object of a kind at a place; `k` makes names and texts differ.
std::string Object(const std::string& kind, int k, int x, int y, int w, int h) {
  const std::string head = " id=\"" + Id(k) + "\" parent=\"30\"";
  const std::string name = "<name>O" + std::to_string(k) + "</name>";
  const std::string place = Possize(x, y, w, h);
  if (kind == "text")
    return "<text" + head + ">" + name + place + "<rtf>{\\rtf1\\ansi\\fs12 " + std::to_string(k % 100) +
           "}</rtf></text>\n";
  if (kind == "emptytext") return "<text" + head + ">" + name + place + "</text>\n";
  if (kind == "unplaced") return "<text" + head + ">" + name + "</text>\n";
  if (kind == "image") return "<image" + head + " resource=\"1\">" + name + place + "</image>\n";
  if (kind == "button")
    return "<button" + head + ">" + name + place + "<actionitem actiontaken=\"goto\" target=\"prevpage\"/></button>\n";
  if (kind == "entryfield" || kind == "checkbox" || kind == "droplist")
    return "<" + kind + head + ">" + name + place + "</" + kind + ">\n";
  if (kind == "progressbar" || kind == "document" || kind == "other")
    return "<" + kind + head + ">" + name + place + "</" + kind + ">\n";
  if (kind == "equation") return "<equation" + head + " resource=\"1\">" + name + place + "</equation>\n";
  return "";
}

// Page 20 is empty; page 30 holds `objects` objects of the shape (ids from
// 100); resource 1 is a small picture beside the title.
std::string TitleXml(const std::string& shape, int objects) {
  std::string body;
  int height = 800;
  if (shape == "overlap" || shape == "fixed") {
    // 40 x 40 squares; the area holds 100 squares' worth per 100 objects
    // (overlap) or stays 960 x 800 (fixed).
    std::mt19937 place{uint32_t(objects)};
    const int width = 960;
    if (shape == "overlap") height = std::max(800, objects * 40 * 40 / width);
    for (int k = 0; k < objects; ++k) {
      const int x = int(place() % uint32_t(width - 40)), y = int(place() % uint32_t(height - 40));
      body += Object(k % 2 ? "button" : "text", k, x, y, 40, 40);
    }
  } else {
    const int rows = (objects + kColumns - 1) / kColumns;
    height = std::max(800, rows * kCell);
    for (int k = 0; k < objects; ++k) {
      const int x = (k % kColumns) * kCell, y = (k / kColumns) * kCell;
      const std::string kind = shape == "grid" ? (k % 2 ? "button" : "text") : shape;
      body += Object(kind, k, x, y, kCell - 2, kCell - 2);
    }
  }
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
       "<titledata titletype=\"standard\"><currentid>";
  x += std::to_string(100 + objects + 10);
  x += "</currentid></titledata>\n<resourcedata><resource id=\"1\" resourcetype=\"image\"><name>Dot</name>"
       "<relativelink>dot.bmp</relativelink></resource></resourcedata>\n"
       "<objectdata>\n<title id=\"10\"><name>Objects</name>\n"
       "<page id=\"20\" parent=\"10\"><name>Empty</name><width>960</width><height>800</height></page>\n"
       "<page id=\"30\" parent=\"10\"><name>Full</name><width>960</width><height>";
  x += std::to_string(height);
  x += "</height>\n" + body + "</page>\n</title>\n</objectdata>\n</venduletitle>\n";
  return x;
}

// A 14 x 14 24-bit BMP.
std::string DotBmp() {
  const int w = 14, h = 14, row = (w * 3 + 3) & ~3;
  std::string b(54 + size_t(row) * h, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + size_t(y) * size_t(row) + size_t(x) * 3;
      b[at] = char(x * 18);
      b[at + 1] = char(y * 18);
      b[at + 2] = char(200);
    }
  return b;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The child: prints "visit" and "leave" with the microseconds per object of
// each visit and leaving, and "memory" with the resident kilobytes per object
// the shown page added. Under callgrind each visit and leaving is dumped
// apart (its instructions counted by the parent).
int RunChild(const std::string& shape, int objects, int rounds) {
  TempFolder folder("VenduleBenchPage-");
  std::ofstream(folder.GetPath() + "/dot.bmp", std::ios::binary) << DotBmp();
  bench_viewer::Viewer viewer(TitleXml(shape, objects), folder.GetPath());
  if (!viewer.Started()) return 2;
  CPlate* empty = viewer.Page(20);
  CPlate* full = viewer.Page(30);
  std::vector<double> visits, leavings;
  double memory = 0;
  for (int r = 0; r < rounds; ++r) {
    viewer.Show(empty);
    const long before = ResidentKilobytes();
    CALLGRIND_ZERO_STATS;
    double start = ThreadSeconds();
    viewer.Show(full);
    visits.push_back((ThreadSeconds() - start) * 1e6 / objects);
    CALLGRIND_DUMP_STATS_AT("visit");
    if (r == 0) memory = double(ResidentKilobytes() - before) / objects;
    if (viewer.Current() != full) {
      std::fprintf(stderr, "the page was not shown\n");
      return 3;
    }
    CALLGRIND_ZERO_STATS;
    start = ThreadSeconds();
    viewer.Show(empty);
    leavings.push_back((ThreadSeconds() - start) * 1e6 / objects);
    CALLGRIND_DUMP_STATS_AT("leave");
  }
  std::printf("memory %.3f\nleave", memory);
  for (double us : leavings) std::printf(" %.3f", us);
  std::printf("\nvisit");
  for (double us : visits) std::printf(" %.3f", us);
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

struct Figures {
  std::vector<double> visit, leave, firstVisit, memory;
};

std::vector<double> Numbers(const std::string& text, const std::string& key) {
  std::vector<double> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " ", 0) == 0) {
      std::istringstream in(line.substr(key.size()));
      for (double v; in >> v;) out.push_back(v);
    }
  return out;
}

// The instructions of each dump of a callgrind run, in dump order.
std::vector<double> DumpedInstructions(const std::string& base) {
  std::vector<double> out;
  for (int part = 1;; ++part) {
    std::ifstream in(base + "." + std::to_string(part));
    if (!in) break;
    double total = -1;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0)
        total = std::atof(line.c_str() + line.find(' ') + 1);
    out.push_back(total);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child")
    return RunChild(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 4);
  int reps = 3;
  bool instructions = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--instructions") instructions = true;
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else reps = std::max(1, std::atoi(argv[i]));
  }
  if (instructions) reps = 1;
  const int rounds = instructions ? 2 : 4;
  TempFolder work("VenduleBenchCounts-");
  std::map<std::pair<std::string, int>, Figures> all;
  const std::string self = bench_child::SelfPath();
  bool failed = false;
  for (int rep = 0; rep < reps; ++rep) {
    for (const Shape& shape : Shapes()) {
      if (!only.empty() && only != shape.name) continue;
      for (size_t i = 0; i < shape.sizes.size(); ++i) {
        const int n = shape.sizes[(i + size_t(rep)) % shape.sizes.size()];
        std::vector<std::string> args = {self, "--child", shape.name, std::to_string(n), std::to_string(rounds)};
        const std::string out = work.GetPath() + "/cg." + shape.name + "." + std::to_string(n);
        if (instructions)
          args.insert(args.begin(), {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + out});
        const bench_child::Child child = bench_child::Spawn(args, "visit ");
        if (!child.exitedCleanly || child.seconds < 0) {
          std::fprintf(stderr, "run of %s at %d objects failed\n", shape.name, n);
          failed = true;
          continue;
        }
        Figures& f = all[{shape.name, n}];
        std::vector<double> visit = Numbers(child.text, "visit"), leave = Numbers(child.text, "leave");
        if (instructions) {
          const std::vector<double> counts = DumpedInstructions(out);
          if (counts.size() != 2 * size_t(rounds)) {
            std::fprintf(stderr, "%s at %d objects: %zu dumps\n", shape.name, n, counts.size());
            failed = true;
            continue;
          }
          visit.clear();
          leave.clear();
          for (int r = 0; r < rounds; ++r) {
            visit.push_back(counts[2 * size_t(r)] / n);
            leave.push_back(counts[2 * size_t(r) + 1] / n);
          }
        }
        if (visit.empty()) continue;
        f.firstVisit.push_back(visit.front());
        // Counted, the first (cold) visit is left out.
        const size_t from = instructions ? 1 : 0;
        f.visit.insert(f.visit.end(), visit.begin() + long(from), visit.end());
        f.leave.insert(f.leave.end(), leave.begin() + long(std::min(from, leave.size())), leave.end());
        for (double m : Numbers(child.text, "memory")) f.memory.push_back(m);
        std::printf("rep %d %-12s %5d objects, %s per object: visit", rep, shape.name, n,
                    instructions ? "instructions" : "us");
        for (double v : visit) std::printf(" %.2f", v);
        std::printf(", leave");
        for (double v : leave) std::printf(" %.2f", v);
        std::printf("\n");
        std::fflush(stdout);
      }
    }
  }
  const char* unit = instructions ? "instructions" : "us";
  std::printf("\nPer object, %s (median of every %svisit and leaving of %d processes a size)\n", unit,
              instructions ? "warm " : "", reps);
  for (const Shape& shape : Shapes()) {
    if (!only.empty() && only != shape.name) continue;
    const int largest = shape.sizes.back();
    for (int n : shape.sizes) {
      const Figures& f = all[{shape.name, n}];
      std::printf("  %-12s %5d objects: visit %.2f (first %.2f), leave %.2f, resident %.2f KB\n", shape.name, n,
                  Median(f.visit), Median(f.firstVisit), Median(f.leave), Median(f.memory));
    }
    const Figures& small = all[{shape.name, 100}];
    const Figures& large = all[{shape.name, largest}];
    auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
      return Median(b) > 0 ? Median(a) / Median(b) : 0;
    };
    const double visitRatio = ratio(large.visit, small.visit), leaveRatio = ratio(large.leave, small.leave);
    const bool met = visitRatio > 0 && visitRatio <= shape.goal && leaveRatio > 0 && leaveRatio <= shape.goal;
    std::printf("  %-12s goal: %d objects <= %.1fx 100 objects per object: visit %.2fx, leave %.2fx%s\n", shape.name,
                largest, shape.goal, visitRatio, leaveRatio, met ? "" : "  (missed)");
    failed = failed || !met;
    if (std::string(shape.name) == "unplaced") {
      const double kb = Median(large.memory);
      const bool small = kb <= kMostKilobytesPerEmptyText;
      std::printf("  %-12s goal: resident per empty text block at %d <= %.0f KB: %.2f KB%s\n", shape.name, largest,
                  kMostKilobytesPerEmptyText, kb, small ? "" : "  (missed)");
      failed = failed || !small;
    }
  }
  if (failed) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("goal met\n");
  return 0;
}
