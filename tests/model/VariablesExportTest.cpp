// The title's variables as name=value text and as markup.
#include <gtest/gtest.h>

#include <string>

#include "model/TitleData.h"
#include "model/Variable.h"

namespace {

class VariablesExport : public ::testing::Test {
 protected:
  void Add(const char16_t* name, const char16_t* value, uint32_t flags = 0) {
    title.m_variables.push_back(new CVariable(&title, WString(name), WString(value), flags, 0));
  }
  std::string Text() {
    WString out;
    EXPECT_EQ(title.GetVariablesText(out), 1);
    return out.ToUtf8();
  }
  std::string Xml(bool bodyOnly) {
    WString out;
    EXPECT_EQ(title.GetVariablesXml(out, bodyOnly), 1);
    return out.ToUtf8();
  }
  CTitleData title;
};

TEST_F(VariablesExport, VariablesOfOtherTitleTypesStayOut) {
  Add(u"Score", u"80");
  Add(u"Unit", u"u1", VARF_AICC);
  Add(u"Both", u"b", VARF_AICC | VARF_QUILLMARK);
  Add(u"Quill", u"q", VARF_QUILLMARK);
  struct Case {
    int32_t type;
    const char* text;
  };
  const Case cases[] = {
      {TITLETYPE_STANDARD, "Score=80\r\n"},
      {TITLETYPE_AICC, "Score=80\r\nUnit=u1\r\nBoth=b\r\n"},
      {TITLETYPE_QUILLMARK, "Score=80\r\nQuill=q\r\n"},
  };
  for (const Case& c : cases) {
    title.m_nTitleType = c.type;
    EXPECT_EQ(Text(), c.text) << c.type;
  }
}

TEST_F(VariablesExport, MarkupIsEscapedAndLineBreaksStaySingle) {
  EXPECT_EQ(Xml(true), "");
  EXPECT_EQ(Xml(false), "<vendulevariables>\r\n</vendulevariables>\r\n");
  Add(u"Note", u"a<b & c\r\nd");
  EXPECT_EQ(Text(), "Note=a<b & c\r\nd\r\n");
  EXPECT_EQ(Xml(false),
            "<vendulevariables>\r\n\t<variable>\r\n\t\t<variablename>Note</variablename>\r\n"
            "\t\t<variablevalue>a&lt;b &amp; c<br />d</variablevalue>\r\n\t</variable>\r\n</vendulevariables>\r\n");
}

}  // namespace
