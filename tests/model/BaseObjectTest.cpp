/*
 * Covers what objects in a title tree have in common: type tags, ids, placing by parent,
 * searching, tree-wide operations and the base part of legacy records. XML cases go through
 * LoadTree, which also returns the names of refused items, and binary cases feed hand-built bytes
 * to the base reader. Objects placed in a tree belong to the title, while the others must be freed
 * by the test. The clock and the message receiver are global, so tests that replace them also put
 * them back.
 */
#include <gtest/gtest.h>

#include "LegacyBytes.h"
#include "TreeFixture.h"
#include "common/BinaryFile.h"
#include "model/UserMessages.h"
#include "platform/text/ManualClock.h"

namespace {

// Receives the program's messages for as long as it lives and keeps their texts. It answers each
// one with IDOK at once, so no test waits for a user.
class RecordingMessages : public IUserMessages {
 public:
  RecordingMessages() { SetUserMessages(this); }
  ~RecordingMessages() override { SetUserMessages(nullptr); }
  int ShowMessage(const WString& text, UINT) override {
    texts.push_back(text.str());
    return IDOK;
  }
  std::vector<std::u16string> texts;
};

TEST(BaseObject, TagsReadTheirLetters) {
  EXPECT_EQ(TAG_TITL, 0x4C544954u);
  const char* bytes = reinterpret_cast<const char*>(&TAG_ACTN);
  EXPECT_EQ(std::string(bytes, 4), "ACTN");
  for (ObjectTypeTag tag :
       {TAG_TITL, TAG_CHAP, TAG_SECT, TAG_PAGE, TAG_FRAM, TAG_ASSU, TAG_TEST, TAG_TSEC, TAG_TRST, TAG_QUST})
    EXPECT_TRUE(IsContainerTag(tag));
  for (ObjectTypeTag tag : {TAG_OQST, TAG_ACTN, TAG_CWOB, TAG_FORM, TAG_OGRP, TAG_RGRP, TAG_TRQG, TAG_NOTE, TAG_SURV})
    EXPECT_FALSE(IsContainerTag(tag));
}

TEST(BaseObject, ReadsBaseAttributesAndPlacesByParent) {
  CTitleData title;
  TreeLoad load = LoadTree(title,
                           "<t><title id='1' parent='77'><name>T</name></title>"
                           "<chapter id='2' parent='1' authorcontrol='true' socialobj='1' other='x'>"
                           "<name>Chap\n\nOne</name><objdescription>d</objdescription><lastupdated>1234</lastupdated>"
                           "</chapter>"
                           "<page id='3' parent='2'/><page id='4' parent='2'/>"
                           "<page id='5' parent='6'/><page id='6' parent='1'/>"
                           "<page id='7' parent='1' socialobj='maybe'/></t>");
  // Page 5 is refused because its parent, 6, has not been read yet, and page 7 because 'maybe' is
  // no truth value.
  EXPECT_EQ(load.errors, (std::vector<std::u16string>{u"page", u"socialobj"}));
  ASSERT_NE(title.m_pRoot, nullptr);
  EXPECT_EQ(title.m_pRoot->m_strName.str(), u"T");
  // The title is the root whatever its parent attribute says, so 77 is ignored.
  EXPECT_EQ(title.m_pRoot->m_pParent, nullptr);
  CPlate* chapter = Find(title, 2);
  ASSERT_NE(chapter, nullptr);
  // The two line feeds in the file become one carriage return and line feed pair.
  EXPECT_EQ(chapter->m_strName.str(), u"Chap\r\nOne");
  EXPECT_EQ(chapter->m_strDescription.str(), u"d");
  EXPECT_EQ(chapter->m_nLastUpdated, 1234u);
  EXPECT_EQ(chapter->m_nFlags, OBJFLAG_AUTHORCONTROL | OBJFLAG_SOCIALOBJ);
  EXPECT_EQ(Ids(chapter->m_children), (std::vector<int32_t>{3, 4}));
  // The page whose parent came later in the file is not in the tree.
  EXPECT_EQ(Find(title, 5), nullptr);
  // Page 7 is absent too: the bad attribute costs the whole object, not just the flag.
  EXPECT_EQ(Ids(title.m_pRoot->m_children), (std::vector<int32_t>{2, 6}));
}

TEST(BaseObject, FindById) {
  CTitleData title;
  // Id 9 is given twice on purpose, to show which object the search meets first.
  LoadTree(title,
           "<t><title id='1'/><chapter id='2' parent='1'/><section id='3' parent='2'/>"
           "<page id='4' parent='3'/><page id='9' parent='3'/><chapter id='9' parent='1'/></t>");
  CBaseObject* root = title.m_pRoot;
  EXPECT_EQ(root->FindById(4)->m_pParent->m_nId, 3);
  EXPECT_EQ(root->FindById(42), nullptr);
  EXPECT_EQ(root->FindById(9)->m_nType, TAG_PAGE);  // pre-order: the nested page comes first
  EXPECT_EQ(root->FindById(1), root);
}

TEST(BaseObject, NewObjectsTakeTheTitlesIds) {
  CTitleData title;
  CBaseObject a(&title, nullptr, TAG_CWOB, u"a");
  CBaseObject b(&title, &a, TAG_CWOB, u"b");
  EXPECT_EQ(a.m_nId, 1);
  EXPECT_EQ(b.m_nId, 2);
  EXPECT_EQ(b.m_pParent, &a);
  EXPECT_TRUE(a.m_children.empty());  // the constructor does not place the object
  // While a title loads, the constructor hands out no id. The object keeps 0 and the counter stays
  // at 3, after 1 and 2 were used above.
  title.m_bLoading = 1;
  CBaseObject c(&title, nullptr, TAG_CWOB, u"c");
  EXPECT_EQ(c.m_nId, 0);
  EXPECT_EQ(title.m_nNextId, 3);
}

TEST(BaseObject, SetLastUpdatedZeroMeansNow) {
  ManualClock clock(1700000000);
  SetClock(&clock);
  CBaseObject o;
  // Zero stands for the current time, which the manual clock fixes at a known second.
  EXPECT_EQ(o.SetLastUpdated(0), 1700000000u);
  EXPECT_EQ(o.SetLastUpdated(55), 55u);
  EXPECT_EQ(o.m_nLastUpdated, 55u);
  // The clock is a local object, so the global pointer to it must be cleared before the test ends.
  SetClock(nullptr);
}

TEST(BaseObject, TreeOperations) {
  CTitleData title;
  LoadTree(title, "<t><title id='1'/><page id='2' parent='1'/></t>");
  CPlate* page = Find(title, 2);
  // An object of no class of its own, holding actions.
  auto* button = new CBaseObject(&title, nullptr, TAG_CWOB, WString());
  button->m_nId = 3;
  if (page) page->AppendChild(button);
  ASSERT_TRUE(page && button);
  // The default trigger follows the parent given to the constructor.
  auto* click = new CAction(&title, button, u"click");
  button->AppendChild(click);
  // The parent here is a page, so the action starts on show. With a button or no parent it starts
  // on a mouse click.
  auto* show = new CAction(&title, page, u"show");
  page->AppendChild(show);
  EXPECT_EQ(CAction().m_nTrigger, TRIGGER_MOUSECLICK);
  EXPECT_EQ(click->m_nTrigger, TRIGGER_MOUSECLICK);
  EXPECT_EQ(show->m_nTrigger, TRIGGER_SHOW);
  EXPECT_TRUE(button->HasClickAction());
  EXPECT_FALSE(page->HasClickAction());
  // A double click counts as a click action, while entering with the mouse does not.
  click->m_nTrigger = TRIGGER_MOUSEDOUBLECLICK;
  EXPECT_TRUE(button->HasClickAction());
  click->m_nTrigger = TRIGGER_MOUSEENTER;
  EXPECT_FALSE(button->HasClickAction());

  // Record sizes: own size + 8 for each object of the subtree.
  EXPECT_EQ(click->GetTreeRecordSize(), 28u + 8u);
  // The plain object has no size of its own, so it adds only its 8 to the 36 of its action.
  EXPECT_EQ(button->GetTreeRecordSize(), 8u + 36u);

  // Right and bottom start below left and top. The result raises both to 10, giving an empty
  // rectangle at the corner.
  RECT rc{10, 10, 5, 3};
  page->UnionBounds(&rc, page);
  EXPECT_EQ(rc, (RECT{10, 10, 10, 10}));

  // The pointer serves only as a non-null mark and must not be followed, since no window stands
  // behind it.
  auto* wnd = reinterpret_cast<CWndObject*>(page);
  page->m_pWnd = wnd;
  button->m_pWnd = wnd;
  // Called on the root, this has to reach the button two levels down.
  title.m_pRoot->DetachRuntime();
  EXPECT_EQ(page->m_pWnd, nullptr);
  EXPECT_EQ(button->m_pWnd, nullptr);
}

TEST(BaseObject, AuthorControlNeedsTheAuthorPasswordFlag) {
  CTitleData title;
  LoadTree(title, "<t><title id='1'/><chapter id='2' parent='1' authorcontrol='true'/><page id='3' parent='2'/></t>");
  CPlate* page = Find(title, 3);
  // The chapter's attribute alone has no effect. With the title's flag set, the page inherits
  // control from the chapter above it, while the root has no such ancestor.
  EXPECT_FALSE(page->IsUnderAuthorControl(&title));
  title.m_nTitleFlags |= TITLEFLAG_AUTHORPASSWORD;
  EXPECT_TRUE(page->IsUnderAuthorControl(&title));
  EXPECT_FALSE(title.m_pRoot->IsUnderAuthorControl(&title));
}

// One legacy record: the bytes, the length told to the reader, and what must come out. A record
// may end after several of its fields, and those not reached keep their defaults.
struct BinaryCase {
  const char* what;
  LegacyBytes bytes;
  uint32_t length;
  uint32_t consumed;
  int32_t id;
  bool placed;
  std::u16string name;
  uint32_t flags;
};

TEST(BaseObject, ReadsLegacyRecords) {
  // A string takes four bytes of length and then its characters, so "Pg" takes 6 and the name case
  // ends at 4 + 4 + 6 = 14. The full case comes to 41.
  const BinaryCase cases[] = {
      {"id only", LegacyBytes().U32(7), 4, 4, 7, false, u"", 0},
      {"id and parent", LegacyBytes().U32(7).U32(1), 8, 8, 7, true, u"", 0},
      {"name", LegacyBytes().U32(7).U32(1).Str8("Pg"), 14, 14, 7, true, u"Pg", 0},
      {"full", LegacyBytes().U32(7).U32(1).Str8("Pg").U32(0x2001).U32(99).U32(2).Str8("a").Str8("bc").U32(5),
       14 + 8 + 4 + 5 + 6 + 4, 14 + 8 + 4 + 5 + 6 + 4, 7, true, u"Pg", 0x2001},
  };
  for (const BinaryCase& c : cases) {
    CTitleData title;
    title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, WString());
    title.m_pRoot->m_nId = 1;
    CBinaryFile file(c.bytes.Bytes());
    auto* page = new CPlate(nullptr, nullptr, TAG_PAGE, WString());
    // The qualified call runs only the base reader, without the part that a plate adds.
    EXPECT_EQ(page->CBaseObject::ReadBinary(&title, file, c.length), c.consumed) << c.what;
    EXPECT_EQ(file.GetPosition(), c.consumed) << c.what;
    EXPECT_EQ(page->m_nId, c.id) << c.what;
    EXPECT_EQ(page->m_pParent != nullptr, c.placed) << c.what;
    EXPECT_EQ(page->m_strName.str(), c.name) << c.what;
    EXPECT_EQ(page->m_nFlags, c.flags) << c.what;
    // A placed page is freed with its title's tree. Deleting it here as well would free it twice.
    if (!c.placed) delete page;
  }
}

TEST(BaseObject, LegacyRecordWithUnknownParentStopsTheRead) {
  RecordingMessages messages;
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, WString());
  title.m_pRoot->m_nId = 1;
  CBinaryFile file(LegacyBytes().U32(7).U32(55).Str8("x").Bytes());
  CPlate page(nullptr, nullptr, TAG_PAGE, WString());
  try {
    // The 13 bytes are the whole record, 4 + 4 + 5, so the end-of-file error comes from the
    // unknown parent 55 and not from missing data.
    page.CBaseObject::ReadBinary(&title, file, 13);
    ADD_FAILURE() << "no error";
  } catch (const CFileError& e) {
    EXPECT_EQ(e.GetCause(), CFileError::kEndOfFile);
  }
  EXPECT_EQ(page.m_pParent, nullptr);
  EXPECT_EQ(messages.texts,
            (std::vector<std::u16string>{
                u"Data file is corrupted or saved by a different version of this product. Some data may be lost."}));
}

}  // namespace
