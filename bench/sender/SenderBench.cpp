// Submitting 200 small stored results to a loopback server (TCP_NODELAY, each
// answer one write) through the sender's worker (folder lock, read, decipher,
// form fields, POST, delete), against the same 200 POSTs made by a bare
// libcurl loop, the two taking turns; every repetition is kept and the
// medians compared (goal at most 1.2x, the worker's times within 20% of
// their median). Beside them, the worker going through the same files
// sending nothing shows what the files cost. The two sides do not do the
// same work, and the output says so: the bare loop reads, deciphers and
// deletes no file, while the worker reads each file and unlinks it once
// sent, before it sends the next (an unlink the system has taken; the folder
// is not fsynced after it). A missed goal or a failed side prints
// "GOAL MISSED" and exits non-zero.
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "net/LoopbackServer.h"
#include "RatioReporter.h"
#include "platform/sys/TempFolder.h"
#include "sender/SubmissionWorker.h"

namespace {

constexpr int kFiles = 200, kRepetitions = 7;
constexpr double kGoal = 1.2;

WString Body(int i) {
  return WString::FromUtf8("<venduletest>\n\t<testname>Quiz</testname>\n\t<studentname>Learner " + std::to_string(i) +
                           "</studentname>\n\t<question>\n\t\t<questiontext>Two and two?</questiontext>\n"
                           "\t\t<answer>4</answer>\n\t</question>\n\t<score>100</score>\n</venduletest>\n");
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Seconds for the 200 POSTs through one reused libcurl handle; -1 on failure.
double BareCurlSeconds(const std::string& url, const std::vector<std::string>& forms) {
  CURL* c = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (const std::string& form : forms) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(form.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    long status = 0;
    ok = ok && curl_easy_perform(c) == CURLE_OK;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    ok = ok && status == 200;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return ok ? seconds : -1;
}

// Writes the 200 stored results of a repetition and waits for the disk, as
// results stored earlier are when the sender runs.
void WriteFiles(const std::string& results, const std::string& url) {
  for (int i = 0; i < kFiles; ++i)
    WriteSubmitFile(WString::FromUtf8(results + "/Course_" + std::to_string(i) + ".qzr"), Body(i),
                    WString::FromUtf8(url), 3, FALSE);
  sync();
}

// Seconds for the worker to send the 200 files (or, with `quiet`, to go
// through them sending nothing); -1 when a file was not sent and deleted.
double WorkerSeconds(const std::string& results, bool quiet) {
  const auto start = std::chrono::steady_clock::now();
  CSubmissionWorker worker;
  if (quiet) worker.SetTestSubmitter([](std::u16string_view) { return 0; });
  SenderJob job;
  job.title = u"Course";
  job.folder = results;
  worker.Run(job);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (worker.Submitted() != kFiles || !FindSubmitFiles(results, u"Course").empty()) return -1;
  return seconds;
}

}  // namespace

int main() {
  TempFolder folder("VenduleBench-");
  std::string serverDir = folder.GetPath() + "/server";
  mkdir(serverDir.c_str(), 0700);
  loopback::Server server(serverDir, {});
  if (!server.Start()) {
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }
  const std::string url = server.Base() + "/in";
  std::vector<std::string> forms;
  for (int i = 0; i < kFiles; ++i) {
    WString form;
    ResultsToFormFields(Body(i).view(), form, 3);
    forms.push_back(form.ToUtf8());
  }
  const std::string results = folder.GetPath() + "/results";
  mkdir(results.c_str(), 0700);
  std::vector<double> ours, peer, files, ratios;
  bool failed = false;
  for (int rep = 0; rep < kRepetitions && !failed; ++rep) {
    // The two sides take turns going first.
    double o = -1, p = -1;
    for (int k = 0; k < 2; ++k) {
      if ((k + rep) % 2 == 0) {
        WriteFiles(results, url);
        o = WorkerSeconds(results, false);
      } else {
        p = BareCurlSeconds(url, forms);
      }
    }
    // Where the worker's time goes: the same files with nothing sent.
    WriteFiles(results, url);
    const double f = WorkerSeconds(results, true);
    if (o < 0 || p < 0 || f < 0) {
      std::fprintf(stderr, "%s\n", o < 0 ? "the worker did not send every file" : p < 0 ? "the bare libcurl loop failed"
                                                                                   : "the worker did not go through every file");
      failed = true;
      break;
    }
    ours.push_back(o * 1000);
    peer.push_back(p * 1000);
    files.push_back(f * 1000);
    ratios.push_back(o / p);
    std::printf("repetition %d: worker %.1f ms, bare libcurl %.1f ms (%.2fx); files alone %.1f ms\n", rep, o * 1000,
                p * 1000, o / p, f * 1000);
  }
  if (failed || ours.empty()) {
    std::printf("GOAL MISSED\n");
    return 1;
  }
  const double ratio = Median(ours) / Median(peer);
  const double low = *std::min_element(ours.begin(), ours.end()), high = *std::max_element(ours.begin(), ours.end());
  const double spread = std::max(Median(ours) - low, high - Median(ours)) / Median(ours);
  std::printf("\n%d stored results to a loopback server, medians of %zu repetitions: worker %.1f ms, bare libcurl "
              "loop %.1f ms, ratio %.2fx (goal at most %.1fx); the worker's times within %.0f%% of their median "
              "(goal 20%%); files alone %.1f ms\n",
              kFiles, ours.size(), Median(ours), Median(peer), ratio, kGoal, spread * 100, Median(files));
  std::printf("The bare loop reads, deciphers and deletes no file; the worker reads each and unlinks it once sent, "
              "before the next is sent (the folder is not fsynced after the unlink).\n");
  const bool missed = ratio > kGoal || spread > 0.2;
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
