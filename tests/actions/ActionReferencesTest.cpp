// References of actions and items: resolved after a load, answered as
// targets, dropped when objects and variables go.
#include <gtest/gtest.h>

#include "ActionsFixture.h"

namespace {

TEST_F(ActionsTest, ResolvingAfterTheLoad) {
  // Id 3 is the button, id 4 the text, and 7 and 8 are variables. The same attribute,
  // subtargetobject, names an object for show and a variable for moveto.
  CAction* a = ReadAction(
      "<action><actionitem actiontaken='show' targetobject='4' subtargetobject='3'>"
      "<conditionlist><condition objcomparison='3' comparecondition='iscompleted'/></conditionlist></actionitem>"
      "<elseactionitem actiontaken='moveto' targetobject='3' subtargetobject='7'>"
      "<conditionlist><condition objcomparison='4' comparecondition='iscompleted'/></conditionlist>"
      "</elseactionitem></action>");
  // The item has both thisobj and an id. Following the id would give the text, while the place of
  // the action gives the button, so the two answers can be told apart.
  CAction* self =
      ReadAction("<action><actionitem actiontaken='show' target='thisobj' targetobject='4'/></action>", button_);
  CAction* unused = ReadAction(
      "<action><actionitem actiontaken='show' targetobject='4'/>"
      "<elseactionitem actiontaken='hide' targetobject='4'/></action>");
  unused->m_nActionFlags = 0;  // else item not in use
  // No object has this id. The target stays null after resolving, and the rest of the tree is
  // resolved as usual.
  CAction* missing = ReadAction("<action><actionitem actiontaken='show' targetobject='404'/></action>");
  // Resolving walks the tree as it is now, so it has to come after the last ReadAction; an action
  // added later would keep its null pointers.
  title_.ResolveTreeLinks(title_.m_pRoot);

  EXPECT_EQ(a->m_thenItem.m_pTargetObject, text_);
  EXPECT_EQ(a->m_thenItem.m_pSubTarget, button_);
  EXPECT_EQ(a->m_thenItem.m_conditions.m_items[0]->m_pObject, button_);
  // The else item's own kind keeps its second object a variable; its
  // conditions are not resolved.
  EXPECT_EQ(a->m_elseItem.m_pTargetObject, button_);
  EXPECT_EQ(a->m_elseItem.m_pSubTarget, nullptr);
  EXPECT_EQ(a->m_elseItem.m_pSubTargetVariable, Var(7));
  EXPECT_EQ(a->m_elseItem.m_conditions.m_items[0]->m_pObject, nullptr);
  // thisobj is answered from the action's place, never from the id.
  EXPECT_EQ(self->m_thenItem.m_pTargetObject, nullptr);
  EXPECT_EQ(self->m_thenItem.GetTargetObject(self, page_), button_);
  EXPECT_EQ(unused->m_elseItem.m_pTargetObject, nullptr);
  EXPECT_EQ(missing->m_thenItem.m_pTargetObject, nullptr);
}

TEST_F(ActionsTest, TargetObjects) {
  auto* chapter = new CPlate(&title_, nullptr, TAG_CHAP, u"c");
  title_.m_pRoot->AppendChild(chapter);
  auto* section = new CPlate(&title_, nullptr, TAG_SECT, u"s");
  chapter->AppendChild(section);
  // This page is not page_, which is passed to GetTargetObject below. The result for thispage
  // therefore tells the sources apart: GetTargetObject answers with the page passed in,
  // ResolveRelativeTarget with the page above the action.
  auto* page = new CPlate(&title_, nullptr, TAG_PAGE, u"p");
  section->AppendChild(page);
  auto* onPage = new CAction(&title_, page, WString());
  page->AppendChild(onPage);
  auto* onButton = new CAction(&title_, button_, WString());
  button_->AppendChild(onButton);

  struct Case {
    int32_t kind, target;
    CBaseObject* owner;
    CBaseObject* want;
  };
  // Each item below stores text_ as its object, so any other result shows that the target kind
  // overrode it. Kind and target count together: TARGET_OBJECT gives the text for a show but null
  // for a goto, which takes it under TARGET_CHAPSECTPAGE.
  const Case cases[] = {
      {ACTION_SHOW, TARGET_OBJECT, onPage, text_},
      {ACTION_SHOW, TARGET_THISPAGE, onPage, page_},  // the page argument
      {ACTION_SHOW, TARGET_THISSECT, onPage, section},
      {ACTION_SHOW, TARGET_THISCHAP, onPage, chapter},
      {ACTION_SHOW, TARGET_THISTEST, onPage, nullptr},
      {ACTION_SHOW, TARGET_THISOBJ, onButton, button_},
      {ACTION_SHOW, TARGET_THISOBJ, onPage, nullptr},
      {ACTION_PLAY, TARGET_THISOBJ, button_, nullptr},  // the owner must be an action
      {ACTION_GOTO, TARGET_OBJECT, onPage, nullptr},
      {ACTION_GOTO, TARGET_CHAPSECTPAGE, onPage, text_},
      {ACTION_GOTO, TARGET_THISOBJ, onButton, button_},
      {ACTION_DISPLAYMSG, TARGET_STANDARDMSG, onPage, nullptr},
      {ACTION_DISPLAYMSG, TARGET_CUSTOMMSG, onPage, text_},
      {ACTION_SHOWNOW, TARGET_OBJECT, onPage, text_},
  };
  for (const Case& c : cases) {
    CActionItem item;
    item.m_nKind = c.kind;
    item.m_nTarget = c.target;
    item.m_pTargetObject = text_;
    EXPECT_EQ(item.GetTargetObject(c.owner, page_), c.want) << c.kind << "/" << c.target;
  }
  for (int32_t kind :
       {ACTION_NONE, ACTION_EXIT, ACTION_RUNJAVASCRIPT, ACTION_MAILTO, ACTION_LAUNCH, ACTION_MODIFYVARIABLE,
        ACTION_SUBMIT, ACTION_RESETVARS, ACTION_PRINT, ACTION_MUTEFLVMEDIA, ACTION_UNMUTEFLVMEDIA}) {
    CActionItem item;
    item.m_nKind = kind;
    // The target kind asks for an object, yet the answer is no: for these actions the kind alone
    // decides.
    item.m_nTarget = TARGET_OBJECT;
    EXPECT_FALSE(item.HasTargetObject()) << kind;
  }

  struct Relative {
    int32_t target;
    CBaseObject* from;
    CPlate* want;
  };
  // A plate with this tag counts as a page of its own, so thispage from an action below it gives
  // the plate itself.
  auto* results = new CPlate(&title_, nullptr, TAG_TRST, u"r");
  title_.m_pRoot->AppendChild(results);
  auto* onResults = new CAction(&title_, results, WString());
  results->AppendChild(onResults);
  // The search climbs from the given object and may start at a plate, as the row from page to
  // chapter shows. It ends in null when nothing above fits: onPage is in no test, and the root is
  // in no page.
  const Relative relatives[] = {
      {TARGET_THISPAGE, onPage, page},  {TARGET_THISPAGE, onResults, results},      {TARGET_THISSECT, onPage, section},
      {TARGET_THISCHAP, page, chapter}, {TARGET_THISTSECT, onPage, nullptr},        {TARGET_THISTEST, onPage, nullptr},
      {TARGET_OBJECT, onPage, nullptr}, {TARGET_THISPAGE, title_.m_pRoot, nullptr},
  };
  for (const Relative& r : relatives) {
    CActionItem item;
    // The action's kind is left unset, since the target kind and the starting object are all the
    // answer depends on.
    item.m_nTarget = r.target;
    EXPECT_EQ(item.ResolveRelativeTarget(r.from), r.want) << r.target;
  }
}

TEST_F(ActionsTest, DroppingRemovedObjectsAndVariables) {
  CAction* a = ReadAction(
      "<action><actionitem actiontaken='show' targetobject='4' subtargetobject='3' targetvariable='7'>"
      "<conditionlist><condition varcondition='8' comparecondition='isempty'/></conditionlist></actionitem>"
      "<elseactionitem actiontaken='moveto' targetobject='4' subtargetobject='8'/></action>");
  title_.ResolveTreeLinks(title_.m_pRoot);
  // Makes sure that the link was there to begin with; otherwise the null at the end would prove
  // nothing.
  ASSERT_EQ(a->m_elseItem.m_pSubTargetVariable, Var(8));

  // One set holds objects and variables alike. The button is not in it, so the reference to it
  // must survive.
  RemovedObjectSet removed{text_, Var(7), Var(8)};
  title_.m_pRoot->DropReferences(removed);
  EXPECT_EQ(a->m_thenItem.m_pTargetObject, nullptr);
  EXPECT_EQ(a->m_thenItem.m_pSubTarget, button_);
  EXPECT_EQ(a->m_thenItem.m_pTargetVariable, nullptr);
  EXPECT_EQ(a->m_thenItem.m_conditions.m_items[0]->m_pVariable, nullptr);
  EXPECT_EQ(a->m_elseItem.m_pTargetObject, nullptr);
  EXPECT_EQ(a->m_elseItem.m_pSubTargetVariable, nullptr);
}

TEST_F(ActionsTest, LastUpdatedFollowsTheTargets) {
  CAction* a = ReadAction("<action><actionitem actiontaken='show' targetobject='4'/></action>");
  // Only the else item reaches the text; the then item acts on the button. The next action reaches
  // the text through its place below it.
  CAction* b = ReadAction(
      "<action><actionitem actiontaken='show' targetobject='3'/>"
      "<elseactionitem actiontaken='hide' targetobject='4'/></action>");
  CAction* c = ReadAction("<action><actionitem actiontaken='play' target='thisobj'/></action>", text_);
  title_.ResolveTreeLinks(title_.m_pRoot);
  a->m_nLastUpdated = 50;
  b->m_nLastUpdated = 50;
  c->m_nLastUpdated = 300;
  // The time 200 is passed on to the actions that act on the text, and only upwards: 50 becomes
  // 200, while 300 stays.
  title_.m_pRoot->PropagateLastUpdated(200, text_);
  EXPECT_EQ(a->m_nLastUpdated, 200u);
  EXPECT_EQ(b->m_nLastUpdated, 200u);  // its else item acts on the object
  EXPECT_EQ(c->m_nLastUpdated, 300u);  // never lowered
  // With the flags cleared the else item is out of use. What remains acts on the button, so a
  // change of the text no longer reaches this action and its 50 stays.
  b->m_nActionFlags = 0;
  b->m_nLastUpdated = 50;
  title_.m_pRoot->PropagateLastUpdated(200, text_);
  EXPECT_EQ(b->m_nLastUpdated, 50u);
}

}  // namespace
