// Linked into every test executable: a test that runs far longer than any test
// needs is named, with where its threads wait and which child programs it left
// running, and the executable ends. A hang then names itself in the suite's
// output instead of ending silently at the runner's timeout.
// VENDULE_TEST_WATCHDOG sets the limit in seconds (0: no watchdog).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class TestWatchdog final : public testing::EmptyTestEventListener {
 public:
  explicit TestWatchdog(std::chrono::seconds limit) : limit_(limit) {}

  void OnTestStart(const testing::TestInfo& info) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    started_ = std::chrono::steady_clock::now();
    running_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
  }

  void OnTestEnd(const testing::TestInfo&) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }

  void OnTestProgramEnd(const testing::UnitTest&) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (running_ && std::chrono::steady_clock::now() - started_ > limit_) {
        const std::string name = name_;
        lock.unlock();
        Stop(name);
      }
    }
  }

  void Stop(const std::string& name) const {
    const std::string pid = std::to_string(::getpid());
    std::fprintf(stderr, "\n*** %s has run for more than %lld s: its threads and child programs follow.\n",
                 name.c_str(), static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    // Best effort: gdb may be missing or not allowed to attach.
    (void)std::system(("timeout 120 gdb -batch -nx -p " + pid +
                       " -ex 'set print frame-arguments none' -ex 'thread apply all bt 24' 2>/dev/null |"
                       " grep -E '^(Thread|#)' | cut -c1-200 1>&2; "
                       "ps -o pid,etimes,stat,args --ppid " + pid + " 1>&2; pkill -KILL -P " + pid)
                          .c_str());
    std::fprintf(stderr, "*** Stopped: %s hung (more than %lld s).\n", name.c_str(),
                 static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  std::string name_;
  std::chrono::steady_clock::time_point started_;
  bool running_ = false;
  bool stopping_ = false;
};

const bool watchdogRegistered = [] {
  long seconds = 300;
  if (const char* value = std::getenv("VENDULE_TEST_WATCHDOG")) seconds = std::strtol(value, nullptr, 10);
  if (seconds > 0) {
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog(std::chrono::seconds(seconds)));
  }
  return true;
}();

}  // namespace
