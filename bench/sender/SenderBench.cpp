// Submitting 200, 2,000 and 20,000 small stored results to a loopback server
// (TCP_NODELAY, each answer one write) through the sender's worker (folder
// lock, listing, read, decipher, form fields, POST, delete), against a plain
// loop doing the same work: the folder listed once; each file opened, read
// and deciphered, its text turned into form fields by the same format
// functions, POSTed through one reused libcurl handle and unlinked once the
// server answered. Beside them, as a reference, a loop making the same POSTs
// from bodies built beforehand, touching no file. The three take turns going
// first; every repetition is printed and the medians compared. Goals: the
// worker at most 1.2x the same-work loop at 200 results and at most 0.8x at
// 2,000 and 20,000; and, counted by callgrind at 200 results, the worker's
// instructions (all its threads: reading ahead, sending, closing sent files)
// at most 1.2x the same-work loop's. The spread of the worker's times is
// printed, not judged. All three send the same requests (headers included),
// and the server's log is checked: each side must have delivered the same
// requests, each answered 200. Every side meets the stored files' data cold,
// as a learner's sender meets results stored in an earlier session: they are
// dropped from the page cache after they are written. `--files=N` runs the
// size of N results alone, without the instruction count.
//
// Both file sides remove each sent file's name before the next POST. The plain
// loop unlinks a closed file, which gives its disk space back then and there;
// the worker unlinks the file it still has open and gives the space back when
// its run has ended. The worker's time is taken when its run returns (what the
// learner waits for); its time until the space is back (the worker destroyed)
// is printed beside it. The worker going through the same files sending
// nothing shows what the files cost it. A missed goal or a failed side prints
// "GOAL MISSED" and exits non-zero.
//
// The bench, the sender's threads and the server share the one processor the
// bench starts on, so that each request and each answer hands it over the
// same way every time. Left to the scheduler, the two ends sometimes share a
// processor and sometimes not, and then each of a side's hand-overs wakes an
// idle one: on a virtual machine 20 to 300 us, more than the sender's own
// work per file, and a large part of the spread. On one processor the
// worker's reading ahead no longer overlaps the server's work, so its time is
// all of its work. `--spread` leaves the placement to the scheduler. A fixed
// loop timed around each worker run shows how far the processor's own speed
// moved meanwhile; it is printed, not counted.
#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "common/Crypto.h"
#include "net/LoopbackServer.h"
#include "platform/sys/TempFolder.h"
#include "sender/SubmissionWorker.h"

namespace {

// Results, repetitions and the goal (worker / same-work loop) of each size.
struct Size {
  int files, repetitions;
  double goal;
};
constexpr Size kSizes[] = {{200, 7, 1.2}, {2000, 5, 0.8}, {20000, 3, 0.8}};
constexpr int kCountedFiles = 200;
constexpr double kInstructionGoal = 1.2;

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

WString Body(int i) {
  return WString::FromUtf8("<venduletest>\n\t<testname>Quiz</testname>\n\t<studentname>Learner " + std::to_string(i) +
                           "</studentname>\n\t<question>\n\t\t<questiontext>Two and two?</questiontext>\n"
                           "\t\t<answer>4</answer>\n\t</question>\n\t<score>100</score>\n</venduletest>\n");
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// One libcurl handle, reused for every request of both loops, with the
// headers the sender's requests carry.
class Poster {
 public:
  Poster() {
    curl_ = curl_easy_init();
    for (const char* h : {"Pragma: no-cache", "Cache-Control: no-cache",
                          "Expect:", "Content-Type: application/x-www-form-urlencoded; charset=utf-8"})
      headers_ = curl_slist_append(headers_, h);
  }
  ~Poster() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  // True when the server answered 200.
  bool Post(const std::string& url, const std::string& form) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, "Composer");
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, long(form.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Discard);
    long status = 0;
    if (curl_easy_perform(curl_) != CURLE_OK) return false;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
  }

 private:
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// Seconds for the POSTs of bodies built beforehand; -1 on failure.
double PostOnlySeconds(Poster& poster, const std::string& url, const std::vector<std::string>& forms) {
  const auto start = Clock::now();
  bool ok = true;
  for (const std::string& form : forms) ok = poster.Post(url, form) && ok;
  const double seconds = SecondsSince(start);
  return ok ? seconds : -1;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes->append(buf, size_t(n));
  close(fd);
  return n == 0;
}

// Seconds for the plain loop to send and delete every stored file; -1 when a
// file could not be read, deciphered or sent.
double SameWorkSeconds(Poster& poster, const std::string& results, int files) {
  const auto start = Clock::now();
  std::vector<std::string> names;
  DIR* dir = opendir(results.c_str());
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.starts_with("Course_") && name.ends_with(".qzr")) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = results + "/" + name;
    std::string bytes;
    if (!ReadWhole(path, &bytes)) return -1;
    CCrypto crypto;
    std::vector<BYTE> plain;
    if (!crypto.DecryptWhole(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), plain)) return -1;
    const std::u16string text =
        DecodeStoredText(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), u"<submitto>");
    WString target, body, form;
    int type = 0;
    ParseSubmitHeader(text, target, type, body);
    if (!ResultsToFormFields(body.view(), form, type)) return -1;
    if (!poster.Post(target.ToUtf8(), form.ToUtf8())) return -1;
    if (unlink(path.c_str()) != 0) return -1;
  }
  const double seconds = SecondsSince(start);
  return names.size() == size_t(files) ? seconds : -1;
}

// Writes the stored results of a repetition and waits for the disk, as
// results stored earlier are when the sender runs, and drops their data from
// the page cache: a learner's sender reads results stored in an earlier
// session from the disk. (Their names and inodes stay cached: only the whole
// system's caches could be dropped, which would disturb everything else the
// machine runs.)
void WriteFiles(const std::string& results, const std::string& url, int files) {
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back(results + "/Course_" + std::to_string(i) + ".qzr");
    WriteSubmitFile(WString::FromUtf8(paths.back()), Body(i), WString::FromUtf8(url), 3, false);
  }
  sync();
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

// Seconds for the worker to send the files (or, with `quiet`, to go
// through them sending nothing), and in `*freed` until it was destroyed and
// so had given back the files' space; -1 when a file was not sent and
// deleted.
double WorkerSeconds(const std::string& results, bool quiet, double* freed, int files) {
  const auto start = Clock::now();
  double seconds;
  {
    CSubmissionWorker worker;
    if (quiet) worker.SetTestSubmitter([](std::u16string_view) { return 0; });
    SenderJob job;
    job.title = u"Course";
    job.folder = results;
    worker.Run(job);
    seconds = SecondsSince(start);
    if (worker.Submitted() != files || !FindSubmitFiles(results, u"Course").empty()) seconds = -1;
  }
  *freed = SecondsSince(start);
  return seconds;
}

// What the server took from one side: its requests, sorted, each answered 200.
using Request = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
std::vector<Request> Delivered(const std::vector<loopback::Record>& log, size_t from, bool* allAnswered) {
  std::vector<Request> out;
  for (size_t i = from; i < log.size(); ++i) {
    const loopback::Record& r = log[i];
    if (r.status != 200) *allAnswered = false;
    out.emplace_back(r.method, r.path, r.body, r.contentType, r.agent, r.pragma);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// How far the farthest time lies from the median, as a part of the median.
double Spread(const std::vector<double>& ms) {
  const double low = *std::min_element(ms.begin(), ms.end()), high = *std::max_element(ms.begin(), ms.end());
  return std::max(Median(ms) - low, high - Median(ms)) / Median(ms);
}

void PrintMedians(const char* name, const std::vector<double>& ms) {
  std::printf("  %-28s median %6.1f ms, min %6.1f, max %6.1f\n", name, Median(ms),
              *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

// The server's folder, in memory where the system has /dev/shm: its request
// log is the harness's, and its appends must not wait behind the disk that
// holds the results folder.
std::unique_ptr<TempFolder> ServerFolder() {
  struct stat st;
  if (stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode)) return std::make_unique<TempFolder>("VenduleBenchServer-");
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was ? was : "";
  setenv("TMPDIR", "/dev/shm", 1);
  auto folder = std::make_unique<TempFolder>("VenduleBenchServer-");
  if (was) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  return folder;
}

// Milliseconds for a fixed run of arithmetic and scattered memory writes: how
// fast the processor is just now. On a virtual machine its speed changes under
// the bench: a longer loop like this took 28 ms for seconds at a time, then
// 41 ms, and the times of every side moved with it.
double FixedLoopMs() {
  static std::vector<unsigned char> table(1 << 20);
  const auto start = Clock::now();
  volatile unsigned x = 1;
  for (int i = 0; i < 3000000; ++i) {
    x = x * 1664525u + 1013904223u;
    table[(x >> 12) & (table.size() - 1)] += 1;
  }
  return SecondsSince(start) * 1000;
}

// Keeps this thread, and every thread and process it starts, on the processor
// it runs on; answers that processor, or -1.
int StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return -1;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

// The form fields of the POST-only loop for `files` results.
std::vector<std::string> Forms(int files) {
  std::vector<std::string> forms;
  for (int i = 0; i < files; ++i) {
    WString form;
    ResultsToFormFields(Body(i).view(), form, SUBMIT_HTTP_POST);
    forms.push_back(form.ToUtf8());
  }
  return forms;
}

// Everything a size's runs share: the folders, the server, the handle.
struct Bench {
  TempFolder folder{"VenduleBench-"};
  std::unique_ptr<TempFolder> serverFolder = ServerFolder();
  loopback::Server server{serverFolder->GetPath(), {}};
  std::string url, results;
  Poster poster;
  bool Start() {
    if (!server.Start()) return false;
    url = server.Base() + "/in";
    results = folder.GetPath() + "/results";
    mkdir(results.c_str(), 0700);
    return true;
  }
};

enum Side { kWorker, kSameWork, kPostOnly, kSides };
const char* const kNames[kSides] = {"worker", "same-work loop", "POST-only loop"};

// One size, its repetitions alternating the sides; false on a missed goal or
// a failed side.
bool RunSize(Bench& b, const Size& size) {
  const int n = size.files;
  const std::vector<std::string> forms = Forms(n);
  std::vector<double> times[kSides], files, freed, loops;
  std::vector<Request> expected;
  const char* failure = nullptr;
  std::printf("\n== %d stored results\n", n);
  // Round -1 warms up and is printed but not counted: the first round pays
  // what a process pays once (libcurl loaded on first use, the server's
  // first requests), and it would fall on whichever side goes first.
  for (int rep = -1; rep < size.repetitions && !failure; ++rep) {
    double t[kSides] = {-1, -1, -1}, workerFreed = -1, filesFreed = -1, loop = 0;
    // The sides take turns going first.
    for (int k = 0; k < kSides && !failure; ++k) {
      const int side = (k + rep + kSides) % kSides;
      if (side != kPostOnly) WriteFiles(b.results, b.url, n);
      const size_t logged = b.server.Log().size();
      if (side == kWorker) loop = FixedLoopMs() / 2;
      t[side] = side == kWorker     ? WorkerSeconds(b.results, false, &workerFreed, n)
                : side == kSameWork ? SameWorkSeconds(b.poster, b.results, n)
                                    : PostOnlySeconds(b.poster, b.url, forms);
      if (side == kWorker) loop += FixedLoopMs() / 2;
      bool answered = true;
      std::vector<Request> got = Delivered(b.server.Log(), logged, &answered);
      if (t[side] < 0) failure = kNames[side];
      else if (!answered || got.size() != size_t(n)) failure = "a side whose requests were not all answered 200";
      else if (expected.empty()) expected = std::move(got);
      else if (got != expected) failure = "a side whose requests differ from the others'";
    }
    if (failure) break;
    // Where the worker's time goes: the same files with nothing sent.
    WriteFiles(b.results, b.url, n);
    const double f = WorkerSeconds(b.results, true, &filesFreed, n);
    if (f < 0) {
      failure = "the worker going through the files";
      break;
    }
    if (rep >= 0) {
      for (int s = 0; s < kSides; ++s) times[s].push_back(t[s] * 1000);
      files.push_back(f * 1000);
      freed.push_back(workerFreed * 1000);
      loops.push_back(loop);
    }
    std::printf(
        "%s %d (first: %s): worker %.1f ms (space back at %.1f ms), same-work loop %.1f ms (%.2fx), "
        "POST-only loop %.1f ms (%.2fx); worker sending nothing %.1f ms (space back at %.1f ms); "
        "fixed loop around the worker %.1f ms\n",
        rep < 0 ? "warm-up, not counted:" : "repetition", rep, kNames[(rep + kSides) % kSides], t[kWorker] * 1000,
        workerFreed * 1000, t[kSameWork] * 1000, t[kWorker] / t[kSameWork], t[kPostOnly] * 1000,
        t[kWorker] / t[kPostOnly], f * 1000, filesFreed * 1000, loop);
    std::fflush(stdout);
  }
  if (failure) {
    std::printf("failed at %d results: %s\n", n, failure);
    return false;
  }
  const std::vector<double>& ours = times[kWorker];
  const double ratio = Median(ours) / Median(times[kSameWork]);
  std::printf(
      "%d stored results to a loopback server, %zu repetitions; the server took the same %d requests, "
      "each answered 200, from every side:\n",
      n, ours.size(), n);
  for (int s = 0; s < kSides; ++s) PrintMedians(kNames[s], times[s]);
  PrintMedians("worker, space given back", freed);
  PrintMedians("worker sending nothing", files);
  std::printf("worker / same-work loop: %.2fx (goal at most %.1fx)%s; the worker's times within %.0f%% of their "
              "median (reference)\n",
              ratio, size.goal, ratio > size.goal ? " (missed)" : "", Spread(ours) * 100);
  std::printf(
      "worker / POST-only loop: %.2fx (reference: that loop reads, deciphers and deletes no file); its times "
      "within %.0f%% of their median\n",
      Median(ours) / Median(times[kPostOnly]), Spread(times[kPostOnly]) * 100);
  std::printf("worker until the space is back / same-work loop: %.2fx (reference)\n",
              Median(freed) / Median(times[kSameWork]));
  std::printf(
      "the processor's speed: a fixed loop around each worker run took %.1f ms (median), within %.0f%% of "
      "that (reference: how far the processor's own speed moved)\n",
      Median(loops), Spread(loops) * 100);
  return ratio <= size.goal;
}

// Under callgrind ("--count"): after a warm-up round of each, the worker
// (its run to its end, every thread of it) and the same-work loop on the same
// files, each counted in a dump of its own.
int CountChild() {
  Bench b;
  if (!b.Start()) return 1;
  for (int round = 0; round < 2; ++round) {
    const bool counted = round == 1;
    for (const Side side : {kWorker, kSameWork}) {
      WriteFiles(b.results, b.url, kCountedFiles);
      double freed = 0, seconds;
      if (counted) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
      }
      if (side == kWorker) seconds = WorkerSeconds(b.results, false, &freed, kCountedFiles);
      else seconds = SameWorkSeconds(b.poster, b.results, kCountedFiles);
      if (counted) {
        CALLGRIND_DUMP_STATS_AT(kNames[side]);
        CALLGRIND_STOP_INSTRUMENTATION;
      }
      if (seconds < 0) return 1;
    }
  }
  std::printf("counted\n");
  return 0;
}

// Instructions of each dump in `folder`, by its name.
std::map<std::string, double> CountsIn(const std::string& folder) {
  std::map<std::string, double> counts;
  DIR* dir = opendir(folder.c_str());
  while (dir) {
    dirent* e = readdir(dir);
    if (!e) break;
    std::ifstream in(folder + "/" + e->d_name);
    std::string line, name;
    double total = -1;
    while (std::getline(in, line)) {
      const std::string trigger = "desc: Trigger: Client Request: ";
      if (line.rfind(trigger, 0) == 0) name = line.substr(trigger.size());
      else if (line.rfind("totals: ", 0) == 0) total = std::atof(line.c_str() + 8);
      else if (line.rfind("summary: ", 0) == 0) total = std::atof(line.c_str() + 9);
    }
    if (!name.empty() && total >= 0) counts[name] = total;
  }
  if (dir) closedir(dir);
  return counts;
}

// The worker's instructions against the same-work loop's; false on a miss or
// when they could not be counted.
bool CountInstructions() {
  const char* const valgrind = "/usr/bin/valgrind";
  std::printf("\n== instructions at %d results (callgrind)\n", kCountedFiles);
  if (access(valgrind, X_OK) != 0) {
    std::printf("not counted: valgrind is missing\n");
    return false;
  }
  TempFolder out("VenduleBenchCallgrind-");
  const bench_child::Child child =
      bench_child::Spawn({valgrind, "--tool=callgrind", "--instr-atstart=no", "--dump-instr=no", "-q",
                          "--callgrind-out-file=" + out.GetPath() + "/cg.out", bench_child::SelfPath(), "--count"},
                         "counted");
  const std::map<std::string, double> counts = CountsIn(out.GetPath());
  const auto worker = counts.find(kNames[kWorker]), loop = counts.find(kNames[kSameWork]);
  if (!child.exitedCleanly || worker == counts.end() || loop == counts.end() || loop->second <= 0) {
    std::printf("not counted: the run under callgrind failed\n");
    return false;
  }
  const double ratio = worker->second / loop->second;
  std::printf("worker %.0f, same-work loop %.0f instructions: %.2fx (goal at most %.1fx)%s\n", worker->second,
              loop->second, ratio, kInstructionGoal, ratio > kInstructionGoal ? " (missed)" : "");
  return ratio <= kInstructionGoal;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
    StayOnThisProcessor();
    return CountChild();
  }
  bool placedByScheduler = false;
  int only = 0;  // --files=N: that size alone, without the instruction count
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--spread") == 0) placedByScheduler = true;
    else if (std::strncmp(argv[i], "--files=", 8) == 0) only = std::atoi(argv[i] + 8);
    else {
      std::fprintf(stderr, "usage: %s [--spread] [--files=200|2000|20000]\n", argv[0]);
      return 2;
    }
  }
  if (only && std::none_of(std::begin(kSizes), std::end(kSizes), [only](const Size& s) { return s.files == only; })) {
    std::fprintf(stderr, "no size of %d results\n", only);
    return 2;
  }
  const int cpu = placedByScheduler ? -1 : StayOnThisProcessor();
  if (placedByScheduler) std::printf("sender and server placed by the scheduler\n");
  else if (cpu >= 0) std::printf("sender and server on processor %d\n", cpu);
  else std::printf("sender and server could not be kept on one processor: placed by the scheduler\n");
  bool met = true;
  {
    Bench b;
    if (!b.Start()) {
      std::fprintf(stderr, "the loopback server did not start\n");
      std::printf("GOAL MISSED\n");
      return 1;
    }
    for (const Size& size : kSizes)
      if (!only || size.files == only) met = RunSize(b, size) && met;
  }
  if (!only) met = CountInstructions() && met;
  else std::printf("\nonly %d results run: the other sizes and the instruction count left out\n", only);
  std::printf("\nGoals: worker / same-work loop at most 1.2x at 200 results, 0.8x at 2,000 and 20,000; its "
              "instructions at most %.1fx at %d\n",
              kInstructionGoal, kCountedFiles);
  if (!met) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  std::printf("goals met\n");
  return 0;
}
