// Actions and action items read from title XML: every name of the
// enumerations, the unknown names, and the rules that tie fields together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionsFixture.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Messages.h"

namespace {

// Checks how CAction and CActionItem turn XML attributes and child elements into their fields.
// Most tests run a table of names or snippets through the fixture's ReadAction or ReadItem and
// compare one field per row, while ActionError and ItemError give the name carried by a parsing
// error, or an empty string when reading went through. In the name tables the position of a name
// is its expected numeric value, so reordering a table changes what is checked. Attr builds a
// one-attribute element and puts the value between single quotes unescaped, so a value may hold no
// apostrophe or ampersand.
std::string Attr(const char* element, const char* attribute, const std::string& value) {
  return std::string("<") + element + " " + attribute + "='" + value + "'/>";
}

TEST_F(ActionsTest, TriggerNames) {
  // The order is the expected value: "mouseenter" must read as 0, "timer" as 10 and "swipeleft" as
  // 14.
  const std::vector<std::string> names = {
      "mouseenter",   "mouseexit",  "mouseclick", "mousedoubleclick", "keystroke", "show",
      "doneplaying",  "anykey",     "hide",       "rightmouseclick",  "timer",     "page show",
      "selectchange", "swiperight", "swipeleft"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadAction(Attr("action", "on", names[i]))->m_nTrigger, int32_t(i)) << names[i];
  // "grouprun" is compared with its constant, so its value is not tied to the position that
  // follows "swipeleft".
  EXPECT_EQ(ReadAction(Attr("action", "on", "grouprun"))->m_nTrigger, TRIGGER_GROUPRUN);
  // The accepted spelling has a blank, "page show". The joined form is an error that names the
  // attribute, and so is "MouseClick", because names match by exact case.
  EXPECT_EQ(ActionError(Attr("action", "on", "pageshow")), u"on");
  EXPECT_EQ(ActionError(Attr("action", "on", "MouseClick")), u"on");
  // Without "on" the constructor's trigger stays: show under a container,
  // mouse click under a content object.
  EXPECT_EQ(ReadAction("<action/>")->m_nTrigger, TRIGGER_SHOW);
  EXPECT_EQ(ReadAction("<action/>", button_)->m_nTrigger, TRIGGER_MOUSECLICK);
}

TEST_F(ActionsTest, ActionKindNames) {
  const std::vector<std::string> names = {"none",           "goto",
                                          "play",           "stop",
                                          "show",           "hide",
                                          "mailto",         "launch",
                                          "exit",           "changecontents",
                                          "toggleplay",     "toggleshow",
                                          "modifyvariable", "submit",
                                          "submitform",     "resetform",
                                          "submittest",     "canceltest",
                                          "print",          "displaymsg",
                                          "resettest",      "resetvars",
                                          "rungroup",       "moveto",
                                          "sizeto",         "processquestion",
                                          "resetquestion",  "flashcommand",
                                          "stepprogress",   "setprogress",
                                          "pause",          "muteFLVmedia",
                                          "unmuteFLVmedia", "setcharacterpose",
                                          "runjavascript",  "launchattach",
                                          "tincan",         "setcomplstatus"};
  // The size is asserted first because the loop takes its expected values from the positions. With
  // 38 names the kinds run from -1 to 36.
  ASSERT_EQ(names.size(), 38u);
  // Kinds start one below the index: "none" at 0 gives -1, "goto" at 1 gives 0 and
  // "setcomplstatus" at 37 gives 36.
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadItem(Attr("actionitem", "actiontaken", names[i])).m_nKind, int32_t(i) - 1) << names[i];
  // An unknown kind stops the reading with an error, whereas an unknown target name is passed
  // over.
  EXPECT_EQ(ItemError(Attr("actionitem", "actiontaken", "mutevideo")), u"actiontaken");
}

TEST_F(ActionsTest, TargetNames) {
  // Positions are the target values again, from "nextpage" as 0 to "thistest" as 21.
  const std::vector<std::string> names = {
      "nextpage", "prevpage", "nextchapter", "prevchapter", "nextsection", "prevsection", "chapsectpage", "url",
      "title",    "object",   "firstpage",   "variable",    "back",        "custommsg",   "standardmsg",  "currpage",
      "thisobj",  "thispage", "thissect",    "thischap",    "thistsect",   "thistest"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadItem(Attr("actionitem", "target", names[i])).m_nTarget, int32_t(i)) << names[i];
  // "undefined" is a second spelling for the target that "thisobj" gives.
  EXPECT_EQ(ReadItem(Attr("actionitem", "target", "undefined")).m_nTarget, TARGET_THISOBJ);
  // The table's last name is never compared; unknown names leave the target
  // as it was, without an error.
  EXPECT_EQ(ReadItem(Attr("actionitem", "target", "nextreference")).m_nTarget, TARGET_NONE);
  // An empty result from ItemError means that nothing was thrown.
  EXPECT_EQ(ItemError(Attr("actionitem", "target", "elsewhere")), u"");
  EXPECT_EQ(ReadItem("<actionitem target='url' />").m_nTarget, TARGET_URL);
}

TEST_F(ActionsTest, FlashCommandStatusAndModifyNames) {
  // One row per attribute: its names in value order, the field they land in and a name that must
  // be refused. The shared loop then checks three enumerations that are stored in three different
  // fields.
  struct Table {
    const char* attribute;
    std::vector<std::string> names;
    // A pointer to member, applied to the item just read with ".*". For the status row it selects
    // m_nParam1, so "completed" must leave 2 there.
    int32_t CActionItem::*field;
    const char* unknown;
  };
  const Table tables[] = {
      {"command",
       {"gotoframe", "gotonextframe", "gotoprevframe", "gotolabel", "setvariable", "getvariable", "play", "stop",
        "pause", "callfunction"},
       &CActionItem::m_nCommand,
       "rewind"},
      {"status", {"notstarted", "inprogress", "completed"}, &CActionItem::m_nParam1, "passed"},
      {"modvariable",
       {"set", "add", "subtract", "multiply", "divide", "round", "rounddown", "setempty"},
       &CActionItem::m_nModifyOp,
       "roundup"},
  };
  for (const Table& t : tables) {
    for (size_t i = 0; i < t.names.size(); ++i)
      EXPECT_EQ(ReadItem(Attr("actionitem", t.attribute, t.names[i])).*t.field, int32_t(i)) << t.names[i];
    // The error carries the attribute's name, not the refused value: "rewind" is reported as
    // "command".
    EXPECT_EQ(ItemError(Attr("actionitem", t.attribute, t.unknown)), WString::FromAscii(t.attribute).str());
  }
}

TEST_F(ActionsTest, CharacterPoseNames) {
  const std::vector<std::string> names = {"armscrossed",
                                          "happy",
                                          "oksign",
                                          "pointingdownleft",
                                          "pointingdownright",
                                          "pointingmiddleleft",
                                          "pointingmiddleright",
                                          "pointingupleft",
                                          "pointingupright",
                                          "sad",
                                          "thinking",
                                          "thumbsdown",
                                          "thumbsup",
                                          "waving",
                                          "writing"};
  // Poses count from 0, "armscrossed", to 14, "writing".
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadItem(Attr("actionitem", "characterpose", names[i])).m_nCharacterPose, int32_t(i)) << names[i];
  // An unknown pose gives -1, outside the range of the names, and raises no error. ReadItem does
  // not catch one, so a throw would fail the test here.
  EXPECT_EQ(ReadItem(Attr("actionitem", "characterpose", "dancing")).m_nCharacterPose, -1);
}

TEST_F(ActionsTest, KeyNamesAndModifiers) {
  struct Key {
    const char* name;
    int32_t code;
  };
  // Codes are the program's own numbering and only partly those of Windows: "f1" is 160 where the
  // virtual key is 0x70, or 112, while "semicolon" is 186 in both. Names match by exact case,
  // which is why "f1" and "F1" differ.
  const Key keys[] = {
      {"f1", 160},
      {"f12", 171},
      {"pageup", 172},
      {"pagedown", 173},
      {"end", 174},
      {"home", 175},
      {"left", 176},
      {"up", 177},
      {"right", 178},
      {"down", 179},
      {"insert", 181},
      {"delete", 182},
      {"back", 183},
      {"return", 184},
      {"escape", 185},
      {"tab", 224},
      {"numpad0", 225},
      {"numpad9", 234},
      {"numpad_mult", 235},
      {"numpad_add", 236},
      {"numpad_sub", 237},
      {"numpad_dec", 238},
      {"numpad_div", 239},
      {"space", 32},
      {"semicolon", 186},
      {"equals", 187},
      {"comma", 188},
      {"hyphen", 189},
      {"period", 190},
      {"slash", 191},
      {"accent", 192},
      {"leftbrace", 219},
      {"backslash", 220},
      {"rightbrace", 221},
      {"apostrophe", 222},
      // Any other name: its first character.
      {"F1", 70},
      {"A", 65},
      {"7", 55},
  };
  for (const Key& k : keys) {
    // Each name goes through the conversion directly and then through the key attribute, so that
    // both ways must agree on the code.
    EXPECT_EQ(CAction::KeyCodeFromName(WString::FromAscii(k.name)), k.code) << k.name;
    EXPECT_EQ(ReadAction(std::string("<action on='keystroke' key='") + k.name + "'/>")->m_nKey, k.code) << k.name;
  }
  // Fills in the function keys between the two table rows: "f7" must give 159 + 7 = 166.
  for (int f = 1; f <= 12; ++f) EXPECT_EQ(CAction::KeyCodeFromName(WString::Format(u"f%d", f)), 159 + f);
  // An empty name has no first character to fall back on, so it is an error.
  EXPECT_EQ(ActionError("<action on='keystroke' key=''/>"), u"key");

  struct Modifiers {
    const char* attributes;
    uint32_t modifiers;
  };
  // The three attributes set separate bits that add up, all of them together giving 7. Both "true"
  // and "1" set a bit and "false" leaves it clear, so the last row keeps only shift.
  const Modifiers mods[] = {
      {"", 0},
      {"alt='true'", KEYMOD_ALT},
      {"ctl='1'", KEYMOD_CTRL},
      {"shift='true'", KEYMOD_SHIFT},
      {"alt='true' ctl='true' shift='true'", 7},
      {"alt='false' shift='true'", KEYMOD_SHIFT},
  };
  // The snippets have no "on" attribute, so the modifiers are read whatever the trigger is.
  for (const Modifiers& m : mods)
    EXPECT_EQ(ReadAction(std::string("<action key='x' ") + m.attributes + "/>")->m_nModifiers, m.modifiers)
        << m.attributes;
  // A boolean attribute with any other word, such as "maybe", is an error and does not count as
  // false.
  EXPECT_EQ(ActionError("<action alt='maybe'/>"), u"alt");
}

TEST_F(ActionsTest, VirtualKeysGiveTheCodesOfTheirNames) {
  struct Key {
    // The Windows virtual key code that goes in. The expected code is the one KeyNamesAndModifiers
    // lists for the same key, such as 0x70 and "f1", both 160.
    uint32_t vk;
    // The expected return value, false for a key without a code.
    bool has;
    int32_t code;
  };
  const Key keys[] = {
      {0x70, true, 160},
      {0x7B, true, 171},
      {0x21, true, 172},
      {0x28, true, 179},
      {0x2D, true, 181},
      {0x2E, true, 182},
      {0x08, true, 183},
      {0x0D, true, 184},
      {0x1B, true, 185},
      {0x09, true, 224},
      {0x60, true, 225},
      {0x69, true, 234},
      {0x6A, true, 235},
      {0x6B, true, 236},
      {0x6D, true, 237},
      {0x6E, true, 238},
      {0x6F, true, 239},
      {0xBA, true, 186},
      {0xC0, true, 192},
      {0xDB, true, 219},
      {0xDE, true, 222},
      {0x20, true, 32},
      {'A', true, 'A'},
      {'7', true, '7'},
      {0x80, true, 0x80},
      // The Windows and application keys, other keys outside the printable
      // range and other punctuation keys have no code.
      {0x5B, false, 0},
      {0x5C, false, 0},
      {0x5D, false, 0},
      {0x10, false, 0},
      {0x81, false, 0},
      {0xC1, false, 0},
      {0xDF, false, 0},
      {0x00, false, 0},
  };
  host::HeadlessHost host;
  for (const Key& k : keys) {
    // Both outputs start with values that no row expects. A key without a code must therefore have
    // its code written as 0, not left at -1, and the modifiers must be written as 0 as well.
    int32_t code = -1;
    uint32_t modifiers = 99;
    // No key state is passed in. The modifiers reflect the keys held down in the host, and none
    // are held during this loop.
    EXPECT_EQ(CAction::KeyCodeFromVirtualKey(k.vk, &code, &modifiers), k.has) << k.vk;
    EXPECT_EQ(code, k.code) << k.vk;
    EXPECT_EQ(modifiers, 0u);
  }
  // The semicolon key with ctrl and shift held matches the keystroke action
  // of the name "semicolon" with those modifiers.
  host.KeyDown(VK_CONTROL);
  host.KeyDown(VK_SHIFT);
  // The presses are processed before the conversion asks which modifiers are down.
  host.RunUntilIdle();
  int32_t code = 0;
  uint32_t modifiers = 0;
  // 0xBA is 186, the code of "semicolon". The assertion stops the test early, since the
  // comparisons below mean nothing without a code.
  ASSERT_TRUE(CAction::KeyCodeFromVirtualKey(0xBA, &code, &modifiers));
  CAction* action = ReadAction("<action on='keystroke' key='semicolon' ctl='true' shift='true'/>");
  EXPECT_EQ(code, action->m_nKey);
  EXPECT_EQ(modifiers, action->m_nModifiers);
  host.KeyUp(VK_SHIFT);
  host.KeyUp(VK_CONTROL);
  // The two releases and this press are processed by the same run. The result must be exactly
  // KEYMOD_ALT, so a ctrl or shift bit left behind would show up.
  host.KeyDown(VK_MENU);
  host.RunUntilIdle();
  CAction::KeyCodeFromVirtualKey('Q', &code, &modifiers);
  EXPECT_EQ(modifiers, KEYMOD_ALT);
  // Leaves no modifier held down when the test ends.
  host.KeyUp(VK_MENU);
  host.RunUntilIdle();
}

TEST_F(ActionsTest, ActionChildren) {
  struct Case {
    const char* xml;
    int32_t delay;
    // Both are read from the then item. They hold x and y for a moveto item, width and height for
    // a sizeto item.
    int32_t param1, param2;
    bool elseInUse;
  };
  // Both delay elements end in m_nDelay as plain numbers without scaling. A nonzero delayms
  // replaces the earlier delay, so 3000 and then 250 gives 250, while a delayms of 0 leaves 3000
  // standing.
  const Case cases[] = {
      {"<action><delay>3000</delay><delayms>250</delayms></action>", 250, 0, 0, false},
      {"<action><delay>3000</delay><delayms>0</delayms></action>", 3000, 0, 0, false},
      {"<action><delay>2</delay></action>", 2, 0, 0, false},
      // The position goes to a moveto item, the size to a sizeto item; read
      // before the item it is lost.
      {"<action><actionitem actiontaken='moveto'/><possize><point><x>5</x><y>6</y></point>"
       "<size><cx>7</cx><cy>8</cy></size></possize></action>",
       0, 5, 6, false},
      {"<action><actionitem actiontaken='sizeto'/><possize><point><x>5</x><y>6</y></point>"
       "<size><cx>7</cx><cy>8</cy></size></possize></action>",
       0, 7, 8, false},
      {"<action><possize><point><x>5</x><y>6</y></point></possize><actionitem actiontaken='moveto'/></action>", 0, 0, 0,
       false},
      {"<action><actionitem actiontaken='moveto'/><possize><size><cx>7</cx><cy>8</cy></size></possize></action>", 0, 0,
       0, false},
      // Conditions on the then item put the else item in use, as does an
      // else item.
      {"<action><actionitem actiontaken='goto'><conditionlist/></actionitem></action>", 0, 0, 0, true},
      {"<action><elseactionitem actiontaken='goto'/></action>", 0, 0, 0, true},
      {"<action><actionitem actiontaken='goto'/></action>", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The action hangs under the page once it is read, so the test must not delete it.
    CAction* a = ReadAction(c.xml);
    EXPECT_EQ(a->m_nDelay, c.delay) << c.xml;
    EXPECT_EQ(a->m_thenItem.m_nParam1, c.param1) << c.xml;
    EXPECT_EQ(a->m_thenItem.m_nParam2, c.param2) << c.xml;
    EXPECT_EQ(a->HasElseItem(), c.elseInUse) << c.xml;
  }
  CAction* a = ReadAction(
      "<action><actionitem actiontaken='goto'><conditionlist/></actionitem>"
      "<timerinterval>250</timerinterval></action>");
  // Being in use does not give the else item an action: the empty condition list switches it on,
  // yet its kind stays "none".
  EXPECT_EQ(a->m_elseItem.m_nKind, ACTION_NONE);
  EXPECT_EQ(a->m_nTimerInterval, 250u);
  // A numeric child without text is an error that carries the element's name, just as a bad
  // attribute carries its own.
  EXPECT_EQ(ActionError("<action><delay/></action>"), u"delay");
}

TEST_F(ActionsTest, ItemAttributesAndChildren) {
  // displaymsg without a target shows a standard message; a custommsg
  // target before or after it stays.
  EXPECT_EQ(ReadItem("<actionitem actiontaken='displaymsg'/>").m_nTarget, TARGET_STANDARDMSG);
  EXPECT_EQ(ReadItem("<actionitem actiontaken='displaymsg' target='custommsg'/>").m_nTarget, TARGET_CUSTOMMSG);
  EXPECT_EQ(ReadItem("<actionitem target='custommsg' actiontaken='displaymsg'/>").m_nTarget, TARGET_CUSTOMMSG);

  // The attachedfile attribute changes the kind from launch to launchattach. It leaves no flag of
  // its own, so the flags must equal the percentage flag alone.
  CActionItem launch = ReadItem("<actionitem actiontaken='launch' attachedfile='true' usepercentage='true'/>");
  EXPECT_EQ(launch.m_nKind, ACTION_LAUNCHATTACH);
  EXPECT_EQ(launch.m_nItemFlags, ITEMFLAG_USEPERCENTAGE);

  CActionItem popup = ReadItem(
      "<actionitem actiontaken='goto' target='url' newwindow='true' id='12' flshresponse='true'>"
      "<targetstring>A&amp;tab;B</targetstring><windowname>w</windowname><noscrollbars/><nomenubar/>"
      "<notoolbar/><noresize/><nostatus/><nolocation/><web20popup>ignored</web20popup><usepublishpopupoption/>"
      "<windowwidth>640</windowwidth><windowheight>480</windowheight><windowposx>10</windowposx>"
      "<windowposy>20</windowposy><name>n</name><value>dropped</value></actionitem>");
  // Two decodings happen in turn. The XML parser makes "&tab;" out of "&amp;tab;", and the item's
  // reader then turns that into a tab character.
  EXPECT_EQ(popup.m_strTargetString, u"A\tB");
  EXPECT_EQ(popup.m_strWindowName, u"w");
  // The flags are compared as one whole value, so an option that sets no bit and an option that
  // sets a wrong one both fail here.
  EXPECT_EQ(popup.m_nItemFlags, 0xCFBu);
  EXPECT_EQ(popup.m_nWindowWidth, 640);
  EXPECT_EQ(popup.m_nWindowHeight, 480);
  EXPECT_EQ(popup.m_nWindowX, 10);
  EXPECT_EQ(popup.m_nWindowY, 20);
  EXPECT_EQ(popup.m_bNewWindow, 1);
  EXPECT_EQ(popup.m_nItemId, 12);
  EXPECT_EQ(popup.m_strName, u"n");
  // A goto item does not keep the text of its value element. For a flashcommand item the same
  // element is stored, as ItemResourcesVariablesAndSecondObjects checks.
  EXPECT_EQ(popup.m_strValue, u"");

  // An exit item carries no popup options: bit 0x8 means "exit actions
  // done" on it.
  EXPECT_EQ(ReadItem("<actionitem actiontaken='exit'><notoolbar/></actionitem>").m_nItemFlags, 0u);

  struct Clamp {
    const char* xml;
    int32_t speed, effect;
  };
  // Values out of range are replaced, not moved to the nearest limit: speeds 12 and -3 both become
  // 11, effects 11 and -1 both become 1. Speed 0 and effect 10 are kept, and an item without these
  // elements has speed 7 and effect 1.
  const Clamp clamps[] = {
      {"<actionitem><tospeed>12</tospeed><effect>11</effect></actionitem>", 11, 1},
      {"<actionitem><tospeed>-3</tospeed><effect>-1</effect></actionitem>", 11, 1},
      {"<actionitem><tospeed>0</tospeed><effect>10</effect></actionitem>", 0, 10},
      {"<actionitem/>", 7, 1},
  };
  for (const Clamp& c : clamps) {
    CActionItem item = ReadItem(c.xml);
    EXPECT_EQ(item.m_nSpeed, c.speed) << c.xml;
    EXPECT_EQ(item.m_nEffect, c.effect) << c.xml;
  }

  struct Rand {
    const char* xml;
    const char16_t* random1;
    const char16_t* random2;
  };
  // The second value of a pair completes it. Values 1 and 10 turn the first field into
  // "RAND(1,10)" while the second field still holds "10", and values 3 and 4 end together in the
  // second field. Text that is already a RAND expression is not wrapped again, and a lone first
  // value stays plain.
  const Rand rands[] = {
      {"<actionitem><randval1>1</randval1><randval2>10</randval2></actionitem>", u"RAND(1,10)", u"10"},
      {"<actionitem><randval1>RAND(1,2)</randval1><randval2>7</randval2></actionitem>", u"RAND(1,2)", u"7"},
      {"<actionitem><randval3>3</randval3><randval4>4</randval4></actionitem>", u"", u"RAND(3,4)"},
      {"<actionitem><randval1>5</randval1></actionitem>", u"5", u""},
  };
  for (const Rand& r : rands) {
    CActionItem item = ReadItem(r.xml);
    EXPECT_EQ(item.m_strRandom1, r.random1) << r.xml;
    EXPECT_EQ(item.m_strRandom2, r.random2) << r.xml;
  }

  // The progress value shares m_nParam1 with the status names and with the x position or width of
  // an action, so its meaning depends on the kind of the item.
  EXPECT_EQ(ReadItem("<actionitem><setprogressto>40</setprogressto></actionitem>").m_nParam1, 40);
  EXPECT_EQ(ItemError("<actionitem newwindow='yes'/>"), u"newwindow");
  EXPECT_EQ(ItemError("<actionitem><windowwidth/></actionitem>"), u"windowwidth");
}

TEST_F(ActionsTest, ItemResourcesVariablesAndSecondObjects) {
  struct Ref {
    const char* xml;
    CRes* res;
    CVariable* var;
  };
  // The id -1 is stored as a marker pointer that refers to no object. It may be compared but must
  // not be dereferenced.
  CRes* const minusRes = MinusOnePtr<CRes>();
  CVariable* const minusVar = MinusOnePtr<CVariable>();
  // Ids are looked up in the fixture's title: 100 and 7 exist there, 0 clears the pointer and -1
  // gives the marker.
  const Ref refs[] = {
      {"<actionitem targetres='100' targetvariable='7'/>", Res(100), Var(7)},
      {"<actionitem targetres='0' targetvariable='0'/>", nullptr, nullptr},
      {"<actionitem targetres='-1' targetvariable='-1'/>", minusRes, minusVar},
      {"<actionitem targetres='555' targetvariable='555'/>", nullptr, nullptr},  // unknown: unchanged
  };
  for (const Ref& r : refs) {
    CActionItem item = ReadItem(r.xml);
    EXPECT_EQ(item.m_pTargetResource, r.res) << r.xml;
    EXPECT_EQ(item.m_pTargetVariable, r.var) << r.xml;
  }

  // The second object is a variable for the variable target and the kinds
  // moveto, sizeto, flashcommand and (un)muteFLVmedia; an object id
  // otherwise, whatever the attribute order.
  struct Sub {
    const char* xml;
    CVariable* var;
    // The id is kept even when no variable has it: 99 leaves the variable null but is still
    // stored.
    int32_t id;
  };
  // In the first row the id comes before the kind, so the choice between variable and object id
  // cannot be made until both attributes are known.
  const Sub subs[] = {
      {"<actionitem subtargetobject='8' actiontaken='moveto'/>", Var(8), 8},
      {"<actionitem actiontaken='sizeto' subtargetobject='8'/>", Var(8), 8},
      {"<actionitem actiontaken='flashcommand' subtargetobject='8'/>", Var(8), 8},
      {"<actionitem actiontaken='muteFLVmedia' subtargetobject='8'/>", Var(8), 8},
      {"<actionitem actiontaken='unmuteFLVmedia' subtargetobject='8'/>", Var(8), 8},
      {"<actionitem actiontaken='modifyvariable' target='variable' subtargetobject='7'/>", Var(7), 7},
      {"<actionitem actiontaken='moveto' subtargetobject='99'/>", nullptr, 99},
      {"<actionitem actiontaken='show' subtargetobject='8'/>", nullptr, 8},
  };
  for (const Sub& s : subs) {
    CActionItem item = ReadItem(s.xml);
    EXPECT_EQ(item.m_pSubTargetVariable, s.var) << s.xml;
    EXPECT_EQ(item.m_nSubTargetId, s.id) << s.xml;
    // Reading stores only the id of a second object. The pointer stays null in all rows, including
    // the "show" row where the id does stand for an object.
    EXPECT_EQ(item.m_pSubTarget, nullptr) << s.xml;
  }

  // A getvariable command names its title variable by its value.
  CActionItem get = ReadItem(
      "<actionitem actiontaken='flashcommand' command='getvariable' targetvariable='7'>"
      "<value>Answer</value></actionitem>");
  EXPECT_EQ(get.m_strValue, u"Answer");
  // Reading the item changes the title itself: variable 7 was "V7" before. The fixture builds a
  // new title for each test, so the new name does not reach other tests.
  EXPECT_EQ(Var(7)->m_strName, u"Answer");
  CActionItem set = ReadItem(
      "<actionitem actiontaken='flashcommand' command='setvariable' targetvariable='8'><value>x</value></actionitem>");
  EXPECT_EQ(set.m_strValue, u"x");
  // The setvariable command keeps its value in the item and leaves the variable's name alone.
  EXPECT_EQ(Var(8)->m_strName, u"V8");
}

TEST_F(ActionsTest, ItemsCopyAndCompare) {
  CActionItem item = ReadItem(
      "<actionitem actiontaken='goto' target='object' targetobject='3' targetres='100'>"
      "<targetstring>t</targetstring><conditionlist><condition varcondition='7' comparecondition='equal'>"
      "<stringcomparison>1</stringcomparison></condition></conditionlist></actionitem>");
  // Set by hand to a nonzero value, so that the comparisons below also show whether copying
  // carries the run flags along.
  item.m_nRunFlags = RUNFLAG_RUNTIME;
  CActionItem copy(item);
  EXPECT_TRUE(copy == item);
  CActionItem assigned;
  assigned = item;
  EXPECT_TRUE(assigned == item);
  EXPECT_EQ(assigned.m_conditions.m_items.size(), 1u);
  // The copy has a condition object of its own. Sharing one would let a change through one item
  // alter the other.
  EXPECT_NE(assigned.m_conditions.m_items[0].get(), item.m_conditions.m_items[0].get());

  // Flipping the bit makes the lists differ whatever the flag was before, and that alone must make
  // the items unequal.
  copy.m_conditions.m_nFlags ^= CONDLIST_AND;
  EXPECT_TRUE(copy != item);
  CActionItem other(item);
  other.m_strTargetString = u"u";
  EXPECT_FALSE(other == item);
  // Assigning again undoes the changed target string, so the run flags are the only difference in
  // the last comparison.
  other = item;
  other.m_nRunFlags = 0;
  EXPECT_FALSE(other == item);
}

}  // namespace
