// Enciphering and deciphering a million bytes, against zlib's crc32 over the
// same bytes as the peer (one plain pass over the data), each run of ours
// followed by a run of the peer. The counter "x_crc32" is the median of our
// runs divided by the median of the peer's; every run is kept. Goals: at
// most 16 times a crc32 pass (the cipher substitutes and moves every byte
// where crc32 only reads it), and at most 10 ms a megabyte, so that stored
// results of any size are written and read without a pause a learner sees.
// A missed goal, a cipher run that fails, or a round trip that does not give
// the bytes back prints "GOAL MISSED" and the program exits non-zero.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Goals.h"
#include "RatioReporter.h"
#include "common/Crypto.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBytes = 1000000;
constexpr double kPeerGoal = 16, kMsPerMegabyteGoal = 10;

// Every run of both sides, by operation.
struct Sides {
  std::vector<double> ours, peer;
};
std::map<std::string, Sides> g_sides;

std::vector<BYTE> Data() {
  std::vector<BYTE> v(kBytes);
  for (size_t i = 0; i < v.size(); ++i) v[i] = BYTE((uint32_t(i) * 2654435761u) >> 24);
  return v;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds for one crc32 pass over `data`.
double PeerSeconds(const std::vector<BYTE>& data) {
  const auto start = Clock::now();
  uLong crc = crc32(0, data.data(), uInt(data.size()));
  benchmark::DoNotOptimize(crc);
  return Since(start);
}

CCrypto KeyedCrypto() {
  CCrypto crypto;
  crypto.SetKey(WString::FromUtf8("Open Sesame"));
  return crypto;
}

void Finish(benchmark::State& state, const char* operation, const std::vector<double>& ours,
            const std::vector<double>& peer) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  if (!ours.empty() && Median(peer) > 0) state.counters["x_crc32"] = Median(ours) / Median(peer);
  Sides& sides = g_sides[operation];
  sides.ours.insert(sides.ours.end(), ours.begin(), ours.end());
  sides.peer.insert(sides.peer.end(), peer.begin(), peer.end());
}

void BM_Encrypt(benchmark::State& state) {
  const std::vector<BYTE> data = Data();
  CCrypto crypto = KeyedCrypto();
  std::vector<BYTE> out;
  std::vector<double> ours, peer;
  for (auto _ : state) {
    const auto start = Clock::now();
    const BOOL ok = crypto.Encrypt(data.data(), data.size(), out);
    ours.push_back(Since(start));
    benchmark::DoNotOptimize(out.data());
    if (!ok || out.size() < data.size()) {
      state.SkipWithError("enciphering failed");
      break;
    }
    peer.push_back(PeerSeconds(data));
    state.SetIterationTime(ours.back());
  }
  Finish(state, "encipher", ours, peer);
}
BENCHMARK(BM_Encrypt)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Decrypt(benchmark::State& state) {
  const std::vector<BYTE> data = Data();
  CCrypto crypto = KeyedCrypto();
  std::vector<BYTE> enc, out;
  if (!crypto.Encrypt(data.data(), data.size(), enc)) {
    state.SkipWithError("enciphering failed");
    return;
  }
  std::vector<double> ours, peer;
  for (auto _ : state) {
    const auto start = Clock::now();
    const BOOL ok = crypto.Decrypt(enc.data(), enc.size(), out);
    ours.push_back(Since(start));
    benchmark::DoNotOptimize(out.data());
    if (!ok || out != data) {
      state.SkipWithError("the round trip did not give the bytes back");
      break;
    }
    peer.push_back(PeerSeconds(data));
    state.SetIterationTime(ours.back());
  }
  Finish(state, "decipher", ours, peer);
}
BENCHMARK(BM_Decrypt)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a cipher run failed");
  for (const char* operation : {"encipher", "decipher"}) {
    const Sides& s = g_sides[operation];
    const std::string what = std::string(operation) + " 1 MB";
    if (s.ours.empty() || s.peer.empty()) {
      goals.Missing(what);
      continue;
    }
    std::printf("%s: %zu runs a side\n", what.c_str(), s.ours.size());
    goals.RatioAtMost(what + " / a crc32 pass", Median(s.ours), Median(s.peer), kPeerGoal);
    goals.AtMost(what, Median(s.ours) * 1000 * 1e6 / double(kBytes), kMsPerMegabyteGoal, " ms");
  }
  return goals.Finish();
}
