// Loading generated titles (chapters of pages with id references, tests with
// automatic question variables, conditions; flat and deep shapes; a
// protected variant) against TinyXML's parse and free of the same file.
// Counters: "x_tinyxml" is the load's time divided by the peer's, both
// measured in turn in the same run; "x_tinyxml_mem" the load's peak heap
// divided by the peer's; "us_per_object" shows how the load scales from 1k
// to 100k objects. A load that fails fails the benchmark.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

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

void LoadAgainstTinyXml(benchmark::State& state, generated::Shape shape, bool protectedTitle) {
  Files& files = TheFiles();
  const int objects = int(state.range(0));
  const std::string& path = files.Path(objects, shape, protectedTitle);
  Quiet quiet;
  SetUserMessages(&quiet);
  SetTitlePasswordPrompt(&quiet);
  // The peer's parse runs beside each load, so that both meet the same
  // state of the machine.
  double loading = 0, parsing = 0;
  size_t loadPeak = 0, parsePeak = 0;
  // One untimed round first: the file in the page cache, the heap grown.
  Load(path, files.folder.GetPath());
  Parse(path);
  for (auto _ : state) {
    const Run load = Load(path, files.folder.GetPath());
    if (!load.ok) {
      state.SkipWithError("the generated title did not load");
      break;
    }
    const Run parse = Parse(path);
    if (!parse.ok) {
      state.SkipWithError("TinyXML did not parse the generated title");
      break;
    }
    state.SetIterationTime(load.seconds);
    loading += load.seconds;
    parsing += parse.seconds;
    loadPeak = std::max(loadPeak, load.peak);
    parsePeak = std::max(parsePeak, parse.peak);
  }
  SetUserMessages(nullptr);
  SetTitlePasswordPrompt(nullptr);
  if (parsing > 0) state.counters["x_tinyxml"] = loading / parsing;
  if (parsePeak > 0) state.counters["x_tinyxml_mem"] = double(loadPeak) / double(parsePeak);
  if (state.iterations() > 0)
    state.counters["us_per_object"] = loading * 1e6 / double(state.iterations()) / double(objects);
}

void BM_LoadChapters(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kChapters, false); }
void BM_LoadFlat(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kFlat, false); }
void BM_LoadDeep(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kDeep, false); }
void BM_LoadUnits(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kUnits, false); }
void BM_LoadProtected(benchmark::State& state) { LoadAgainstTinyXml(state, generated::Shape::kChapters, true); }

#define SCALES ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadChapters) SCALES;
BENCHMARK(BM_LoadFlat) SCALES;
BENCHMARK(BM_LoadDeep) SCALES;
BENCHMARK(BM_LoadUnits) SCALES;
BENCHMARK(BM_LoadProtected) SCALES;

}  // namespace

BENCHMARK_MAIN();
