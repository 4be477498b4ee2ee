// Submitting 200 small stored results to a loopback server (TCP_NODELAY, each
// answer one write) through the sender's worker (folder lock, listing, read,
// decipher, form fields, POST, delete), against a plain loop doing the same
// work: the folder listed once; each file opened, read and deciphered, its
// text turned into form fields by the same format functions, POSTed through
// one reused libcurl handle and unlinked once the server answered. Beside
// them, as a reference, a loop making the same 200 POSTs from bodies built
// beforehand, touching no file. The three take turns going first; every
// repetition is printed and the medians compared (goal: worker at most 1.2x
// the same-work loop, its times within 20% of their median). All three send
// the same requests (headers included), and the server's log is checked: each
// side must have delivered the same 200 requests, each answered 200.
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
// processor and sometimes not, and then each of a side's 400 hand-overs
// wakes an idle one: on a virtual machine 20 to 300 us, more than the
// sender's own work per file, and a large part of the spread. On one
// processor the worker's reading ahead no longer overlaps the server's work,
// so its time is all of its work. `--spread` leaves the placement to the
// scheduler. A fixed loop timed around each worker run shows how far the
// processor's own speed moved meanwhile; it is printed, not counted.
#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "RatioReporter.h"
#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "common/Crypto.h"
#include "net/LoopbackServer.h"
#include "platform/sys/TempFolder.h"
#include "sender/SubmissionWorker.h"

namespace {

constexpr int kFiles = 200, kRepetitions = 7;
constexpr double kGoal = 1.2, kSpread = 0.2;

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

// Seconds for the 200 POSTs of bodies built beforehand; -1 on failure.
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
double SameWorkSeconds(Poster& poster, const std::string& results) {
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
  return names.size() == size_t(kFiles) ? seconds : -1;
}

// Writes the 200 stored results of a repetition and waits for the disk, as
// results stored earlier are when the sender runs.
void WriteFiles(const std::string& results, const std::string& url) {
  for (int i = 0; i < kFiles; ++i)
    WriteSubmitFile(WString::FromUtf8(results + "/Course_" + std::to_string(i) + ".qzr"), Body(i),
                    WString::FromUtf8(url), 3, FALSE);
  sync();
}

// Seconds for the worker to send the 200 files (or, with `quiet`, to go
// through them sending nothing), and in `*freed` until it was destroyed and
// so had given back the files' space; -1 when a file was not sent and
// deleted.
double WorkerSeconds(const std::string& results, bool quiet, double* freed) {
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
    if (worker.Submitted() != kFiles || !FindSubmitFiles(results, u"Course").empty()) seconds = -1;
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

}  // namespace

int main(int argc, char** argv) {
  const bool placedByScheduler = argc > 1 && std::strcmp(argv[1], "--spread") == 0;
  const int cpu = placedByScheduler ? -1 : StayOnThisProcessor();
  if (placedByScheduler) std::printf("sender and server placed by the scheduler\n");
  else if (cpu >= 0) std::printf("sender and server on processor %d\n", cpu);
  else std::printf("sender and server could not be kept on one processor: placed by the scheduler\n");
  TempFolder folder("VenduleBench-");
  std::unique_ptr<TempFolder> serverFolder = ServerFolder();
  loopback::Server server(serverFolder->GetPath(), {});
  if (!server.Start()) {
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }
  const std::string url = server.Base() + "/in";
  std::vector<std::string> forms;
  for (int i = 0; i < kFiles; ++i) {
    WString form;
    ResultsToFormFields(Body(i).view(), form, SUBMIT_HTTP_POST);
    forms.push_back(form.ToUtf8());
  }
  const std::string results = folder.GetPath() + "/results";
  mkdir(results.c_str(), 0700);
  Poster poster;

  enum Side { kWorker, kSameWork, kPostOnly, kSides };
  const char* const names[kSides] = {"worker", "same-work loop", "POST-only loop"};
  std::vector<double> times[kSides], files, freed, loops;
  std::vector<Request> expected;
  const char* failure = nullptr;
  // Round -1 warms up and is printed but not counted: the first round pays
  // what a process pays once (libcurl loaded on first use, the server's
  // first requests), and it would fall on whichever side goes first.
  for (int rep = -1; rep < kRepetitions && !failure; ++rep) {
    double t[kSides] = {-1, -1, -1}, workerFreed = -1, filesFreed = -1, loop = 0;
    // The sides take turns going first.
    for (int k = 0; k < kSides && !failure; ++k) {
      const int side = (k + rep + kSides) % kSides;
      if (side != kPostOnly) WriteFiles(results, url);
      const size_t logged = server.Log().size();
      if (side == kWorker) loop = FixedLoopMs() / 2;
      t[side] = side == kWorker     ? WorkerSeconds(results, false, &workerFreed)
                : side == kSameWork ? SameWorkSeconds(poster, results)
                                    : PostOnlySeconds(poster, url, forms);
      if (side == kWorker) loop += FixedLoopMs() / 2;
      bool answered = true;
      std::vector<Request> got = Delivered(server.Log(), logged, &answered);
      if (t[side] < 0) failure = names[side];
      else if (!answered || got.size() != size_t(kFiles)) failure = "a side whose requests were not all answered 200";
      else if (expected.empty()) expected = std::move(got);
      else if (got != expected) failure = "a side whose requests differ from the others'";
    }
    if (failure) break;
    // Where the worker's time goes: the same files with nothing sent.
    WriteFiles(results, url);
    const double f = WorkerSeconds(results, true, &filesFreed);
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
        rep < 0 ? "warm-up, not counted:" : "repetition", rep, names[(rep + kSides) % kSides], t[kWorker] * 1000, workerFreed * 1000, t[kSameWork] * 1000, t[kWorker] / t[kSameWork],
        t[kPostOnly] * 1000, t[kWorker] / t[kPostOnly], f * 1000, filesFreed * 1000, loop);
  }
  if (failure) {
    std::printf("failed: %s\nGOAL MISSED\n", failure);
    return 1;
  }
  const std::vector<double>& ours = times[kWorker];
  const double ratio = Median(ours) / Median(times[kSameWork]);
  const double reference = Median(ours) / Median(times[kPostOnly]);
  const double spread = Spread(ours);
  std::printf(
      "\n%d stored results to a loopback server, %zu repetitions; the server took the same %d requests, "
      "each answered 200, from every side:\n",
      kFiles, ours.size(), kFiles);
  for (int s = 0; s < kSides; ++s) PrintMedians(names[s], times[s]);
  PrintMedians("worker, space given back", freed);
  PrintMedians("worker sending nothing", files);
  std::printf(
      "worker / same-work loop: %.2fx (goal at most %.1fx); the worker's times within %.0f%% of their "
      "median (goal %.0f%%)\n",
      ratio, kGoal, spread * 100, kSpread * 100);
  std::printf(
      "worker / POST-only loop: %.2fx (reference: that loop reads, deciphers and deletes no file); its times "
      "within %.0f%% of their median\n",
      reference, Spread(times[kPostOnly]) * 100);
  std::printf("worker until the space is back / same-work loop: %.2fx (reference)\n",
              Median(freed) / Median(times[kSameWork]));
  std::printf(
      "the processor's speed: a fixed loop around each worker run took %.1f ms (median), within %.0f%% of "
      "that (reference: how far the processor's own speed moved)\n",
      Median(loops), Spread(loops) * 100);
  const bool missed = ratio > kGoal || spread > kSpread;
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
