// A bounded wait for a child program in a test.
#pragma once
#include <csignal>

#include "platform/sys/Process.h"

namespace testsupport {

// Waits up to `ms` for `p` to end; one still running then is killed and
// reaped, and the answer is false.
inline bool EndsWithin(ChildProcess& p, int ms) {
  if (p.Wait(ms)) return true;
  p.Signal(SIGKILL);
  p.Wait();
  return false;
}

}  // namespace testsupport
