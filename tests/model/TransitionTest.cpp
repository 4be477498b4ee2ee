/*
 * Exercises CTransition from four directions: XML elements, packed flag bits, binary records of
 * two versions, and the random orders with their copies. The first three tests are table driven
 * and flatten a transition into one Sides value, so that a row can state both its in side and its
 * out side. A side that nothing has set reads type 0, delay 0, speed 7, effect 1, which is why 0,
 * 0, 7, 1 recurs in the tables. The last test installs a manual clock, because the random orders
 * depend on the tick count.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>

#include "LegacyBytes.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/TitleData.h"
#include "model/Transition.h"
#include "platform/text/ManualClock.h"

namespace {

// The member order is the order of the numbers in the expected rows and of the initializers in
// SidesOf; all eight share one type, so a swapped pair would still compile.
struct Sides {
  int32_t inType, inDelay, inSpeed, inEffect, outType, outDelay, outSpeed, outEffect;
  bool operator==(const Sides&) const = default;
};

Sides SidesOf(const CTransition& t) {
  return {t.GetType(true),  t.GetDelay(true),  t.GetSpeed(true),  t.GetEffect(true),
          t.GetType(false), t.GetDelay(false), t.GetSpeed(false), t.GetEffect(false)};
}

// Lets a failed EXPECT_EQ print readable values; it has to stay in the namespace of Sides for
// gtest to find it.
std::ostream& operator<<(std::ostream& os, const Sides& s) {
  return os << "in " << s.inType << "/" << s.inDelay << "/" << s.inSpeed << "/" << s.inEffect << " out " << s.outType
            << "/" << s.outDelay << "/" << s.outSpeed << "/" << s.outEffect;
}

TEST(Transition, ReadsXml) {
  // Two directions in one element combine, in either order: LEFT with top gives 31, and bottom
  // before top gives 24. Case of the direction text is ignored, and the unknown word "up" leaves
  // type 0. A flyto inside transitionout sets no type, though the delay beside it is read. A flyin
  // after a transitionout is not taken, while one after a transitionin of type 0 is.
  struct Case {
    const char* xml;
    Sides want;
  } cases[] = {
      {"<page/>", {0, 0, 7, 1, 0, 0, 7, 1}},
      {"<page><flyin><flyfrom>LEFT</flyfrom><flyfrom>top</flyfrom><delay>3</delay></flyin></page>",
       {31, 3, 7, 1, 0, 0, 7, 1}},
      {"<page><transitionin><transtype>13</transtype><speed>9</speed></transitionin>"
       "<transitionout><flyto>right</flyto><delay>2</delay></transitionout></page>",
       {13, 0, 9, 1, 0, 2, 7, 1}},
      {"<page><flyout><flyto>Bottom</flyto><flyto>right</flyto><effect>4</effect><speed>2</speed></flyout></page>",
       {0, 0, 7, 1, 27, 0, 2, 4}},
      {"<page><flyin><flyfrom>right</flyfrom></flyin><flyout><flyto>left</flyto><flyto>bottom</flyto></flyout>"
       "</page>",
       {26, 0, 7, 1, 29, 0, 7, 1}},
      {"<page><flyin><flyfrom>bottom</flyfrom><flyfrom>top</flyfrom></flyin></page>", {24, 0, 7, 1, 0, 0, 7, 1}},
      {"<page><flyin><flyfrom>up</flyfrom></flyin><FlyIn><transtype>3</transtype></FlyIn></page>",
       {0, 0, 7, 1, 0, 0, 7, 1}},
      {"<page><transitionout><transtype>35</transtype><delay>5</delay><effect>0</effect></transitionout>"
       "<flyin><flyfrom>left</flyfrom></flyin></page>",
       {0, 0, 7, 1, 35, 5, 7, 0}},
      {"<object><transitionin><transtype>0</transtype></transitionin>"
       "<flyin><flyfrom>top</flyfrom><flyfrom>right</flyfrom></flyin></object>",
       {25, 0, 7, 1, 0, 0, 7, 1}},
  };
  for (const Case& c : cases) {
    TiXmlDocument doc;
    doc.Parse(c.xml);
    CTransition t;
    t.m_nInType = 5;  // the reader starts from no transition
    t.ReadXml(nullptr, doc.RootElement());
    EXPECT_EQ(SidesOf(t), c.want) << c.xml;
  }
  // A speed element that is present but empty is an error, unlike a missing one, which leaves 7.
  TiXmlDocument doc;
  doc.Parse("<page><transitionin><speed/></transitionin></page>");
  CTransition t;
  EXPECT_THROW(t.ReadXml(nullptr, doc.RootElement()), CXMLParsingError);
}

// The out side uses the in side's bits shifted left by four: 0x10000 with 0x40000 gives in type
// 31, and 0x100000 with 0x400000 gives out type 31. The return value is the flags without the
// transition bits, so 0x800005 comes back as 5.
TEST(Transition, SetFromFlags) {
  struct Case {
    uint32_t flags;
    int32_t inType, outType;
    uint32_t rest;
  } cases[] = {
      {0x10000 | 0x40000, 31, 0, 0},
      {0x10000 | 0x80000, 29, 0, 0},
      {0x10000, 30, 0, 0},
      {0x20000 | 0x40000, 25, 0, 0},
      {0x20000 | 0x80000, 27, 0, 0},
      {0x20000, 26, 0, 0},
      {0x40000 | 0x80000, 0x18, 0, 0},
      {0x80000, 28, 0, 0},
      {0x100000 | 0x400000, 0, 31, 0},
      {0x800000 | 0x5, 0, 28, 5},
      {0x5, 0, 0, 5},
  };
  for (const Case& c : cases) {
    CTransition t;
    EXPECT_EQ(t.SetFromFlags(c.flags, 1, 2, 3, 4, 5, 6), c.rest) << std::hex << c.flags;
    EXPECT_EQ(t.GetType(true), c.inType) << std::hex << c.flags;
    EXPECT_EQ(t.GetType(false), c.outType) << std::hex << c.flags;
    // Only a side with bits takes the given delay, speed and effect.
    const Sides s = SidesOf(t);
    // The six arguments all differ, so a value that lands on the wrong side or in the wrong field
    // shows up here.
    EXPECT_EQ(s.inDelay, c.inType ? 1 : 0);
    EXPECT_EQ(s.inEffect, c.inType ? 3 : 1);
    EXPECT_EQ(s.outSpeed, c.outType ? 5 : 7);
  }
}

TEST(Transition, ReadsLegacyRecords) {
  LegacyBytes v9;
  // Version 9 stores type, delay and speed for the in side, then the same three for the out side.
  v9.U32(13).U32(2).U32(8).U32(35).U32(1).U32(4);
  LegacyBytes v5;
  // Version 5 stores one flag word, then in delay, in speed, out delay and out speed. The in delay
  // 9 and speed 8 are kept although the flags name only an out side.
  v5.U32(0x200000).U32(9).U32(8).U32(6).U32(3);
  LegacyBytes v5in;
  v5in.U32(0x90000).U32(1).U32(2).U32(3).U32(4);
  struct Case {
    const char* what;
    int32_t version;
    // Held by reference, so the byte builders must outlive the table.
    const LegacyBytes& bytes;
    // The record length handed to the reader, which may be less than the file holds: 12 of the 24
    // bytes of v9 fill the in side and leave the out side at its defaults.
    uint32_t length;
    uint32_t consumed;
    Sides want;
  } cases[] = {
      {"v9 full", 9, v9, 24, 24, {13, 2, 8, 1, 35, 1, 4, 1}},
      {"v9 in side only", 9, v9, 12, 12, {13, 2, 8, 1, 0, 0, 7, 1}},
      {"v9 empty", 9, v9, 0, 0, {0, 0, 7, 1, 0, 0, 7, 1}},
      {"v5 fly out", 5, v5, 20, 20, {0, 9, 8, 1, 26, 6, 3, 0}},
      {"v5 fly in, short", 5, v5in, 12, 12, {29, 1, 2, 0, 0, 0, 7, 1}},
      {"v5 empty", 5, v5, 0, 0, {0, 0, 7, 1, 0, 0, 7, 1}},
  };
  for (const Case& c : cases) {
    CTitleData title;
    title.m_nVersion = c.version;
    CBinaryFile file(c.bytes.Bytes());
    CTransition t;
    EXPECT_EQ(t.ReadBinary(&title, file, c.length), c.consumed) << c.what;
    EXPECT_EQ(SidesOf(t), c.want) << c.what;
  }
  CTitleData title;
  title.m_nVersion = 9;
  // The length promises 24 bytes but the data ends inside the second value, so the read has to
  // throw.
  CBinaryFile cut(LegacyBytes().U32(1).Raw("ab").Bytes());
  CTransition t;
  EXPECT_THROW(t.ReadBinary(&title, cut, 24), CFileError);
}

// Sorts a copy and compares it with 0 to n-1: {2,0,1} passes for 3, {0,0,2} fails at index 1. The
// size is tested before the element, which keeps the index in range, but only inside the loop, so
// n must be above 0.
bool IsPermutation(const std::vector<int32_t>& order, int32_t n) {
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < n; ++i)
    if (sorted.size() != size_t(n) || sorted[size_t(i)] != i) return false;
  return true;
}

TEST(Transition, RandomOrdersAndCopies) {
  ManualClock clock(0, 1234);
  // The clock is a local installed globally; it must be uninstalled before this test returns.
  SetClock(&clock);
  CTransition a;
  a.PrepareRandomOrder(40, 30);
  EXPECT_TRUE(IsPermutation(a.m_columnOrder, 40));
  EXPECT_TRUE(IsPermutation(a.m_rowOrder, 30));
  EXPECT_EQ(a.m_startMarks, std::vector<uint8_t>(40, 0));
  EXPECT_EQ(a.m_nColumns, 40);
  EXPECT_EQ(a.m_nRows, 30);
  // The same tick count gives the same orders.
  CTransition b;
  b.PrepareRandomOrder(40, 30);
  EXPECT_EQ(a.m_columnOrder, b.m_columnOrder);
  EXPECT_EQ(a.m_rowOrder, b.m_rowOrder);
  clock.SetTicks(99);
  b.PrepareRandomOrder(40, 30);
  EXPECT_NE(a.m_columnOrder, b.m_columnOrder);
  // Zero and negative sizes both give empty orders, replacing the earlier ones.
  b.PrepareRandomOrder(0, -3);
  EXPECT_TRUE(b.m_columnOrder.empty());
  EXPECT_TRUE(b.m_rowOrder.empty());
  SetClock(nullptr);

  // In the middle of a dissolve: a copy keeps orders and cursors, not marks.
  a.Set(13, 1, 2, 3, 4, 5, 6, 7);
  a.m_nColumnCursor = 5;
  a.m_nRowCursor = 7;
  // Marks are set so that the copy constructor's cleared marks differ from the source, which makes
  // copy unequal to a; assignment keeps them and compares equal.
  a.m_startMarks[0] = 1;
  a.m_startMarks[6] = 1;
  CTransition copy(a);
  EXPECT_EQ(SidesOf(copy), SidesOf(a));
  EXPECT_EQ(copy.m_columnOrder, a.m_columnOrder);
  EXPECT_EQ(copy.m_rowOrder, a.m_rowOrder);
  EXPECT_EQ(copy.m_nColumnCursor, 5);
  EXPECT_EQ(copy.m_nRowCursor, 7);
  EXPECT_EQ(copy.m_nColumns, 40);
  EXPECT_EQ(copy.m_nRows, 30);
  EXPECT_EQ(copy.m_startMarks, std::vector<uint8_t>(40, 0));
  EXPECT_TRUE(copy != a);
  CTransition assigned;
  assigned = a;
  EXPECT_TRUE(assigned == a);
  // Flipping the lowest bit is certain to change the entry, whatever the random order put there.
  assigned.m_rowOrder[0] ^= 1;
  EXPECT_TRUE(assigned != a);
}

}  // namespace
