/*
 * Loads titles from fixture files, generated files and XML held in memory, then checks the object
 * tree, resources, variables, media flags and messages that result. Each test makes its harness
 * before the title, because the harness collects the loader's messages and supplies the passwords
 * it asks for. Several tests load the same text twice, once by path and once from a document
 * already parsed, and require equal results. The parser's white-space setting is shared by the
 * whole process, so the tests that compare the two ways set it before parsing.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../bench/model/GeneratedTitle.h"
#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/ObjTOC.h"
#include "objects/QuestionObject.h"
#include "platform/ScopedEnv.h"
#include "platform/sys/TempFolder.h"
#include "support/TitleTreeLines.h"

namespace {

// These texts are compared in full, with two differences: the tag error is completed with the name
// of the offending tag, and the parse error is only a beginning, since the parser's own words
// follow it.
const std::string kOpenError = "There was an error opening the file.";
const std::string kParseError = "Error during XML Parsing! :\r\n";
const std::string kTagError = "Error in XML Format! Invalid Data in tag: ";
const std::string kLoadError = "Error parsing XML! Unable to load file.";
const std::string kObjectsLost = "Some of the objects in the file could not be loaded. Some data may be lost.";

WString LoaderW(const std::string& s) { return WString::FromUtf8(s); }

// Names come in child order, so comparing the result checks the order of the children as well as
// their presence.
std::vector<std::string> ChildNames(const CBaseObject* object) {
  std::vector<std::string> names;
  for (const CBaseObject* child : object->GetChildren()) names.push_back(child->m_strName.ToUtf8());
  return names;
}

// Gives null both when the title has no root and when the id is not in the tree, so a test can use
// it to show that an object was dropped.
CBaseObject* Object(CTitleData& title, int32_t id) { return title.m_pRoot ? title.m_pRoot->FindById(id) : nullptr; }

// Ids come in list order with duplicates kept, so a comparison also shows which resources were
// dropped and where the others stand.
std::vector<int32_t> ResourceIds(const CTitleData& title) {
  std::vector<int32_t> ids;
  for (const CRes* res : title.m_resources) ids.push_back(res->m_nId);
  return ids;
}

TEST(TitleLoader, CompleteTitleLoadsWithEverythingInPlace) {
  LoaderHarness harness;
  CTitleData title;
  const std::string path = TitleFixture("complete.xml");
  // Set before the load, because the loader looks for resource files while it runs and drops a
  // resource whose file is missing.
  title.m_strTitleFolder = LoaderW(TitleFixture(""));

  ASSERT_TRUE(title.Load(LoaderW(path)));
  EXPECT_TRUE(harness.messages.empty());
  EXPECT_EQ(title.m_strFilePath.ToUtf8(), path);
  EXPECT_EQ(title.m_nVersion, 12);
  EXPECT_EQ(title.m_nTitleFlags, TITLEFLAG_DYNAMICTITLE);
  EXPECT_EQ(title.m_nTitleType, TITLETYPE_STANDARD);
  EXPECT_GE(title.m_nNextId, 200);
  EXPECT_EQ(title.m_bLoading, 0);

  // The panorama never reaches the list; the picture whose file is missing
  // is dropped; the packaged sound is not looked for on disk and makes the
  // title need the MP3 player.
  EXPECT_EQ(ResourceIds(title), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(title.m_nMediaFlags, 0x8u);
  // The harness notes each media check with the flags it was given, so this shows that the check
  // ran once and with the same bits as the title holds.
  EXPECT_EQ(harness.mediaChecks, std::vector<uint32_t>{0x8u});
  EXPECT_EQ(harness.flashChecks, 1);

  ASSERT_NE(title.m_pRoot, nullptr);
  EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Fixture Course");
  EXPECT_EQ(ChildNames(title.m_pRoot),
            (std::vector<std::string>{"Welcome", "Empty Chapter", "Final Test", "Goodbye", "Appendix"}));
  EXPECT_EQ(ChildNames(Object(title, 11)), (std::vector<std::string>{"Hello", "Picture"}));
  EXPECT_EQ(Object(title, 19)->GetType(), TAG_TEST);
  EXPECT_EQ(Object(title, 22)->GetType(), TAG_TRST);
  EXPECT_EQ(Object(title, 24)->GetType(), TAG_ACTN);
  EXPECT_EQ(Object(title, 29)->GetType(), TAG_OQST);

  // Content objects by kind.
  auto* text = dynamic_cast<CCWObject*>(Object(title, 13));
  auto* logo = dynamic_cast<CCWObject*>(Object(title, 14));
  auto* next = dynamic_cast<CCWObject*>(Object(title, 15));
  ASSERT_TRUE(text && logo && next);
  EXPECT_EQ(text->GetKind(), uint32_t(CONTENT_TEXT));
  EXPECT_EQ(next->GetKind(), uint32_t(CONTENT_BUTTON));
  // Resource ids 1 and 4 are left in the list, so index 0 is the resource with id 1.
  EXPECT_EQ(logo->m_pRes, title.m_resources[0]);
  // The page and the picture whose file is missing forget it.
  EXPECT_EQ(static_cast<CPlate*>(Object(title, 12))->m_pBgImage, nullptr);
  auto* lost = dynamic_cast<CCWObject*>(Object(title, 17));
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->m_pRes, nullptr);

  // Built-in variables first, then the title's own; the test has its score
  // variable.
  ASSERT_NE(title.FindVariableById(RVID_CURRENT_PAGE_NAME), nullptr);
  ASSERT_NE(title.FindVariableByName(LoaderW("Learner")), nullptr);
  EXPECT_EQ(title.FindVariableByName(LoaderW("Learner"))->m_strValue.ToUtf8(), "friend");
  EXPECT_EQ(title.FindVariableByName(LoaderW("Lucky"))->m_strInitialValue.ToUtf8(), "RAND(1,6)");
  EXPECT_NE(title.FindVariableByName(LoaderW("Larger_Number_Answer")), nullptr);
  EXPECT_NE(title.FindVariableByName(LoaderW("Final Test"), nullptr, LoaderW("_Score")), nullptr);

  // A backup is named by adding the file's version to its path. This file is already at version
  // 12, so no such copy may appear beside it.
  EXPECT_FALSE(std::filesystem::exists(path + "12"));
}

// The sample title that the run command opens.
TEST(TitleLoader, SampleTitleLoadsCleanly) {
  const std::string folder = std::string(VENDULE_FIXTURES) + "/../../samples";
  LoaderHarness harness;
  CTitleData title;
  title.m_strTitleFolder = LoaderW(folder);
  ASSERT_TRUE(title.Load(LoaderW(folder + "/sample.qzt")));
  EXPECT_TRUE(harness.messages.empty());
  EXPECT_EQ(title.m_resources.size(), 15u);
  EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Colours of Light");
  EXPECT_EQ(ChildNames(title.m_pRoot),
            (std::vector<std::string>{"Light and Colour", "Quick Check", "Your Score", "Your Favourite", "Well Done"}));
  EXPECT_EQ(ChildNames(Object(title, 40)),
            (std::vector<std::string>{"Before You Start", "Question", "True or False", "Fill In", "Several Answers",
                                      "How Many", "Match Up", "In Order", "Find It", "Drag and Drop", "Your Opinion",
                                      "In Your Own Words"}));
  EXPECT_NE(dynamic_cast<CObjTOC*>(Object(title, 17)), nullptr);
  EXPECT_EQ(Object(title, 82)->GetType(), TAG_FORM);
  EXPECT_EQ(ChildNames(Object(title, 11)),
            (std::vector<std::string>{"Welcome", "A Beam Split in Seven", "Why the Sky Is Blue"}));
  EXPECT_EQ(Object(title, 42)->GetType(), TAG_OQST);
  EXPECT_NE(title.FindVariableByName(LoaderW("Quick_Check_Answer")), nullptr);
  // One question of each kind that the viewer answers, each with its
  // answer variable (the instructions need none).
  std::vector<int32_t> kinds;
  // The order of these ids matches the order of the expected kinds below: 102 is the instructions,
  // 42 the multiple choice, and so on to 265, the essay.
  for (int32_t id : {102, 42, 72, 92, 122, 142, 162, 182, 202, 222, 242, 262, 265}) {
    auto* question = dynamic_cast<CObjQuestion*>(Object(title, id));
    ASSERT_NE(question, nullptr) << id;
    kinds.push_back(question->m_nQuestionType);
    // Compares two truth values: the answer variable must be null for 102 and must be set for the
    // other ids.
    EXPECT_EQ(question->m_pAnswerVar == nullptr, id == 102) << id;
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{QTYPE_INSTRUCTIONS, QTYPE_MULTCHOICE, QTYPE_TRUEFALSE, QTYPE_FILLBLANK,
                                         QTYPE_MULTRESPONSE, QTYPE_NUMBERENTRY, QTYPE_MATCHING, QTYPE_ORDINAL,
                                         QTYPE_HOTSPOT, QTYPE_DRAGDROP, QTYPE_LIKERT, QTYPE_SHORTANSWER, QTYPE_ESSAY}));
}

// The messages are the complete expected list in order, so an extra message fails the case just as
// a missing one does.
struct FailureCase {
  const char* file;
  std::vector<std::string> messages;
};

class TitleLoaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TitleLoaderFailure, FailsWithItsMessage) {
  LoaderHarness harness;
  // Typed for every case, though only a protected title asks for it; without it such a title would
  // stop at the prompt and never reach the error under test.
  harness.typed = {"Open Sesame"};
  CTitleData title;
  EXPECT_FALSE(title.Load(LoaderW(TitleFixture(GetParam().file))));
  EXPECT_EQ(harness.messages, GetParam().messages);
  // The loading mark must be taken down on the failing ways out too, not only after a successful
  // load.
  EXPECT_EQ(title.m_bLoading, 0);
}

// Faulty data inside a known tag is reported with that tag's name, while a file without the
// expected structure gets the general load error. A missing file has a message of its own.
INSTANTIATE_TEST_SUITE_P(Fixtures, TitleLoaderFailure,
                         ::testing::Values(FailureCase{"no-such-title.xml", {kOpenError}},
                                           FailureCase{"wrong-root.xml", {kLoadError}},
                                           FailureCase{"no-title-object.xml", {kLoadError}},
                                           FailureCase{"bad-titletype.xml", {kTagError + "titletype"}},
                                           FailureCase{"zero-currentid.xml", {kTagError + "currentid"}},
                                           FailureCase{"bad-resourcetype.xml", {kTagError + "resourcetype"}},
                                           FailureCase{"empty-link.xml", {kLoadError}},
                                           FailureCase{"bad-variable.xml", {kTagError + "varnotvisible"}},
                                           FailureCase{"bad-title-element.xml", {kTagError + "authorcontrol"}},
                                           FailureCase{"protected-nobody.xml", {kLoadError}}));

// Texts that the parser words itself: only the start is ours.
TEST(TitleLoader, UnparsableTextReportsTheParserError) {
  for (const char* file : {"not-xml.xml", "protected-garbage.xml"}) {
    SCOPED_TRACE(file);
    LoaderHarness harness;
    harness.typed = {"Open Sesame"};
    CTitleData title;
    EXPECT_FALSE(title.Load(LoaderW(TitleFixture(file))));
    ASSERT_EQ(harness.messages.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text.
    EXPECT_EQ(harness.messages[0].rfind(kParseError, 0), 0u);
    // Something must follow the fixed start, namely the parser's description of the error.
    EXPECT_GT(harness.messages[0].size(), kParseError.size());
  }
}

TEST(TitleLoader, ProtectedTitleNeedsItsPassword) {
  // The typed entries are used up one by one, and running out of them counts as cancelling. So
  // "open sesame" alone is a wrong try followed by a cancel, while the same entry followed by
  // "Open Sesame" gets in.
  struct Case {
    std::vector<std::string> typed;
    bool loads;
  };
  const Case cases[] = {
      {{"Open Sesame"}, true},
      {{"open sesame", "Open Sesame"}, true},  // a wrong try first
      {{"open sesame"}, false},                // wrong, then cancelled
      {{}, false},                             // cancelled at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.size());
    LoaderHarness harness;
    harness.typed = c.typed;
    CTitleData title;
    EXPECT_EQ(title.Load(LoaderW(TitleFixture("protected.xml"))), c.loads);
    EXPECT_TRUE(harness.messages.empty());
    // A wrong try is repeated within the same prompt, so the loader asks once even where two
    // passwords are typed.
    EXPECT_EQ(harness.prompts, 1);
    // The flag is set whether or not the password was right, so after a failed load it still tells
    // that the title is protected. The password itself is kept only when it opened the title.
    EXPECT_NE(title.m_nTitleFlags & TITLEFLAG_ENCIPHERED, 0u);
    if (!c.loads) {
      EXPECT_TRUE(title.m_strTitlePassword.IsEmpty());
      continue;
    }
    EXPECT_EQ(title.m_strTitlePassword.ToUtf8(), "Open Sesame");
    ASSERT_NE(title.m_pRoot, nullptr);
    EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Protected Course");
    EXPECT_EQ(ChildNames(title.m_pRoot), std::vector<std::string>{"Inside"});
    ASSERT_NE(title.FindVariableByName(LoaderW("Secret")), nullptr);
  }
}

TEST(TitleLoader, BadObjectsAreDroppedAndTheRestLoads) {
  {
    // Under objectdata: a bad page (and the page nested in its element,
    // whose parent is gone with it), unknown and missing parents and a second
    // title element are dropped with one message.
    LoaderHarness harness;
    CTitleData title;
    ASSERT_TRUE(title.Load(LoaderW(TitleFixture("bad-objects.xml"))));
    // Several objects are lost in this file, yet the learner is told once, not once for each
    // object.
    EXPECT_EQ(harness.messages, std::vector<std::string>{kObjectsLost});
    EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Some objects are bad");
    EXPECT_EQ(ChildNames(title.m_pRoot), (std::vector<std::string>{"Good One", "Good Two"}));
  }
  {
    // Deeper in the nesting a bad object is dropped without a message.
    LoaderHarness harness;
    CTitleData title;
    ASSERT_TRUE(title.Load(LoaderW(TitleFixture("bad-nested-object.xml"))));
    EXPECT_TRUE(harness.messages.empty());
    EXPECT_EQ(ChildNames(title.m_pRoot), (std::vector<std::string>{"Good Page", "Next Page"}));
    EXPECT_TRUE(Object(title, 11)->GetChildren().empty());
  }
}

TEST(TitleLoader, CancelRequestEndsTheLoadWithoutMessage) {
  LoaderHarness harness;
  CTitleData title;
  // Raised before the load starts, so the loader has to notice a request that is already there and
  // not reset it on entry. The same file loads when no request is set, so the failure comes from
  // the request alone.
  title.m_bCancelRequest = 1;
  EXPECT_FALSE(title.Load(LoaderW(TitleFixture("complete.xml"))));
  EXPECT_TRUE(harness.messages.empty());
  EXPECT_EQ(title.m_pRoot, nullptr);
}

TEST(TitleLoader, DeepNestingIsRefusedBeforeParsing) {
  TempFolder folder;
  const std::string path = folder.GetPath() + "/deep.xml";
  std::string text = "<venduletitle><objectdata>";
  // TinyXML parses nested elements by recursion, so a hundred thousand open levels could exhaust
  // the stack and end the whole test run. The depth must therefore be found before the parser sees
  // the text, and reported like any other parse error.
  for (int i = 0; i < 100000; ++i) text += "<note>";
  WriteTestFile(path, text);
  LoaderHarness harness;
  CTitleData title;
  EXPECT_FALSE(title.Load(LoaderW(path)));
  ASSERT_EQ(harness.messages.size(), 1u);
  EXPECT_EQ(harness.messages[0].rfind(kParseError, 0), 0u);
}

TEST(TitleLoader, OlderTitlesGetABackupCopy) {
  // The suffix is the version read from the file, and a file without the attribute counts as
  // version 0. The attribute text starts with a space so that it can take the marker's place
  // within the tag.
  struct Case {
    const char* versionAttribute;
    const char* backupSuffix;  // none: no backup
  };
  const Case cases[] = {
      {" vendulefileversion=\"11\"", "11"},
      {"", "0"},
      {" vendulefileversion=\"12\"", nullptr},
  };
  const std::string original = ReadTestFile(TitleFixture("bad-nested-object.xml"));
  const std::string marker = " vendulefileversion=\"12\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionAttribute);
    TempFolder folder;
    const std::string path = folder.GetPath() + "/title.xml";
    std::string text = original;
    // Relies on the fixture containing the marker exactly as written here; if it were not found,
    // replace would throw for a position out of range.
    text.replace(text.find(marker), marker.size(), c.versionAttribute);
    WriteTestFile(path, text);
    LoaderHarness harness;
    {
      CTitleData title;
      ASSERT_TRUE(title.Load(LoaderW(path)));
    }
    if (!c.backupSuffix) {
      // Counts the entries in the folder: 1 means that only title.xml is there and no backup was
      // made.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.GetPath()), {}), 1);
      continue;
    }
    const std::string backup = path + c.backupSuffix;
    // The backup must hold the file's text as it was before the load, byte for byte.
    EXPECT_EQ(ReadTestFile(backup), text);
    // An existing backup is left as it is.
    WriteTestFile(backup, "older backup");
    // Loads the same path again with a backup of that name already present, now holding other
    // text, so an overwritten backup would show.
    CTitleData title;
    ASSERT_TRUE(title.Load(LoaderW(path)));
    EXPECT_EQ(ReadTestFile(backup), "older backup");
  }
}

TEST(TitleLoader, ParsedDocumentLoadsWithoutPath) {
  TiXmlDocument document;
  document.Parse(
      "<venduletitle vendulefileversion=\"12\"><titledata><currentid>9</currentid></titledata>"
      "<objectdata><title id=\"1\"><name>In Memory</name></title>"
      "<page id=\"2\" parent=\"1\"><name>Only Page</name></page></objectdata></venduletitle>");
  ASSERT_FALSE(document.Error());
  LoaderHarness harness;
  CTitleData title;
  // With a document given, the path may be empty: nothing is read from disk and the title's file
  // path stays empty.
  ASSERT_TRUE(title.Load(WString(), &document));
  EXPECT_TRUE(harness.messages.empty());
  EXPECT_TRUE(title.m_strFilePath.IsEmpty());
  EXPECT_EQ(ChildNames(title.m_pRoot), std::vector<std::string>{"Only Page"});
  // The caller's document is read, not taken apart: a second title reads
  // the same from it.
  CTitleData again;
  ASSERT_TRUE(again.Load(WString(), &document));
  EXPECT_EQ(ChildNames(again.m_pRoot), std::vector<std::string>{"Only Page"});
}

TEST(TitleLoader, MediaNeedsFollowResourceTypesAndExtensions) {
  // The flags are the resource's own, written into the XML, and media is the set of bits that the
  // title should end up with. Extensions are matched whatever their case, as with "clip.MOV" and
  // "sound.Mp3". The type alone does not decide: a .swf animation needs a player and a .gif does
  // not, and an .mp4 moves from 0x2 to 0x80 when its flags hold 0x8.
  struct Case {
    const char* type;
    const char* link;
    uint32_t flags;
    uint32_t media;
  };
  const Case cases[] = {
      {"video", "clip.MOV", 0, 0x2},       {"video", "clip.MP4", 0, 0x2},   {"video", "clip.mp4", 0x8, 0x80},
      {"video", "clip.flv", 0, 0x80},      {"video", "clip.f4v", 0, 0x80},  {"video", "clip.avi", 0, 0x1},
      {"audio", "sound.Mp3", 0, 0x8},      {"audio", "sound.ram", 0, 0x40}, {"audio", "sound.wav", 0, 0x4},
      {"animation", "movie.swf", 0, 0x20}, {"animation", "anim.gif", 0, 0}, {"image", "picture.png", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Packaged resources: their files are not looked for.
    const std::string xml = std::string("<venduletitle><resourcedata><resource id=\"5\" resourcetype=\"") + c.type +
                            "\"><relativelink>" + c.link + "</relativelink><fileoffset>64</fileoffset><resourceflags>" +
                            std::to_string(c.flags) +
                            "</resourceflags></resource></resourcedata>"
                            "<objectdata><title id=\"1\"/></objectdata></venduletitle>";
    TiXmlDocument document;
    document.Parse(xml.c_str());
    LoaderHarness harness;
    CTitleData title;
    ASSERT_TRUE(title.Load(WString(), &document));
    // The title holds just this one resource, so its media flags are exactly what that resource
    // needs.
    EXPECT_EQ(title.m_nMediaFlags, c.media);
  }
}

TEST(TitleLoader, ObjectsFindTheirResourcesById) {
  // Two resources share id 5: the first in the file is the one found.
  auto resource = [](int id, const char* link) {
    return "<resource id=\"" + std::to_string(id) + "\" resourcetype=\"image\"><relativelink>" + link +
           "</relativelink><fileoffset>64</fileoffset></resource>";
  };
  // The resource ids run 7, 5, 3, 5, neither sorted nor unique, so a lookup that counted on order
  // would fail. The page asks for 5, 9, 3, 7, -1 and 0.
  const std::string xml = "<venduletitle><resourcedata>" + resource(7, "a.png") + resource(5, "first.png") +
                          resource(3, "c.png") + resource(5, "second.png") +
                          "</resourcedata><objectdata><title id=\"1\"/><page id=\"2\" parent=\"1\">"
                          "<supportfile id=\"5\"/><supportfile id=\"9\"/><supportfile id=\"3\"/>"
                          "<supportfile id=\"7\"/><supportfile id=\"-1\"/><supportfile id=\"0\"/>"
                          "</page></objectdata></venduletitle>";
  TiXmlDocument document;
  document.Parse(xml.c_str());
  ASSERT_FALSE(document.Error());
  LoaderHarness harness;
  CTitleData title;
  ASSERT_TRUE(title.Load(WString(), &document));
  ASSERT_EQ(title.m_resources.size(), 4u);
  auto* page = dynamic_cast<CPlate*>(title.m_pRoot->GetChildren().at(0));
  ASSERT_NE(page, nullptr);
  std::vector<std::string> links;
  for (const CRes* res : page->m_supportFiles) links.push_back(res->m_strRelativeLink.ToUtf8());
  // The ids 9, -1 and 0 match no resource and leave no entry behind. The others follow the page's
  // order, not that of the resource list.
  EXPECT_EQ(links, (std::vector<std::string>{"first.png", "c.png", "a.png"}));
  // After the load the lookup gives the same.
  EXPECT_EQ(title.FindResourceById(5), title.m_resources[1]);
  EXPECT_EQ(title.FindResourceById(9), nullptr);
}

// The loader parses a file's object elements one at a time as it reads
// them; the title must come out as it does from a document parsed whole, in
// every shape of nesting and in a protected title's body. A declared encoding
// spelt with an entity leaves the walk unsure how the parser reads the text:
// the file is then parsed whole.
TEST(TitleLoader, ObjectsParsedOneByOneLeaveTheSameTitle) {
  TempFolder folder;
  WriteTestFile(folder.GetPath() + "/picture.png", "picture");
  // A static setting of the parser, which condenses white space by default. It has to be set
  // before the documents below are parsed, as it affects the text they keep, and it stays in force
  // after this test.
  TiXmlBase::SetCondenseWhiteSpace(false);
  for (generated::Shape shape :
       {generated::Shape::kChapters, generated::Shape::kFlat, generated::Shape::kDeep, generated::Shape::kUnits}) {
    for (const char* password : {"", "Open Sesame"}) {
      for (const char* declaration : {"", "<?xml version=\"1.0\" encoding=\"UTF&#45;8\"?>\n"}) {
        SCOPED_TRACE(std::to_string(int(shape)) + (*password ? " protected" : "") + declaration);
        generated::TitleSpec spec;
        spec.objects = 600;
        spec.shape = shape;
        spec.password = password;
        std::string text = generated::TitleXml(spec);
        // Drops the first line of the generated text and puts the other declaration in its place.
        // The entity &#45; is a hyphen, so the encoding still reads as UTF-8 once it is resolved.
        if (*declaration) text = declaration + text.substr(text.find('\n') + 1);
        const std::string path = folder.GetPath() + "/title.xml";
        WriteTestFile(path, text);
        LoaderHarness harness;
        // One harness serves both loads, and each load of a protected title uses up one entry, so
        // the password is given twice.
        harness.typed = {password, password};
        CTitleData fromFile, fromDocument;
        fromFile.m_strTitleFolder = fromDocument.m_strTitleFolder = LoaderW(folder.GetPath());
        ASSERT_TRUE(fromFile.Load(LoaderW(path)));
        TiXmlDocument document;
        document.Parse(text.c_str());
        ASSERT_TRUE(fromDocument.Load(WString(), &document));
        EXPECT_TRUE(harness.messages.empty());
        const std::vector<std::string> lines = TitleTreeLines(fromFile);
        // Two empty trees would also be equal. With 600 objects asked for, more than 500 lines
        // show that the titles really were loaded.
        EXPECT_GT(lines.size(), 500u);
        EXPECT_EQ(lines, TitleTreeLines(fromDocument));
        EXPECT_EQ(fromFile.m_variables.size(), fromDocument.m_variables.size());
        EXPECT_EQ(fromFile.m_resources.size(), fromDocument.m_resources.size());
      }
    }
  }
}

// The same for every title the tests use, with what the loader tells.
TEST(TitleLoader, FixtureTitlesLoadAsFromAWholeDocument) {
  // Counts the titles that were really compared, so that a wrong folder or too many skipped files
  // cannot let the test pass without checking anything.
  int compared = 0;
  // Copied: an older title leaves a backup copy beside itself.
  TempFolder folder;
  const std::string path = folder.GetPath() + "/title.xml";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VENDULE_FIXTURES)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string text = ReadTestFile(entry.path().string());
    // Each round writes over the same file. Backups from earlier rounds may remain beside it, and
    // the loader leaves an existing one alone.
    WriteTestFile(path, text);
    TiXmlDocument document;
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(text.c_str());
    // Without a parsed document that has the right root element there is nothing to compare with,
    // so such files are passed over here.
    if (document.Error() || !document.FirstChildElement("venduletitle")) continue;
    LoaderHarness fileHarness;
    fileHarness.typed = {"Open Sesame"};
    CTitleData fromFile;
    // Some fixtures are meant to fail. The result is kept instead of asserted, because both ways
    // of loading must agree on failure as well as on success.
    const bool fileLoaded = fromFile.Load(LoaderW(path));
    // Copied before the second harness is made, so that these are the messages of the file load
    // alone.
    const std::vector<std::string> fileMessages = fileHarness.messages;
    LoaderHarness documentHarness;
    documentHarness.typed = {"Open Sesame"};
    CTitleData fromDocument;
    EXPECT_EQ(fromDocument.Load(WString(), &document), fileLoaded);
    EXPECT_EQ(documentHarness.messages, fileMessages);
    // Compared after failed loads too, so both ways must also leave the same partial or empty tree
    // behind.
    EXPECT_EQ(TitleTreeLines(fromFile), TitleTreeLines(fromDocument));
    EXPECT_EQ(fromFile.m_variables.size(), fromDocument.m_variables.size());
    EXPECT_EQ(ResourceIds(fromFile), ResourceIds(fromDocument));
    ++compared;
  }
  EXPECT_GT(compared, 15);
}

// Object elements inside the value elements of other objects: a value reads
// the text before the object element (its first text node) and fails where
// the object element comes first, in both load paths alike; the objects
// themselves are made as any other.
TEST(TitleLoader, ObjectElementsInsideValuesReadAsInAWholeDocument) {
  // Some values have a special meaning. A null name means that the page itself must be gone. For
  // x, -1 leaves object 4 unchecked, -2 means that object 4 must not exist, and 0 or more is the
  // expected position. An empty text skips the rich text check.
  struct Case {
    const char* page;  // the page element's content after its id and parent
    bool loads;
    std::vector<std::string> messages;
    const char* name;  // the page's name
    int x;             // the x of object 4
    const char* text;  // the rich text of object 4, empty where it has none
  };
  // In the first case the name element holds "Ab", an object element and "cd"; only "Ab" becomes
  // the name. In the second the x element holds 1, an object element and 5, and reads as 1, not
  // 15. Each case expects the load itself to succeed, as a dropped object does not fail the title.
  const Case cases[] = {
      {"<name>Ab<text id=\"3\" parent=\"2\"/>cd</name>", true, {}, "Ab", -1, ""},
      {"<name>Page</name><image id=\"4\" parent=\"2\"><possize><point><x>1<text id=\"3\" parent=\"2\"/>5</x>"
       "<y>2</y></point><size><cx>10</cx><cy>10</cy></size></possize></image>",
       true, {}, "Page", 1, ""},
      {"<name>Page</name><text id=\"4\" parent=\"2\"><rtf>{\\rtf1\\ansi Ab<image id=\"3\" parent=\"2\"/>cd}</rtf></text>",
       true, {}, "Page", -1, "{\\rtf1\\ansi Ab"},
      // The object element first: no text to read, the page is bad (and
      // dropped without a message, being nested in the title's element).
      {"<name><text id=\"3\" parent=\"2\"/>cd</name>", true, {}, nullptr, 0, ""},
      {"<name>Page</name><image id=\"4\" parent=\"2\"><possize><point><x><text id=\"3\" parent=\"2\"/>5</x>"
       "<y>2</y></point><size><cx>10</cx><cy>10</cy></size></possize></image>",
       true, {}, "Page", -2, ""},
      // Objects nested deeper in the values, with their own values.
      {"<name>A<objgroup id=\"5\" parent=\"2\"><name>G<text id=\"3\" parent=\"5\"><name>T</name></text>h</name>"
       "</objgroup>b</name>",
       true, {}, "A", -1, ""},
  };
  TempFolder folder;
  const std::string path = folder.GetPath() + "/title.xml";
  TiXmlBase::SetCondenseWhiteSpace(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // The page sits inside the title's element instead of directly under objectdata, which is why
    // a bad page goes without a message.
    const std::string text = std::string("<venduletitle vendulefileversion=\"12\"><objectdata><title id=\"1\">"
                                         "<name>T</name><page id=\"2\" parent=\"1\">") +
                             c.page + "</page></title></objectdata></venduletitle>";
    WriteTestFile(path, text);
    LoaderHarness fileHarness;
    CTitleData fromFile;
    EXPECT_EQ(fromFile.Load(LoaderW(path)), c.loads);
    const std::vector<std::string> fileMessages = fileHarness.messages;
    LoaderHarness documentHarness;
    TiXmlDocument document;
    document.Parse(text.c_str());
    ASSERT_FALSE(document.Error());
    CTitleData fromDocument;
    EXPECT_EQ(fromDocument.Load(WString(), &document), c.loads);
    EXPECT_EQ(fileMessages, c.messages);
    EXPECT_EQ(documentHarness.messages, c.messages);
    const std::vector<std::string> lines = TitleTreeLines(fromFile);
    EXPECT_EQ(lines, TitleTreeLines(fromDocument));
    for (CTitleData* title : {&fromFile, &fromDocument}) {
      CBaseObject* page = Object(*title, 2);
      if (!c.name) {
        EXPECT_EQ(page, nullptr);
        // With the page gone there is no object to check further, and the lines below would use a
        // null page.
        continue;
      }
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->m_strName.ToUtf8(), c.name);
      // Object 3 is made even though its element stands inside a value. Its place in the tree
      // comes from its parent attribute, so it also survives where the image around it, object 4,
      // is dropped.
      EXPECT_NE(Object(*title, 3), nullptr);
      auto* four = dynamic_cast<CCWObject*>(Object(*title, 4));
      if (c.x == -2) {
        EXPECT_EQ(four, nullptr);
      }
      if (c.x >= 0) {
        ASSERT_NE(four, nullptr);
        EXPECT_EQ(four->m_nX, c.x);
      }
      if (*c.text) {
        auto* rich = dynamic_cast<CObjText*>(Object(*title, 4));
        ASSERT_NE(rich, nullptr);
        // Built from bytes and length, so the whole stored text is compared. The expected text has
        // no closing brace, since reading stops at the object element.
        EXPECT_EQ(std::string(rich->m_strText.GetBytes(), size_t(rich->m_strText.GetLength())), c.text);
      }
    }
  }
}

}  // namespace

namespace {

// The finishing step makes the page variables refer to a root whose id is
// not 1; what was read before still holds the variable with that id.
TEST(TitleLoader, PageVariablesStayBoundAfterTheFinishingStep) {
  TempFolder folder;
  const std::string path = folder.GetPath() + "/title.xml";
  // The root has id 10 here. The action's condition names a built-in variable by its id, -258, so
  // it is tied to that variable while the objects are being read, before the finishing step runs.
  WriteTestFile(
      path,
      "<venduletitle vendulefileversion=\"12\"><titledata><currentid>100</currentid></titledata>"
      "<objectdata><title id=\"10\"><name>T</name></title>"
      "<page id=\"11\" parent=\"10\"><name>P</name></page>"
      "<action id=\"12\" parent=\"11\" on=\"show\"><actionitem actiontaken=\"displaymsg\" target=\"custommsg\">"
      "<targetstring>first</targetstring><conditionlist><condition varcondition=\"-258\""
      " comparecondition=\"equal\"><stringcomparison>1</stringcomparison></condition></conditionlist>"
      "</actionitem></action></objectdata></venduletitle>");
  LoaderHarness harness;
  CTitleData title;
  ASSERT_TRUE(title.Load(LoaderW(path)));
  EXPECT_TRUE(harness.messages.empty());
  CVariable* pageInTitle = title.FindVariableById(RVID_PAGE_IN_TITLE);
  ASSERT_NE(pageInTitle, nullptr);
  // The variable must refer to the real root, 10, and not to 1.
  EXPECT_EQ(pageInTitle->m_nReferenceId, 10);
  auto* action = dynamic_cast<CAction*>(title.FindObjectById(12));
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->m_thenItem.m_conditions.m_items.size(), 1u);
  // Compares pointers, not ids: the finishing step has to change the variable in place. If it put
  // a new one in the list, the condition would be left pointing at the old one.
  EXPECT_EQ(action->m_thenItem.m_conditions.m_items[0]->m_pVariable, pageInTitle);
}

}  // namespace
