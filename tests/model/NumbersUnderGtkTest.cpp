// Variables keep computing with a decimal point when the GTK host runs in a
// decimal-comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "model/Variable.h"
#include "platform/hostgtk/GtkHost.h"

namespace {

TEST(NumbersUnderGtk, VariableArithmeticKeepsTheDecimalPoint) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus in the test run
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  std::unique_ptr<hostgtk::GtkHost> host = hostgtk::GtkHost::Create();
  if (!host) GTEST_SKIP() << "no display (run under xvfb-run)";
  // Whatever the host did with the locale, the process is now in one that
  // writes a decimal comma.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/deps.sh)";
  struct Case {
    const char16_t* value;
    int32_t op;
    const char16_t* operand;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"1.5", MODVAR_ADD, u"1", u"2.5"},      {u"7", MODVAR_DIVIDE, u"2", u"3.5"},
      {u"2.5", MODVAR_MULTIPLY, u"3", u"7.5"}, {u"1", MODVAR_DIVIDE, u"3", u"0.33"},
      {u"1,5", MODVAR_ADD, u"1", u"1,51"},  // a comma makes text, not a number
  };
  for (const Case& c : cases) {
    CVariable v(nullptr, u"v", c.value, 0, 0);
    v.Modify(c.op, nullptr, nullptr, c.operand);
    EXPECT_EQ(v.m_strValue, c.expected) << WString(c.value).ToUtf8();
  }
  host.reset();
  std::setlocale(LC_ALL, before.c_str());
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

}  // namespace
