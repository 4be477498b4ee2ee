// Titles made to hurt the loader end quickly with a clear message: deep or
// odd nesting, huge attribute counts, oversized files, ids at the 32-bit
// limits, long parent chains, and many id references.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../bench/model/GeneratedTitle.h"
#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "platform/ScopedEnv.h"
#include "platform/sys/TempFolder.h"

namespace {

const std::string kParseError = "Error during XML Parsing! :\r\n";
const std::string kTagError = "Error in XML Format! Invalid Data in tag: ";
const std::string kObjectsLost = "Some of the objects in the file could not be loaded. Some data may be lost.";
const std::string kPassword = "Open Sesame";

WString HostileW(const std::string& s) { return WString::FromUtf8(s); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Title(const std::string& objects, const std::string& currentId = "100") {
  return "<venduletitle vendulefileversion=\"12\"><titledata><currentid>" + currentId +
         "</currentid></titledata><objectdata><title id=\"1\"><name>T</name></title>" + objects +
         "</objectdata></venduletitle>";
}

// A protected title whose deciphered body is `body`.
std::string Protected(const std::string& body) {
  return "<venduletitle vendulefileversion=\"12\"><titledata><currentid>100</currentid><vexoenc>" +
         generated::Encipher(CurrentCipherSettings().defaultKey, kPassword) + "</vexoenc></titledata><vexoenc>" +
         generated::Encipher(body, kPassword) + "</vexoenc></venduletitle>";
}

struct Loaded {
  bool ok = false;
  std::vector<std::string> messages;
  int depth = 0;    // deepest object
  int objects = 0;  // objects in the tree
};

Loaded Load(const std::string& text) {
  TempFolder folder;
  const std::string path = folder.GetPath() + "/title.xml";
  WriteTestFile(path, text);
  LoaderHarness harness;
  harness.typed = {kPassword};
  CTitleData title;
  title.m_strTitleFolder = HostileW(folder.GetPath());
  Loaded loaded;
  loaded.ok = title.Load(HostileW(path));
  loaded.messages = harness.messages;
  if (title.m_pRoot) {
    std::vector<std::pair<CBaseObject*, int>> todo{{title.m_pRoot, 1}};
    while (!todo.empty()) {
      auto [o, d] = todo.back();
      todo.pop_back();
      ++loaded.objects;
      loaded.depth = std::max(loaded.depth, d);
      for (CBaseObject* c : o->GetChildren()) todo.push_back({c, d + 1});
    }
  }
  return loaded;
}

TEST(HostileTitle, NestingThatTheParserWouldFollowIsRefused) {
  const std::string deep = Repeat("<a>", 200000);
  const std::string texts[] = {
      "<venduletitle><objectdata><1 x=\">" + deep,
      "<venduletitle><objectdata>< x=\"" + deep,
      "<venduletitle><objectdata><!-- -->" + Repeat("<a x='>'>", 100000),
      Protected("<venduletitle><objectdata><1 x=\">" + deep),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const Loaded loaded = Load(text);
    EXPECT_FALSE(loaded.ok);
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_EQ(loaded.messages[0], kParseError + "Elements are nested too deeply.");
  }
}

// The body must decipher whole: a cut-short cipher is a damaged title, not
// a shorter one.
TEST(HostileTitle, ProtectedBodyMustDecipherWhole) {
  const std::string text = Protected(Title("<page id=\"2\" parent=\"1\"><name>Inside</name></page>"));
  EXPECT_TRUE(Load(text).ok);
  std::string cut = text;
  const size_t end = cut.rfind("xx08</vexoenc>");
  cut.erase(end - 2, 2);  // one byte short
  const Loaded loaded = Load(cut);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.messages, std::vector<std::string>{"Error parsing XML! Unable to load file."});
}

// However the body's hexadecimal text is written, it loads as the parser
// reads it: the block taken out of the text before parsing and the text
// node read after parsing give the same title, and only the first body
// element counts.
TEST(HostileTitle, ProtectedBodyReadsAlikeHoweverWritten) {
  const std::string plain = Protected(Title("<page id=\"2\" parent=\"1\"><name>Inside</name></page>"));
  const size_t end = plain.rfind("xx08</vexoenc>");
  const size_t start = plain.rfind("<vexoenc>", end) + 9;
  const std::string hex = plain.substr(start, end + 4 - start);
  auto with = [&](const std::string& body) { return plain.substr(0, start - 9) + body + "</venduletitle>"; };
  std::string lower = hex;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string entity = "&#" + std::to_string(int(hex[0])) + ";" + hex.substr(1);
  const std::string tagError = kTagError + "vexoenc";
  struct Case {
    std::string text;
    bool loads;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {plain, true, {}},
      {with("<vexoenc>" + lower + "</vexoenc>"), true, {}},
      {with("<vexoenc>" + entity + "</vexoenc>"), true, {}},
      {with("<vexoenc><!-- note -->" + hex + "</vexoenc>"), false, {tagError}},
      {with("<vexoenc>&#x41;</vexoenc><vexoenc>" + hex + "</vexoenc>"), false, {tagError}},
      {with("<vexoenc/><vexoenc>" + hex + "</vexoenc>"), false, {"Error parsing XML! Unable to load file."}},
      // Not a block of digits: read digit by digit, where the high byte of
      // the cipher's column count, 0, stood.
      {with("<vexoenc>" + hex.substr(0, 6) + "Gx" + hex.substr(8) + "</vexoenc>"), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(plain.find("</titledata>"), 80));
    const Loaded loaded = Load(c.text);
    EXPECT_EQ(loaded.ok, c.loads);
    EXPECT_EQ(loaded.messages, c.messages);
    EXPECT_EQ(loaded.objects, c.loads ? 2 : 0);
  }
}

TEST(HostileTitle, SizeAndAttributeCountHaveLimits) {
  std::string attributes;
  for (int i = 0; i < 30000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  const Loaded many = Load(Title("<page id=\"2\" parent=\"1\"" + attributes + "/>"));
  EXPECT_FALSE(many.ok);
  EXPECT_EQ(many.messages, std::vector<std::string>{kParseError + "An element has too many attributes."});
  const Loaded hidden = Load(Protected(Title("<page id=\"2\" parent=\"1\"" + attributes + "/>")));
  EXPECT_EQ(hidden.messages, std::vector<std::string>{kParseError + "An element has too many attributes."});

  // A file larger than any title is refused before it is read.
  TempFolder folder;
  const std::string path = folder.GetPath() + "/huge.xml";
  WriteTestFile(path, Title(""));
  std::filesystem::resize_file(path, (128u << 20) + 1);
  LoaderHarness harness;
  CTitleData title;
  EXPECT_FALSE(title.Load(HostileW(path)));
  EXPECT_EQ(harness.messages, std::vector<std::string>{kParseError + "The file is larger than a title can be."});
}

TEST(HostileTitle, NextIdMustLeaveRoomToCount) {
  struct Case {
    const char* currentId;
    bool loads;
  };
  const Case cases[] = {
      {"0", false},         {"-5", false}, {"2147483647", false}, {"99999999999", false}, {"-99999999999", false},
      {"2147483646", true}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentId);
    const Loaded loaded = Load(Title("", c.currentId));
    EXPECT_EQ(loaded.ok, c.loads);
    if (!c.loads) {
      EXPECT_EQ(loaded.messages, std::vector<std::string>{kTagError + "currentid"});
    }
  }
  // Handing out ids at the top of the range neither wraps nor repeats.
  CTitleData title;
  title.m_nNextId = INT32_MAX - 1;
  EXPECT_EQ(title.NewObjectId(), INT32_MAX - 1);
  EXPECT_EQ(title.NewObjectId(), INT32_MAX);
  EXPECT_THROW(title.NewObjectId(), ObjectIdsUsedUp);
  EXPECT_THROW(title.TakeNextId(), ObjectIdsUsedUp);
  title.ResetSettings();
  EXPECT_EQ(title.NewObjectId(), 1);
}

// A title whose next id leaves room for two: objects made while it loads
// (a button's actions) or after (tests' score variables) take those two, and
// a third makes the load fail with its message instead of repeating an id.
TEST(HostileTitle, ObjectsPastTheLastIdFailTheLoad) {
  const std::string actions = Repeat("<actionitem actiontaken=\"goto\" target=\"nextpage\"/>", 3);
  const std::string button = "<button id=\"2\" parent=\"1\"><name>B</name>" + actions + "</button>";
  std::string tests;
  for (int i = 0; i < 3; ++i)
    tests += "<test id=\"" + std::to_string(10 + i) + "\" parent=\"1\" autograde=\"true\"><name>Q" + std::to_string(i) +
             "</name></test>";
  struct Case {
    std::string objects;
    std::string message;
  } cases[] = {
      {button, "Error parsing XML! Unable to load file."},
      {tests, "Data file is corrupted or saved by a different version of this product. Some data may be lost."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    const Loaded loaded = Load(Title(c.objects, "2147483646"));
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.messages, std::vector<std::string>{c.message});
  }
  // Room for two is room enough.
  const std::string two = Repeat("<actionitem actiontaken=\"goto\" target=\"nextpage\"/>", 2);
  EXPECT_TRUE(Load(Title("<button id=\"2\" parent=\"1\"><name>B</name>" + two + "</button>", "2147483646")).ok);
}

// Each chapter hangs from the one before: the chain stops at the depth limit
// and the rest is refused as lost objects, in little time.
TEST(HostileTitle, LongParentChainStopsAtTheDepthLimit) {
  std::string chain;
  for (int i = 2; i <= 50000; ++i)
    chain += "<chapter id=\"" + std::to_string(i) + "\" parent=\"" + std::to_string(i - 1) + "\"/>";
  const Loaded loaded = Load(Title(chain));
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.messages, std::vector<std::string>{kObjectsLost});
  EXPECT_EQ(loaded.depth, kMaxObjectDepth);
  EXPECT_EQ(loaded.objects, kMaxObjectDepth);
  // Nested in one another as elements, they end at the same depth.
  std::string nested;
  for (int i = 2; i <= 200; ++i)
    nested += "<chapter id=\"" + std::to_string(i) + "\" parent=\"" + std::to_string(i - 1) + "\">";
  for (int i = 2; i <= 200; ++i) nested += "</chapter>";
  EXPECT_EQ(Load(Title(nested)).depth, kMaxObjectDepth);
}

// Objects spread over many "objectdata" elements, empty ones between them,
// and objects nested in elements that make nothing: each is read once, in
// its place.
TEST(HostileTitle, ManyObjectContainersEachReadOnce) {
  std::string rest;
  for (int i = 2; i <= 20000; ++i)
    rest +=
        "<objectdata/><objectdata><page id=\"" + std::to_string(i) + "\" parent=\"1\"/>" +
        (i % 2 ? "<wrap><page id=\"" + std::to_string(100000 + i) + "\" parent=\"" + std::to_string(i) + "\"/></wrap>"
               : "") +
        "</objectdata>";
  const std::string text =
      "<venduletitle vendulefileversion=\"12\"><titledata><currentid>200000</currentid>"
      "</titledata><objectdata><title id=\"1\"><name>T</name></title></objectdata>" +
      rest + "</venduletitle>";
  const Loaded loaded = Load(text);
  EXPECT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.messages.empty());
  EXPECT_EQ(loaded.objects, 1 + 19999 + 9999);
  EXPECT_EQ(loaded.depth, 3);
}

double LoadSeconds(const std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  const Loaded loaded = Load(text);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.messages.empty()) << loaded.messages[0];
  return seconds;
}

// Loading grows with the title, not with its square: ten times the objects
// (with their id references, variables and conditions) costs far less than
// a hundred times the time. The bound is loose; the benchmark measures.
TEST(HostileTitle, LoadingScalesLinearly) {
  for (generated::Shape shape :
       {generated::Shape::kChapters, generated::Shape::kFlat, generated::Shape::kDeep, generated::Shape::kUnits}) {
    SCOPED_TRACE(int(shape));
    generated::TitleSpec small, large;
    small.objects = 500, large.objects = 5000;
    small.shape = large.shape = shape;
    const std::string smallText = generated::TitleXml(small), largeText = generated::TitleXml(large);
    double smallTime = 1e9, largeTime = 1e9;
    for (int i = 0; i < 2; ++i) {
      smallTime = std::min(smallTime, LoadSeconds(smallText));
      largeTime = std::min(largeTime, LoadSeconds(largeText));
    }
    EXPECT_LT(largeTime, 30 * smallTime);
  }
}

}  // namespace

namespace {

// A title handed over as bytes (one packaged in the program file) goes
// through the same reader with the same limits as a title file: binary or
// XML by its first bytes.
TEST(HostileTitle, TitlesGivenAsBytesMeetTheSameLimits) {
  auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  {
    LoaderHarness harness;
    CTitleData title;
    EXPECT_FALSE(title.LoadBytes(bytesOf("<venduletitle><objectdata>" + Repeat("<a>", 200000))));
    EXPECT_EQ(harness.messages, std::vector<std::string>{kParseError + "Elements are nested too deeply."});
  }
  {
    LoaderHarness harness;
    CTitleData title;
    EXPECT_FALSE(title.LoadBytes(bytesOf(Title("", "0"))));
    EXPECT_EQ(harness.messages, std::vector<std::string>{kTagError + "currentid"});
  }
  {
    // Text after a zero byte is not part of the title.
    LoaderHarness harness;
    CTitleData title;
    std::vector<uint8_t> bytes = bytesOf(Title("<page id=\"2\" parent=\"1\"><name>P</name></page>"));
    bytes.push_back(0);
    bytes.insert(bytes.end(), {'<', 'x'});
    ASSERT_TRUE(title.LoadBytes(bytes));
    EXPECT_TRUE(title.FindObjectById(2));
    EXPECT_TRUE(harness.messages.empty());
  }
  {
    std::ifstream in(std::string(VENDULE_FIXTURES) + "/legacy/twin.qzt", std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    LoaderHarness harness;
    CTitleData title;
    ASSERT_TRUE(title.LoadBytes(bytes));
    EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Twin Course");
  }
}

// A selection-change action that a form field makes from its action item
// takes the next id and is found by it.
TEST(HostileTitle, SelectionChangeActionsAreFoundById) {
  TempFolder folder;
  const std::string path = folder.GetPath() + "/title.xml";
  WriteTestFile(path, Title("<page id=\"2\" parent=\"1\"><name>P</name></page>"
                            "<entryfield id=\"4\" parent=\"2\"><name>E</name>"
                            "<actionitem actiontaken=\"goto\" target=\"nextpage\"/></entryfield>",
                            "200"));
  LoaderHarness harness;
  CTitleData title;
  ASSERT_TRUE(title.Load(HostileW(path)));
  CBaseObject* action = title.FindObjectById(200);
  ASSERT_TRUE(action);
  EXPECT_EQ(action->GetType(), TAG_ACTN);
  EXPECT_EQ(action->GetParent(), title.FindObjectById(4));
  EXPECT_EQ(title.TakeNextId(), 201);
}

}  // namespace
