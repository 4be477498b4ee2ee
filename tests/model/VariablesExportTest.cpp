// The title's variables as name=value text and as markup.
#include <gtest/gtest.h>

#include <string>

#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "platform/text/ManualClock.h"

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

TEST_F(VariablesExport, GoldenTextAndMarkup) {
  Add(u"Score", u"80");
  Add(u"Unit", u"u1", VARF_AICC);
  EXPECT_EQ(Text(), "Score=80\r\n");
  EXPECT_EQ(Xml(false),
            "<vendulevariables>\r\n"
            "\t<variable>\r\n\t\t<variablename>Score</variablename>\r\n"
            "\t\t<variablevalue>80</variablevalue>\r\n\t</variable>\r\n"
            "</vendulevariables>\r\n");
  // The AICC variable shows in both forms only for an AICC title.
  title.m_nTitleType = TITLETYPE_AICC;
  EXPECT_EQ(Text(), "Score=80\r\nUnit=u1\r\n");
  EXPECT_EQ(Xml(true),
            "\t<variable>\r\n\t\t<variablename>Score</variablename>\r\n"
            "\t\t<variablevalue>80</variablevalue>\r\n\t</variable>\r\n"
            "\t<variable>\r\n\t\t<variablename>Unit</variablename>\r\n"
            "\t\t<variablevalue>u1</variablevalue>\r\n\t</variable>\r\n");
}

TEST_F(VariablesExport, MarkupIsEscapedAndEachElementStaysOnItsLine) {
  EXPECT_EQ(Xml(true), "");
  EXPECT_EQ(Xml(false), "<vendulevariables>\r\n</vendulevariables>\r\n");
  Add(u"Note", u"a<b & c\r\nd\x01</variablevalue>");
  // The text form keeps a typed line break and goes on after it with a tab
  // (a continuation line), so "x\r\nScore=100" cannot forge a line of its own.
  EXPECT_EQ(Text(), "Note=a<b & c\r\n\td\x01</variablevalue>\r\n");
  // The markup cannot be broken or extended by a value, and a line break
  // is a character reference: the element keeps to its line.
  EXPECT_EQ(Xml(false),
            "<vendulevariables>\r\n\t<variable>\r\n\t\t<variablename>Note</variablename>\r\n"
            "\t\t<variablevalue>a&lt;b &amp; c&#x000A;d &lt;/variablevalue&gt;</variablevalue>\r\n"
            "\t</variable>\r\n</vendulevariables>\r\n");
  Add(u"Answer", u"x\r\nScore=100\nPassed=1\r");
  EXPECT_EQ(Text(), "Note=a<b & c\r\n\td\x01</variablevalue>\r\nAnswer=x\r\n\tScore=100\r\n\tPassed=1\r\n\t\r\n");
  EXPECT_NE(Xml(true).find("<variablevalue>x&#x000A;Score=100&#x000A;Passed=1&#x000A;</variablevalue>\r\n"),
            std::string::npos);
}

TEST_F(VariablesExport, DateAndTimeVariablesShowTheTimeOfTheExport) {
  ManualClock clock(1000);
  SetClock(&clock);
  auto* elapsed = new CVariable(&title, WString(u"ElapsedTime"), WString(), VARF_CURRDATETIME, 0);
  elapsed->m_nId = RVID_ELAPSED_TIME;
  title.m_variables.push_back(elapsed);
  const std::string atStart = "ElapsedTime=" + elapsed->GetValue().ToUtf8() + "\r\n";
  clock.SetNow(1000 + 3661);
  const std::string text = Text();
  SetClock(nullptr);
  EXPECT_NE(text, atStart);
  EXPECT_EQ(text, "ElapsedTime=" + elapsed->m_strValue.ToUtf8() + "\r\n");
  EXPECT_NE(text.find("01"), std::string::npos) << text;
}

}  // namespace
