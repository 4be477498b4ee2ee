// Loading generated titles (chapters of pages with id references, tests with
// automatic question variables, conditions; flat and deep shapes; a
// protected variant) against TinyXML's parse and free of the same file, the
// protected variant against loading its plain twin. Every load runs in a
// fresh process, as a learner's does; TinyXML is set up as the loader sets
// up its parser (white space kept, no row and column tracking). Counters:
// "x_tinyxml" is the median load time divided by the peer's median, both
// measured on every iteration of the same run, the sides taking turns at
// going first, and "x_tinyxml_cpu" the same in thread CPU time (steadier on
// a shared machine);
// "x_tinyxml_mem" the load's peak heap divided by the peer's; "x_plain" (and
// "x_plain_cpu") the protected load against the plain one; "x_in_use" the
// resident anonymous memory a load leaves against the heap the title holds
// as the allocator counts it (its blocks with their headers: what the title
// costs). The program's and libraries' code paged in by the load is
// resident too but file-backed and shared, not the title's: shown apart as
// "mib_code";
// "us_per_object" shows how the load scales from 1k to 100k objects. Each
// run reports what it read (untimed): every run of a side must read the same,
// and a protected title the same title as its plain twin. The
// goals (load <= 1.3x TinyXML, peak heap <= TinyXML's, protected <= 1.2x
// plain, in thread CPU time) are checked after the run: a miss prints
// "GOAL MISSED"; it, or a load that fails, makes the program exit non-zero.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <malloc.h>
#include <time.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "actions/TitleObjectMakers.h"
#include "model/BaseObject.h"
#include "model/GeneratedTitle.h"
#include "model/LoadVerdicts.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "objects/QuestionObject.h"
#include "platform/sys/TempFolder.h"

// Heap in use and its peak, counted for every allocation made through the C
// library's allocator (C++ allocations go through it too), so that what the
// peer's file reading takes (its stdio buffer) counts as ours does. Blocks
// count at their usable size.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};

void* Counted(void* block) {
  if (!block) return nullptr;
  const size_t size = malloc_usable_size(block);
  const size_t now = g_inUse.fetch_add(size) + size;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void Uncount(void* block) {
  if (block) g_inUse.fetch_sub(malloc_usable_size(block));
}
}  // namespace

extern "C" {
void* malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) noexcept { return Counted(__libc_calloc(n, size)); }
void free(void* p) noexcept {
  Uncount(p);
  __libc_free(p);
}
void* realloc(void* p, size_t size) noexcept {
  // A failed realloc keeps the old block.
  const size_t old = p ? malloc_usable_size(p) : 0;
  void* block = __libc_realloc(p, size);
  if (!block && size != 0) return nullptr;
  g_inUse.fetch_sub(old);
  return Counted(block);
}
void* memalign(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
void* valloc(size_t size) noexcept { return memalign(size_t(sysconf(_SC_PAGESIZE)), size); }
void* pvalloc(size_t size) noexcept {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return memalign(page, (size + page - 1) / page * page);
}
}

namespace {

const char kPassword[] = "Open Sesame";

class QuietLoad : public IUserMessages, public ITitlePasswordPrompt {
 public:
  int ShowMessage(const WString& text, UINT) override {
    std::fprintf(stderr, "loader message: %s\n", text.ToUtf8().c_str());
    return IDOK;
  }
  int AskTitlePassword(const BYTE*, size_t, WString& password) override {
    password = WString::FromUtf8(kPassword);
    return IDOK;
  }
};

struct Files {
  Files() {
    RegisterTitleObjectMakers();
    std::ofstream(folder.GetPath() + "/picture.png") << "picture";
  }
  // The file of a generated title, made on first use.
  const std::string& Path(int objects, generated::Shape shape, bool protectedTitle) {
    const std::string key = std::to_string(objects) + "-" + std::to_string(int(shape)) + (protectedTitle ? "p" : "");
    auto it = paths.find(key);
    if (it != paths.end()) return it->second;
    generated::TitleSpec spec;
    spec.objects = objects;
    spec.shape = shape;
    if (protectedTitle) spec.password = kPassword;
    const std::string path = folder.GetPath() + "/" + key + ".xml";
    std::ofstream(path, std::ios::binary) << generated::TitleXml(spec);
    return paths.emplace(key, path).first->second;
  }
  TempFolder folder;
  std::map<std::string, std::string> paths;
};

Files& TheFiles() {
  static Files files;
  return files;
}

// One load in a fresh process (this program run with --load-once): a
// learner opens a title in a program just started, with a heap that has yet
// to grow. The file itself is in the page cache for both sides.
constexpr char kLoadMode[] = "--load-once";
constexpr char kLoadMarker[] = "load: ";

// Resident anonymous and file-backed memory (kB lines of /proc/self/status).
struct Rss {
  size_t anon = 0, file = 0;
};
Rss ResidentNow() {
  Rss rss;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      size_t kb = 0;
      if (std::sscanf(line, "RssAnon: %zu", &kb) == 1) rss.anon = kb * 1024;
      else if (std::sscanf(line, "RssFile: %zu", &kb) == 1) rss.file = kb * 1024;
    }
    std::fclose(f);
  }
  return rss;
}

// Bytes in the allocator's blocks in use, their headers included.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Run {
  std::string output;   // what was read, in short (see TitleOutput, ElementCount)
  double seconds = 0;   // the load, freeing what it made included
  double cpu = 0;       // the same in the thread's CPU time
  size_t peak = 0;      // heap above what was in use before
  size_t resident = 0;  // resident anonymous memory the load added, taken before freeing
  size_t code = 0;      // resident file-backed memory (code) the load added
  size_t inUse = 0;     // heap the loaded title holds then, as the allocator counts it
  bool ok = false;
};

// What a loaded title holds, in short: its objects in tree order (id, type
// and number of children folded into one value) with their count, and the
// counts of variables and resources. A protected title and its plain twin
// give the same.
std::string TitleOutput(const CTitleData& title) {
  uint64_t fold = 1469598103934665603ull;
  size_t objects = 0;
  auto mix = [&](uint64_t v) { fold = (fold ^ v) * 1099511628211ull; };
  std::vector<const CBaseObject*> todo;
  if (title.m_pRoot) todo.push_back(title.m_pRoot);
  while (!todo.empty()) {
    const CBaseObject* o = todo.back();
    todo.pop_back();
    ++objects;
    mix(uint32_t(o->GetId()));
    mix(uint32_t(o->GetType()));
    mix(o->GetChildren().size());
    todo.insert(todo.end(), o->GetChildren().rbegin(), o->GetChildren().rend());
  }
  char text[96];
  std::snprintf(text, sizeof text, "objects=%zu,variables=%zu,resources=%zu,fold=%016llx", objects,
                title.m_variables.size(), title.m_resources.size(), static_cast<unsigned long long>(fold));
  return text;
}

// The elements of a parsed document.
std::string ElementCount(const TiXmlDocument& document) {
  size_t elements = 0;
  std::vector<const TiXmlElement*> todo;
  for (const TiXmlElement* e = document.FirstChildElement(); e; e = e->NextSiblingElement()) todo.push_back(e);
  while (!todo.empty()) {
    const TiXmlElement* e = todo.back();
    todo.pop_back();
    ++elements;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) todo.push_back(c);
  }
  return "elements=" + std::to_string(elements);
}

// In the child: reads and frees the file as `mode` says ("title": our load,
// which frees the title too; "tinyxml": TinyXML's parse and free) and prints
// the marker line with the numbers. Non-zero when the file did not load.
int LoadOnce(const char* mode, const char* path, const char* folder) {
  RegisterTitleObjectMakers();
  QuietLoad quiet;
  SetUserMessages(&quiet);
  SetTitlePasswordPrompt(&quiet);
  const bool ours = std::strcmp(mode, "title") == 0;
  if (!ours && std::strcmp(mode, "tinyxml") != 0) return 2;
  const size_t inUseBefore = g_inUse.load(), heapBefore = HeapInUse();
  const Rss rssBefore = ResidentNow();
  g_peak.store(inUseBefore);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  bool ok = false;
  if (ours) {
    auto title = std::make_unique<CTitleData>();
    title->m_strTitleFolder = WString::FromUtf8(folder);
    ok = title->Load(WString::FromUtf8(path)) && title->m_pRoot != nullptr;
    // Untimed: reading what the load left behind.
    const auto paused = std::chrono::steady_clock::now();
    const double cpuPaused = ThreadCpuSeconds();
    const std::string output = ok ? TitleOutput(*title) : std::string("-");
    const Rss rssAfter = ResidentNow();
    const size_t heapAfter = HeapInUse();
    const size_t resident = rssAfter.anon > rssBefore.anon ? rssAfter.anon - rssBefore.anon : 0;
    const size_t code = rssAfter.file > rssBefore.file ? rssAfter.file - rssBefore.file : 0;
    const size_t inUse = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    const double cpuResumed = ThreadCpuSeconds();
    const auto resumed = std::chrono::steady_clock::now();
    title.reset();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start - (resumed - paused)).count();
    const double cpu = ThreadCpuSeconds() - cpuStart - (cpuResumed - cpuPaused);
    std::printf("%s%.9f %.9f %zu %zu %zu %zu %s\n", kLoadMarker, seconds, cpu, g_peak.load() - inUseBefore, resident,
                code, inUse, output.c_str());
  } else {
    // Set up as the loader sets up its parser.
    TiXmlBase::SetCondenseWhiteSpace(false);
    auto document = std::make_unique<TiXmlDocument>();
    document->SetTabSize(0);
    ok = document->LoadFile(path);
    // Untimed: counting what was read.
    const auto paused = std::chrono::steady_clock::now();
    const double cpuPaused = ThreadCpuSeconds();
    const std::string output = ok ? ElementCount(*document) : std::string("-");
    const double cpuResumed = ThreadCpuSeconds();
    const auto resumed = std::chrono::steady_clock::now();
    document.reset();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start - (resumed - paused)).count();
    const double cpu = ThreadCpuSeconds() - cpuStart - (cpuResumed - cpuPaused);
    std::printf("%s%.9f %.9f %zu 0 0 0 %s\n", kLoadMarker, seconds, cpu, g_peak.load() - inUseBefore, output.c_str());
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}

Run Spawn(const char* mode, const std::string& path, const std::string& folder) {
  const bench_child::Child child =
      bench_child::Spawn({bench_child::SelfPath(), kLoadMode, mode, path, folder}, kLoadMarker);
  Run run;
  char output[128] = {};
  run.ok = child.seconds >= 0 && child.exitedCleanly &&
           std::sscanf(child.line.c_str(), "%lf %lf %zu %zu %zu %zu %127s", &run.seconds, &run.cpu, &run.peak,
                       &run.resident, &run.code, &run.inUse, output) == 7;
  run.output = output;
  return run;
}

// Runs `ours` and `peer` on every iteration, each in a fresh process, the
// side that goes first changing from one iteration to the next; keeps every
// run. Counters: `ratioName` the median of our times divided by
// the median of the peer's, `memName` our largest peak heap divided by the
// peer's, "x_in_use" the median of our resident anonymous memory after the
// load divided by the heap the title holds (with "mib_resident",
// "mib_in_use" and "mib_code"), "us_per_object" our median per object.
// The goals checked after the run: each benchmark's CPU-time ratio, peak
// heap ratio and memory in use (at 1k objects) against its limits (0: none).
// Memory a 1k-object load leaves resident against what the title holds.
constexpr double kInUseGoal = 1.3;

void Paired(benchmark::State& state, const std::string& name, int objects, const std::function<Run()>& ours,
            const std::function<Run()>& peer, const char* ratioName, const char* memName, double cpuGoal,
            double memGoal, bool sameOutput) {
  std::vector<double> ourTimes, peerTimes, ourCpu, peerCpu, inUseRatios, resident, inUse, code;
  size_t ourPeak = 0, peerPeak = 0;
  std::string ourOutput, peerOutput;
  bool peerFirst = false;
  for (auto _ : state) {
    // The sides take turns at going first.
    Run a, b;
    if (peerFirst) b = peer();
    a = ours();
    if (!peerFirst) b = peer();
    peerFirst = !peerFirst;
    if (!a.ok) {
      state.SkipWithError("the generated title did not load");
      break;
    }
    if (!b.ok) {
      state.SkipWithError("the peer did not read the generated title");
      break;
    }
    // Every run of a side reads the same; with `sameOutput` both sides do.
    if (ourOutput.empty()) ourOutput = a.output, peerOutput = b.output;
    if (a.output != ourOutput || b.output != peerOutput || (sameOutput && a.output != b.output)) {
      std::fprintf(stderr, "%s/%d: outputs differ: %s against %s\n", name.c_str(), objects, a.output.c_str(),
                   b.output.c_str());
      state.SkipWithError("the outputs differ");
      break;
    }
    state.SetIterationTime(a.seconds);
    ourTimes.push_back(a.seconds);
    peerTimes.push_back(b.seconds);
    ourCpu.push_back(a.cpu);
    peerCpu.push_back(b.cpu);
    ourPeak = std::max(ourPeak, a.peak);
    peerPeak = std::max(peerPeak, b.peak);
    if (a.inUse > 0) {
      inUseRatios.push_back(double(a.resident) / double(a.inUse));
      resident.push_back(double(a.resident) / 1048576);
      inUse.push_back(double(a.inUse) / 1048576);
      code.push_back(double(a.code) / 1048576);
    }
  }
  if (ourTimes.empty()) return;
  if (Median(peerTimes) > 0) state.counters[ratioName] = Median(ourTimes) / Median(peerTimes);
  const double cpuRatio = Median(peerCpu) > 0 ? Median(ourCpu) / Median(peerCpu) : 0;
  state.counters[std::string(ratioName) + "_cpu"] = cpuRatio;
  const double memRatio = peerPeak > 0 ? double(ourPeak) / double(peerPeak) : 0;
  if (peerPeak > 0) state.counters[memName] = memRatio;
  const double inUseRatio = inUseRatios.empty() ? 0 : Median(inUseRatios);
  LoadVerdicts().push_back({name + "/" + std::to_string(objects), "CPU time", cpuRatio, cpuGoal, memRatio, memGoal, inUseRatio,
                        objects == 1000 && !inUseRatios.empty() ? kInUseGoal : 0});
  if (!inUseRatios.empty()) {
    state.counters["x_in_use"] = inUseRatio;
    state.counters["mib_resident"] = Median(resident);
    state.counters["mib_in_use"] = Median(inUse);
    state.counters["mib_code"] = Median(code);
  }
  state.counters["us_per_object"] = Median(ourTimes) * 1e6 / double(objects);
}

void LoadAgainstTinyXml(benchmark::State& state, const char* name, generated::Shape shape) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string& path = files.Path(objects, shape, false);
  const std::string& folder = files.folder.GetPath();
  Paired(
      state, name, objects, [&] { return Spawn("title", path, folder); },
      [&] { return Spawn("tinyxml", path, folder); }, "x_tinyxml", "x_tinyxml_mem", 1.3, 1.0, false);
}

void BM_LoadChapters(benchmark::State& state) {
  LoadAgainstTinyXml(state, "chapters / TinyXML", generated::Shape::kChapters);
}
void BM_LoadFlat(benchmark::State& state) { LoadAgainstTinyXml(state, "flat / TinyXML", generated::Shape::kFlat); }
void BM_LoadDeep(benchmark::State& state) { LoadAgainstTinyXml(state, "deep / TinyXML", generated::Shape::kDeep); }
void BM_LoadUnits(benchmark::State& state) { LoadAgainstTinyXml(state, "units / TinyXML", generated::Shape::kUnits); }

// A protected title against loading its plain twin (the same title, not
// enciphered): "x_plain" is what the protection costs.
void BM_LoadProtected(benchmark::State& state) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string& enciphered = files.Path(objects, generated::Shape::kChapters, true);
  const std::string& plain = files.Path(objects, generated::Shape::kChapters, false);
  const std::string& folder = files.folder.GetPath();
  Paired(
      state, "protected / plain", objects, [&] { return Spawn("title", enciphered, folder); },
      [&] { return Spawn("title", plain, folder); }, "x_plain", "x_plain_mem", 1.2, 0, true);
}

// Every size gets enough runs for a median; the 100k load takes long enough
// that a time limit would give it a single one.
#define SCALED(fn)                                                                                      \
  BENCHMARK(fn)->Arg(1000)->Arg(10000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(fn)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)
SCALED(BM_LoadChapters);
SCALED(BM_LoadFlat);
SCALED(BM_LoadDeep);
SCALED(BM_LoadUnits);
SCALED(BM_LoadProtected);

}  // namespace

// Any run that fails (here or in the other benchmarks of this program) makes
// the program exit non-zero.
int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], kLoadMode) == 0) return LoadOnce(argv[2], argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool missed = false;
  for (const LoadVerdict& v : LoadVerdicts()) {
    const bool cpuOk = v.cpuRatio <= v.cpuGoal, memOk = v.memGoal <= 0 || v.memRatio <= v.memGoal;
    const bool inUseOk = v.inUseGoal <= 0 || v.inUseRatio <= v.inUseGoal;
    std::printf("%-40s %.2fx in %s (goal <= %.1fx)", v.name.c_str(), v.cpuRatio, v.clock, v.cpuGoal);
    if (v.memGoal > 0) std::printf(", peak heap %.5fx (goal <= %.1fx)", v.memRatio, v.memGoal);
    if (v.inUseGoal > 0) std::printf(", resident %.2fx in use (goal <= %.1fx)", v.inUseRatio, v.inUseGoal);
    std::printf("%s\n", cpuOk && memOk && inUseOk ? "" : "  MISSED");
    missed |= !cpuOk || !memOk || !inUseOk;
  }
  if (reporter.failed) std::fprintf(stderr, "a load failed\n");
  std::printf(missed || reporter.failed ? "GOAL MISSED\n" : "every goal met\n");
  return missed || reporter.failed ? 1 : 0;
}
