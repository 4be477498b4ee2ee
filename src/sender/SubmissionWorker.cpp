#include "sender/SubmissionWorker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>

#include "actions/LmsData.h"
#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "platform/sys/FileSystem.h"
#include "platform/ui/Host.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names of regular files in `folder` that begin with `prefix` and end with
// `suffix` (case ignored), with at least `middle` characters between.
std::vector<std::string> FindFiles(const std::string& folder, const WString& prefix, const WString& suffix, int middle,
                                   bool exact) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    WString name = WString::FromUtf8(e->d_name);
    if (name.GetLength() < prefix.GetLength() + suffix.GetLength() + middle) continue;
    if (exact && name.GetLength() != prefix.GetLength() + suffix.GetLength()) continue;
    if (!name.Left(prefix.GetLength()).EqualsNoCase(prefix.view())) continue;
    if (!name.Right(suffix.GetLength()).EqualsNoCase(suffix.view())) continue;
    // The listing's type spares a stat; links and others are skipped.
    const bool regular = e->d_type == DT_UNKNOWN ? IsRegularFile(folder + "/" + e->d_name) : e->d_type == DT_REG;
    if (regular) out.emplace_back(e->d_name);
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The stored files of one pass, read and deciphered ahead of the sending on
// a thread of its own, at most two ahead. The disk is asked for the data of
// the next sixteen beforehand, so that files stored in an earlier session
// come from the disk while requests wait. Reading ahead deletes nothing: a
// file goes only when the worker has sent it.
class CSubmissionWorker::FileFeed {
 public:
  struct File {
    std::string path;
    int fd = -1;  // open when read; the worker hands it on or closes it
    StoredFileRead read = StoredFileRead::Unreadable;
    std::u16string text;
  };

  FileFeed(const std::string& folder, const std::vector<std::string>& names, std::u16string_view opening)
      : opening_(opening) {
    for (const std::string& name : names) paths_.push_back(folder + "/" + name);
    if (!paths_.empty()) thread_ = std::thread([this] { Loop(); });
  }

  ~FileFeed() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
    for (File& f : ready_)
      if (f.fd >= 0) close(f.fd);
  }

  // The next file in name order; false when none is left. When the thread
  // has not begun to read it (it waits for a processor), it is read here
  // rather than waited for.
  bool Next(File* out) {
    std::unique_lock lock(mutex_);
    if (taken_ == paths_.size()) return false;
    if (ready_.empty() && read_ == taken_) {
      const std::string& path = paths_[read_++];
      lock.unlock();
      *out = Read(path);
      lock.lock();
    } else {
      ready_cv_.wait(lock, [this] { return !ready_.empty(); });
      *out = std::move(ready_.front());
      ready_.pop_front();
    }
    ++taken_;
    lock.unlock();
    work_.notify_one();  // room for the next
    return true;
  }

 private:
  static constexpr size_t kAhead = 2, kAsked = 16;

  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      AskFor(lock, read_ + kAsked);
      work_.wait(lock, [this] { return stop_ || CanRead(); });
      if (stop_) return;
      const std::string& path = paths_[read_++];
      lock.unlock();
      File f = Read(path);
      lock.lock();
      ready_.push_back(std::move(f));
      ready_cv_.notify_one();
    }
  }

  // Asks the disk for the data of the files before `end` not yet asked for,
  // without waiting for it; the page cache keeps what comes.
  void AskFor(std::unique_lock<std::mutex>& lock, size_t end) {
    end = std::min(end, paths_.size());
    if (asked_ >= end) return;
    const size_t from = std::max(asked_, read_);
    asked_ = end;
    lock.unlock();
    for (size_t i = from; i < end; ++i) {
      const int fd = open(paths_[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) continue;
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
      close(fd);
    }
    lock.lock();
  }

  bool CanRead() const { return read_ < paths_.size() && ready_.size() < kAhead; }

  File Read(const std::string& path) const {
    File f;
    f.path = path;
    // A plain copy left by an older run goes first.
    const std::string copy = path + ".tmp";
    if (IsRegularFile(copy)) unlink(copy.c_str());
    f.fd = OpenRegularFile(path, O_NOFOLLOW);
    f.read = ReadStoredFile(f.fd, opening_, &f.text);
    return f;
  }

  const std::u16string_view opening_;
  std::vector<std::string> paths_;
  std::mutex mutex_;
  std::condition_variable work_, ready_cv_;
  std::deque<File> ready_;
  size_t read_ = 0, taken_ = 0, asked_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// Sent files, each unlinked while open. Removing a name is cheap; giving back
// the inode and blocks happens when the last reference goes and can wait for
// the disk (a file system that discards freed blocks does so file by file).
// A run keeps every sent file referenced so that none of that competes with
// its requests, and a thread of their own lets them go once the run has
// ended. Each is held by a one-page mapping that nothing reads, not by its
// descriptor, so that a run of any length stays within the descriptor limit:
// mappings are bounded by the system's map count, of which a run takes at
// most half. Beyond that the thread lets the oldest go while the run goes on.
// A file that cannot be mapped is closed at once.
class CSubmissionWorker::SentFiles {
 public:
  SentFiles() {
    long most = 65530;  // the kernel's default
    if (std::FILE* f = std::fopen("/proc/sys/vm/max_map_count", "re")) {
      if (std::fscanf(f, "%ld", &most) != 1) most = 65530;
      std::fclose(f);
    }
    held_ = size_t(std::max(1L, most / 2));
    page_ = size_t(sysconf(_SC_PAGESIZE));
    thread_ = std::thread([this] { Loop(); });
  }

  ~SentFiles() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    thread_.join();
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }

  // Takes the sent file's descriptor and closes it. Past the limit the thread
  // lets the oldest go; when it falls behind by as many again, the run lets
  // one go itself.
  void Add(int fd) {
    void* map = mmap(nullptr, page_, PROT_NONE, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    void* oldest = nullptr;
    bool over;
    {
      std::lock_guard lock(mutex_);
      maps_.push_back(map);
      over = maps_.size() > held_;
      if (maps_.size() + releasing_ > 2 * held_) {
        oldest = maps_.front();
        maps_.pop_front();
      }
    }
    if (over) work_.notify_one();
    if (oldest) munmap(oldest, page_);
  }

  // The run has ended: everything held goes.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    work_.notify_one();
  }

 private:
  void Loop() {
    std::deque<void*> releasing;
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || (!maps_.empty() && (!holding_ || maps_.size() > held_)); });
      if (maps_.empty()) return;  // stopped
      if (holding_ && !stop_) {
        // Over the limit while the run goes on: the oldest, one at a time.
        releasing.push_back(maps_.front());
        maps_.pop_front();
      } else {
        releasing.swap(maps_);
      }
      releasing_ = releasing.size();
      lock.unlock();
      for (void* map : releasing) munmap(map, page_);
      releasing.clear();
      lock.lock();
      releasing_ = 0;
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<void*> maps_;
  size_t releasing_ = 0;  // taken by the thread, not yet let go
  size_t held_ = 0, page_ = 0;
  bool holding_ = false, stop_ = false;
  std::thread thread_;
};

std::vector<std::string> FindSubmitFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title) + u"_", u".qzr", 0, false);
}

// Exactly "<title>.qzu": a longer name belongs to another title.
std::vector<std::string> FindCourseFiles(const std::string& folder, const WString& title) {
  return FindFiles(folder, SafeFileNamePart(title), u".qzu", 0, true);
}

CSubmissionWorker::CSubmissionWorker() : sent_(std::make_unique<SentFiles>()) {}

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
  if (std::find(fileErrors_.begin(), fileErrors_.end(), text) == fileErrors_.end()) fileErrors_.push_back(text);
}

std::vector<WString> CSubmissionWorker::Errors() const {
  std::lock_guard lock(errorsMutex_);
  std::vector<WString> all = errors_;
  for (const WString& text : fileErrors_)
    if (std::find(all.begin(), all.end(), text) == all.end()) all.push_back(text);
  return all;
}

void CSubmissionWorker::ReportNotice(const WString& text) {
  std::lock_guard lock(errorsMutex_);
  if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) notices_.push_back(text);
}

std::vector<WString> CSubmissionWorker::Notices() const {
  std::lock_guard lock(errorsMutex_);
  return notices_;
}

std::vector<CSubmissionWorker::NotSendable> CSubmissionWorker::NotSendableFiles() const {
  std::lock_guard lock(errorsMutex_);
  return notSendable_;
}

void CSubmissionWorker::SettleFileErrors(const std::string& path, bool notSendable) {
  std::lock_guard lock(errorsMutex_);
  if (notSendable) {
    NotSendable entry;
    entry.name = path.substr(path.rfind('/') + 1);
    for (const WString& text : fileErrors_) entry.reason += (entry.reason.IsEmpty() ? u"" : u" ") + text;
    notSendable_.push_back(std::move(entry));
  } else {
    for (const WString& text : fileErrors_)
      if (std::find(errors_.begin(), errors_.end(), text) == errors_.end()) errors_.push_back(text);
  }
  fileErrors_.clear();
}

void CSubmissionWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

int CSubmissionWorker::Run(const SenderJob& job) {
  sent_->Hold();
  const int cancelled = RunPasses(job);
  sent_->Release();
  return cancelled;
}

int CSubmissionWorker::RunPasses(const SenderJob& job) {
  if (cancel_.load()) return 1;
  // Another sender of this folder (a second ResultSender, or the viewer
  // sending a new result) finishes first; the files are listed after it.
  ResultsFolderLock lock(job.folder);
  if (!lock.Acquire([this] { return !cancel_.load(); })) return 1;
  if (RunFiles(job, FindSubmitFiles(job.folder, job.title), false)) return 1;
  if (!job.disconn) return 0;
  if (cancel_.load()) return 1;
  return RunFiles(job, FindCourseFiles(job.folder, job.title), true);
}

int CSubmissionWorker::RunFiles(const SenderJob& job, const std::vector<std::string>& names, bool course) {
  FileFeed feed(job.folder, names, course ? u"<?xml" : u"<submitto>");
  FileFeed::File file;
  while (feed.Next(&file)) {
    if (file.read != StoredFileRead::Ok) {
      // Unreadable or damaged: reported, counted and kept; never sent empty.
      if (file.fd >= 0) close(file.fd);
      ReportError(LoadResString(course ? IDS_COURSE_RESULTS_FILE_ERROR : IDS_TEST_RESULTS_FILE_ERROR));
      SettleFileErrors(file.path, false);
      failed_.fetch_add(1);
      continue;
    }
    if (cancel_.load()) {
      close(file.fd);
      return 1;
    }
    int result;
    if (course) result = courseSubmitter_ ? courseSubmitter_(file.text) : PostLmsData(file.text, job.debug);
    else result = testSubmitter_ ? testSubmitter_(file.text) : SubmitResultFile(file.text, job.subject);
    const bool notSendable = result == SUBMIT_NOT_SENDABLE && !course;
    SettleFileErrors(file.path, notSendable);
    if (notSendable) {
      // Kept, out of the next runs' way: no retry can send it.
      const std::string kept = file.path + kNotSendableEnding;
      if (access(kept.c_str(), F_OK) == 0 || rename(file.path.c_str(), kept.c_str()) != 0) failed_.fetch_add(1);
      close(file.fd);
      continue;
    }
    if (result == 0) {
      submitted_.fetch_add(1);
      // The server has the results: the file goes before the next is sent,
      // even when a cancel came meanwhile, so that nothing is sent twice.
      // Debug runs keep course files.
      if (!(course && job.debug) && unlink(file.path.c_str()) == 0) {
        sent_->Add(file.fd);
        continue;
      }
    } else {
      failed_.fetch_add(1);
    }
    close(file.fd);
  }
  return 0;
}
