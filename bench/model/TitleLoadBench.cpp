// Loading a large title (10,000 objects on 500 pages in 25 chapters, with
// resources and variables) against TinyXML's bare parse of the same file:
// the counter "x_tinyxml" is the load's time divided by the parse's, both
// measured in turn in the same run.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "model/PageRuntimeServices.h"
#include "model/TitleData.h"
#include "model/UserMessages.h"
#include "objects/ContentObjectMakers.h"
#include "platform/sys/TempFolder.h"

namespace {

constexpr int kChapters = 25;
constexpr int kPagesPerChapter = 20;
constexpr int kResources = 100;
constexpr int kVariables = 50;

std::string PossizeXml(int x, int y, int cx, int cy) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "<possize><point><x>%d</x><y>%d</y></point><size><cx>%d</cx><cy>%d</cy></size></possize>", x, y,
                cx, cy);
  return buffer;
}

// The title XML, with external resources that all name `picture`.
std::string MakeTitle(const std::string& picture) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n";
  xml += "<titledata titletype=\"standard\"><currentid>1000000</currentid></titledata>\n<resourcedata>\n";
  for (int r = 1; r <= kResources; ++r)
    xml += "<resource id=\"" + std::to_string(r) + "\" resourcetype=\"image\"><name>Picture " + std::to_string(r) +
           "</name><relativelink>" + picture + "</relativelink></resource>\n";
  xml += "</resourcedata>\n<variabledata>\n";
  for (int v = 1; v <= kVariables; ++v)
    xml += "<variable id=\"" + std::to_string(500 + v) + "\"><name>Var" + std::to_string(v) +
           "</name><initialvalue>" + std::to_string(v) + "</initialvalue></variable>\n";
  xml += "</variabledata>\n<objectdata>\n<title id=\"1000\"><name>Big Course</name>\n";
  int id = 1001;
  for (int c = 0; c < kChapters; ++c) {
    const int chapter = id++;
    xml += "<chapter id=\"" + std::to_string(chapter) + "\" parent=\"1000\"><name>Chapter " + std::to_string(c + 1) +
           "</name>\n";
    for (int p = 0; p < kPagesPerChapter; ++p) {
      const int page = id++;
      const std::string parent = "\" parent=\"" + std::to_string(page) + "\"";
      xml += "<page id=\"" + std::to_string(page) + "\" parent=\"" + std::to_string(chapter) + "\"><name>Page " +
             std::to_string(p + 1) + "</name>\n";
      for (int t = 0; t < 8; ++t)
        xml += "<text id=\"" + std::to_string(id++) + parent + "><name>Text " + std::to_string(t) +
               "</name><rtf>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Paragraph " + std::to_string(t) +
               " of the page: a few sentences that a learner reads before moving on.\\par}</rtf>" +
               PossizeXml(20, 20 + 60 * t, 600, 50) + "</text>\n";
      for (int i = 0; i < 6; ++i)
        xml += "<image id=\"" + std::to_string(id++) + parent + " resource=\"" +
               std::to_string(1 + (page * 7 + i) % kResources) + "\"><name>Image " + std::to_string(i) + "</name>" +
               PossizeXml(640, 20 + 100 * i, 320, 90) + "</image>\n";
      for (int b = 0; b < 4; ++b)
        xml += "<button id=\"" + std::to_string(id++) + parent + "><name>Button " + std::to_string(b) + "</name>" +
               PossizeXml(20 + 120 * b, 620, 100, 24) + "<actionitem actiontaken=\"goto\" target=\"nextpage\"/></button>\n";
      for (int a = 0; a < 2; ++a)
        xml += "<action id=\"" + std::to_string(id++) + parent +
               " on=\"show\"><actionitem actiontaken=\"modifyvariable\" targetvariable=\"501\" modvariable=\"add\">"
               "<targetstring>1</targetstring></actionitem></action>\n";
      xml += "</page>\n";
    }
    xml += "</chapter>\n";
  }
  xml += "</title>\n</objectdata>\n</venduletitle>\n";
  return xml;
}

class Quiet : public IUserMessages {
 public:
  int ShowMessage(const WString& text, UINT) override {
    std::fprintf(stderr, "loader message: %s\n", text.ToUtf8().c_str());
    return IDOK;
  }
};

struct Files {
  Files() {
    RegisterContentObjectMakers();
    std::ofstream(folder.GetPath() + "/picture.png") << "picture";
    path = folder.GetPath() + "/big.xml";
    std::ofstream(path, std::ios::binary) << MakeTitle("picture.png");
  }
  TempFolder folder;
  std::string path;
};

Files& TheFiles() {
  static Files files;
  return files;
}

double ParseSeconds(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  TiXmlDocument document;
  TiXmlBase::SetCondenseWhiteSpace(false);
  document.LoadFile(path.c_str());
  benchmark::DoNotOptimize(document.RootElement());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LoadSeconds(const std::string& path, const std::string& folder) {
  CTitleData title;
  title.m_strTitleFolder = WString::FromUtf8(folder);
  auto start = std::chrono::steady_clock::now();
  const bool ok = title.Load(WString::FromUtf8(path));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) std::fprintf(stderr, "the generated title did not load\n");
  return seconds;
}

void BM_TinyXmlParse(benchmark::State& state) {
  const Files& files = TheFiles();
  for (auto _ : state) state.SetIterationTime(ParseSeconds(files.path));
}
BENCHMARK(BM_TinyXmlParse)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadTitle(benchmark::State& state) {
  Files& files = TheFiles();
  Quiet quiet;
  SetUserMessages(&quiet);
  // The peer's parse runs beside each load, so that both meet the same
  // state of the machine.
  double loading = 0, parsing = 0;
  for (auto _ : state) {
    const double one = LoadSeconds(files.path, files.folder.GetPath());
    state.SetIterationTime(one);
    loading += one;
    parsing += ParseSeconds(files.path);
  }
  SetUserMessages(nullptr);
  if (parsing > 0) state.counters["x_tinyxml"] = loading / parsing;
}
BENCHMARK(BM_LoadTitle)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
