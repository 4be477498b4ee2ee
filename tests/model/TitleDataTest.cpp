#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "model/Res.h"
#include "model/Variable.h"

namespace {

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
  EXPECT_EQ(title.m_strTitleFolder.str(), u"C:\\t");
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
  EXPECT_EQ(title.FindVariableByName(u"Final Test", nullptr, u"_Score"), score);
  EXPECT_EQ(title.FindVariableByName(u"FINAL TEST"), spaced);
  EXPECT_EQ(title.FindVariableByName(u"Final Test", nullptr, u""), spaced);
  EXPECT_EQ(title.FindVariableByName(u"Final-Test", nullptr, u"_score"), score);
  EXPECT_EQ(title.FindVariableByName(u"Other"), nullptr);
  EXPECT_EQ(title.FindVariableById(2), spaced);
}

TEST(TitleData, RandText) {
  EXPECT_TRUE(IsRandText(u"RAND(1,10)"));
  EXPECT_FALSE(IsRandText(u"10"));
}

}  // namespace
