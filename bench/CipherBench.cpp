// Enciphering and deciphering a million bytes, against zlib's crc32 over the
// same bytes as the peer (one plain pass over the data): the counter
// "x_crc32" is the cipher's time per run divided by the peer's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "common/Crypto.h"

namespace {

constexpr size_t kBytes = 1000000;

std::vector<BYTE> Data() {
  std::vector<BYTE> v(kBytes);
  for (size_t i = 0; i < v.size(); ++i) v[i] = BYTE((uint32_t(i) * 2654435761u) >> 24);
  return v;
}

// Seconds for one crc32 pass over `data`, best of a few runs.
double PeerSeconds(const std::vector<BYTE>& data) {
  double best = 1e9;
  for (int i = 0; i < 20; ++i) {
    auto start = std::chrono::steady_clock::now();
    uLong crc = crc32(0, data.data(), uInt(data.size()));
    benchmark::DoNotOptimize(crc);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Finish(benchmark::State& state, double seconds, const std::vector<BYTE>& data) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  if (state.iterations() > 0)
    state.counters["x_crc32"] = seconds / double(state.iterations()) / PeerSeconds(data);
}

void BM_Encrypt(benchmark::State& state) {
  const std::vector<BYTE> data = Data();
  CCrypto crypto;
  std::vector<BYTE> out;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    crypto.Encrypt(data.data(), data.size(), out);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, seconds, data);
}
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMillisecond);

void BM_Decrypt(benchmark::State& state) {
  const std::vector<BYTE> data = Data();
  CCrypto crypto;
  std::vector<BYTE> enc, out;
  crypto.Encrypt(data.data(), data.size(), enc);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    crypto.Decrypt(enc.data(), enc.size(), out);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
  }
  if (out != data) state.SkipWithError("round trip failed");
  Finish(state, seconds, data);
}
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
