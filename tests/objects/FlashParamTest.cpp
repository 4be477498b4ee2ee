// Flash parameters: the "param" element, the stored text block (written and
// read back) and the values handed to the movie.
#include "objects/FlashParam.h"

#include "ObjectsFixture.h"
#include "objects/ObjAnimImage.h"

namespace {

// Creates Flash parameters from markup, from stored text and directly, and compares their contents
// and the two texts they produce. The stored text is what a parameter is saved as and read back
// from, while the value text is what the movie receives. A parameter with a type is a clip
// parameter with extra fields; one without is a plain name with a value or a resource. The title
// is needed for turning resource ids into resources, so it is made before any parameter is read.
class FlashParamTest : public ObjectsTest {
 protected:
  // Makes the title on first use, so several elements can be read in one test against the same
  // resources.
  std::unique_ptr<CFlashParam> Param(const char* xml) {
    if (!title_.m_pRoot) MakeTitle();
    TiXmlDocument doc;
    doc.Parse(xml);
    return ReadParamXml(&title_, doc.RootElement());
  }
};

TEST_F(FlashParamTest, ParamElement) {
  // The type name is matched without regard to case or surrounding blanks.
  auto opt = Param(R"(<param paramtype=" OptList "><name>n</name><value>b</value>
      <paramoptlist><name>A</name><value> a </value><name>B</name><value>b</value></paramoptlist>
      <paramimglist><imglistimg>1.png</imglistimg><imglistimg>2.png</imglistimg><imglistcaption>c</imglistcaption></paramimglist>
      <paramgroup grouppos="2" groupcount="3"/><paramgroupdesc>G</paramgroupdesc></param>)");
  ASSERT_TRUE(opt->IsClipParam());
  auto* clip = static_cast<CClipFlashParam*>(opt.get());
  EXPECT_EQ(clip->m_nType, FLASHPARAM_OPTLIST);
  EXPECT_EQ(clip->m_optionNames, (std::vector<WString>{u"A", u"B"}));
  EXPECT_EQ(clip->m_optionValues, (std::vector<WString>{u" a ", u"b"}));  // copied as read
  EXPECT_TRUE(clip->m_images.empty());                                    // two images, one caption: neither kept
  EXPECT_EQ(clip->m_nGroupPos, 2);
  EXPECT_EQ(clip->m_nGroupCount, 3);
  EXPECT_EQ(clip->m_strGroupDescription, u"G");
  EXPECT_EQ(clip->GetValue(), u"b");

  // The type is not a known one, yet the presence of the attribute still gives a clip parameter,
  // with type none.
  auto color = Param(R"(<param paramtype="color"><name>c</name></param>)");
  ASSERT_TRUE(color->IsClipParam());
  EXPECT_EQ(static_cast<CClipFlashParam*>(color.get())->m_nType, FLASHPARAM_NONE);

  auto plain = Param(R"(<param><name>p</name><paramtitle>T</paramtitle><value>v</value></param>)");
  EXPECT_FALSE(plain->IsClipParam());
  EXPECT_EQ(plain->GetValue(), u"v");

  // A resource that exists replaces the value. The next element names one that does not, and there
  // the value is kept.
  auto withRes = Param(R"(<param resource="100"><name>movie</name><value>ignored</value></param>)");
  EXPECT_EQ(withRes->GetResource(), Res(100));
  EXPECT_TRUE(withRes->GetValue().IsEmpty());
  auto missingRes = Param(R"(<param resource="999"><name>m</name><value>kept</value></param>)");
  EXPECT_EQ(missingRes->GetResource(), nullptr);
  EXPECT_EQ(missingRes->GetValue(), u"kept");
}

TEST_F(FlashParamTest, StoredTextRoundTrip) {
  MakeTitle();
  auto number = std::make_unique<CClipFlashParam>();
  number->SetName(WString(u"speed"));
  number->m_nType = FLASHPARAM_NUMBER;
  number->m_strTitle = WString(u"Speed");
  number->m_strDescription = WString(u"How fast");
  number->m_nMin = -5;
  number->m_nMax = 50;
  number->m_images = {WString(u"a.png"), WString(u"b.png")};
  number->m_captions = {WString(u"A"), WString(u"B")};
  number->m_nGroupPos = 1;
  number->m_nGroupCount = 2;
  number->m_strGroupDescription = WString(u"Group");
  number->SetValue(WString(u"12"));
  const WString stored = number->GetStoredText();
  // Tagged fields come first and the value follows the end marker. Images are stored with their
  // captions, each pair closed by a bar, as in "a.png;A|".
  EXPECT_EQ(stored.str(),
            u"~~~CLIPFLASHPARAM~~~~~~TYPEID~~~2~~~TITLENAME~~~Speed~~~DESCRIPTION~~~How fast~~~MINMAX~~~-5;50"
            u"~~~IMGLIST~~~a.png;A|b.png;B|~~~GROUP~~~1;2~~~GROUPDESC~~~Group~~~ENDCLIPFLASHPARAM~~~12");

  auto opt = std::make_unique<CClipFlashParam>();
  opt->m_nType = FLASHPARAM_OPTLIST;
  opt->m_optionNames = {WString(u"Red"), WString(u"Blue")};
  opt->m_optionValues = {WString(u"r"), WString(u"b")};
  opt->SetResource(Res(101));
  auto sound = std::make_unique<CClipFlashParam>();
  sound->m_nType = FLASHPARAM_SND_RESOURCE;
  sound->m_bRecord = 1;
  // The lone percent sign must come back unchanged, although reading a value decodes percent
  // escapes.
  sound->SetValue(WString(u"100%"));

  // The three types between them cover limits and images, options with a resource, and the record
  // flag.
  for (CClipFlashParam* original : {number.get(), opt.get(), sound.get()}) {
    auto back = CreateFlashParam(original->GetName(), original->GetStoredText(), &title_);
    ASSERT_TRUE(back->IsClipParam());
    auto* clip = static_cast<CClipFlashParam*>(back.get());
    EXPECT_TRUE(clip->IsEqualClip(*original)) << original->GetStoredText().str().size();
    auto clone = CloneFlashParam(*original);
    EXPECT_TRUE(static_cast<CClipFlashParam*>(clone.get())->IsEqualClip(*original));
  }
  // The resource id stands after the end marker, where a value would be. Empty titles and
  // descriptions are still written, but unset images and groups are not.
  EXPECT_EQ(opt->GetStoredText().str(),
            u"~~~CLIPFLASHPARAM~~~~~~TYPEID~~~8~~~TITLENAME~~~~~~DESCRIPTION~~~~~~OPTLIST~~~Red;r|Blue;b|"
            u"~~~ENDCLIPFLASHPARAM~~~~~~RESID~~~101");

  // A malformed block never fails.
  for (const char16_t* text : {u"~~~CLIPFLASHPARAM~~~", u"~~~CLIPFLASHPARAM~~~~~~TYPEID~~~8~~~TITLENAME~~~x"}) {
    // The texts break off after the opening marker and inside the fields. The marker alone decides
    // the class.
    auto odd = CreateFlashParam(WString(u"x"), WString(text), &title_);
    EXPECT_TRUE(odd->IsClipParam());
  }
}

TEST_F(FlashParamTest, PlainValues) {
  MakeTitle();
  // Escapes are decoded in a single pass, so "%2541" becomes "%41" and not "A". A zero character,
  // a cut-off escape and digits that are not hexadecimal stay as written.
  const std::pair<const char16_t*, const char16_t*> values[] = {
      {u"a%20b", u"a b"},   {u"%2541", u"%41"}, {u"%00x", u"%00x"},   {u"%4", u"%4"},
      {u"%0x41", u"%0x41"}, {u"%zz", u"%zz"},   {u"plain", u"plain"},
  };
  for (const auto& [text, value] : values) {
    auto p = CreateFlashParam(WString(u"n"), WString(text), &title_);
    EXPECT_FALSE(p->IsClipParam());
    EXPECT_EQ(p->GetValue().str(), std::u16string(value));
  }
  auto res = CreateFlashParam(WString(u"n"), WString(u"~~~RESID~~~100"), &title_);
  EXPECT_EQ(res->GetResource(), Res(100));
  // Id 0 stands for no resource, and the marker text must not be left behind as a value.
  auto none = CreateFlashParam(WString(u"n"), WString(u"~~~RESID~~~0"), &title_);
  EXPECT_EQ(none->GetResource(), nullptr);
  EXPECT_TRUE(none->GetValue().IsEmpty());

  // Standard names are matched in any case, and their values are passed on unescaped.
  CFlashParam wmode(WString(u"WMODE"), WString(u"a b/é"));
  EXPECT_TRUE(wmode.IsStandardFlashParam());
  EXPECT_EQ(wmode.GetValueText().str(), u"a b/é");
  CFlashParam other(WString(u"wmode2"), WString(u"a b/é"));
  EXPECT_FALSE(other.IsStandardFlashParam());
  // Other values are escaped by UTF-8 byte, so "é" gives %C3%A9. The blank stays as it is.
  EXPECT_EQ(other.GetValueText().str(), u"a b%2F%C3%A9");
  Res(100)->m_strFullPath = WString(u"c:\\m.swf");
  CFlashParam path(WString(u"movie"), Res(100));
  // A resource hands over its full path, escaped in the same way.
  EXPECT_EQ(path.GetValueText().str(), u"c%3A%5Cm.swf");
}

}  // namespace
