/*
 * Follows assignable units through numbering, reading from XML and from legacy binary records,
 * scoring and prerequisites. Most tests build a small title tree, either by hand or with LoadTree,
 * and look at the unit found in it. A new unit takes its defaults from the units already under the
 * title's root, so the order of creating and appending matters. Prerequisites are read as ids
 * first and become object pointers only when they are resolved.
 */
#include <gtest/gtest.h>

#include "LegacyBytes.h"
#include "TreeFixture.h"
#include "common/BinaryFile.h"
#include "objects/QuestionObject.h"

namespace {

TEST(AssignableUnit, NewUnitsFollowTheTitlesUnits) {
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"");
  // With no unit under the root yet, numbering starts at 1 and the system id is the letter A with
  // the number padded to three digits. The name passed in is not used.
  auto* first = new CAssignableUnit(&title, title.m_pRoot, u"ignored");
  EXPECT_EQ(first->m_nUnitNumber, 1);
  EXPECT_EQ(first->m_strSystemId.str(), u"A001");
  EXPECT_EQ(first->m_strName.str(), u"A001");
  EXPECT_EQ(first->m_strDeveloperId.str(), u"A001-Dev");
  EXPECT_EQ(first->m_strUnitType.str(), u"Lesson");
  EXPECT_EQ(first->m_strUnitDescription.str(), u"Description of Assignable Unit");
  EXPECT_EQ(first->m_nMasteryScore, 75);
  EXPECT_EQ(first->m_nPrereqType, PREREQ_ALL);
  // Constructing a unit with a parent does not place it. It counts for later units only once it is
  // appended.
  title.m_pRoot->AppendChild(first);
  first->m_strUnitType = u"Quiz";
  // The next unit takes one more than the highest number, so 6 gives 7 and A007. It also takes
  // over the changed unit type.
  first->m_nUnitNumber = 6;

  auto* second = new CAssignableUnit(&title, title.m_pRoot);
  title.m_pRoot->AppendChild(second);
  EXPECT_EQ(second->m_strSystemId.str(), u"A007");
  EXPECT_EQ(second->m_strUnitType.str(), u"Quiz");

  // The highest unit is found again after the root's children change in
  // other ways than appends, and after a number changes.
  auto numberOfNext = [&] {
    // This unit is never placed and dies on return, so asking for the next number leaves the tree
    // as it was.
    CAssignableUnit next(&title, nullptr);
    return next.m_nUnitNumber;
  };
  EXPECT_EQ(numberOfNext(), 8);
  // RemoveChild gives the unit back to the caller, who must delete it. The highest number left is
  // 6, so the next is 7.
  title.m_pRoot->RemoveChild(second);
  delete second;
  EXPECT_EQ(numberOfNext(), 7);
  auto* front = new CAssignableUnit(&title, nullptr);
  front->m_nUnitNumber = 20;
  // Position does not matter: 20 at the front still outranks 6 behind it.
  title.m_pRoot->InsertChild(0, front);
  EXPECT_EQ(numberOfNext(), 21);
  // No child is added or removed here, yet the answer must change. With 3 and 6 left, the next
  // number is 7.
  front->m_nUnitNumber = 3;
  EXPECT_EQ(numberOfNext(), 7);
  // The page between the units has no unit number and must not disturb the search. The units now
  // hold 3, 6 and 9, so the next is 10.
  title.m_pRoot->AppendChild(new CPlate(&title, nullptr, TAG_PAGE, u""));
  auto* last = new CAssignableUnit(&title, nullptr);
  last->m_nUnitNumber = 9;
  title.m_pRoot->AppendChild(last);
  EXPECT_EQ(numberOfNext(), 10);
}

TEST(AssignableUnit, TimeAllowedTexts) {
  // One part is seconds, two are minutes and seconds, three are hours, minutes and seconds. A
  // fourth part is ignored: 1:2:3:4 gives 3600 + 120 + 3 = 3723. Text that is no number counts as
  // 0, and a total too large for 32 bits stops at INT32_MAX.
  struct Case {
    const char16_t* text;
    int32_t seconds;
  } cases[] = {
      {u"0:45", 45},
      {u"2:00:00", 7200},
      {u"01:30:00", 5400},
      {u"30:15", 1815},
      {u"90", 90},
      {u"", 0},
      {u" 1: 2", 62},
      {u"1:2:3:4", 3723},
      {u"abc", 0},
      {u"0000000001:00:00:00", 3600},  // longer texts are read whole
      {u"99999999:59:59", INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTimeAllowed(c.text), c.seconds) << std::string(c.text, c.text + 0);
}

TEST(AssignableUnit, ReadsXml) {
  CTitleData title;
  TreeLoad load = LoadTree(title,
                           "<t><title id='1'/>"
                           "<assignableunit id='2' parent='1' timelimitaction='exitmessage' prereqtype='any'>"
                           "<autype>Exam</autype><maxscore>40</maxscore><masteryscore>80</masteryscore>"
                           "<maxtimeallowed>0:45</maxtimeallowed><developerid>D</developerid>"
                           "<description>About</description><systemid>X1</systemid><systemidint>12</systemidint>"
                           "<prereq id='5'/><prereq id='6'/><uncheckedprereq id='7'/><width>500</width>"
                           "</assignableunit>"
                           "<assignableunit id='3' parent='1' timelimitaction='Exit'/>"
                           "<assignableunit id='4' parent='1' prereqtype='none'/>"
                           "<assignableunit id='5' parent='1'><masteryscore/></assignableunit></t>");
  // Bad values are reported by the name of their attribute or element, in file order: 'Exit' on
  // unit 3, 'none' on unit 4 and the empty score on unit 5.
  EXPECT_EQ(load.errors, (std::vector<std::u16string>{u"timelimitaction", u"prereqtype", u"masteryscore"}));
  auto* unit = Find<CAssignableUnit>(title, 2);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->m_nTimeLimitAction, TIMELIMIT_EXITMESSAGE);
  EXPECT_EQ(unit->m_nPrereqType, PREREQ_ANY);
  EXPECT_EQ(unit->m_strUnitType.str(), u"Exam");
  EXPECT_EQ(unit->m_nMaxScore, 40);
  EXPECT_EQ(unit->m_nMasteryScore, 80);
  EXPECT_EQ(unit->m_nTimeAllowed, 45);
  EXPECT_EQ(unit->m_strDeveloperId.str(), u"D");
  EXPECT_EQ(unit->m_strUnitDescription.str(), u"About");
  EXPECT_EQ(unit->m_strSystemId.str(), u"X1");
  EXPECT_EQ(unit->m_nUnitNumber, 12);
  // Only the ids are stored while reading. A prerequisite may stand later in the file, so the
  // objects are looked up in a separate step.
  EXPECT_EQ(unit->m_prereqIds, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(unit->m_uncheckedPrereqIds, std::vector<int32_t>{7});
  EXPECT_EQ(unit->m_nWidth, 500);  // the container part is read too
}

TEST(AssignableUnit, MaxScoreAddsTheTestsThatCount) {
  CTitleData title;
  // Test 5 lies in a chapter inside unit 3, and test 8 lies inside test 6. Unit 2 has no tests and
  // falls back to 100.
  LoadTree(title,
           "<t><title id='1'/><assignableunit id='2' parent='1'/><assignableunit id='3' parent='1'/>"
           "<chapter id='4' parent='3'/><test id='5' parent='4'/><test id='6' parent='3'/>"
           "<test id='7' parent='3'/><test id='8' parent='6'/></t>");
  EXPECT_EQ(Find<CAssignableUnit>(title, 2)->GetMaxScore(), 100);  // no tests

  CObjQuestion question(nullptr);  // a weighted question on a drawn page
  // All four tests are made gradable in the same way, so only the flag and the nesting decide
  // which of them count. Each one that counts adds 100.
  for (int32_t id : {5, 6, 7, 8}) {
    auto* test = Find<CTest>(title, id);
    test->m_bAutoGrade = 1;
    test->m_questions.push_back(&question);
  }
  Find<CTest>(title, 7)->m_nTestFlags |= TESTFLAG_NOTINOVERALLSCORE;
  auto* unit = Find<CAssignableUnit>(title, 3);
  EXPECT_EQ(unit->GetMaxScore(), 200);  // 5 and 6; 7 does not count, 8 lies inside 6
  Find<CTest>(title, 5)->m_bAutoGrade = 0;
  EXPECT_EQ(unit->GetMaxScore(), 200);  // kept from the first computation
}

TEST(AssignableUnit, DropReferencesTouchesOnlyThePrerequisites) {
  CTitleData title;
  LoadTree(title,
           "<t><title id='1'/><assignableunit id='2' parent='1'/><assignableunit id='3' parent='1'/>"
           "<assignableunit id='4' parent='1'><prereq id='2'/><prereq id='3'/><prereq id='9'/><prereq id='1'/>"
           "<uncheckedprereq id='2'/></assignableunit></t>");
  auto* unit = Find<CAssignableUnit>(title, 4);
  unit->ResolvePrerequisites(title.m_pRoot);
  // Id 9 names no object and id 1 is the title, not a unit, so resolving drops both.
  ASSERT_EQ(Ids({unit->m_prerequisites.begin(), unit->m_prerequisites.end()}), (std::vector<int32_t>{2, 3}));
  // The set only names unit 2 as going away. The unit itself stays in the tree during this test.
  RemovedObjectSet removed{title.m_pRoot->FindById(2)};
  title.m_pRoot->DropReferences(removed);
  EXPECT_EQ(Ids({unit->m_prerequisites.begin(), unit->m_prerequisites.end()}), std::vector<int32_t>{3});
  EXPECT_EQ(unit->m_uncheckedPrerequisites.size(), 1u);
}

// Builds the nested part that opens a unit's legacy record. The parent id is fixed at 1, so the
// title's root must have id 1 before such a record is read.
LegacyBytes PlatePart(int32_t id) {
  LegacyBytes base;
  base.U32(uint32_t(id)).U32(1).Str8("U").U32(0).U32(0).U32(0).U32(0);
  LegacyBytes plate;
  plate.Part(base).U32(0xFFFFFFFF);
  return plate;
}

TEST(AssignableUnit, ReadsLegacyRecords) {
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"");
  title.m_pRoot->m_nId = 1;
  LegacyBytes plate = PlatePart(2);
  LegacyBytes rec;
  rec.Part(plate).U32(7).Str8("Exam").Str8("a").Str8("b");
  rec.U32(50).U32(60).U32(300).U32(TIMELIMIT_EXITNOMESSAGE);
  rec.Str8("1").Str8("2").Str8("3").Str8("4").Str8("").Str8("Dev");
  // The prerequisite type is followed by a count, 2, and then that many ids.
  rec.U32(PREREQ_DEFAULT).U32(2).U32(8).U32(9);
  auto* unit = new CAssignableUnit(&title, nullptr);
  CBinaryFile file(rec.Bytes());
  // The return value is the number of bytes used, so equality shows that the whole record was
  // read.
  EXPECT_EQ(unit->ReadBinary(&title, file, rec.Size()), rec.Size());
  EXPECT_EQ(unit->m_pParent, title.m_pRoot);
  EXPECT_EQ(unit->m_nId, 2);
  EXPECT_EQ(unit->m_nUnitNumber, 7);
  // The system id follows the unit number in the record: 7 gives A007, replacing the A001 set on
  // construction.
  EXPECT_EQ(unit->m_strSystemId.str(), u"A007");
  EXPECT_EQ(unit->m_strUnitType.str(), u"Exam");
  EXPECT_EQ(unit->m_nMaxScore, 50);
  EXPECT_EQ(unit->m_nMasteryScore, 60);
  EXPECT_EQ(unit->m_nTimeAllowed, 300);
  EXPECT_EQ(unit->m_nTimeLimitAction, TIMELIMIT_EXITNOMESSAGE);
  EXPECT_EQ(unit->m_strLegacyText[3].str(), u"4");
  EXPECT_EQ(unit->m_strUnitDescription.str(), u"Description of Assignable Unit");
  EXPECT_EQ(unit->m_strDeveloperId.str(), u"Dev");
  EXPECT_EQ(unit->m_nPrereqType, PREREQ_DEFAULT);
  EXPECT_EQ(unit->m_prereqIds, (std::vector<int32_t>{8, 9}));

  // A record that ends after the unit type keeps the rest.
  LegacyBytes shortRec;
  shortRec.Part(PlatePart(3)).U32(4).Str8("T");
  auto* other = new CAssignableUnit(&title, nullptr);
  CBinaryFile shortFile(shortRec.Bytes());
  EXPECT_EQ(other->ReadBinary(&title, shortFile, shortRec.Size()), shortRec.Size());
  EXPECT_EQ(other->m_strUnitType.str(), u"T");
  // Still the default of 75 from the constructor, since the record ended before any score.
  EXPECT_EQ(other->m_nMasteryScore, 75);
}

}  // namespace
