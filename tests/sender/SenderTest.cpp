// The sender's options, its file search, its worker, its dialogs in the
// headless host and the program end to end against a loopback server.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "actions/SubmitFile.h"
#include "actions/SubmitResults.h"
#include "common/Crypto.h"
#include "common/StringIds.h"
#include "common/TextRoutines.h"
#include "net/LoopbackServer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/Codec.h"
#include "platform/ui/MessageLoop.h"
#include "sender/ResultSenderDlg.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"
#include "sender/SubmissionWorker.h"
#include "sender/SubmitResultsDlg.h"
#include "support/ChildEnd.h"
#include "support/ScopedSubmitSettings.h"

namespace {

std::string MakeDir(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return path;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Descriptors of this process open on files of `folder`, deleted ones too.
int OpenFilesIn(const std::string& folder) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    char target[4096];
    const ssize_t n = readlinkat(dirfd(dir), e->d_name, target, sizeof target - 1);
    if (n > 0 && std::string_view(target, size_t(n)).starts_with(folder + "/")) ++count;
  }
  closedir(dir);
  return count;
}

// Files of `folder` this process holds: open descriptors and mappings.
int HeldFilesIn(const std::string& folder) {
  int count = OpenFilesIn(folder);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(" " + folder + "/") != std::string::npos) ++count;
  return count;
}

// Whether the first page of the file at `path` is in the page cache; with
// `drop`, it is dropped from it first (written to the disk before).
bool InPageCache(const std::string& path, bool drop = false) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (drop) {
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return false;
  unsigned char resident = 0;
  const bool in = mincore(map, page, &resident) == 0 && (resident & 1);
  munmap(map, page);
  return in;
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++count;
  if (dir) closedir(dir);
  return count - 3;  // ".", ".." and the listing's own
}

// A stored submission of a test named `name` for `target`.
void StoreSubmission(const std::string& path, const std::string& name, const std::string& target, int type = 3) {
  WString body =
      WString::FromUtf8("<venduletest>\n\t<testname>" + name + "</testname>\n\t<score>80</score>\n</venduletest>\n");
  ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(path), body, WString::FromUtf8(target), type, false));
}

// `count` results of the title "Course" ("Course_Test000.qzr" on), test
// names "Result 0" on, each to be sent to `target`.
void StoreCourseResults(const std::string& dir, int count, const std::string& target) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Course_Test%03d.qzr", i);
    StoreSubmission(dir + "/" + name, "Result " + std::to_string(i), target);
  }
}

TEST(SenderOptions, OptionValues) {
  struct Case {
    std::vector<WString> args;
    const char16_t* option;
    bool found;
    const char16_t* value;
  } cases[] = {
      {{u"/TITLE=\"Unit 1_ Basics\"", u"/DIR=\"/tmp/x/\""}, u"/TITLE=", true, u"Unit 1_ Basics"},
      {{u"/TITLE=Unit 1", u"/Q"}, u"/TITLE=", true, u"Unit 1"},
      {{u"/TITLE=\"Unit 1", u"/Q"}, u"/TITLE=", false, u"old"},
      {{u"/TITLE=\"", u"/Q"}, u"/TITLE=", false, u"old"},
      {{u"/DIR=\"/tmp/x/\"", u"/Q"}, u"/DIR=", true, u"/tmp/x/"},
      {{u"/SUBJECT=", u"/DIR=/a"}, u"/SUBJECT=", true, u""},
      // An option inside another argument's value is not an option.
      {{u"/TITLE=a/DIR=b"}, u"/DIR=", false, u"old"},
      {{u"/q", u"/DISCONN"}, u"/Q", false, u"old"},
      {{}, u"/TITLE=", false, u"old"},
  };
  for (const Case& c : cases) {
    WString value = u"old";
    const std::string context = c.args.empty() ? std::string() : c.args.front().ToUtf8();
    EXPECT_EQ(CSenderApp::GetOptionValue(c.args, c.option, &value), c.found) << context;
    EXPECT_EQ(value, c.value) << context;
  }
  // Flags are whole arguments.
  EXPECT_TRUE(CSenderApp::GetOptionValue({u"/TITLE=x", u"/Q"}, u"/Q", nullptr));
  EXPECT_FALSE(CSenderApp::GetOptionValue({u"/QUIET"}, u"/Q", nullptr));
  EXPECT_FALSE(CSenderApp::GetOptionValue({u"/TITLE=/DEBUG"}, u"/DEBUG", nullptr));
}

TEST(SenderOptions, ArgumentVector) {
  CSenderApp app;
  app.ReadOptions({u"/TITLE=Unit 1_ Basics", u"/DIR=/tmp/results/", u"/SUBJECT=\"My results\"", u"/DISCONN", u"/q"});
  EXPECT_EQ(app.m_strTitle, u"Unit 1_ Basics");
  EXPECT_EQ(app.m_strDir, u"/tmp/results/");
  EXPECT_EQ(app.m_strSubject, u"My results");
  EXPECT_TRUE(app.m_bDisconn);
  EXPECT_FALSE(app.m_bDebug);
  EXPECT_TRUE(app.m_bShowRemoveIcon);  // the quiet option is "/Q"
  EXPECT_EQ(app.m_strAppName, u"Vendule Results Submission");

  CSenderApp unterminated;
  unterminated.ReadOptions({u"/TITLE=\"Unit", u"/DIR=/tmp"});
  EXPECT_TRUE(unterminated.m_strTitle.IsEmpty());
}

class SenderFolderTest : public ::testing::Test {
 protected:
  host::HeadlessHost host_;
  TempFolder folder_{"VenduleSender-"};
  std::string Path(const std::string& name) const { return folder_.GetPath() + "/" + name; }
};

TEST_F(SenderFolderTest, OnlyThisTitlesFilesAreTaken) {
  for (const char* name : {"Quiz_a.qzr", "Quiz_b.qzr", "quiz_c.QZR", "Quizzes_a.qzr", "Quiz.qzr", "Quiz_a.qzr.tmp",
                           "Quiz.qzu", "Quiz2.qzu", "Other.qzu", "Quiz_x.txt"})
    std::ofstream(Path(name)) << "x";
  MakeDir(Path("Quiz_dir.qzr"));
  symlink(Path("Quiz_a.qzr").c_str(), Path("Quiz_link.qzr").c_str());
  EXPECT_EQ(FindSubmitFiles(folder_.GetPath(), u"Quiz"),
            (std::vector<std::string>{"Quiz_a.qzr", "Quiz_b.qzr", "quiz_c.QZR"}));
  EXPECT_EQ(FindCourseFiles(folder_.GetPath(), u"Quiz"), (std::vector<std::string>{"Quiz.qzu"}));
}

TEST_F(SenderFolderTest, DamagedFilesAreReportedAndKept) {
  StoreSubmission(Path("T_good.qzr"), "Good", "http://h/x");
  std::ofstream(Path("T_bad.qzr")) << "AD not really enciphered";
  std::ofstream(Path("T_stale.qzr.tmp")) << "plain text left by an older run";
  StoreSubmission(Path("T_stale.qzr"), "Stale", "http://h/x");
  // A valid file grown past the size a stored file may have.
  StoreSubmission(Path("T_huge.qzr"), "Huge", "http://h/x");
  ASSERT_EQ(truncate(Path("T_huge.qzr").c_str(), off_t(kMaxStoredFileBytes) + 1), 0);
  CSubmissionWorker worker;
  std::vector<std::u16string> sent;
  worker.SetTestSubmitter([&](std::u16string_view text) {
    sent.emplace_back(text);
    return 0;
  });
  SenderJob job;
  job.title = u"T";
  job.folder = folder_.GetPath();
  EXPECT_EQ(worker.Run(job), 0);
  EXPECT_EQ(worker.Submitted(), 2);
  EXPECT_EQ(worker.Failed(), 2);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& t : sent) EXPECT_NE(t.find(u"<submitto>http://h/x</submitto>"), std::u16string::npos);
  EXPECT_TRUE(FileExists(Path("T_bad.qzr")));
  EXPECT_TRUE(FileExists(Path("T_huge.qzr")));
  EXPECT_FALSE(FileExists(Path("T_good.qzr")));
  EXPECT_FALSE(FileExists(Path("T_stale.qzr.tmp")));
  // Kept for the run's summary, not shown on the way.
  EXPECT_TRUE(host_.MessageBoxes().empty());
  EXPECT_EQ(worker.Errors(), std::vector<WString>{LoadResString(IDS_TEST_RESULTS_FILE_ERROR)});
}

TEST_F(SenderFolderTest, ACancelStopsBeforeTheNextFileAndSendsNothingTwice) {
  for (const char* n : {"T_1.qzr", "T_2.qzr", "T_3.qzr"}) StoreSubmission(Path(n), n, "http://h/x");
  auto worker = std::make_unique<CSubmissionWorker>();
  int calls = 0;
  worker->SetTestSubmitter([&](std::u16string_view) {
    if (++calls == 2) worker->Cancel();  // the cancel comes during the second submission
    return 0;
  });
  SenderJob job;
  job.title = u"T";
  job.folder = folder_.GetPath();
  EXPECT_EQ(worker->Run(job), 1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(worker->Submitted(), 2);
  // The second file went through: it is gone, so the next run does not send it again.
  EXPECT_FALSE(FileExists(Path("T_1.qzr")));
  EXPECT_FALSE(FileExists(Path("T_2.qzr")));
  EXPECT_TRUE(FileExists(Path("T_3.qzr")));
  // Once the worker is gone, nothing of the folder is open: the sent files'
  // space is back, and what was read ahead is closed.
  worker.reset();
  EXPECT_EQ(HeldFilesIn(folder_.GetPath()), 0);
}

// Results stored in an earlier session are on the disk, not in memory: while
// the first request waits, the next files' data are fetched, more of them
// than the two read ahead.
TEST_F(SenderFolderTest, TheNextFilesDataAreFetchedWhileARequestWaits) {
  const int files = 12;
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back(Path("T_" + std::to_string(100 + i) + ".qzr"));
    StoreSubmission(paths.back(), "R", "http://h/x");
  }
  for (const std::string& path : paths)
    if (InPageCache(path, true)) GTEST_SKIP() << "the folder's file system keeps its files in memory";
  CSubmissionWorker worker;
  bool fetched = false;
  int calls = 0;
  worker.SetTestSubmitter([&](std::u16string_view) {
    if (++calls > 1) return 0;
    // Files beyond the two read ahead, each wanted in the cache within 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      fetched = std::all_of(paths.begin() + 4, paths.end(), [](const std::string& p) { return InPageCache(p); });
      if (fetched || std::chrono::steady_clock::now() > deadline) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  SenderJob job;
  job.title = u"T";
  job.folder = folder_.GetPath();
  EXPECT_EQ(worker.Run(job), 0);
  EXPECT_EQ(calls, files);
  EXPECT_TRUE(fetched) << "the data of files 5 to 12 never came into the page cache while the first was sent";
}

// While a file is sent, every file sent before it is gone and every file
// after it (read ahead or not) is still there; a refused one stays.
TEST_F(SenderFolderTest, EachSentFileIsGoneBeforeTheNextIsSent) {
  const std::vector<std::string> names = {"T_1.qzr", "T_2.qzr", "T_3.qzr", "T_4.qzr", "T_5.qzr", "T_6.qzr"};
  for (const std::string& n : names) StoreSubmission(Path(n), n, "http://h/x");
  CSubmissionWorker worker;
  std::vector<std::vector<std::string>> present;
  worker.SetTestSubmitter([&](std::u16string_view) {
    present.push_back(FindSubmitFiles(folder_.GetPath(), u"T"));
    return present.size() == 3 ? 1 : 0;  // the third is refused
  });
  SenderJob job;
  job.title = u"T";
  job.folder = folder_.GetPath();
  EXPECT_EQ(worker.Run(job), 0);
  ASSERT_EQ(present.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    std::vector<std::string> expected;
    if (k > 2) expected.push_back("T_3.qzr");
    expected.insert(expected.end(), names.begin() + ptrdiff_t(k), names.end());
    EXPECT_EQ(present[k], expected) << "sending " << names[k];
  }
  EXPECT_EQ(FindSubmitFiles(folder_.GetPath(), u"T"), std::vector<std::string>{"T_3.qzr"});
  EXPECT_EQ(worker.Submitted(), 5);
  EXPECT_EQ(worker.Failed(), 1);
}

// A sent file's name goes at once; its space comes back after the run, while
// the worker still exists. A process with few descriptors left still opens
// every stored file: more files than its limit are all sent, none reported
// unreadable.
TEST_F(SenderFolderTest, SentFilesGiveTheirSpaceBackAndStayWithinTheDescriptorLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const rlim_t low = rlim_t(OpenDescriptors()) * 2 + 40;
  ASSERT_LE(low, saved.rlim_cur);
  const int files = int(low) + 20;
  for (int i = 0; i < files; ++i) StoreSubmission(Path("T_" + std::to_string(1000 + i) + ".qzr"), "R", "http://h/x");
  rlimit limit = saved;
  limit.rlim_cur = low;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  CSubmissionWorker worker;
  int calls = 0;
  worker.SetTestSubmitter([&](std::u16string_view) {
    ++calls;
    return 0;
  });
  SenderJob job;
  job.title = u"T";
  job.folder = folder_.GetPath();
  const int code = worker.Run(job);
  int open = HeldFilesIn(folder_.GetPath());
  for (int i = 0; i < 2000 && open > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    open = HeldFilesIn(folder_.GetPath());
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(calls, files);
  EXPECT_EQ(worker.Submitted(), files);
  EXPECT_EQ(worker.Failed(), 0);
  EXPECT_TRUE(worker.Errors().empty());
  EXPECT_TRUE(FindSubmitFiles(folder_.GetPath(), u"T").empty());
  EXPECT_EQ(open, 0);
}

// A run holds every file it sent until it ends, however many, so that no
// deletion waits for the disk while the run sends: by a mapping, not a
// descriptor, so that a low descriptor limit (300 files, more than the limit)
// neither bounds them nor is changed.
TEST_F(SenderFolderTest, EverySentFileIsHeldUntilTheRunEndsBeyondTheDescriptorLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const rlim_t low = rlim_t(OpenDescriptors()) * 2 + 40;
  const int files = 300;
  ASSERT_LT(low, rlim_t(files));
  ASSERT_LE(low, saved.rlim_cur);
  for (int i = 0; i < files; ++i) StoreSubmission(Path("T_" + std::to_string(1000 + i) + ".qzr"), "R", "http://h/x");
  rlimit limit = saved;
  limit.rlim_cur = low;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  int heldAtLast = 0, mostOpen = 0, calls = 0;
  rlimit during{};
  {
    CSubmissionWorker worker;
    worker.SetTestSubmitter([&](std::u16string_view) {
      mostOpen = std::max(mostOpen, OpenFilesIn(folder_.GetPath()));
      if (++calls == files) {
        heldAtLast = HeldFilesIn(folder_.GetPath());
        getrlimit(RLIMIT_NOFILE, &during);
      }
      return 0;
    });
    SenderJob job;
    job.title = u"T";
    job.folder = folder_.GetPath();
    EXPECT_EQ(worker.Run(job), 0);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(calls, files);
  EXPECT_EQ(heldAtLast, files);  // the 299 sent and the one being sent
  // The one being sent, two read ahead, one being read and one whose data the disk is asked for.
  EXPECT_LE(mostOpen, 5);
  EXPECT_EQ(during.rlim_cur, low);
  EXPECT_EQ(HeldFilesIn(folder_.GetPath()), 0);
}

// Where the hard limit is low too, a run sends twice as many files as the
// limit, holds them all until it ends and opens few at a time. Run in a
// child process, whose hard limit may go down for good.
TEST_F(SenderFolderTest, SentFilesStayWithinALimitThatCannotBeRaised) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from a process with threads";
#endif
#endif
  const rlim_t low = rlim_t(OpenDescriptors()) * 2 + 40;
  const int files = int(low) * 2;
  for (int i = 0; i < files; ++i) StoreSubmission(Path("T_" + std::to_string(1000 + i) + ".qzr"), "R", "http://h/x");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{low, low};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
    int most = 0, calls = 0, heldAtLast = 0;
    {
      CSubmissionWorker worker;
      worker.SetTestSubmitter([&](std::u16string_view) {
        most = std::max(most, OpenFilesIn(folder_.GetPath()));
        if (++calls == files) heldAtLast = HeldFilesIn(folder_.GetPath());
        return 0;
      });
      SenderJob job;
      job.title = u"T";
      job.folder = folder_.GetPath();
      const int code = worker.Run(job);
      if (code != 0 || calls != files || worker.Submitted() != files || worker.Failed() != 0) _exit(11);
    }
    // The one being sent, two read ahead, one being read and one asked for.
    if (most > 5) _exit(13);
    if (heldAtLast != files) _exit(12);
    if (!FindSubmitFiles(folder_.GetPath(), u"T").empty()) _exit(14);
    if (HeldFilesIn(folder_.GetPath()) != 0) _exit(15);
    _exit(0);
  }
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child's run did not end within 120 s";
  }
  ASSERT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SenderFolderTest, CourseFilesOnlyWithDisconnAndKeptInDebug) {
  StoreSubmission(Path("T_1.qzr"), "One", "http://h/x");
  std::string xml = "<?xml version=\"1.0\"?>\r\n<assignableunit>\r\n</assignableunit>\r\n";
  CCrypto crypto;
  std::vector<BYTE> sealed;
  ASSERT_TRUE(crypto.Encrypt(reinterpret_cast<const BYTE*>(xml.data()), xml.size(), sealed));
  ASSERT_EQ(ReplaceFileAtomically(Path("T.qzu"), std::string(sealed.begin(), sealed.end()), 0600, true), 0);

  struct Case {
    bool disconn, debug;
    int courseCalls;
    bool courseFileLeft;
  } cases[] = {{false, false, 0, true}, {true, true, 1, true}, {true, false, 1, false}};
  for (const Case& c : cases) {
    CSubmissionWorker worker;
    int courseCalls = 0;
    worker.SetTestSubmitter([](std::u16string_view) { return 1; });
    worker.SetCourseSubmitter([&](std::u16string_view text) {
      EXPECT_TRUE(text.starts_with(u"<?xml"));
      ++courseCalls;
      return 0;
    });
    SenderJob job;
    job.title = u"T";
    job.folder = folder_.GetPath();
    job.disconn = c.disconn;
    job.debug = c.debug;
    EXPECT_EQ(worker.Run(job), 0);
    EXPECT_EQ(courseCalls, c.courseCalls);
    EXPECT_EQ(FileExists(Path("T.qzu")), c.courseFileLeft);
    EXPECT_TRUE(FileExists(Path("T_1.qzr")));  // its submission failed
  }
}

// The sender run in this process with the headless host.
class SenderDialogTest : public SenderFolderTest {
 protected:
  int RunSender(const std::vector<std::string>& args) {
    CSenderApp app;
    return app.Run(args);
  }
};

TEST_F(SenderDialogTest, ExitCodesAndSummaries) {
  loopback::Server server(MakeDir(Path("server")), {});
  ASSERT_TRUE(server.Start());
  SubmitSettings s = GetSubmitSettings();
  s.timeoutMs = 5000;
  ScopedSubmitSettings scoped(s);
  const std::string dir = MakeDir(Path("results"));

  EXPECT_EQ(RunSender({}), SENDER_CANCELLED);
  EXPECT_EQ(host_.MessageBoxes().back().text, LoadSenderString(IDS_SENDER_BAD_TEST_ARGUMENTS));
  EXPECT_EQ(RunSender({"/DISCONN", "/DIR=" + dir}), SENDER_CANCELLED);
  EXPECT_EQ(host_.MessageBoxes().back().text, LoadSenderString(IDS_SENDER_BAD_COURSE_ARGUMENTS));
  EXPECT_EQ(host_.MessageBoxes().back().caption, u"Vendule Results Submission");

  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir + "/"}), SENDER_NOTHING_FOUND);
  EXPECT_EQ(host_.MessageBoxes().back().text, LoadSenderString(IDS_SENDER_NO_TEST_RESULTS));
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir, "/DISCONN"}), SENDER_NOTHING_FOUND);
  EXPECT_EQ(host_.MessageBoxes().back().text, LoadSenderString(IDS_SENDER_NO_COURSE_RESULTS));

  StoreSubmission(dir + "/Quiz_a.qzr", "A", server.Base() + "/in");
  StoreSubmission(dir + "/Quiz_b.qzr", "B", server.Base() + "/status/500");
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir}), SENDER_FAILURES);
  // One box: the summary, with the refused request's error.
  EXPECT_EQ(host_.MessageBoxes().back().text,
            WString::Format(LoadSenderString(IDS_SENDER_TESTS_PARTLY_SUBMITTED).view(), 1, 1) + u"\n\n" +
                LoadResString(IDS_TEST_SEND_FAILED));
  EXPECT_FALSE(FileExists(dir + "/Quiz_a.qzr"));
  EXPECT_TRUE(FileExists(dir + "/Quiz_b.qzr"));

  StoreSubmission(dir + "/Quiz_b.qzr", "B", server.Base() + "/in");
  host_.ClearMessageBoxes();
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir, "/Q"}), SENDER_ALL_SUBMITTED);
  EXPECT_TRUE(host_.MessageBoxes().empty());
  EXPECT_FALSE(FileExists(dir + "/Quiz_b.qzr"));
}

// Offline (nothing listens on the results' port), eight stored results and a
// damaged one make one message box for the run: the summary, with the
// network error and the damaged file's error once each.
TEST_F(SenderDialogTest, OfflineRunShowsOneErrorBox) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(probe);  // bound, never listened: connections are refused
  const std::string target = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/in";
  const std::string dir = MakeDir(Path("results"));
  StoreCourseResults(dir, 8, target);
  std::ofstream(dir + "/Course_Test999.qzr") << "AD not really enciphered";
  host_.ClearMessageBoxes();
  EXPECT_EQ(RunSender({"/TITLE=Course", "/DIR=" + dir}), SENDER_FAILURES);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  const std::string text = host_.MessageBoxes()[0].text.ToUtf8();
  EXPECT_EQ(text.rfind(LoadSenderString(IDS_SENDER_TESTS_NOT_SUBMITTED).ToUtf8(), 0), 0u) << text;
  // The rest: the damaged file's error and the network error, once each.
  std::string rest = text.substr(LoadSenderString(IDS_SENDER_TESTS_NOT_SUBMITTED).ToUtf8().size());
  const std::string damaged = "\n\n" + LoadResString(IDS_TEST_RESULTS_FILE_ERROR).ToUtf8();
  const size_t at = rest.find(damaged);
  ASSERT_NE(at, std::string::npos) << text;
  rest.erase(at, damaged.size());
  ASSERT_GT(rest.size(), 2u) << text;
  EXPECT_EQ(rest.find("\n\n" + rest.substr(2), 2), std::string::npos) << text;
  EXPECT_EQ(FindSubmitFiles(dir, u"Course").size(), 9u);  // nothing lost
}

// Stored results of every kind, online: sent, refused by the server, handed
// to the mail program, and three that no retry can send (a refused and an
// empty mail recipient, an address with junk after its port). The run shows
// one box, which lists those three once each with why; they stay, renamed
// out of the next run's way, and that run tries them no more.
TEST_F(SenderDialogTest, EveryKindOfStoredResultMakesOneSummary) {
  ASSERT_EQ(access("/usr/bin/xdg-email", X_OK), 0) << "xdg-utils is needed";
  loopback::Server server(MakeDir(Path("server")), {});
  ASSERT_TRUE(server.Start());
  SubmitSettings s = GetSubmitSettings();
  s.timeoutMs = 5000;
  ScopedSubmitSettings scoped(s);
  const std::string bin = MakeDir(Path("bin"));
  std::ofstream(bin + "/xdg-email-hook.sh") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Path("mails") << "'\n";
  chmod((bin + "/xdg-email-hook.sh").c_str(), 0700);
  const char* path = getenv("PATH");
  const std::string oldPath = path ? path : "";
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  const std::string dir = MakeDir(Path("results"));
  StoreSubmission(dir + "/Quiz_a.qzr", "A", server.Base() + "/in");
  StoreSubmission(dir + "/Quiz_b.qzr", "B", server.Base() + "/status/500");
  StoreSubmission(dir + "/Quiz_c.qzr", "C", "tutor@example.org", 1);
  StoreSubmission(dir + "/Quiz_d.qzr", "D", "teacher", 1);
  StoreSubmission(dir + "/Quiz_e.qzr", "E", "", 1);
  StoreSubmission(dir + "/Quiz_f.qzr", "F", "http://127.0.0.1:80abc/in");
  host_.ClearMessageBoxes();
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir}), SENDER_FAILURES);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  const WString expected =
      WString::Format(LoadSenderString(IDS_SENDER_TESTS_PARTLY_SUBMITTED).view(), 2, 1) + u"\n\n" +
      LoadResString(IDS_TEST_SEND_FAILED) + u"\n\n" +
      WString::Format(LoadSenderString(IDS_SENDER_NOT_SENDABLE).view(), WString::FromUtf8(dir)) +
      u"\nQuiz_d.qzr: This is not a plain mail address: teacher\nQuiz_e.qzr: The mail has no recipient.\n"
      u"Quiz_f.qzr: The title's submit address cannot be used (its port is no number from 1 to 65535): "
      u"http://127.0.0.1:80abc/in";
  EXPECT_EQ(host_.MessageBoxes()[0].text, expected);
  std::ifstream mails(Path("mails"));
  std::string mailed((std::istreambuf_iterator<char>(mails)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mailed.rfind("mailto:tutor@example.org?", 0), 0u) << mailed;
  EXPECT_FALSE(FileExists(dir + "/Quiz_a.qzr"));
  EXPECT_FALSE(FileExists(dir + "/Quiz_c.qzr"));
  EXPECT_TRUE(FileExists(dir + "/Quiz_b.qzr"));
  for (const char* kept : {"/Quiz_d.qzr.notsendable", "/Quiz_e.qzr.notsendable", "/Quiz_f.qzr.notsendable"})
    EXPECT_TRUE(FileExists(dir + kept)) << kept;

  // The next run tries only what may still go.
  StoreSubmission(dir + "/Quiz_b.qzr", "B", server.Base() + "/in");
  host_.ClearMessageBoxes();
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir, "/Q"}), SENDER_ALL_SUBMITTED);
  EXPECT_TRUE(host_.MessageBoxes().empty());
  EXPECT_TRUE(FileExists(dir + "/Quiz_d.qzr.notsendable"));
  setenv("PATH", oldPath.c_str(), 1);
}

// Without a mail program each mail result is left in a file to send by
// hand: the run still shows one box, the summary, which says so for each.
TEST_F(SenderDialogTest, MailsLeftInFilesAreToldInTheOneSummary) {
  loopback::Server server(MakeDir(Path("server")), {});
  ASSERT_TRUE(server.Start());
  const std::string documents = MakeDir(Path("documents"));
  SubmitSettings s = GetSubmitSettings();
  s.timeoutMs = 5000;
  s.documentsFolder = documents;
  ScopedSubmitSettings scoped(s);
  const std::string bin = MakeDir(Path("bin"));  // no xdg-email in it
  const char* path = getenv("PATH");
  const std::string oldPath = path ? path : "";
  setenv("PATH", bin.c_str(), 1);
  const std::string dir = MakeDir(Path("results"));
  StoreSubmission(dir + "/Quiz_a.qzr", "A", server.Base() + "/in");
  StoreSubmission(dir + "/Quiz_b.qzr", "B", "tutor@example.org", 1);
  StoreSubmission(dir + "/Quiz_c.qzr", "C", "head@example.org", 1);
  host_.ClearMessageBoxes();
  EXPECT_EQ(RunSender({"/TITLE=Quiz", "/DIR=" + dir}), SENDER_ALL_SUBMITTED);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  const std::string text = host_.MessageBoxes()[0].text.ToUtf8();
  EXPECT_EQ(text.rfind(WString::Format(LoadSenderString(IDS_SENDER_SOME_SUBMITTED).view(), 3).ToUtf8(), 0), 0u) << text;
  // Each mail's file, named in the summary.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(documents)) {
    ++files;
    EXPECT_NE(text.find(entry.path().string()), std::string::npos) << text;
  }
  EXPECT_EQ(files, 2);
  for (const char* recipient : {"tutor@example.org", "head@example.org"})
    EXPECT_NE(text.find(recipient), std::string::npos) << text;
}

TEST_F(SenderDialogTest, CompletionTexts) {
  struct Case {
    bool removeIcon, disconn;
    int submitted;
    UINT textId;
  } cases[] = {{false, false, 1, IDS_SENDER_TEST_SUBMITTED},
               {true, false, 3, IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON},
               {true, false, 1, IDS_SENDER_TEST_SUBMITTED_REMOVE_ICON},
               {false, true, 2, IDS_SENDER_COURSE_SUBMITTED},
               {true, true, 2, IDS_SENDER_COURSE_SUBMITTED_REMOVE_ICON}};
  for (const Case& c : cases) {
    CSenderApp app;
    app.m_bShowRemoveIcon = c.removeIcon;
    app.m_bDisconn = c.disconn;
    CSubmitResultsDlg dlg(&app, c.submitted);
    WString text;
    bool removeVisible = true;
    RECT done{}, client{}, shown{};
    host_.QueueStep([&] {
      text = dlg.GetDlgItemText(IDC_RESULT_TEXT);
      dlg.GetDlgItem(IDC_RESULT_TEXT)->GetWindowRect(&shown);
      dlg.ScreenToClient(&shown);
      removeVisible = dlg.GetDlgItem(IDC_REMOVE_ICON)->IsWindowVisible();
      dlg.GetDlgItem(IDOK)->GetWindowRect(&done);
      dlg.ScreenToClient(&done);
      dlg.GetClientRect(&client);
      dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    WString expected = LoadSenderString(c.textId);
    if (c.textId == IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON) expected = WString::Format(expected.view(), c.submitted);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(removeVisible, c.removeIcon);
    // The text starts at the margin: no empty picture area beside it.
    EXPECT_LT(shown.left, client.Width() / 20);
    EXPECT_GT(shown.Width(), client.Width() * 9 / 10);
    if (!c.removeIcon) {
      EXPECT_EQ(done.left, client.Width() / 2 - done.Width() / 2);
    }
  }
}

// Remove Icon takes away every launcher the title wrote (results, tests,
// variables), never another title's; one that cannot be removed (here a
// folder of that name) is reported, the others still go, and the dialog stays.
TEST_F(SenderDialogTest, RemoveIconDeletesEveryLauncherOfTheTitle) {
  const std::string desktop = MakeDir(Path("Desktop"));
  const char* home = getenv("HOME");
  std::string oldHome = home ? home : "";
  setenv("HOME", folder_.GetPath().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
  const char* ours[] = {"Submit Quiz Tests.desktop", "Submit Quiz Results.desktop", "Submit Quiz Variables.desktop"};
  const char* others[] = {"Submit Quiz 2 Tests.desktop", "Submit Quiz 2 Results.desktop", "Other.desktop"};
  for (const char* n : ours) std::ofstream(desktop + "/" + n) << "[Desktop Entry]\n";
  for (const char* n : others) std::ofstream(desktop + "/" + n) << "[Desktop Entry]\n";
  CSenderApp app;
  app.m_strTitle = u"Quiz";
  {
    CSubmitResultsDlg dlg(&app, 1);
    host_.QueueStep([&] { dlg.OnRemoveIcon(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  for (const char* n : ours) EXPECT_FALSE(FileExists(desktop + "/" + n)) << n;
  for (const char* n : others) EXPECT_TRUE(FileExists(desktop + "/" + n)) << n;

  std::ofstream(desktop + "/Submit Quiz Results.desktop") << "[Desktop Entry]\n";
  MakeDir(desktop + "/Submit Quiz Tests.desktop");
  std::ofstream(desktop + "/Submit Quiz Tests.desktop/keep") << "x";
  host_.ClearMessageBoxes();
  {
    CSubmitResultsDlg dlg(&app, 1);
    bool stillOpen = false;
    host_.QueueStep([&] {
      dlg.OnRemoveIcon();
      stillOpen = dlg.GetSafeHwnd() != nullptr && dlg.IsWindowVisible();
      dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
  }
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_NE(host_.MessageBoxes().back().text.ToUtf8().find("Submit Quiz Tests.desktop"), std::string::npos);
  EXPECT_FALSE(FileExists(desktop + "/Submit Quiz Results.desktop"));
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SenderDialogTest, CancelEndsTheDialogAfterTheWorker) {
  for (const char* n : {"T_1.qzr", "T_2.qzr"}) StoreSubmission(Path(n), n, "http://h/x");
  CSenderApp app;
  app.m_strTitle = u"T";
  app.m_strDir = WString::FromUtf8(folder_.GetPath());
  CResultSenderDlg dlg(&app);
  // The first submission cancels the dialog, as a user pressing Cancel then
  // would, and goes on until the dialog has taken the cancel.
  std::atomic<bool> taken{false};
  dlg.Worker().SetTestSubmitter([&](std::u16string_view) {
    ui::PostMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!dlg.Worker().IsCancelled() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    taken = dlg.Worker().IsCancelled();
    return 0;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(taken) << "the dialog never took the cancel while the worker sent";
  EXPECT_FALSE(dlg.Worker().IsRunning());
  EXPECT_EQ(dlg.Worker().Submitted(), 1);
  EXPECT_TRUE(FileExists(Path("T_2.qzr")));
}

// ---- The program itself ----

struct ProgramRun {
  int exitCode = -1;
};

std::unique_ptr<ChildProcess> StartProgram(const std::vector<std::string>& args, const std::string& home) {
  auto p = std::make_unique<ChildProcess>();
  ChildProcess::Options o;
  o.environment = {"VENDULE_HOST=headless", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                   "XDG_DATA_HOME=" + home + "/data"};
  o.stdoutFile = "/dev/null";
  o.stderrFile = home + "/sender.err";
  if (!p->Start(VENDULE_SENDER_PROGRAM, args, o, nullptr)) return nullptr;
  return p;
}

int RunProgram(const std::vector<std::string>& args, const std::string& home) {
  auto p = StartProgram(args, home);
  if (!p) return -1000;
  if (!testsupport::EndsWithin(*p, 120000)) {
    ADD_FAILURE() << "the sender did not end within 120 s";
    return -1001;
  }
  return p->ExitCode();
}

TEST_F(SenderFolderTest, ProgramEndToEnd) {
  loopback::Server server(MakeDir(Path("server")), {});
  ASSERT_TRUE(server.Start());
  const std::string dir = MakeDir(Path("results"));
  const std::string home = MakeDir(Path("home"));
  EXPECT_EQ(RunProgram({}, home), SENDER_CANCELLED);
  EXPECT_EQ(RunProgram({"/TITLE=Unit 1_ Basics", "/DIR=" + dir, "/Q"}, home), SENDER_NOTHING_FOUND);
  StoreSubmission(dir + "/Unit 1_ Basics_Quiz.qzr", "Quiz", server.Base() + "/in");
  StoreSubmission(dir + "/Unit 1_ Basics_Variables.qzr", "Vars", server.Base() + "/in");
  EXPECT_EQ(RunProgram({"/TITLE=Unit 1_ Basics", "/DIR=" + dir, "/Q"}, home), SENDER_ALL_SUBMITTED);
  EXPECT_TRUE(FindSubmitFiles(dir, u"Unit 1_ Basics").empty());
  EXPECT_EQ(server.Log().size(), 2u);
  StoreSubmission(dir + "/Unit 1_ Basics_Quiz.qzr", "Quiz", server.Base() + "/status/500");
  EXPECT_EQ(RunProgram({"/TITLE=Unit 1_ Basics", "/DIR=" + dir}, home), SENDER_FAILURES);
}

// 200 stored results, a server that fails one request in five and dies once
// in the middle: repeated runs deliver every result exactly once.
TEST_F(SenderFolderTest, EveryResultArrivesExactlyOnce) {
  loopback::Server::Options o;
  o.failRate = 0.2;
  o.seed = 21;
  o.dieAfter = 90;
  loopback::Server server(MakeDir(Path("server")), o);
  ASSERT_TRUE(server.Start());
  const std::string dir = MakeDir(Path("results"));
  const std::string home = MakeDir(Path("home"));
  constexpr int kFiles = 200;
  StoreCourseResults(dir, kFiles, server.Base() + "/in");
  std::ofstream(dir + "/Course2_Test001.qzr") << "another title's file";
  bool restarted = false;
  int runs = 0;
  while (!FindSubmitFiles(dir, u"Course").empty() && runs < 30) {
    ++runs;
    int code = RunProgram({"/TITLE=Course", "/DIR=" + dir, "/Q"}, home);
    EXPECT_TRUE(code == SENDER_ALL_SUBMITTED || code == SENDER_FAILURES) << code;
    if (!server.IsRunning()) {
      ASSERT_FALSE(restarted);
      ASSERT_TRUE(server.Restart());
      restarted = true;
    }
  }
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(FindSubmitFiles(dir, u"Course").empty());
  EXPECT_TRUE(FileExists(dir + "/Course2_Test001.qzr"));
  std::map<std::string, int> accepted;
  int refused = 0;
  for (const loopback::Record& r : server.Log()) {
    if (r.status == 200) ++accepted[r.body];
    else ++refused;
  }
  EXPECT_GT(refused, 0);
  ASSERT_EQ(accepted.size(), size_t(kFiles));
  for (const auto& [body, count] : accepted) EXPECT_EQ(count, 1) << body;
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(accepted.count("TestName=Result%20" + std::to_string(i) + "&Score=80&NumQuestions=0"), 1u) << i;
}

// 200 stored results; the server fails one request in five, cuts one in
// twenty after logging it (the answer never arrives) and never answers its
// 120th. Two senders start together; both are killed with SIGKILL while one
// waits in that request, two start together again, then single runs follow
// until nothing is left. Every result is accepted exactly once with an
// answer; the only repeats are of requests whose answer never arrived, as
// many as those requests.
TEST_F(SenderFolderTest, TwoSendersAKilledSenderAndLostAnswersLoseNothing) {
  loopback::Server::Options o;
  o.failRate = 0.2;
  o.cutRate = 0.05;
  o.seed = 7;
  o.hangAt = 120;
  loopback::Server server(MakeDir(Path("server")), o);
  ASSERT_TRUE(server.Start());
  const std::string dir = MakeDir(Path("results"));
  const std::string home = MakeDir(Path("home"));
  constexpr int kFiles = 200;
  StoreCourseResults(dir, kFiles, server.Base() + "/in");
  const std::vector<std::string> args = {"/TITLE=Course", "/DIR=" + dir, "/Q"};
  {
    auto a = StartProgram(args, home), b = StartProgram(args, home);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 60000 && server.Log().size() < size_t(o.hangAt); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.Log().size(), size_t(o.hangAt));
    a->Signal(SIGKILL);
    b->Signal(SIGKILL);
    a->Wait();
    b->Wait();
  }
  {
    auto a = StartProgram(args, home), b = StartProgram(args, home);
    ASSERT_TRUE(a && b);
    const bool aEnded = testsupport::EndsWithin(*a, 120000), bEnded = testsupport::EndsWithin(*b, 120000);
    ASSERT_TRUE(aEnded && bEnded) << "a sender did not end within 120 s";
    for (int code : {a->ExitCode(), b->ExitCode()})
      EXPECT_TRUE(code == SENDER_ALL_SUBMITTED || code == SENDER_FAILURES || code == SENDER_NOTHING_FOUND) << code;
  }
  for (int runs = 0; runs < 40 && !FindSubmitFiles(dir, u"Course").empty(); ++runs) RunProgram(args, home);
  EXPECT_TRUE(FindSubmitFiles(dir, u"Course").empty());

  std::map<std::string, int> answered, unanswered;
  int lost = 0;
  for (const loopback::Record& r : server.Log()) {
    if (r.status == 200) ++answered[r.body];
    if (r.status == 0) {
      ++unanswered[r.body];
      ++lost;
    }
  }
  EXPECT_GT(lost, 1);  // the unanswered request and some cut ones
  ASSERT_EQ(answered.size(), size_t(kFiles));
  int repeats = 0;
  for (const auto& [body, count] : answered) {
    EXPECT_EQ(count, 1) << body;
    repeats += count + unanswered[body] - 1;
  }
  EXPECT_EQ(repeats, lost);
}

}  // namespace
