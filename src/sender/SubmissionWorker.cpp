#include "sender/SubmissionWorker.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "actions/LmsData.h"
#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "common/TextRoutines.h"
#include "platform/host/Host.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names of regular files in `folder` that begin with `prefix` and end with
// `suffix` (case ignored), with at least `middle` characters between.
std::vector<std::string> FindFiles(const std::string& folder, const WString& prefix, const WString& suffix,
                                   int middle, bool exact) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    WString name = WString::FromUtf8(e->d_name);
    if (name.GetLength() < prefix.GetLength() + suffix.GetLength() + middle) continue;
    if (exact && name.GetLength() != prefix.GetLength() + suffix.GetLength()) continue;
    if (!name.Left(prefix.GetLength()).EqualsNoCase(prefix.view())) continue;
    if (!name.Right(suffix.GetLength()).EqualsNoCase(suffix.view())) continue;
    if (IsRegularFile(folder + "/" + e->d_name)) out.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::string> FindSubmitFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title) + u"_", u".qzr", 0, false);
}

// Exactly "<title>.qzu": a longer name belongs to another title.
std::vector<std::string> FindCourseFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title), u".qzu", 0, true);
}

// A sent file's deletion waits on the file system's journal when other
// programs write (often milliseconds); done beside the next request, it
// costs the run nothing. The run ends only when every sent file is gone.
class CSubmissionWorker::Deleter {
 public:
  Deleter() : thread_([this] { Loop(); }) {}
  ~Deleter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Remove(std::string path) {
    {
      std::lock_guard lock(mutex_);
      paths_.push_back(std::move(path));
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return done_ || !paths_.empty(); });
      if (paths_.empty()) return;
      const std::string path = std::move(paths_.front());
      paths_.pop_front();
      lock.unlock();
      unlink(path.c_str());
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> paths_;
  bool done_ = false;
  std::thread thread_;
};

CSubmissionWorker::CSubmissionWorker() = default;

CSubmissionWorker::~CSubmissionWorker() {
  Cancel();
  Join();
}

void CSubmissionWorker::Start(const SenderJob& job, std::function<void(int)> done) {
  running_.store(true);
  thread_ = std::thread([this, job, done = std::move(done)] {
    int cancelled = Run(job);
    running_.store(false);
    if (done) done(cancelled);
  });
}

void CSubmissionWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

int CSubmissionWorker::Run(const SenderJob& job) {
  if (cancel_.load()) return 1;
  // Another sender of this folder (a second ResultSender, or the viewer
  // sending a new result) finishes first; the files are listed after it.
  ResultsFolderLock lock(job.folder);
  if (!lock.Acquire([this] { return !cancel_.load(); })) return 1;
  // Every sent file is gone before the lock is let go.
  deleter_ = std::make_unique<Deleter>();
  int cancelled = RunFiles(job, FindSubmitFiles(job.folder, job.title), false);
  if (!cancelled && job.disconn)
    cancelled = cancel_.load() ? 1 : RunFiles(job, FindCourseFiles(job.folder, job.title), true);
  deleter_.reset();
  return cancelled;
}

int CSubmissionWorker::RunFiles(const SenderJob& job, const std::vector<std::string>& names, bool course) {
  for (const std::string& name : names) {
    const std::string path = job.folder + "/" + name;
    // A plain copy left by an older run goes first.
    const std::string copy = path + ".tmp";
    if (IsRegularFile(copy)) unlink(copy.c_str());

    std::u16string text;
    StoredFileRead read = ReadStoredFile(path, course ? u"<?xml" : u"<submitto>", &text);
    if (read != StoredFileRead::Ok) {
      // Unreadable or damaged: reported, counted and kept; never sent empty.
      host::MessageBox(job.owner, LoadResString(course ? 32340 : 32338), LoadResString(32165),
                       MB_OK | MB_ICONSTOP | MB_TOPMOST | kMbSetForeground);
      failed_.fetch_add(1);
      continue;
    }
    if (cancel_.load()) return 1;
    int result;
    if (course)
      result = courseSubmitter_ ? courseSubmitter_(text) : PostLmsData(text, job.debug);
    else
      result = testSubmitter_ ? testSubmitter_(text) : SubmitResultFile(text, job.subject);
    if (result == 0) {
      submitted_.fetch_add(1);
      // The server has the results: the file goes even when a cancel came
      // meanwhile, so that nothing is sent twice. Debug runs keep course files.
      if (!(course && job.debug)) deleter_->Remove(path);
    } else {
      failed_.fetch_add(1);
    }
  }
  return 0;
}
