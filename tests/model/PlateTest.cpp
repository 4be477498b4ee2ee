/*
 * Checks the plates of a title tree: their defaults by tag, how unset settings are taken from a
 * parent, and how plates read themselves from XML and from binary records. Further tests cover
 * searches over the tree, the lists of objects a page shows, exclusions and visit states. Trees
 * come from LoadTree, fed with short XML texts whose elements name their parent by id, and Find
 * fetches a node by its id. A setting of -1, or the MinusOnePtr marker for a resource, means
 * inherit, while a null resource means none.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LegacyBytes.h"
#include "TreeFixture.h"
#include "common/BinaryFile.h"
#include "model/Res.h"

namespace {

// Plates name resources by id, so a resource must be in the title before the plate is read; an id
// that is not found leaves the field as it was.
CRes* AddResource(CTitleData& title, int32_t id) {
  auto* res = new CRes(&title);
  res->m_nId = id;
  title.m_resources.push_back(res);
  return res;
}

// A string compares by content, where the bare arrays would compare by address.
std::u16string Face(const LOGFONTW& f) { return f.lfFaceName; }

// Inheritance ends at the title, so it gets real values, while the other tags start with -1. A
// frame starts with INHERIT_NONE and so takes nothing over from the plates above it.
TEST(Plate, DefaultsByTag) {
  CTitleData title;
  CPlate titl(&title, nullptr, TAG_TITL, u"t");
  EXPECT_EQ(titl.m_crBackground, 0xFFFFFFu);
  // COLORREF keeps red in the low byte, so 0xFF0000 is blue.
  EXPECT_EQ(titl.m_crLink, 0xFF0000u);
  EXPECT_EQ(titl.m_crText, 0u);
  EXPECT_EQ(titl.m_nWidth, 1009);
  EXPECT_EQ(titl.m_nHeight, 662);
  EXPECT_EQ(titl.m_pBgImage, nullptr);
  EXPECT_EQ(titl.m_font.lfHeight, -13);
  EXPECT_EQ(titl.m_font.lfWeight, 400);
  EXPECT_EQ(Face(titl.m_font), u"Arial");
  EXPECT_EQ(titl.m_nAlign, ALIGN_LEFT);
  EXPECT_EQ(titl.m_transition.m_nInType, 0);

  for (ObjectTypeTag tag : {TAG_CHAP, TAG_SECT, TAG_PAGE, TAG_FRAM}) {
    CPlate p(&title, nullptr, tag, u"p");
    EXPECT_EQ(p.m_crBackground, COLORREF(-1));
    EXPECT_EQ(p.m_nWidth, -1);
    EXPECT_EQ(p.m_pBgImage, MinusOnePtr<CRes>());
    EXPECT_EQ(p.m_font.lfHeight, -1);
    EXPECT_EQ(p.m_nAlign, ALIGN_DEFAULT);
    EXPECT_EQ(p.m_transition.GetType(true), -1);
    EXPECT_EQ(p.m_transition.GetSpeed(true), 10);
    EXPECT_EQ(p.m_transition.GetEffect(true), 0);
    EXPECT_EQ(p.m_transition.GetSpeed(false), 0);
    EXPECT_EQ(p.m_nInherit, tag == TAG_FRAM ? INHERIT_NONE : INHERIT_ALL);
  }
}

// A getter looks at the plate itself and then at its parents until it meets a value that is set.
// Page 3 gets the colour and font of its chapter; page 5 hangs directly under the title and gets
// the title's.
TEST(Plate, InheritsSettingsUpToTheTitle) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><chapter id='2' parent='1'><bgcolor>#102030</bgcolor>"
           "<font weight='fw_bold'><height>9</height><facename>Tahoma</facename></font>"
           "<transitionin><transtype>5</transtype><speed>3</speed></transitionin></chapter>"
           "<page id='3' parent='2'/><page id='4' parent='1'><width>800</width></page>"
           "<page id='5' parent='1'><textcolor>00FF00</textcolor><linkcolor>0000FF</linkcolor></page></t>");
  int32_t w = 0, h = 0;
  LOGFONTW font;
  COLORREF text = 1;

  CPlate* plain = Find(title, 5);
  // The XML gave page 5 both colours; -1 unsets them so that the getters have to climb. The
  // variable text starts at 1, so the title's 0 is seen to be written.
  plain->m_crText = COLORREF(-1);
  plain->m_crLink = COLORREF(-1);
  plain->GetPageSize(&w, &h);
  EXPECT_EQ(w, 1009);
  EXPECT_EQ(h, 662);
  EXPECT_EQ(plain->GetBackColor(), 0xFFFFFFu);
  EXPECT_EQ(plain->GetLinkColor(), 0xFF0000u);
  EXPECT_EQ(plain->GetFont(&font, &text), 1);
  EXPECT_EQ(text, 0u);
  EXPECT_EQ(font.lfHeight, -13);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(Face(font), u"Arial");
  EXPECT_EQ(plain->GetTransitionInType(), 0);

  CPlate* inChapter = Find(title, 3);
  // The file writes red, green, blue, so "#102030" is stored as 0x302010.
  EXPECT_EQ(inChapter->GetBackColor(), RGB(0x10, 0x20, 0x30));
  inChapter->GetFont(&font, nullptr);
  // Nine points at 96 dpi are 9 * 96 / 72 = 12 pixels; the minus sign marks a character height in
  // LOGFONT.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(Face(font), u"Tahoma");
  EXPECT_EQ(inChapter->GetTransitionInType(), 0);  // read from the file: no transition of its own
  // Type -1 is what makes a transition inherit; now the chapter's type 5 and speed 3 come through.
  inChapter->m_transition.m_nInType = -1;
  EXPECT_EQ(inChapter->GetTransitionInType(), 5);
  EXPECT_EQ(inChapter->GetTransitionInSpeed(), 3);

  // A width of its own with the height left to inherit takes the nearest
  // height that is set.
  CPlate* wide = Find(title, 4);
  wide->GetPageSize(&w, nullptr);
  EXPECT_EQ(w, 800);
  wide->GetPageSize(nullptr, &h);
  EXPECT_EQ(h, 662);

  // Without a title's defaults the built-in ones apply.
  CPlate orphan(&title, nullptr, TAG_PAGE, u"");
  orphan.GetPageSize(&w, &h);
  EXPECT_EQ(w, 1009);
  EXPECT_EQ(h, 662);
  orphan.GetFont(&font, &text);
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_EQ(Face(font), u"Arial");
  // A new page stores speed 10, but with type -1 that value is passed over, and with no parent to
  // ask the answer is the built-in 7.
  EXPECT_EQ(orphan.GetTransitionInSpeed(), 7);
}

TEST(Plate, ReadsXml) {
  CTitleData title;
  CRes* picture = AddResource(title, 50);
  CRes* sound = AddResource(title, 51);
  LoadTree(title,
           "<t><title id='1' framestyle='leftright' thickframe='true' percentage='1' includeintoc='true'>"
           "<rowheight>20</rowheight><colwidth>30</colwidth></title>"
           "<page id='2' parent='1' bgimage='50' bgsound='-1' inherit='some' center='center' use508options='true'"
           " includeintoc='false'>"
           "<bgcolor>FFFFFF</bgcolor><width>640</width><height>480</height><leftframe/><bottomframe/>"
           "<supportfile resid='51'/><supportfile resid='99'/><supportfile resid='0'/><supportfile/>"
           "<excluded id='7'/><excluded/><excluded id='x'/>"
           "<custformelement formelemtype='radiobutton'><onimage predefid='3'/><offimage customid='50'/>"
           "</custformelement>"
           "<custformelement formelemtype='checkbox'><onimage customid='99'/><offimage/></custformelement>"
           "<custformelement><onimage predefid='9'/></custformelement>"
           "</page>"
           "<page id='3' parent='1' bgimage='99' bgsound='0'/></t>");
  CPlate* root = title.m_pRoot;
  EXPECT_EQ(root->m_nFrameStyle, FRAMESTYLE_LEFTRIGHT);
  EXPECT_EQ(root->m_bThickFrame, 1);
  EXPECT_EQ(root->m_bPercentage, 1);
  EXPECT_EQ(root->m_nRowHeight, 20);
  EXPECT_EQ(root->m_nColWidth, 30);
  EXPECT_EQ(root->m_nPlateFlags, PLATEFLAG_INCLUDEINTOC);

  CPlate* page = Find(title, 2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_pBgImage, picture);
  EXPECT_EQ(page->m_pBgSound, MinusOnePtr<CRes>());
  EXPECT_EQ(page->m_nInherit, INHERIT_SOME);
  EXPECT_EQ(page->m_nAlign, ALIGN_CENTER);
  // 'true' sets a flag and 'false' leaves it off, so the page ends with PLATEFLAG_USE508 alone.
  EXPECT_EQ(page->m_nPlateFlags, PLATEFLAG_USE508);
  EXPECT_EQ(page->m_crBackground, 0xFFFFFFu);
  EXPECT_EQ(page->m_nWidth, 640);
  EXPECT_EQ(page->m_nHeight, 480);
  EXPECT_EQ(page->m_nFrameSides, FRAMESIDE_LEFT | FRAMESIDE_BOTTOM);
  // Of the four entries, 99 is unknown, 0 names nothing and the last has no id, so one remains.
  EXPECT_EQ(page->m_supportFiles, std::vector<CRes*>{sound});
  EXPECT_EQ(page->m_excludedIds, std::vector<int32_t>{7});
  // A custom button needs a usable picture for both states. The radio pair has predefined 3 and
  // resource 50, so it counts; the check box has an unknown resource and an empty off image, so
  // its fields keep their defaults. The third element names no type, and its 9 shows up in neither
  // pair.
  EXPECT_EQ(page->m_bCustomRadio, 1);
  EXPECT_EQ(page->m_nRadioOnPredef, 3);
  EXPECT_EQ(page->m_pRadioOffCustom, picture);
  EXPECT_EQ(page->m_bCustomCheckBox, 0);  // the off image names neither picture
  EXPECT_EQ(page->m_pCheckOnCustom, nullptr);
  EXPECT_EQ(page->m_nCheckOnPredef, 0);

  CPlate* other = Find(title, 3);
  EXPECT_EQ(other->m_pBgImage, MinusOnePtr<CRes>());  // unknown id keeps the field
  // Id 0 sets the sound to none, unlike -1, which stays the inherit marker.
  EXPECT_EQ(other->m_pBgSound, nullptr);
  EXPECT_EQ(other->GetBackgroundImage(), nullptr);
  EXPECT_EQ(page->GetBackgroundImage(), picture);
}

// Each text has one faulty value. An empty framestyle or width is an error, unlike one left out,
// and the refused page is not attached to the title.
TEST(Plate, EnumerationErrorsNameTheAttribute) {
  struct Case {
    const char* xml;
    const char16_t* name;
  } cases[] = {
      {"<t><title id='1'/><page id='2' parent='1' inherit='All'/></t>", u"inherit"},
      {"<t><title id='1'/><page id='2' parent='1' center='middle'/></t>", u"center"},
      {"<t><title id='1'/><page id='2' parent='1' framestyle=''/></t>", u"framestyle"},
      {"<t><title id='1'/><page id='2' parent='1'><bgcolor>FFF</bgcolor></page></t>", u"bgcolor"},
      {"<t><title id='1'/><page id='2' parent='1'><width/></page></t>", u"width"},
  };
  for (const Case& c : cases) {
    CTitleData title;
    TreeLoad load = LoadTree(title, c.xml);
    EXPECT_EQ(load.errors, std::vector<std::u16string>{c.name}) << c.xml;
    EXPECT_TRUE(title.m_pRoot->m_children.empty()) << c.xml;
  }
}

// The search passes over the empty section 3 to reach page 5 in section 4. Where there is no page
// below, it falls back to the first section, so chapter 6 gives 8 and not 9. Chapter 10 holds just
// a question and gives itself, as does test 12 until its questions are selected.
TEST(Plate, FindFirstPage) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/>"
           "<chapter id='2' parent='1'/><section id='3' parent='2'/><section id='4' parent='2'/>"
           "<page id='5' parent='4'/>"
           "<chapter id='6' parent='1'/><button id='7' parent='6'/><section id='8' parent='6'/>"
           "<section id='9' parent='6'/>"
           "<chapter id='10' parent='1'/><question id='11' parent='10'/>"
           "<test id='12' parent='1'/><page id='13' parent='12'/></t>");
  struct Case {
    int32_t container;
    int32_t first;
  } cases[] = {{2, 5}, {1, 5}, {5, 5}, {6, 8}, {10, 10}, {11, 11}, {12, 12}};
  for (const Case& c : cases) EXPECT_EQ(Find(title, c.container)->FindFirstPage()->m_nId, c.first) << c.container;
  // A test answers its drawn pages.
  auto* test = Find<CTest>(title, 12);
  test->SelectQuestions();
  EXPECT_EQ(test->FindFirstPage()->m_nId, 13);
}

TEST(Plate, Finders) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><test id='2' parent='1'/><testsection id='3' parent='2'/>"
           "<page id='4' parent='3'/><button id='5' parent='4'/>"
           "<section id='6' parent='2'/><page id='7' parent='6'/>"
           "<chapter id='8' parent='1'/><section id='9' parent='8'/><page id='10' parent='9'/></t>");
  CBaseObject* root = title.m_pRoot;
  // Null becomes 0, an id no object in this tree has, so a missing result compares like the
  // others.
  auto id = [](const CBaseObject* o) { return o ? o->m_nId : 0; };
  CBaseObject* button = root->FindById(5);
  EXPECT_EQ(id(CPlate::GetContainer(button)), 4);
  EXPECT_EQ(id(CPlate::GetContainer(root->FindById(4))), 4);
  EXPECT_EQ(id(CPlate::GetEnclosingTest(button)), 2);
  EXPECT_EQ(id(CPlate::GetEnclosingTest(root->FindById(10))), 0);
  EXPECT_EQ(id(CPlate::GetEnclosingTest(nullptr)), 0);
  EXPECT_EQ(id(CPlate::GetEnclosingTestSection(button)), 3);
  EXPECT_EQ(id(CPlate::GetTestSection(button)), 3);
  // A plain section counts as a test section when it lies inside a test, as 6 does; section 9 lies
  // in a chapter and does not count.
  EXPECT_EQ(id(CPlate::GetTestSection(root->FindById(7))), 6);
  EXPECT_EQ(id(CPlate::GetTestSection(root->FindById(10))), 0);
  EXPECT_EQ(id(CPlate::FindAncestorOfKind(button, TAG_PAGE)), 4);
  EXPECT_EQ(id(CPlate::FindAncestorOfKind(button, TAG_TITL)), 1);
  EXPECT_EQ(id(CPlate::FindAncestorOfKind(button, TAG_CHAP)), 0);

  // There is no random container until a count is set. Once both the test and its section have
  // one, the outer one, test 2, wins over section 3.
  EXPECT_EQ(CPlate::GetRandomQuestionContainer(button), nullptr);
  Find<CTestSection>(title, 3)->m_nRandomCount = 1;
  EXPECT_EQ(id(CPlate::GetRandomQuestionContainer(button)), 3);
  Find<CTest>(title, 2)->m_nRandomCount = 2;
  EXPECT_EQ(id(CPlate::GetRandomQuestionContainer(button)), 2);
}

const char* kObjectsTitle =
    "<t><title id='1'/><text id='20' parent='1'/><question id='29' parent='1'/>"
    "<chapter id='2' parent='1'/><image id='21' parent='2'/><objquestion id='22' parent='2'/>"
    "<objgroup id='23' parent='2'/><text id='24' parent='23'/>"
    "<page id='3' parent='2'/><form id='30' parent='3'/><button id='31' parent='30'/>"
    "<objquestion id='32' parent='3'/><text id='33' parent='32'/><image id='34' parent='3'/>"
    "<text id='35' parent='34'/><action id='36' parent='34'/>"
    "<frame id='4' parent='1'/><page id='5' parent='4'/><text id='50' parent='5'/>"
    "<testresults id='6' parent='1'/><trquestiongroup id='60' parent='6'/><trquestiongroup id='61' parent='6'/>"
    "<text id='62' parent='61'/></t>";

// Objects of the ancestors come first, from the title down, then the page's own. Without flags
// these are direct children: 20 from the title, 21 to 23 from the chapter, and 30, 32 and 34.
// COLLECT_MEMBERS adds what groups, forms and images hold, 24, 31 and 35, but the question part 33
// needs COLLECT_QUESTIONPARTS. COLLECT_NOQUESTIONS overrides that flag. Question 29 and action 36
// appear in no list.
TEST(Plate, CollectPageObjects) {
  CTitleData title;
  LoadTree(title, kObjectsTitle);
  struct Case {
    int32_t page;
    uint32_t flags;
    std::vector<int32_t> ids;
  } cases[] = {
      {3, 0, {20, 21, 22, 23, 30, 32, 34}},
      {3, COLLECT_MEMBERS, {20, 21, 22, 23, 24, 30, 31, 32, 34, 35}},
      {3, COLLECT_QUESTIONPARTS, {20, 21, 22, 23, 30, 32, 33, 34}},
      {3, COLLECT_MEMBERS | COLLECT_QUESTIONPARTS, {20, 21, 22, 23, 24, 30, 31, 32, 33, 34, 35}},
      {3, COLLECT_NOQUESTIONS | COLLECT_QUESTIONPARTS, {20, 21, 23, 30, 34}},
      {3, COLLECT_NOINHERITEDQUESTIONS, {20, 21, 23, 30, 32, 34}},
      {5, COLLECT_MEMBERS, {50}},  // a frame shows no ancestor objects
      {6, COLLECT_MEMBERS, {60, 61, 62}},
  };
  for (const Case& c : cases) {
    std::vector<CBaseObject*> list;
    CPlate::CollectPageObjects(Find(title, c.page), list, c.flags);
    EXPECT_EQ(Ids(list), c.ids) << c.page << " flags " << c.flags;
  }
  // A question group that the results page gave no question is left out with
  // its members.
  Find<CTestResultsQuestionGroup>(title, 61)->m_nTop = -1;
  std::vector<CBaseObject*> list;
  CPlate::CollectPageObjects(Find(title, 6), list, COLLECT_MEMBERS);
  EXPECT_EQ(Ids(list), std::vector<int32_t>{60});

  list.clear();
  // It takes the plate's own question objects: 22 sits on the chapter, while 32 on the page below
  // is left out.
  CPlate::CollectQuestionObjects(Find(title, 2), list);
  EXPECT_EQ(Ids(list), std::vector<int32_t>{22});
}

TEST(Plate, ExcludedObjects) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><chapter id='2' parent='1'/><image id='21' parent='2'/>"
           "<objgroup id='23' parent='2'/><text id='24' parent='23'/><text id='25' parent='2'/>"
           "<page id='3' parent='2' inherit='some'><excluded id='21'/><excluded id='24'/><excluded id='40'/>"
           "<excluded id='41'/><excluded id='99'/></page>"
           "<text id='40' parent='3'/><objgroup id='41' parent='3'/><text id='42' parent='41'/></t>");
  CPlate* page = Find(title, 3);
  // Turns the ids into object pointers, which RemoveExcludedObjects works on, so this has to run
  // first.
  page->ResolveExcludedObjects(title.m_pRoot);
  EXPECT_EQ(Ids(page->m_excluded), (std::vector<int32_t>{21, 24, 40, 41}));  // 99 names nothing

  std::vector<CBaseObject*> list;
  CPlate::CollectPageObjects(page, list, COLLECT_MEMBERS);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{21, 23, 24, 25, 40, 41, 42}));
  CPlate::RemoveExcludedObjects(page, list);
  // The chapter's image goes; a group member and the page's own objects stay.
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{23, 24, 25, 40, 41, 42}));
  // Exclusions that cannot apply are dropped for good.
  EXPECT_EQ(Ids(page->m_excluded), std::vector<int32_t>{21});
}

// The result tells whether a state in the subtree changed. The chapter is already at 0, but the 2
// on page 4 is enough to make the second call answer true.
TEST(Plate, VisitState) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><chapter id='2' parent='1'/><page id='3' parent='2'/><page id='4' parent='2'/>"
           "<button id='5' parent='3'/></t>");
  CPlate* chapter = Find(title, 2);
  EXPECT_FALSE(chapter->SetVisitState(0));
  Find(title, 4)->m_nVisitState = 2;
  EXPECT_TRUE(chapter->SetVisitState(0));
  EXPECT_EQ(Find(title, 4)->m_nVisitState, 0);
  EXPECT_TRUE(chapter->SetVisitState(1));
  EXPECT_FALSE(chapter->SetVisitState(1));
}

// With the one-letter name this is 4 + 4 + 5 + 16 = 29 bytes. The name is stored in 8 bits, so the
// Unicode flag must be off when it is read.
LegacyBytes BaseRecord(int32_t id, int32_t parent) {
  LegacyBytes base;
  base.U32(uint32_t(id)).U32(uint32_t(parent)).Str8("P").U32(0).U32(0).U32(0).U32(0);
  return base;
}

// The 8-bit layout: 20 + 8 + 32 = 60 bytes, with the face padded by zeros to its fixed width. With
// the Unicode flag on, the reader would take 92.
LegacyBytes Font60(int32_t height, const char* face) {
  LegacyBytes f;
  f.U32(uint32_t(height)).U32(0).U32(0).U32(0).U32(700);
  for (int i = 0; i < 8; ++i) f.Byte(0);
  std::string name(face);
  name.resize(32, '\0');
  f.Raw(name);
  return f;
}

TEST(Plate, ReadsLegacyRecords) {
  CTitleData title;
  SetUnicodeTitle(false);  // 8-bit strings
  title.m_nVersion = 12;
  CRes* picture = AddResource(title, 50);
  CRes* support = AddResource(title, 51);
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"");
  // The page records below name their parent as 1, so the root needs that id before they are read.
  title.m_pRoot->m_nId = 1;

  // The title's background -1 becomes white.
  {
    LegacyBytes base = BaseRecord(1, 0);
    LegacyBytes rec;
    rec.Part(base).U32(0xFFFFFFFF).U32(0x123);
    CBinaryFile file(rec.Bytes());
    EXPECT_EQ(title.m_pRoot->ReadBinary(&title, file, rec.Size()), rec.Size());
    EXPECT_EQ(title.m_pRoot->m_crBackground, 0xFFFFFFu);
    EXPECT_EQ(title.m_pRoot->m_crText, 0x123u);
    EXPECT_EQ(title.m_pRoot->m_nWidth, 1009);  // past the record's end: default kept
  }

  LegacyBytes base = BaseRecord(3, 1);
  LegacyBytes rec;
  rec.Part(base);
  rec.U32(0xFFFFFFFF).U32(0x0000FF).U32(640).U32(480).Append(Font60(-16, "Verdana"));
  rec.U32(50).U32(77).U32(INHERIT_SOME);
  rec.U32(4).U32(0).U32(3).U32(9).U32(12);  // excluded: 0 and its own id are dropped
  rec.U32(2).U32(1).U32(0).U32(1).U32(5).U32(6).U32(FRAMESIDE_TOP);
  rec.U32(3).U32(51).U32(98).U32(0xFFFFFFFF);
  rec.U32(PLATEFLAG_INCLUDEINTOC).U32(0x00FF00);
  rec.U32(13).U32(2).U32(4).U32(0).U32(0).U32(7);  // transition, current layout

  auto* page = new CPlate(&title, nullptr, TAG_PAGE, u"");
  CBinaryFile file(rec.Bytes());
  EXPECT_EQ(page->ReadBinary(&title, file, rec.Size()), rec.Size());
  EXPECT_EQ(page->m_pParent, title.m_pRoot);
  EXPECT_EQ(page->m_nId, 3);
  // Unlike the title, a page keeps -1, which lets it inherit the colour.
  EXPECT_EQ(page->m_crBackground, COLORREF(-1));
  EXPECT_EQ(page->m_crText, 0xFFu);
  EXPECT_EQ(page->m_nWidth, 640);
  EXPECT_EQ(page->m_nHeight, 480);
  EXPECT_EQ(page->m_font.lfHeight, -16);
  EXPECT_EQ(page->m_font.lfWeight, 700);
  EXPECT_EQ(Face(page->m_font), u"Verdana");
  EXPECT_EQ(page->m_pBgImage, picture);
  // Using a picture as a background also marks the resource itself.
  EXPECT_TRUE(picture->m_nFlags & RESFLAG_BACKGROUND);
  EXPECT_EQ(page->m_pBgSound, MinusOnePtr<CRes>());  // unknown id keeps the default
  EXPECT_EQ(page->m_nInherit, INHERIT_SOME);
  EXPECT_EQ(page->m_excludedIds, (std::vector<int32_t>{9, 12}));
  EXPECT_EQ(page->m_nAlign, 2);
  EXPECT_EQ(page->m_nFrameStyle, 1);
  EXPECT_EQ(page->m_nColWidth, 6);
  EXPECT_EQ(page->m_nFrameSides, FRAMESIDE_TOP);
  EXPECT_EQ(page->m_supportFiles, std::vector<CRes*>{support});
  EXPECT_EQ(page->m_nPlateFlags, PLATEFLAG_INCLUDEINTOC);
  EXPECT_EQ(page->m_crLink, 0x00FF00u);
  EXPECT_EQ(page->m_transition.GetType(true), 13);
  EXPECT_EQ(page->m_transition.GetSpeed(false), 7);

  // A record cut inside the excluded list keeps the later defaults.
  LegacyBytes cut;
  cut.Part(BaseRecord(4, 1));
  // The record announces 1000 excluded ids but has room for one. The reader must stop at the
  // record's end, keep the 9 and leave the fields that would follow alone.
  cut.U32(1).U32(2).U32(3).U32(4).Append(Font60(-1, "")).U32(0).U32(0).U32(0).U32(1000).U32(9);
  auto* shorter = new CPlate(&title, nullptr, TAG_PAGE, u"");
  CBinaryFile cutFile(cut.Bytes());
  EXPECT_EQ(shorter->ReadBinary(&title, cutFile, cut.Size()), cut.Size());
  EXPECT_EQ(shorter->m_excludedIds, std::vector<int32_t>{9});
  EXPECT_EQ(shorter->m_nAlign, ALIGN_DEFAULT);
  EXPECT_EQ(shorter->m_crLink, COLORREF(-1));
}

}  // namespace
