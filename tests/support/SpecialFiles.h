// Paths that name no regular file (a FIFO with no writer, a folder, a device
// that never ends), and a watchdog for readers handed them: a reader must give
// up at once instead of waiting on the FIFO or reading the device forever.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace special_files {

struct Kind {
  const char* name;
  std::string path;
};

// In `folder`, one path of each kind, each ending in `suffix` (".png" ...),
// so that readers that choose by extension take them.
inline std::vector<Kind> Make(const std::string& folder, const std::string& suffix) {
  const std::string fifo = folder + "/fifo" + suffix, dir = folder + "/folder" + suffix,
                    device = folder + "/zero" + suffix;
  mkfifo(fifo.c_str(), 0600);
  mkdir(dir.c_str(), 0700);
  symlink("/dev/zero", device.c_str());
  return {{"FIFO", fifo}, {"folder", dir}, {"device", device}};
}

// Runs `read` on this thread; true when it returns within `ms`. A reader
// still waiting on a FIFO then is released by a watchdog (the FIFO's other
// end opened and closed) so that the test ends and fails; one reading an
// endless device is not.
inline bool ReturnsAtOnce(const Kind& kind, const std::function<void()>& read, int ms = 3000) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  bool late = false;
  std::thread watchdog([&] {
    if (finished.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready) return;
    late = true;
    // Until the reader lets go: it may be between an open and a read.
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      const int writer = open(kind.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
  });
  read();
  done.set_value();
  watchdog.join();
  return !late;
}

}  // namespace special_files
