// fuzz_replay <harness> <folder>: feeds every file of the folder, in name
// order, to the harness, as libFuzzer would one input at a time. A harness
// that finds a fault stops the program (trap or sanitizer report); otherwise
// it ends with 0. An unknown harness or an empty or missing folder is an
// error too, so that a corpus cannot silently stop being replayed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/ReplayHarnesses.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <harness> <corpus folder>\n", argv[0]);
    return 2;
  }
  const auto& all = fuzz::Harnesses();
  const auto harness =
      std::find_if(all.begin(), all.end(), [&](const fuzz::Harness& h) { return std::strcmp(h.name, argv[1]) == 0; });
  if (harness == all.end()) {
    std::fprintf(stderr, "no harness named %s\n", argv[1]);
    return 2;
  }
  std::error_code error;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2], error))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  if (error || inputs.empty()) {
    std::fprintf(stderr, "no inputs in %s\n", argv[2]);
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    // A block of its own, as libFuzzer gives (never null, also when empty):
    // reads past the end are caught.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    harness->run(data.get(), bytes.size());
  }
  std::printf("%s: %zu inputs\n", argv[1], inputs.size());
  return 0;
}
