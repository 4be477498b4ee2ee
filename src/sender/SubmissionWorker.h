// The sender's worker: finds the stored result files of one title in a
// folder, deciphers each in memory, submits it and deletes it once the
// server has taken it. Runs on a thread of its own; the cancel flag is read
// before each file is submitted, never during a submission. The disk space
// of deleted files is given back after the run, at the latest when the
// worker is destroyed.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

struct SenderJob {
  WString title;
  std::string folder;  // UTF-8 file-system path
  WString subject = u"subject";
  bool disconn = false;
  bool debug = false;
  HWND owner = nullptr;  // owner of the worker's message boxes
};

// Names of the stored files of `title` in `folder`, sorted: submit files
// ("<title>_*.qzr") and the course results file ("<title>.qzu").
std::vector<std::string> FindSubmitFiles(const std::string& folder, const WString& title);
std::vector<std::string> FindCourseFiles(const std::string& folder, const WString& title);

class CSubmissionWorker {
 public:
  // Answers whether a submission of stored text went through (0) or not.
  using Submitter = std::function<int(std::u16string_view text)>;

  CSubmissionWorker();
  ~CSubmissionWorker();  // cancels and joins
  CSubmissionWorker(const CSubmissionWorker&) = delete;
  CSubmissionWorker& operator=(const CSubmissionWorker&) = delete;

  // Starts the thread; `done` is called on it at the end with 1 when it
  // stopped for a cancel, else 0.
  void Start(const SenderJob& job, std::function<void(int cancelled)> done);
  // Runs on the calling thread; answers what `done` would get.
  int Run(const SenderJob& job);
  void Cancel() { cancel_.store(true); }
  bool IsCancelled() const { return cancel_.load(); }
  // Waits for the thread to end.
  void Join();
  bool IsRunning() const { return running_.load(); }

  int Submitted() const { return submitted_.load(); }
  int Failed() const { return failed_.load(); }
  // Keeps an error of the run (each text once) for the summary at its end,
  // so that a run of many failing files asks for one click, not one each.
  void ReportError(const WString& text);
  std::vector<WString> Errors() const;
  // Keeps a notice of the run (each text once) for the same summary.
  void ReportNotice(const WString& text);
  std::vector<WString> Notices() const;
  // The stored results that no retry can send (their target is unusable),
  // each with why: kept, renamed with kNotSendableEnding so that later runs
  // do not try them again, and listed once in the summary.
  struct NotSendable {
    std::string name;  // the stored file's name as it was
    WString reason;
  };
  static constexpr const char* kNotSendableEnding = ".notsendable";
  std::vector<NotSendable> NotSendableFiles() const;

  // Replace the submission calls (tests).
  void SetTestSubmitter(Submitter s) { testSubmitter_ = std::move(s); }
  void SetCourseSubmitter(Submitter s) { courseSubmitter_ = std::move(s); }

 private:
  class FileFeed;
  class SentFiles;
  // 1 when stopped by a cancel.
  int RunPasses(const SenderJob& job);
  int RunFiles(const SenderJob& job, const std::vector<std::string>& names, bool course);

  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> submitted_{0};
  std::atomic<int> failed_{0};
  std::thread thread_;
  mutable std::mutex errorsMutex_;
  std::vector<WString> errors_;
  std::vector<WString> notices_;
  std::vector<WString> fileErrors_;  // reported while the current file was sent
  std::vector<NotSendable> notSendable_;
  // The current file's reports go to the run's errors, or, when no retry can
  // send it, with the file to the not-sendable list.
  void SettleFileErrors(const std::string& path, bool notSendable);
  Submitter testSubmitter_;
  Submitter courseSubmitter_;
  std::unique_ptr<SentFiles> sent_;
};
