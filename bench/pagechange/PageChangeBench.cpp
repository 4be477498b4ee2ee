// What a page change costs as the title grows: the viewer runs (headless) on
// titles of 10, 1,000 and 100,000 pages (chapters of 10 pages, so that every
// page shows the same, each page with Next, Back, a goto and a test-reset
// button, a progress bar and a chapter's contents list; a test of three
// pages, two drawn at random, stands last), plain and as a
// learning-management (AICC) title, which saves its state on every page
// change. At the title's end it clicks Back, Next and the goto button, and
// picks an entry of the contents list. Each size and kind runs in a fresh
// process; they take turns, and every repetition's per-click thread CPU time
// is kept. Apart from those medians it takes the first click after the title
// opened, and the first click after the test drew its pages anew (its reset
// button).
// Goals: a click at the end of 100,000 pages at most 1.2 times the same click
// at the end of 10 pages (plain title), at most 1.3 times for the AICC title;
// the first click, and the first after a draw, at 100,000 pages at most 1.3
// times the instructions of the same click at 10 pages (callgrind, one run of
// each, where valgrind is installed; their times are printed beside).
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HeadlessViewer.h"
#include "RatioReporter.h"
#include "actions/Test.h"
#include "objects/ObjTOC.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndTOC.h"

namespace {

using bench_viewer::Possize;
using bench_viewer::ThreadSeconds;

constexpr int kPagesPerChapter = 10;
constexpr double kGoal = 1.2, kAiccGoal = 1.3, kFirstGoal = 1.3;
constexpr int kTestId = 11;
const char* const kClicks[] = {"back", "next", "goto", "contents"};
// The single clicks, timed (and counted under callgrind) once per process.
const char* const kFirsts[] = {"first", "first after a draw"};
const char* const kKinds[] = {"plain", "aicc"};

// Names of one length at every size, so that every page draws the same.
std::string Padded(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", n);
  return b;
}

// A title of `pages` pages; ids: page k (0-based) is 1000 + 10 k, its
// objects follow it; the test is 11, its pages 12 to 14, their questions
// 15 to 17.
std::string TitleXml(int pages, bool aicc) {
  std::string x;
  x.reserve(size_t(pages) * 1100);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n<titledata titletype=\"";
  x += aicc ? "aicc" : "standard";
  x += "\"><currentid>";
  x += std::to_string(1000 + 10 * pages + 20 + pages / kPagesPerChapter + 10);
  x += "</currentid></titledata>\n<objectdata>\n<title id=\"10\"><name>Big</name>\n";
  int chapterId = 0;
  for (int k = 0; k < pages; ++k) {
    if (k % kPagesPerChapter == 0) {
      if (k) x += "</chapter>\n";
      chapterId = 20 + k / kPagesPerChapter;  // ids below the pages' while they last
      if (chapterId >= 1000) chapterId = 1000 + 10 * pages + 20 + k / kPagesPerChapter;
      x += "<chapter id=\"" + std::to_string(chapterId) + "\" parent=\"10\"><name>Chapter " +
           Padded(k / kPagesPerChapter) + "</name>\n";
    }
    const int id = 1000 + 10 * k;
    const std::string sid = std::to_string(id);
    x += "<page id=\"" + sid + "\" parent=\"" + std::to_string(chapterId) + "\"><name>Page " + Padded(k) +
         "</name><width>400</width><height>300</height>\n";
    x += "<button id=\"" + std::to_string(id + 1) + "\" parent=\"" + sid + "\"><name>Back</name>" +
         Possize(10, 260, 60, 30) + "<actionitem actiontaken=\"goto\" target=\"prevpage\"/></button>\n";
    x += "<button id=\"" + std::to_string(id + 2) + "\" parent=\"" + sid + "\"><name>Next</name>" +
         Possize(80, 260, 60, 30) + "<actionitem actiontaken=\"goto\" target=\"nextpage\"/></button>\n";
    const int gotoTarget = 1000 + 10 * std::max(0, k - 2);
    x += "<button id=\"" + std::to_string(id + 3) + "\" parent=\"" + sid + "\"><name>Goto</name>" +
         Possize(150, 260, 60, 30) + "<actionitem actiontaken=\"goto\" target=\"chapsectpage\" targetobject=\"" +
         std::to_string(gotoTarget) + "\"/></button>\n";
    x += "<progressbar id=\"" + std::to_string(id + 4) + "\" parent=\"" + sid + "\" type=\"toc\" scope=\"title\">" +
         Possize(10, 230, 300, 16) + "</progressbar>\n";
    x += "<toc id=\"" + std::to_string(id + 5) + "\" parent=\"" + sid +
         "\" scope=\"chapter\" appearance=\"indentedlist\" showpages=\"true\">" + Possize(220, 0, 180, 220) +
         "</toc>\n";
    x += "<button id=\"" + std::to_string(id + 6) + "\" parent=\"" + sid + "\"><name>Reset</name>" +
         Possize(320, 260, 60, 30) + "<actionitem actiontaken=\"resettest\" targetobject=\"" + std::to_string(kTestId) +
         "\"/></button>\n";
    x += "</page>\n";
  }
  x += "</chapter>\n";
  x += "<test id=\"11\" parent=\"10\" autograde=\"true\" resultaction=\"none\"><name>Quiz</name>"
       "<numberrandomquestions>2</numberrandomquestions>\n";
  for (int q = 0; q < 3; ++q) {
    const std::string page = std::to_string(12 + q);
    x += "<page id=\"" + page + "\" parent=\"11\"><name>Question " + std::to_string(q) +
         "</name><width>400</width><height>300</height><objquestion id=\"" + std::to_string(15 + q) + "\" parent=\"" +
         page + "\" questiontype=\"fillblank\"><answer>yes</answer></objquestion></page>\n";
  }
  x += "</test>\n";
  x += "</title>\n</objectdata>\n</venduletitle>\n";
  return x;
}

// The child: runs the viewer on a title of `pages` pages and prints one line
// "clicks <back> <next> <goto> <contents> <first> <first after a draw>" of
// milliseconds per click (medians of `rounds` for the first four). Under
// callgrind only the two single clicks are counted, each in a dump of its own.
int RunChild(int pages, bool aicc, int rounds) {
  bench_viewer::Viewer viewer(TitleXml(pages, aicc));
  if (!viewer.Started()) return 2;
  auto page = [&](int k) { return viewer.Page(1000 + 10 * k); };
  auto current = [&] { return viewer.Current(); };
  auto click = [&](int x, int y) { viewer.Click(x, y); };
  auto contentsControl = [&]() -> ui::ListBox* {
    for (CBaseObject* child : current()->GetChildren())
      if (auto* toc = dynamic_cast<CObjTOC*>(child); toc && toc->m_pWnd)
        return static_cast<CWndTOC*>(toc->m_pWnd)->List();
    return nullptr;
  };

  std::map<std::string, std::vector<double>> costs;
  auto check = [&](const char* name, int expect) {
    if (current() != page(expect)) {
      std::fprintf(stderr, "%s: wrong page (%d, not %d)\n", name, current() ? int(current()->GetId()) : -1,
                   1000 + 10 * expect);
      std::exit(3);
    }
  };
  auto timed = [&](const char* name, auto&& act, int expect) {
    const double start = ThreadSeconds();
    act();
    costs[name].push_back((ThreadSeconds() - start) * 1e3);
    check(name, expect);
  };
  // A single click, counted alone under callgrind.
  auto single = [&](const char* name, auto&& act, int expect) {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    const double start = ThreadSeconds();
    act();
    const double ms = (ThreadSeconds() - start) * 1e3;
    CALLGRIND_DUMP_STATS_AT(name);
    CALLGRIND_STOP_INSTRUMENTATION;
    costs[name].push_back(ms);
    check(name, expect);
  };

  // To the title's end: the second page from last, then Next visits the last.
  viewer.Show(page(pages - 2));
  single(
      "first", [&] { click(110, 275); }, pages - 1);
  viewer.Show(page(pages - 2));
  for (int r = 0; r < rounds; ++r) {
    timed(
        "next", [&] { click(110, 275); }, pages - 1);
    timed(
        "back", [&] { click(40, 275); }, pages - 2);
    timed(
        "next", [&] { click(110, 275); }, pages - 1);
    timed(
        "goto", [&] { click(180, 275); }, pages - 3);
    timed(
        "next", [&] { click(110, 275); }, pages - 2);
    // The contents list of the chapter: its entry for the last page.
    ui::ListBox* list = contentsControl();
    if (!list) {
      std::fprintf(stderr, "no contents list\n");
      return 3;
    }
    timed(
        "contents",
        [&] {
          list->SendMessage(LB_SETCURSEL, WPARAM(list->SendMessage(LB_GETCOUNT) - 1));
          list->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(list->GetDlgCtrlID(), LBN_SELCHANGE),
                                         reinterpret_cast<LPARAM>(list));
          viewer.Host().RunUntilIdle();
        },
        pages - 1);
    viewer.Show(page(pages - 2));
  }
  // The test draws its pages anew; then the next click.
  const uint64_t draws = DrawnPagesStamp();
  click(350, 275);
  check("reset", pages - 2);
  if (DrawnPagesStamp() == draws || !dynamic_cast<CTest*>(viewer.Object(kTestId))) {
    std::fprintf(stderr, "the test did not draw its pages\n");
    return 3;
  }
  single(
      "first after a draw", [&] { click(110, 275); }, pages - 1);
  std::printf("clicks");
  for (const char* name : kClicks) std::printf(" %.4f", Median(costs[name]));
  for (const char* name : kFirsts) std::printf(" %.4f", costs[name].front());
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

// Instructions of each dump callgrind wrote into `folder`, by the name the
// child gave it.
std::map<std::string, double> CountsIn(const std::string& folder) {
  std::map<std::string, double> counts;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::string line, name;
    double total = -1;
    while (std::getline(in, line)) {
      const std::string trigger = "desc: Trigger: Client Request: ";
      if (line.rfind(trigger, 0) == 0) name = line.substr(trigger.size());
      else if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0) total = std::atof(line.c_str() + 8 + (line[0] == 's'));
    }
    if (!name.empty() && total >= 0) counts[name] = total;
  }
  return counts;
}

// The single clicks' instructions at `pages` pages: the child run once under
// callgrind, counting only those clicks. Empty without valgrind.
std::map<std::string, double> CountedRun(const std::string& self, int pages, bool aicc) {
  const char* const valgrind = "/usr/bin/valgrind";
  if (access(valgrind, X_OK) != 0) return {};
  TempFolder out("VenduleBenchCallgrind-");
  const bench_child::Child child =
      bench_child::Spawn({valgrind, "--tool=callgrind", "--instr-atstart=no", "--dump-instr=no", "-q",
                          "--callgrind-out-file=" + out.GetPath() + "/cg.out", self, "--child", std::to_string(pages),
                          aicc ? "aicc" : "plain", "1"},
                         "clicks ");
  if (!child.exitedCleanly) return {};
  return CountsIn(out.GetPath());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child")
    return RunChild(std::atoi(argv[2]), std::string(argv[3]) == "aicc", argc > 4 ? std::atoi(argv[4]) : 20);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<int> sizes = {10, 1000, 100000};
  // all[kind][pages][click]: every process's figure.
  std::map<std::string, std::map<int, std::map<std::string, std::vector<double>>>> all;
  const std::string self = bench_child::SelfPath();
  bool failed = false;
  std::vector<std::pair<int, const char*>> runs;
  for (int n : sizes)
    for (const char* kind : kKinds) runs.emplace_back(n, kind);
  for (int rep = 0; rep < reps; ++rep) {
    // Sizes and kinds take turns; the order turns round each repetition.
    for (size_t i = 0; i < runs.size(); ++i) {
      const auto [n, kind] = runs[(i + size_t(rep)) % runs.size()];
      const bench_child::Child child = bench_child::Spawn({self, "--child", std::to_string(n), kind}, "clicks ");
      if (!child.exitedCleanly || child.seconds < 0) {
        std::fprintf(stderr, "run at %d pages (%s) failed\n", n, kind);
        failed = true;
        continue;
      }
      std::vector<double> v(6);
      std::sscanf(child.line.c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
      for (int c = 0; c < 4; ++c) all[kind][n][kClicks[c]].push_back(v[size_t(c)]);
      for (size_t c = 0; c < 2; ++c) all[kind][n][kFirsts[c]].push_back(v[4 + c]);
      std::printf("rep %d  %6d pages %-5s:", rep, n, kind);
      for (int c = 0; c < 4; ++c) std::printf("  %s %.3f ms", kClicks[c], v[size_t(c)]);
      for (size_t c = 0; c < 2; ++c) std::printf("  %s %.3f ms", kFirsts[c], v[4 + c]);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  bool missed = failed;
  std::printf("\nPage change, thread CPU time per click (median of %d processes; in each, the median of its clicks)\n",
              reps);
  for (const char* kind : kKinds) {
    const double goal = std::string(kind) == "aicc" ? kAiccGoal : kGoal;
    std::printf(" %s title, goal: 100,000 pages <= %.1fx 10 pages\n", kind, goal);
    for (const char* name : kClicks) {
      auto& k = all[kind];
      const double small = Median(k[10][name]), mid = Median(k[1000][name]), big = Median(k[100000][name]);
      const double ratio = small > 0 ? big / small : 0;
      std::printf("  %-8s  10: %.3f ms  1k: %.3f ms  100k: %.3f ms  ratio 100k/10: %.2fx%s\n", name, small, mid, big,
                  ratio, ratio > goal ? "  (missed)" : "");
      if (ratio > goal) missed = true;
    }
    for (const char* name : kFirsts) {
      auto& k = all[kind];
      std::printf("  %-18s  10: %.3f ms  1k: %.3f ms  100k: %.3f ms  (time, reference)\n", name, Median(k[10][name]),
                  Median(k[1000][name]), Median(k[100000][name]));
    }
  }
  std::printf("\nSingle clicks, instructions (callgrind), goal: 100,000 pages <= %.1fx 10 pages\n", kFirstGoal);
  for (const char* kind : kKinds) {
    const std::map<std::string, double> small = CountedRun(self, 10, std::string(kind) == "aicc");
    const std::map<std::string, double> big = CountedRun(self, 100000, std::string(kind) == "aicc");
    for (const char* name : kFirsts) {
      const auto s = small.find(name), b = big.find(name);
      if (s == small.end() || b == big.end() || s->second <= 0) {
        std::printf("  %-5s %-18s  not counted (valgrind missing or its run failed)\n", kind, name);
        missed = true;
        continue;
      }
      const double ratio = b->second / s->second;
      std::printf("  %-5s %-18s  10: %.0f  100k: %.0f  ratio %.2fx%s\n", kind, name, s->second, b->second, ratio,
                  ratio > kFirstGoal ? "  (missed)" : "");
      if (ratio > kFirstGoal) missed = true;
    }
  }
  if (missed) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("goal met\n");
  return 0;
}
