// Loading generated titles (chapters of pages with id references, tests with
// automatic question variables, conditions; flat and deep shapes; a
// protected variant) against TinyXML's parse and free of the same file, the
// protected variant against loading its plain twin. Counters: "x_tinyxml" is
// the median load time divided by the peer's median, both measured in turn on
// every iteration of the same run; "x_tinyxml_mem" the load's peak heap
// divided by the peer's; "x_plain" the protected load against the plain one;
// "us_per_object" shows how the load scales from 1k to 100k objects. A load
// that fails fails the benchmark and the program exits non-zero.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "model/GeneratedTitle.h"
#include "model/PageRuntimeServices.h"
#include "model/TitleData.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"
#include "platform/sys/TempFolder.h"

// Heap in use and its peak, counted for every C++ allocation (TinyXML's too).
namespace {
std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  const size_t now = g_inUse.fetch_add(size) + size;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Free(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_inUse.fetch_sub(*static_cast<size_t*>(block));
  std::free(block);
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

const char kPassword[] = "Open Sesame";

class Quiet : public IUserMessages, public ITitlePasswordPrompt {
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
    RegisterContentObjectMakers();
    RegisterQuestionObjectMakers();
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

struct Run {
  double seconds = 0;
  size_t peak = 0;  // heap above what was in use before
  bool ok = true;
};

Run Measure(const std::function<bool()>& work) {
  // Every run starts from a heap given back to the system, as in a fresh
  // process: the load trims the heap at its end, and a peer run after it
  // must not pay for regrowing what the load gave back while the next load
  // reuses what the peer left.
  malloc_trim(0);
  const size_t before = g_inUse.load();
  g_peak.store(before);
  const auto start = std::chrono::steady_clock::now();
  Run run;
  run.ok = work();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak = g_peak.load() - before;
  return run;
}

// The peer: TinyXML reads, parses and frees the same file.
Run Parse(const std::string& path) {
  return Measure([&] {
    TiXmlBase::SetCondenseWhiteSpace(false);
    auto document = std::make_unique<TiXmlDocument>();
    const bool ok = document->LoadFile(path.c_str());
    benchmark::DoNotOptimize(document->RootElement());
    return ok;
  });
}

// The load, with freeing the loaded title.
Run Load(const std::string& path, const std::string& folder) {
  return Measure([&] {
    auto title = std::make_unique<CTitleData>();
    title->m_strTitleFolder = WString::FromUtf8(folder);
    return title->Load(WString::FromUtf8(path)) && title->m_pRoot != nullptr;
  });
}

// Runs `ours` and `peer` in turn on every iteration, both on the same file
// state; keeps every run. Counters: `ratioName` the median of our times
// divided by the median of the peer's, `memName` (when given) our largest
// peak heap divided by the peer's, "us_per_object" our median per object.
void Paired(benchmark::State& state, int objects, const std::function<Run()>& ours, const std::function<Run()>& peer,
            const char* ratioName, const char* memName) {
  Quiet quiet;
  SetUserMessages(&quiet);
  SetTitlePasswordPrompt(&quiet);
  std::vector<double> ourTimes, peerTimes;
  size_t ourPeak = 0, peerPeak = 0;
  // One untimed round first: the file in the page cache, the heap grown.
  const bool warmed = ours().ok && peer().ok;
  if (!warmed) state.SkipWithError("the first, untimed round failed");
  for (auto _ : state) {
    if (!warmed) break;
    const Run a = ours();
    if (!a.ok) {
      state.SkipWithError("the generated title did not load");
      break;
    }
    const Run b = peer();
    if (!b.ok) {
      state.SkipWithError("the peer did not read the generated title");
      break;
    }
    state.SetIterationTime(a.seconds);
    ourTimes.push_back(a.seconds);
    peerTimes.push_back(b.seconds);
    ourPeak = std::max(ourPeak, a.peak);
    peerPeak = std::max(peerPeak, b.peak);
  }
  SetUserMessages(nullptr);
  SetTitlePasswordPrompt(nullptr);
  if (ourTimes.empty()) return;
  if (Median(peerTimes) > 0) state.counters[ratioName] = Median(ourTimes) / Median(peerTimes);
  if (memName && peerPeak > 0) state.counters[memName] = double(ourPeak) / double(peerPeak);
  state.counters["us_per_object"] = Median(ourTimes) * 1e6 / double(objects);
}

void LoadAgainstTinyXml(benchmark::State& state, generated::Shape shape) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string& path = files.Path(objects, shape, false);
  const std::string& folder = files.folder.GetPath();
  Paired(
      state, objects, [&] { return Load(path, folder); }, [&] { return Parse(path); }, "x_tinyxml", "x_tinyxml_mem");
}

void BM_LoadChapters(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kChapters); }
void BM_LoadFlat(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kFlat); }
void BM_LoadDeep(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kDeep); }
void BM_LoadUnits(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kUnits); }

// A protected title against loading its plain twin (the same title, not
// enciphered): "x_plain" is what the protection costs.
void BM_LoadProtected(benchmark::State& state) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string& enciphered = files.Path(objects, generated::Shape::kChapters, true);
  const std::string& plain = files.Path(objects, generated::Shape::kChapters, false);
  const std::string& folder = files.folder.GetPath();
  Paired(
      state, objects, [&] { return Load(enciphered, folder); }, [&] { return Load(plain, folder); }, "x_plain",
      "x_plain_mem");
}

// Memory after a load, in a fresh process (this program run with
// --resident-after-load): the resident memory the load added against the
// heap the loaded title still holds. Counter "x_in_use" is the median of the
// runs' ratios; a load that fails fails the benchmark.
constexpr char kResidentMode[] = "--resident-after-load";
constexpr char kResidentMarker[] = "resident: ";

size_t Resident() {
  size_t pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

int ResidentAfterLoad(const char* path, const char* folder) {
  RegisterContentObjectMakers();
  RegisterQuestionObjectMakers();
  Quiet quiet;
  SetUserMessages(&quiet);
  SetTitlePasswordPrompt(&quiet);
  const size_t residentBefore = Resident(), inUseBefore = g_inUse.load();
  auto title = std::make_unique<CTitleData>();
  title->m_strTitleFolder = WString::FromUtf8(folder);
  if (!title->Load(WString::FromUtf8(path)) || !title->m_pRoot) return 1;
  const size_t residentAfter = Resident();
  const size_t resident = residentAfter > residentBefore ? residentAfter - residentBefore : 0;
  std::printf("%s%zu %zu\n", kResidentMarker, resident, g_inUse.load() - inUseBefore);
  std::fflush(stdout);
  return 0;
}

void BM_ResidentAfterLoad(benchmark::State& state) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string path = files.Path(objects, generated::Shape::kChapters, false);
  std::vector<double> ratios, resident, inUse;
  for (auto _ : state) {
    const bench_child::Child child =
        bench_child::Spawn({bench_child::SelfPath(), kResidentMode, path, files.folder.GetPath()}, kResidentMarker);
    size_t r = 0, u = 0;
    if (child.seconds < 0 || !child.exitedCleanly || std::sscanf(child.line.c_str(), "%zu %zu", &r, &u) != 2 ||
        u == 0) {
      state.SkipWithError("the title did not load in a fresh process");
      break;
    }
    state.SetIterationTime(child.seconds);
    ratios.push_back(double(r) / double(u));
    resident.push_back(double(r) / 1048576);
    inUse.push_back(double(u) / 1048576);
  }
  if (ratios.empty()) return;
  state.counters["x_in_use"] = Median(ratios);
  state.counters["mib_resident"] = Median(resident);
  state.counters["mib_in_use"] = Median(inUse);
}
BENCHMARK(BM_ResidentAfterLoad)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The 100k load takes long enough that the default time would give it a
// single run: it gets a few, so that its median means something.
#define SCALED(fn)                                                                         \
  BENCHMARK(fn)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond); \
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
  if (argc == 4 && std::strcmp(argv[1], kResidentMode) == 0) return ResidentAfterLoad(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) std::fprintf(stderr, "a load failed\n");
  return reporter.failed ? 1 : 0;
}
