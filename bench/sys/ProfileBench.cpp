// The profile's speed on large files: reading a profile of 30,000 keys, and
// saving 10,000 variables one entry at a time in one batch as saved state
// does, each beside a peer that does the same work plainly (reading the same
// file into a hash map of lines; writing the same text in one go). Every
// repetition is kept and the medians compared; a run that fails exits
// non-zero.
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
      else if (size_t eq = line.find('='); eq != std::string::npos) values.emplace(section + line.substr(0, eq), line.substr(eq + 1));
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* peer) {
    // Repeated benchmarks carry their repetition count in their names.
    const double a = Median(reporter.times[std::string(ours) + "/repeats:5"]);
    const double b = Median(reporter.times[std::string(peer) + "/repeats:5"]);
    if (b > 0) std::printf("%s: %.2fx %s's time (median of every repetition)\n", ours, a / b, peer);
  };
  ratio("ProfileRead", "PeerRead");
  ratio("ProfileBatchWrite", "PeerWrite");
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
