#include "sender/SubmissionWorker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>

#include "actions/LmsData.h"
#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "common/TextRoutines.h"
#include "platform/host/Host.h"
#include "platform/sys/FileSystem.h"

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

// Removing a file's name is cheap; giving back its inode and blocks is what
// costs a file system most of a deletion, and that waits for the last
// descriptor of the file to close. A sent file is unlinked while its
// descriptor is still open, so that it is gone before the next is sent, and
// the descriptor is closed here, on a thread of its own, while the next
// request waits for its server.
class CSubmissionWorker::Closer {
 public:
  ~Closer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) close(fd);
  }
  void Close(int fd) {
    {
      std::lock_guard lock(mutex_);
      fds_.push_back(fd);
      if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    std::vector<int> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !fds_.empty(); });
      if (fds_.empty()) return;
      batch.swap(fds_);
      lock.unlock();
      for (int fd : batch) close(fd);
      batch.clear();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> fds_;
  bool stop_ = false;
  std::thread thread_;
};

std::vector<std::string> FindSubmitFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title) + u"_", u".qzr", 0, false);
}

// Exactly "<title>.qzu": a longer name belongs to another title.
std::vector<std::string> FindCourseFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title), u".qzu", 0, true);
}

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

void CSubmissionWorker::ReportError(const WString& text) {
  std::lock_guard lock(errorsMutex_);
  if (std::find(errors_.begin(), errors_.end(), text) == errors_.end()) errors_.push_back(text);
}

std::vector<WString> CSubmissionWorker::Errors() const {
  std::lock_guard lock(errorsMutex_);
  return errors_;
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
  // Declared after the lock: the sent files are closed before it is let go.
  Closer closer;
  if (RunFiles(job, FindSubmitFiles(job.folder, job.title), false, closer)) return 1;
  if (!job.disconn) return 0;
  if (cancel_.load()) return 1;
  return RunFiles(job, FindCourseFiles(job.folder, job.title), true, closer);
}

int CSubmissionWorker::RunFiles(const SenderJob& job, const std::vector<std::string>& names, bool course,
                                Closer& closer) {
  for (const std::string& name : names) {
    const std::string path = job.folder + "/" + name;
    // A plain copy left by an older run goes first.
    const std::string copy = path + ".tmp";
    if (IsRegularFile(copy)) unlink(copy.c_str());

    std::u16string text;
    const int fd = OpenRegularFile(path, O_NOFOLLOW);
    StoredFileRead read = ReadStoredFile(fd, course ? u"<?xml" : u"<submitto>", &text);
    if (read != StoredFileRead::Ok) {
      // Unreadable or damaged: reported, counted and kept; never sent empty.
      if (fd >= 0) close(fd);
      ReportError(LoadResString(course ? 32340 : 32338));
      failed_.fetch_add(1);
      continue;
    }
    if (cancel_.load()) {
      close(fd);
      return 1;
    }
    int result;
    if (course)
      result = courseSubmitter_ ? courseSubmitter_(text) : PostLmsData(text, job.debug);
    else
      result = testSubmitter_ ? testSubmitter_(text) : SubmitResultFile(text, job.subject);
    if (result == 0) {
      submitted_.fetch_add(1);
      // The server has the results: the file goes before the next is sent,
      // even when a cancel came meanwhile, so that nothing is sent twice.
      // Debug runs keep course files.
      if (!(course && job.debug) && unlink(path.c_str()) == 0) {
        closer.Close(fd);
        continue;
      }
    } else {
      failed_.fetch_add(1);
    }
    close(fd);
  }
  return 0;
}
