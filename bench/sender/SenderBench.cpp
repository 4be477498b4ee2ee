// Submitting 200 small stored results to a loopback server (TCP_NODELAY, each
// answer one write) through the sender's worker (folder lock, read, decipher,
// form fields, POST, delete), against the same 200 POSTs made by a bare
// libcurl loop. The counter "x_curl" is the worker's time divided by the bare
// loop's, both measured in the same repetition; every repetition is kept and
// the median reported. Exits non-zero when either side fails its work.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "actions/ResultsFormFields.h"
#include "actions/SubmitFile.h"
#include "net/LoopbackServer.h"
#include "platform/sys/TempFolder.h"
#include "sender/SubmissionWorker.h"

namespace {

constexpr int kFiles = 200;
bool g_failed = false;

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

void BM_Submit200(benchmark::State& state) {
  TempFolder folder("VenduleBench-");
  std::string serverDir = folder.GetPath() + "/server";
  mkdir(serverDir.c_str(), 0700);
  loopback::Server server(serverDir, {});
  if (!server.Start()) {
    state.SkipWithError("the loopback server did not start");
    return;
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
  double ours = 0, peer = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kFiles; ++i)
      WriteSubmitFile(WString::FromUtf8(results + "/Course_" + std::to_string(i) + ".qzr"), Body(i),
                      WString::FromUtf8(url), 3, FALSE);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    CSubmissionWorker worker;
    SenderJob job;
    job.title = u"Course";
    job.folder = results;
    worker.Run(job);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (worker.Submitted() != kFiles || !FindSubmitFiles(results, u"Course").empty()) {
      g_failed = true;
      state.SkipWithError("the worker did not submit every file");
      return;
    }
    state.PauseTiming();
    double s = BareCurlSeconds(url, forms);
    state.ResumeTiming();
    if (s < 0) {
      g_failed = true;
      state.SkipWithError("the bare libcurl loop failed");
      return;
    }
    peer += s;
  }
  state.counters["x_curl"] = ours / peer;
}
BENCHMARK(BM_Submit200)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
