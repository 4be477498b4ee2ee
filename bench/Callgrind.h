// Instruction counts, which a loaded machine does not change: a child
// process run under callgrind, counting only inside the functions that match
// a pattern (mark them noinline).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace callgrind {

constexpr char kValgrind[] = "/usr/bin/valgrind";

// Instructions executed inside `function` (a callgrind pattern such as
// "*BuildOnce*") by the program `args`; -1 when they could not be counted.
inline double CountInstructions(const std::vector<std::string>& args, const std::string& function) {
  char out[] = "/tmp/vendule_callgrind_XXXXXX";
  const int fd = ::mkstemp(out);
  if (fd < 0) return -1;
  ::close(fd);
  std::vector<std::string> command{kValgrind, "--tool=callgrind", "--callgrind-out-file=" + std::string(out),
                                   "--toggle-collect=" + function};
  command.insert(command.end(), args.begin(), args.end());
  const bench_child::Child c = bench_child::Spawn(command, "", true);
  double count = -1;
  if (c.exitedCleanly)
    if (FILE* f = std::fopen(out, "r")) {
      char line[512];
      // "totals: <instructions>" (older callgrinds write "summary:").
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "totals:", 7) == 0 || std::strncmp(line, "summary:", 8) == 0)
          count = std::atof(std::strchr(line, ':') + 1);
      std::fclose(f);
    }
  ::unlink(out);
  return count;
}

}  // namespace callgrind
