// Actions and action items read from legacy records, whole and cut short.
#include <gtest/gtest.h>

#include "ActionsFixture.h"

namespace {

// The values that the tests vary; ItemBody writes the other fields as constants. The defaults make
// a valid show item, so a test sets just the members it is about.
struct ItemValues {
  int32_t kind = ACTION_SHOW;
  int32_t target = TARGET_OBJECT;
  uint32_t flags = 0x21;
  int32_t word = 4;  // speed of moveto and sizeto, else the command
  int32_t subtarget = 3;
};

// The body of an item record with every field (after its length word).
Bytes ItemBody(const ItemValues& v = ItemValues()) {
  // The order of these calls is the record's layout. A field moved or left out shifts those after
  // it, and the byte counts of the cut-short test depend on it too.
  Bytes b;
  b.I32(v.kind)
      .I32(v.target)
      .I32(3)
      .Str("to")  // kind, target, target object, target string
      .I32(100)
      .I32(1)
      .I32(42)
      .I32(7)  // resource, new window, item id, variable
      .U32(8)
      .U32(0)  // condition list: length and flags only
      .I32(MODVAR_ADD)
      .I32(v.subtarget)
      .Str("win")
      .I32(640)
      .I32(480)
      .I32(10)
      .I32(20)  // window size and place
      .U32(v.flags)
      .I32(11)
      .I32(12)
      .I32(v.word)
      .Str("name")
      .Str("value")
      .Str("RAND(1,2)")
      .Str("RAND(3,4)");
  return b;
}

// Nearly every field has a value of its own, so that two fields read in the wrong order show up as
// a wrong value.
TEST_F(ActionsTest, ItemRecordWhole) {
  CActionItem item;
  ReadRecord(item, ItemBody().Framed(), 12);
  EXPECT_EQ(item.m_nKind, ACTION_SHOW);
  EXPECT_EQ(item.m_nTarget, TARGET_OBJECT);
  EXPECT_EQ(item.m_nTargetObjectId, 3);
  EXPECT_EQ(item.m_strTargetString, u"to");
  EXPECT_EQ(item.m_pTargetResource, Res(100));
  EXPECT_EQ(item.m_bNewWindow, 1);
  EXPECT_EQ(item.m_nItemId, 42);
  EXPECT_EQ(item.m_pTargetVariable, Var(7));
  EXPECT_FALSE(item.m_conditions.IsEnabled());
  EXPECT_EQ(item.m_nModifyOp, MODVAR_ADD);
  // The sub-target number is kept as read, while the variable pointer beside it stays null for
  // this item.
  EXPECT_EQ(item.m_nSubTargetId, 3);
  EXPECT_EQ(item.m_pSubTargetVariable, nullptr);
  EXPECT_EQ(item.m_strWindowName, u"win");
  EXPECT_EQ(item.m_nWindowWidth, 640);
  EXPECT_EQ(item.m_nWindowHeight, 480);
  EXPECT_EQ(item.m_nWindowX, 10);
  EXPECT_EQ(item.m_nWindowY, 20);
  EXPECT_EQ(item.m_nItemFlags, 0x21u);
  EXPECT_EQ(item.m_nParam1, 11);
  EXPECT_EQ(item.m_nParam2, 12);
  // For a show item the last number is the command, and the speed keeps its default of 7.
  EXPECT_EQ(item.m_nCommand, 4);
  EXPECT_EQ(item.m_nSpeed, 7);
  EXPECT_EQ(item.m_strName, u"name");
  EXPECT_EQ(item.m_strValue, u"value");
  EXPECT_EQ(item.m_strRandom1, u"RAND(1,2)");
  EXPECT_EQ(item.m_strRandom2, u"RAND(3,4)");
  // The binary form has no effect and no pose.
  EXPECT_EQ(item.m_nEffect, 1);
  EXPECT_EQ(item.m_nCharacterPose, -1);
}

// A record may end after any field; what was read before the cut counts and the rest keeps the
// constructor's values.
TEST_F(ActionsTest, ItemRecordsCutShortKeepTheDefaults) {
  struct Case {
    uint32_t bodyBytes;
    int32_t kind, target, objectId;
    const char16_t* targetString;
  };
  // The cuts fall on field ends: kind, target and target object take four bytes each, 12 together,
  // and the string "to" takes six more, 18. The cut at 0 leaves nothing but the length word.
  const Case cases[] = {
      {0, ACTION_NONE, TARGET_NONE, 0, u""},      {4, ACTION_SHOW, TARGET_NONE, 0, u""},
      {8, ACTION_SHOW, TARGET_OBJECT, 0, u""},    {12, ACTION_SHOW, TARGET_OBJECT, 3, u""},
      {18, ACTION_SHOW, TARGET_OBJECT, 3, u"to"},
  };
  for (const Case& c : cases) {
    CActionItem item;
    ReadRecord(item, ItemBody().Cut(c.bodyBytes).Framed(), 12);
    EXPECT_EQ(item.m_nKind, c.kind) << c.bodyBytes;
    EXPECT_EQ(item.m_nTarget, c.target) << c.bodyBytes;
    EXPECT_EQ(item.m_nTargetObjectId, c.objectId) << c.bodyBytes;
    EXPECT_EQ(item.m_strTargetString, c.targetString) << c.bodyBytes;
    EXPECT_EQ(item.m_pTargetResource, nullptr) << c.bodyBytes;
    EXPECT_EQ(item.m_nWindowWidth, -1) << c.bodyBytes;
    EXPECT_EQ(item.m_nSpeed, 7) << c.bodyBytes;
  }
  // A record whose length word holds more than its fields: the rest of it is
  // passed over.
  Bytes longer = ItemBody();
  // Added before framing, so the record's length covers this word as well.
  longer.U32(0xDEAD);
  CActionItem item;
  ReadRecord(item, longer.Framed(), 12);
  EXPECT_EQ(item.m_strRandom2, u"RAND(3,4)");
}

// The meaning of the flags depends on the item kind and the format version, and that of the last
// number and the sub-target on the kind.
TEST_F(ActionsTest, ItemRecordFlagsAndLastWord) {
  struct Case {
    ItemValues values;
    int32_t version;
    uint32_t flags;
    int32_t command, speed;
    CVariable* subVariable;
  };
  auto with = [](int32_t kind, uint32_t flags, int32_t word = 4, int32_t subtarget = 3) {
    ItemValues v;
    v.kind = kind;
    v.flags = flags;
    v.word = word;
    v.subtarget = subtarget;
    return v;
  };
  // In the first row the bit 0x100 moves to 0x800 and the bit 0x1 stays, giving 0x801; from
  // version 11 on, or for a launch item, 0x101 is kept. An exit item loses its 0x8. For moveto and
  // sizeto the last number is the speed and the command becomes -1: 12 is read as 11, while 5
  // stays 5. Sub-target 8 resolves to its variable, 99 to null.
  const Case cases[] = {
      // Version 10 stored the popup option in the attached-file bit.
      {with(ACTION_GOTO, 0x101), 10, 0x801, 4, 7, nullptr},
      {with(ACTION_GOTO, 0x101), 11, 0x101, 4, 7, nullptr},
      {with(ACTION_LAUNCH, 0x101), 10, 0x101, 4, 7, nullptr},
      {with(ACTION_LAUNCH, 0x100), 12, 0x100, 4, 7, nullptr},  // launch keeps its kind and bit
      {with(ACTION_EXIT, 0x8), 12, 0, 4, 7, nullptr},
      {with(ACTION_MOVETO, 0, 12, 8), 12, 0, -1, 11, Var(8)},
      {with(ACTION_SIZETO, 0, 5, 99), 12, 0, -1, 5, nullptr},
      {with(ACTION_FLASHCOMMAND, 0, 9, 7), 12, 0, 9, 7, Var(7)},
  };
  for (const Case& c : cases) {
    CActionItem item;
    ReadRecord(item, ItemBody(c.values).Framed(), c.version);
    EXPECT_EQ(item.m_nKind, c.values.kind);
    EXPECT_EQ(item.m_nItemFlags, c.flags) << c.values.kind << " v" << c.version;
    EXPECT_EQ(item.m_nCommand, c.command) << c.values.kind;
    EXPECT_EQ(item.m_nSpeed, c.speed) << c.values.kind;
    EXPECT_EQ(item.m_pSubTargetVariable, c.subVariable) << c.values.kind;
  }
}

// An action record: base part, trigger, then item, delay, key, modifiers,
// timer interval, else item and flags.
Bytes ActionRecord(int32_t delay, const Bytes& thenItem, const Bytes& elseItem) {
  // The id is 60 and the parent's id is 2, which the reader has to resolve to page_. The two items
  // carry their own length words, so the reader can find the delay after the first one.
  Bytes b = BasePart(60, 2, "act");
  b.I32(TRIGGER_KEYSTROKE).Append(thenItem).I32(delay).I32('K').U32(KEYMOD_CTRL).U32(500).Append(elseItem).U32(1);
  return b;
}

TEST_F(ActionsTest, ActionRecords) {
  struct Case {
    int32_t version;
    int32_t delay;
  };
  // Up to version 6 the stored delay of 2 counts seconds and becomes 2000 milliseconds; from
  // version 7 on it is milliseconds already and stays 2.
  const Case cases[] = {{6, 2000}, {7, 2}, {12, 2}};
  for (const Case& c : cases) {
    ItemValues elseValues;
    // Differs from the first item in its kind, so that swapped items would be noticed.
    elseValues.kind = ACTION_HIDE;
    auto* action = new CAction(&title_, nullptr, WString());
    ReadRecord(*action, ActionRecord(2, ItemBody().Framed(), ItemBody(elseValues).Framed()), c.version);
    EXPECT_EQ(action->m_pParent, page_);
    EXPECT_EQ(action->m_nId, 60);
    EXPECT_EQ(action->m_strName, u"act");
    EXPECT_EQ(action->m_nTrigger, TRIGGER_KEYSTROKE);
    EXPECT_EQ(action->m_thenItem.m_nKind, ACTION_SHOW);
    EXPECT_EQ(action->m_nDelay, c.delay) << c.version;
    EXPECT_EQ(action->m_nKey, 'K');
    EXPECT_EQ(action->m_nModifiers, KEYMOD_CTRL);
    EXPECT_EQ(action->m_nTimerInterval, 500u);
    EXPECT_EQ(action->m_elseItem.m_nKind, ACTION_HIDE);
    EXPECT_EQ(action->m_nActionFlags, 1u);
  }

  // Cut after the trigger: everything else keeps its default.
  Bytes cut = BasePart(61, 2);
  cut.I32(TRIGGER_TIMER);
  auto* action = new CAction(&title_, nullptr, WString());
  ReadRecord(*action, cut, 12);
  EXPECT_EQ(action->m_nTrigger, TRIGGER_TIMER);
  EXPECT_EQ(action->m_thenItem.m_nKind, ACTION_NONE);
  // The default, distinct from the 500 that the full record stores.
  EXPECT_EQ(action->m_nTimerInterval, 1000u);
  EXPECT_EQ(action->m_nActionFlags, 0u);

  // A record of only its length word.
  CAction bare;
  // The length counts its own four bytes, so 4 means an empty body.
  ReadRecord(bare, Bytes().U32(4), 12);
  EXPECT_EQ(bare.m_nTrigger, TRIGGER_MOUSECLICK);
}

// In version 1 the item is not a framed record: its kind, target and string stand directly in the
// action, and its resource and new-window flag come last, after the delay, key and modifiers.
// There is no timer interval, so that one keeps its default of 1000.
TEST_F(ActionsTest, ActionRecordOfTheFirstFormat) {
  Bytes b = BasePart(62, 2);
  b.I32(TRIGGER_MOUSECLICK)
      .I32(ACTION_GOTO)
      .I32(TARGET_URL)
      .I32(0)
      .Str("http://example.org")
      .I32(3)
      .I32('Z')
      .U32(KEYMOD_SHIFT)
      .I32(100)
      .I32(1);
  auto* action = new CAction(&title_, nullptr, WString());
  ReadRecord(*action, b, 1);
  EXPECT_EQ(action->m_thenItem.m_nKind, ACTION_GOTO);
  EXPECT_EQ(action->m_thenItem.m_nTarget, TARGET_URL);
  EXPECT_EQ(action->m_thenItem.m_strTargetString, u"http://example.org");
  EXPECT_EQ(action->m_nDelay, 3);  // as stored
  EXPECT_EQ(action->m_nKey, 'Z');
  EXPECT_EQ(action->m_nModifiers, KEYMOD_SHIFT);
  EXPECT_EQ(action->m_thenItem.m_pTargetResource, Res(100));
  EXPECT_EQ(action->m_thenItem.m_bNewWindow, 1);
  EXPECT_EQ(action->m_nTimerInterval, 1000u);
}

}  // namespace
