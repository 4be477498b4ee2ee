// The profile's speed on large files: reading a profile of 30,000 keys,
// saving 10,000 variables one entry at a time in one batch as saved state
// does, and changing one value of the 30,000-key profile outside a batch (as
// a bookmark or a setting is written), each beside a peer that does the same
// work plainly (reading the same file into a hash map of lines; writing the
// same text in one go; appending the changed line to the file). Every
// repetition is kept and the medians compared; a run that fails exits
// non-zero, and a single write slower than 10 times the peer's append misses
// its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "RatioReporter.h"
#include "platform/sys/Profile.h"
#include "platform/sys/TempFolder.h"

namespace {

constexpr int kReadKeys = 30000;
constexpr int kWriteKeys = 10000;

TempFolder& Folder() {
  static TempFolder folder("VenduleProfileBench-");
  return folder;
}

std::string BigProfile() {
  static const std::string path = [] {
    const std::string p = Folder().GetPath() + "/big.ini";
    std::ofstream out(p);
    for (int s = 0; s < 30; ++s) {
      out << "[SaveState-title" << s << ".qzt(Course " << s << ")]\n";
      for (int k = 0; k < kReadKeys / 30; ++k) out << "Var" << k << "-Value=0-value " << k << "\n";
    }
    return p;
  }();
  return path;
}

void ProfileRead(benchmark::State& state) {
  const std::string path = BigProfile();
  for (auto _ : state) {
    Profile profile(path);
    if (profile.GetString(u"SaveState-title29.qzt(Course 29)", u"Var999-Value") != u"0-value 999")
      state.SkipWithError("value not read");
  }
}

void PeerRead(benchmark::State& state) {
  const std::string path = BigProfile();
  for (auto _ : state) {
    std::ifstream in(path);
    std::unordered_map<std::string, std::string> values;
    std::string line, section;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') section = line;
      else if (size_t eq = line.find('='); eq != std::string::npos)
        values.emplace(section + line.substr(0, eq), line.substr(eq + 1));
    }
    if (values.size() != size_t(kReadKeys)) state.SkipWithError("lines not read");
  }
}

void ProfileBatchWrite(benchmark::State& state) {
  const std::string path = Folder().GetPath() + "/write.ini";
  for (auto _ : state) {
    std::remove(path.c_str());
    Profile profile(path);
    {
      Profile::Batch batch(profile);
      for (int k = 0; k < kWriteKeys; ++k)
        profile.WriteString(u"SaveState-t.qzt(T)", WString::Format(u"Var%d-Value", k).view(), u"0-v");
    }
    if (Profile(path).GetString(u"SaveState-t.qzt(T)", u"Var9999-Value") != u"0-v") state.SkipWithError("not saved");
  }
}

// A copy of the large profile for the single writes (which change it).
std::string WritableBigProfile(const char* name) {
  const std::string path = Folder().GetPath() + "/" + name;
  std::ifstream in(BigProfile(), std::ios::binary);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << in.rdbuf();
  return path;
}

void ProfileSingleWrite(benchmark::State& state) {
  const std::string path = WritableBigProfile("single.ini");
  Profile profile(path);
  if (profile.GetString(u"SaveState-title29.qzt(Course 29)", u"Var999-Value") != u"0-value 999")
    state.SkipWithError("value not read");
  int i = 0;
  for (auto _ : state) {
    if (!profile.WriteString(u"SaveState-title7.qzt(Course 7)", u"Var500-Value",
                             WString::Format(u"0-value %d", ++i).view()))
      state.SkipWithError("not written");
  }
  if (Profile(path).GetString(u"SaveState-title7.qzt(Course 7)", u"Var500-Value") != WString::Format(u"0-value %d", i))
    state.SkipWithError("not saved");
}

void PeerSingleWrite(benchmark::State& state) {
  const std::string path = WritableBigProfile("peer-single.ini");
  int i = 0;
  for (auto _ : state) {
    std::ofstream out(path, std::ios::app);
    out << "[SaveState-title7.qzt(Course 7)]\nVar500-Value=0-value " << ++i << "\n";
    if (!out.good()) state.SkipWithError("not written");
  }
}

void PeerWrite(benchmark::State& state) {
  const std::string path = Folder().GetPath() + "/peer.ini";
  for (auto _ : state) {
    std::ostringstream text;
    text << "[SaveState-t.qzt(T)]\n";
    for (int k = 0; k < kWriteKeys; ++k) text << "Var" << k << "-Value=0-v\n";
    std::ofstream(path, std::ios::trunc) << text.str();
    std::ifstream in(path);
    if (!in.good()) state.SkipWithError("not written");
  }
}

}  // namespace

BENCHMARK(ProfileRead)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerRead)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileBatchWrite)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerWrite)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileSingleWrite)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerSingleWrite)->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* peer) {
    // Repeated benchmarks carry their repetition count in their names.
    const double a = Median(reporter.times[std::string(ours) + "/repeats:5"]);
    const double b = Median(reporter.times[std::string(peer) + "/repeats:5"]);
    if (b > 0) std::printf("%s: %.2fx %s's time (median of every repetition)\n", ours, a / b, peer);
    return b > 0 ? a / b : 0.0;
  };
  ratio("ProfileRead", "PeerRead");
  ratio("ProfileBatchWrite", "PeerWrite");
  const double single = ratio("ProfileSingleWrite", "PeerSingleWrite");
  std::printf("one write to a profile of %d keys: %.2fx an append (goal <= 10x)\n", kReadKeys, single);
  const bool missed = single <= 0 || single > 10;
  if (missed) std::printf("GOAL MISSED\n");
  benchmark::Shutdown();
  return reporter.failed || missed ? 1 : 0;
}
