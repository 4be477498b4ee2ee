// A bounded wait for tests in the headless host: the UI thread's messages
// keep flowing (a worker thread's posts, the ends of child programs) until a
// condition holds or a deadline in real time passes.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "platform/host/HeadlessHost.h"

namespace testsupport {

// Runs the UI thread's messages (moving the virtual clock on by `stepMs`
// each turn) until `done` holds; false when it did not within `seconds` of
// real time. Callers pick a limit far above what the wait needs, so load
// cannot make it fail.
inline bool WaitFor(host::HeadlessHost& host, const std::function<bool()>& done, double seconds = 30, int stepMs = 0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (stepMs > 0) host.Advance(stepMs);
    host.RunUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace testsupport
