/*
 * Tests the loading of legacy binary titles. Inputs are either fixture files, one of them an XML
 * twin of two binary ones, or bytes put together with the legacy_bytes builders. The bytes go
 * through LoadBytes straight to LoadBinary, while files go through Load, which first picks the
 * format. Each load needs a live LoaderHarness, which collects the messages shown, counts password
 * prompts and answers them from its typed list; the checks then look at the object tree, the
 * resources and variables, and those records. Comparing two titles goes from ExpectSameTitle down
 * through ExpectSameTree, with pointers turned into ids because each title has its own objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Crypto.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/LegacyTitleBytes.h"
#include "model/LoaderHarness.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/CWObject.h"
#include "objects/ObjAnimImage.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjGroup.h"
#include "objects/ObjImage.h"
#include "objects/ObjMedia.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/TempFolder.h"

using namespace legacy_bytes;

namespace {

// Compared as a whole with what the harness collected, so it must match the loader's text to the
// letter.
const std::string kCorrupted =
    "Data file is corrupted or saved by a different version of this product. Some data may be lost.";
// Expected for a version above 12; a file that is merely damaged gets kCorrupted instead.
const std::string kNewer = "Data file was saved from more recent version of this product, unable to use!";

// An empty name gives the fixture folder itself with its closing slash, which the tests use as the
// title folder for relative resource links.
std::string LegacyFixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/legacy/" + name; }
WString LegacyW(const std::string& s) { return WString::FromUtf8(s); }

// A file that cannot be opened gives an empty vector and no error, so a caller that depends on the
// content has to check the size first.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller loads the path.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Loads bytes as a title packaged in the program file would be.
bool LoadBytes(CTitleData& title, const std::vector<uint8_t>& bytes) {
  // The bytes are given as a memory file with an empty path, and LoadBinary is called directly, so
  // the format choice made in Load plays no part here. Tests of that choice write a file and call
  // Load.
  CBinaryFile file(std::span<const uint8_t>(bytes.data(), bytes.size()));
  return title.LoadBinary(WString(), &file);
}

// Gives the id behind a pointer for comparison and printing. Null becomes 0, and a pointer holding
// the marker value -1 becomes -1; both must be caught before id(p), which reads through the
// pointer. An object with id 15 gives 15.
int32_t IdOf(const void* p, int32_t (*id)(const void*)) {
  if (!p) return 0;
  if (p == reinterpret_cast<const void*>(intptr_t(-1))) return -1;
  return id(p);
}
// The lambda casts back to the very type that was turned into const void*. That must stay so in
// all three helpers, since a void pointer cast to another class of the same object may give a
// wrong address.
int32_t ObjectId(const CBaseObject* o) {
  return IdOf(o, [](const void* p) { return static_cast<const CBaseObject*>(p)->m_nId; });
}
int32_t ResId(const CRes* r) {
  return IdOf(r, [](const void* p) { return static_cast<const CRes*>(p)->m_nId; });
}
int32_t VarId(const CVariable* v) {
  return IdOf(v, [](const void* p) { return static_cast<const CVariable*>(p)->m_nId; });
}

// Every field of an action item, pointers given as the ids they point at.
std::string ItemText(const CActionItem& i) {
  // Puts the item on one line, so two items compare with a single string check and a failure
  // prints both in full. A bar ends each string, so that an empty text still shows and
  // neighbouring texts do not run together. Of the conditions only the enabled state is written,
  // not their content.
  std::ostringstream s;
  s << i.m_nKind << ' ' << i.m_nTarget << ' ' << i.m_nCommand << ' ' << i.m_nTargetObjectId << ' '
    << ObjectId(i.m_pTargetObject) << ' ' << i.m_strTargetString.ToUtf8() << '|' << ResId(i.m_pTargetResource) << ' '
    << VarId(i.m_pTargetVariable) << ' ' << i.m_conditions.IsEnabled() << ' ' << i.m_nModifyOp << ' '
    << i.m_nSubTargetId << ' ' << ObjectId(i.m_pSubTarget) << ' ' << VarId(i.m_pSubTargetVariable) << ' ' << i.m_nParam1
    << ' ' << i.m_nParam2 << ' ' << i.m_nSpeed << ' ' << i.m_nEffect << ' ' << i.m_strName.ToUtf8() << '|'
    << i.m_strValue.ToUtf8() << '|' << i.m_strRandom1.ToUtf8() << '|' << i.m_strRandom2.ToUtf8() << '|'
    << i.m_bNewWindow << ' ' << i.m_strWindowName.ToUtf8() << '|' << i.m_nWindowWidth << ' ' << i.m_nWindowHeight << ' '
    << i.m_nWindowX << ' ' << i.m_nWindowY << ' ' << i.m_nItemId << ' ' << i.m_nItemFlags << ' ' << i.m_nCharacterPose;
  return s.str();
}

// Every field that both formats carry, object by object in reading order.
void ExpectSameTree(const CBaseObject* x, const CBaseObject* b, const std::string& where = "") {
  // A failed ASSERT leaves only this call. In the recursion below, the parent's loop then goes on
  // with the next sibling, so one missing object does not hide differences elsewhere.
  ASSERT_TRUE(x && b) << where;
  // The path of names grows with the depth, for example /T/P/Go, and tells in a failure message
  // which object differs.
  const std::string at = where + "/" + x->m_strName.ToUtf8();
  EXPECT_EQ(x->GetType(), b->GetType()) << at;
  // The action of a button takes the next free id in the XML reader.
  const bool buttonAction = x->GetType() == TAG_ACTN && x->GetParent() && x->GetParent()->GetType() == TAG_CWOB;
  // Only the id and the update time are left out for a button's action. Its name, flags, parent
  // and both items are still compared below.
  if (!buttonAction) {
    EXPECT_EQ(x->m_nId, b->m_nId) << at;
    EXPECT_EQ(x->m_nLastUpdated, b->m_nLastUpdated) << at;
  }
  EXPECT_EQ(x->m_strName, b->m_strName) << at;
  EXPECT_EQ(x->m_nFlags, b->m_nFlags) << at;
  EXPECT_EQ(ObjectId(x->GetParent()), ObjectId(b->GetParent())) << at;

  // The blocks from here on are separate tests, not alternatives: an object is checked by each
  // block whose class it belongs to, so an image can be compared both as content object and as
  // image.
  if (IsContainerTag(x->GetType())) {
    auto* px = static_cast<const CPlate*>(x);
    auto* pb = static_cast<const CPlate*>(b);
    EXPECT_EQ(px->m_crBackground, pb->m_crBackground) << at;
    EXPECT_EQ(px->m_crText, pb->m_crText) << at;
    EXPECT_EQ(px->m_nWidth, pb->m_nWidth) << at;
    EXPECT_EQ(px->m_nHeight, pb->m_nHeight) << at;
    // Each title owns its resource objects, so the pointers differ even when both mean the same
    // resource. The ids must agree instead, with 0 standing for no picture.
    EXPECT_EQ(ResId(px->m_pBgImage), ResId(pb->m_pBgImage)) << at;
    EXPECT_EQ(px->m_nInherit, pb->m_nInherit) << at;
    EXPECT_EQ(px->m_excludedIds, pb->m_excludedIds) << at;
  }
  if (auto* cx = dynamic_cast<const CCWObject*>(x)) {
    auto* cb = dynamic_cast<const CCWObject*>(b);
    // The partner must be of the same class before its fields are read. The cast gives null
    // otherwise, and the check ends this call before that null is used.
    ASSERT_TRUE(cb) << at;
    EXPECT_EQ(cx->m_nContentKind, cb->m_nContentKind) << at;
    EXPECT_EQ(cx->m_nX, cb->m_nX) << at;
    EXPECT_EQ(cx->m_nY, cb->m_nY) << at;
    EXPECT_EQ(cx->m_nWidth, cb->m_nWidth) << at;
    EXPECT_EQ(cx->m_nHeight, cb->m_nHeight) << at;
    EXPECT_EQ(cx->m_bVisible, cb->m_bVisible) << at;
    EXPECT_EQ(ResId(cx->m_pRes), ResId(cb->m_pRes)) << at;
    EXPECT_EQ(cx->m_bOnTop, cb->m_bOnTop) << at;
    EXPECT_EQ(cx->m_bLocked, cb->m_bLocked) << at;
    EXPECT_EQ(cx->m_bProportional, cb->m_bProportional) << at;
    EXPECT_EQ(cx->m_nObjectFlags, cb->m_nObjectFlags) << at;
  }
  if (auto* ix = dynamic_cast<const CObjImage*>(x)) {
    auto* ib = dynamic_cast<const CObjImage*>(b);
    ASSERT_TRUE(ib) << at;
    EXPECT_TRUE(ix->m_reference == ib->m_reference) << at;
    EXPECT_EQ(ix->m_reference.m_strAuthor, ib->m_reference.m_strAuthor) << at;
  }
  if (auto* mx = dynamic_cast<const CObjAudio*>(x)) {
    auto* mb = dynamic_cast<const CObjAudio*>(b);
    ASSERT_TRUE(mb) << at;
    EXPECT_EQ(mx->m_nDisplay, mb->m_nDisplay) << at;
    EXPECT_EQ(mx->m_bLoop, mb->m_bLoop) << at;
    EXPECT_EQ(mx->m_nStreamType, mb->m_nStreamType) << at;
    EXPECT_EQ(mx->m_strUrl, mb->m_strUrl) << at;
    EXPECT_EQ(mx->m_bAutoStart, mb->m_bAutoStart) << at;
    EXPECT_TRUE(mx->m_reference == mb->m_reference) << at;
    // Only the number of events is compared, not what they hold.
    EXPECT_EQ(mx->m_events.size(), mb->m_events.size()) << at;
    EXPECT_EQ(ResId(mx->m_pImage), ResId(mb->m_pImage)) << at;
    EXPECT_EQ(ResId(mx->m_pSkin), ResId(mb->m_pSkin)) << at;
    EXPECT_EQ(ResId(mx->m_pCaption), ResId(mb->m_pCaption)) << at;
  }
  if (auto* ax = dynamic_cast<const CAction*>(x)) {
    auto* ab = dynamic_cast<const CAction*>(b);
    ASSERT_TRUE(ab) << at;
    EXPECT_EQ(ax->m_nTrigger, ab->m_nTrigger) << at;
    EXPECT_EQ(ax->m_nDelay, ab->m_nDelay) << at;
    EXPECT_EQ(ax->m_nKey, ab->m_nKey) << at;
    EXPECT_EQ(ax->m_nModifiers, ab->m_nModifiers) << at;
    EXPECT_EQ(ax->m_nActionFlags, ab->m_nActionFlags) << at;
    // Items point into their own title's objects, resources and variables. The text form replaces
    // those pointers with ids, which makes items of two titles comparable.
    EXPECT_EQ(ItemText(ax->m_thenItem), ItemText(ab->m_thenItem)) << at;
    EXPECT_EQ(ItemText(ax->m_elseItem), ItemText(ab->m_elseItem)) << at;
  }

  const auto& kx = x->GetChildren();
  const auto& kb = b->GetChildren();
  // Equal counts are required before the loop, because it indexes both lists with the same i.
  // Children are matched by position, so a different order counts as a difference too.
  ASSERT_EQ(kx.size(), kb.size()) << at;
  for (size_t i = 0; i < kx.size(); ++i) ExpectSameTree(kx[i], kb[i], at);
}

// Compares the title's own fields, then resources by position, variables by id, and last the
// trees. The size checks must stop the function, since the loops after them rely on equal lengths.
void ExpectSameTitle(CTitleData& xml, CTitleData& binary) {
  EXPECT_EQ(xml.m_nVersion, binary.m_nVersion);
  EXPECT_EQ(xml.m_nTitleFlags, binary.m_nTitleFlags);
  EXPECT_EQ(xml.m_nTitleType, binary.m_nTitleType);
  ASSERT_EQ(xml.m_resources.size(), binary.m_resources.size());
  for (size_t i = 0; i < xml.m_resources.size(); ++i) {
    const CRes& a = *xml.m_resources[i];
    const CRes& b = *binary.m_resources[i];
    EXPECT_EQ(a.m_nId, b.m_nId);
    EXPECT_EQ(a.m_nType, b.m_nType);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strRelativeLink, b.m_strRelativeLink);
    // The full path depends on where the title lies, so both titles need the same title folder
    // before they are loaded.
    EXPECT_EQ(a.m_strFullPath, b.m_strFullPath);
  }
  // The XML reader makes the built-in variables before the title's, the
  // binary reader after them: the same variables, matched by id.
  ASSERT_EQ(xml.m_variables.size(), binary.m_variables.size());
  for (const CVariable* a : xml.m_variables) {
    // Looking up by id makes the order of the two lists irrelevant. Together with the equal counts
    // above, a variable that one reader lost or added shows up.
    const CVariable* b = binary.FindVariableById(a->m_nId);
    ASSERT_TRUE(b) << a->m_strName.ToUtf8();
    EXPECT_EQ(a->m_strName, b->m_strName);
    EXPECT_EQ(a->m_strInitialValue, b->m_strInitialValue) << a->m_strName.ToUtf8();
    EXPECT_EQ(a->m_dwFlags, b->m_dwFlags) << a->m_strName.ToUtf8();
    EXPECT_EQ(a->m_nReferenceId, b->m_nReferenceId) << a->m_strName.ToUtf8();
  }
  // A root missing on either side is caught by the first check in ExpectSameTree.
  ExpectSameTree(xml.m_pRoot, binary.m_pRoot);
}

// The XML twin is the reference, loaded once; the 8-bit and the Unicode binary twin are each
// compared with it. The harness spans all three loads, so the last check covers messages from any
// of them.
TEST(LegacyTitle, TwinFixturesLoadToTheSameTree) {
  LoaderHarness harness;
  CTitleData xml;
  xml.m_strTitleFolder = LegacyW(LegacyFixture(""));
  ASSERT_TRUE(xml.Load(LegacyW(LegacyFixture("twin.xml"))));

  for (const char* name : {"twin.qzt", "twin-unicode.qzu"}) {
    SCOPED_TRACE(name);
    CTitleData binary;
    // The same folder as for the XML title, because ExpectSameTitle compares the full paths of
    // resources.
    binary.m_strTitleFolder = xml.m_strTitleFolder;
    // Checked apart from Load, so a wrong format decision shows as such and not just as a failed
    // load.
    EXPECT_TRUE(binary.IsBinaryTitleFile(LegacyW(LegacyFixture(name)), nullptr));
    ASSERT_TRUE(binary.Load(LegacyW(LegacyFixture(name))));
    EXPECT_EQ(binary.m_bLoading, 0);
    EXPECT_EQ(binary.m_strFilePath.ToUtf8(), LegacyFixture(name));
    EXPECT_EQ(binary.m_nNextId, 200);
    ExpectSameTitle(xml, binary);

    // The references resolved to the same places.
    auto* page = binary.m_pRoot->FindById(12);
    ASSERT_TRUE(page);
    auto* button = page->GetChildren().at(1);
    // Stops the test if the button has no action, before index 0 is read.
    ASSERT_EQ(button->GetChildren().size(), 1u);
    // Compares addresses, which the id comparison in ExpectSameTree cannot do: the target must be
    // the very object in this title's tree, not another one that carries id 15.
    EXPECT_EQ(static_cast<CAction*>(button->GetChildren()[0])->m_thenItem.m_pTargetObject,
              binary.m_pRoot->FindById(15));
    auto* image = static_cast<CCWObject*>(page->GetChildren().at(0));
    EXPECT_EQ(image->m_pRes, binary.FindResourceById(1));
    auto* action = static_cast<CAction*>(binary.m_pRoot->FindById(16));
    EXPECT_EQ(action->m_thenItem.m_pTargetVariable, binary.FindVariableById(51));
  }
  EXPECT_TRUE(harness.messages.empty());
}

TEST(LegacyTitle, MagicDecidesTheFormat) {
  LoaderHarness harness;
  TempFolder folder;
  struct Case {
    // The first characters of the file under test. The cases include the letters in lower case and
    // files shorter than the three-letter magic; these must all count as not binary.
    std::string bytes;
    bool binary;
  };
  const Case cases[] = {
      {"QZT\x0c", true}, {"QZU", true},    {"QZC", true}, {"QZB", true}, {"QZO", true},
      {"QZP", true},     {"<?xml", false}, {"QZ", false}, {"", false},   {"qzt", false},
  };
  for (const Case& c : cases) {
    const std::string path = folder.GetPath() + "/t";
    std::ofstream(path, std::ios::binary) << c.bytes;
    CTitleData title;
    // Reset for each case, because a case that is not binary turns the flag on and the next one
    // would start with it.
    SetUnicodeTitle(false);
    EXPECT_EQ(title.IsBinaryTitleFile(LegacyW(path), nullptr), c.binary) << c.bytes;
    // Anything else is taken for title XML, whose texts are Unicode.
    EXPECT_EQ(IsUnicodeTitle(), !c.binary) << c.bytes;

    // A given file keeps its position.
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    CBinaryFile memory(bytes);
    // Starting at 1 shows that the magic is taken from the start of the file and not from the
    // current position, where QZT would read as ZT. In the empty case position 1 lies past the end
    // and must still be kept.
    memory.Seek(1);
    EXPECT_EQ(title.IsBinaryTitleFile(WString(), &memory), c.binary) << c.bytes;
    EXPECT_EQ(memory.GetPosition(), 1u);
  }
  // A path that cannot be opened: no, and the flag stays.
  SetUnicodeTitle(false);
  CTitleData title;
  EXPECT_FALSE(title.IsBinaryTitleFile(LegacyW(folder.GetPath() + "/none"), nullptr));
  EXPECT_FALSE(IsUnicodeTitle());
  EXPECT_TRUE(harness.messages.empty());
}

TEST(LegacyTitle, RefusedFiles) {
  const LegacyBytes title = Record("TITL", PlateRecord(1, 0, "T"));
  const LegacyBytes objects = Chunk("OBJD", title);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The five-byte case holds the magic and only two of the four version bytes. Version 0xFFFFFFFF
  // must count as newer; compared as a signed number it would be -1 and look older than 12.
  const Case cases[] = {
      {"refused magic", TitleFile({objects}, "QZB"), kCorrupted},
      {"version 13", TitleFile({objects}, "QZT", 13), kNewer},
      {"version 0xFFFFFFFF", TitleFile({objects}, "QZT", 0xFFFFFFFF), kNewer},
      {"no title record", TitleFile({Globals(5)}), kCorrupted},
      {"cut in the version", std::vector<uint8_t>{'Q', 'Z', 'T', 12, 0}, kCorrupted},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so the comparison below sees the messages of one load only. It
    // asks for exactly one message, so a second report of the same failure would fail too.
    LoaderHarness harness;
    CTitleData t;
    EXPECT_FALSE(LoadBytes(t, c.bytes)) << c.what;
    EXPECT_EQ(harness.messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(t.m_bLoading, 0) << c.what;
  }

  // Through the entry point: a refused binary file is not read as XML.
  LoaderHarness harness;
  TempFolder folder;
  const std::string path = folder.GetPath() + "/old.qzb";
  // QZB is recognised as a binary magic but refused by the reader, which makes it the right case
  // to show that Load does not try the next format after a refusal.
  WriteAll(path, TitleFile({objects}, "QZB"));
  CTitleData t;
  EXPECT_FALSE(t.Load(LegacyW(path)));
  EXPECT_EQ(harness.messages, std::vector<std::string>{kCorrupted});
}

TEST(LegacyTitle, OlderVersionsLeaveABackup) {
  LoaderHarness harness;
  TempFolder folder;
  const LegacyBytes objects = Chunk("OBJD", Record("TITL", PlateRecord(1, 0, "T")));
  for (uint32_t version : {5u, 12u}) {
    const std::string path = folder.GetPath() + "/v" + std::to_string(version) + ".qzt";
    WriteAll(path, TitleFile({objects}, "QZT", version));
    CTitleData title;
    ASSERT_TRUE(title.Load(LegacyW(path)));
    EXPECT_EQ(title.m_nVersion, int32_t(version));
    // The backup is named by adding the version number to the path: v5.qzt leaves v5.qzt5, while
    // v12.qzt, being of the current version, must leave no v12.qzt12.
    EXPECT_EQ(std::ifstream(path + std::to_string(version)).good(), version != 12) << version;
  }
  EXPECT_TRUE(harness.messages.empty());
}

TEST(LegacyTitle, RecordsTheReaderDoesNotKnowAreSkipped) {
  LoaderHarness harness;
  // One object chunk mixes records the reader knows with ones it must pass over. A skip by the
  // wrong length would lose the place in the stream, so the later objects 6, 7 and 8 prove the
  // skips before them.
  LegacyBytes records;
  records.Append(Record("TITL", PlateRecord(1, 0, "T")));
  records.Append(Record("PAGE", PlateRecord(2, 1, "P")));
  records.Append(Record("ZZZZ", LegacyBytes().U32(0xDEADBEEF).U32(7)));         // unknown tag
  records.Append(ContentRecord(9, ContentPart(3, 2, "Panorama", 0, 0, 5, 5)));  // kind 9
  records.Append(ContentRecord(11, ContentPart(4, 2, "Base", 0, 0, 5, 5)));     // kind 11
  records.Append(ContentRecord(77, ContentPart(5, 2, "Odd", 0, 0, 5, 5)));      // no such kind
  // A record longer than its reader reads: the rest is skipped.
  records.Append(ContentRecord(5, ButtonRecord(6, 2, 2).U32(0x11111111).U32(0x22222222)));
  // A record whose length ends inside its action item: the reading stops at
  // the record's end, and what follows there reads as a record of an
  // unknown tag that skips the rest.
  LegacyBytes button = ContentPart(7, 2, "Cut", 0, 0, 5, 5).U32(0);
  // The record covers its kind word, the bytes so far and only the length word of the action item.
  // With the title "Cut" the bytes so far are 83, so the claim is 4 + 83 + 4 = 91, and the item's
  // other 12 bytes lie outside the record.
  const uint32_t claimed = 4 + button.Size() + 4;
  // After the item's length of 16 come a tag, the length 12 and three words, so the bytes behind
  // the claimed end form a complete record. Skipping it lands exactly on the next PAGE.
  button.U32(16).Raw("ZZZZ").U32(12).U32(0).U32(0).U32(0);
  records.Raw("CWOB").U32(claimed).U32(5).Append(button);
  records.Append(Record("PAGE", PlateRecord(8, 1, "Q")));
  // Chunks with unknown tags stand before the settings and after the objects, the last one empty,
  // so skipping is tried with and without content.
  const std::vector<uint8_t> bytes = TitleFile(
      {Chunk("JUNK", LegacyBytes().U32(1).U32(2)), Globals(100), Chunk("OBJD", records), Chunk("TAIL", LegacyBytes())});
  CTitleData title;
  ASSERT_TRUE(LoadBytes(title, bytes));
  EXPECT_TRUE(harness.messages.empty());
  CBaseObject* page = title.m_pRoot->FindById(2);
  ASSERT_TRUE(page);
  std::vector<int32_t> ids;
  for (CBaseObject* o : page->GetChildren()) ids.push_back(o->m_nId);
  // Objects 3, 4 and 5 have kinds that make no object; 6 and 7 remain although one record is too
  // long and the other too short.
  EXPECT_EQ(ids, (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(page->GetChildren()[0]->GetChildren().size(), 1u);  // its action
  // The cut button itself is kept, but without the action whose item did not fit into the record.
  EXPECT_TRUE(page->GetChildren()[1]->GetChildren().empty());
  // Page 8 comes after the cut record, so finding it shows that reading went on at the right byte.
  EXPECT_TRUE(title.m_pRoot->FindById(8));
}

TEST(LegacyTitle, TitleSettingsAndPageSize) {
  LoaderHarness harness;
  // The title used here is the one inside the application object, because GetTitleMessage is asked
  // of the application and must find the text loaded into its own title.
  CAppCommon app;
  app.LoadDefaultMessages();
  LegacyBytes glbl;
  glbl.U32(321).U32(TITLEFLAG_MESSAGES | TITLEFLAG_SYSMENU).U32(TITLETYPE_AICC).Str8("kept");
  // TITLEFLAG_MESSAGES announces this block behind the settings text: a count of 1, then the
  // message id and its string. The id must be that of IDS_YOUR_ANSWER, which is looked up below.
  glbl.U32(1).U32(32181).Str8("You said:").U32(0);
  const std::vector<uint8_t> bytes =
      TitleFile({Chunk("GLBL", glbl), Chunk("OBJD", Record("TITL", PlateRecord(1, 0, "T")))});
  CTitleData& title = app.g_TitleData;
  ASSERT_TRUE(LoadBytes(title, bytes));
  EXPECT_GE(title.m_nNextId, 321);
  EXPECT_EQ(title.m_nTitleFlags, TITLEFLAG_MESSAGES | TITLEFLAG_SYSMENU);
  EXPECT_EQ(title.m_nTitleType, TITLETYPE_AICC);
  WString text;
  app.GetTitleMessage(IDS_YOUR_ANSWER, text, false);
  EXPECT_EQ(text.ToUtf8(), "You said:");
  // A title record whose page size is open gets the default size.
  EXPECT_EQ(title.m_pRoot->m_nWidth, 1009);
  EXPECT_EQ(title.m_pRoot->m_nHeight, 662);
  // Built-in variables exist.
  EXPECT_TRUE(title.FindVariableById(RVID_PUBLISH_DATE));
  app.CloseTitle(&title);
}

TEST(LegacyTitle, ShortSettingsRecordKeepsNoBlocks) {
  LoaderHarness harness;
  // Flags announce a verifier and an author password, but the record ends
  // with its text.
  LegacyBytes glbl;
  // The empty string is the last thing in the record, so neither of the two announced blocks has
  // any bytes.
  glbl.U32(50).U32(TITLEFLAG_ENCIPHERED | TITLEFLAG_AUTHORPASSWORD).U32(0).Str8("");
  const std::vector<uint8_t> bytes =
      TitleFile({Chunk("GLBL", glbl), Chunk("OBJD", Record("TITL", PlateRecord(1, 0, "T")))});
  CTitleData title;
  ASSERT_TRUE(LoadBytes(title, bytes));
  EXPECT_EQ(harness.prompts, 0);
  EXPECT_TRUE(title.m_encipheredBody.empty());
  EXPECT_TRUE(title.m_authorPassword.empty());
  // Both flags must be dropped along with their missing blocks. The object chunk behind the
  // settings is then read as plain data, without asking for a password.
  EXPECT_EQ(title.m_nTitleFlags & (TITLEFLAG_ENCIPHERED | TITLEFLAG_AUTHORPASSWORD), 0u);
}

// Enciphers bytes under a password with the program's own cipher class, so the tests need no
// stored cipher data. The key has to be set before Encrypt is called.
std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const char16_t* password) {
  CCrypto crypto;
  crypto.SetKey(WString(password));
  std::vector<BYTE> out;
  crypto.Encrypt(plain.data(), plain.size(), out);
  return out;
}

TEST(LegacyTitle, ProtectedRemainderIsDeciphered) {
  // No harness exists yet at this point, so the test sets the Unicode flag and the function that
  // reports it before it asks for the cipher settings and enciphers anything.
  SetUnicodeTitle(false);
  SetUnicodeTitleQuery(&IsUnicodeTitle);
  const std::string word = CurrentCipherSettings().defaultKey;
  // The verifier is a word known to the program, the default key, enciphered under the title's
  // password. It lets a typed password be checked before the rest of the file is touched.
  const std::vector<uint8_t> verifier = Encipher(std::vector<uint8_t>(word.begin(), word.end()), u"secret");
  LegacyBytes glbl;
  glbl.U32(50).U32(TITLEFLAG_ENCIPHERED).U32(0).Str8("").U32(uint32_t(verifier.size()));
  glbl.Raw(std::string_view(reinterpret_cast<const char*>(verifier.data()), verifier.size())).U32(0);
  LegacyBytes body;
  body.Append(
      Chunk("OBJD", Record("TITL", PlateRecord(1, 0, "Hidden")).Append(Record("PAGE", PlateRecord(2, 1, "P")))));
  // Magic, version and settings stay readable, since the reader needs the flag and the verifier
  // first. All chunks after them form one cipher stream with no chunk header of its own.
  const std::vector<uint8_t> cipher = Encipher(body.Bytes(), u"secret");
  std::vector<uint8_t> bytes = TitleFile({Chunk("GLBL", glbl)});
  bytes.insert(bytes.end(), cipher.begin(), cipher.end());

  {
    LoaderHarness harness;
    // The answers are used in order, one for each prompt: the first is refused by the verifier and
    // the user is asked again.
    harness.typed = {"wrong", "secret"};
    CTitleData title;
    ASSERT_TRUE(LoadBytes(title, bytes));
    EXPECT_EQ(title.m_strTitlePassword.ToUtf8(), "secret");
    EXPECT_EQ(title.m_pRoot->m_strName.ToUtf8(), "Hidden");
    EXPECT_TRUE(title.m_pRoot->FindById(2));
    EXPECT_TRUE(harness.messages.empty());
  }
  {
    // Cancelled: the load fails without a message.
    LoaderHarness harness;
    CTitleData title;
    // No answers were typed in, which the harness treats as a cancelled prompt. One prompt and no
    // message is what sets a cancel apart from a damaged file.
    EXPECT_FALSE(LoadBytes(title, bytes));
    EXPECT_EQ(harness.prompts, 1);
    EXPECT_TRUE(harness.messages.empty());
  }
  {
    // A remainder that is no cipher stream: the user is told, nothing else
    // is read.
    LoaderHarness harness;
    harness.typed = {"secret"};
    // The verifier is intact and the password right, so the failure can only come from the three
    // bytes that follow.
    std::vector<uint8_t> garbage = TitleFile({Chunk("GLBL", glbl)});
    garbage.insert(garbage.end(), {'x', 'y', 'z'});
    CTitleData title;
    EXPECT_FALSE(LoadBytes(title, garbage));
    EXPECT_EQ(harness.messages, std::vector<std::string>{kCorrupted});
  }
}

TEST(LegacyTitle, VariablesAndResourcesAsTheLoaderKeepsThem) {
  LoaderHarness harness;
  // Types 5 and 6 are the question and panorama resources to be dropped. The variables try two
  // cases: a name that a built-in variable also has, and an update time of 0.
  const std::vector<uint8_t> bytes = TitleFile({
      ListChunk("RSRC", {ResourceRecord(1, 5, "Question", "q.dat"), ResourceRecord(2, 6, "Pano", "p.ivr"),
                         ResourceRecord(3, 2, "Logo", "pictures/logo.png")}),
      ListChunk("VARD", {VariableRecord(5, "PublishDate", "2001"), VariableRecord(6, "Fresh", "", 0)}),
      Chunk("OBJD", Record("TITL", PlateRecord(1, 0, "T"))),
  });
  CTitleData title;
  title.m_strTitleFolder = LegacyW(LegacyFixture(""));
  ASSERT_TRUE(LoadBytes(title, bytes));
  // Question and panorama resources are not kept.
  ASSERT_EQ(title.m_resources.size(), 1u);
  EXPECT_EQ(title.m_resources[0]->m_nId, 3);
  // The title's PublishDate takes the built-in id; the built-in one goes.
  int publishDates = 0;
  for (CVariable* v : title.m_variables)
    if (v->m_strName.CompareNoCase(u"PublishDate") == 0) ++publishDates;
  EXPECT_EQ(publishDates, 1);
  // The file stores PublishDate under id 5. It must be found under the built-in id and still hold
  // the file's value, 2001.
  CVariable* date = title.FindVariableById(RVID_PUBLISH_DATE);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->m_strInitialValue.ToUtf8(), "2001");
  // A variable never updated gets the load time.
  EXPECT_GT(title.FindVariableById(6)->m_tLastUpdated, 0);
}

TEST(LegacyTitle, OldTitlesKeepTheTitleLevelExcludedPages) {
  LoaderHarness harness;
  LegacyBytes titleRecord = BasePart(1, 0, "T");
  // PlateRecord ends after the height, so the longer form with the fields up to the excluded list
  // is written out here by hand.
  titleRecord.U32(0xFFFFFF).U32(0).U32(800).U32(600);
  titleRecord.Raw(std::string(60, '\0'));   // font
  titleRecord.U32(0).U32(0).U32(0);         // background picture, sound, inherit
  titleRecord.U32(3).U32(2).U32(0).U32(3);  // excluded: 2, none, 3
  LegacyBytes records = Record("TITL", titleRecord);
  records.Append(Record("PAGE", PlateRecord(2, 1, "P"))).Append(Record("PAGE", PlateRecord(3, 1, "Q")));
  for (uint32_t version : {11u, 12u}) {
    CTitleData title;
    ASSERT_TRUE(LoadBytes(title, TitleFile({Chunk("OBJD", records)}, "QZT", version)));
    // Both rounds load the same records and only the version word differs. Version 11 gives 2 and
    // 3, with the empty entry 0 left out; from version 12 on the title-level list is not kept.
    const std::vector<int32_t> expected = version < 12 ? std::vector<int32_t>{2, 3} : std::vector<int32_t>();
    EXPECT_EQ(title.m_excludedPageIds, expected) << version;
    // Closing the title forgets them: the next title has its own.
    title.Clear();
    EXPECT_TRUE(title.m_excludedPageIds.empty());
  }
}

// Whatever the bytes say, the load ends with a clear answer: no read
// outside the file (ASan), no leak, the loading flag cleared, and a failure
// always told to the user.
void ExpectSafeLoad(const std::vector<uint8_t>& bytes, const std::string& what) {
  LoaderHarness harness;
  // Changed bytes may turn on the enciphered flag, so one password is ready. A prompt after that
  // one counts as cancelled.
  harness.typed = {"secret"};
  CTitleData title;
  const bool loaded = LoadBytes(title, bytes);
  EXPECT_EQ(title.m_bLoading, 0) << what;
  if (loaded) {
    EXPECT_TRUE(title.m_pRoot) << what;
  } else {
    // A cancelled prompt fails without a message, so a failed load is accepted if it showed a
    // message or at least asked for a password.
    EXPECT_FALSE(harness.messages.empty() && harness.prompts == 0) << what;
  }
}

TEST(LegacyTitle, CutFilesEndWithWhatWasRead) {
  const std::vector<uint8_t> whole = ReadAll(LegacyFixture("twin.qzt"));
  // ReadAll gives nothing for a missing fixture, and the loop below would then pass without
  // testing a thing.
  ASSERT_GT(whole.size(), 100u);
  for (size_t n = 0; n < whole.size(); ++n)
    ExpectSafeLoad(std::vector<uint8_t>(whole.begin(), whole.begin() + n), "cut at " + std::to_string(n));

  // Cut inside the last object record: the objects before it are there,
  // and nothing is said.
  LoaderHarness harness;
  CTitleData title;
  // Three bytes less make the last record, object 18, incomplete. The load still succeeds: a cut
  // object chunk keeps its whole records.
  ASSERT_TRUE(LoadBytes(title, std::vector<uint8_t>(whole.begin(), whole.end() - 3)));
  EXPECT_TRUE(harness.messages.empty());
  EXPECT_TRUE(title.m_pRoot->FindById(17));
  EXPECT_FALSE(title.m_pRoot->FindById(18));
}

TEST(LegacyTitle, LyingWordsAnywhere) {
  // Every word of the file in turn says 0, 0xFFFFFFFF or a large length:
  // lengths, counts, ids, tags and kinds all lie once.
  for (const char* name : {"twin.qzt", "twin-unicode.qzu"}) {
    const std::vector<uint8_t> whole = ReadAll(LegacyFixture(name));
    // The value 3 is there for length words that count themselves: it is less than their own 4
    // bytes, so taking 4 off it would wrap around to a huge length.
    for (uint32_t lie : {0u, 0xFFFFFFFFu, 0x7FFFFFF0u, 3u}) {
      // Starts behind the three magic bytes, so the file stays a binary title of the same kind.
      // The step is one byte, not four, because strings of odd length leave later words at any
      // offset.
      for (size_t at = 3; at + 4 <= whole.size(); ++at) {
        std::vector<uint8_t> bytes = whole;
        // Copied byte by byte because the target is often not aligned for a 32-bit write.
        std::memcpy(bytes.data() + at, &lie, 4);
        ExpectSafeLoad(bytes, std::string(name) + " word at " + std::to_string(at) + " = " + std::to_string(lie));
      }
    }
  }
}

// The last word of the file (a chunk's length) made 0xFFFFFFFF.
std::vector<uint8_t> ClaimEverything(std::vector<uint8_t> bytes) {
  // Needs bytes that end in a chunk with an empty body, since only then are the last four bytes
  // its length word. The vector is taken by value, so the caller's bytes stay unchanged.
  std::memset(bytes.data() + bytes.size() - 4, 0xFF, 4);
  return bytes;
}

TEST(LegacyTitle, HostileStructures) {
  const LegacyBytes title = Record("TITL", PlateRecord(1, 0, "T"));
  // A chain of pages each inside the one before, deeper than a title nests.
  LegacyBytes chain = title;
  // Each page names the one before it as parent, starting from the title with id 1. An object's id
  // therefore equals its depth, up to 399, which must stay above kMaxObjectDepth for the test to
  // reach the limit.
  for (int i = 2; i < 400; ++i) chain.Append(Record("CHAP", PlateRecord(i, i - 1, "C")));
  // A record claims the whole 32-bit range.
  LegacyBytes huge = title;
  // Adding this length to a 32-bit position would wrap to a place before the record, so the end
  // must be checked against the bytes that are left.
  huge.Raw("PAGE").U32(0xFFFFFFFF).Append(PlateRecord(2, 1, "P"));
  // Counts of 0xFFFFFFFF with few records behind them.
  LegacyBytes manyResources;
  // Both the count and the length of the first record lie. Neither may be used to reserve memory
  // or to move ahead before it is held against the file size.
  manyResources.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(4).U32(1);
  LegacyBytes manyMessages;
  manyMessages.U32(1).U32(TITLEFLAG_MESSAGES).U32(0).Str8("").U32(0xFFFFFFFF).U32(1).Str8("x");
  // A verifier claiming 4 GiB.
  LegacyBytes hugeVerifier;
  hugeVerifier.U32(1).U32(TITLEFLAG_ENCIPHERED).U32(0).Str8("").U32(0xFFFFFFFF).U32(0);
  // An object whose parent comes later, a second title and an object that
  // names itself as parent.
  LegacyBytes disorder = Record("PAGE", PlateRecord(2, 1, "Early"));
  // Page 2 comes before its parent, and the title comes twice. Page 3 is its own parent, so
  // walking up from it would never end if it were linked that way.
  disorder.Append(title).Append(title).Append(Record("PAGE", PlateRecord(3, 3, "Self")));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"deep chain", TitleFile({Chunk("OBJD", chain)})},
      {"huge record", TitleFile({Chunk("OBJD", huge)})},
      {"huge resource count", TitleFile({Chunk("OBJD", title), Chunk("RSRC", manyResources)})},
      {"huge message count", TitleFile({Chunk("GLBL", manyMessages), Chunk("OBJD", title)})},
      {"huge verifier", TitleFile({Chunk("GLBL", hugeVerifier), Chunk("OBJD", title)})},
      {"objects out of order", TitleFile({Chunk("OBJD", disorder)})},
      {"objects before resources",
       TitleFile({Chunk("OBJD", title), ListChunk("RSRC", {ResourceRecord(1, 2, "a", "")})})},
      {"chunk claims 4 GiB", ClaimEverything(TitleFile({Chunk("OBJD", title), Chunk("JUNK", LegacyBytes())}))},
  };
  for (const Case& c : cases) ExpectSafeLoad(c.bytes, c.what);

  // The deep chain stops where a title can no longer nest; the orphan's
  // message comes once and the load keeps what it read.
  LoaderHarness harness;
  CTitleData deep;
  ASSERT_TRUE(LoadBytes(deep, TitleFile({Chunk("OBJD", chain)})));
  // One message is expected however many of the 399 records lie beyond the limit, and the load
  // still counts as a success.
  EXPECT_EQ(harness.messages, std::vector<std::string>{kCorrupted});
  // As ids equal depths in this chain, the two lookups test the limit exactly: the last level
  // allowed is there and the next is not.
  EXPECT_TRUE(deep.m_pRoot->FindById(kMaxObjectDepth));
  EXPECT_FALSE(deep.m_pRoot->FindById(kMaxObjectDepth + 1));
}

TEST(LegacyTitle, QuestionResourcesLeaveNoPointerBehind) {
  // Question resources are dropped after the objects that point at them
  // were read; the objects forget them (the first page then draws without
  // reading freed memory).
  LoaderHarness harness;
  // Resource 1 is of the dropped question type and is used by an image and an animation, two
  // different content kinds. Object 14 uses the kept resource 3 and shows that only pointers to
  // dropped resources are cleared.
  const std::vector<uint8_t> bytes = TitleFile({
      ListChunk("RSRC", {ResourceRecord(1, 5, "Question", "q.dat"), ResourceRecord(3, 2, "Logo", "pictures/logo.png")}),
      Globals(100),
      Chunk("OBJD", Record("TITL", PlateRecord(10, 0, "T"))
                        .Append(Record("PAGE", PlateRecord(11, 10, "P")))
                        .Append(ContentRecord(1, ContentPart(12, 11, "Image", 0, 0, 10, 10, 1)))
                        .Append(ContentRecord(2, ContentPart(13, 11, "Anim", 0, 0, 10, 10, 1)))
                        .Append(ContentRecord(1, ContentPart(14, 11, "Kept", 0, 0, 10, 10, 3)))),
  });
  CTitleData title;
  title.m_strTitleFolder = LegacyW(LegacyFixture(""));
  ASSERT_TRUE(LoadBytes(title, bytes));
  ASSERT_EQ(title.m_resources.size(), 1u);
  EXPECT_EQ(dynamic_cast<CCWObject*>(title.FindObjectById(12))->m_pRes, nullptr);
  EXPECT_EQ(dynamic_cast<CCWObject*>(title.FindObjectById(13))->m_pRes, nullptr);
  // After the drop the logo is the only resource left, so it is found at index 0.
  EXPECT_EQ(dynamic_cast<CCWObject*>(title.FindObjectById(14))->m_pRes, title.m_resources[0]);
}

TEST(LegacyTitle, NextIdsThatNewObjectsCannotTakeAreRefused) {
  const LegacyBytes objects = Record("TITL", PlateRecord(1, 0, "T"));
  struct Case {
    uint32_t nextId;
    bool loads;
  };
  // Ids are signed 32-bit numbers, so 0x80000000 and 0xFFFFFFFF would be negative. 0x7FFFFFFF
  // still fits, but the id after it would not. The accepted range is therefore 1 to 0x7FFFFFFE,
  // and both ends are tried.
  for (const Case& c : {Case{0, false}, Case{0xFFFFFFFF, false}, Case{0x80000000u, false}, Case{0x7FFFFFFF, false},
                        Case{1, true}, Case{0x7FFFFFFE, true}}) {
    LoaderHarness harness;
    CTitleData title;
    EXPECT_EQ(LoadBytes(title, TitleFile({Globals(c.nextId), Chunk("OBJD", objects)})), c.loads) << c.nextId;
    if (c.loads) {
      // The first id handed out must be the stored one, so loading this title may not use up any
      // ids itself.
      EXPECT_EQ(uint32_t(title.TakeNextId()), c.nextId);
      EXPECT_TRUE(harness.messages.empty());
    } else {
      EXPECT_EQ(harness.messages, std::vector<std::string>{kCorrupted}) << c.nextId;
    }
  }
}

TEST(LegacyTitle, ACutProtectedBodyLoadsNothing) {
  SetUnicodeTitle(false);
  SetUnicodeTitleQuery(&IsUnicodeTitle);
  const std::string word = CurrentCipherSettings().defaultKey;
  const std::vector<uint8_t> verifier = Encipher(std::vector<uint8_t>(word.begin(), word.end()), u"secret");
  LegacyBytes glbl;
  glbl.U32(50).U32(TITLEFLAG_ENCIPHERED).U32(0).Str8("").U32(uint32_t(verifier.size()));
  glbl.Raw(std::string_view(reinterpret_cast<const char*>(verifier.data()), verifier.size())).U32(0);
  LegacyBytes records = Record("TITL", PlateRecord(1, 0, "Hidden"));
  // The pages get ids 2 to 401. They make the body long enough that a cut of 100 bytes still
  // leaves most of it to decipher, which must not be enough to load it.
  for (int i = 0; i < 400; ++i) records.Append(Record("PAGE", PlateRecord(2 + i, 1, "P")));
  const std::vector<uint8_t> cipher = Encipher(LegacyBytes().Append(Chunk("OBJD", records)).Bytes(), u"secret");

  // The cuts run from none, as a check that the file is good, over one byte to all but one and
  // all. With everything cut, the settings still announce an enciphered body, and its absence is a
  // failure as well.
  for (size_t cut : {size_t(0), size_t(1), size_t(100), cipher.size() - 1, cipher.size()}) {
    std::vector<uint8_t> bytes = TitleFile({Chunk("GLBL", glbl)});
    bytes.insert(bytes.end(), cipher.begin(), cipher.end() - std::ptrdiff_t(cut));
    LoaderHarness harness;
    harness.typed = {"secret"};
    CTitleData title;
    const bool loaded = LoadBytes(title, bytes);
    if (cut == 0) {
      ASSERT_TRUE(loaded);
      // 401 is the last page, so the whole body was deciphered and read.
      EXPECT_TRUE(title.FindObjectById(401));
      continue;
    }
    // A body that does not decipher whole is no title: nothing of it loads.
    EXPECT_FALSE(loaded) << cut;
    EXPECT_EQ(harness.messages, std::vector<std::string>{kCorrupted}) << cut;
    // The root may be missing altogether; if there is one, it must not hold the first page of the
    // cut body.
    EXPECT_FALSE(title.m_pRoot && title.m_pRoot->FindById(2)) << cut;
  }
}

TEST(LegacyTitle, ShortAndOddRecordsKeepWhatTheyHold) {
  LoaderHarness harness;
  // An object group whose first word (read and dropped) is 0, then its group
  // part, transition and flags; an animation record that ends after its
  // content part keeps the kind its resource gives; an image inside the
  // group after them still loads.
  LegacyBytes group;
  // Behind the base part come seven words, and the last of them, 1, is the group flags value
  // checked below. If the leading 0 were not read first, each later field would be taken from the
  // wrong place.
  group.U32(0).Append(BasePart(20, 11, "Group")).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(1);
  const std::vector<uint8_t> bytes = TitleFile({
      ListChunk("RSRC", {ResourceRecord(3, 1, "Blink", "pictures/logo.gif"), ResourceRecord(4, 1, "Movie", "m.swf")}),
      Globals(100),
      Chunk("OBJD", Record("TITL", PlateRecord(10, 0, "T"))
                        .Append(Record("PAGE", PlateRecord(11, 10, "P")))
                        .Append(Record("OGRP", group))
                        .Append(ContentRecord(2, ContentPart(21, 11, "Gif", 0, 0, 10, 10, 3)))
                        .Append(ContentRecord(2, ContentPart(22, 11, "Swf", 0, 0, 10, 10, 4)))
                        .Append(ContentRecord(1, ContentPart(23, 20, "Inside", 0, 0, 10, 10)))),
  });
  CTitleData title;
  ASSERT_TRUE(LoadBytes(title, bytes));
  auto* loaded = dynamic_cast<CObjGroup*>(title.FindObjectById(20));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->m_nGroupFlags, 1u);
  ASSERT_TRUE(title.FindObjectById(23));
  // Object 23 is stored last and names the group as parent, so it also shows that the two short
  // animation records before it did not upset the reading.
  EXPECT_EQ(title.FindObjectById(23)->GetParent(), loaded);
  // Both resources have type 1 and the records name no kind, so the difference must come from the
  // resource's file: a .gif for one and a .swf for the other.
  EXPECT_EQ(dynamic_cast<CObjAnimImage*>(title.FindObjectById(21))->m_nAnimKind, ANIMKIND_GIF);
  EXPECT_EQ(dynamic_cast<CObjAnimImage*>(title.FindObjectById(22))->m_nAnimKind, ANIMKIND_FLASH);
}

TEST(LegacyTitle, EveryContentKindAndTheFormRecords) {
  // every-kind.qzt is written by make_legacy.py from every-kind.json: one
  // record of each content kind (its content part), the form field kinds
  // inside a form and a radio group, and an object group with a transition.
  LoaderHarness harness;
  CTitleData title;
  title.m_strTitleFolder = LegacyW(LegacyFixture(""));
  ASSERT_TRUE(title.Load(LegacyW(LegacyFixture("every-kind.qzt"))));
  EXPECT_TRUE(harness.messages.empty());
  // The form and the radio group are checked first, because the fields in the table below name
  // them as parents.
  ASSERT_TRUE(title.FindObjectById(200)) << "form";
  ASSERT_TRUE(title.FindObjectById(205)) << "radio group";
  struct Case {
    int32_t id;
    uint32_t kind;  // GetKind: the content kind, or a form field's letters
    int32_t parent;
  };
  // The ids from 100 on are 100 plus the content kind, which is why 109 and 111 are absent here.
  // The radio button 206 belongs to the radio group 205, not directly to the form, and 301 lies in
  // the object group 300.
  const Case cases[] = {
      {100, 0, 11},           {101, 1, 11},           {102, 2, 11},           {103, 3, 11},
      {104, 4, 11},           {105, 5, 11},           {106, 6, 11},           {107, 7, 11},
      {108, 8, 11},           {110, 10, 11},          {112, 12, 11},          {113, 13, 11},
      {114, 14, 11},          {115, 15, 11},          {201, FIELD_ENTY, 200}, {202, FIELD_LIST, 200},
      {203, FIELD_COMB, 200}, {204, FIELD_CHKB, 200}, {206, FIELD_RADO, 205}, {301, 1, 300},
  };
  for (const Case& c : cases) {
    auto* object = dynamic_cast<CCWObject*>(title.FindObjectById(c.id));
    ASSERT_TRUE(object) << c.id;
    EXPECT_EQ(object->GetKind(), c.kind) << c.id;
    EXPECT_EQ(ObjectId(object->GetParent()), c.parent) << c.id;
    // The content part's fields, in the order the record stores them.
    const int32_t n = c.id % 100 + (c.id >= 200 && c.id < 300 ? 19 : 0);
    if (c.id < 200) {
      // The fixture derives these values from the id, different for each field, so two swapped
      // fields would show. For id 101, n is 1, which gives x 2, width 31 and height 41.
      EXPECT_EQ(object->m_nX, n + 1) << c.id;
      EXPECT_EQ(object->m_nWidth, n + 30) << c.id;
      EXPECT_EQ(object->m_nHeight, n + 40) << c.id;
    }
    // Object 104 is the only hidden one in the table, so a reader that always sets the flag would
    // fail here.
    EXPECT_EQ(object->m_bVisible, c.id == 104 ? 0 : 1) << c.id;
  }
  EXPECT_EQ(ResId(dynamic_cast<CCWObject*>(title.FindObjectById(101))->m_pRes), 1);
  // Kinds 9 (panorama) and 11 (form base) make nothing.
  EXPECT_FALSE(title.FindObjectById(109));
  EXPECT_FALSE(title.FindObjectById(111));
  EXPECT_EQ(title.FindObjectById(200)->GetType(), TAG_FORM);
  EXPECT_EQ(title.FindObjectById(205)->GetType(), TAG_RGRP);
  auto* group = dynamic_cast<CObjGroup*>(title.FindObjectById(300));
  ASSERT_TRUE(group);
  // The flags and transition values are those written in the fixture; they have to change together
  // with every-kind.json.
  EXPECT_EQ(group->m_nGroupFlags, 2u);
  EXPECT_EQ(group->GetTransitionType(true), 35);
  EXPECT_EQ(group->GetTransitionDelay(true), 100);
}

}  // namespace
