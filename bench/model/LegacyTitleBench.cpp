// Loading a generated binary title of the older chunked format against
// loading its XML twin with the title XML loader, both through
// CTitleData::Load from a file, in turn in the same run. The title: chapters
// of pages, each page with an image naming a resource, a button going to
// the next page by its id and an action changing a variable. Counter
// "x_xml" is the binary load's time divided by the XML load's (goal: at
// most 1.0, checked with the program's other goals). A load that fails
// fails the benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "../../tests/model/LegacyTitleBytes.h"
#include "actions/TitleObjectMakers.h"
#include "model/LoadVerdicts.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/UserMessages.h"
#include "objects/QuestionObject.h"
#include "platform/sys/TempFolder.h"

namespace {

using namespace legacy_bytes;

constexpr int kPagesPerChapter = 10;
constexpr int kObjectsPerPage = 4;  // page, image, button, action

struct Twin {
  std::string xml;
  std::vector<uint8_t> binary;
  int objects = 0;
};

std::string Num(int v) { return std::to_string(v); }

Twin MakeTwin(int objects) {
  Twin t;
  const int chapters = std::max(1, objects / (1 + kPagesPerChapter * kObjectsPerPage));
  std::string& x = t.xml;
  x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
      "<titledata titletype=\"standard\"><currentid>100</currentid></titledata>\n"
      "<resourcedata><resource id=\"1\" resourcetype=\"image\"><name>Picture</name>"
      "<relativelink>picture.png</relativelink></resource></resourcedata>\n"
      "<variabledata><variable id=\"50\"><name>Visits</name><initialvalue>0</initialvalue></variable></variabledata>\n"
      "<objectdata><title id=\"10\"><name>Generated</name><lastupdated>1000</lastupdated>"
      "<width>800</width><height>600</height>\n";
  LegacyBytes records = Record("TITL", PlateRecord(10, 0, "Generated", 800, 600));
  int id = 1000;
  // Pages are numbered in reading order; each button goes to the next one.
  const int firstPage = id + 1;
  auto pageId = [&](int chapter, int page) {
    return firstPage + chapter * (1 + kPagesPerChapter * kObjectsPerPage) + page * kObjectsPerPage;
  };
  for (int c = 0; c < chapters; ++c) {
    const int chapter = id++;
    x += "<chapter id=\"" + Num(chapter) + "\" parent=\"10\"><name>Chapter " + Num(c) +
         "</name><lastupdated>1000</lastupdated>\n";
    records.Append(Record("CHAP", PlateRecord(chapter, 10, "Chapter " + Num(c))));
    for (int p = 0; p < kPagesPerChapter; ++p) {
      const int page = id++, image = id++, button = id++, action = id++;
      const bool last = c == chapters - 1 && p == kPagesPerChapter - 1;
      const int next = last ? pageId(0, 0) : (p + 1 < kPagesPerChapter ? pageId(c, p + 1) : pageId(c + 1, 0));
      const std::string name = "Page " + Num(p);
      x += "<page id=\"" + Num(page) + "\" parent=\"" + Num(chapter) + "\"><name>" + name +
           "</name><lastupdated>1000</lastupdated>\n"
           "<image id=\"" +
           Num(image) + "\" parent=\"" + Num(page) +
           "\" resource=\"1\" proportional=\"false\">"
           "<name>Picture</name><lastupdated>1000</lastupdated>"
           "<possize><point><x>20</x><y>20</y></point><size><cx>64</cx><cy>48</cy></size></possize></image>\n"
           "<button id=\"" +
           Num(button) + "\" parent=\"" + Num(page) +
           "\" proportional=\"false\" ontop=\"false\">"
           "<name>Next</name><lastupdated>1000</lastupdated>"
           "<possize><point><x>20</x><y>500</y></point><size><cx>80</cx><cy>24</cy></size></possize>"
           "<actionitem actiontaken=\"goto\" target=\"object\" targetobject=\"" +
           Num(next) +
           "\"/></button>\n"
           "<action id=\"" +
           Num(action) + "\" parent=\"" + Num(page) +
           "\" on=\"show\"><lastupdated>1000</lastupdated>"
           "<actionitem actiontaken=\"modifyvariable\" target=\"variable\" targetvariable=\"50\"/></action>\n"
           "</page>\n";
      records.Append(Record("PAGE", PlateRecord(page, chapter, name)));
      records.Append(ContentRecord(1, ContentPart(image, page, "Picture", 20, 20, 64, 48, 1)));
      records.Append(ContentRecord(5, ButtonRecord(button, page, next)));
      LegacyBytes item;
      item.U32(36).U32(11).U32(11).U32(0).Str8("").U32(0).U32(0).U32(0).U32(50);
      records.Append(Record("ACTN", BasePart(action, page, "").U32(5).Append(item)));
      t.objects += kObjectsPerPage;
    }
    t.objects += 1;
    x += "</chapter>\n";
  }
  x += "</title></objectdata></venduletitle>\n";
  t.binary = TitleFile({ListChunk("RSRC", {ResourceRecord(1, 2, "Picture", "picture.png")}),
                        ListChunk("VARD", {VariableRecord(50, "Visits", "0")}), Globals(100), Chunk("OBJD", records)});
  return t;
}

class Quiet : public IUserMessages {
 public:
  int ShowMessage(const WString& text, UINT) override {
    std::fprintf(stderr, "loader message: %s\n", text.ToUtf8().c_str());
    return IDOK;
  }
};

struct TwinFiles {
  explicit TwinFiles(int objects) : twin(MakeTwin(objects)) {
    RegisterTitleObjectMakers();
    std::ofstream(folder.GetPath() + "/picture.png") << "picture";
    xml = folder.GetPath() + "/title.xml";
    binary = folder.GetPath() + "/title.qzt";
    std::ofstream(xml, std::ios::binary) << twin.xml;
    std::ofstream(binary, std::ios::binary)
        .write(reinterpret_cast<const char*>(twin.binary.data()), twin.binary.size());
  }
  Twin twin;
  TempFolder folder;
  std::string xml, binary;
};

size_t CountObjects(const CBaseObject* object) {
  size_t n = 1;
  for (const CBaseObject* child : object->GetChildren()) n += CountObjects(child);
  return n;
}

// Seconds the load of `path` took with freeing the title; negative when it
// failed.
double TimedLoad(const std::string& path, const std::string& folder, size_t* objectCount = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  {
    auto title = std::make_unique<CTitleData>();
    title->m_strTitleFolder = WString::FromUtf8(folder);
    if (!title->Load(WString::FromUtf8(path)) || !title->m_pRoot) return -1;
    if (objectCount) *objectCount = CountObjects(title->m_pRoot);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LegacyTitleAgainstXml(benchmark::State& state) {
  TwinFiles files(int(state.range(0)));
  Quiet quiet;
  SetUserMessages(&quiet);
  // One untimed round first: the files in the page cache, the heap grown;
  // both formats must give the same number of objects.
  size_t xmlObjects = 0, binaryObjects = 0;
  if (TimedLoad(files.xml, files.folder.GetPath(), &xmlObjects) < 0 ||
      TimedLoad(files.binary, files.folder.GetPath(), &binaryObjects) < 0 || xmlObjects != binaryObjects) {
    state.SkipWithError("the generated twins did not load alike");
    SetUserMessages(nullptr);
    return;
  }
  double binarySeconds = 0, xmlSeconds = 0;
  for (auto _ : state) {
    const double binary = TimedLoad(files.binary, files.folder.GetPath());
    const double xml = TimedLoad(files.xml, files.folder.GetPath());
    if (binary < 0 || xml < 0) {
      state.SkipWithError("a generated title did not load");
      break;
    }
    state.SetIterationTime(binary);
    binarySeconds += binary;
    xmlSeconds += xml;
  }
  SetUserMessages(nullptr);
  if (xmlSeconds > 0) state.counters["x_xml"] = binarySeconds / xmlSeconds;
  LoadVerdicts().push_back({"binary / XML/" + std::to_string(state.range(0)), "wall time",
                            xmlSeconds > 0 ? binarySeconds / xmlSeconds : 1e9, 1.0, 0, 0, 0, 0});
  state.counters["objects"] = double(files.twin.objects);
}

// A fixed count: the function runs once, and so gives one verdict.
BENCHMARK(BM_LegacyTitleAgainstXml)->Arg(10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
