// Animation objects: kind from the file name, readers, and the variables a
// movie exchanges with the title.
#include "objects/ObjAnimImage.h"

#include "ObjectsFixture.h"
#include "model/Variable.h"

namespace {

class ObjAnimImageTest : public ObjectsTest {
 protected:
  CRes* AddRes(int32_t id, const char16_t* path) {
    // The title is built on first use only, so that repeated calls of either helper add to the
    // same one.
    if (!title_.m_pRoot) MakeTitle();
    auto* res = new CRes();
    res->m_nId = id;
    res->m_strFullPath = WString(path);
    res->m_nType = RESTYPE_ANIMATION;
    title_.m_resources.push_back(res);
    return res;
  }
  CVariable* AddVariable(int32_t id, const char16_t* movieName, bool question) {
    if (!title_.m_pRoot) MakeTitle();
    auto* v = new CVariable(&title_);
    v->m_nId = id;
    // The movie knows the variable by this name; the XML refers to it by id.
    v->m_strExternalName = WString(movieName);
    if (question) v->m_dwFlags |= VARF_GLIMMERLY_QUESTION;
    title_.m_variables.push_back(v);
    return v;
  }
};

TEST_F(ObjAnimImageTest, KindFromPath) {
  // Only the text after the last dot counts, in any letter case: "a.gif.swf" is Flash, and a name
  // without a dot falls to ANIMKIND_OTHER.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"clip.SWF", ANIMKIND_FLASH},  {u"clip.spl", ANIMKIND_FLASH}, {u"anim.Gif", ANIMKIND_GIF},
      {u"movie.flv", ANIMKIND_OTHER}, {u"noext", ANIMKIND_OTHER},    {u"a.gif.swf", ANIMKIND_FLASH},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(GetAnimKindFromPath(path), kind);

  AddRes(200, u"clip.SWF");
  AddRes(201, u"anim.Gif");
  auto* flash = LoadOne<CObjAnimImage>(R"(<o><animimage id="10" parent="2" resource="200" transparent="true"/></o>)");
  auto* gif =
      LoadOne<CObjAnimImage>(R"(<o><animimage id="11" parent="2" resource="201" startanimondisplay="false"/></o>)");
  auto* none = LoadOne<CObjAnimImage>(R"(<o><animimage id="12" parent="2"/></o>)");
  ASSERT_TRUE(flash && gif && none);
  EXPECT_EQ(flash->m_nAnimKind, ANIMKIND_FLASH);
  EXPECT_TRUE(flash->IsPluginWindow());
  EXPECT_EQ(flash->m_bTransparent, 1);
  // Starting on display is the default; only the GIF's explicit "false" turns it off.
  EXPECT_EQ(flash->m_bStartOnDisplay, 1);
  EXPECT_EQ(gif->m_nAnimKind, ANIMKIND_GIF);
  EXPECT_FALSE(gif->IsPluginWindow());
  EXPECT_EQ(gif->m_bStartOnDisplay, 0);
  EXPECT_EQ(CObjAnimImage(&title_).m_nAnimKind, ANIMKIND_FLASH);  // construction alone
  // Loading settles the kind again: without a resource it ends as GIF, although the constructor
  // had set Flash.
  EXPECT_EQ(none->m_nAnimKind, ANIMKIND_GIF);
  EXPECT_FALSE(none->IsPluginWindow());
  EXPECT_EQ(flash->GetAnimKindOfResource(), ANIMKIND_FLASH);
}

TEST_F(ObjAnimImageTest, XmlListsAndMovieVariables) {
  CVariable* score = AddVariable(7, u"Page1", true);
  CVariable* name = AddVariable(8, u"learner", false);
  auto* anim = LoadOne<CObjAnimImage>(R"(<o><animimage id="10" parent="2">
      <param><name>quality</name><value>high</value></param>
      <param paramtype="text"><name>t</name><value>x</value></param>
      <glimmerlyvar id="8"/><glimmerlyvar id="7"/><glimmerlyvar id="8"/><glimmerlyvar id="55"/>
      <requiredVars id="7"/><othersupportfile id="100"/><othersupportfile id="-1"/>
      <reference id="3"><reftitle>R</reftitle></reference></animimage></o>)");
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->m_params.size(), 2u);
  EXPECT_TRUE(anim->HasClipParams());
  // Order and duplicates are kept, so variable 8 appears twice; id 55 names no variable and is
  // left out instead of leaving a null.
  EXPECT_EQ(anim->m_movieVars, (std::vector<CVariable*>{name, score, name}));
  EXPECT_EQ(anim->m_requiredVars, (std::vector<CVariable*>{score}));
  EXPECT_EQ(anim->m_supportFiles, (std::vector<CRes*>{Res(100)}));
  EXPECT_EQ(anim->m_reference.m_strTitle, u"R");

  struct Movie : IFlashMovieControl {
    std::vector<std::u16string> calls;
    void SetScriptAccessAlways() override { calls.push_back(u"always"); }
    void CallFunction(const WString& f, const WString& n, const WString& v) override {
      calls.push_back(f.str() + u":" + n.str() + u"=" + v.str());
    }
    WString CallFunctionGetResult(const WString& f, const WString& a) override {
      calls.push_back(f.str() + u":" + a.str());
      return WString(u"back");
    }
  } movie;
  name->m_strValue = WString(u"Ann");
  anim->PushVariablesToMovie(&movie);
  anim->PushVariablesToMovie(nullptr);
  // One pair of calls per list entry, with script access granted before each value. "learner" is
  // listed twice and so sent twice, the question variable is skipped, and the null movie adds
  // nothing.
  EXPECT_EQ(movie.calls, (std::vector<std::u16string>{u"always", u"SetVariableData:learner=Ann", u"always",
                                                      u"SetVariableData:learner=Ann"}));
  anim->PullVariablesFromMovie(&movie);
  EXPECT_EQ(name->m_strValue, u"back");

  anim->SetVariableFromMovie(WString(u"page1"), WString(u"80"));
  // Names are compared with exact case, so "page1" misses "Page1". The empty value also shows that
  // the pull before skipped the question variable, which would otherwise hold "back".
  EXPECT_TRUE(score->m_strValue.IsEmpty());
  // Question variables are skipped in push and pull, yet the movie can still set them by name.
  anim->SetVariableFromMovie(WString(u"Page1"), WString(u"80"));
  EXPECT_EQ(score->m_strValue, u"80");

  // Both entries of the removed variable go, not just the first.
  anim->DropReferences(RemovedObjectSet{name, Res(100)});
  EXPECT_EQ(anim->m_movieVars, (std::vector<CVariable*>{score}));
  EXPECT_TRUE(anim->m_supportFiles.empty());

  // A variable element without an id rejects the whole object, whereas an unknown id is merely
  // dropped.
  EXPECT_EQ(LoadOne<CObjAnimImage>(R"(<o><animimage id="11" parent="2"><glimmerlyvar/></animimage></o>)"), nullptr);
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(ObjAnimImageTest, LegacyRecord) {
  MakeTitle();
  // Writes the start switch, a framed block, the number of names with the names, then the number
  // of values with the values. The first number is passed separately from the texts; the second is
  // taken from the list.
  auto record = [](uint32_t names, std::initializer_list<const char*> texts,
                   std::initializer_list<const char*> values) {
    Bytes b = ContentPart(10, 2, 0, 0, 20, 20);
    b.I32(0).Append(Bytes().I32(0).Framed()).U32(names);
    for (const char* t : texts) b.Str(t);
    b.U32(uint32_t(values.size()));
    for (const char* v : values) b.Str(v);
    return b;
  };
  auto* anim = ReadRecord<CObjAnimImage>(record(2, {"a", "b"}, {"x%20y", "~~~RESID~~~100"}));
  EXPECT_EQ(anim->m_bStartOnDisplay, 0);
  EXPECT_EQ(anim->m_nAnimKind, ANIMKIND_GIF);
  ASSERT_EQ(anim->m_params.size(), 2u);
  // Value texts are percent-decoded, and one that starts with the RESID marker becomes a reference
  // to the resource whose id follows, here 100.
  EXPECT_EQ(anim->m_params[0]->GetValue(), u"x y");
  EXPECT_EQ(anim->m_params[1]->GetResource(), Res(100));

  // More value texts than names: the surplus is skipped.
  Bytes extra = record(1, {"a"}, {"1", "2"});
  auto* surplus = ReadRecord<CObjAnimImage>(extra);
  EXPECT_EQ(surplus->m_params.size(), 1u);

  // A record that ends inside the names leaves the parameters alone.
  Bytes cut = ContentPart(12, 2, 0, 0, 20, 20);
  // The count promises 0xFFFFFFFF names but only one follows, so the reader must stop at the end
  // of the data and not rely on the count.
  cut.I32(1).Append(Bytes().I32(0).Framed()).U32(0xFFFFFFFF).Str("a");
  auto* partial = ReadRecord<CObjAnimImage>(cut);
  EXPECT_TRUE(partial->m_params.empty());

  auto* tiny = ReadRecord<CObjAnimImage>(Bytes().U32(4));
  // Four bytes end before the kind is settled, so the constructor's Flash remains instead of the
  // GIF that the full record gave.
  EXPECT_EQ(tiny->m_nAnimKind, ANIMKIND_FLASH);
}

}  // namespace
