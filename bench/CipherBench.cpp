// Enciphering and deciphering a million bytes, against zlib's crc32 over the
// same bytes as the peer (one plain pass over the data), each run of ours
// followed by a run of the peer. The counter "x_crc32" is the median of our
// runs divided by the median of the peer's; every run is kept. A cipher run
// that fails, or a round trip that does not give the bytes back, fails the
// benchmark and the program exits non-zero.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "RatioReporter.h"
#include "common/Crypto.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBytes = 1000000;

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

void Finish(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& peer) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  if (!ours.empty() && Median(peer) > 0) state.counters["x_crc32"] = Median(ours) / Median(peer);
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
  Finish(state, ours, peer);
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
  Finish(state, ours, peer);
}
BENCHMARK(BM_Decrypt)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) std::fprintf(stderr, "a cipher run failed\n");
  return reporter.failed ? 1 : 0;
}
