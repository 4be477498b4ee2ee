/*
 * Fills title documents by hand and checks how they look up, validate and forget what they hold.
 * Resources and variables go in as raw heap pointers pushed straight onto the title's lists, so
 * the lookups must cope with lists that change without a call on the title. The Unicode flag is
 * process-wide and outlives each title, so the tests that check it set it first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TreeFixture.h"
#include "model/Res.h"
#include "model/Variable.h"

namespace {

// Appends without looking for an id or name already in use, which lets a test add twins on
// purpose.
CVariable* AddVariable(CTitleData& title, int32_t id, const char16_t* name) {
  auto* var = new CVariable(&title);
  var->m_nId = id;
  var->m_strName = name;
  title.m_variables.push_back(var);
  return var;
}

TEST(TitleData, ClearEmptiesEverything) {
  CTitleData title;
  LoadTree(title, "<t><title id='1'/><chapter id='2' parent='1'/><page id='3' parent='2'/></t>");
  title.m_resources.push_back(new CRes(&title));
  AddVariable(title, -254, u"PageInChapter");
  // The page list points into the object tree, so clearing the tree has to empty this list too or
  // it would keep a dangling pointer.
  title.m_pageList = {title.m_pRoot->FindById(3)};
  title.m_nNextId = 40;
  title.m_nVersion = 12;
  title.m_nTitleFlags = TITLEFLAG_ENCIPHERED;
  title.m_encipheredBody = {1, 2, 3};
  title.m_strTitlePassword = u"pw";
  title.m_strTitleFolder = u"C:\\t";
  SetUnicodeTitle(true);

  title.Clear();
  EXPECT_EQ(title.m_pRoot, nullptr);
  EXPECT_TRUE(title.m_resources.empty());
  EXPECT_TRUE(title.m_pageList.empty());
  EXPECT_EQ(title.FindVariableById(-254), nullptr);
  EXPECT_EQ(title.m_nVersion, 0);
  EXPECT_EQ(title.m_nTitleFlags, 0u);
  EXPECT_TRUE(title.m_encipheredBody.empty());
  EXPECT_TRUE(title.m_strTitlePassword.IsEmpty());
  EXPECT_FALSE(IsUnicodeTitle());
  // The folder is the one value set above that survives Clear.
  EXPECT_EQ(title.m_strTitleFolder.str(), u"C:\\t");
  // The counter was at 40; after Clear numbering starts again, so the first id handed out is 1.
  EXPECT_EQ(title.NewObjectId(), 1);
}

// Making and deleting a title document leaves the process-wide flag as the
// loaded title set it.
TEST(TitleData, ConstructionAndDestructionLeaveTheUnicodeFlag) {
  for (bool unicode : {true, false}) {
    SetUnicodeTitle(unicode);
    { CTitleData other; }
    EXPECT_EQ(IsUnicodeTitle(), unicode);
  }
}

TEST(TitleData, KnownResourcesAndVariables) {
  CTitleData title;
  auto* res = new CRes(&title);
  res->m_nId = 5;
  title.m_resources.push_back(res);
  EXPECT_EQ(title.FindResourceById(5), res);
  EXPECT_EQ(title.FindResourceById(6), nullptr);
  EXPECT_EQ(title.FindResourceById(0), nullptr);

  CRes* ref = res;
  EXPECT_TRUE(title.IsKnownResource(ref, true));
  CRes gone(nullptr);
  ref = &gone;
  // The second argument decides whether an unknown pointer is rewritten. With false it is only
  // reported; with true it becomes the minus-one marker, which stays as it is when checked again.
  // Null stays null, so "never set" and "lost" remain distinct.
  EXPECT_FALSE(title.IsKnownResource(ref, false));
  EXPECT_EQ(ref, &gone);
  EXPECT_FALSE(title.IsKnownResource(ref, true));
  EXPECT_EQ(ref, MinusOnePtr<CRes>());
  EXPECT_FALSE(title.IsKnownResource(ref, true));
  EXPECT_EQ(ref, MinusOnePtr<CRes>());
  ref = nullptr;
  EXPECT_FALSE(title.IsKnownResource(ref, true));
  EXPECT_EQ(ref, nullptr);

  CVariable* var = AddVariable(title, 9, u"x");
  CVariable* vref = var;
  EXPECT_TRUE(title.IsKnownVariable(vref, true));
  CVariable stray(nullptr);
  vref = &stray;
  EXPECT_FALSE(title.IsKnownVariable(vref, true));
  EXPECT_EQ(vref, MinusOnePtr<CVariable>());
}

TEST(TitleData, FindVariableByName) {
  CTitleData title;
  CVariable* score = AddVariable(title, 1, u"final_test_score");
  CVariable* spaced = AddVariable(title, 2, u"Final Test");
  // The suffix is joined to the name before comparing. Case is ignored, and a space or hyphen
  // matches an underscore, so "Final Test" with "_Score" finds "final_test_score".
  EXPECT_EQ(title.FindVariableByName(u"Final Test", nullptr, u"_Score"), score);
  EXPECT_EQ(title.FindVariableByName(u"FINAL TEST"), spaced);
  EXPECT_EQ(title.FindVariableByName(u"Final Test", nullptr, u""), spaced);
  EXPECT_EQ(title.FindVariableByName(u"Final-Test", nullptr, u"_score"), score);
  EXPECT_EQ(title.FindVariableByName(u"Other"), nullptr);
  EXPECT_EQ(title.FindVariableById(2), spaced);
}

// In a list long enough to be looked up by position, every lookup answers
// as a walk of the list would: after variables are added, shortened away,
// given other ids, and after the list is cleared.
TEST(TitleData, VariablesFoundByIdInALongList) {
  CTitleData title;
  std::vector<CVariable*> vars;
  for (int32_t id = 100; id < 140; ++id) vars.push_back(AddVariable(title, id, u"v"));
  auto walk = [&](int32_t id) -> CVariable* {
    for (CVariable* var : title.m_variables)
      if (var->m_nId == id) return var;
    return nullptr;
  };
  auto agrees = [&](const char* when) {
    for (int32_t id = 95; id < 145; ++id) ASSERT_EQ(title.FindVariableById(id), walk(id)) << when << " " << id;
    ASSERT_EQ(title.FindVariableById(700), walk(700)) << when;
  };
  agrees("made");
  AddVariable(title, 141, u"w");
  AddVariable(title, 120, u"twin");  // the first of the two is found
  agrees("added");
  // This is id 105. The list keeps its length, so only the changed id can show that 105 must now
  // miss and 700 must hit.
  vars[5]->m_nId = 700;
  agrees("renumbered");
  delete title.m_variables.front();
  title.m_variables.erase(title.m_variables.begin());
  agrees("shortened");
  title.Clear();
  // Descending ids put 139 first where low ids stood before, so a position remembered from the old
  // list would give a wrong answer.
  for (int32_t id = 139; id >= 100; --id) AddVariable(title, id, u"again");
  agrees("cleared and filled again");
}

TEST(TitleData, RandText) {
  EXPECT_TRUE(IsRandText(u"RAND(1,10)"));
  EXPECT_FALSE(IsRandText(u"10"));
}

}  // namespace
