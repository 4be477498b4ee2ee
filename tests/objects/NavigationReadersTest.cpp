// Tables of contents, reference lists and progress bars read from title XML
// and legacy records, with their references resolved.
#include "ObjectsFixture.h"
#include "model/ObjectMakers.h"
#include "model/Variable.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjReferenceList.h"
#include "objects/ObjTOC.h"

namespace {

// Loads tables of contents, reference lists and progress bars through LoadOne (XML) and ReadRecord
// (binary records) and compares the resulting fields. Loading leaves frame objects and excluded
// pages as ids; ResolveReferences then turns them into page pointers, and DropReferences lets go
// of them when objects are removed. A refused attribute makes LoadOne return null and puts the
// attribute's name in errors_. The last tests look up the makers for legacy objects and call the
// scope, progress and reference text functions on objects outside the tree or on a title without
// pages.
class NavigationReadersTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    MakeTitle();
    // Has to be in the title before a bar is loaded: the progress bar test expects idvar="70" to
    // be bound when LoadOne returns, ahead of ResolveReferences.
    auto* v = new CVariable(&title_, WString(u"Pos"), WString(u"3"), 0, 0);
    v->m_nId = 70;
    title_.m_variables.push_back(v);
  }
};

TEST_F(NavigationReadersTest, TableOfContentsXml) {
  CObjTOC fresh(&title_);
  EXPECT_EQ(fresh.m_nAppearance, TOCLOOK_TREEVIEW);
  EXPECT_EQ(fresh.m_nScope, TAG_TITL);
  EXPECT_EQ(fresh.m_font.lfHeight, -13);
  EXPECT_EQ(*fresh.GetStyleBackColor(), 0xFFFFFFu);

  auto* toc = LoadOne<CObjTOC>(R"(<o><toc id="10" parent="2" showpages="false" useicons="0" transframe="true"
      appearance="dropdownlist" objframe="3" scope="testsection" inprogimg="100" notstartedimg="-1">
      <bgcolor>000000</bgcolor><textcolor>FFFFFF</textcolor><font><height>12</height></font>
      <excludedpage id="3"/><excludedpage id="0"/><excludedpage id="404"/>
    </toc></o>)");
  ASSERT_TRUE(toc);
  EXPECT_EQ((std::vector<int32_t>{toc->m_bShowPages, toc->m_bUseIcons, toc->m_bTransparentFrame, toc->m_nAppearance}),
            (std::vector<int32_t>{0, 0, 1, TOCLOOK_DROPDOWNLIST}));
  EXPECT_EQ(toc->m_nScope, TAG_TSEC);
  // Resources are bound during loading, unlike the frame object and the excluded pages. The id -1
  // stands for no image and gives null.
  EXPECT_EQ(toc->m_pInProgressImage, Res(100));
  EXPECT_EQ(toc->m_pNotStartedImage, nullptr);
  EXPECT_EQ(toc->m_crBackground, 0u);
  // A height of 12 becomes -16: 12 * 96 / 72 = 16, negative because lfHeight then means character
  // height, not cell height.
  EXPECT_EQ(toc->m_font.lfHeight, -16);
  // Ids are kept as written and in order, even 0 and 404, which name no page; nothing is filtered
  // until they are resolved.
  EXPECT_EQ(toc->m_excluded.m_ids, (std::vector<int32_t>{3, 0, 404}));
  toc->ResolveReferences(&title_);
  EXPECT_EQ(toc->m_pFrameObject, Page(3));
  // An id without a page resolves to null but keeps its slot, so m_pages still lines up with
  // m_ids.
  EXPECT_EQ(toc->m_excluded.m_pages, (std::vector<CBaseObject*>{Page(3), nullptr, nullptr}));
  // The time stamp moves only for an object the table refers to. A change to page 2, merely its
  // parent, leaves 5; page 3, its frame object and an excluded page, raises it to 9.
  toc->m_nLastUpdated = 5;
  toc->PropagateLastUpdated(9, Page(2));
  EXPECT_EQ(toc->m_nLastUpdated, 5u);
  toc->PropagateLastUpdated(9, Page(3));
  EXPECT_EQ(toc->m_nLastUpdated, 9u);
  // Single pointers are set to null, while a removed page is erased from the excluded list: three
  // entries become two, and the nulls of the unknown ids stay.
  toc->DropReferences(RemovedObjectSet{Page(3), Res(100)});
  EXPECT_EQ(toc->m_pFrameObject, nullptr);
  EXPECT_EQ(toc->m_pInProgressImage, nullptr);
  EXPECT_EQ(toc->m_excluded.m_pages, (std::vector<CBaseObject*>{nullptr, nullptr}));

  for (const char* bad : {R"(appearance="list")", R"(scope="page")"}) {
    // Emptied on each pass so that the count below belongs to this one attribute, and the check
    // after the loop sees just the last pass.
    errors_.clear();
    const std::string xml = std::string(R"(<o><toc id="11" parent="2" )") + bad + "/></o>";
    EXPECT_EQ(LoadOne<CObjTOC>(xml.c_str()), nullptr);
    EXPECT_EQ(errors_.size(), 1u);
  }
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"scope"});
}

TEST_F(NavigationReadersTest, OldTitlesShareTheirExcludedPages) {
  title_.m_excludedPageIds = {3};
  // Version 11 still takes the title's list and version 12, further down, no longer does, so the
  // two values pin the boundary from both sides.
  title_.m_nVersion = 11;
  auto* toc = LoadOne<CObjTOC>(R"(<o><toc id="10" parent="2"><excludedpage id="2"/></toc></o>)");
  auto* first = LoadOne<CObjProgressBar>(R"(<o><progressbar id="11" parent="2"/></o>)");
  auto* second = LoadOne<CObjProgressBar>(R"(<o><progressbar id="12" parent="2"/></o>)");
  // The table stands between the two bars on purpose: if the first holder moved the list out of
  // the title instead of copying it, the later ones would end up empty.
  for (CBaseObject* o : std::vector<CBaseObject*>{first, toc, second}) o->ResolveReferences(&title_);
  // Every holder gets the title's list, in place of its own; the title
  // keeps it.
  EXPECT_EQ(toc->m_excluded.m_pages, std::vector<CBaseObject*>{Page(3)});
  EXPECT_EQ(first->m_excluded.m_pages, std::vector<CBaseObject*>{Page(3)});
  EXPECT_EQ(second->m_excluded.m_pages, std::vector<CBaseObject*>{Page(3)});
  EXPECT_EQ(title_.m_excludedPageIds, std::vector<int32_t>{3});
  // Current titles keep their own.
  title_.m_nVersion = 12;
  // The title still lists page 3 here, so getting page 2 proves that its list was left aside.
  auto* own = LoadOne<CObjTOC>(R"(<o><toc id="13" parent="2"><excludedpage id="2"/></toc></o>)");
  own->ResolveReferences(&title_);
  EXPECT_EQ(own->m_excluded.m_pages, std::vector<CBaseObject*>{Page(2)});
}

TEST_F(NavigationReadersTest, ReferenceListXmlAndRecord) {
  auto* list = LoadOne<CObjReferenceList>(
      R"(<o><referencelist id="10" parent="2" scope="page"><textcolor>0000FF</textcolor></referencelist></o>)");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->m_nScope, TAG_PAGE);
  // XML colours are written RRGGBB, but a COLORREF holds red in its lowest byte, so 0000FF (blue)
  // reads as 0xFF0000.
  EXPECT_EQ(list->m_crText, 0xFF0000u);
  EXPECT_EQ(list->GetKind(), uint32_t(CONTENT_REFERENCELIST));
  // The accepted scopes depend on the class: "page" is fine for a reference list but makes a table
  // of contents fail, and "test" is refused here.
  EXPECT_EQ(LoadOne<CObjReferenceList>(R"(<o><referencelist id="11" parent="2" scope="test"/></o>)"), nullptr);
  EXPECT_EQ(errors_, std::vector<std::u16string>{u"scope"});

  Bytes record = ContentPart(12, 2, 1, 2, 3, 4);
  // The scope tag directly follows the part written by ContentPart.
  record.U32(TAG_SECT);
  EXPECT_EQ(ReadRecord<CObjReferenceList>(record)->m_nScope, TAG_SECT);
}

TEST_F(NavigationReadersTest, ProgressBarXmlAndRecord) {
  // Keywords match in any letter case ("TIMER", "Vertical"), and switches accept "true" as well as
  // "1". The excluded pages sit in an excludedpages element, where a table of contents uses
  // excludedpage.
  auto* bar = LoadOne<CObjProgressBar>(R"(<o><progressbar id="10" parent="2" showticks="true" drain="1"
      defaultbar="false" autostart="true" type="TIMER" orient="Vertical" scope="section" objframe="3"
      bgtransparent="true" idvar="70">
      <color>00FF00</color><bordercolor>0000FF</bordercolor><step>2</step><range>20</range>
      <ticktime>500</ticktime><totaltime>5000</totaltime><bordersize>3</bordersize>
      <excludedpages id="3"/>
    </progressbar></o>)");
  ASSERT_TRUE(bar);
  // BARFLAG_DEFAULTBAR is missing because defaultbar="false" clears it; a bar that doesn't mention
  // the attribute has it, as the plain one below shows.
  EXPECT_EQ(bar->m_nBarFlags, BARFLAG_VERTICAL | BARFLAG_SHOWTICKS | BARFLAG_TIMER | BARFLAG_AUTOSTART | BARFLAG_DRAIN);
  EXPECT_TRUE(bar->IsTimed());
  // A transparent background is stored as the colour value with all bits set, so there is no
  // separate flag to look for.
  EXPECT_EQ(bar->m_crBackground, COLORREF(-1));
  EXPECT_EQ(bar->m_crBar, 0x00FF00u);
  EXPECT_EQ(
      (std::vector<int32_t>{bar->m_nStep, bar->m_nRange, bar->m_nTickTime, bar->m_nTotalTime, bar->m_nBorderSize}),
      (std::vector<int32_t>{2, 20, 500, 5000, 3}));
  EXPECT_EQ(bar->m_nScope, TAG_SECT);
  EXPECT_EQ(bar->m_pVariable, title_.FindVariableById(70));
  bar->ResolveReferences(&title_);
  EXPECT_EQ(bar->m_pFrameObject, Page(3));
  EXPECT_EQ(bar->m_excluded.m_pages, std::vector<CBaseObject*>{Page(3)});

  // A type that names nothing leaves no type bit; "orient" other than
  // vertical clears the bit.
  auto* plain = LoadOne<CObjProgressBar>(R"(<o><progressbar id="11" parent="2" type="meter" orient="up"/></o>)");
  EXPECT_EQ(plain->m_nBarFlags, BARFLAG_DEFAULTBAR);
  EXPECT_EQ(LoadOne<CObjProgressBar>(R"(<o><progressbar id="12" parent="2" scope="Page"/></o>)"), nullptr);

  Bytes record = ContentPart(13, 2, 1, 2, 3, 4);
  // The order matters, as the fields carry no names: flags, two more values, step, range, frame
  // object id, scope, and only then tick time and total time.
  record.U32(BARFLAG_PAGES).U32(1).U32(2).I32(3).I32(4).I32(5).U32(TAG_CHAP).I32(6).I32(7);
  auto* old = ReadRecord<CObjProgressBar>(record);
  EXPECT_EQ(old->m_nBarFlags, BARFLAG_PAGES);
  EXPECT_EQ((std::vector<int32_t>{old->m_nStep, old->m_nRange, old->m_nFrameObjectId, old->m_nTickTime,
                                  old->m_nTotalTime, old->m_nBorderSize}),
            (std::vector<int32_t>{3, 4, 5, 6, 7, 1}));
  EXPECT_EQ(old->m_nScope, TAG_CHAP);
  // A record that ends early keeps the defaults.
  Bytes cut = ContentPart(14, 2, 1, 2, 3, 4);
  // Only the flags are present, so the total time of 10000 is the one the bar was constructed
  // with.
  cut.U32(BARFLAG_TIMER);
  EXPECT_EQ(ReadRecord<CObjProgressBar>(cut)->m_nTotalTime, 10000);
}

TEST_F(NavigationReadersTest, TableOfContentsRecord) {
  Bytes record = ContentPart(10, 2, 1, 2, 3, 4);
  // The 60 bytes, the size of a LOGFONTA, lie between the colours and the frame object id. The id
  // 3 and the chapter scope come out right only if the reader consumes exactly that many.
  // Appearance comes before the transparent frame switch, and the text colour is the second of the
  // two.
  record.I32(0).I32(1).I32(2).I32(1).U32(0x111111).U32(0x222222).Raw(std::string(60, '\0')).I32(3).U32(TAG_CHAP);
  auto* toc = ReadRecord<CObjTOC>(record);
  EXPECT_EQ((std::vector<int32_t>{toc->m_bShowPages, toc->m_bUseIcons, toc->m_nAppearance, toc->m_bTransparentFrame,
                                  toc->m_nFrameObjectId}),
            (std::vector<int32_t>{0, 1, 2, 1, 3}));
  EXPECT_EQ(toc->m_crText, 0x222222u);
  EXPECT_EQ(toc->m_nScope, TAG_CHAP);
}

TEST_F(NavigationReadersTest, LegacyMakersByKindAndTag) {
  struct Case {
    uint32_t kind;
    uint32_t answers;
  };
  const Case cases[] = {
      {CONTENT_TOC, CONTENT_TOC},
      {CONTENT_REFERENCELIST, CONTENT_REFERENCELIST},
      {CONTENT_TESTTIMER, CONTENT_TESTTIMER},
      {CONTENT_MENU, CONTENT_MENU},
      {CONTENT_PROGRESSBAR, CONTENT_PROGRESSBAR},
      {FIELD_RADO, FIELD_RADO},
      {FIELD_CHKB, FIELD_CHKB},
      {FIELD_ENTY, FIELD_ENTY},
      {FIELD_COMB, FIELD_COMB},
      {FIELD_LIST, FIELD_LIST},
  };
  for (const Case& c : cases) {
    ObjectCreateFn make = FindLegacyContentMaker(c.kind);
    ASSERT_TRUE(make) << c.kind;
    // The maker hands over a new object that the caller must delete.
    std::unique_ptr<CBaseObject> object(make(&title_));
    // Content objects share one type tag and are told apart by GetKind alone, while the forms and
    // radio groups below are found by a tag of their own.
    EXPECT_EQ(object->GetType(), TAG_CWOB);
    EXPECT_EQ(object->GetKind(), c.answers);
  }
  EXPECT_EQ(FindLegacyContentMaker(CONTENT_FORMBASE), nullptr);
  for (ObjectTypeTag tag : {TAG_FORM, TAG_RGRP}) {
    ObjectCreateFn make = FindLegacyTagMaker(tag);
    ASSERT_TRUE(make);
    EXPECT_EQ(std::unique_ptr<CBaseObject>(make(&title_))->GetType(), tag);
  }
}

TEST_F(NavigationReadersTest, ObjectsOutsideTheTreeOrOverNoPages) {
  // A table of contents that is not in the title covers the title; without
  // a title, nothing.
  CObjTOC loose(&title_);
  loose.m_nScope = TAG_CHAP;
  EXPECT_EQ(loose.GetScopePlate(&title_), title_.m_pRoot);
  EXPECT_EQ(loose.GetScopePlate(nullptr), nullptr);

  // A page-progress bar over a title without pages.
  CTitleData empty;
  empty.m_pRoot = new CPlate(&empty, nullptr, TAG_TITL, WString());
  CObjProgressBar bar(&empty);
  bar.m_nBarFlags = BARFLAG_PAGES;
  empty.m_pRoot->AppendChild(&bar);
  int32_t step = 0, range = 0, position = -1;
  // Position -1 without a page asks for a sample position. Even with no pages the range is 1
  // rather than 0.
  GetProgressBarState(&empty, &bar, &step, &range, &position, nullptr);
  EXPECT_EQ((std::vector<int32_t>{step, range, position}), (std::vector<int32_t>{1, 1, 1}));
  position = 3;
  // The root is not among the bar's pages, so the position passed in comes back unchanged,
  // although 3 exceeds the range of 1.
  GetProgressBarState(&empty, &bar, &step, &range, &position, empty.m_pRoot);
  EXPECT_EQ(position, 3);
  // The bar lives on the stack and is destroyed before the title, so it must leave the tree first
  // or the root would keep a pointer to a dead object.
  empty.m_pRoot->RemoveChild(&bar);
  // A null bar has to be tolerated; returning at all is what is checked.
  GetProgressBarState(&empty, nullptr, &step, &range, &position, nullptr);

  // A reference list outside any page lists nothing for a page scope.
  CObjReferenceList list(&title_);
  list.m_nScope = TAG_PAGE;
  // Starts non-empty so that the check shows the old text being cleared, not merely left alone.
  WString text(u"x");
  EXPECT_TRUE(BuildReferenceListText(&title_, &list, text));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
