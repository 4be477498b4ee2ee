// What a page change costs as the title grows: the viewer runs (headless) on
// titles of 10, 1,000 and 100,000 pages (chapters of 10 pages, so that every page shows the same, each page with
// Next, Back and a goto button, a progress bar and a chapter's contents list),
// and at the title's end clicks Back, Next and the goto button, and picks an
// entry of the contents list. Each size runs in a fresh process; the sizes
// take turns, and every repetition's per-click thread CPU time is kept. The
// goal: a click at the end of 100,000 pages costs at most 1.2 times the same
// click at the end of 10 pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HeadlessViewer.h"
#include "RatioReporter.h"
#include "objects/ObjTOC.h"
#include "runtime/WndTOC.h"

namespace {

using bench_viewer::Possize;
using bench_viewer::ThreadSeconds;

constexpr int kPagesPerChapter = 10;
constexpr double kGoal = 1.2;
const char* const kClicks[] = {"back", "next", "goto", "contents"};

// A title of `pages` pages; ids: page k (0-based) is 1000 + 10 k, its
// objects follow it.
std::string TitleXml(int pages) {
  std::string x;
  x.reserve(size_t(pages) * 900);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
       "<titledata titletype=\"standard\"><currentid>";
  x += std::to_string(1000 + 10 * pages + 20 + pages / kPagesPerChapter + 10);
  x += "</currentid></titledata>\n<objectdata>\n<title id=\"10\"><name>Big</name>\n";
  int chapterId = 0;
  for (int k = 0; k < pages; ++k) {
    if (k % kPagesPerChapter == 0) {
      if (k) x += "</chapter>\n";
      chapterId = 20 + k / kPagesPerChapter;  // ids below the pages' while they last
      if (chapterId >= 1000) chapterId = 1000 + 10 * pages + 20 + k / kPagesPerChapter;
      x += "<chapter id=\"" + std::to_string(chapterId) + "\" parent=\"10\"><name>Chapter " +
           std::to_string(k / kPagesPerChapter) + "</name>\n";
    }
    const int id = 1000 + 10 * k;
    const std::string sid = std::to_string(id);
    x += "<page id=\"" + sid + "\" parent=\"" + std::to_string(chapterId) + "\"><name>Page " + std::to_string(k) +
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
    x += "</page>\n";
  }
  x += "</chapter>\n</title>\n</objectdata>\n</venduletitle>\n";
  return x;
}

// The child: runs the viewer on a title of `pages` pages and prints one line
// "clicks <back> <next> <goto> <contents>" of median milliseconds per click.
int RunChild(int pages, int rounds) {
  bench_viewer::Viewer viewer(TitleXml(pages));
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

  // To the title's end: the second page from last, then Next visits the last.
  viewer.Show(page(pages - 2));
  std::map<std::string, std::vector<double>> costs;
  auto timed = [&](const char* name, auto&& act, int expect) {
    const double start = ThreadSeconds();
    act();
    costs[name].push_back((ThreadSeconds() - start) * 1e3);
    if (current() != page(expect)) {
      std::fprintf(stderr, "%s: wrong page\n", name);
      std::exit(3);
    }
  };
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
  std::printf("clicks");
  for (const char* name : kClicks) std::printf(" %.4f", Median(costs[name]));
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child")
    return RunChild(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 20);
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<int> sizes = {10, 1000, 100000};
  std::map<int, std::map<std::string, std::vector<double>>> all;
  const std::string self = bench_child::SelfPath();
  bool failed = false;
  for (int rep = 0; rep < reps; ++rep) {
    // The sizes take turns; the order turns round each repetition.
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int n = sizes[(i + size_t(rep)) % sizes.size()];
      const bench_child::Child child = bench_child::Spawn({self, "--child", std::to_string(n)}, "clicks ");
      if (!child.exitedCleanly || child.seconds < 0) {
        std::fprintf(stderr, "run at %d pages failed\n", n);
        failed = true;
        continue;
      }
      std::vector<double> v(4);
      std::sscanf(child.line.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
      for (int c = 0; c < 4; ++c) all[n][kClicks[c]].push_back(v[size_t(c)]);
      std::printf("rep %d  %6d pages:", rep, n);
      for (int c = 0; c < 4; ++c) std::printf("  %s %.3f ms", kClicks[c], v[size_t(c)]);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::printf(
      "\nPage change, thread CPU time per click (median of %d processes), goal: 100,000 pages <= %.1fx 10 pages\n",
      reps, kGoal);
  bool missed = failed;
  for (const char* name : kClicks) {
    const double small = Median(all[10][name]), mid = Median(all[1000][name]), big = Median(all[100000][name]);
    const double ratio = small > 0 ? big / small : 0;
    std::printf("  %-8s  10: %.3f ms  1k: %.3f ms  100k: %.3f ms  ratio 100k/10: %.2fx%s\n", name, small, mid, big,
                ratio, ratio > kGoal ? "  (missed)" : "");
    if (ratio > kGoal) missed = true;
  }
  if (missed) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("goal met\n");
  return 0;
}
